/*
 * Builds outgoing frames and cuts checked answers out of the received byte stream. PreparePackage
 * wraps BuildFrame and records the frame as the last request, so that its echo can be recognised.
 * TryPackageHandle lets HandleFrames run ExtractPackage over the pending bytes in FBuffer and
 * calls HandleBody once per checked frame. ExtractPackage resynchronises on start bytes, skips
 * echoes and bad CRCs, and uses FindCompleteFrame with the FSettledUpTo cursor to stop waiting on
 * a false start. HandleBody stores the decoded values in FParams and FProtocol3Params according to
 * the command number.
 */
#include "Protocol3.h"

#include "Assertion.h"
#include "Protocol3.Packet.h"
#include "Utilities.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::uint8_t StartByte = 0xAA;
constexpr std::uint8_t ParameterPacketStatus = 0x02;
constexpr std::size_t NoFrame = static_cast<std::size_t>(-1);

// Builds a big-endian 16-bit value from two payload bytes, so 0x01, 0x2C gives 300. Callers check
// the length first, so that AIndex + 1 is in range.
std::int32_t Word(const TBytes& APayload, std::size_t AIndex) {
    return APayload[AIndex] * 256 + APayload[AIndex + 1];
}

} // namespace

TBytes TProtocol3::PreparePackage(const TBytes& AStatus, const TBytes& ACommands,
                                  const TBytes& AData) {
    Assert(AStatus.size() == 3, "Incorrect status length");
    for (const std::uint8_t bit : AStatus)
        Assert(bit <= 1, "Incorrect status values");
    Assert(ACommands.size() == 2, "Incorrect commands length");
    Assert(AData.size() <= MaxDataLength, "Incorrect data length");

    // Packs the three bits high-first into the status byte and the two command bytes into one
    // word. Status {0, 1, 1} with commands {0x11, 0x01} gives status 3 and command 0x1101.
    LastSendPacket =
        BuildFrame(static_cast<std::uint8_t>(AStatus[0] << 2 | AStatus[1] << 1 | AStatus[2]),
                   static_cast<std::uint16_t>(ACommands[0] << 8 | ACommands[1]), AData);
    return LastSendPacket;
}

TBytes TProtocol3::BuildFrame(std::uint8_t AStatus, std::uint16_t ACommand, const TBytes& AData) {
    Assert(AData.size() <= 0xFF, "Incorrect data length");

    TBytes frame;
    frame.reserve(MinPackageLength + AData.size());
    frame.push_back(StartByte);
    frame.push_back(AStatus);
    frame.push_back(static_cast<std::uint8_t>(AData.size()));
    frame.push_back(static_cast<std::uint8_t>(ACommand >> 8));
    frame.push_back(static_cast<std::uint8_t>(ACommand & 0xFF));
    frame.insert(frame.end(), AData.begin(), AData.end());
    // The CRC covers every byte from the start byte through the data, which is what
    // IsPackageCRCValid recomputes on receipt. With no data the frame is 7 bytes, which is
    // MinPackageLength.
    const std::uint16_t crc = CalculateCRC16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return frame;
}

bool TProtocol3::IsPackageCRCValid(TByteSpan AFrame) {
    if (AFrame.size() < MinPackageLength)
        return false;
    const std::size_t crcAt = AFrame.size() - 2;
    const std::uint16_t received =
        static_cast<std::uint16_t>(AFrame[crcAt] << 8 | AFrame[crcAt + 1]);
    return received == CalculateCRC16Span(AFrame.first(crcAt));
}

bool TProtocol3::IsEcho(TByteSpan AFrame) {
    // Matches the length and every byte against the last prepared request; any difference, even
    // one extra byte, is not an echo.
    return std::equal(AFrame.begin(), AFrame.end(), LastSendPacket.begin(), LastSendPacket.end());
}

TBytes TProtocol3::ExtractPackage(TByteSpan AData, std::size_t& APosition) {
    while (APosition < AData.size()) {
        const auto start = std::find(AData.begin() + static_cast<std::ptrdiff_t>(APosition),
                                     AData.end(), StartByte);
        APosition = static_cast<std::size_t>(start - AData.begin());
        if (APosition == AData.size())
            return {};
        const std::size_t available = AData.size() - APosition;
        // The length byte at offset 2 is read only once seven bytes are present, and frameLength 0
        // marks a header that is not yet whole. N = 3 gives a 10-byte frame.
        const std::size_t frameLength =
            available >= MinPackageLength ? MinPackageLength + AData[APosition + 2] : 0;
        if (frameLength == 0 || available < frameLength) {
            // Not complete yet. When a complete frame already starts further on, this start
            // byte was line noise and waiting for its announced length would only delay.
            const std::size_t later = FindCompleteFrame(AData, APosition + 1);
            if (later == NoFrame)
                return {};
            APosition = later;
            continue;
        }

        const TByteSpan frame = AData.subspan(APosition, frameLength);
        // Checked before the CRC, because our own request also carries a valid CRC and would
        // otherwise be handled as an answer.
        if (IsEcho(frame)) {
            APosition += frameLength;
            continue;
        }
        if (!IsPackageCRCValid(frame)) {
            // Line noise can hold a false start byte: look again right after it.
            ++APosition;
            continue;
        }
        APosition += frameLength;
        // Drops the start byte and the two CRC bytes, so the body is at least four bytes: status,
        // N and the command word.
        return TBytes(frame.begin() + 1, frame.end() - 2);
    }
    return {};
}

