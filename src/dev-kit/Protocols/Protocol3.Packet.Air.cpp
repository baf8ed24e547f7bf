/*
 * Decodes the live-data payload of the air heaters in Protocol 3 into TParams. ExtractVentars
 * picks one layout from the version strings and the lowercased product name. Each layout method
 * first checks the payload length, then reads fields at fixed byte offsets through a
 * TPayloadReader and stores them with Put. Most layouts begin with ReadHeader's thirteen bytes and
 * share the ADC and error-byte helpers. Some split further by length into sub-layouts, which rely
 * on their caller having read the header already.
 */
#include "Protocol3.Packet.h"

#include <initializer_list>

namespace {

// Returns true on the first fragment found and false for an empty list. The name must already be
// lowercased, because the fragments are lowercase and QString::contains is case-sensitive by
// default.
bool ContainsAny(const QString& ALowerName, std::initializer_list<QStringView> AFragments) {
    for (const QStringView fragment : AFragments)
        if (ALowerName.contains(fragment))
            return true;
    return false;
}

} // namespace

// The first rule that holds picks the layout. The order matters: a name with both "44" and "8"
// is a V5 heater, and "44" must be tested before the single digits.
void TProtocol3PacketExtractor::ExtractVentars(TParams& AParams, const TBytes& ARawData,
                                               const QString& AProductName,
                                               const QString& AMainVersion,
                                               const QString& ACoreVersion,
                                               const QString& ACyclogramVersion) {
    const TPayloadReader data(ARawData);
    // Lowercasing lets each fragment match either case of the name.
    const QString name = AProductName.toLower();
    // The V1 layout needs both the core and the cyclogram versions; with only one of them, the
    // choice falls through to the later rules. A main version such as 8.1.0 starts with "8." and
    // takes V2 before any name test, while 18.1 does not. When no rule holds, nothing is decoded
    // and AParams is left as it was.
    if (!ACoreVersion.isEmpty() && !ACyclogramVersion.isEmpty())
        ExtractV1(AParams, data);
    else if (AMainVersion.startsWith(u"8."))
        ExtractV2(AParams, data);
    else if (ContainsAny(name, {u"2n", u"2п"}))
        ExtractV3(AParams, data);
    else if (ContainsAny(name, {u"2r", u"2г"}))
        ExtractV4(AParams, data);
    else if (name.contains(u"8"))
        ExtractV5(AParams, data);
    else if (name.contains(u"9"))
        ExtractV6(AParams, data);
    else if (name.contains(u"44"))
        ExtractV7(AParams, data);
    else if (ContainsAny(name, {u"4", u"3"}))
        ExtractV8(AParams, data);
}

