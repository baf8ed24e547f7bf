/*
 * Holds the Protocol 3 payload reader, the value converters and the shared field readers, and
 * decodes the liquid heaters' payloads. TPayloadReader turns the bytes at an offset into
 * big-endian numbers, wrapped in optionals that are empty when the bytes are not there. Kelvin,
 * Div10 and Divided keep that emptiness through their conversion. ExtractLiquidProducts picks a
 * layout from the product name and the version strings. Each layout checks the payload length,
 * then stores fields at fixed offsets with Put, using ReadHeader, ReadADCResults and
 * ReadErrorBytes for blocks several layouts share.
 */
#include "Protocol3.Packet.h"

#include "DebugOutput.h"
#include "Utilities.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

// Returns the byte at AAt as 0 to 255, or empty when Has does not confirm one byte there.
std::optional<std::int32_t> TPayloadReader::Byte(std::size_t AAt) const {
    if (!Has(AAt, 1))
        return std::nullopt;
    return FData[AAt];
}

// Reinterprets the byte as two's complement: 0xF6 gives -10 and 0x7F stays 127.
std::optional<std::int32_t> TPayloadReader::SignedByte(std::size_t AAt) const {
    if (!Has(AAt, 1))
        return std::nullopt;
    return static_cast<std::int8_t>(FData[AAt]);
}

// Big-endian: the byte at AAt is the high one, so 01 2C gives 300, and the result is never
// negative.
std::optional<std::int32_t> TPayloadReader::Word(std::size_t AAt) const {
    if (!Has(AAt, 2))
        return std::nullopt;
    return FData[AAt] << 8 | FData[AAt + 1];
}

// Same byte order as Word, then narrowed to a signed 16-bit value: FF 38 gives -200.
std::optional<std::int32_t> TPayloadReader::SignedWord(std::size_t AAt) const {
    if (!Has(AAt, 2))
        return std::nullopt;
    return static_cast<std::int16_t>(FData[AAt] << 8 | FData[AAt + 1]);
}

// Three bytes, high first, giving 0 to 16777215: 01 00 00 gives 65536.
std::optional<std::int32_t> TPayloadReader::Number3(std::size_t AAt) const {
    if (!Has(AAt, 3))
        return std::nullopt;
    return FData[AAt] << 16 | FData[AAt + 1] << 8 | FData[AAt + 2];
}

// Built in an unsigned 32-bit value, so shifting the top byte by 24 cannot overflow a signed int.
std::optional<std::int32_t> TPayloadReader::Number4(std::size_t AAt) const {
    if (!Has(AAt, 4))
        return std::nullopt;
    const std::uint32_t value = std::uint32_t{FData[AAt]} << 24 |
                                std::uint32_t{FData[AAt + 1]} << 16 |
                                std::uint32_t{FData[AAt + 2]} << 8 | FData[AAt + 3];
    // The conversion wraps: values from 0x80000000 up come out negative, and FF FF FF FF gives -1.
    return static_cast<std::int32_t>(value);
}

// Converts a Kelvin reading to whole degrees Celsius and keeps an empty input empty: 300 gives 27.
std::optional<std::int32_t> Kelvin(std::optional<std::int32_t> ARaw) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw - 273;
}

// Integer division truncates toward zero: 1234 gives 123 and -15 gives -1.
std::optional<std::int32_t> Div10(std::optional<std::int32_t> ARaw) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw / 10;
}

// Division in double keeps the fraction: 125 over 10 gives 12.5. An empty reading stays empty
// rather than becoming zero.
std::optional<double> Divided(std::optional<std::int32_t> ARaw, double ADivisor) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw / ADivisor;
}

// The thirteen-byte block most layouts start with. It holds the stage and mode bytes, then three
// 3-byte operating times at 2, 5 and 8, then the fan set point and measured speed at 11 and 12.
// Layouts that use it place their own fields from byte 13 on.
void TProtocol3PacketExtractor::ReadHeader(TParams& AParams, const TPayloadReader& AData) {
    Put(AParams.Stage, AData.Byte(0));
    Put(AParams.Mode, AData.Byte(1));
    Put(AParams.WorkOperationTime, AData.Number3(2));
    Put(AParams.StageOperationTime, AData.Number3(5));
    Put(AParams.ModeOperationTime, AData.Number3(8));
    Put(AParams.FanSpeedSetPoint, AData.Byte(11));
    Put(AParams.FanSpeed, AData.Byte(12));
}

