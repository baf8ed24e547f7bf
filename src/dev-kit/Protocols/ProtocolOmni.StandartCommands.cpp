/*
 * Builds Omni requests by passing a parameter group number and eight data bytes to
 * TProtocolOmni::PreparePackage. The source and the target always use device type 127 and address
 * 7. Unused data bytes are filled with 0xFF.
 */
#include "ProtocolOmni.StandartCommands.h"

#include "ProtocolOmni.h"

namespace {

constexpr std::uint8_t AnyDeviceType = 127;
constexpr std::uint8_t AnyAddress = 7;

TBytes Request(std::uint32_t APGN, const TBytes& AData) {
    // The arguments are the group number, the source type and address, the target type and
    // address, then the data.
    return TProtocolOmni::PreparePackage(APGN, AnyDeviceType, AnyAddress, AnyDeviceType, AnyAddress,
                                         AData);
}

// Extracts one byte, for example AValue 0x0A0B with shift 8 gives 0x0A.
std::uint8_t Byte(std::uint32_t AValue, int AShift) {
    return static_cast<std::uint8_t>((AValue >> AShift) & 0xFF);
}

} // namespace

TBytes TProtocolOmniStandartCommands::SupportConnectionRequest() {
    return Request(0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::GetVersionRequest() {
    // Version, start, stop, test mode and fan speed all use group 1 and differ in data byte 1;
    // data bytes 2 and 3 carry arguments where needed.
    return Request(1, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::StartRequest() {
    return Request(1, {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::StopRequest() {
    return Request(1, {0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::TestMode(bool AEnable) {
    const std::uint8_t state = AEnable ? 0xF1 : 0xF0;
    return Request(1, {0x00, 0x43, state, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::SetFanSpeedRequest(std::uint8_t ASpeed) {
    return Request(1, {0x00, 0x44, 0xFC, ASpeed, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::ReadSNRequest() {
    // The second byte names the group of the answer: 0x21 = 33.
    return Request(6, {0x00, 0x21, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::SafeInFlashRequest() {
    return Request(7, {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TBytes TProtocolOmniStandartCommands::WriteAssemblyRequest(std::uint32_t AAssembly) {
    // Only the low 16 bits of AAssembly are sent, high byte first, in data bytes 6 and 7.
    return Request(7, {0x01, 0xFF, 0x00, 0x0C, 0x00, 0x00, Byte(AAssembly, 8), Byte(AAssembly, 0)});
}

TBytes TProtocolOmniStandartCommands::WriteIDRequest(std::uint32_t AID) {
    // Only the low 24 bits of AID are sent, high byte first, in data bytes 5 to 7; byte 3 differs
    // from the assembly write.
    return Request(7, {0x01, 0xFF, 0x00, 0x0D, 0x00, Byte(AID, 16), Byte(AID, 8), Byte(AID, 0)});
}
