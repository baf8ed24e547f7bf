/*
 * Encodes Protocol 5 frames and decodes read answers into FParams. A table-driven CRC-8 seals each
 * frame built by PreparePackage. TryPackageHandle passes received chunks to ExtractPackage, which
 * finds start bytes, skips the echo of LastSendPacket via EchoLengthAt and checks each frame's
 * CRC. Each remaining body goes to HandleBody, which handles only read answers and chooses the
 * FParams fields by block address.
 */
#include "Protocol5.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::uint8_t StartByte = 0xAA;
constexpr std::uint8_t ReadRequest = 2;
constexpr std::uint8_t ReadAnswer = 3;

// Each entry is the CRC of one byte: shift it left eight times, XORing 0x07 whenever the top bit
// was set. CalculateCRC8 then needs one lookup per input byte.
constexpr std::array<std::uint8_t, 256> MakeCrcTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint8_t value = static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80) ? static_cast<std::uint8_t>((value << 1) ^ 0x07)
                                   : static_cast<std::uint8_t>(value << 1);
        table[byte] = value;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> CrcTable = MakeCrcTable();

// The word is read low byte first, so {0x34,0x12} gives 0x1234 = 4660. AIndex + 1 must be in
// range.
std::int32_t Word(const TBytes& AData, std::size_t AIndex) {
    return AData[AIndex] + 256 * AData[AIndex + 1];
}

} // namespace

std::uint8_t TProtocol5::CalculateCRC8(const TBytes& AData) {
    std::uint8_t crc = 0;
    // The running CRC is combined with the next byte to index the table; an empty input gives 0.
    for (const std::uint8_t byte : AData)
        crc = CrcTable[crc ^ byte];
    return crc;
}

TBytes TProtocol5::PreparePackage(std::uint8_t Command, std::uint16_t Address, int DataLength,
                                  const TBytes& Data) {
    // The address is sent low byte first, and DataLength keeps only its low 8 bits.
    TBytes frame{StartByte, Command, static_cast<std::uint8_t>(Address & 0xFF),
                 static_cast<std::uint8_t>(Address >> 8), static_cast<std::uint8_t>(DataLength)};
    frame.insert(frame.end(), Data.begin(), Data.end());
    // The CRC covers every byte from the start byte through the data.
    frame.push_back(CalculateCRC8(frame));
    return frame;
}

bool TProtocol5::IsPackageCRCValid(TByteSpan AFrame) {
    if (AFrame.empty())
        return false;
    // A one-byte frame is valid only if that byte is 0, the CRC of nothing.
    return AFrame.back() == CalculateCRC8(TBytes(AFrame.begin(), AFrame.end() - 1));
}

std::size_t TProtocol5::EchoLengthAt(TByteSpan AData, std::size_t AAt) {
    const TByteSpan rest = AData.subspan(AAt);
    if (rest.size() < MinPackageLength)
        return 0;
    // A read request is matched by its own six bytes: its length byte counts the bytes asked
    // for, not bytes that follow it. Anything else is matched as a whole frame.
    const bool readRequest = LastSendPacket.size() == MinPackageLength &&
                             LastSendPacket[0] == StartByte && LastSendPacket[1] == ReadRequest &&
                             IsPackageCRCValid(LastSendPacket);
    // For any other last request, the length comes from byte 4 of the incoming data, so a frame
    // with a different length byte never matches.
    const std::size_t length = readRequest ? MinPackageLength : MinPackageLength + rest[4];
    if (rest.size() < length)
        return 0;
    const TByteSpan frame = rest.first(length);
    return std::equal(frame.begin(), frame.end(), LastSendPacket.begin(), LastSendPacket.end())
               ? length
               : 0;
}

TBytes TProtocol5::ExtractPackage(TByteSpan AData, std::size_t& APosition) {
    while (APosition < AData.size()) {
        const auto start = std::find(AData.begin() + APosition, AData.end(), StartByte);
        APosition = static_cast<std::size_t>(start - AData.begin());
        // With no start byte left, APosition ends at the size of the data and nothing remains to
        // keep.
        if (APosition == AData.size())
            return {};
        // The echo is checked before the frame's own length because a read request's length byte
        // counts bytes that do not follow it.
        if (const std::size_t echo = EchoLengthAt(AData, APosition); echo != 0) {
            APosition += echo;
            continue;
        }
        const std::size_t available = AData.size() - APosition;
        const TByteSpan rest = AData.subspan(APosition);
        if (available < MinPackageLength)
            return {};
        // The frame length is the 6 fixed bytes plus the length byte, for example 6 + 14 = 20 for
        // a block 100 answer.
        const std::size_t frameLength = MinPackageLength + rest[4];
        if (available < frameLength)
            return {};

        const TByteSpan frame = rest.first(frameLength);
        if (!IsPackageCRCValid(frame)) {
            // Line noise can hold a false start byte: look again right after it.
            ++APosition;
            continue;
        }
        APosition += frameLength;
        // The body drops the start byte and the CRC, so body byte 0 is the command.
        return TBytes(frame.begin() + 1, frame.end() - 1);
    }
    return {};
}

