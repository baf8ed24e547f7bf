/*
 * Tests the air-heater packet decoder against layout tables written here. Each table row gives a
 * payload offset, a conversion kind and a TParams field, and Expand splits runs of ADC words and
 * error bytes into single rows. A test fills a patterned payload and builds the expected record
 * from Previous by applying Value to each row that fits the payload. It then decodes the same
 * payload from Previous and compares field by field and as a whole. Further cases pin layout
 * selection, length thresholds, specific conversions, and the survival of optional fields across
 * shorter packets.
 */
#include "Hex.h"
#include "Protocol3.Packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A payload of the given length. Every byte not placed explicitly carries 0x80 plus its offset,
// so each field of a layout reads a value of its own, with the high bit set (a read at the wrong
// offset, of the wrong width or with a sign would show).
class TAirPayload {
public:
    // Offsets 0 to 127 get the distinct values 0x80 to 0xFF, and the cases here stay within 101
    // bytes. For example, byte 13 holds 0x8D.
    explicit TAirPayload(std::size_t ALength) : FBytes(ALength) {
        for (std::size_t i = 0; i < ALength; ++i)
            FBytes[i] = static_cast<std::uint8_t>(0x80 + i);
    }

    // Overwrites the bytes from AAt onward with AValue. AAt plus AValue's size must not exceed the
    // length, since nothing here checks it.
    TAirPayload& Place(std::size_t AAt, const TBytes& AValue) {
        std::copy(AValue.begin(), AValue.end(), FBytes.begin() + static_cast<std::ptrdiff_t>(AAt));
        return *this;
    }

    const TBytes& Bytes() const { return FBytes; }

private:
    TBytes FBytes;
};

// How a row of a layout table turns payload bytes into a value.
enum class TKind {
    Byte,
    // Two bytes, high byte first, read unsigned.
    Word,
    // Three bytes, high byte first.
    Number3,
    Kelvin,      // word - 273
    WordDiv10,   // integer division
    WordBy10,    // floating-point division
    ByteBy10,    // floating-point division
    TimerReload, // 15625 / (65536 - word)
    AdcWords,    // a run of words into ADCResult0, ADCResult1, ...
    ErrorBytes,  // a run of bytes into ErrorByte1, ErrorByte2, ...
};

// A named TParams field behind plain function pointers, so one table can hold fields of any type.
struct TField {
    const char* Name = "";
    double (*Get)(const TParams&) = nullptr;
    // Writes through a cast to the field's own type, so a byte-wide field keeps only what fits.
    void (*Set)(TParams&, double) = nullptr;
};

// A field of TParams by name, read and written as a double.
// clang-format off
#define F(name)                                                                                    \
    TField{#name, [](const TParams& p) { return static_cast<double>(p.name); },                   \
           [](TParams& p, double v) { p.name = static_cast<decltype(p.name)>(v); }}
// clang-format on

struct TRow {
    // Offset of the row's first byte in the payload.
    std::size_t At;
    TKind Kind;
    TField Field;
    // Fields in a run; only Adc and Errors rows use more than one.
    int Count = 1;
};
using TRows = std::vector<TRow>;

// Expand sends word n of the run to ADCResultn at AFirst + 2n. For example, Adc(31, 8) covers
// bytes 31 to 46 and fills ADCResult0 to ADCResult7.
TRow Adc(std::size_t AFirst, int ACount) {
    return {AFirst, TKind::AdcWords, {}, ACount};
}

// Byte n of the run goes to ErrorByte(n+1). For example, Errors(47, 4) fills ErrorByte1 to
// ErrorByte4 from bytes 47 to 50 and leaves ErrorByte5 alone.
TRow Errors(std::size_t AFirst, int ACount) {
    return {AFirst, TKind::ErrorBytes, {}, ACount};
}

// Appends the right table to a copy of the left, keeping order; used to compose Header, a layout
// and its optional rows.
TRows operator+(TRows ALeft, const TRows& ARight) {
    ALeft.insert(ALeft.end(), ARight.begin(), ARight.end());
    return ALeft;
}

// Runs of words and bytes become one row per field.
TRows Expand(const TRows& ARows) {
    // These lists are indexed by position within a run, so an ADC run may be at most 10 long and
    // an error run at most 5.
    static const std::array<TField, 10> adc{
        F(ADCResult0), F(ADCResult1), F(ADCResult2), F(ADCResult3), F(ADCResult4),
        F(ADCResult5), F(ADCResult6), F(ADCResult7), F(ADCResult8), F(ADCResult9)};
    static const std::array<TField, 5> errors{F(ErrorByte1), F(ErrorByte2), F(ErrorByte3),
                                              F(ErrorByte4), F(ErrorByte5)};
    TRows rows;
    for (const TRow& row : ARows) {
        for (int i = 0; i < row.Count; ++i) {
            const auto n = static_cast<std::size_t>(i);
            // Any other row has Count 1 in every table here, so it is copied once, unchanged.
            if (row.Kind == TKind::AdcWords)
                rows.push_back({row.At + 2 * n, TKind::Word, adc[n]});
            else if (row.Kind == TKind::ErrorBytes)
                rows.push_back({row.At + n, TKind::Byte, errors[n]});
            else
                rows.push_back(row);
        }
    }
    return rows;
}

// Bytes a row reads; the tests use it to skip rows that run past the payload end. Runs never
// arrive here, because Expand has already split them into Word and Byte rows.
std::size_t Width(TKind AKind) {
    switch (AKind) {
    case TKind::Byte:
    case TKind::ByteBy10:
        return 1;
    case TKind::Number3:
        return 3;
    default:
        return 2;
    }
}

