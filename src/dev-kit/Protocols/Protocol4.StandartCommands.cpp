/*
 * Builds each Protocol 4 request by passing a group letter, a three-letter parameter name, a
 * set-up bit array and an optional address position and value to TProtocol4::PreparePackage. Reads
 * use the read set-up, whose type bits are 0, so their value field is the placeholder. Writes use
 * the write set-up, whose type is 1, so the value is coded as an unsigned number. Commands use the
 * command set-up. Because PreparePackage records every frame as the last request sent, building a
 * request without sending it still changes which echo the receiver skips.
 */
#include "Protocol4.StandartCommands.h"

#include "Protocol4.h"

namespace {

// Set-up bits, bit 7 first: commands 0xB0, reads 0x30, writes of a one-byte value 0xB1.
const TBytes CommandSetup{1, 0, 1, 1, 0, 0, 0, 0};
const TBytes ReadSetup{0, 0, 1, 1, 0, 0, 0, 0};
const TBytes WriteSetup{1, 0, 1, 1, 0, 0, 0, 1};

// Highest position the serial-number write accepts; the receiver only combines positions 0 to 4
// into numbers.
constexpr std::uint8_t MaxSNPosition = 10;

// APosition goes into the first address byte (frame byte 6), and the answer carries it back in the
// same place for HandleSerialByte. The other two address bytes are always 0.
TBytes Request(char AGroup, const char* AName, const TBytes& ASetup, std::uint8_t APosition = 0,
               int AValue = 0) {
    return TProtocol4::PreparePackage(QChar::fromLatin1(AGroup), QString::fromLatin1(AName), ASetup,
                                      {APosition, 0, 0}, AValue);
}

// A read carries no position and a zero value; the value is replaced by the placeholder anyway
// because the read set-up gives type 0.
TBytes Read(char AGroup, const char* AName) {
    return Request(AGroup, AName, ReadSetup);
}

} // namespace

TBytes TProtocol4StandartCommands::StartRequest() {
    return Request('C', "SHt", CommandSetup);
}

TBytes TProtocol4StandartCommands::StopRequest() {
    return Request('C', "FHt", CommandSetup);
}

TBytes TProtocol4StandartCommands::VersionCoreRequest() {
    return Read('M', "WDV");
}

TBytes TProtocol4StandartCommands::VersionCyclogramRequest() {
    return Read('P', "VDC");
}

TBytes TProtocol4StandartCommands::GetTC1PurposeRequest() {
    return Read('P', "PC1");
}

TBytes TProtocol4StandartCommands::GetTC2PurposeRequest() {
    return Read('P', "PC2");
}

TBytes TProtocol4StandartCommands::GetTS1PurposeRequest() {
    return Read('P', "PS1");
}

TBytes TProtocol4StandartCommands::GetTS2PurposeRequest() {
    return Read('P', "PS2");
}

TBytes TProtocol4StandartCommands::GetTS3PurposeRequest() {
    return Read('P', "PS3");
}

TBytes TProtocol4StandartCommands::GetTC1ValueRequest() {
    return Read('M', "TC1");
}

TBytes TProtocol4StandartCommands::GetTC2ValueRequest() {
    return Read('M', "TC2");
}

TBytes TProtocol4StandartCommands::GetTS1ValueRequest() {
    return Read('M', "TS1");
}

TBytes TProtocol4StandartCommands::GetTS2ValueRequest() {
    return Read('M', "TS2");
}

TBytes TProtocol4StandartCommands::GetTS3ValueRequest() {
    return Read('M', "TS3");
}

TBytes TProtocol4StandartCommands::GetVoltageRequest() {
    return Read('M', "VHt");
}

TBytes TProtocol4StandartCommands::GetErrorRequest() {
    return Read('M', "CdF");
}

TBytes TProtocol4StandartCommands::GetCurrentRequest() {
    return Read('M', "CuT");
}

// RvD is also the name written by SetSuperChargerRotationSpeedRequest, and an RvD answer is stored
// as FanSpeedSetPoint.
TBytes TProtocol4StandartCommands::GetFanSpeedSetPointRequest() {
    return Read('M', "RvD");
}

TBytes TProtocol4StandartCommands::GetFanSpeedRequest() {
    return Read('M', "FRv");
}

TBytes TProtocol4StandartCommands::GetModeRequest() {
    return Read('M', "Phs");
}

// The Stg answer is passed through StageFromCode, so the stored stage is 0 to 4 or 255, not the
// raw code.
TBytes TProtocol4StandartCommands::GetStageRequest() {
    return Read('M', "Stg");
}

TBytes TProtocol4StandartCommands::GetSignalInput1ValueRequest() {
    return Read('M', "SI1");
}

TBytes TProtocol4StandartCommands::GetSignalInput2ValueRequest() {
    return Read('M', "SI2");
}

TBytes TProtocol4StandartCommands::GetSignalInputCounterRequest() {
    return Read('M', "SIC");
}

// The position is not range-checked here, unlike the write below.
TBytes TProtocol4StandartCommands::GetByteFromProductSNArrayRequest(std::uint8_t APos) {
    return Request('P', "IDH", ReadSetup, APos);
}

TBytes TProtocol4StandartCommands::SetByteToProductSNArrayRequest(std::uint8_t APos,
                                                                  std::uint8_t AByte) {
    if (APos > MaxSNPosition)
        return {};
    // The byte is sent as a type 1 (unsigned) value, for example position 3 with byte 0x2A.
    return Request('P', "IDH", WriteSetup, APos, AByte);
}

TBytes TProtocol4StandartCommands::SetSuperChargerRotationSpeedRequest(std::uint8_t ASpeed) {
    // Same parameter name as GetFanSpeedSetPointRequest, written with position 0.
    return Request('M', "RvD", WriteSetup, 0, ASpeed);
}
