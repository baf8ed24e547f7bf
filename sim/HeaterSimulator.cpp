/*
 * Connects a heater model to a pseudo-terminal line. Bytes from the line go to Received, which
 * cuts CRC-checked request frames out of a running buffer and passes each one to HandleRequest.
 * HandleRequest drives the model and replies through Answer, which builds the frame, may damage it
 * or put noise before it, and hands it to Emit. Emit either writes at once or queues small random
 * chunks, which the FWriter timer drains through Flush. On each period FClock steps the model and,
 * while streaming is on and the port is open, sends a parameter packet. FModel, FRandom and
 * FStreaming are shared by all these paths.
 */
#include "HeaterSimulator.h"

#include "Protocol3.h"

#include <algorithm>

namespace {

// Every frame begins with this byte. Received looks for it to find its place again, and injected
// noise uses it for about a third of its bytes, so noise can look like the start of a frame.
constexpr std::uint8_t StartByte = 0xAA;
// Replies to requests carry AnswerStatus and streamed parameter packets carry
// ParameterPacketStatus, both built through TProtocol3::BuildFrame in Answer.
constexpr std::uint8_t AnswerStatus = 0x04;
constexpr std::uint8_t ParameterPacketStatus = 0x02;

// A product key that is not known falls back to the first entry of the model's product list
// instead of failing.
const TSimProduct& ProductOrDefault(const QString& AKey) {
    const TSimProduct* product = THeaterModel::FindProduct(AKey);
    return product ? *product : THeaterModel::Products().front();
}

} // namespace

// Members are initialised in their declaration order, so FOptions is moved in before FProduct and
// FVersion read from it. FModel and FRandom get the same seed but are separate generators. Each
// timer is the context of its own lambda, so the lambda stops being called once that timer is
// destroyed.
THeaterSimulator::THeaterSimulator(THeaterSimOptions AOptions)
    : FOptions(std::move(AOptions)), FProduct(ProductOrDefault(FOptions.Product)),
      FVersion(FOptions.Version.empty() ? FProduct.Version : FOptions.Version),
      FModel(FProduct, FOptions.Seed), FTerminal(FOptions.PortLink), FRandom(FOptions.Seed) {
    // A non-zero fault code from the options is raised before the first step, so the heater starts
    // out faulted and locked.
    if (FOptions.FaultCode != 0)
        FModel.RaiseFault(FOptions.FaultCode);
    FModel.SetFailures(FOptions.Failures);
    FTerminal.OnReceived = [this](const TBytes& AData) { Received(AData); };
    // One period of FClock is one simulated second of the model.
    FClock.setInterval(FOptions.PacketPeriodMs);
    QObject::connect(&FClock, &QTimer::timeout, &FClock, [this] { Tick(); });
    // FWriter fires once per start; Flush starts it again for as long as chunks remain.
    FWriter.setSingleShot(true);
    QObject::connect(&FWriter, &QTimer::timeout, &FWriter, [this] { Flush(); });
    FReoffer.setSingleShot(true);
    // The error from reopening is thrown away. If it fails, the port stays closed and Tick sends
    // nothing, because IsOpen is false.
    QObject::connect(&FReoffer, &QTimer::timeout, &FReoffer, [this] { FTerminal.Open(); });
}

THeaterSimulator::~THeaterSimulator() = default;

bool THeaterSimulator::Start(QString* AError) {
    if (!FTerminal.Open(AError))
        return false;
    FClock.start();
    // A negative DropAfterMs means the port is never dropped. Zero or more schedules exactly one
    // DropPort.
    if (FOptions.DropAfterMs >= 0)
        QTimer::singleShot(FOptions.DropAfterMs, &FClock, [this] { DropPort(FOptions.DropForMs); });
    return true;
}

// Queued chunks and a half-received request are thrown away, so nothing from before the drop
// reaches the reopened line. The model and FStreaming stay as they are, and the clock keeps
// stepping.
void THeaterSimulator::DropPort(int AForMs) {
    FTerminal.Close();
    FOutgoing.clear();
    FInput.clear();
    FReoffer.start(AForMs);
}

