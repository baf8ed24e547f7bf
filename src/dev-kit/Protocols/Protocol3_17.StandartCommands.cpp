/*
 * Builds every 3-17 request through Request, which fixes the status bits {0, 1, 1} and the command
 * high byte 0x11, so StartRequest is command 0x1101. Subcommands and arguments travel in the data
 * bytes.
 */
#include "Protocol3_17.StandartCommands.h"

#include "DebugOutput.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"

namespace {

TBytes Request(std::uint8_t ACommandLow, const TBytes& AData = {}) {
    return TProtocol3::PreparePackage({0, 1, 1}, {0x11, ACommandLow}, AData);
}

} // namespace

TBytes TProtocol3_17StandartCommands::StartRequest() {
    return Request(0x01);
}

TBytes TProtocol3_17StandartCommands::StopRequest() {
    return Request(0x03);
}

TBytes TProtocol3_17StandartCommands::GetVersionRequest() {
    return Request(0x06);
}

TBytes TProtocol3_17StandartCommands::GetVersionRequestByProtocol3Request() {
    return TProtocol3StandartCommands::GetVersionRequest();
}

TBytes TProtocol3_17StandartCommands::ReadSNRequest() {
    return Request(0x07);
}

TBytes TProtocol3_17StandartCommands::WriteSNRequest(std::uint32_t AAsembly, std::uint32_t AID) {
    // The serial number travels as ASCII digits: assembly in 5, ID in 7, zero-padded.
    const QByteArray text = (QStringLiteral("%1").arg(AAsembly, 5, 10, QChar(u'0')) +
                             QStringLiteral("%1").arg(AID, 7, 10, QChar(u'0')))
                                .toLatin1();
    // Read and write share command 0x07 and differ only by their data: 42 and 1234 become the 12
    // digits "000420001234". Wider numbers are not cut, so the text grows.
    return Request(0x07, TBytes(text.begin(), text.end()));
}

TBytes TProtocol3_17StandartCommands::StartRepeatableDataReceivingRequest() {
    // Data byte 3 starts the stream, 1 is the legacy start, and 0 stops it.
    return Request(0x0A, {0x03});
}

TBytes TProtocol3_17StandartCommands::StartRepeatableDataReceivingRequestLegacy() {
    return Request(0x0A, {0x01});
}

TBytes TProtocol3_17StandartCommands::StopRepeatableDataReceivingRequest() {
    return Request(0x0A, {0x00});
}

TBytes TProtocol3_17StandartCommands::ResetErrorsRequest() {
    // 0x15 carries a subcommand in its data: {0, 1} here, and {0, 3, 1} for test mode on.
    return Request(0x15, {0x00, 0x01});
}

TBytes TProtocol3_17StandartCommands::TestModeRequest(bool AEnable) {
    DebugOutput::Write(QStringLiteral("Состояние тестового режима: %1")
                           .arg(AEnable ? QStringLiteral("-1") : QStringLiteral("0")));
    // Switching off sends the plain stop frame rather than a 0x15 subcommand; the log shows -1 for
    // on.
    return AEnable ? Request(0x15, {0x00, 0x03, 0x01}) : StopRequest();
}

TBytes TProtocol3_17StandartCommands::SetActuatorValueRequest(std::uint8_t AActuatorType,
                                                              std::uint16_t AValue) {
    // The value goes high byte first, so 500 becomes 0x01, 0xF4.
    return Request(0x24, {AActuatorType, static_cast<std::uint8_t>(AValue >> 8),
                          static_cast<std::uint8_t>(AValue & 0xFF)});
}

TBytes TProtocol3_17StandartCommands::GetActuatorStateRequest(std::uint8_t AActuatorType) {
    return Request(0x25, {AActuatorType});
}
