/*
 * Decodes a four-byte Protocol 1 answer received over LIN, choosing the field to fill by the
 * command byte of the last request. The three low status bits are stored as flags first; the data
 * bytes d1 and d2 reach TParams only when the device understood the command.
 */
#include "Protocol1.Packet.LIN.h"

void TProtocol1PacketExtractorForLIN::Extract(TProtocol1Params& AProtocol1Params, TParams& AParams,
                                              const TBytes& AData,
                                              std::uint8_t ALastSendPacketHeader) {
    // A short answer changes nothing, not even the flags.
    if (AData.size() < TProtocol1::AnswerLength)
        return;
    const std::uint8_t status = AData[0];
    const std::uint8_t d1 = AData[1];
    const std::uint8_t d2 = AData[2];
    AProtocol1Params.IsCommandUnderstand = (status & 0x04) != 0;
    AProtocol1Params.IsErrorFlagOccurred = (status & 0x02) != 0;
    AProtocol1Params.IsInWorkState = (status & 0x01) != 0;
    // The answer to a serial-number write says whether access was granted, understood or not.
    if (ALastSendPacketHeader == 0x37) {
        AProtocol1Params.IsWriteSNAccessGranted = AProtocol1Params.IsCommandUnderstand;
        return;
    }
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
        // LIN gives voltage in hundredths: d1 0x04 and d2 0xB0 make 1200, so 12.0 V.
        AParams.Voltage = (256 * d1 + d2) / 100.0;
        break;
    case 0x1A:
        // A kelvin word turned into degrees: 0x01 and 0x2C make 300, so 27.
        AParams.FlameTemperature = 256 * d1 + d2 - 273;
        break;
    case 0x1D:
        AParams.FanSpeedSetPoint = d1;
        AParams.FanSpeed = d2;
        break;
    // Over LIN the three parts carry assembly high to low, then the ID high to low.
    case 0x38:
        // This part overwrites the assembly number, so the parts must be asked in the order 0x38,
        // 0x39, 0x3A; asked otherwise, the ORs below mix in bits of an older number.
        AParams.AssemblyDevice = d1 * 65536 + d2 * 256;
        break;
    case 0x39:
        AParams.AssemblyDevice = AParams.AssemblyDevice | d1;
        AParams.IdDevice = d2 * 65536;
        break;
    case 0x3A:
        AParams.IdDevice = AParams.IdDevice | d1 * 256 | d2;
        break;
    // The ventilation answer sets both fan fields from d1 alone.
    case 0x9E:
        AParams.FanSpeed = d1;
        AParams.FanSpeedSetPoint = d1;
        break;
    default:
        break;
    }
}