// Reads ACount consecutive words starting at AFirst into ADCResult0 onward. For 8 words from 31,
// it reads bytes 31 to 46, and the next free offset is 47.
void TProtocol3PacketExtractor::ReadADCResults(TParams& AParams, const TPayloadReader& AData,
                                               int ACount, std::size_t AFirst) {
    const std::array<std::int32_t*, 10> fields{
        &AParams.ADCResult0, &AParams.ADCResult1, &AParams.ADCResult2, &AParams.ADCResult3,
        &AParams.ADCResult4, &AParams.ADCResult5, &AParams.ADCResult6, &AParams.ADCResult7,
        &AParams.ADCResult8, &AParams.ADCResult9};
    // The clamp keeps the index inside the ten fields: a count of 12 reads ten words, and a
    // negative count reads none.
    const int count = std::clamp(ACount, 0, static_cast<int>(fields.size()));
    for (int i = 0; i < count; ++i)
        Put(*fields[i], AData.Word(AFirst + 2 * static_cast<std::size_t>(i)));
}

// Reads ACount consecutive bytes from AFirst into ErrorByte1 onward, so 4 bytes from 47 fill
// offsets 47 to 50.
void TProtocol3PacketExtractor::ReadErrorBytes(TParams& AParams, const TPayloadReader& AData,
                                               int ACount, std::size_t AFirst) {
    const std::array<std::int32_t*, 5> fields{&AParams.ErrorByte1, &AParams.ErrorByte2,
                                              &AParams.ErrorByte3, &AParams.ErrorByte4,
                                              &AParams.ErrorByte5};
    // Clamped to the five fields the same way as the ADC words.
    const int count = std::clamp(ACount, 0, static_cast<int>(fields.size()));
    for (int i = 0; i < count; ++i)
        Put(*fields[i], AData.Byte(AFirst + static_cast<std::size_t>(i)));
}

namespace {

// True when the lowercased name holds any of the fragments; an empty list gives false. The search
// is case-sensitive, so the fragments are written in lowercase.
bool ContainsAny(const QString& ALowerName, std::initializer_list<std::u16string_view> AFragments) {
    return std::any_of(AFragments.begin(), AFragments.end(), [&](std::u16string_view AFragment) {
        return ALowerName.contains(QStringView(AFragment));
    });
}

// QRegularExpression::match searches anywhere in the text, so each pattern carries its own ^
// anchor.
bool Matches(const QRegularExpression& APattern, const QString& AText) {
    return APattern.match(AText).hasMatch();
}

// The patterns are read as Latin-1 text; the ones used here are plain ASCII.
QRegularExpression Pattern(const char* APattern) {
    return QRegularExpression(QString::fromLatin1(APattern));
}

// The third number of the main version picks the injection heaters' layout.
bool IsVersionGroupA(const QString& AMainVersion) {
    static const QRegularExpression line22 =
        Pattern(R"(^22\.\d+\.(4|5|6|7|14|15|16|17|18|19|20|21|22)\.\d+.*)");
    static const QRegularExpression line25 =
        Pattern(R"(^25\.\d+\.(4|5|6|7|8|9|10|17|18|19|20|21|22|23|24|25|26|27)\.\d+.*)");
    return Matches(line22, AMainVersion) || Matches(line25, AMainVersion);
}

bool IsVersionGroupB(const QString& AMainVersion) {
    static const QRegularExpression line22 = Pattern(R"(^22\.\d+\.(1|2|3)\.\d+.*)");
    static const QRegularExpression line25 = Pattern(R"(^25\.\d+\.(1|2)\.\d+.*)");
    return Matches(line22, AMainVersion) || Matches(line25, AMainVersion);
}

} // namespace

