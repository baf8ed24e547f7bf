/*
 * Builds the request packets of the standard commands. Each public method picks a two-byte command
 * code and, for some commands, a data block, and the local Request helper hands both to
 * TProtocol3::PreparePackage along with the shared status bits. Multi-byte values are split with
 * Byte, high byte first. Nothing is kept between calls.
 */
#include "Protocol3.StandartCommands.h"

#include "Protocol3.h"

namespace {

// Every request travels with the status bits 0, 1, 1.
TBytes Request(std::uint16_t ACommand, const TBytes& AData = {}) {
    // The command code is split high byte first, so 0x0401 is sent as 0x04, 0x01.
    return TProtocol3::PreparePackage(
        {0, 1, 1},
        {static_cast<std::uint8_t>(ACommand >> 8), static_cast<std::uint8_t>(ACommand & 0xFF)},
        AData);
}

// Returns the byte that sits AShift bits up, so Byte(0x123456, 8) is 0x34.
std::uint8_t Byte(std::uint32_t AValue, int AShift) {
    return static_cast<std::uint8_t>((AValue >> AShift) & 0xFF);
}

} // namespace

TBytes TProtocol3StandartCommands::StartRequest() {
    return Request(0x0001);
}

TBytes TProtocol3StandartCommands::StopRequest() {
    return Request(0x0003);
}

TBytes TProtocol3StandartCommands::ReadSNRequest() {
    return Request(0x0004);
}

TBytes TProtocol3StandartCommands::WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID) {
    // Only the low 16 bits of AAssembly and the low 24 bits of AID are sent; an AID of 0x01020304
    // goes out as 02 03 04.
    return Request(0x0005, {Byte(AAssembly, 8), Byte(AAssembly, 0), Byte(AID, 16), Byte(AID, 8),
                            Byte(AID, 0)});
}

TBytes TProtocol3StandartCommands::GetVersionMainRequest() {
    return Request(0x0006);
}

TBytes TProtocol3StandartCommands::GetVersionRequest() {
    // Uses the same command code as GetVersionMainRequest and differs only by the extra 0xFF data
    // byte.
    return Request(0x0006, {0xFF});
}

TBytes TProtocol3StandartCommands::StartRepeatableDataReceivingRequest() {
    return Request(0x0007, {0x01});
}

TBytes TProtocol3StandartCommands::StopRepeatableDataReceivingRequest() {
    return Request(0x0007, {0x00});
}

TBytes TProtocol3StandartCommands::SetVentilationSpeedWithEightCommandRequest(std::uint8_t ASpeed) {
    return Request(0x0008, {ASpeed});
}

TBytes TProtocol3StandartCommands::StartForCompactNorvel() {
    return Request(0x000F, {0x01, 0x01, 0x14, 0x64});
}

TBytes TProtocol3StandartCommands::StopForCompactNorvel() {
    return Request(0x000F, {0x00, 0x00, 0x00, 0x00});
}

TBytes TProtocol3StandartCommands::StartVentilationForAirRequest() {
    return Request(0x0023, {0xFF, 0xFF, 0x09, 0x00});
}

TBytes TProtocol3StandartCommands::StopVentilationForAirRequest() {
    return Request(0x0023, {0xFF, 0xFF, 0x00, 0x00});
}

TBytes TProtocol3StandartCommands::TestModeRequest(bool AEnable) {
    // Disabling test mode sends the plain stop command (0x0003), not command 0x0400 with a zero.
    return AEnable ? Request(0x0400, {0x01}) : StopRequest();
}

TBytes TProtocol3StandartCommands::ActuatorActivationRequest(std::uint8_t AActuatorType,
                                                             bool AEnable) {
    // Types 0 to 7 select one bit of the mask; larger types shift it out of the byte.
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << (AActuatorType % 32)) & 0xFF);
    // The mask fills the second and fourth bytes, and the fourth is zero when AEnable is false;
    // enabling type 3 sends 00 08 00 08.
    return Request(0x0401, {0x00, mask, 0x00, AEnable ? mask : std::uint8_t{0}});
}

TBytes TProtocol3StandartCommands::ActuatorParamChangeRequest(std::uint8_t AActuatorType,
                                                              std::uint16_t AValue) {
    return Request(0x0402, {AActuatorType, Byte(AValue, 8), Byte(AValue, 0)});
}

TBytes TProtocol3StandartCommands::GetStateRequest() {
    return Request(0x0901);
}

TBytes TProtocol3StandartCommands::SetStateRequest(std::uint8_t AFanType,
                                                   std::uint8_t AFanSpeedSetPoint,
                                                   bool ARelay1State, bool ARelay2State) {
    // Each relay state is sent as one byte, 1 for true and 0 for false.
    return Request(0x0902, {AFanType, AFanSpeedSetPoint, std::uint8_t{ARelay1State},
                            std::uint8_t{ARelay2State}});
}
