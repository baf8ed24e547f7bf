/*
 * Builds the Protocol 1 request frames. Each request except the serial-number write goes through
 * TProtocol1::PreparePackage, which stores it in the shared LastSendPacket; the answer decoders
 * pick their field from that stored command byte, so a request must be built right before its
 * answer is read.
 */
#include "Protocol1.StandartCommands.h"

#include "Protocol1.h"

namespace {

// The byte at bit AShift counted from the low end: 0x123456 with shift 16 gives 0x12.
std::uint8_t Byte(std::uint32_t AValue, int AShift) {
    return static_cast<std::uint8_t>((AValue >> AShift) & 0xFF);
}

} // namespace

// Start and stop answers decode the same way: both store the returned mode byte.
TBytes TProtocol1StandartCommands::StartRequest() {
    return TProtocol1::PreparePackage(0x01);
}

TBytes TProtocol1StandartCommands::StopRequest() {
    return TProtocol1::PreparePackage(0x03);
}

TBytes TProtocol1StandartCommands::GetVersionRequest() {
    return TProtocol1::PreparePackage(0x04);
}

TBytes TProtocol1StandartCommands::GetLiquidAndOverheatTemperature() {
    return TProtocol1::PreparePackage(0x05);
}

TBytes TProtocol1StandartCommands::GetVoltageRequest() {
    return TProtocol1::PreparePackage(0x07);
}

TBytes TProtocol1StandartCommands::GetError1Request() {
    return TProtocol1::PreparePackage(0x0B);
}

TBytes TProtocol1StandartCommands::GetError2Request() {
    return TProtocol1::PreparePackage(0x0C);
}

TBytes TProtocol1StandartCommands::GetFlameTemperatureRequest() {
    return TProtocol1::PreparePackage(0x1A);
}

TBytes TProtocol1StandartCommands::GetFanSpeedParamsRequest() {
    return TProtocol1::PreparePackage(0x1D);
}

TBytes TProtocol1StandartCommands::GetFirstPartOfSN() {
    return TProtocol1::PreparePackage(0x38);
}

TBytes TProtocol1StandartCommands::GetSecondPartOfSN() {
    return TProtocol1::PreparePackage(0x39);
}

TBytes TProtocol1StandartCommands::GetThirdPartOfSN() {
    return TProtocol1::PreparePackage(0x3A);
}

TBytes TProtocol1StandartCommands::IsSupportProtocol3Request() {
    return TProtocol1::PreparePackage(0x96);
}

TBytes TProtocol1StandartCommands::CanSwitchToProtocol3Request() {
    return TProtocol1::PreparePackage(0x97);
}

TBytes TProtocol1StandartCommands::EnableTestingRequest() {
    return TProtocol1::PreparePackage(0x9A);
}

TBytes TProtocol1StandartCommands::StartVentilationRequest() {
    return TProtocol1::PreparePackage(0x9E);
}

// WriteSN(0x1234, 0xABCDEF) gives 37 34 AB CD EF 00 12; assembly bits from 16 up and the ID's top
// byte are dropped.
TBytes TProtocol1StandartCommands::WriteSN(std::uint32_t AAssembly, std::uint32_t AID) {
    return {0x37, Byte(AAssembly, 0), Byte(AID, 16), Byte(AID, 8), Byte(AID, 0),
            0x00, Byte(AAssembly, 8)};
}