// The device accepts 53 bytes as a full packet although the table runs to byte 72: the fields
// beyond the end of a shorter payload keep their values.
void TProtocol3PacketExtractor::ExtractV1(TParams& AParams, const TPayloadReader& AData) {
    // Below 53 bytes nothing is taken, not even the header.
    if (AData.Length() < 53)
        return;
    // V1 has no further split by length, so every payload of 53 bytes or more is read with this
    // one table.
    ReadHeader(AParams, AData);
    Put(AParams.FPFrequencyCLC, AData.Word(13));
    Put(AParams.FPFrequencyRLZ, AData.Word(15));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(20)));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(22)));
    Put(AParams.SNTCabin, AData.Byte(25));
    Put(AParams.AirTemperature, AData.Byte(26));
    // The voltage word is in tenths: a raw 124 becomes 12.4.
    Put(AParams.Voltage, Divided(AData.Word(27), 10));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    // Eight ADC words occupy bytes 31 to 46, ending just before the amplitude word at 47.
    ReadADCResults(AParams, AData, 8, 31);
    Put(AParams.Amplitude, AData.Word(47));
    Put(AParams.FlameBorder, AData.Word(49));
    Put(AParams.ErrorCode, AData.Byte(51));
    Put(AParams.FlameBrealCnt, AData.Byte(52));
    Put(AParams.FlameMinOnIgnition, AData.Word(53));
    Put(AParams.FlameBreakBorder, AData.Word(55));
    Put(AParams.SetupMode, AData.Byte(57));
    Put(AParams.AirTemperatureSetPoint, AData.Byte(58));
    Put(AParams.PowerSetpoint, AData.Byte(59));
    Put(AParams.Power, AData.Byte(60));
    Put(AParams.VentilationInStandBy, AData.Byte(61));
    Put(AParams.SNPurposeCalibrationValue, AData.Word(63));
    Put(AParams.CurrentFlameDT10s, AData.Byte(65));
    Put(AParams.CurrentFlameDT15s, AData.Byte(66));
    Put(AParams.FlameDT10sBorder, AData.Byte(67));
    Put(AParams.FlameDT15sBorder, AData.Byte(68));
    Put(AParams.OutletAirTemperature, AData.Word(69));
    Put(AParams.OverheatLowIn, AData.Word(71));
    // The second tail reads up to byte 79, so it needs at least 80 bytes; byte 75 is not used.
    if (AData.Length() < 80)
        return;
    Put(AParams.FanPWM, AData.Word(73));
    Put(AParams.CPUTemperature, AData.Byte(76));
    Put(AParams.PressurePascal, AData.Byte(77));
    Put(AParams.ModePanel, AData.Byte(78));
    Put(AParams.ADCCurrent, Divided(AData.Byte(79), 10));
}

void TProtocol3PacketExtractor::ExtractV2(TParams& AParams, const TPayloadReader& AData) {
    // 78 bytes is exactly the reach of the last word at 76, so every read below finds its bytes.
    if (AData.Length() < 78)
        return;
    // After the header comes the timer reload at 13 to 14. A reload of 64911 leaves 625 ticks per
    // period, and 15625 / 625 gives 25. When the word is absent, the field is left untouched.
    ReadHeader(AParams, AData);
    // Bytes 13-14 are the reload value of a 16-bit timer ticking at 15625 Hz; 65536 minus any
    // word is at least 1.
    if (const auto reload = AData.Word(13))
        AParams.FPFrequencyRLZ = static_cast<float>(15625.0 / (65536 - *reload));
    Put(AParams.PressurePascal, AData.Byte(17));
    // Bytes 18 and 19, between the pressure byte and this word, are not read, and neither is byte
    // 22.
    Put(AParams.FlameTemperature, Kelvin(AData.Word(20)));
    Put(AParams.PlateTemperature, AData.Byte(23));
    Put(AParams.InletAirTemperature, AData.Byte(24));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(25)));
    Put(AParams.Voltage, Divided(AData.Word(27), 10));
    // Nine ADC words fill bytes 29 to 46, and four error bytes follow at 47 to 50; byte 51 is
    // skipped.
    ReadADCResults(AParams, AData, 9, 29);
    ReadErrorBytes(AParams, AData, 4, 47);
    Put(AParams.WorkModeBy, AData.Byte(52));
    Put(AParams.TSetPoint, AData.Byte(53));
    Put(AParams.PowerSetpoint, AData.Byte(54));
    Put(AParams.PowerRelized, AData.Byte(56));
    Put(AParams.WaitModeIsAllowed, AData.Byte(57));
    Put(AParams.FlameMinimum, AData.Word(59));
    Put(AParams.FlameLimit, AData.Word(61));
    Put(AParams.FlamePowerGoingDownTimer, AData.Byte(63));
    Put(AParams.ErrorCode, AData.Byte(64));
    Put(AParams.SPDT15s, AData.Byte(65));
    Put(AParams.CurrentFlameDT10s, AData.Byte(66));
    Put(AParams.CurrentFlameDT15s, AData.Byte(67));
    Put(AParams.CaseTemperatureDifference15s, AData.Byte(68));
    Put(AParams.Power, AData.Byte(69));
    Put(AParams.CaseOverheatBorder, AData.Word(70));
    Put(AParams.FanPWM, AData.Word(72));
    Put(AParams.SNFrameCalibrationValue, AData.Word(74));
    Put(AParams.FanSpeedMeasuredStand, AData.Word(76));
}