void TProtocol3PacketExtractor::ExtractLiquidProducts(TParams& AParams, const TBytes& ARawData,
                                                      const QString& AProductName,
                                                      const QString& AMainVersion,
                                                      const QString& ACoreVersion,
                                                      const QString& ACyclogramVersion) {
    // Lowercased once, so each fragment test matches either case of the name.
    const QString name = AProductName.toLower();

    // Boards that report a core or cyclogram version have layouts of their own, chosen by name.
    if (!ACoreVersion.isEmpty() || !ACyclogramVersion.isEmpty()) {
        // Either version string is enough to send the board into this branch, where the air
        // heaters need both. Both listed spellings of each name are accepted.
        if (ContainsAny(name, {u"14кх-10", u"14kx-10"})) {
            static const QRegularExpression l1a = Pattern(R"(^21\.\d+\.1\.\d+.*)");
            static const QRegularExpression l1b = Pattern(R"(^21\.\d+\.3\.\d+.*)");
            // The two patterns differ only in the third number, so at most one layout runs. Any
            // other third number leaves AParams unchanged.
            if (Matches(l1a, AMainVersion))
                ExtractL1a(AParams, ARawData);
            if (Matches(l1b, AMainVersion))
                ExtractL1b(AParams, ARawData);
        } else if (ContainsAny(name, {u"14кх-mini", u"14kx-mini"})) {
            ExtractL2(AParams, ARawData);
        } else if (name.contains(u"kivor")) {
            ExtractL3(AParams, ARawData);
        }
        // The return keeps these boards away from the injection and L6 rules below, even when no
        // layout matched.
        return;
    }

    // An injection heater needs both a 35 or 30 in the name and one of the listed marks. Anything
    // else, including a name with only one of the two, takes L6: "x-30kz" is injection, while
    // "x-30" is not.
    const bool isInjection =
        ContainsAny(name, {u"35", u"30"}) && ContainsAny(name, {u"kz", u"кх", u"qz"});
    // An injection heater whose version is in neither group is not decoded.
    if (!isInjection)
        ExtractL6(AParams, ARawData);
    else if (IsVersionGroupA(AMainVersion))
        ExtractL4(AParams, ARawData);
    else if (IsVersionGroupB(AMainVersion))
        ExtractL5(AParams, ARawData);
}

void TProtocol3PacketExtractor::ExtractL1a(TParams& AParams, const TBytes& ARawData) {
    // The raw bytes go to the debug output whatever their number.
    DebugOutput::Write(TUtils::BytesToString(ARawData, QStringLiteral(" ")));
    // 54 bytes are required, although the last field read is byte 51.
    if (ARawData.size() < 54)
        return;
    const TPayloadReader data(ARawData);
    ReadHeader(AParams, data);
    // Single-byte controls sit at 13 to 16, and the flame word, in tenths truncated by Div10, sits
    // at 17 to 18.
    Put(AParams.GlowPlugImpulse, data.Byte(13));
    Put(AParams.PLPeriod, data.Byte(14));
    Put(AParams.FPFrequency, data.Byte(15));
    Put(AParams.PMPMode, data.Byte(16));
    Put(AParams.FlameTemperature, Div10(data.Word(17)));
    Put(AParams.LiquidTemperature, data.Byte(19));
    Put(AParams.OverheatTemperature, data.Byte(20));
    Put(AParams.PlateTemperature, data.Byte(21));
    Put(AParams.Voltage, Divided(data.Word(22), 10));
    Put(AParams.SNFlameCalibrationValue, data.Word(24));
    // Five ADC words take bytes 26 to 35. The error code therefore comes before the error bytes
    // here, at 36, with the error bytes at 37 to 40.
    ReadADCResults(AParams, data, 5, 26);
    Put(AParams.ErrorCode, data.Byte(36));
    ReadErrorBytes(AParams, data, 4, 37);
    Put(AParams.FlameBreakNum, data.Byte(41));
    Put(AParams.FlameMinOnIgnition, data.Word(42));
    Put(AParams.FlameBorder, data.Word(44));
    Put(AParams.FlameLimit, data.Word(46));
    Put(AParams.SPDTFlame, data.Byte(48));
    Put(AParams.SPDTLiquid, data.Byte(49));
    Put(AParams.SPDTOverheat, data.Byte(50));
    Put(AParams.EngineStarted, data.Byte(51));
}

void TProtocol3PacketExtractor::ExtractL1b(TParams& AParams, const TBytes& ARawData) {
    // The layout reads up to byte 53, so a shorter payload is not decoded at all.
    if (ARawData.size() < 54)
        return;
    const TPayloadReader data(ARawData);
    // L1b has its own header: two operating times at 2 and 5 and the fan bytes at 8 and 9, with no
    // stage time.
    Put(AParams.Stage, data.Byte(0));
    Put(AParams.Mode, data.Byte(1));
    Put(AParams.WorkOperationTime, data.Number3(2));
    Put(AParams.ModeOperationTime, data.Number3(5));
    Put(AParams.FanSpeedSetPoint, data.Byte(8));
    Put(AParams.FanSpeed, data.Byte(9));
    // The frequency words are in hundredths: a raw 5000 becomes 50.0.
    Put(AParams.FPFrequencyCLC, Divided(data.Word(10), 100));
    Put(AParams.FPFrequencyRLZ, Divided(data.Word(12), 100));
    Put(AParams.PLPeriod, data.Word(14));
    Put(AParams.GlowPlugImpulse, data.Byte(16));
    Put(AParams.FlameTemperature, data.Word(18));
    Put(AParams.LiquidTemperature, data.Byte(20));
    Put(AParams.OverheatTemperature, data.Byte(21));
    Put(AParams.CPUTemperature, data.Byte(22));
    Put(AParams.Voltage, Divided(data.Word(23), 10));
    Put(AParams.SNFlameCalibrationValue, data.Word(25));
    ReadADCResults(AParams, data, 6, 27);
    ReadErrorBytes(AParams, data, 4, 39);
    Put(AParams.ErrorCode, data.Byte(43));
    Put(AParams.FlameBreakNum, data.Byte(44));
    Put(AParams.FlameMinimum, data.Word(45));
    Put(AParams.FlameLimit, data.Word(47));
    Put(AParams.FanPWM, data.Word(49));
    Put(AParams.SPDTFlame, data.Byte(51));
    Put(AParams.SPDTLiquid, data.Byte(52));
    Put(AParams.SPDTOverheat, data.Byte(53));
}

