#include "Protocol2.h"

#include "DebugOutput.h"
#include "Utilities.h"

#include <algorithm>

namespace {

constexpr std::uint8_t StartByte = 0xAA;
constexpr std::uint8_t IdentificationBit = 0x10;

} // namespace

TBytes TProtocol2::PreparePackage(const TBytes& AStateArray, const TBytes& ACommandArray,
                                  const TBytes& ADataArray) {
    if (AStateArray.size() != 2 || ACommandArray.size() != 2 || ADataArray.size() != 4)
        return {};
    TBytes frame{StartByte};
    frame.insert(frame.end(), AStateArray.begin(), AStateArray.end());
    frame.insert(frame.end(), ACommandArray.begin(), ACommandArray.end());
    frame.insert(frame.end(), ADataArray.begin(), ADataArray.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : frame)
        sum = static_cast<std::uint8_t>(sum + byte);
    frame.push_back(sum);
    return frame;
}

std::optional<TBytes> TProtocol2::TakeFrame() {
    // Bytes without a start byte can never begin a frame, so they are not kept.
    const auto start = std::find(FBuffer.begin(), FBuffer.end(), StartByte);
    FBuffer.erase(FBuffer.begin(), start);
    if (FBuffer.size() < FrameLength)
        return std::nullopt;
    TBytes frame(FBuffer.begin(), FBuffer.begin() + FrameLength);
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + FrameLength);
    return frame;
}

bool TProtocol2::TryPackageHandle(const TBytes& ARawData) {
    FBuffer.insert(FBuffer.end(), ARawData.begin(), ARawData.end());
    bool taken = false;
    // The device sends its live values as a burst of frames; all of them are read at once so
    // that the buffer never lags behind the stream.
    for (std::optional<TBytes> frame = TakeFrame(); frame; frame = TakeFrame()) {
        DebugOutput::Write(TUtils::BytesToString(*frame, QStringLiteral(" ")));
        HandleFrame(*frame);
        taken = true;
    }
    return taken;
}

void TProtocol2::HandleFrame(const TBytes& AFrame) {
    // The sum byte is not checked: the device's frames are taken as they come.
    const bool identification = (AFrame[1] & IdentificationBit) != 0;
    const std::uint8_t command = AFrame[4];
    const std::int32_t d0 = AFrame[5];
    const std::int32_t d1 = AFrame[6];
    const std::int32_t d2 = AFrame[7];
    const std::int32_t d3 = AFrame[8];

    if (identification) {
        if (command == 0x68) {
            FParams.Version = {AFrame[5], AFrame[6], AFrame[7]};
        } else if (command == 0x79) {
            FParams.AssemblyDevice = d0;
            FParams.IdDevice = d1 * 65536 + d2 * 256 + d3;
        }
        return;
    }
    switch (command) {
    case 0x65:
        FParams.WorkOperationTime = d0 * 256 + d1;
        FParams.ModeOperationTime = d2;
        FParams.ErrorCode = d3;
        break;
    case 0x66:
        FParams.FanSpeedSetPoint = d1;
        FParams.FanSpeed = d2;
        break;
    case 0x67:
        FParams.Voltage = d2;
        FParams.Mode = d3;
        break;
    case 0x68:
        FParams.LiquidTemperature = d0;
        FParams.OverheatTemperature = d1;
        FParams.FlameTemperature = d2 * 256 + d3 - 273;
        break;
    case 0x69:
        FParams.PlateTemperature = d2;
        break;
    default:
        break;
    }
}