void TProtocol3PacketExtractor::ExtractV3(TParams& AParams, const TPayloadReader& AData) {
    if (AData.Length() < 59)
        return;
    ReadHeader(AParams, AData);
    Put(AParams.FPFrequencyRLZ, AData.Word(13));
    Put(AParams.FPFrequencyCLC, AData.Word(15));
    Put(AParams.GlowPlugImpulse, AData.Byte(17));
    // These blocks are common to both V3 forms; the form is then chosen by length.
    Put(AParams.CaseTemperature, Kelvin(AData.Word(18)));
    // Payloads of 59 to 71 bytes take V3a, whose last word at 57 ends at byte 58. Payloads of 72
    // to 100 take V3b, which reads up to byte 71. Above 100 bytes, only the header and the four
    // fields above are kept.
    if (AData.Length() <= 71)
        ExtractV3a(AParams, AData);
    else if (AData.Length() <= 100)
        ExtractV3b(AParams, AData);
}

void TProtocol3PacketExtractor::ExtractV3a(TParams& AParams, const TPayloadReader& AData) {
    Put(AParams.SPDT, AData.Byte(20));
    Put(AParams.AirTemperature, AData.Byte(21));
    Put(AParams.PlateTemperature, AData.Byte(22));
    // Here the voltage word is stored raw, unlike V3b's tenths.
    Put(AParams.Voltage, AData.Word(23));
    Put(AParams.SNFrameCalibatation, AData.Word(25));
    ReadADCResults(AParams, AData, 7, 27);
    // Seven ADC words at 27 to 40 leave the four error bytes at 41 to 44.
    ReadErrorBytes(AParams, AData, 4, 41);
    Put(AParams.ErrorCode, AData.Byte(45));
    Put(AParams.WorkModeBy, AData.Byte(46));
    Put(AParams.TSetPoint, AData.Byte(47));
    Put(AParams.PowerSetpoint, AData.Byte(48));
    Put(AParams.Power, AData.Byte(49));
    Put(AParams.PowerRelized, AData.Byte(50));
    Put(AParams.WaitModeIsAllowed, AData.Byte(51));
    Put(AParams.FlameBreakNum, AData.Byte(52));
    Put(AParams.CaseMinimum, AData.Word(53));
    Put(AParams.CaseLimit, AData.Word(55));
    Put(AParams.FanPWM, AData.Word(57));
}

void TProtocol3PacketExtractor::ExtractV3b(TParams& AParams, const TPayloadReader& AData) {
    // The flame temperature is the raw word here, with no Kelvin offset.
    Put(AParams.FlameTemperature, AData.Word(20));
    Put(AParams.SPDT10s, AData.Byte(22));
    Put(AParams.SPDT15s, AData.Byte(23));
    Put(AParams.CanTAir, AData.Byte(24));
    Put(AParams.PlateTemperature, AData.Byte(25));
    Put(AParams.Voltage, Divided(AData.Word(26), 10));
    Put(AParams.SNFrameCalibatation, AData.Word(28));
    ReadADCResults(AParams, AData, 9, 30);
    ReadErrorBytes(AParams, AData, 4, 48);
    Put(AParams.ErrorCode, AData.Byte(52));
    Put(AParams.WorkModeBy, AData.Byte(53));
    Put(AParams.TSetPoint, AData.Byte(54));
    Put(AParams.PowerSetpoint, AData.Byte(55));
    Put(AParams.Power, AData.Byte(56));
    Put(AParams.PowerRelized, AData.Byte(57));
    Put(AParams.WaitModeIsAllowed, AData.Byte(58));
    Put(AParams.FlameBreakNum, AData.Byte(59));
    Put(AParams.CaseMinimum, AData.Word(60));
    Put(AParams.CaseLimit, AData.Word(62));
    Put(AParams.FanPWM, AData.Word(64));
    Put(AParams.FPNTicks, AData.Word(66));
    Put(AParams.PressurePascal, AData.Byte(68));
    Put(AParams.WDT, AData.Byte(69));
    Put(AParams.CaseOverheatBorder, AData.Word(70));
}