void TProtocol3PacketExtractor::ExtractL2(TParams& AParams, const TBytes& ARawData) {
    const std::size_t length = ARawData.size();
    // 58 bytes is the reach of the shortest layout, L2a, whose last byte is 57.
    if (length < 58)
        return;
    // A short header of its own: the operating times are narrower than elsewhere.
    const TPayloadReader data(ARawData);
    Put(AParams.Stage, data.Byte(0));
    Put(AParams.Mode, data.Byte(1));
    Put(AParams.WorkOperationTime, data.Word(2));
    Put(AParams.StageOperationTime, data.Word(4));
    Put(AParams.ModeOperationTime, data.Byte(6));
    Put(AParams.FanSpeedSetPoint, data.Byte(7));
    Put(AParams.FanSpeed, data.Byte(8));

    // Exactly 58 bytes take L2a, 59 to 79 take L2b, and 80 to 100 take L2c. Each band's lower
    // bound is its layout's reach: L2b ends at byte 58, and L2c ends with the word at 78 to 79.
    // Above 100 bytes, only the short header is kept.
    if (length == 58)
        ExtractL2a(AParams, ARawData);
    else if (length <= 79)
        ExtractL2b(AParams, ARawData);
    else if (length <= 100)
        ExtractL2c(AParams, ARawData);
}

void TProtocol3PacketExtractor::ExtractL2a(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    // L2a carries the FP period as two bytes and the PL periods as words at 11 and 13.
    Put(AParams.FPPeriodH, data.Byte(9));
    Put(AParams.FPPeriodL, data.Byte(10));
    Put(AParams.PLCurrentPeriod, data.Word(11));
    Put(AParams.PLPeriod, data.Word(13));
    Put(AParams.GlowPlugImpulse, data.Byte(15));
    Put(AParams.PumpState, data.Byte(16));
    Put(AParams.RLRelayState, data.Byte(17));
    // The flame word is in tenths here, but L2b and L2c store it raw.
    Put(AParams.FlameTemperature, Div10(data.Word(18)));
    Put(AParams.SNChamber, data.Word(20));
    Put(AParams.LiquidTemperature, data.Byte(22));
    Put(AParams.OverheatTemperature, data.Byte(23));
    Put(AParams.PlateTemperature, data.Byte(24));
    Put(AParams.Voltage, Divided(data.Word(25), 10));
    Put(AParams.SNFlameCalibrationValue, data.Word(27));
    ReadADCResults(AParams, data, 8, 29);
    ReadErrorBytes(AParams, data, 4, 45);
    Put(AParams.ErrorCode, data.Byte(49));
    Put(AParams.FlameBreakNum, data.Byte(50));
    Put(AParams.FlameMinimum, data.Word(51));
    Put(AParams.FlameBorder, data.Word(53));
    Put(AParams.FlameLimit, data.Word(55));
    Put(AParams.FanErrorCount, data.Byte(57));
}

void TProtocol3PacketExtractor::ExtractL2b(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    // Bytes 11 to 14 are not read in this layout.
    Put(AParams.FPFrequency, data.Word(9));
    Put(AParams.GlowPlugImpulse, data.Byte(15));
    Put(AParams.PumpState, data.Byte(16));
    Put(AParams.RLRelayState, data.Byte(17));
    Put(AParams.FlameTemperature, data.Word(18));
    Put(AParams.SNChamber, data.Word(20));
    Put(AParams.LiquidTemperature, data.Byte(22));
    Put(AParams.OverheatTemperature, data.Byte(23));
    Put(AParams.PlateTemperature, data.Byte(24));
    Put(AParams.Voltage, data.Word(25));
    Put(AParams.SNFlameCalibrationValue, data.Word(27));
    ReadADCResults(AParams, data, 8, 29);
    ReadErrorBytes(AParams, data, 4, 45);
    Put(AParams.ErrorCode, data.Byte(49));
    Put(AParams.FlameBreakNum, data.Byte(50));
    Put(AParams.FlameMinimum, data.Word(51));
    Put(AParams.FlameBorder, data.Word(53));
    Put(AParams.FlameLimit, data.Word(55));
    Put(AParams.FanErrorCount, data.Byte(57));
    Put(AParams.SPDTFlame, data.Byte(58));
}

