/*
 * Encodes requests and decodes received frames of the CAN protocol. PreparePackage packs the five
 * addressing fields into one identifier, writes it most significant byte first into a zero-filled
 * 12-byte image, and copies the data behind it. TryPackageHandle takes the group from the received
 * identifier and stores that group's fields into FParams, each only when the frame is long enough
 * to hold them.
 */
#include "ProtocolOmni.h"

#include "Assertion.h"

#include <algorithm>

TBytes TProtocolOmni::PreparePackage(std::uint32_t APGN, std::uint8_t AReceiverDeviceType,
                                     std::uint8_t AReceiverAddress, std::uint8_t ASenderDeviceType,
                                     std::uint8_t ASenderAddress, const TBytes& AData) {
    Assert(AData.size() <= MaxDataLength, "Incorrect data length");
    // Example: group 10, receiver type 1 address 0, sender type 2 address 1 gives 0x00A02011.
    const std::uint32_t id = (APGN & 0x1FF) << 20 | (AReceiverDeviceType & 0x7Fu) << 13 |
                             (AReceiverAddress & 0x7u) << 10 | (ASenderDeviceType & 0x7Fu) << 3 |
                             (ASenderAddress & 0x7u);
    TBytes image(ImageLength, 0);
    // The example identifier becomes bytes 00 A0 20 11.
    for (int i = 0; i < 4; ++i)
        image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
    // The data starts at byte 4. The assertion keeps it within the eight bytes left, and any bytes
    // it does not fill stay zero.
    std::copy(AData.begin(), AData.end(), image.begin() + 4);
    return image;
}

std::uint32_t TProtocolOmni::GetPGN(std::uint32_t AID) {
    return (AID >> 20) & 0xFF;
}

bool TProtocolOmni::TryPackageHandle(const TCANFrame& ACANFrame) {
    const TBytes& d = ACANFrame.Data;
    const std::size_t length = d.size();
    switch (GetPGN(ACANFrame.ID)) {
    case 2:
        if (length >= 2 && d[0] == 0 && d[1] == 0)
            FParams.Version.assign(d.begin() + 2, d.begin() + std::min<std::size_t>(length, 6));
        break;
    case 10:
        if (length >= 3) {
            FParams.Stage = d[0];
            FParams.Mode = d[1];
            FParams.ErrorCode = d[2];
        }
        break;
    case 11:
        if (length >= 2)
            FParams.Voltage = d[1] / 10.0;
        break;
    case 12:
        if (length >= 2) {
            FParams.FanSpeedSetPoint = d[0];
            FParams.FanSpeed = d[1];
        }
        break;
    case 13:
        // Temperatures travel with an offset of 75: 0 is -75 degrees Celsius.
        if (length >= 5) {
            FParams.PlateTemperature = d[2] - 75;
            FParams.LiquidTemperature = d[3] - 75;
            FParams.OverheatTemperature = d[4] - 75;
        }
        break;
    // Frame 1 puts bytes 3 and 4 into AssemblyDevice. Frame 2 puts bytes 2 to 4 into IdDevice,
    // most significant byte first, so 02 xx 01 02 03 gives 66051.
    case 33:
        // The serial number comes in two frames, told apart by their first byte.
        if (length >= 5 && d[0] == 1)
            FParams.AssemblyDevice = d[3] * 256 + d[4];
        else if (length >= 5 && d[0] == 2)
            FParams.IdDevice = d[2] * 65536 + d[3] * 256 + d[4];
        break;
    default:
        break;
    }
    return true;
}