void TProtocol3PacketExtractor::ExtractV4(TParams& AParams, const TPayloadReader& AData) {
    // The last read is byte 64, so 65 bytes is exactly enough; bytes 20, 25, 58 and 63 are not
    // taken.
    if (AData.Length() < 65)
        return;
    ReadHeader(AParams, AData);
    Put(AParams.FPPeriodH, AData.Byte(13));
    Put(AParams.FPPeriodL, AData.Byte(14));
    Put(AParams.PLCurrentPeriod, AData.Word(15));
    Put(AParams.PLPeriod, AData.Word(17));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.OverheatCnt, AData.Byte(21));
    // Case temperature and voltage are stored raw in this layout.
    Put(AParams.CaseTemperature, AData.Word(22));
    Put(AParams.SPDT, AData.Byte(24));
    Put(AParams.PlateTemperature, AData.Byte(26));
    Put(AParams.Voltage, AData.Word(27));
    Put(AParams.SNFrameCalibatation, AData.Word(29));
    ReadADCResults(AParams, AData, 7, 31);
    ReadErrorBytes(AParams, AData, 4, 45);
    Put(AParams.ErrorCode, AData.Byte(49));
    Put(AParams.FlameBrealCnt, AData.Byte(50));
    Put(AParams.FlameMinimum, AData.Word(51));
    Put(AParams.FlameLimit, AData.Word(53));
    Put(AParams.FanErrorCount, AData.Byte(55));
    Put(AParams.FPNTicks, AData.Word(56));
    Put(AParams.DopogStartStopF, AData.Byte(59));
    Put(AParams.PowerSetpoint, AData.Byte(60));
    Put(AParams.Power, AData.Byte(61));
    Put(AParams.WorkModeBy, AData.Byte(62));
    Put(AParams.AirTemperature, AData.Byte(64));
}

void TProtocol3PacketExtractor::ExtractV5(TParams& AParams, const TPayloadReader& AData) {
    // The main block ends with the word at 76 to 77. The one-byte tail at 78 is taken only when
    // the payload is longer.
    if (AData.Length() < 78)
        return;
    ReadHeader(AParams, AData);
    Put(AParams.FPPeriodH, AData.Byte(13));
    Put(AParams.FPPeriodL, AData.Byte(14));
    Put(AParams.PLCurrentPeriod, AData.Word(15));
    Put(AParams.PLPeriod, AData.Word(17));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.FanPWM, AData.Word(20));
    Put(AParams.FlameTemperature, AData.Word(22));
    Put(AParams.CaseTemperature, AData.Word(24));
    Put(AParams.SPDT, AData.Byte(26));
    Put(AParams.SNTIn, AData.Byte(27));
    Put(AParams.AirTemperature, AData.Byte(28));
    Put(AParams.PlateTemperature, AData.Byte(29));
    Put(AParams.RodTemperature, AData.Word(30));
    Put(AParams.Voltage, AData.Word(32));
    Put(AParams.SNFlameCalibrationValue, AData.Word(34));
    Put(AParams.SNFrameCalibatation, AData.Word(36));
    ReadADCResults(AParams, AData, 10, 38);
    // Five error bytes, 58 to 62, follow the ten ADC words at 38 to 57.
    ReadErrorBytes(AParams, AData, 5, 58);
    Put(AParams.ErrorCode, AData.Byte(63));
    Put(AParams.FlameBreakNum, AData.Byte(64));
    Put(AParams.FlameMinimum, AData.Word(65));
    Put(AParams.FlameLimit, AData.Word(67));
    Put(AParams.CaseMinimum, AData.Word(69));
    Put(AParams.WorkModeBy, AData.Byte(71));
    Put(AParams.TSetPoint, AData.Byte(72));
    Put(AParams.PowerSetpoint, AData.Byte(73));
    Put(AParams.Power, AData.Byte(74));
    Put(AParams.WaitModeIsAllowed, AData.Byte(75));
    Put(AParams.SNVoltageLoLoFan, AData.Word(76));
    if (AData.Length() >= 79)
        Put(AParams.UnrestrictedWorkTimeF, AData.Byte(78));
}