// The value a row's field must receive from the payload, as the layout table defines it.
double Value(const TBytes& APayload, const TRow& ARow) {
    // Payload bytes are read unsigned, so 0xFF counts as 255, not -1.
    const auto byte = [&](std::size_t AAt) { return static_cast<int>(APayload[AAt]); };
    // The word is high byte first and stays 0 if its second byte lies past the end. The tests only
    // call Value for rows that fit. For example, pattern bytes 0x8D 0x8E at 13 give 36238.
    const int word = ARow.At + 1 < APayload.size() ? byte(ARow.At) * 256 + byte(ARow.At + 1) : 0;
    switch (ARow.Kind) {
    case TKind::Byte:
        return byte(ARow.At);
    case TKind::Word:
        return word;
    case TKind::Number3:
        // 12 34 56 gives 0x12*65536 + 0x34*256 + 0x56 = 1193046, and FF FF FF gives 16777215.
        return byte(ARow.At) * 65536 + byte(ARow.At + 1) * 256 + byte(ARow.At + 2);
    case TKind::Kelvin:
        // 0x0111 = 273 gives 0, 0x0064 = 100 gives -173, and 0 gives -273.
        return word - 273;
    case TKind::WordDiv10:
        // Integer division truncates: 0x04D7 = 1239 gives 123.
        return word / 10;
    case TKind::WordBy10:
        // 0x007C = 124 gives 12.4 where the Word kind would keep 124; ByteBy10 likewise turns 0x2A
        // = 42 into 4.2.
        return word / 10.0;
    case TKind::ByteBy10:
        return byte(ARow.At) / 10.0;
    case TKind::TimerReload:
        // 0xFF0B = 65291 gives 15625 / 245 = 63.7755, 0xFFFF gives 15625, and 0 gives 15625 /
        // 65536 = 0.2384. The word never exceeds 65535, so the divisor is never zero.
        return 15625.0 / (65536 - word);
    default:
        return 0;
    }
}

using enum TKind;

// Bytes 0 to 12 are written ahead of whichever layout the decoder picks; each layout's own rows
// start at byte 13.
const TRows Header{
    {0, Byte, F(Stage)},
    {1, Byte, F(Mode)},
    {2, Number3, F(WorkOperationTime)},
    {5, Number3, F(StageOperationTime)},
    {8, Number3, F(ModeOperationTime)},
    {11, Byte, F(FanSpeedSetPoint)},
    {12, Byte, F(FanSpeed)},
};

