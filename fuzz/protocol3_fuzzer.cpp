// The Protocol 3 receive side, the live protocol. The first input byte picks what the rest is:
// - a raw stream (even): any bytes, decoded for a product the input picks. Fed in pieces with the
//   echo of a request mixed in, it must not fail; fed in pieces under one request, unless two
//   frames that could be taken overlap, it must decode and log like the whole stream.
// - frames (odd): parameter packets built from the input, with noise, echoes of the last request
//   and damaged packets between them, fed in pieces. Every packet must be handled once, in order,
//   and nothing else. The one thing the receive side cannot tell is a false start byte whose
//   announced frame happens to carry a valid CRC (1 in 65 536) and overlaps a real frame: from
//   there on the stream is not checked.
#include "FuzzStream.h"
#include "KnownProducts.h"
#include "Protocol3.h"
#include "Requests.h"
#include "SameParams.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::uint8_t StartByte = 0xAA;
constexpr std::uint8_t ParameterPacketStatus = 0x02;

// A place in the stream where the receive side could take a frame: a start byte that begins a
// complete frame which carries a valid CRC or is the echo of the last request.
struct TTakeable {
    std::size_t Start = 0;
    std::size_t End = 0;
    bool Echo = false;
};

std::vector<TTakeable> TakeableFrames(const TBytes& AStream, const TBytes& AEcho) {
    std::vector<TTakeable> frames;
    for (std::size_t at = 0; at + TProtocol3::MinPackageLength <= AStream.size(); ++at) {
        if (AStream[at] != StartByte)
            continue;
        const std::size_t length = TProtocol3::MinPackageLength + AStream[at + 2];
        if (at + length > AStream.size())
            continue;
        const std::span<const std::uint8_t> frame(AStream.data() + at, length);
        const bool echo = std::equal(frame.begin(), frame.end(), AEcho.begin(), AEcho.end());
        const auto crc = static_cast<std::uint16_t>(frame[length - 2] << 8 | frame[length - 1]);
        if (echo || crc == Crc16Modbus(frame.first(length - 2)))
            frames.push_back({at, at + length, echo});
    }
    return frames;
}

bool AnyOverlap(const std::vector<TTakeable>& AFrames) {
    for (std::size_t i = 0; i + 1 < AFrames.size(); ++i)
        if (AFrames[i + 1].Start < AFrames[i].End)
            return true;
    return false;
}

struct TDecoded {
    TParams Params;
    QStringList Lines;
};

TDecoded Decode(const std::vector<TChunk>& AChunks, std::size_t ARequest,
                const QString& AProductName) {
    TDebugLines log;
    TProtocol3 codec;
    codec.SetProductName(AProductName);
    Feed(AChunks, Protocol3Requests(), ARequest,
         [&codec](const TBytes& AChunk) { codec.TryPackageHandle(AChunk); });
    return {codec.Params(), log.Lines()};
}

void FuzzRawStream(TFuzzInput& AInput) {
    const std::size_t request = AInput.Pick(Protocol3Requests().size());
    const QString name = KnownProductNames()[static_cast<qsizetype>(
        AInput.Pick(static_cast<std::size_t>(KnownProductNames().size())))];
    const TChunkPlan plan(AInput);
    const TBytes stream = AInput.Rest();

    if (plan.ChangesRequest())
        Decode(plan.Cut(stream), request, name);
    if (AnyOverlap(TakeableFrames(stream, Protocol3Requests()[request])))
        return;
    const TDecoded pieces = Decode(plan.Split(stream), request, name);
    const TDecoded whole = Decode({{stream}}, request, name);
    Check(SameParams(pieces.Params, whole.Params), "pieces decode like the whole stream");
    Check(pieces.Lines == whole.Lines, "pieces log like the whole stream");
}

QString PayloadText(std::span<const std::uint8_t> APayload) {
    return TUtils::BytesToString(TBytes(APayload.begin(), APayload.end()), QStringLiteral(" "));
}

// The built stream: packets numbered from 0 in their first two payload bytes, each preceded by
// a control byte (bits 0-4: noise length; bit 5: an echo first; bits 6-7: 2 flips a byte of the
// packet, 3 cuts it short) and its noise, then the payload length and the payload.
TBytes BuildStream(TFuzzInput& AInput, const TBytes& AEcho) {
    TBytes stream;
    for (std::uint16_t number = 0; !AInput.Empty(); ++number) {
        const std::uint8_t control = AInput.Byte();
        const TBytes noise = AInput.Take(control & 0x1F);
        stream.insert(stream.end(), noise.begin(), noise.end());
        if (control & 0x20)
            stream.insert(stream.end(), AEcho.begin(), AEcho.end());

        TBytes payload{static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
        const TBytes data = AInput.Take(AInput.Byte() % 254);
        payload.insert(payload.end(), data.begin(), data.end());
        TBytes packet = TProtocol3::BuildFrame(ParameterPacketStatus, 0x0001, payload);
        const int damage = control >> 6;
        if (damage == 2) {
            const std::uint8_t flip = AInput.Byte();
            packet[AInput.Byte() % packet.size()] ^= flip == 0 ? 0xFF : flip;
        } else if (damage == 3) {
            packet.resize(AInput.Byte() % packet.size());
        }
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    return stream;
}

// The debug lines the stream must give: one per parameter packet the receive side can take, up
// to the first overlap of two frames it could take, or to the first version answer, which may
// change the layout and so what is logged.
QStringList ExpectedLines(const TBytes& AStream, const TBytes& AEcho, bool& AWholeStream) {
    const std::vector<TTakeable> frames = TakeableFrames(AStream, AEcho);
    QStringList lines;
    AWholeStream = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i + 1 < frames.size() && frames[i + 1].Start < frames[i].End)
            return lines;
        if (frames[i].Echo)
            continue;
        const std::span<const std::uint8_t> frame(AStream.data() + frames[i].Start,
                                                  frames[i].End - frames[i].Start);
        const int command = frame[3] << 8 | frame[4];
        if (command == 0x0006)
            return lines;
        if (command == 0x0001 && frame[1] == ParameterPacketStatus)
            lines.append(PayloadText(frame.subspan(5, frame.size() - 7)));
    }
    AWholeStream = true;
    return lines;
}

void FuzzFrames(TFuzzInput& AInput) {
    const TBytes echo = Protocol3Requests()[AInput.Pick(Protocol3Requests().size())];
    const TChunkPlan plan(AInput);
    const TBytes stream = BuildStream(AInput, echo);

    // A product whose parameter packets go to the debug output whole, whatever their length.
    TDebugLines log;
    TProtocol3 codec;
    codec.SetProductName(QStringLiteral("14КХ-10"));
    codec.ParamsRef().Version = {21, 1, 1, 1};
    codec.ParamsRef().VersionCore = {1, 0, 2, 3};
    Feed(plan.Split(stream), {echo}, 0, [&](const TBytes& AChunk) {
        const qsizetype before = log.Lines().size();
        const bool handled = codec.TryPackageHandle(AChunk);
        Check(handled || log.Lines().size() == before, "a chunk that gave a packet says so");
    });

    bool wholeStream = false;
    const QStringList expected = ExpectedLines(stream, echo, wholeStream);
    const QStringList& lines = log.Lines();
    Check(lines.size() >= expected.size() && lines.mid(0, expected.size()) == expected,
          "every packet is handled once and in order");
    Check(!wholeStream || lines.size() == expected.size(), "nothing but the packets is handled");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    if (input.Byte() & 1)
        FuzzFrames(input);
    else
        FuzzRawStream(input);
    return 0;
}