void TProtocol3PacketExtractor::ExtractV6(TParams& AParams, const TPayloadReader& AData) {
    // The main block ends at byte 73. Bytes 74 and 75 are read together, so a 75-byte payload gets
    // neither.
    if (AData.Length() < 74)
        return;
    ReadHeader(AParams, AData);
    Put(AParams.FPFrequencyRLZ, AData.Word(13));
    Put(AParams.FPFrequencyCLC, AData.Word(15));
    Put(AParams.GlowPlugImpulse, AData.Byte(17));
    Put(AParams.FanPWM, AData.Word(18));
    // Div10 truncates: a raw 1234 gives 123.
    Put(AParams.FlameTemperature, Div10(AData.Word(20)));
    Put(AParams.AirTemperature, AData.Byte(22));
    Put(AParams.PlateTemperature, AData.Byte(23));
    Put(AParams.SNTIn, AData.Byte(24));
    Put(AParams.SNTRodTC, AData.Word(25));
    Put(AParams.Voltage, Divided(AData.Word(27), 10));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    Put(AParams.SNTRodTCCalibrationValue, AData.Word(31));
    ReadADCResults(AParams, AData, 10, 33);
    ReadErrorBytes(AParams, AData, 4, 53);
    Put(AParams.ErrorCode, AData.Byte(57));
    Put(AParams.FlameBreakNum, AData.Byte(58));
    Put(AParams.FlameMinimum, AData.Word(59));
    Put(AParams.FlameLimit, AData.Word(61));
    Put(AParams.TBorder, AData.Word(63));
    Put(AParams.WorkModeBy, AData.Byte(65));
    Put(AParams.TSetPoint, AData.Byte(66));
    Put(AParams.PowerSetpoint, AData.Byte(67));
    Put(AParams.Power, AData.Byte(68));
    Put(AParams.PowerRelized, AData.Byte(69));
    Put(AParams.WaitModeIsAllowed, AData.Byte(70));
    Put(AParams.SPDTFlame, AData.Byte(71));
    Put(AParams.SetDTFlame, AData.Byte(72));
    Put(AParams.UnrestrictedWorkTimeF, AData.Byte(73));
    if (AData.Length() < 76)
        return;
    Put(AParams.StartedBy, AData.Byte(74));
    Put(AParams.SigCount, AData.Byte(75));
}

// Each firmware generation of this heater has its own packet length, and only the length tells
// them apart.
void TProtocol3PacketExtractor::ExtractV7(TParams& AParams, const TPayloadReader& AData) {
    const std::size_t length = AData.Length();
    if (length < 73)
        return;
    ReadHeader(AParams, AData);
    // Each band starts where its layout's reach ends. V7a reads through byte 72 and needs 73; V7b
    // reads through 76 and is given exactly 78; V7c reads through 78 with 79 to 81; V7d reads
    // through 81 with 82 to 85; V7e reads through 85 with 86 to 100. Above 100 bytes, only the
    // header is taken.
    if (length <= 77)
        ExtractV7a(AParams, AData);
    else if (length == 78)
        ExtractV7b(AParams, AData);
    else if (length <= 81)
        ExtractV7c(AParams, AData);
    else if (length <= 85)
        ExtractV7d(AParams, AData);
    else if (length <= 100)
        ExtractV7e(AParams, AData);
}