std::size_t TProtocol3::FindCompleteFrame(TByteSpan AData, std::size_t AFrom) {
    // Positions below FSettledUpTo were found unable to start a frame on an earlier call, so a
    // byte-by-byte arrival does not rescan the whole pending frame each time.
    FSettledUpTo = std::max(FSettledUpTo, AFrom);
    bool settled = true;
    // settled stays true only until the first start byte whose frame runs past the data. After
    // that the cursor stops moving, since more bytes may complete that frame. The loop stops with
    // fewer than seven bytes left, leaving those positions unsettled.
    for (std::size_t at = FSettledUpTo; at + MinPackageLength <= AData.size(); ++at) {
        if (AData[at] == StartByte) {
            const std::size_t length = MinPackageLength + AData[at + 2];
            if (at + length > AData.size()) {
                settled = false;
                continue;
            }
            const TByteSpan frame = AData.subspan(at, length);
            if (IsEcho(frame) || IsPackageCRCValid(frame))
                return at;
        }
        if (settled)
            FSettledUpTo = at + 1;
    }
    return NoFrame;
}

bool TProtocol3::TryPackageHandle(const TBytes& ARawData) {
    std::size_t consumed = 0;
    const bool handled = HandleFrames(
        FBuffer, ARawData,
        [this](const TBytes& APending, std::size_t& APosition) {
            return ExtractPackage(APending, APosition);
        },
        [this](const TBytes& ABody) {
            HandleBody(ABody);
            if (OnFrameHandled)
                OnFrameHandled();
        },
        &consumed);
    // The cursor is shifted down by the number of bytes HandleFrames reports as consumed, clamped
    // at zero, so that it stays an offset into the pending bytes.
    FSettledUpTo = FSettledUpTo > consumed ? FSettledUpTo - consumed : 0;
    return handled;
}

void TProtocol3::HandleBody(const TBytes& ABody) {
    const std::uint8_t status = ABody[0];
    const int command = ABody[2] * 256 + ABody[3];
    const TBytes payload(ABody.begin() + 4, ABody.end());
    const std::size_t length = payload.size();

    switch (command) {
    case 0x0001:
        if (status == ParameterPacketStatus)
            HandleParameterPacket(payload);
        break;
    case 0x0004:
    case 0x0005:
        if (length >= 5) {
            FParams.AssemblyDevice = Word(payload, 0);
            // The ID spans three bytes: 0x01, 0x00, 0x02 gives 65536 + 2 = 65538.
            FParams.IdDevice = payload[2] * 65536 + Word(payload, 3);
        }
        break;
    case 0x0006:
        // Up to 8 bytes is the whole main version. A longer payload holds the cyclogram version
        // first, 4 bytes when byte 4 is 0xFF and otherwise 5, then the core version in bytes 5 to
        // 8.
        if (length <= 8) {
            FParams.Version = payload;
        } else {
            const std::size_t cyclogramLength = payload[4] == 0xFF ? 4 : 5;
            FParams.VersionCyclogram.assign(payload.begin(), payload.begin() + cyclogramLength);
            FParams.VersionCore.assign(payload.begin() + 5, payload.begin() + 9);
        }
        break;
    case 0x0400:
        if (length >= 1)
            FParams.TestMode = payload[0];
        break;
    case 0x08A0:
        if (length >= 2 && payload[0] == 0)
            FParams.ConnectFlag = true;
        break;
    case 0x0901:
        if (length >= 12) {
            FProtocol3Params.ButtonsState = payload[0];
            FProtocol3Params.EType = payload[1];
            FProtocol3Params.FanSpeedSetPoint = payload[2];
            FProtocol3Params.FanSpeed = payload[3];
            // Current is a word in thousandths (1500 gives 1.5) and voltage is a word in tenths
            // (125 gives 12.5).
            FProtocol3Params.Current = Word(payload, 4) / 1000.0;
            FProtocol3Params.Fault = payload[7];
            FProtocol3Params.Relay1 = payload[8];
            FProtocol3Params.Relay2 = payload[9];
            FProtocol3Params.Voltage = Word(payload, 10) / 10.0;
        }
        break;
    case 0x090B:
        FParams.Values = payload;
        break;
    default:
        break;
    }
}

bool TProtocol3::IsAir() const {
    // Fragments of the air-heater family's names, Latin and Cyrillic; "ob" may sit inside a word.
    static constexpr std::array<std::u16string_view, 10> AirFragments{
        u"ventar", u"вентар", u"air",  u"стражец", u"калена",
        u"ob",     u"ов",     u"tork", u"торк",    u"бродец"};
    const QString name = FProductName.toLower();
    return std::any_of(
        AirFragments.begin(), AirFragments.end(),
        [&name](std::u16string_view AFragment) { return name.contains(QStringView(AFragment)); });
}

void TProtocol3::HandleParameterPacket(const TBytes& APayload) {
    // The counter and the last payload are updated before decoding. IsAir picks the air or liquid
    // extractor anew on each packet.
    ++FParameterPackets;
    FLastParameterPayload = APayload;
    const QString main = TUtils::BytesToString(FParams.Version, QStringLiteral("."));
    const QString core = TUtils::BytesToString(FParams.VersionCore, QStringLiteral("."));
    const QString cyclogram = TUtils::BytesToString(FParams.VersionCyclogram, QStringLiteral("."));
    if (IsAir())
        TProtocol3PacketExtractor::ExtractVentars(FParams, APayload, FProductName, main, core,
                                                  cyclogram);
    else
        TProtocol3PacketExtractor::ExtractLiquidProducts(FParams, APayload, FProductName, main,
                                                         core, cyclogram);
}