// A rate of zero or less never draws from FRandom. A rate of 1 or more always succeeds, because
// the draw is below 1.
bool THeaterSimulator::Chance(double ARate) {
    return ARate > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(FRandom) < ARate;
}

// With Rates {9600}, a program that sets 19200 gets no answers. Its requests are still recorded
// and reported in HandleRequest.
bool THeaterSimulator::AnswersAtLineRate() const {
    return FOptions.Rates.isEmpty() || FOptions.Rates.contains(FTerminal.LineRate());
}

void THeaterSimulator::Received(const TBytes& AData) {
    if (FOptions.Echo)
        Emit(AData);
    FInput.insert(FInput.end(), AData.begin(), AData.end());
    // Cut complete request frames; anything that does not check out is line noise.
    std::size_t at = 0;
    // The smallest frame is 7 bytes, and byte 2 holds the data length, so the whole frame is 7
    // plus that length. If no start byte is left, at reaches the end and the whole buffer is
    // erased.
    while (true) {
        const auto start =
            std::find(FInput.begin() + static_cast<std::ptrdiff_t>(at), FInput.end(), StartByte);
        at = static_cast<std::size_t>(start - FInput.begin());
        // When fewer than 7 bytes follow the start byte, the loop waits for more. at stays on the
        // start byte so the erase below keeps the partial frame.
        if (FInput.size() - at < 7)
            break;
        const std::size_t length = 7u + FInput[at + 2];
        if (FInput.size() - at < length)
            break;
        const TBytes frame(FInput.begin() + static_cast<std::ptrdiff_t>(at),
                           FInput.begin() + static_cast<std::ptrdiff_t>(at + length));
        // Example: a data length of 1 gives an 8-byte frame. The CRC is taken over its first 6
        // bytes and compared high byte first.
        const std::uint16_t crc = Crc16Modbus(std::span(frame).first(length - 2));
        if (frame[length - 2] != (crc >> 8) || frame[length - 1] != (crc & 0xFF)) {
            // Only the start byte is skipped, so a real frame that begins inside a false one is
            // still found.
            ++at;
            continue;
        }
        at += length;
        HandleRequest(frame);
    }
    FInput.erase(FInput.begin(), FInput.begin() + static_cast<std::ptrdiff_t>(at));
}

// The frame is recorded and reported before the Silent and line-rate checks, so Requests() also
// lists frames that got no answer.
void THeaterSimulator::HandleRequest(const TBytes& AFrame) {
    FRequests.push_back(AFrame);
    if (OnRequest)
        OnRequest(AFrame, FTerminal.LineRate());
    if (FOptions.Silent || !AnswersAtLineRate())
        return;

    // The command is bytes 3 and 4, read big-endian. The data lies between them and the two CRC
    // bytes. A command not handled below gets no answer.
    const std::uint16_t command = static_cast<std::uint16_t>(AFrame[3] << 8 | AFrame[4]);
    const TBytes data(AFrame.begin() + 5, AFrame.end() - 2);
    const std::uint8_t first = data.empty() ? 0 : data[0];
    switch (command) {
    case 0x0001:
        FModel.StartHeater();
        Answer(command, {});
        break;
    case 0x0003:
        FModel.StopHeater();
        Answer(command, {});
        break;
    case 0x0004:
        // Assembly goes out as 2 big-endian bytes and Id as its low 3 bytes. Example: the defaults
        // 115 and 1234567 give 00 73 12 D6 87.
        Answer(command, {static_cast<std::uint8_t>(FOptions.Assembly >> 8),
                         static_cast<std::uint8_t>(FOptions.Assembly),
                         static_cast<std::uint8_t>(FOptions.Id >> 16),
                         static_cast<std::uint8_t>(FOptions.Id >> 8),
                         static_cast<std::uint8_t>(FOptions.Id)});
        break;
    case 0x0006:
        // Once streaming, with both extra versions exactly 4 bytes long, the answer is 9 bytes:
        // cyclogram version, 0xFF, core version. Otherwise the answer is FVersion.
        if (FStreaming && FOptions.CoreVersion.size() == 4 &&
            FOptions.CyclogramVersion.size() == 4) {
            TBytes versions = FOptions.CyclogramVersion;
            versions.push_back(0xFF);
            versions.insert(versions.end(), FOptions.CoreVersion.begin(),
                            FOptions.CoreVersion.end());
            Answer(command, versions);
        } else {
            Answer(command, FVersion);
        }
        break;
    case 0x0007:
    // A first data byte that is non-zero turns streaming on, and zero or empty data turns it off.
    // The echo goes out before the first packet. A packet is sent at once only when streaming goes
    // from off to on, so repeated start requests add no extra packets.
    case 0x110A: {
        const bool start = first != 0;
        Answer(command, data);
        if (start && !FStreaming) {
            FStreaming = true;
            SendPacket();
        }
        FStreaming = start;
        break;
    }
    case 0x000D:
        FModel.RemoveLock();
        Answer(command, {});
        break;
    case 0x0021:
        FModel.StartWaterPump();
        Answer(command, {0x01});
        break;
    default:
        break;
    }
}