void TProtocol3PacketExtractor::ExtractV7a(TParams& AParams, const TPayloadReader& AData) {
    // Bytes 15 to 16 and 24 are not read in this layout.
    Put(AParams.FPFrequencyRLZ, AData.Word(13));
    Put(AParams.PLPeriod, AData.Word(17));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(20)));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(22)));
    Put(AParams.AirTemperature, AData.Byte(25));
    Put(AParams.PlateTemperature, AData.Byte(26));
    Put(AParams.Voltage, Divided(AData.Word(27), 10));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    ReadADCResults(AParams, AData, 8, 31);
    ReadErrorBytes(AParams, AData, 4, 47);
    Put(AParams.ErrorCode, AData.Byte(51));
    Put(AParams.FlameBreakNum, AData.Byte(52));
    Put(AParams.FlameMinimum, AData.Word(53));
    Put(AParams.FlameLimit, AData.Word(55));
    Put(AParams.WorkModeBy, AData.Byte(57));
    Put(AParams.TSetPoint, AData.Byte(58));
    Put(AParams.PowerSetpoint, AData.Byte(59));
    Put(AParams.Power, AData.Byte(60));
    Put(AParams.WaitModeIsAllowed, AData.Byte(61));
    Put(AParams.WDT, AData.Byte(62));
    Put(AParams.SNFrameCalibatation, AData.Word(63));
    Put(AParams.SPDT10s, AData.Byte(65));
    Put(AParams.SPDT15s, AData.Byte(66));
    Put(AParams.CurrentFlameDT10s, AData.Byte(67));
    Put(AParams.CurrentFlameDT15s, AData.Byte(68));
    Put(AParams.CaseTemperatureDifference15s, AData.Byte(69));
    Put(AParams.CurrentOverheatDT, AData.Byte(70));
    Put(AParams.CurrentOverheatBorderDT, AData.Word(71));
}

void TProtocol3PacketExtractor::ExtractV7b(TParams& AParams, const TPayloadReader& AData) {
    // Stores the frequency in FPFrequency and the voltage word raw; bytes 70 and 77 are not read.
    Put(AParams.FPFrequency, AData.Word(13));
    Put(AParams.PLPeriod, AData.Word(15));
    Put(AParams.GlowPlugImpulse, AData.Byte(17));
    Put(AParams.FanPWM, AData.Word(18));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(20)));
    Put(AParams.AirTemperature, AData.Byte(22));
    Put(AParams.PlateTemperature, AData.Byte(23));
    Put(AParams.SNTIn, AData.Byte(24));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(25)));
    Put(AParams.Voltage, AData.Word(27));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    Put(AParams.SNFrameCalibatation, AData.Word(31));
    ReadADCResults(AParams, AData, 10, 33);
    // Ten ADC words from 33 end at 52, so five error bytes fill 53 to 57 and the error code
    // follows at 58.
    ReadErrorBytes(AParams, AData, 5, 53);
    Put(AParams.ErrorCode, AData.Byte(58));
    Put(AParams.FlameBreakNum, AData.Byte(59));
    Put(AParams.FlameMinimum, AData.Word(60));
    Put(AParams.FlameLimit, AData.Word(62));
    Put(AParams.SNVoltageLoLoFan, AData.Word(64));
    Put(AParams.WorkModeBy, AData.Byte(66));
    Put(AParams.TSetPoint, AData.Byte(67));
    Put(AParams.PowerSetpoint, AData.Byte(68));
    Put(AParams.Power, AData.Byte(69));
    Put(AParams.SPDTFlame, AData.Byte(71));
    Put(AParams.BlinkCode, AData.Byte(72));
    Put(AParams.CaseMinimum, AData.Word(73));
    Put(AParams.SetDTFlame, AData.Byte(75));
    Put(AParams.SetDTimeFlame, AData.Byte(76));
}

void TProtocol3PacketExtractor::ExtractV7c(TParams& AParams, const TPayloadReader& AData) {
    // V7c and V7d share everything but bytes 20 to 23. Here those bytes hold the fan PWM and a raw
    // flame word, while V7d reads case and flame temperatures with the Kelvin offset.
    ReadV7cdShared(AParams, AData);
    Put(AParams.FanPWM, AData.Word(20));
    Put(AParams.FlameTemperature, AData.Word(22));
}