void TProtocol3PacketExtractor::ExtractL2c(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    // Here FPFrequency is a single byte followed by FPImpulse, where L2b reads a word.
    Put(AParams.FPFrequency, data.Byte(9));
    Put(AParams.FPImpulse, data.Byte(10));
    Put(AParams.PLPeriod, data.Word(11));
    Put(AParams.GlowPlugImpulse, data.Byte(15));
    Put(AParams.PumpState, data.Byte(16));
    Put(AParams.RLRelayState, data.Byte(17));
    Put(AParams.FlameTemperature, data.Word(18));
    Put(AParams.SNChamber, data.Word(20));
    Put(AParams.LiquidTemperature, data.Byte(22));
    Put(AParams.OverheatTemperature, data.Byte(23));
    Put(AParams.PlateTemperature, data.Byte(24));
    Put(AParams.Voltage, data.Word(25));
    Put(AParams.SNFlameCalibrationValue, data.Word(27));
    ReadADCResults(AParams, data, 8, 29);
    ReadErrorBytes(AParams, data, 4, 45);
    Put(AParams.ErrorCode, data.Byte(49));
    Put(AParams.FlameBreakNum, data.Byte(50));
    Put(AParams.FlameMinimum, data.Word(51));
    Put(AParams.FlameBorder, data.Word(53));
    Put(AParams.FlameLimit, data.Word(55));
    Put(AParams.FanErrorCount, data.Byte(57));
    Put(AParams.TLim, data.Byte(58));
    Put(AParams.TIgn, data.Byte(59));
    // Bytes 60 to 75: the up and down step times of the eight power steps, in pairs.
    const std::array<std::pair<std::int32_t*, std::int32_t*>, 8> steps{{
        {&AParams.STUP0, &AParams.STDOWN0},
        {&AParams.STUP1, &AParams.STDOWN1},
        {&AParams.STUP2, &AParams.STDOWN2},
        {&AParams.STUP3, &AParams.STDOWN3},
        {&AParams.STUP4, &AParams.STDOWN4},
        {&AParams.STUP5, &AParams.STDOWN5},
        {&AParams.STUP6, &AParams.STDOWN6},
        {&AParams.STUP7, &AParams.STDOWN7},
    }};
    // Step i's up time is at 60 + 2i and its down time right after it, so step 7 reads bytes 74
    // and 75.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Put(*steps[i].first, data.Byte(60 + 2 * i));
        Put(*steps[i].second, data.Byte(61 + 2 * i));
    }
    Put(AParams.Power, data.Byte(76));
    Put(AParams.FlameDownPause, data.Byte(77));
    // The word at 78 to 79 is the last read, which is why L2c needs 80 bytes.
    Put(AParams.Flame10sAgo, data.Word(78));
}

void TProtocol3PacketExtractor::ExtractL3(TParams& AParams, const TBytes& ARawData) {
    const std::size_t length = ARawData.size();
    // 52 bytes is the reach of the shortest layout, L3a, whose last word sits at 50 to 51.
    if (length < 52)
        return;
    const TPayloadReader data(ARawData);
    Put(AParams.Stage, data.Byte(0));
    Put(AParams.Mode, data.Byte(1));

    // Up to 57 bytes take L3a, 58 to 69 take L3b, and 70 to 100 take L3c. L3b reads through byte
    // 57 and L3c through 69, matching their lower bounds. Above 100 bytes, only stage and mode are
    // kept.
    if (length <= 57)
        ExtractL3a(AParams, ARawData);
    else if (length <= 69)
        ExtractL3b(AParams, ARawData);
    else if (length <= 100)
        ExtractL3c(AParams, ARawData);
}