void THeaterSimulator::Answer(std::uint16_t ACommand, const TBytes& AData, bool AParameterPacket) {
    TBytes frame = TProtocol3::BuildFrame(AParameterPacket ? ParameterPacketStatus : AnswerStatus,
                                          ACommand, AData);
    const bool corrupt = Chance(FOptions.CorruptRate);
    if (corrupt) {
        // The index starts at 1, so the start byte is never damaged. The XOR mask runs from 1 to
        // 255 and is never 0, so the chosen byte always changes.
        const std::size_t at = 1 + FRandom() % (frame.size() - 1);
        frame[at] ^= static_cast<std::uint8_t>(1 + FRandom() % 255);
    }
    // The record keeps the model's operating time and whether the frame was damaged, so a test can
    // match packets the program should reject.
    if (AParameterPacket)
        FSentPackets.push_back({FModel.WorkOperationTime(), corrupt});
    if (Chance(FOptions.NoiseRate)) {
        // Noise is 1 to 5 bytes long and goes out just before the frame.
        TBytes noise(1 + FRandom() % 5);
        for (std::uint8_t& byte : noise)
            byte = FRandom() % 3 == 0 ? StartByte : static_cast<std::uint8_t>(FRandom());
        Emit(noise);
    }
    Emit(std::move(frame));
}

void THeaterSimulator::SendPacket() {
    if (FOptions.Silent || !AnswersAtLineRate())
        return;
    // Parameter packets go out under command 0x0001 with the packet status. They are gated like
    // answers, so Silent and line rates also stop the stream.
    Answer(0x0001, FModel.Payload(), true);
}

void THeaterSimulator::Tick() {
    // The model steps on every period, even while the port is closed or streaming is off.
    FModel.Step();
    if (FStreaming && FTerminal.IsOpen())
        SendPacket();
}

void THeaterSimulator::Emit(TBytes AData) {
    // Without chunking, the data goes to Write once. Whatever the line does not take is not
    // written again.
    if (!FOptions.Chunked) {
        FTerminal.Write(AData);
        return;
    }
    // Split into pieces of 1 to 9 bytes that leave a few milliseconds apart.
    for (std::size_t at = 0; at < AData.size();) {
        const std::size_t length = std::min<std::size_t>(1 + FRandom() % 9, AData.size() - at);
        FOutgoing.emplace_back(AData.begin() + static_cast<std::ptrdiff_t>(at),
                               AData.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // The timer is started only when it is idle, so chunks from several Emit calls leave in the
    // order they were queued.
    if (!FWriter.isActive())
        FWriter.start(1);
}

void THeaterSimulator::Flush() {
    if (FOutgoing.empty())
        return;
    FTerminal.Write(FOutgoing.front());
    FOutgoing.pop_front();
    // Each chunk after the first waits 0 to 2 ms.
    if (!FOutgoing.empty())
        FWriter.start(static_cast<int>(FRandom() % 3));
}

void THeaterSimulator::RestartHeater() {
    // The new model uses the same seed, so it repeats the same random course. The failures and the
    // start-up fault from the options are not applied to it.
    FModel = THeaterModel(FProduct, FOptions.Seed);
    FStreaming = false;
}