void TProtocol3PacketExtractor::ExtractV7d(TParams& AParams, const TPayloadReader& AData) {
    ReadV7cdShared(AParams, AData);
    Put(AParams.CaseTemperature, Kelvin(AData.Word(20)));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(22)));
    // These three bytes need 82 bytes, the shortest payload routed here.
    Put(AParams.SigImpCount, AData.Byte(79));
    Put(AParams.SigMatch, AData.Byte(80));
    Put(AParams.SigRunF, AData.Byte(81));
}

// The shared block ends with TPanelCounter at byte 78, which is why V7c needs at least 79 bytes.
void TProtocol3PacketExtractor::ReadV7cdShared(TParams& AParams, const TPayloadReader& AData) {
    Put(AParams.FPFrequencyRLZ, AData.Word(13));
    Put(AParams.Ind, AData.Byte(15));
    Put(AParams.CasePowerGoingDownTimer, AData.Word(16));
    Put(AParams.PowerRegulatorCount, AData.Byte(18));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.AirTemperature, AData.Byte(25));
    Put(AParams.PlateTemperature, AData.Byte(26));
    Put(AParams.Voltage, AData.Word(27));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    ReadADCResults(AParams, AData, 8, 31);
    ReadErrorBytes(AParams, AData, 4, 47);
    Put(AParams.ErrorCode, AData.Byte(51));
    Put(AParams.FlameBreakNum, AData.Byte(52));
    Put(AParams.FlameMinimum, AData.Word(53));
    Put(AParams.FlameLimit, AData.Word(55));
    Put(AParams.WorkModeBy, AData.Byte(57));
    Put(AParams.TSetPoint, AData.Byte(58));
    Put(AParams.PowerSetpoint, AData.Byte(59));
    Put(AParams.Power, AData.Byte(60));
    Put(AParams.WaitModeIsAllowed, AData.Byte(61));
    Put(AParams.WDT, AData.Byte(62));
    Put(AParams.SNFrameCalibrationValue, AData.Word(63));
    Put(AParams.SPDT10s, AData.Byte(65));
    Put(AParams.SPDT15s, AData.Byte(66));
    Put(AParams.CurrentFlameDT10s, AData.Byte(67));
    Put(AParams.CurrentFlameDT15s, AData.Byte(68));
    Put(AParams.CaseTemperatureDifference15s, AData.Byte(69));
    Put(AParams.CurrentOverheatDT, AData.Byte(70));
    Put(AParams.CaseOverheatBorder, AData.Word(71));
    Put(AParams.PowerRelized, AData.Byte(73));
    Put(AParams.X, AData.Word(74));
    Put(AParams.FPFrequencyCLC, AData.Word(76));
    Put(AParams.TPanelCounter, AData.Byte(78));
}

void TProtocol3PacketExtractor::ExtractV7e(TParams& AParams, const TPayloadReader& AData) {
    // Ten ADC words from 35 and five error bytes from 55 place this layout's fields further right
    // than V7b's. Bytes 66 to 69, 75 and 77 to 80 are not read.
    Put(AParams.FPFrequency, AData.Word(13));
    Put(AParams.PLPeriod, AData.Word(15));
    Put(AParams.GlowPlugImpulse, AData.Byte(17));
    Put(AParams.FanPWM, AData.Word(18));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(20)));
    Put(AParams.AirTemperature, AData.Byte(22));
    Put(AParams.PlateTemperature, AData.Byte(23));
    Put(AParams.SNTIn, AData.Byte(24));
    Put(AParams.RodTemperature, AData.Word(25));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(27)));
    Put(AParams.Voltage, AData.Word(29));
    Put(AParams.SNFlameCalibrationValue, AData.Word(31));
    Put(AParams.SNFrameCalibatation, AData.Word(33));
    ReadADCResults(AParams, AData, 10, 35);
    ReadErrorBytes(AParams, AData, 5, 55);
    Put(AParams.ErrorCode, AData.Byte(60));
    Put(AParams.FlameBreakNum, AData.Byte(61));
    Put(AParams.FlameMinimum, AData.Word(62));
    Put(AParams.FlameLimit, AData.Word(64));
    Put(AParams.WorkModeBy, AData.Byte(70));
    Put(AParams.TSetPoint, AData.Byte(71));
    Put(AParams.PowerSetpoint, AData.Byte(72));
    Put(AParams.Power, AData.Byte(73));
    // The low-fan voltage is read as one byte here, where V5 and V7b read a word.
    Put(AParams.SNVoltageLoLoFan, AData.Byte(74));
    Put(AParams.BlinkCodeNum, AData.Byte(76));
    // The case minimum sits at 81 to 82, after the unread gap, and the last byte read is 85.
    Put(AParams.CaseMinimum, AData.Word(81));
    Put(AParams.SetDTFlame, AData.Byte(83));
    Put(AParams.SPDTFlame, AData.Byte(84));
    Put(AParams.SetDTimeFlame, AData.Byte(85));
}