void TProtocol3PacketExtractor::ExtractL3a(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    // L3a stores a 3-byte total time at 2 and a 2-byte mode time at 5, in place of the header's
    // three times.
    Put(AParams.TotalOperationTime, data.Number3(2));
    Put(AParams.ModeOperationTime, data.Word(5));
    Put(AParams.FanSpeedSetPoint, data.Byte(7));
    Put(AParams.FanSpeed, data.Byte(8));
    Put(AParams.GlowPlugImpulse, data.Byte(9));
    Put(AParams.PLPeriod, data.Byte(10));
    Put(AParams.FPFrequencyCLC, data.Word(11));
    Put(AParams.FPFrequencyRLZ, data.Word(13));
    Put(AParams.PumpState, data.Byte(15));
    // The flame value is in tenths, truncated by Div10; L3b and L3c store the flame word raw.
    Put(AParams.FlameTemperature, Div10(data.Word(16)));
    Put(AParams.LiquidTemperature, data.Byte(18));
    Put(AParams.OverheatTemperature, data.Byte(19));
    Put(AParams.PlateTemperature, data.Byte(20));
    Put(AParams.Voltage, Divided(data.Word(21), 10));
    Put(AParams.SNFlameCalibrationValue, data.Word(23));
    ReadADCResults(AParams, data, 5, 25);
    Put(AParams.ErrorCode, data.Byte(35));
    ReadErrorBytes(AParams, data, 4, 36);
    Put(AParams.FlameBreakNum, data.Byte(40));
    Put(AParams.FlameMinimum, data.Word(41));
    Put(AParams.FlameMode, data.Word(43));
    Put(AParams.FlameLimit, data.Word(45));
    Put(AParams.FanPWM, data.Word(47));
    Put(AParams.Pressure, data.Byte(49));
    Put(AParams.FanSpeedCountIntOut, data.Word(50));
}

void TProtocol3PacketExtractor::ExtractL3b(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    Put(AParams.WorkOperationTime, data.Number3(2));
    Put(AParams.StageOperationTime, data.Number3(5));
    Put(AParams.ModeOperationTime, data.Number3(8));
    Put(AParams.FanSpeedSetPoint, data.Byte(11));
    Put(AParams.FanSpeed, data.Byte(12));
    Put(AParams.GlowPlugImpulse, data.Byte(13));
    Put(AParams.PLPeriod, data.Byte(14));
    // A single-byte frequency here. L3c widens it to a word at 15, which shifts the fields after
    // it by one byte.
    Put(AParams.FPFrequency, data.Byte(15));
    Put(AParams.PMPU, data.Byte(16));
    Put(AParams.FlameTemperature, data.Word(17));
    Put(AParams.LiquidTemperature, data.Byte(19));
    Put(AParams.OverheatTemperature, data.Byte(20));
    Put(AParams.PlateTemperature, data.Byte(21));
    Put(AParams.Voltage, data.Word(22));
    Put(AParams.SNFlameCalibrationValue, data.Word(24));
    ReadADCResults(AParams, data, 5, 26);
    Put(AParams.ErrorCode, data.Byte(36));
    ReadErrorBytes(AParams, data, 4, 37);
    Put(AParams.FlameBreakNum, data.Byte(41));
    Put(AParams.FlameMinOnIgnition, data.Word(42));
    Put(AParams.FlameBorder, data.Word(44));
    Put(AParams.FlameLimit, data.Word(46));
    Put(AParams.SPDTFlame, data.Byte(48));
    Put(AParams.SPDTLiquid, data.Byte(49));
    Put(AParams.SPDTOverheat, data.Byte(50));
    Put(AParams.EngineStartedF, data.Byte(51));
    Put(AParams.RLRelayState, data.Byte(52));
    Put(AParams.WarmingUPF, data.Byte(53));
    Put(AParams.SNFanCurrent, data.Word(54));
    Put(AParams.ADCResultNDriverPlug, data.Word(56));
}