bool TProtocol5::TryPackageHandle(const TBytes& ARawData) {
    return HandleFrames(FBuffer, ARawData, ExtractPackage,
                        [this](const TBytes& ABody) { HandleBody(ABody); });
}

void TProtocol5::HandleBody(const TBytes& ABody) {
    // Body: command, address low, address high, length, data.
    if (ABody[0] != ReadAnswer)
        return;
    const int address = ABody[1] + 256 * ABody[2];
    const TBytes d(ABody.begin() + 4, ABody.end());

    switch (address) {
    case 0:
        // Only data bytes 2 to 6 and byte 11 make up the version.
        if (d.size() >= 12)
            FParams.Version = {d[2], d[3], d[4], d[5], d[6], d[11]};
        break;
    case 100:
        if (d.size() >= 10) {
            FParams.InletAirTemperature = d[0];
            FParams.OutletAirTemperature = d[1];
            FParams.CaseTemperature = Word(d, 3);
            FParams.FlameTemperature = Word(d, 5);
            // Voltage arrives in tenths as a word, for example 125 gives 12.5; current arrives in
            // tenths as one byte.
            FParams.Voltage = Word(d, 7) / 10.0;
            FParams.Current = d[9] / 10.0;
        }
        break;
    case 500:
        if (d.size() >= 17) {
            FParams.FanSpeedSetPoint = d[0];
            FParams.FanSpeed = d[3];
            // Combines the word at bytes 5 to 6 with byte 4, for example word 2 and byte 15 give
            // 135.
            FParams.TotalOperationTime = Word(d, 5) * 60 + d[4];
            FParams.Power = d[7];
            FParams.Mode = d[8];
            FParams.Pressure = d[12];
            FParams.Stage = d[16];
        }
        break;
    case 1000:
        if (d.size() >= 7)
            FParams.PowerSetpoint = d[6];
        break;
    case 1500:
        if (d.size() >= 6) {
            // These numbers are read high byte first, unlike Word, matching the order
            // WriteSNRequest sends.
            FParams.AssemblyDevice = d[1] * 256 + d[2];
            FParams.IdDevice = d[3] * 65536 + d[4] * 256 + d[5];
        }
        break;
    case 2000:
        if (d.size() >= 6)
            ExtractErrorCode(d);
        break;
    default:
        break;
    }
}

// Only the lowest set bit of a byte is considered. For example {0x00,0x10,…} stops at byte 1, bit
// 4, so overall bit 12 gives 15. A byte 0x0C gives bit 2, which has no code, so the search moves
// on to the next byte.
void TProtocol5::ExtractErrorCode(const TBytes& AFaultBits) {
    // The first byte with a set bit decides by its lowest set bit, unless that bit has no code.
    FParams.ErrorCode = 0;
    for (int i = 0; i < 6 && FParams.ErrorCode == 0; ++i) {
        const std::uint8_t byte = AFaultBits[static_cast<std::size_t>(i)];
        if (byte != 0)
            FParams.ErrorCode = ErrorBitToCode(8 * i + std::countr_zero(byte));
    }
}

// Bit numbers count from bit 0 of fault byte 0 up; any bit that is not listed gives 0, which
// ExtractErrorCode treats as "keep looking".
std::int32_t TProtocol5::ErrorBitToCode(int ABit) {
    switch (ABit) {
    case 0:
    case 1:
        return 11;
    case 4:
    case 5:
    case 33:
        return 7;
    case 6:
    case 7:
    case 32:
        return 22;
    case 8:
    case 9:
    case 24:
    case 26:
    case 27:
        return 90;
    case 10:
    case 11:
        return 32;
    case 12:
        return 15;
    case 13:
        return 12;
    case 14:
    case 15:
        return 6;
    case 16:
    case 17:
    case 25:
        return 17;
    case 18:
    case 19:
        return 9;
    case 20:
        return 27;
    case 21:
        return 28;
    case 22:
        return 10;
    case 28:
        return 78;
    case 29:
        return 13;
    case 31:
    case 34:
        return 2;
    case 35:
        return 30;
    case 36:
    case 42:
        return 16;
    case 40:
        return 35;
    default:
        return 0;
    }
}