void TProtocol3PacketExtractor::ExtractV8(TParams& AParams, const TPayloadReader& AData) {
    // The base block ends at byte 66. The flame and overheat differences need 73 bytes, because
    // the word at 71 ends at 72.
    if (AData.Length() < 67)
        return;
    ReadHeader(AParams, AData);
    // As in V1, the CLC frequency word comes first, at 13, with RLZ at 15; V3 and V6 have them the
    // other way round.
    Put(AParams.FPFrequencyCLC, AData.Word(13));
    Put(AParams.FPFrequencyRLZ, AData.Word(15));
    Put(AParams.PLPeriod, AData.Word(17));
    Put(AParams.GlowPlugImpulse, AData.Byte(19));
    Put(AParams.CaseTemperature, Kelvin(AData.Word(20)));
    Put(AParams.FlameTemperature, Kelvin(AData.Word(22)));
    Put(AParams.SPDT, AData.Byte(24));
    Put(AParams.AirTemperature, AData.Byte(25));
    Put(AParams.PlateTemperature, AData.Byte(26));
    Put(AParams.Voltage, Divided(AData.Word(27), 10));
    Put(AParams.SNFlameCalibrationValue, AData.Word(29));
    ReadADCResults(AParams, AData, 8, 31);
    ReadErrorBytes(AParams, AData, 4, 47);
    Put(AParams.ErrorCode, AData.Byte(51));
    Put(AParams.FlameBrealCnt, AData.Byte(52));
    Put(AParams.FlameMinimum, AData.Word(53));
    Put(AParams.FlameLimit, AData.Word(55));
    Put(AParams.WorkModeBy, AData.Byte(57));
    Put(AParams.TSetPoint, AData.Byte(58));
    Put(AParams.PowerSetpoint, AData.Byte(59));
    Put(AParams.Power, AData.Byte(60));
    Put(AParams.WaitModeIsAllowed, AData.Byte(61));
    Put(AParams.WDT, AData.Byte(62));
    Put(AParams.SNFrameCalibatation, AData.Word(63));
    Put(AParams.SPDT10s, AData.Byte(65));
    Put(AParams.SPDT15s, AData.Byte(66));
    // A 73- or 74-byte payload gets this block but no fan PWM, a 75-byte payload gets both, and 76
    // bytes or more get this block only.
    if (AData.Length() >= 73) {
        Put(AParams.CurrentFlameDT10s, AData.Byte(67));
        Put(AParams.CurrentFlameDT15s, AData.Byte(68));
        Put(AParams.CaseTemperatureDifference15s, AData.Byte(69));
        Put(AParams.CurrentOverheatDT, AData.Byte(70));
        Put(AParams.CurrentOverheatBorderDT, AData.Word(71));
    }
    // Only a payload of exactly 75 bytes carries the fan PWM.
    if (AData.Length() == 75)
        Put(AParams.FanPWM, AData.Word(73));
}
