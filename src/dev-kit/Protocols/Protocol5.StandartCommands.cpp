/*
 * Builds Protocol 5 requests by handing a command code, a block address, a length and data to
 * TProtocol5::PreparePackage. Writes put the data size in the length field. Reads send no data and
 * put the number of bytes asked for there, so every read request is 6 bytes long. EchoLengthAt
 * relies on that shape to recognise the echo of a read.
 */
#include "Protocol5.StandartCommands.h"

#include "Protocol5.h"

namespace {

constexpr std::uint8_t ReadCommand = 2;
constexpr std::uint8_t WriteCommand = 9;

constexpr std::uint16_t VersionAddress = 0;
constexpr std::uint16_t MeasuredValuesAddress = 100;
constexpr std::uint16_t WorkParamsAddress = 500;
constexpr std::uint16_t ControlAddress = 1000;
constexpr std::uint16_t PowerAddress = 1006;
constexpr std::uint16_t SerialNumberAddress = 1500;
constexpr std::uint16_t FaultBitsAddress = 2000;

// The frame is 6 + N bytes long, where N is the size of AData.
TBytes Write(std::uint16_t AAddress, const TBytes& AData) {
    return TProtocol5::PreparePackage(WriteCommand, AAddress, static_cast<int>(AData.size()),
                                      AData);
}

// ACount is narrowed to one byte by PreparePackage; the counts used below are all 25 or less.
TBytes Read(std::uint16_t AAddress, int ACount) {
    return TProtocol5::PreparePackage(ReadCommand, AAddress, ACount, {});
}

// Extracts one byte, for example AValue 0x123456 with shift 16 gives 0x12.
std::uint8_t Byte(std::uint32_t AValue, int AShift) {
    return static_cast<std::uint8_t>((AValue >> AShift) & 0xFF);
}

} // namespace

TBytes TProtocol5StandartCommands::StartRequest() {
    return Write(ControlAddress, {0x01});
}

TBytes TProtocol5StandartCommands::StopRequest() {
    return Write(ControlAddress, {0x02});
}

TBytes TProtocol5StandartCommands::StartVentilationRequest() {
    // The same control address is written with seven data bytes here, so the frame is 13 bytes
    // long.
    return Write(ControlAddress, {0x04, 0xFF, 0xFF, 0x04, 0x1E, 0x01, 0x09});
}

TBytes TProtocol5StandartCommands::StopVentilationRequest() {
    return Write(ControlAddress, {0x08});
}

TBytes TProtocol5StandartCommands::TestModeRequest(bool AEnable) {
    return Write(ControlAddress, {static_cast<std::uint8_t>(AEnable ? 0x10 : 0x20)});
}

TBytes TProtocol5StandartCommands::SetPowerRequest(std::uint8_t APower) {
    return Write(PowerAddress, {APower});
}

TBytes TProtocol5StandartCommands::SetFanRotationSpeedRequest(std::uint8_t AValue) {
    return Write(WorkParamsAddress, {AValue});
}

TBytes TProtocol5StandartCommands::SetAvailableEEPROMReadRequest() {
    return Write(SerialNumberAddress, {0x01});
}

TBytes TProtocol5StandartCommands::SetAvailableEEPROMWriteRequest() {
    return Write(SerialNumberAddress, {0x02});
}

// Only the low 16 bits of AAssembly and the low 24 bits of AID are sent, high byte first. This is
// the layout HandleBody decodes at data bytes 1 to 5 of block 1500.
TBytes TProtocol5StandartCommands::WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID) {
    return Write(SerialNumberAddress, {0x02, Byte(AAssembly, 8), Byte(AAssembly, 0), Byte(AID, 16),
                                       Byte(AID, 8), Byte(AID, 0)});
}

TBytes TProtocol5StandartCommands::GetVersionRequest() {
    // Each count covers the minimum that HandleBody checks for its block: 12, 10, 17, 7, 6 and 6
    // bytes.
    return Read(VersionAddress, 12);
}

TBytes TProtocol5StandartCommands::GetADCParamsRequest() {
    return Read(MeasuredValuesAddress, 14);
}

TBytes TProtocol5StandartCommands::GetCurrentWorkParamsRequest() {
    return Read(WorkParamsAddress, 25);
}

TBytes TProtocol5StandartCommands::GetSettingUpParamsRequest() {
    return Read(ControlAddress, 9);
}

TBytes TProtocol5StandartCommands::GetEEPROMRequest() {
    return Read(SerialNumberAddress, 16);
}

TBytes TProtocol5StandartCommands::GetErrrors() {
    return Read(FaultBitsAddress, 6);
}