void TProtocol3PacketExtractor::ExtractL3c(TParams& AParams, const TBytes& ARawData) {
    const TPayloadReader data(ARawData);
    Put(AParams.WorkOperationTime, data.Number3(2));
    Put(AParams.StageOperationTime, data.Number3(5));
    Put(AParams.ModeOperationTime, data.Number3(8));
    Put(AParams.FanSpeedSetPoint, data.Byte(11));
    Put(AParams.FanSpeed, data.Byte(12));
    Put(AParams.GlowPlugImpulse, data.Byte(13));
    Put(AParams.PLPeriod, data.Byte(14));
    Put(AParams.FPFrequency, data.Word(15));
    Put(AParams.PMPU, data.Byte(17));
    Put(AParams.FlameTemperature, data.Word(18));
    Put(AParams.LiquidTemperature, data.Byte(20));
    Put(AParams.OverheatTemperature, data.Byte(21));
    Put(AParams.PlateTemperature, data.Byte(22));
    Put(AParams.Voltage, data.Word(23));
    Put(AParams.SNFlameCalibrationValue, data.Word(25));
    ReadADCResults(AParams, data, 5, 27);
    Put(AParams.ErrorCode, data.Byte(37));
    ReadErrorBytes(AParams, data, 4, 38);
    Put(AParams.FlameBreakNum, data.Byte(42));
    Put(AParams.FlameMinOnIgnition, data.Word(43));
    Put(AParams.Status, data.Byte(45));
    Put(AParams.FlameDTPause, data.Byte(46));
    Put(AParams.FlameLimit, data.Word(47));
    Put(AParams.SPDTFlame, data.Byte(49));
    Put(AParams.SPDTLiquid, data.Byte(50));
    Put(AParams.SPDTOverheat, data.Byte(51));
    Put(AParams.EngineStartedF, data.Byte(52));
    Put(AParams.RLRelayState, data.Byte(53));
    Put(AParams.WarmingUPF, data.Byte(54));
    Put(AParams.STTLowWarmUp, data.Byte(55));
    Put(AParams.STTLowHeat, data.Byte(56));
    Put(AParams.WorkMode, data.Byte(57));
    // Bytes 58 and 59, between the work mode and this one, are not read.
    Put(AParams.STTHigh, data.Byte(60));
    Put(AParams.STTHighToMiddle, data.Byte(61));
    Put(AParams.STTMiddleToLow, data.Byte(62));
    Put(AParams.STTLow, data.Byte(63));
    Put(AParams.STTLowToWait, data.Byte(64));
    Put(AParams.STTWaitToIgnition, data.Byte(65));
    Put(AParams.PMPImpulse, data.Byte(66));
    Put(AParams.PMPPause, data.Byte(67));
    Put(AParams.RLTOn, data.Byte(68));
    Put(AParams.RLTOff, data.Byte(69));
}

void TProtocol3PacketExtractor::ExtractL4(TParams& AParams, const TBytes& ARawData) {
    // 68 bytes are needed for the element byte at 67.
    if (ARawData.size() < 68)
        return;
    // No header: the stage operating time in bytes 5 to 7 is not taken.
    const TPayloadReader data(ARawData);
    Put(AParams.Stage, data.Byte(0));
    Put(AParams.Mode, data.Byte(1));
    Put(AParams.WorkOperationTime, data.Number3(2));
    Put(AParams.ModeOperationTime, data.Number3(8));
    Put(AParams.FanSpeedSetPoint, data.Byte(11));
    Put(AParams.FanSpeed, data.Byte(12));
    Put(AParams.SparkPlugPercentage, data.Byte(13));
    Put(AParams.FuelValveState, data.Byte(14));
    Put(AParams.PumpState, data.Byte(15));
    Put(AParams.ElementEnableF, data.Byte(16));
    // Temperatures here are signed: a flame word FF 38 reads -200, and a byte 0xF6 reads -10.
    Put(AParams.FlameTemperature, data.SignedWord(17));
    Put(AParams.LiquidTemperature, data.SignedByte(19));
    Put(AParams.OverheatTemperature, data.SignedByte(20));
    Put(AParams.PlateTemperature, data.SignedByte(21));
    Put(AParams.Voltage, Divided(data.Word(22), 10));
    Put(AParams.FlameExistsF, data.Byte(25));
    // Six ADC words fill 26 to 37, so the error code is at 38 and the error bytes at 39 to 42.
    // Bytes 24, 44, 45, 58, 65 and 66 are not read.
    ReadADCResults(AParams, data, 6, 26);
    Put(AParams.ErrorCode, data.Byte(38));
    ReadErrorBytes(AParams, data, 4, 39);
    Put(AParams.FlameBreakNum, data.Byte(43));
    Put(AParams.HeaterWarmUpMode, data.Byte(46));
    Put(AParams.ADCCurrent, data.Word(47));
    // The total time is a full four-byte count at 49 to 52.
    Put(AParams.TotalOperationTime, data.Number4(49));
    Put(AParams.KeyHeaterState_F, data.Byte(53));
    Put(AParams.KeyPumpState, data.Byte(54));
    Put(AParams.HeaterEconomyState_F, data.Byte(55));
    Put(AParams.HeaterEngineStarted_F, data.Byte(56));
    Put(AParams.HeaterOperatingMode, data.Byte(57));
    Put(AParams.FanPWM, data.Word(59));
    Put(AParams.HeaterTemperatureSetPointOrigin, data.Byte(61));
    Put(AParams.HeaterTemperatureSetPointWarmUp, data.Byte(62));
    Put(AParams.HeaterDifferenceTemperatureIgnitionOrigin, data.Byte(63));
    Put(AParams.HeaterDifferenceTemperatureIgnitionWarmUp, data.Byte(64));
    Put(AParams.ElementOn, data.Byte(67));
}

