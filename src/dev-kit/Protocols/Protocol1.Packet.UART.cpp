/*
 * Decodes a four-byte Protocol 1 answer received over the serial line, by the command byte of the
 * last request. Unlike the LIN decoder it uses another voltage scale and serial-number byte order,
 * adds two ten-bit temperature reads and the Protocol 3 probes, and never sets the write-access
 * flag.
 */
#include "Protocol1.Packet.UART.h"

void TProtocol1PacketExtractorForUART::Extract(TProtocol1Params& AProtocol1Params, TParams& AParams,
                                               const TBytes& AData,
                                               std::uint8_t ALastSendPacketHeader) {
    if (AData.size() < TProtocol1::AnswerLength)
        return;
    const std::uint8_t status = AData[0];
    const std::uint8_t d1 = AData[1];
    const std::uint8_t d2 = AData[2];
    AProtocol1Params.IsCommandUnderstand = (status & 0x04) != 0;
    AProtocol1Params.IsErrorFlagOccurred = (status & 0x02) != 0;
    AProtocol1Params.IsInWorkState = (status & 0x01) != 0;
    // When the command was not understood only the flags change; earlier values in TParams stay.
    if (!AProtocol1Params.IsCommandUnderstand)
        return;

    switch (ALastSendPacketHeader) {
    case 0x01:
    case 0x03:
        AParams.Mode = d1;
        break;
    case 0x04:
        AParams.Version = {d1, d2};
        break;
    case 0x05:
        AParams.LiquidTemperature = TProtocol1::TemperatureFromByte(d1);
        AParams.OverheatTemperature = TProtocol1::TemperatureFromByte(d2);
        break;
    case 0x07:
        // Tenths here: 0x00 and 0x78 make 120, so 12.0 V.
        AParams.Voltage = (256 * d1 + d2) / 10.0;
        break;
    case 0x0F:
        // A word reading over 1023 steps instead of the 255 of the byte form.
        AParams.LiquidTemperature = TProtocol1::TemperatureFromWord(d1, d2);
        break;
    case 0x10:
        AParams.OverheatTemperature = TProtocol1::TemperatureFromWord(d1, d2);
        break;
    case 0x1A:
        AParams.FlameTemperature = 256 * d1 + d2 - 273;
        break;
    case 0x1D:
        AParams.FanSpeedSetPoint = d1;
        AParams.FanSpeed = d2;
        break;
    // The serial number comes in three parts, asked first to third: the first replaces the old
    // numbers, the other two add their bytes.
    case 0x38:
        // Parts (05,01), (02,03), (00,07) give assembly 0x000705 and ID 0x010203.
        AParams.AssemblyDevice = d1;
        AParams.IdDevice = d2 * 65536;
        break;
    case 0x39:
        AParams.IdDevice = AParams.IdDevice | d1 * 256 | d2;
        break;
    case 0x3A:
        AParams.AssemblyDevice = AParams.AssemblyDevice | d1 * 65536 | d2 * 256;
        break;
    case 0x96:
        // Support is claimed only by the echo FF followed by the command byte itself.
        AProtocol1Params.IsSupportProtocol3 = d1 == 0xFF && d2 == 0x96;
        break;
    case 0x97:
        AProtocol1Params.IsSwitchedToProtocol3 = d1 == 0xFF && d2 == 0x97;
        break;
    case 0x9E:
        AParams.FanSpeed = d1;
        AParams.FanSpeedSetPoint = d1;
        break;
    default:
        break;
    }
}