// Chosen when both Core and Cyclogram are given. The Lengths cases expect nothing below 53 bytes
// and this table from 53 on, with rows past the payload left unwritten. Bytes 17, 18, 24 and 62
// belong to no field.
const TRows V1{
    {13, Word, F(FPFrequencyCLC)},
    {15, Word, F(FPFrequencyRLZ)},
    {19, Byte, F(GlowPlugImpulse)},
    {20, Kelvin, F(CaseTemperature)},
    {22, Kelvin, F(FlameTemperature)},
    {25, Byte, F(SNTCabin)},
    {26, Byte, F(AirTemperature)},
    {27, WordBy10, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    Adc(31, 8),
    {47, Word, F(Amplitude)},
    {49, Word, F(FlameBorder)},
    {51, Byte, F(ErrorCode)},
    {52, Byte, F(FlameBrealCnt)},
    {53, Word, F(FlameMinOnIgnition)},
    {55, Word, F(FlameBreakBorder)},
    {57, Byte, F(SetupMode)},
    {58, Byte, F(AirTemperatureSetPoint)},
    {59, Byte, F(PowerSetpoint)},
    {60, Byte, F(Power)},
    {61, Byte, F(VentilationInStandBy)},
    {63, Word, F(SNPurposeCalibrationValue)},
    {65, Byte, F(CurrentFlameDT10s)},
    {66, Byte, F(CurrentFlameDT15s)},
    {67, Byte, F(FlameDT10sBorder)},
    {68, Byte, F(FlameDT15sBorder)},
    {69, Word, F(OutletAirTemperature)},
    {71, Word, F(OverheatLowIn)},
};

// Added only from 80 bytes, once byte 79 exists; byte 75 belongs to no field.
const TRows V1From80{
    {73, Word, F(FanPWM)},    {76, Byte, F(CPUTemperature)}, {77, Byte, F(PressurePascal)},
    {78, Byte, F(ModePanel)}, {79, ByteBy10, F(ADCCurrent)},
};

// Chosen when Main begins with "8.", from 78 bytes. The ADC run stops at ADCResult8, so ADCResult9
// must keep its earlier value.
const TRows V2{
    {13, TimerReload, F(FPFrequencyRLZ)},
    {17, Byte, F(PressurePascal)},
    {20, Kelvin, F(FlameTemperature)},
    {23, Byte, F(PlateTemperature)},
    {24, Byte, F(InletAirTemperature)},
    {25, Kelvin, F(CaseTemperature)},
    {27, WordBy10, F(Voltage)},
    Adc(29, 9),
    Errors(47, 4),
    {52, Byte, F(WorkModeBy)},
    {53, Byte, F(TSetPoint)},
    {54, Byte, F(PowerSetpoint)},
    {56, Byte, F(PowerRelized)},
    {57, Byte, F(WaitModeIsAllowed)},
    {59, Word, F(FlameMinimum)},
    {61, Word, F(FlameLimit)},
    {63, Byte, F(FlamePowerGoingDownTimer)},
    {64, Byte, F(ErrorCode)},
    {65, Byte, F(SPDT15s)},
    {66, Byte, F(CurrentFlameDT10s)},
    {67, Byte, F(CurrentFlameDT15s)},
    {68, Byte, F(CaseTemperatureDifference15s)},
    {69, Byte, F(Power)},
    {70, Word, F(CaseOverheatBorder)},
    {72, Word, F(FanPWM)},
    {74, Word, F(SNFrameCalibrationValue)},
    {76, Word, F(FanSpeedMeasuredStand)},
};

// Rows shared by both sub-layouts for names with "2N" or "2П". V3a follows for 59 to 71 bytes and
// V3b for 72 to 100, while 101 bytes expect only Header and these rows.
const TRows V3Common{
    {13, Word, F(FPFrequencyRLZ)},
    {15, Word, F(FPFrequencyCLC)},
    {17, Byte, F(GlowPlugImpulse)},
    {18, Kelvin, F(CaseTemperature)},
};

// V3a takes Voltage as a raw word, so 00 7C gives 124.
const TRows V3a{
    {20, Byte, F(SPDT)},
    {21, Byte, F(AirTemperature)},
    {22, Byte, F(PlateTemperature)},
    {23, Word, F(Voltage)},
    {25, Word, F(SNFrameCalibatation)},
    Adc(27, 7),
    Errors(41, 4),
    {45, Byte, F(ErrorCode)},
    {46, Byte, F(WorkModeBy)},
    {47, Byte, F(TSetPoint)},
    {48, Byte, F(PowerSetpoint)},
    {49, Byte, F(Power)},
    {50, Byte, F(PowerRelized)},
    {51, Byte, F(WaitModeIsAllowed)},
    {52, Byte, F(FlameBreakNum)},
    {53, Word, F(CaseMinimum)},
    {55, Word, F(CaseLimit)},
    {57, Word, F(FanPWM)},
};

// V3b reads FlameTemperature as a plain word with no Kelvin offset and divides Voltage by 10.
const TRows V3b{
    {20, Word, F(FlameTemperature)},
    {22, Byte, F(SPDT10s)},
    {23, Byte, F(SPDT15s)},
    {24, Byte, F(CanTAir)},
    {25, Byte, F(PlateTemperature)},
    {26, WordBy10, F(Voltage)},
    {28, Word, F(SNFrameCalibatation)},
    Adc(30, 9),
    Errors(48, 4),
    {52, Byte, F(ErrorCode)},
    {53, Byte, F(WorkModeBy)},
    {54, Byte, F(TSetPoint)},
    {55, Byte, F(PowerSetpoint)},
    {56, Byte, F(Power)},
    {57, Byte, F(PowerRelized)},
    {58, Byte, F(WaitModeIsAllowed)},
    {59, Byte, F(FlameBreakNum)},
    {60, Word, F(CaseMinimum)},
    {62, Word, F(CaseLimit)},
    {64, Word, F(FanPWM)},
    {66, Word, F(FPNTicks)},
    {68, Byte, F(PressurePascal)},
    {69, Byte, F(WDT)},
    {70, Word, F(CaseOverheatBorder)},
};

// Chosen for names with "2R" or "2Г", from 65 bytes. The fuel-pump period comes as two separate
// bytes, and CaseTemperature is a plain word.
const TRows V4{
    {13, Byte, F(FPPeriodH)},
    {14, Byte, F(FPPeriodL)},
    {15, Word, F(PLCurrentPeriod)},
    {17, Word, F(PLPeriod)},
    {19, Byte, F(GlowPlugImpulse)},
    {21, Byte, F(OverheatCnt)},
    {22, Word, F(CaseTemperature)},
    {24, Byte, F(SPDT)},
    {26, Byte, F(PlateTemperature)},
    {27, Word, F(Voltage)},
    {29, Word, F(SNFrameCalibatation)},
    Adc(31, 7),
    Errors(45, 4),
    {49, Byte, F(ErrorCode)},
    {50, Byte, F(FlameBrealCnt)},
    {51, Word, F(FlameMinimum)},
    {53, Word, F(FlameLimit)},
    {55, Byte, F(FanErrorCount)},
    {56, Word, F(FPNTicks)},
    {59, Byte, F(DopogStartStopF)},
    {60, Byte, F(PowerSetpoint)},
    {61, Byte, F(Power)},
    {62, Byte, F(WorkModeBy)},
    {64, Byte, F(AirTemperature)},
};

// Chosen for names with "8", even alongside "44", from 78 bytes. Bytes 01 02 03 04 at 34 give
// SNFlameCalibrationValue 258 and SNFrameCalibatation 772.
const TRows V5{
    {13, Byte, F(FPPeriodH)},
    {14, Byte, F(FPPeriodL)},
    {15, Word, F(PLCurrentPeriod)},
    {17, Word, F(PLPeriod)},
    {19, Byte, F(GlowPlugImpulse)},
    {20, Word, F(FanPWM)},
    {22, Word, F(FlameTemperature)},
    {24, Word, F(CaseTemperature)},
    {26, Byte, F(SPDT)},
    {27, Byte, F(SNTIn)},
    {28, Byte, F(AirTemperature)},
    {29, Byte, F(PlateTemperature)},
    {30, Word, F(RodTemperature)},
    {32, Word, F(Voltage)},
    {34, Word, F(SNFlameCalibrationValue)},
    {36, Word, F(SNFrameCalibatation)},
    Adc(38, 10),
    Errors(58, 5),
    {63, Byte, F(ErrorCode)},
    {64, Byte, F(FlameBreakNum)},
    {65, Word, F(FlameMinimum)},
    {67, Word, F(FlameLimit)},
    {69, Word, F(CaseMinimum)},
    {71, Byte, F(WorkModeBy)},
    {72, Byte, F(TSetPoint)},
    {73, Byte, F(PowerSetpoint)},
    {74, Byte, F(Power)},
    {75, Byte, F(WaitModeIsAllowed)},
    {76, Word, F(SNVoltageLoLoFan)},
};

// Only at 79 bytes or more, once byte 78 exists.
const TRows V5From79{
    {78, Byte, F(UnrestrictedWorkTimeF)},
};

// Chosen for names with "9", which wins over "44", from 74 bytes; this is the only layout using
// WordDiv10.
const TRows V6{
    {13, Word, F(FPFrequencyRLZ)},
    {15, Word, F(FPFrequencyCLC)},
    {17, Byte, F(GlowPlugImpulse)},
    {18, Word, F(FanPWM)},
    {20, WordDiv10, F(FlameTemperature)},
    {22, Byte, F(AirTemperature)},
    {23, Byte, F(PlateTemperature)},
    {24, Byte, F(SNTIn)},
    {25, Word, F(SNTRodTC)},
    {27, WordBy10, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    {31, Word, F(SNTRodTCCalibrationValue)},
    Adc(33, 10),
    Errors(53, 4),
    {57, Byte, F(ErrorCode)},
    {58, Byte, F(FlameBreakNum)},
    {59, Word, F(FlameMinimum)},
    {61, Word, F(FlameLimit)},
    {63, Word, F(TBorder)},
    {65, Byte, F(WorkModeBy)},
    {66, Byte, F(TSetPoint)},
    {67, Byte, F(PowerSetpoint)},
    {68, Byte, F(Power)},
    {69, Byte, F(PowerRelized)},
    {70, Byte, F(WaitModeIsAllowed)},
    {71, Byte, F(SPDTFlame)},
    {72, Byte, F(SetDTFlame)},
    {73, Byte, F(UnrestrictedWorkTimeF)},
};

// Needs 76 bytes: a 75-byte packet holds byte 74 yet gets neither row.
const TRows V6From76{
    {74, Byte, F(StartedBy)},
    {75, Byte, F(SigCount)},
};

// First of five sub-layouts for names with "44": V7a for 73 to 77 bytes, V7b at 78, V7c at 79 to
// 81, V7d at 82 to 85 and V7e at 86 to 100. At 101 bytes Header alone is expected.
const TRows V7a{
    {13, Word, F(FPFrequencyRLZ)},
    {17, Word, F(PLPeriod)},
    {19, Byte, F(GlowPlugImpulse)},
    {20, Kelvin, F(CaseTemperature)},
    {22, Kelvin, F(FlameTemperature)},
    {25, Byte, F(AirTemperature)},
    {26, Byte, F(PlateTemperature)},
    {27, WordBy10, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    Adc(31, 8),
    Errors(47, 4),
    {51, Byte, F(ErrorCode)},
    {52, Byte, F(FlameBreakNum)},
    {53, Word, F(FlameMinimum)},
    {55, Word, F(FlameLimit)},
    {57, Byte, F(WorkModeBy)},
    {58, Byte, F(TSetPoint)},
    {59, Byte, F(PowerSetpoint)},
    {60, Byte, F(Power)},
    {61, Byte, F(WaitModeIsAllowed)},
    {62, Byte, F(WDT)},
    {63, Word, F(SNFrameCalibatation)},
    {65, Byte, F(SPDT10s)},
    {66, Byte, F(SPDT15s)},
    {67, Byte, F(CurrentFlameDT10s)},
    {68, Byte, F(CurrentFlameDT15s)},
    {69, Byte, F(CaseTemperatureDifference15s)},
    {70, Byte, F(CurrentOverheatDT)},
    {71, Word, F(CurrentOverheatBorderDT)},
};

// Used at exactly 78 bytes; byte 70 belongs to no field.
const TRows V7b{
    {13, Word, F(FPFrequency)},
    {15, Word, F(PLPeriod)},
    {17, Byte, F(GlowPlugImpulse)},
    {18, Word, F(FanPWM)},
    {20, Kelvin, F(FlameTemperature)},
    {22, Byte, F(AirTemperature)},
    {23, Byte, F(PlateTemperature)},
    {24, Byte, F(SNTIn)},
    {25, Kelvin, F(CaseTemperature)},
    {27, Word, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    {31, Word, F(SNFrameCalibatation)},
    Adc(33, 10),
    Errors(53, 5),
    {58, Byte, F(ErrorCode)},
    {59, Byte, F(FlameBreakNum)},
    {60, Word, F(FlameMinimum)},
    {62, Word, F(FlameLimit)},
    {64, Word, F(SNVoltageLoLoFan)},
    {66, Byte, F(WorkModeBy)},
    {67, Byte, F(TSetPoint)},
    {68, Byte, F(PowerSetpoint)},
    {69, Byte, F(Power)},
    {71, Byte, F(SPDTFlame)},
    {72, Byte, F(BlinkCode)},
    {73, Word, F(CaseMinimum)},
    {75, Byte, F(SetDTFlame)},
    {76, Byte, F(SetDTimeFlame)},
};

// V7c and V7d differ only in bytes 20 to 23 and in V7d's three signature bytes.
const TRows V7cdShared{
    {13, Word, F(FPFrequencyRLZ)},
    {15, Byte, F(Ind)},
    {16, Word, F(CasePowerGoingDownTimer)},
    {18, Byte, F(PowerRegulatorCount)},
    {19, Byte, F(GlowPlugImpulse)},
    {25, Byte, F(AirTemperature)},
    {26, Byte, F(PlateTemperature)},
    {27, Word, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    Adc(31, 8),
    Errors(47, 4),
    {51, Byte, F(ErrorCode)},
    {52, Byte, F(FlameBreakNum)},
    {53, Word, F(FlameMinimum)},
    {55, Word, F(FlameLimit)},
    {57, Byte, F(WorkModeBy)},
    {58, Byte, F(TSetPoint)},
    {59, Byte, F(PowerSetpoint)},
    {60, Byte, F(Power)},
    {61, Byte, F(WaitModeIsAllowed)},
    {62, Byte, F(WDT)},
    {63, Word, F(SNFrameCalibrationValue)},
    {65, Byte, F(SPDT10s)},
    {66, Byte, F(SPDT15s)},
    {67, Byte, F(CurrentFlameDT10s)},
    {68, Byte, F(CurrentFlameDT15s)},
    {69, Byte, F(CaseTemperatureDifference15s)},
    {70, Byte, F(CurrentOverheatDT)},
    {71, Word, F(CaseOverheatBorder)},
    {73, Byte, F(PowerRelized)},
    {74, Word, F(X)},
    {76, Word, F(FPFrequencyCLC)},
    {78, Byte, F(TPanelCounter)},
};

// V7c puts FanPWM at 20 and a plain-word FlameTemperature at 22.
const TRows V7c = V7cdShared + TRows{
                                   {20, Word, F(FanPWM)},
                                   {22, Word, F(FlameTemperature)},
                               };

// V7d reads Kelvin temperatures at 20 and 22 plus bytes 79 to 81, which its minimum of 82 bytes
// always holds.
const TRows V7d =
    V7cdShared + TRows{
                     {20, Kelvin, F(CaseTemperature)}, {22, Kelvin, F(FlameTemperature)},
                     {79, Byte, F(SigImpCount)},       {80, Byte, F(SigMatch)},
                     {81, Byte, F(SigRunF)},
                 };

// V7e reads Voltage raw and leaves bytes 66 to 69, 75 and 77 to 80 unwritten.
const TRows V7e{
    {13, Word, F(FPFrequency)},
    {15, Word, F(PLPeriod)},
    {17, Byte, F(GlowPlugImpulse)},
    {18, Word, F(FanPWM)},
    {20, Kelvin, F(FlameTemperature)},
    {22, Byte, F(AirTemperature)},
    {23, Byte, F(PlateTemperature)},
    {24, Byte, F(SNTIn)},
    {25, Word, F(RodTemperature)},
    {27, Kelvin, F(CaseTemperature)},
    {29, Word, F(Voltage)},
    {31, Word, F(SNFlameCalibrationValue)},
    {33, Word, F(SNFrameCalibatation)},
    Adc(35, 10),
    Errors(55, 5),
    {60, Byte, F(ErrorCode)},
    {61, Byte, F(FlameBreakNum)},
    {62, Word, F(FlameMinimum)},
    {64, Word, F(FlameLimit)},
    {70, Byte, F(WorkModeBy)},
    {71, Byte, F(TSetPoint)},
    {72, Byte, F(PowerSetpoint)},
    {73, Byte, F(Power)},
    {74, Byte, F(SNVoltageLoLoFan)},
    {76, Byte, F(BlinkCodeNum)},
    {81, Word, F(CaseMinimum)},
    {83, Byte, F(SetDTFlame)},
    {84, Byte, F(SPDTFlame)},
    {85, Byte, F(SetDTimeFlame)},
};

// Chosen for names with "4" or "3" outside "44", from 67 bytes.
const TRows V8{
    {13, Word, F(FPFrequencyCLC)},
    {15, Word, F(FPFrequencyRLZ)},
    {17, Word, F(PLPeriod)},
    {19, Byte, F(GlowPlugImpulse)},
    {20, Kelvin, F(CaseTemperature)},
    {22, Kelvin, F(FlameTemperature)},
    {24, Byte, F(SPDT)},
    {25, Byte, F(AirTemperature)},
    {26, Byte, F(PlateTemperature)},
    {27, WordBy10, F(Voltage)},
    {29, Word, F(SNFlameCalibrationValue)},
    Adc(31, 8),
    Errors(47, 4),
    {51, Byte, F(ErrorCode)},
    {52, Byte, F(FlameBrealCnt)},
    {53, Word, F(FlameMinimum)},
    {55, Word, F(FlameLimit)},
    {57, Byte, F(WorkModeBy)},
    {58, Byte, F(TSetPoint)},
    {59, Byte, F(PowerSetpoint)},
    {60, Byte, F(Power)},
    {61, Byte, F(WaitModeIsAllowed)},
    {62, Byte, F(WDT)},
    {63, Word, F(SNFrameCalibatation)},
    {65, Byte, F(SPDT10s)},
    {66, Byte, F(SPDT15s)},
};

// Only from 73 bytes, once byte 72 exists.
const TRows V8From73{
    {67, Byte, F(CurrentFlameDT10s)},
    {68, Byte, F(CurrentFlameDT15s)},
    {69, Byte, F(CaseTemperatureDifference15s)},
    {70, Byte, F(CurrentOverheatDT)},
    {71, Word, F(CurrentOverheatBorderDT)},
};

// Expected only at exactly 75 bytes; 76 bytes give V8From73 without FanPWM.
const TRows V8At75{
    {73, Word, F(FanPWM)},
};

// An empty table: the decoder must leave every field, Header included, as Previous set it.
const TRows Nothing{};

// What the decoder is handed besides the payload.
struct TSource {
    // The default Main does not begin with "8.", and empty Core and Cyclogram do not select V1, so
    // a source built from a name alone is decided by the name.
    TSource(QString AName, QString AMain = QStringLiteral("1.2.3.4"), QString ACore = QString(),
            QString ACyclogram = QString())
        : Name(std::move(AName)), Main(std::move(AMain)), Core(std::move(ACore)),
          Cyclogram(std::move(ACyclogram)) {}

    QString Name;
    QString Main;
    QString Core;
    QString Cyclogram;
};

// Core and Cyclogram together select V1 whatever the name.
const TSource CoreAndCyclogram{QString(), QString(), QStringLiteral("2.1.0.5"),
                               QStringLiteral("3.0.1.7")};
// A Main beginning with "8." selects V2.
const TSource MainEight{QString(), QStringLiteral("8.4.2.1")};
// In the Lengths cases these names select V3 ("2N"), V4 ("2R"), V5 ("8"), V6 ("9"), V7 ("44") and
// V8 ("4").
const TSource Name2N{QStringLiteral("Ovrix 2N")};
const TSource Name2R{QStringLiteral("Ovrix 2R")};
const TSource Name8{QStringLiteral("Ovrix 8")};
const TSource Name9{QStringLiteral("Ovrix 9")};
const TSource Name44{QStringLiteral("Ovrix 44")};
const TSource Name4{QStringLiteral("Ovrix 4")};

// The record as an earlier packet of another kind left it: nothing of it may be lost.
TParams Previous() {
    // Some of these fields appear in no table (LiquidTemperature, StatusString, Version). The
    // others are written by some layouts only. Together they make a stray write or a reset show in
    // the whole-record comparison.
    TParams params;
    params.LiquidTemperature = 61;
    params.StatusString = QStringLiteral("Работа");
    params.Version = {8, 4, 2, 1};
    params.ADCResult9 = 77;
    params.ErrorByte5 = 9;
    params.FanPWM = 1234;
    params.CPUTemperature = 40;
    params.ADCCurrent = 1.5f;
    params.UnrestrictedWorkTimeF = 1;
    params.StartedBy = 2;
    params.SigCount = 3;
    return params;
}

// AParams is taken by value, so the caller's record stays as it was and the decoded copy is
// returned.
TParams Decode(TParams AParams, const TBytes& APayload, const TSource& ASource) {
    TProtocol3PacketExtractor::ExtractVentars(AParams, APayload, ASource.Name, ASource.Main,
                                              ASource.Core, ASource.Cyclogram);
    return AParams;
}

// One decoding case: a title, the texts handed to the decoder, the payload length and the rows
// expected to be written.
struct TAirCase {
    std::string Title;
    TSource Source;
    std::size_t Length;
    // The rows the decoder must write; every other field keeps its value. A row whose bytes lie
    // past the end of the payload is not written either.
    TRows Written;
};

// Makes gtest show only the title for a failing parameter.
void PrintTo(const TAirCase& ACase, std::ostream* AOut) {
    *AOut << ACase.Title;
}

// The title becomes the test-name suffix, so titles must be unique and use only letters, digits
// and underscores.
std::string CaseTitle(const testing::TestParamInfo<TAirCase>& AInfo) {
    return AInfo.param.Title;
}

// The Selection cases fix the precedence. Core with Cyclogram comes first, then a Main beginning
// with "8.", then the name. Among names, "2N" is tried before "2R", "8" and "9" before "44", and
// "44" before "4" and "3".
class AirDecoding : public testing::TestWithParam<TAirCase> {};

// The expected record is built independently of the decoder: Previous plus Value for each expanded
// row that fits the payload.
TEST_P(AirDecoding, WritesTheFieldsOfTheLayoutAndNothingElse) {
    const TAirCase& c = GetParam();
    const TBytes payload = TAirPayload(c.Length).Bytes();
    TParams expected = Previous();
    const TRows rows = Expand(c.Written);
    // This fit check is what lets a table reach past a short payload, as V1 does at 53 bytes.
    for (const TRow& row : rows)
        if (row.At + Width(row.Kind) <= payload.size())
            row.Field.Set(expected, Value(payload, row));

    const TParams decoded = Decode(Previous(), payload, c.Source);

    for (const TRow& row : rows)
        EXPECT_EQ(row.Field.Get(decoded), row.Field.Get(expected))
            << row.Field.Name << " from byte " << row.At;
    // Relies on TParams equality to catch writes to fields no row names, which the loop above
    // never reads.
    EXPECT_TRUE(decoded == expected) << "a field outside the layout changed";
}

// Which layout runs for a product name and version texts.
INSTANTIATE_TEST_SUITE_P(
    Selection, AirDecoding,
    testing::Values(
        TAirCase{"CoreAndCyclogramWinOverEveryName",
                 {QStringLiteral("Ovrix 2N 44"), QStringLiteral("8.1.1.1"),
                  QStringLiteral("2.1.0.5"), QStringLiteral("3.0.1.7")},
                 100,
                 Header + V1 + V1From80},
        TAirCase{"CoreAloneIsNotEnoughForV1",
                 {QString(), QStringLiteral("8.1.1.1"), QStringLiteral("2.1.0.5"), QString()},
                 100,
                 Header + V2},
        TAirCase{"CyclogramAloneIsNotEnoughForV1",
                 {QStringLiteral("Ovrix 2N"), QString(), QString(), QStringLiteral("3.0.1.7")},
                 100,
                 Header + V3Common + V3b},
        TAirCase{"MainEightBeatsTheName",
                 {QStringLiteral("Ovrix 44"), QStringLiteral("8.0.0.0")},
                 100,
                 Header + V2},
        TAirCase{"MainMustBeginWithEightDot",
                 {QStringLiteral("Ovrix"), QStringLiteral("18.1.2.3")},
                 100,
                 Nothing},
        TAirCase{
            "MainEightWithoutDot", {QStringLiteral("Ovrix"), QStringLiteral("8")}, 100, Nothing},
        TAirCase{"Latin2nInAnyCase", {QStringLiteral("OVRIX-2N")}, 100, Header + V3Common + V3b},
        TAirCase{"Cyrillic2p", {QStringLiteral("Планар-2П")}, 100, Header + V3Common + V3b},
        TAirCase{"Latin2r", {QStringLiteral("Ovrix 2R")}, 100, Header + V4},
        TAirCase{"Cyrillic2g", {QStringLiteral("Планар 2Г")}, 100, Header + V4},
        TAirCase{"TwoNBeforeTwoR", {QStringLiteral("2r 2n")}, 100, Header + V3Common + V3b},
        TAirCase{"EightWithFortyFourTakesV5",
                 {QStringLiteral("Ovrix 8-44")},
                 100,
                 Header + V5 + V5From79},
        TAirCase{"Nine", {QStringLiteral("Ovrix 9D")}, 100, Header + V6 + V6From76},
        TAirCase{
            "NineBeforeFortyFour", {QStringLiteral("Ovrix 44-9")}, 100, Header + V6 + V6From76},
        TAirCase{"FortyFourBeforeFourAndThree", {QStringLiteral("Ovrix 3-44")}, 100, Header + V7e},
        TAirCase{"Four", {QStringLiteral("Ovrix 4D")}, 100, Header + V8 + V8From73},
        TAirCase{"Three", {QStringLiteral("Ovrix 3D")}, 100, Header + V8 + V8From73},
        TAirCase{"UnknownName", {QStringLiteral("Ovrix 2-15")}, 100, Nothing},
        TAirCase{"EmptyName", {QString()}, 100, Nothing}),
    CaseTitle);

// How the payload length picks sub-layouts and optional fields.
INSTANTIATE_TEST_SUITE_P(
    Lengths, AirDecoding,
    testing::Values(
        // A 53-byte V1 payload fills what it holds; the table runs to byte 72.
        TAirCase{"V1At52", CoreAndCyclogram, 52, Nothing},
        TAirCase{"V1At53", CoreAndCyclogram, 53, Header + V1},
        TAirCase{"V1At60", CoreAndCyclogram, 60, Header + V1},
        TAirCase{"V1At72", CoreAndCyclogram, 72, Header + V1},
        TAirCase{"V1At79", CoreAndCyclogram, 79, Header + V1},
        TAirCase{"V1At80", CoreAndCyclogram, 80, Header + V1 + V1From80},
        TAirCase{"V2At77", MainEight, 77, Nothing}, TAirCase{"V2At78", MainEight, 78, Header + V2},
        TAirCase{"V3At58", Name2N, 58, Nothing},
        TAirCase{"V3aAt59", Name2N, 59, Header + V3Common + V3a},
        TAirCase{"V3aAt71", Name2N, 71, Header + V3Common + V3a},
        TAirCase{"V3bAt72", Name2N, 72, Header + V3Common + V3b},
        TAirCase{"V3bAt100", Name2N, 100, Header + V3Common + V3b},
        TAirCase{"V3At101", Name2N, 101, Header + V3Common},
        TAirCase{"V4At64", Name2R, 64, Nothing}, TAirCase{"V4At65", Name2R, 65, Header + V4},
        TAirCase{"V5At77", Name8, 77, Nothing}, TAirCase{"V5At78", Name8, 78, Header + V5},
        TAirCase{"V5At79", Name8, 79, Header + V5 + V5From79},
        TAirCase{"V6At73", Name9, 73, Nothing}, TAirCase{"V6At75", Name9, 75, Header + V6},
        TAirCase{"V6At76", Name9, 76, Header + V6 + V6From76},
        TAirCase{"V7At72", Name44, 72, Nothing}, TAirCase{"V7aAt73", Name44, 73, Header + V7a},
        TAirCase{"V7aAt77", Name44, 77, Header + V7a},
        TAirCase{"V7bAt78", Name44, 78, Header + V7b},
        TAirCase{"V7cAt79", Name44, 79, Header + V7c},
        TAirCase{"V7cAt81", Name44, 81, Header + V7c},
        TAirCase{"V7dAt82", Name44, 82, Header + V7d},
        TAirCase{"V7dAt85", Name44, 85, Header + V7d},
        TAirCase{"V7eAt86", Name44, 86, Header + V7e},
        TAirCase{"V7eAt100", Name44, 100, Header + V7e}, TAirCase{"V7At101", Name44, 101, Header},
        TAirCase{"V8At66", Name4, 66, Nothing}, TAirCase{"V8At67", Name4, 67, Header + V8},
        TAirCase{"V8At72", Name4, 72, Header + V8},
        TAirCase{"V8At73", Name4, 73, Header + V8 + V8From73},
        TAirCase{"V8At74", Name4, 74, Header + V8 + V8From73},
        TAirCase{"V8At75", Name4, 75, Header + V8 + V8From73 + V8At75},
        TAirCase{"V8At76", Name4, 76, Header + V8 + V8From73}),
    CaseTitle);

// Values the pattern payload does not reach: explicit bytes at a table offset, explicit results.
struct TConversionCase {
    std::string Title;
    TSource Source;
    std::size_t Length;
    // Offset where Bytes is placed over the pattern.
    std::size_t At;
    TBytes Bytes;
    TField Field;
    // Compared within 1e-4, which covers rounded quotients such as 63.7755.
    double Expected;
};

void PrintTo(const TConversionCase& ACase, std::ostream* AOut) {
    *AOut << ACase.Title;
}

class AirConversion : public testing::TestWithParam<TConversionCase> {};

// Only one field is checked; the rest of the payload keeps the pattern and the length keeps the
// case in its layout.
TEST_P(AirConversion, GivesTheFieldItsValue) {
    const TConversionCase& c = GetParam();
    // For example, "TimerReload" places FF 0B at 13 of a 78-byte V2 payload and expects 15625 /
    // (65536 - 65291) = 63.7755.
    const TBytes payload = TAirPayload(c.Length).Place(c.At, c.Bytes).Bytes();
    const TParams decoded = Decode(Previous(), payload, c.Source);
    EXPECT_NEAR(c.Field.Get(decoded), c.Expected, 1e-4) << c.Field.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Values, AirConversion,
    testing::Values(
        TConversionCase{"ThreeByteNumber", Name4, 67, 2, Hex("12 34 56"), F(WorkOperationTime),
                        1193046},
        TConversionCase{"ThreeByteNumberAtItsTop", Name4, 67, 8, Hex("FF FF FF"),
                        F(ModeOperationTime), 16777215},
        TConversionCase{"KelvinBelowFreezing", Name4, 67, 20, Hex("00 64"), F(CaseTemperature),
                        -173},
        TConversionCase{"KelvinAtFreezing", Name4, 67, 22, Hex("01 11"), F(FlameTemperature), 0},
        TConversionCase{"KelvinOfZero", Name44, 82, 20, Hex("00 00"), F(CaseTemperature), -273},
        TConversionCase{"WordIsUnsigned", Name2R, 65, 22, Hex("FF FE"), F(CaseTemperature), 65534},
        TConversionCase{"ByteIsUnsigned", Name2R, 65, 64, Hex("FF"), F(AirTemperature), 255},
        TConversionCase{"WordDiv10Truncates", Name9, 74, 20, Hex("04 D7"), F(FlameTemperature),
                        123},
        TConversionCase{"VoltageDividedBy10", CoreAndCyclogram, 53, 27, Hex("00 7C"), F(Voltage),
                        12.4},
        TConversionCase{"VoltageTakenRawInV3a", Name2N, 59, 23, Hex("00 7C"), F(Voltage), 124},
        TConversionCase{"VoltageTakenRawInV7e", Name44, 86, 29, Hex("00 7C"), F(Voltage), 124},
        TConversionCase{"VoltageDividedBy10InV3b", Name2N, 72, 26, Hex("00 7C"), F(Voltage), 12.4},
        TConversionCase{"CurrentByteDividedBy10", CoreAndCyclogram, 80, 79, Hex("2A"),
                        F(ADCCurrent), 4.2},
        TConversionCase{"FrequencyTakenRaw", CoreAndCyclogram, 53, 13, Hex("12 34"),
                        F(FPFrequencyCLC), 4660},
        TConversionCase{"TimerReload", MainEight, 78, 13, Hex("FF 0B"), F(FPFrequencyRLZ), 63.7755},
        TConversionCase{"TimerReloadOfZero", MainEight, 78, 13, Hex("00 00"), F(FPFrequencyRLZ),
                        0.2384},
        TConversionCase{"TimerReloadAtItsTop", MainEight, 78, 13, Hex("FF FF"), F(FPFrequencyRLZ),
                        15625},
        TConversionCase{"V5CalibrationsInTheirOrder", Name8, 78, 34, Hex("01 02 03 04"),
                        F(SNFlameCalibrationValue), 258},
        TConversionCase{"V5FrameCalibrationAfterFlame", Name8, 78, 34, Hex("01 02 03 04"),
                        F(SNFrameCalibatation), 772}),
    [](const testing::TestParamInfo<TConversionCase>& AInfo) { return AInfo.param.Title; });

// A shorter packet of the same heater leaves the optional fields of a longer one in place.
TEST(AirDecodingAcrossPackets, OptionalFieldsKeepTheValuesOfAnEarlierLongerPacket) {
    // One heater decoded twice: first a packet that carries Field, then one that does not.
    struct TStep {
        TSource Source;
        std::size_t Long;
        std::size_t Short;
        TField Field;
    };
    // The lengths sit on the thresholds above: ModePanel needs 80 bytes, UnrestrictedWorkTimeF 79
    // and SigCount 76. FanPWM in V8 needs exactly 75, so for Name4 the second packet is the longer
    // one.
    const std::vector<TStep> steps{{CoreAndCyclogram, 80, 79, F(ModePanel)},
                                   {Name8, 79, 78, F(UnrestrictedWorkTimeF)},
                                   {Name9, 76, 75, F(SigCount)},
                                   {Name4, 75, 76, F(FanPWM)}};
    for (const TStep& step : steps) {
        // Starts from a default record; every pattern byte is at least 0x80, so a written field
        // differs from its default.
        const TParams first = Decode(TParams{}, TAirPayload(step.Long).Bytes(), step.Source);
        // Every byte of the second packet is 0x11, so a Stage of 0x11 proves the packet was
        // decoded.
        const TParams second = Decode(first, TBytes(step.Short, 0x11), step.Source);
        EXPECT_EQ(second.Stage, 0x11) << step.Field.Name;
        EXPECT_NE(step.Field.Get(first), step.Field.Get(TParams{})) << step.Field.Name;
        // The optional field must still hold what the first packet wrote.
        EXPECT_EQ(step.Field.Get(second), step.Field.Get(first)) << step.Field.Name;
    }
}

} // namespace