void TProtocol3PacketExtractor::ExtractL5(TParams& AParams, const TBytes& ARawData) {
    const std::size_t length = ARawData.size();
    // 53 bytes is the reach of the four-byte total time at 49 to 52.
    if (length < 53)
        return;
    const TPayloadReader data(ARawData);
    ReadHeader(AParams, data);
    Put(AParams.SparkPlugPercentage, data.Byte(13));
    Put(AParams.FuelValveState, data.Byte(14));
    Put(AParams.PumpState, data.Byte(15));
    // In L5 the element byte at 16 is ElementOn, where L4 has an enable flag.
    Put(AParams.ElementOn, data.Byte(16));
    Put(AParams.FlameTemperature, data.SignedWord(17));
    Put(AParams.LiquidTemperature, data.SignedByte(19));
    Put(AParams.OverheatTemperature, data.SignedByte(20));
    Put(AParams.PlateTemperature, data.SignedByte(21));
    Put(AParams.Voltage, Divided(data.Word(22), 10));
    Put(AParams.FlameExistsF, data.Byte(25));
    ReadADCResults(AParams, data, 6, 26);
    Put(AParams.ErrorCode, data.Byte(38));
    ReadErrorBytes(AParams, data, 4, 39);
    Put(AParams.FlameBreakNum, data.Byte(43));
    Put(AParams.SPDTLiquid, data.Byte(44));
    Put(AParams.SPDTOverheat, data.Byte(45));
    Put(AParams.SNFanCurrent, data.Word(47));
    Put(AParams.TotalOperationTime, data.Number4(49));

    // The key and set-up tails are chosen by length alone; a payload that ends inside its tail
    // leaves the bytes it does not hold untaken.
    if (length >= 54 && length <= 57) {
        Put(AParams.KeyHeaterState_F, data.Byte(53));
        Put(AParams.KeyPumpState, data.Byte(54));
        Put(AParams.HeaterEconomyState_F, data.Byte(55));
        Put(AParams.HeaterEngineStarted_F, data.Byte(56));
    } else if (length >= 58 && length <= 65) {
        // The set-up tail reads through byte 64, so only a 65-byte payload holds all of it. A
        // 53-byte payload, or one of 66 bytes or more, gets no tail.
        Put(AParams.KeyHeaterState_F, data.Byte(53));
        Put(AParams.KeyPumpState, data.Byte(54));
        Put(AParams.WarmUpModeSettedF, data.Byte(55));
        Put(AParams.KeyWarmUp, data.Byte(56));
        Put(AParams.KeyWarmUpStartF, data.Byte(57));
        Put(AParams.KeyWarmUpStopF, data.Byte(58));
        Put(AParams.StartCommandF, data.Byte(59));
        Put(AParams.StopCommandF, data.Byte(60));
        Put(AParams.TSetHeater, data.Byte(61));
        Put(AParams.TSetWarmUp, data.Byte(62));
        Put(AParams.STTHeatToWait, data.Byte(63));
        Put(AParams.STTWaitToIgnition, data.Byte(64));
    }
}

void TProtocol3PacketExtractor::ExtractL6(TParams& AParams, const TBytes& ARawData) {
    // The last field is the current word at 54 to 55, hence the 56 bytes.
    if (ARawData.size() < 56)
        return;
    const TPayloadReader data(ARawData);
    ReadHeader(AParams, data);
    Put(AParams.GlowPlugImpulse, data.Byte(13));
    Put(AParams.PMPImpulse, data.Byte(14));
    // A one-byte frequency in tenths: 45 becomes 4.5.
    Put(AParams.FPFrequencyRLZ, Divided(data.Byte(15), 10));
    Put(AParams.FlameTemperature, Kelvin(data.Word(17)));
    Put(AParams.LiquidTemperature, data.Byte(19));
    Put(AParams.OverheatTemperature, data.Byte(20));
    Put(AParams.PlateTemperature, data.Byte(21));
    Put(AParams.Voltage, Divided(data.Word(22), 10));
    // Only the error code is taken from the middle block; the ADC words and error bytes are not
    // read in this layout.
    Put(AParams.ErrorCode, data.Byte(36));
    Put(AParams.Pressure, Divided(data.Word(47), 100));
    Put(AParams.FanPWM, data.Word(49));
    Put(AParams.AutoEngineState, data.Byte(51));
    Put(AParams.RLRelayState, data.Byte(52));
    // The current is in thousandths: a raw 2500 becomes 2.5.
    Put(AParams.Current, Divided(data.Word(54), 1000));
}
