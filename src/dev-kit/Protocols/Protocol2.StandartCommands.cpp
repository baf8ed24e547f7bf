/*
 * Builds the Protocol 2 requests. Each goes through Request, which fixes the state bytes and puts
 * the command in the second command byte. All but WriteSNRequest send four zero data bytes.
 */
#include "Protocol2.StandartCommands.h"

#include "Protocol2.h"

namespace {

TBytes Request(std::uint8_t ACommand, const TBytes& AData = {0x00, 0x00, 0x00, 0x00}) {
    return TProtocol2::PreparePackage({0x09, 0x00}, {0x00, ACommand}, AData);
}

std::uint8_t Byte(std::uint32_t AValue, int AShift) {
    return static_cast<std::uint8_t>((AValue >> AShift) & 0xFF);
}

} // namespace

TBytes TProtocol2StandartCommands::StartRequest() {
    return Request(0x01);
}

TBytes TProtocol2StandartCommands::StopRequest() {
    return Request(0x03);
}

TBytes TProtocol2StandartCommands::GetVersionRequest() {
    return Request(0x68);
}

TBytes TProtocol2StandartCommands::StartContiniousDataSendingRequest() {
    return Request(0x13);
}

TBytes TProtocol2StandartCommands::StopContiniousDataSendingRequest() {
    return Request(0x14);
}

TBytes TProtocol2StandartCommands::ReadSNRequest() {
    return Request(0x79);
}

TBytes TProtocol2StandartCommands::WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID) {
    // The data is the assembly's low byte, then the low 24 bits of the ID, high byte first: AID
    // 0x123456 gives 12 34 56. Higher ID bits are dropped.
    return Request(0x7A, {Byte(AAssembly, 0), Byte(AID, 16), Byte(AID, 8), Byte(AID, 0)});
}
