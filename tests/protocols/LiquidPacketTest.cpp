/*
 * Tests TProtocol3PacketExtractor::ExtractLiquidProducts, which picks a payload layout from a
 * product's name, its main, core and cyclogram version strings and the payload length, then
 * decodes the payload into a TParams record. Each fixture builds a payload with TPayloadBuilder,
 * putting a distinct value at every position of one layout, and pairs it with a check of the
 * decoded values. Which layout ran is read back by comparing the set of fields that changed with
 * the sets in LayoutFields, so that table must list exactly what each layout writes. Further tests
 * cover short payloads, fields kept across packets, the L5 tail, kelvin conversion, the L1a debug
 * line, the selection rules, and frames passed through a TProtocol3 codec.
 */
#include "DebugOutput.h"
#include "ParamsDiff.h"
#include "PayloadBuilder.h"
#include "Protocol3.Packet.h"
#include "Protocol3.h"
#include "QStringPrinter.h"
#include "TestGuards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::set<std::string>;

// Set union. ALeft is taken by value, so neither operand changes and expressions such as Header +
// l2Tail + ADCResults(8) chain.
Names operator+(Names ALeft, const Names& ARight) {
    ALeft.insert(ARight.begin(), ARight.end());
    return ALeft;
}

// Set difference. Names that ALeft lacks are ignored, e.g. {A, B} - {B, C} gives {A}.
Names operator-(Names ALeft, const Names& ARight) {
    for (const std::string& name : ARight)
        ALeft.erase(name);
    return ALeft;
}

// Builds APrefix followed by ACount consecutive numbers starting at AFirst, e.g. ("STUP", 0, 8)
// gives STUP0 to STUP7. A count of zero or less gives an empty set.
Names Numbered(const std::string& APrefix, int AFirst, int ACount) {
    Names names;
    for (int i = AFirst; i < AFirst + ACount; ++i)
        names.insert(APrefix + std::to_string(i));
    return names;
}

// Gives ADCResult0 up to ADCResult(ACount - 1); layouts differ in how many of the eight they fill.
Names ADCResults(int ACount) {
    return Numbered("ADCResult", 0, ACount);
}

// Gives ErrorByte1 to ErrorByte4, numbered from 1, unlike the ADC results.
Names ErrorBytes() {
    return Numbered("ErrorByte", 1, 4);
}

// The seven fields read from the 13-byte header that WithHeader writes. L1b and L4 list their own
// because they have no StageOperationTime.
const Names Header = {"Stage",
                      "Mode",
                      "WorkOperationTime",
                      "StageOperationTime",
                      "ModeOperationTime",
                      "FanSpeedSetPoint",
                      "FanSpeed"};

// The fields each layout writes, straight from the layout tables.
const std::map<std::string, Names>& LayoutFields() {
    // Fields that L2a, L2b and L2c share beyond the header. Like the other sets here it is static,
    // so it is built only on the first call.
    static const Names l2Tail = Names{"GlowPlugImpulse",
                                      "PumpState",
                                      "RLRelayState",
                                      "FlameTemperature",
                                      "SNChamber",
                                      "LiquidTemperature",
                                      "OverheatTemperature",
                                      "PlateTemperature",
                                      "Voltage",
                                      "SNFlameCalibrationValue",
                                      "ErrorCode",
                                      "FlameBreakNum",
                                      "FlameMinimum",
                                      "FlameBorder",
                                      "FlameLimit",
                                      "FanErrorCount"} +
                                ADCResults(8) + ErrorBytes();
    // The bare L3 layout writes only these two fields, as the selection test expects for a Kivor
    // payload longer than 100 bytes.
    static const Names l3 = {"Stage", "Mode"};
    // Shared by L5 and its two tail variants, which add fields taken from byte 53 onward.
    static const Names l5 = Header +
                            Names{"SparkPlugPercentage", "FuelValveState",   "PumpState",
                                  "ElementOn",           "FlameTemperature", "LiquidTemperature",
                                  "OverheatTemperature", "PlateTemperature", "Voltage",
                                  "FlameExistsF",        "ErrorCode",        "FlameBreakNum",
                                  "SPDTLiquid",          "SPDTOverheat",     "SNFanCurrent",
                                  "TotalOperationTime"} +
                            ADCResults(6) + ErrorBytes();
    // The keys are the names LayoutThatRan returns and the fixtures carry. Each set must differ
    // from every other, or the first equal one in key order would be reported. L2 and L3 are the
    // header-only results for payloads longer than their sub-layouts allow.
    static const std::map<std::string, Names> layouts = {
        {"L1a", Header +
                    Names{"GlowPlugImpulse", "PLPeriod", "FPFrequency", "PMPMode",
                          "FlameTemperature", "LiquidTemperature", "OverheatTemperature",
                          "PlateTemperature", "Voltage", "SNFlameCalibrationValue", "ErrorCode",
                          "FlameBreakNum", "FlameMinOnIgnition", "FlameBorder", "FlameLimit",
                          "SPDTFlame", "SPDTLiquid", "SPDTOverheat", "EngineStarted"} +
                    ADCResults(5) + ErrorBytes()},
        {"L1b", Names{"Stage",
                      "Mode",
                      "WorkOperationTime",
                      "ModeOperationTime",
                      "FanSpeedSetPoint",
                      "FanSpeed",
                      "FPFrequencyCLC",
                      "FPFrequencyRLZ",
                      "PLPeriod",
                      "GlowPlugImpulse",
                      "FlameTemperature",
                      "LiquidTemperature",
                      "OverheatTemperature",
                      "CPUTemperature",
                      "Voltage",
                      "SNFlameCalibrationValue",
                      "ErrorCode",
                      "FlameBreakNum",
                      "FlameMinimum",
                      "FlameLimit",
                      "FanPWM",
                      "SPDTFlame",
                      "SPDTLiquid",
                      "SPDTOverheat"} +
                    ADCResults(6) + ErrorBytes()},
        {"L2", Header},
        {"L2a", Header + l2Tail + Names{"FPPeriodH", "FPPeriodL", "PLCurrentPeriod", "PLPeriod"}},
        {"L2b", Header + l2Tail + Names{"FPFrequency", "SPDTFlame"}},
        {"L2c", Header + l2Tail +
                    Names{"FPFrequency", "FPImpulse", "PLPeriod", "TLim", "TIgn", "Power",
                          "FlameDownPause", "Flame10sAgo"} +
                    Numbered("STUP", 0, 8) + Numbered("STDOWN", 0, 8)},
        {"L3", l3},
        {"L3a", l3 + ADCResults(5) + ErrorBytes() +
                    Names{"TotalOperationTime",
                          "ModeOperationTime",
                          "FanSpeedSetPoint",
                          "FanSpeed",
                          "GlowPlugImpulse",
                          "PLPeriod",
                          "FPFrequencyCLC",
                          "FPFrequencyRLZ",
                          "PumpState",
                          "FlameTemperature",
                          "LiquidTemperature",
                          "OverheatTemperature",
                          "PlateTemperature",
                          "Voltage",
                          "SNFlameCalibrationValue",
                          "ErrorCode",
                          "FlameBreakNum",
                          "FlameMinimum",
                          "FlameMode",
                          "FlameLimit",
                          "FanPWM",
                          "Pressure",
                          "FanSpeedCountIntOut"}},
        {"L3b", Header + ADCResults(5) + ErrorBytes() +
                    Names{"GlowPlugImpulse",
                          "PLPeriod",
                          "FPFrequency",
                          "PMPU",
                          "FlameTemperature",
                          "LiquidTemperature",
                          "OverheatTemperature",
                          "PlateTemperature",
                          "Voltage",
                          "SNFlameCalibrationValue",
                          "ErrorCode",
                          "FlameBreakNum",
                          "FlameMinOnIgnition",
                          "FlameBorder",
                          "FlameLimit",
                          "SPDTFlame",
                          "SPDTLiquid",
                          "SPDTOverheat",
                          "EngineStartedF",
                          "RLRelayState",
                          "WarmingUPF",
                          "SNFanCurrent",
                          "ADCResultNDriverPlug"}},
        {"L3c", Header + ADCResults(5) + ErrorBytes() +
                    Names{"GlowPlugImpulse",
                          "PLPeriod",
                          "FPFrequency",
                          "PMPU",
                          "FlameTemperature",
                          "LiquidTemperature",
                          "OverheatTemperature",
                          "PlateTemperature",
                          "Voltage",
                          "SNFlameCalibrationValue",
                          "ErrorCode",
                          "FlameBreakNum",
                          "FlameMinOnIgnition",
                          "Status",
                          "FlameDTPause",
                          "FlameLimit",
                          "SPDTFlame",
                          "SPDTLiquid",
                          "SPDTOverheat",
                          "EngineStartedF",
                          "RLRelayState",
                          "WarmingUPF",
                          "STTLowWarmUp",
                          "STTLowHeat",
                          "WorkMode",
                          "STTHigh",
                          "STTHighToMiddle",
                          "STTMiddleToLow",
                          "STTLow",
                          "STTLowToWait",
                          "STTWaitToIgnition",
                          "PMPImpulse",
                          "PMPPause",
                          "RLTOn",
                          "RLTOff"}},
        {"L4", ADCResults(6) + ErrorBytes() +
                   Names{"Stage",
                         "Mode",
                         "WorkOperationTime",
                         "ModeOperationTime",
                         "FanSpeedSetPoint",
                         "FanSpeed",
                         "SparkPlugPercentage",
                         "FuelValveState",
                         "PumpState",
                         "ElementEnableF",
                         "FlameTemperature",
                         "LiquidTemperature",
                         "OverheatTemperature",
                         "PlateTemperature",
                         "Voltage",
                         "FlameExistsF",
                         "ErrorCode",
                         "FlameBreakNum",
                         "HeaterWarmUpMode",
                         "ADCCurrent",
                         "TotalOperationTime",
                         "KeyHeaterState_F",
                         "KeyPumpState",
                         "HeaterEconomyState_F",
                         "HeaterEngineStarted_F",
                         "HeaterOperatingMode",
                         "FanPWM",
                         "HeaterTemperatureSetPointOrigin",
                         "HeaterTemperatureSetPointWarmUp",
                         "HeaterDifferenceTemperatureIgnitionOrigin",
                         "HeaterDifferenceTemperatureIgnitionWarmUp",
                         "ElementOn"}},
        {"L5", l5},
        {"L5 keys", l5 + Names{"KeyHeaterState_F", "KeyPumpState", "HeaterEconomyState_F",
                               "HeaterEngineStarted_F"}},
        {"L5 set-up",
         l5 + Names{"KeyHeaterState_F", "KeyPumpState", "WarmUpModeSettedF", "KeyWarmUp",
                    "KeyWarmUpStartF", "KeyWarmUpStopF", "StartCommandF", "StopCommandF",
                    "TSetHeater", "TSetWarmUp", "STTHeatToWait", "STTWaitToIgnition"}},
        {"L6", Header + Names{"GlowPlugImpulse", "PMPImpulse", "FPFrequencyRLZ", "FlameTemperature",
                              "LiquidTemperature", "OverheatTemperature", "PlateTemperature",
                              "Voltage", "ErrorCode", "Pressure", "FanPWM", "AutoEngineState",
                              "RLRelayState", "Current"}},
    };
    return layouts;
}

// Joins the names in the set's sorted order with single spaces. An empty set gives an empty
// string, which the tests compare against to show that nothing changed.
std::string Join(const Names& ANames) {
    std::string text;
    for (const std::string& name : ANames)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Tells which layout ran by the fields that changed. Every test payload holds values that
// differ from the record's initial ones, so every field a layout writes changes.
std::string LayoutThatRan(const TParams& ABefore, const TParams& AAfter) {
    // ChangedFields gives the names of the fields whose values differ between the two records.
    const Names changed = ChangedFields(ABefore, AAfter);
    if (changed.empty())
        return "none";
    // Requires an exact match. A layout that writes one field too many or too few gets the text
    // below, listing what did change, rather than a wrong layout name.
    for (const auto& [layout, fields] : LayoutFields())
        if (fields == changed)
            return layout;
    return "no layout writes exactly: " + Join(changed);
}

// Keeps the raw-payload lines of the older boards out of the test output and lets a test
// read them.
class TDebugCapture {
public:
    // One entry per line sent to DebugOutput while the capture lives, in arrival order.
    std::vector<QString> Lines;

private:
    // Declared after Lines, so the hook is removed before Lines is destroyed.
    TScopedHook<DebugOutput::THook> FHook{&DebugOutput::SetHook,
                                          [this](const QString& ALine) { Lines.push_back(ALine); }};
};

// What the extractor selects by: the name plus the main, core and cyclogram version strings, any
// of which may be empty.
struct TProduct {
    QString name;
    QString main;
    QString core;
    QString cyclogram;
};

// Passes the product's four strings in the extractor's order. AParams is updated in place, and
// fields the chosen layout does not write keep whatever they held.
void Decode(TParams& AParams, const TBytes& APayload, const TProduct& AProduct) {
    TProtocol3PacketExtractor::ExtractLiquidProducts(
        AParams, APayload, AProduct.name, AProduct.main, AProduct.core, AProduct.cyclogram);
}

// Checks only the first AExpected.size() results, in order; the changed-field check covers the
// rest. The list may hold at most eight values, the size of actual.
void ExpectADCResults(const TParams& AParams, std::initializer_list<std::int32_t> AExpected) {
    const std::int32_t actual[] = {AParams.ADCResult0, AParams.ADCResult1, AParams.ADCResult2,
                                   AParams.ADCResult3, AParams.ADCResult4, AParams.ADCResult5,
                                   AParams.ADCResult6, AParams.ADCResult7};
    std::size_t i = 0;
    for (const std::int32_t value : AExpected) {
        EXPECT_EQ(actual[i], value) << "ADCResult" << i;
        ++i;
    }
}

void ExpectErrorBytes(const TParams& AParams, std::int32_t A1, std::int32_t A2, std::int32_t A3,
                      std::int32_t A4) {
    EXPECT_EQ(AParams.ErrorByte1, A1);
    EXPECT_EQ(AParams.ErrorByte2, A2);
    EXPECT_EQ(AParams.ErrorByte3, A3);
    EXPECT_EQ(AParams.ErrorByte4, A4);
}

// The 13-byte header shared by L1a, L5 and L6.
TPayloadBuilder WithHeader(std::size_t ALength) {
    // Byte 0 is the stage and byte 1 the mode. Three 3-byte times follow at 2, 5 and 8, then the
    // fan set point and speed at 11 and 12. ExpectHeader reads 0x000102 back as 258, which holds
    // the builder and decoder to the same byte order.
    TPayloadBuilder payload(ALength);
    payload.Byte(0, 4).Byte(1, 2).Number3(2, 0x012345).Number3(5, 0xABCDEF).Number3(8, 0x000102);
    payload.Byte(11, 80).Byte(12, 79);
    return payload;
}

void ExpectHeader(const TParams& AParams) {
    EXPECT_EQ(AParams.Stage, 4);
    EXPECT_EQ(AParams.Mode, 2);
    EXPECT_EQ(AParams.WorkOperationTime, 0x012345);
    EXPECT_EQ(AParams.StageOperationTime, 0xABCDEF);
    EXPECT_EQ(AParams.ModeOperationTime, 258);
    EXPECT_EQ(AParams.FanSpeedSetPoint, 80);
    EXPECT_EQ(AParams.FanSpeed, 79);
}

const TProduct Kx10L1a{"14кх-10", "21.0.1.0", "1.2.3.4", ""};
const TProduct Kx10L1b{"14kx-10", "21.0.3.0", "", "1.2.3.4.5"};
// Used by the three L2 fixtures; only their payload lengths differ, and the length chooses L2a,
// L2b or L2c.
const TProduct KxMini{"14КХ-mini", "14.0.0.1", "1.2.3.4", ""};
// Used by the three L3 fixtures; as with L2, the length chooses the sub-layout.
const TProduct Kivor{"Kivor 5", "1.0.0.0", "", "7.7.7.7"};
const TProduct Injection30GroupA{"30QZ", "22.1.5.0", "", ""};
const TProduct Injection35GroupB{"35QZ", "25.3.2.7", "", ""};
// All strings empty: only a 56-byte payload decodes, as L6.
const TProduct Unnamed{"", "", "", ""};

// One payload per layout with a distinct value at every position its table lists; plain
// bytes mostly hold their own offset, so a field read from the wrong byte shows it.
struct TFixture {
    // The result LayoutThatRan must give for this payload and product.
    std::string layout;
    TProduct product;
    TBytes payload;
    // Checks the decoded values only; which fields changed is checked separately through layout.
    std::function<void(const TParams&)> check;
};

// 54 bytes, the shortest payload L1a decodes. The flame temperature is an unsigned word divided by
// 10, so 1239 reads as 123 after integer division, and voltage 124 reads as 12.4. Here the error
// code precedes the error bytes.
TFixture L1aFixture() {
    TPayloadBuilder payload = WithHeader(54);
    payload.ByteRun(13, {13, 14, 15, 16}).Word(17, 1239).ByteRun(19, {85, 90, 40}).Word(22, 124);
    payload.Word(24, 0x1234).WordRun(26, {1001, 1002, 1003, 1004, 1005}).Byte(36, 36);
    payload.ByteRun(37, {1, 2, 3, 4}).Byte(41, 41).Word(42, 420).Word(44, 440).Word(46, 0xFFFF);
    payload.ByteRun(48, {48, 49, 50, 1});
    return {"L1a", Kx10L1a, payload, [](const TParams& p) {
                ExpectHeader(p);
                EXPECT_EQ(p.GlowPlugImpulse, 13);
                EXPECT_EQ(p.PLPeriod, 14);
                EXPECT_EQ(p.FPFrequency, 15);
                EXPECT_EQ(p.PMPMode, 16);
                EXPECT_EQ(p.FlameTemperature, 123) << "word div 10";
                EXPECT_EQ(p.LiquidTemperature, 85);
                EXPECT_EQ(p.OverheatTemperature, 90);
                EXPECT_EQ(p.PlateTemperature, 40);
                EXPECT_DOUBLE_EQ(p.Voltage, 12.4);
                EXPECT_EQ(p.SNFlameCalibrationValue, 0x1234);
                ExpectADCResults(p, {1001, 1002, 1003, 1004, 1005});
                EXPECT_EQ(p.ErrorCode, 36);
                ExpectErrorBytes(p, 1, 2, 3, 4);
                EXPECT_EQ(p.FlameBreakNum, 41);
                EXPECT_EQ(p.FlameMinOnIgnition, 420);
                EXPECT_EQ(p.FlameBorder, 440);
                EXPECT_EQ(p.FlameLimit, 65535) << "words are unsigned";
                EXPECT_EQ(p.SPDTFlame, 48);
                EXPECT_EQ(p.SPDTLiquid, 49);
                EXPECT_EQ(p.SPDTOverheat, 50);
                EXPECT_EQ(p.EngineStarted, 1);
            }};
}

// There is no shared header: 3-byte times sit only at 2 and 5, so there is no stage time, and byte
// 17 is not used. The frequency words are divided by 100 (1234 gives 12.34, 250 gives 2.5), and
// the flame word is taken as is. The error bytes come before the error code, the reverse of L1a.
TFixture L1bFixture() {
    TPayloadBuilder payload(54);
    payload.Byte(0, 5).Byte(1, 3).Number3(2, 0x000100).Number3(5, 0x020000).ByteRun(8, {70, 69});
    payload.Word(10, 1234).Word(12, 250).Word(14, 0x0302).Byte(16, 16).Word(18, 800);
    payload.ByteRun(20, {60, 61, 45}).Word(23, 241).Word(25, 0x0A0B);
    payload.WordRun(27, {2001, 2002, 2003, 2004, 2005, 2006}).ByteRun(39, {5, 6, 7, 8});
    payload.ByteRun(43, {12, 3}).Word(45, 300).Word(47, 900).Word(49, 0x8001);
    payload.ByteRun(51, {51, 52, 53});
    return {"L1b", Kx10L1b, payload, [](const TParams& p) {
                EXPECT_EQ(p.Stage, 5);
                EXPECT_EQ(p.Mode, 3);
                EXPECT_EQ(p.WorkOperationTime, 256);
                EXPECT_EQ(p.ModeOperationTime, 131072);
                EXPECT_EQ(p.FanSpeedSetPoint, 70);
                EXPECT_EQ(p.FanSpeed, 69);
                EXPECT_FLOAT_EQ(p.FPFrequencyCLC, 12.34f);
                EXPECT_FLOAT_EQ(p.FPFrequencyRLZ, 2.5f);
                EXPECT_EQ(p.PLPeriod, 770);
                EXPECT_EQ(p.GlowPlugImpulse, 16);
                EXPECT_EQ(p.FlameTemperature, 800);
                EXPECT_EQ(p.LiquidTemperature, 60);
                EXPECT_EQ(p.OverheatTemperature, 61);
                EXPECT_EQ(p.CPUTemperature, 45);
                EXPECT_DOUBLE_EQ(p.Voltage, 24.1);
                EXPECT_EQ(p.SNFlameCalibrationValue, 0x0A0B);
                ExpectADCResults(p, {2001, 2002, 2003, 2004, 2005, 2006});
                ExpectErrorBytes(p, 5, 6, 7, 8);
                EXPECT_EQ(p.ErrorCode, 12);
                EXPECT_EQ(p.FlameBreakNum, 3);
                EXPECT_EQ(p.FlameMinimum, 300);
                EXPECT_EQ(p.FlameLimit, 900);
                // 0x8001 reads as 32769, so the word is not sign-extended.
                EXPECT_EQ(p.FanPWM, 32769);
                EXPECT_EQ(p.SPDTFlame, 51);
                EXPECT_EQ(p.SPDTLiquid, 52);
                EXPECT_EQ(p.SPDTOverheat, 53);
            }};
}

// The short header of L2 and the fields all three of its sub-layouts share.
TPayloadBuilder L2Payload(std::size_t ALength) {
    // The work time here is one word (0xFFFE gives 65534) and the mode time one byte at 6. Bytes 9
    // to 14, 18, 19, 25, 26 and everything from 58 on are left for the sub-layouts to fill.
    TPayloadBuilder payload(ALength);
    payload.Byte(0, 6).Byte(1, 1).Word(2, 0xFFFE).Word(4, 300).ByteRun(6, {200, 55, 54});
    payload.ByteRun(15, {15, 1, 1}).Word(20, 2021).ByteRun(22, {22, 23, 24}).Word(27, 2728);
    payload.WordRun(29, {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008});
    payload.ByteRun(45, {45, 46, 47, 48, 49, 50}).Word(51, 5152).Word(53, 5354).Word(55, 5556);
    payload.Byte(57, 57);
    return payload;
}

// The values every L2 sub-layout must decode from what L2Payload writes.
void ExpectL2Common(const TParams& p) {
    EXPECT_EQ(p.Stage, 6);
    EXPECT_EQ(p.Mode, 1);
    EXPECT_EQ(p.WorkOperationTime, 65534);
    EXPECT_EQ(p.StageOperationTime, 300);
    EXPECT_EQ(p.ModeOperationTime, 200);
    EXPECT_EQ(p.FanSpeedSetPoint, 55);
    EXPECT_EQ(p.FanSpeed, 54);
    EXPECT_EQ(p.GlowPlugImpulse, 15);
    EXPECT_EQ(p.PumpState, 1);
    EXPECT_EQ(p.RLRelayState, 1);
    EXPECT_EQ(p.SNChamber, 2021);
    EXPECT_EQ(p.LiquidTemperature, 22);
    EXPECT_EQ(p.OverheatTemperature, 23);
    EXPECT_EQ(p.PlateTemperature, 24);
    EXPECT_EQ(p.SNFlameCalibrationValue, 2728);
    ExpectADCResults(p, {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008});
    ExpectErrorBytes(p, 45, 46, 47, 48);
    EXPECT_EQ(p.ErrorCode, 49);
    EXPECT_EQ(p.FlameBreakNum, 50);
    EXPECT_EQ(p.FlameMinimum, 5152);
    EXPECT_EQ(p.FlameBorder, 5354);
    EXPECT_EQ(p.FlameLimit, 5556);
    EXPECT_EQ(p.FanErrorCount, 57);
}

// 58 bytes, L2a's minimum. Bytes 9 and 10 are the two halves of the pump period. The flame word
// 0x1234, which is 4660, reads as 466 after division by 10, and voltage 128 reads as 12.8.
TFixture L2aFixture() {
    TPayloadBuilder payload = L2Payload(58);
    payload.ByteRun(9, {9, 10}).Word(11, 1100).Word(13, 1300).Word(18, 0x1234).Word(25, 128);
    return {"L2a", KxMini, payload, [](const TParams& p) {
                ExpectL2Common(p);
                EXPECT_EQ(p.FPPeriodH, 9);
                EXPECT_EQ(p.FPPeriodL, 10);
                EXPECT_EQ(p.PLCurrentPeriod, 1100);
                EXPECT_EQ(p.PLPeriod, 1300);
                EXPECT_EQ(p.FlameTemperature, 466) << "word div 10";
                EXPECT_DOUBLE_EQ(p.Voltage, 12.8);
            }};
}

// Any length from 59 to 79 selects L2b. The frequency is a word, and the flame word (0x0123, which
// is 291) and the voltage are both taken undivided.
TFixture L2bFixture() {
    TPayloadBuilder payload = L2Payload(79);
    payload.Word(9, 0x0910).Word(18, 0x0123).Word(25, 124).Byte(58, 58);
    return {"L2b", KxMini, payload, [](const TParams& p) {
                ExpectL2Common(p);
                EXPECT_EQ(p.FPFrequency, 0x0910);
                EXPECT_EQ(p.FlameTemperature, 291);
                EXPECT_DOUBLE_EQ(p.Voltage, 124.0) << "a plain word, not divided";
                EXPECT_EQ(p.SPDTFlame, 58);
            }};
}

// 80 to 100 bytes select L2c. The frequency shrinks to the single byte 9, with the pump impulse at
// byte 10. Bytes 60 to 75 hold the step times, alternating up and down.
TFixture L2cFixture() {
    TPayloadBuilder payload = L2Payload(100);
    payload.ByteRun(9, {9, 10}).Word(11, 1112).Word(18, 0x0456).Word(25, 131).ByteRun(58, {58, 59});
    payload.ByteRun(60, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75});
    payload.ByteRun(76, {76, 77}).Word(78, 7879);
    return {"L2c", KxMini, payload, [](const TParams& p) {
                ExpectL2Common(p);
                EXPECT_EQ(p.FPFrequency, 9);
                EXPECT_EQ(p.FPImpulse, 10);
                EXPECT_EQ(p.PLPeriod, 1112);
                EXPECT_EQ(p.FlameTemperature, 0x0456);
                EXPECT_DOUBLE_EQ(p.Voltage, 131.0);
                EXPECT_EQ(p.TLim, 58);
                EXPECT_EQ(p.TIgn, 59);
                // Listed in payload order STUP0, STDOWN0, STUP1 and so on, so entry i comes from
                // byte 60 + i.
                const std::int32_t steps[] = {
                    p.STUP0, p.STDOWN0, p.STUP1, p.STDOWN1, p.STUP2, p.STDOWN2, p.STUP3, p.STDOWN3,
                    p.STUP4, p.STDOWN4, p.STUP5, p.STDOWN5, p.STUP6, p.STDOWN6, p.STUP7, p.STDOWN7};
                for (std::int32_t i = 0; i < 16; ++i)
                    EXPECT_EQ(steps[i], 60 + i) << "step time at byte " << 60 + i;
                EXPECT_EQ(p.Power, 76);
                EXPECT_EQ(p.FlameDownPause, 77);
                EXPECT_EQ(p.Flame10sAgo, 7879);
            }};
}

// 52 bytes, L3a's minimum. The total time is a 3-byte number at byte 2 and the mode time a word at
// byte 5. The two frequency words are taken raw here, whereas L1b divides them by 100. The flame
// word 1617 becomes 161, and voltage 132 becomes 13.2.
TFixture L3aFixture() {
    TPayloadBuilder payload(52);
    payload.Byte(0, 7).Byte(1, 4).Number3(2, 0x10000A).Word(5, 0x0506).ByteRun(7, {77, 78, 9, 10});
    payload.Word(11, 1112).Word(13, 1314).Byte(15, 1).Word(16, 1617).ByteRun(18, {18, 19, 20});
    payload.Word(21, 132).Word(23, 2324).WordRun(25, {4001, 4002, 4003, 4004, 4005});
    payload.ByteRun(35, {35, 36, 37, 38, 39, 40}).Word(41, 4142).Word(43, 4344).Word(45, 4546);
    payload.Word(47, 4748).Byte(49, 49).Word(50, 5051);
    return {"L3a", Kivor, payload, [](const TParams& p) {
                EXPECT_EQ(p.Stage, 7);
                EXPECT_EQ(p.Mode, 4);
                EXPECT_EQ(p.TotalOperationTime, 0x10000A);
                EXPECT_EQ(p.ModeOperationTime, 0x0506);
                EXPECT_EQ(p.FanSpeedSetPoint, 77);
                EXPECT_EQ(p.FanSpeed, 78);
                EXPECT_EQ(p.GlowPlugImpulse, 9);
                EXPECT_EQ(p.PLPeriod, 10);
                EXPECT_FLOAT_EQ(p.FPFrequencyCLC, 1112.0f) << "the raw number";
                EXPECT_FLOAT_EQ(p.FPFrequencyRLZ, 1314.0f);
                EXPECT_EQ(p.PumpState, 1);
                EXPECT_EQ(p.FlameTemperature, 161) << "word div 10";
                EXPECT_EQ(p.LiquidTemperature, 18);
                EXPECT_EQ(p.OverheatTemperature, 19);
                EXPECT_EQ(p.PlateTemperature, 20);
                EXPECT_DOUBLE_EQ(p.Voltage, 13.2);
                EXPECT_EQ(p.SNFlameCalibrationValue, 2324);
                ExpectADCResults(p, {4001, 4002, 4003, 4004, 4005});
                EXPECT_EQ(p.ErrorCode, 35);
                ExpectErrorBytes(p, 36, 37, 38, 39);
                EXPECT_EQ(p.FlameBreakNum, 40);
                EXPECT_EQ(p.FlameMinimum, 4142);
                EXPECT_EQ(p.FlameMode, 4344);
                EXPECT_EQ(p.FlameLimit, 4546);
                EXPECT_EQ(p.FanPWM, 4748);
                EXPECT_DOUBLE_EQ(p.Pressure, 49.0) << "the raw byte";
                EXPECT_EQ(p.FanSpeedCountIntOut, 5051);
            }};
}

// Bytes 0 to 12 of L3b and L3c: the times are 3-byte numbers there.
TPayloadBuilder L3Times(std::size_t ALength) {
    // 0xFFFFFF at byte 2 must read as 16777215, so 3-byte numbers are not sign-extended.
    TPayloadBuilder payload(ALength);
    payload.Byte(0, 7).Byte(1, 4).Number3(2, 0xFFFFFF).Number3(5, 0x000203).Number3(8, 0x080910);
    payload.ByteRun(11, {11, 12, 13, 14});
    return payload;
}

void ExpectL3Times(const TParams& p) {
    EXPECT_EQ(p.Stage, 7);
    EXPECT_EQ(p.Mode, 4);
    EXPECT_EQ(p.WorkOperationTime, 16777215);
    EXPECT_EQ(p.StageOperationTime, 0x000203);
    EXPECT_EQ(p.ModeOperationTime, 0x080910);
    EXPECT_EQ(p.FanSpeedSetPoint, 11);
    EXPECT_EQ(p.FanSpeed, 12);
    EXPECT_EQ(p.GlowPlugImpulse, 13);
    EXPECT_EQ(p.PLPeriod, 14);
}

// 58 to 69 bytes select L3b. Frequency and pump bytes sit at 15 and 16, and the flame and voltage
// words are taken raw. Six flag bytes at 48 to 53 and two trailing words end the payload.
TFixture L3bFixture() {
    TPayloadBuilder payload = L3Times(58);
    payload.ByteRun(15, {15, 16}).Word(17, 1718).ByteRun(19, {19, 20, 21}).Word(22, 2223);
    payload.Word(24, 2425).WordRun(26, {5001, 5002, 5003, 5004, 5005});
    payload.ByteRun(36, {36, 37, 38, 39, 40, 41}).Word(42, 4243).Word(44, 4445).Word(46, 4647);
    payload.ByteRun(48, {48, 49, 50, 51, 52, 53}).Word(54, 5455).Word(56, 5657);
    return {"L3b", Kivor, payload, [](const TParams& p) {
                ExpectL3Times(p);
                EXPECT_EQ(p.FPFrequency, 15);
                EXPECT_EQ(p.PMPU, 16);
                EXPECT_EQ(p.FlameTemperature, 1718);
                EXPECT_EQ(p.LiquidTemperature, 19);
                EXPECT_EQ(p.OverheatTemperature, 20);
                EXPECT_EQ(p.PlateTemperature, 21);
                EXPECT_DOUBLE_EQ(p.Voltage, 2223.0);
                EXPECT_EQ(p.SNFlameCalibrationValue, 2425);
                ExpectADCResults(p, {5001, 5002, 5003, 5004, 5005});
                EXPECT_EQ(p.ErrorCode, 36);
                ExpectErrorBytes(p, 37, 38, 39, 40);
                EXPECT_EQ(p.FlameBreakNum, 41);
                EXPECT_EQ(p.FlameMinOnIgnition, 4243);
                EXPECT_EQ(p.FlameBorder, 4445);
                EXPECT_EQ(p.FlameLimit, 4647);
                EXPECT_EQ(p.SPDTFlame, 48);
                EXPECT_EQ(p.SPDTLiquid, 49);
                EXPECT_EQ(p.SPDTOverheat, 50);
                EXPECT_EQ(p.EngineStartedF, 51);
                EXPECT_EQ(p.RLRelayState, 52);
                EXPECT_EQ(p.WarmingUPF, 53);
                EXPECT_DOUBLE_EQ(p.SNFanCurrent, 5455.0);
                EXPECT_EQ(p.ADCResultNDriverPlug, 5657);
            }};
}

// 70 to 100 bytes select L3c. The frequency becomes a word at 15, and status and pause bytes sit
// between the flame minimum and limit. Bytes 58 and 59 are not written, and the step-time block
// starts at 60.
TFixture L3cFixture() {
    TPayloadBuilder payload = L3Times(70);
    payload.Word(15, 1516).Byte(17, 17).Word(18, 1819).ByteRun(20, {20, 21, 22}).Word(23, 2324);
    payload.Word(25, 2526).WordRun(27, {6001, 6002, 6003, 6004, 6005});
    payload.ByteRun(37, {37, 38, 39, 40, 41, 42}).Word(43, 4344).ByteRun(45, {45, 46});
    payload.Word(47, 4748).ByteRun(49, {49, 50, 51, 52, 53, 54, 55, 56, 57});
    payload.ByteRun(60, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69});
    return {"L3c", Kivor, payload, [](const TParams& p) {
                ExpectL3Times(p);
                EXPECT_EQ(p.FPFrequency, 1516);
                EXPECT_EQ(p.PMPU, 17);
                EXPECT_EQ(p.FlameTemperature, 1819);
                EXPECT_EQ(p.LiquidTemperature, 20);
                EXPECT_EQ(p.OverheatTemperature, 21);
                EXPECT_EQ(p.PlateTemperature, 22);
                EXPECT_DOUBLE_EQ(p.Voltage, 2324.0);
                EXPECT_EQ(p.SNFlameCalibrationValue, 2526);
                ExpectADCResults(p, {6001, 6002, 6003, 6004, 6005});
                EXPECT_EQ(p.ErrorCode, 37);
                ExpectErrorBytes(p, 38, 39, 40, 41);
                EXPECT_EQ(p.FlameBreakNum, 42);
                EXPECT_EQ(p.FlameMinOnIgnition, 4344);
                EXPECT_EQ(p.Status, 45);
                EXPECT_EQ(p.FlameDTPause, 46);
                EXPECT_EQ(p.FlameLimit, 4748);
                EXPECT_EQ(p.SPDTFlame, 49);
                EXPECT_EQ(p.SPDTLiquid, 50);
                EXPECT_EQ(p.SPDTOverheat, 51);
                EXPECT_EQ(p.EngineStartedF, 52);
                EXPECT_EQ(p.RLRelayState, 53);
                EXPECT_EQ(p.WarmingUPF, 54);
                EXPECT_EQ(p.STTLowWarmUp, 55);
                EXPECT_EQ(p.STTLowHeat, 56);
                EXPECT_EQ(p.WorkMode, 57);
                EXPECT_EQ(p.STTHigh, 60);
                EXPECT_EQ(p.STTHighToMiddle, 61);
                EXPECT_EQ(p.STTMiddleToLow, 62);
                EXPECT_EQ(p.STTLow, 63);
                EXPECT_EQ(p.STTLowToWait, 64);
                EXPECT_EQ(p.STTWaitToIgnition, 65);
                EXPECT_EQ(p.PMPImpulse, 66);
                EXPECT_EQ(p.PMPPause, 67);
                EXPECT_EQ(p.RLTOn, 68);
                EXPECT_EQ(p.RLTOff, 69);
            }};
}

// 68 bytes, L4's minimum. The 3-byte value at byte 5 is written but must not reach
// StageOperationTime. Temperatures are signed here, a word for flame and single bytes for the
// rest, covering -128 and 127. Voltage 0x00F8, which is 248, gives 24.8. A 4-byte number at 49
// holds the total time, so 0x00010000 reads as 65536.
TFixture L4Fixture() {
    TPayloadBuilder payload(68);
    payload.Byte(0, 3).Byte(1, 5).Number3(2, 0x00FFFF).Number3(5, 0x112233).Number3(8, 0x0A0B0C);
    payload.ByteRun(11, {11, 12, 13, 1, 1, 1}).SignedWord(17, -200).SignedByte(19, -10);
    payload.SignedByte(20, 127).SignedByte(21, -128).Word(22, 0x00F8).Byte(25, 1);
    payload.WordRun(26, {0x0102, 0xFFFF, 3, 4, 5, 6}).ByteRun(38, {38, 39, 40, 41, 42, 43});
    payload.Byte(46, 46).Word(47, 1500).Number4(49, 0x00010000);
    payload.ByteRun(53, {53, 54, 55, 56, 57}).Word(59, 5960).ByteRun(61, {61, 62, 63, 64});
    payload.Byte(67, 67);
    return {"L4", Injection30GroupA, payload, [](const TParams& p) {
                EXPECT_EQ(p.Stage, 3);
                EXPECT_EQ(p.Mode, 5);
                EXPECT_EQ(p.WorkOperationTime, 65535);
                EXPECT_EQ(p.StageOperationTime, -1) << "bytes 5 to 7 are not taken";
                EXPECT_EQ(p.ModeOperationTime, 0x0A0B0C);
                EXPECT_EQ(p.FanSpeedSetPoint, 11);
                EXPECT_EQ(p.FanSpeed, 12);
                EXPECT_EQ(p.SparkPlugPercentage, 13);
                EXPECT_EQ(p.FuelValveState, 1);
                EXPECT_EQ(p.PumpState, 1);
                EXPECT_EQ(p.ElementEnableF, 1);
                EXPECT_EQ(p.FlameTemperature, -200);
                EXPECT_EQ(p.LiquidTemperature, -10);
                EXPECT_EQ(p.OverheatTemperature, 127);
                EXPECT_EQ(p.PlateTemperature, -128);
                EXPECT_DOUBLE_EQ(p.Voltage, 24.8);
                EXPECT_EQ(p.FlameExistsF, 1);
                // 0xFFFF gives 65535, so ADC words stay unsigned even though the flame word is
                // signed.
                ExpectADCResults(p, {0x0102, 65535, 3, 4, 5, 6});
                EXPECT_EQ(p.ErrorCode, 38);
                ExpectErrorBytes(p, 39, 40, 41, 42);
                EXPECT_EQ(p.FlameBreakNum, 43);
                EXPECT_EQ(p.HeaterWarmUpMode, 46);
                EXPECT_FLOAT_EQ(p.ADCCurrent, 1500.0f) << "the raw word";
                EXPECT_EQ(p.TotalOperationTime, 65536);
                EXPECT_EQ(p.KeyHeaterState_F, 53);
                EXPECT_EQ(p.KeyPumpState, 54);
                EXPECT_EQ(p.HeaterEconomyState_F, 55);
                EXPECT_EQ(p.HeaterEngineStarted_F, 56);
                EXPECT_EQ(p.HeaterOperatingMode, 57);
                EXPECT_EQ(p.FanPWM, 5960);
                EXPECT_EQ(p.HeaterTemperatureSetPointOrigin, 61);
                EXPECT_EQ(p.HeaterTemperatureSetPointWarmUp, 62);
                EXPECT_EQ(p.HeaterDifferenceTemperatureIgnitionOrigin, 63);
                EXPECT_EQ(p.HeaterDifferenceTemperatureIgnitionWarmUp, 64);
                EXPECT_EQ(p.ElementOn, 67);
            }};
}

// Writes the L5 body after the shared header, then a tail. Each tail byte from 53 up to the
// smaller of ALength and 65 holds its own offset. So 53 bytes get no tail, 57 bytes get bytes 53
// to 56, and 65 or more get bytes 53 to 64.
TPayloadBuilder L5Payload(std::size_t ALength) {
    TPayloadBuilder payload = WithHeader(ALength);
    payload.ByteRun(13, {13, 1, 1, 1}).SignedWord(17, -1).SignedByte(19, -1).SignedByte(20, 100);
    payload.SignedByte(21, -40).Word(22, 0x0100).Byte(25, 1);
    payload.WordRun(26, {7001, 7002, 7003, 7004, 7005, 7006});
    payload.ByteRun(38, {38, 39, 40, 41, 42, 43, 44, 45}).Word(47, 3000);
    payload.Number4(49, 0x80000001);
    for (std::size_t at = 53; at < std::min<std::size_t>(ALength, 65); ++at)
        payload.Byte(at, static_cast<std::uint8_t>(at));
    return payload;
}

// The values every L5 variant must decode. Voltage 0x0100, which is 256, gives 25.6, and 0xFFFF in
// the signed flame word gives -1.
void ExpectL5(const TParams& p) {
    ExpectHeader(p);
    EXPECT_EQ(p.SparkPlugPercentage, 13);
    EXPECT_EQ(p.FuelValveState, 1);
    EXPECT_EQ(p.PumpState, 1);
    EXPECT_EQ(p.ElementOn, 1);
    EXPECT_EQ(p.FlameTemperature, -1);
    EXPECT_EQ(p.LiquidTemperature, -1) << "a byte of 255 is a signed -1";
    EXPECT_EQ(p.OverheatTemperature, 100);
    EXPECT_EQ(p.PlateTemperature, -40);
    EXPECT_DOUBLE_EQ(p.Voltage, 25.6);
    EXPECT_EQ(p.FlameExistsF, 1);
    ExpectADCResults(p, {7001, 7002, 7003, 7004, 7005, 7006});
    EXPECT_EQ(p.ErrorCode, 38);
    ExpectErrorBytes(p, 39, 40, 41, 42);
    EXPECT_EQ(p.FlameBreakNum, 43);
    EXPECT_EQ(p.SPDTLiquid, 44);
    EXPECT_EQ(p.SPDTOverheat, 45);
    EXPECT_DOUBLE_EQ(p.SNFanCurrent, 3000.0) << "the raw word";
    EXPECT_EQ(p.TotalOperationTime, -2147483647) << "0x80000001 in a signed field";
}

// 53 bytes: the base layout with no tail.
TFixture L5Fixture() {
    return {"L5", Injection35GroupB, L5Payload(53), ExpectL5};
}

// 57 bytes select the four key and state bytes at 53 to 56.
TFixture L5KeysFixture() {
    return {"L5 keys", Injection35GroupB, L5Payload(57), [](const TParams& p) {
                ExpectL5(p);
                EXPECT_EQ(p.KeyHeaterState_F, 53);
                EXPECT_EQ(p.KeyPumpState, 54);
                EXPECT_EQ(p.HeaterEconomyState_F, 55);
                EXPECT_EQ(p.HeaterEngineStarted_F, 56);
            }};
}

// 65 bytes select the twelve set-up bytes at 53 to 64. Bytes 53 and 54 hold the same fields as in
// L5 keys, and the later bytes hold different ones.
TFixture L5SetUpFixture() {
    return {"L5 set-up", Injection35GroupB, L5Payload(65), [](const TParams& p) {
                ExpectL5(p);
                EXPECT_EQ(p.KeyHeaterState_F, 53);
                EXPECT_EQ(p.KeyPumpState, 54);
                EXPECT_EQ(p.WarmUpModeSettedF, 55);
                EXPECT_EQ(p.KeyWarmUp, 56);
                EXPECT_EQ(p.KeyWarmUpStartF, 57);
                EXPECT_EQ(p.KeyWarmUpStopF, 58);
                EXPECT_EQ(p.StartCommandF, 59);
                EXPECT_EQ(p.StopCommandF, 60);
                EXPECT_EQ(p.TSetHeater, 61);
                EXPECT_EQ(p.TSetWarmUp, 62);
                EXPECT_EQ(p.STTHeatToWait, 63);
                EXPECT_EQ(p.STTWaitToIgnition, 64);
            }};
}

// 56 bytes, L6's minimum, decoded with all product strings empty. Byte 15 is a frequency in tenths
// (25 gives 2.5), and word 17 is kelvin (0 gives -273). The temperature bytes are unsigned.
// Pressure is its word divided by 100 (12345 gives 123.45), and current its word divided by 1000
// (1234 gives 1.234).
TFixture L6Fixture() {
    TPayloadBuilder payload = WithHeader(56);
    payload.ByteRun(13, {13, 14, 25}).Word(17, 0x0000).ByteRun(19, {200, 201, 202}).Word(22, 124);
    payload.Byte(36, 36).Word(47, 12345).Word(49, 4950).ByteRun(51, {1, 1}).Word(54, 1234);
    return {"L6", Unnamed, payload, [](const TParams& p) {
                ExpectHeader(p);
                EXPECT_EQ(p.GlowPlugImpulse, 13);
                EXPECT_EQ(p.PMPImpulse, 14);
                EXPECT_FLOAT_EQ(p.FPFrequencyRLZ, 2.5f) << "byte / 10";
                EXPECT_EQ(p.FlameTemperature, -273) << "kelvin 0";
                EXPECT_EQ(p.LiquidTemperature, 200) << "an unsigned byte";
                EXPECT_EQ(p.OverheatTemperature, 201);
                EXPECT_EQ(p.PlateTemperature, 202);
                EXPECT_DOUBLE_EQ(p.Voltage, 12.4);
                EXPECT_EQ(p.ErrorCode, 36);
                EXPECT_DOUBLE_EQ(p.Pressure, 123.45);
                EXPECT_EQ(p.FanPWM, 4950);
                EXPECT_EQ(p.AutoEngineState, 1);
                EXPECT_EQ(p.RLRelayState, 1);
                EXPECT_DOUBLE_EQ(p.Current, 1.234);
            }};
}

// Covers every layout except the bare L2 and L3, which only the selection test reaches.
std::vector<TFixture> AllFixtures() {
    return {L1aFixture(),    L1bFixture(),     L2aFixture(), L2bFixture(), L2cFixture(),
            L3aFixture(),    L3bFixture(),     L3cFixture(), L4Fixture(),  L5Fixture(),
            L5KeysFixture(), L5SetUpFixture(), L6Fixture()};
}

} // namespace

// Each fixture decodes into a fresh record. The check confirms the values, and LayoutThatRan
// confirms that no unlisted field was written and no listed field was skipped.
TEST(LiquidLayouts, DecodeEveryFieldOfTheirTable) {
    // Only silences the debug lines; nothing here reads them.
    TDebugCapture quiet;
    for (const TFixture& fixture : AllFixtures()) {
        SCOPED_TRACE(fixture.layout);
        TParams params;
        Decode(params, fixture.payload, fixture.product);
        fixture.check(params);
        EXPECT_EQ(LayoutThatRan(TParams{}, params), fixture.layout);
    }
}

// Every case has a payload exactly at its layout's minimum. Dropping one byte must leave both a
// filled record and a fresh one unchanged.
TEST(LiquidLayouts, APayloadOneByteShortOfTheMinimumChangesNothing) {
    TDebugCapture quiet;
    // The fixtures whose payload has exactly the layout's minimum length.
    const std::pair<TFixture, std::size_t> cases[] = {
        {L1aFixture(), 54}, {L1bFixture(), 54}, {L2aFixture(), 58}, {L3aFixture(), 52},
        {L4Fixture(), 68},  {L5Fixture(), 53},  {L6Fixture(), 56},
    };
    for (const auto& [fixture, minimum] : cases) {
        SCOPED_TRACE(fixture.layout);
        // Guards the case list: if a fixture's length changes, the case stops here rather than
        // testing the wrong length.
        ASSERT_EQ(fixture.payload.size(), minimum);
        const TBytes shorter(fixture.payload.begin(), fixture.payload.end() - 1);

        // A record that already holds the values of a full packet of the same layout.
        TParams params;
        // First fills the record with the full packet's values, so a short packet that writes
        // anything shows as a change even if it writes an initial value.
        Decode(params, fixture.payload, fixture.product);
        const TParams before = params;
        // A packet of 0x11 bytes, as long as the shortened fixture, decoded over those values.
        Decode(params, TPayloadBuilder(shorter.size(), 0x11), fixture.product);
        EXPECT_EQ(Join(ChangedFields(before, params)), "");

        // The shortened fixture itself must also change nothing in a fresh record.
        TParams fresh;
        Decode(fresh, shorter, fixture.product);
        EXPECT_EQ(Join(ChangedFields(TParams{}, fresh)), "");
    }
}

// Decoding never resets the record. An L6 packet after an L4 packet may change only fields L6
// lists, and the L4-only values survive.
TEST(LiquidLayouts, FieldsALayoutDoesNotListKeepTheirValuesAcrossPackets) {
    TParams params;
    const TFixture l4 = L4Fixture();
    Decode(params, l4.payload, l4.product);
    const TParams afterL4 = params;

    const TFixture l6 = L6Fixture();
    Decode(params, l6.payload, l6.product);
    l6.check(params);
    const Names changed = ChangedFields(afterL4, params);
    const Names& l6Fields = LayoutFields().at("L6");
    // std::includes needs both ranges sorted, which std::set gives. The failure message lists the
    // changed names.
    EXPECT_TRUE(std::includes(l6Fields.begin(), l6Fields.end(), changed.begin(), changed.end()))
        << Join(changed);
    // Fields that L4 writes and L6 does not list must still hold the L4 fixture's values.
    EXPECT_FLOAT_EQ(params.ADCCurrent, 1500.0f);
    EXPECT_EQ(params.TotalOperationTime, 65536);
    EXPECT_EQ(params.ElementOn, 67);
    EXPECT_EQ(params.ADCResult0, 0x0102);
}

TEST(LiquidLayouts, L5TakesOnlyTheTailBytesThePayloadHolds) {
    // Lengths 54 to 56 and 58 to 64 pick a tail that reaches past the end of the payload.
    const Names l5 = LayoutFields().at("L5");
    const struct {
        std::size_t length;
        Names tail;
    } cases[] = {
        {54, {"KeyHeaterState_F"}},
        {55, {"KeyHeaterState_F", "KeyPumpState"}},
        {56, {"KeyHeaterState_F", "KeyPumpState", "HeaterEconomyState_F"}},
        {58,
         {"KeyHeaterState_F", "KeyPumpState", "WarmUpModeSettedF", "KeyWarmUp", "KeyWarmUpStartF"}},
        {60,
         {"KeyHeaterState_F", "KeyPumpState", "WarmUpModeSettedF", "KeyWarmUp", "KeyWarmUpStartF",
          "KeyWarmUpStopF", "StartCommandF"}},
        {64, LayoutFields().at("L5 set-up") - l5 - Names{"STTWaitToIgnition"}},
    };
    // Each length decodes into a fresh record, and the base L5 values must always be complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TParams params;
        Decode(params, L5Payload(c.length), Injection35GroupB);
        ExpectL5(params);
        // The changed fields must be exactly L5's plus the tail part the length reaches. At 64
        // bytes that is the whole set-up tail except STTWaitToIgnition, which would need byte 64.
        EXPECT_EQ(Join(ChangedFields(TParams{}, params)), Join(l5 + c.tail));
    }
    // A 56-byte payload reaches byte 55 but not byte 56, so the fourth key field keeps the fresh
    // record's value, 0.
    TParams params;
    Decode(params, L5Payload(56), Injection35GroupB);
    EXPECT_EQ(params.HeaterEconomyState_F, 55);
    EXPECT_EQ(params.HeaterEngineStarted_F, 0) << "byte 56 is not in a 56-byte payload";
}

// L6's flame temperature is an unsigned kelvin word minus 273. 0x0111 (273) gives 0, 0 gives -273,
// 373 gives 100, and 0xFFFF gives 65262 without wrapping to a negative value.
TEST(LiquidLayouts, KelvinTemperaturesBecomeCelsius) {
    const struct {
        std::uint16_t kelvin;
        std::int32_t celsius;
    } cases[] = {{0x0111, 0}, {0x0000, -273}, {373, 100}, {0xFFFF, 65262}};
    for (const auto& c : cases) {
        TParams params;
        // 56 bytes with empty product strings select L6, so word 17 is read as the flame
        // temperature.
        Decode(params, TPayloadBuilder(56).Word(17, c.kelvin), Unnamed);
        EXPECT_EQ(params.FlameTemperature, c.celsius) << c.kelvin;
    }
}

// L1a writes the whole payload to the debug output as one line, even a payload far too short to
// decode.
TEST(LiquidLayouts, L1aWritesThePayloadToTheDebugOutputWhateverItsLength) {
    TDebugCapture capture;
    TParams params;
    Decode(params, {1, 2, 255}, Kx10L1a);
    ASSERT_EQ(capture.Lines.size(), 1u);
    // Bytes are written in decimal, separated by single spaces, with no trailing space.
    EXPECT_EQ(capture.Lines[0], QStringLiteral("1 2 255"));
    EXPECT_EQ(Join(ChangedFields(TParams{}, params)), "");

    Decode(params, TPayloadBuilder(54, 7), Kx10L1a);
    ASSERT_EQ(capture.Lines.size(), 2u);
    // 54 bytes of 7 give 53 copies of 7 followed by a space, then a final 7.
    EXPECT_EQ(capture.Lines[1], QString(QStringLiteral("7 ").repeated(53) + QStringLiteral("7")));

    Decode(params, TPayloadBuilder(54, 7), Kx10L1b);
    // The same payload under the L1b product adds no line.
    EXPECT_EQ(capture.Lines.size(), 2u) << "only L1a writes the payload out";
}

TEST(LiquidSelection, PicksTheLayoutByNameVersionsAndLength) {
    const QString core = QStringLiteral("3.1.0.4");
    // The rows with a core or cyclogram version choose L1, L2 or L3 by name and length. The rows
    // with neither choose L4 or L5 by name, main version and length, or L6 at exactly 56 bytes,
    // which the 14кх-10 and Kivor names reach too. Changing case, or mixing Latin and Cyrillic
    // letters in a name, leaves the result unchanged.
    const struct {
        const char* name;
        const char* main;
        QString core;
        QString cyclogram;
        // The rows probe each boundary: for the mini board, 57, 58, 59, 79, 80, 100 and 101 bytes
        // give none, L2a, L2b, L2b, L2c, L2c and L2.
        std::size_t length;
        const char* layout;
    } cases[] = {
        // Boards that report a core or cyclogram version.
        {"14кх-10", "21.0.1.0", core, "", 54, "L1a"},
        {"Ovrix 14KX-10", "21.5.1.9.1", "", core, 54, "L1a"},
        {"14КХ-10", "21.0.3.0", core, "", 54, "L1b"},
        {"14kx-10", "21.0.3.0", core, "", 53, "none"},
        {"14кх-10", "21.0.1.0", core, "", 53, "none"},
        {"14кх-10", "21.0.2.5", core, "", 54, "none"},
        {"14кх-10", "121.0.1.0", core, "", 54, "none"},
        {"14кх-10", "21.0.1", core, "", 54, "none"},
        {"14кх-10 kivor", "21.0.1.0", core, "", 54, "L1a"},
        {"14кх-mini", "", core, "", 57, "none"},
        {"14КХ-MINI", "", core, "", 58, "L2a"},
        {"14kx-mini", "", core, "", 59, "L2b"},
        {"14kx-mini", "", "", core, 79, "L2b"},
        {"14kx-mini", "", core, "", 80, "L2c"},
        {"14kx-mini", "", core, "", 100, "L2c"},
        {"14kx-mini", "", core, "", 101, "L2"},
        {"kivor 14kx-mini", "", core, "", 58, "L2a"},
        {"KIVOR", "", core, "", 51, "none"},
        {"Kivor", "", core, "", 52, "L3a"},
        {"Kivor", "", core, "", 57, "L3a"},
        {"Kivor", "", core, "", 58, "L3b"},
        {"Kivor", "", core, "", 69, "L3b"},
        {"Kivor", "", core, "", 70, "L3c"},
        {"Kivor", "", core, "", 100, "L3c"},
        {"Kivor", "", core, "", 101, "L3"},
        {"30QZ", "22.1.5.0", core, "", 68, "none"},
        {"", "", core, "", 56, "none"},
        // Boards that report neither.
        {"30QZ", "22.1.5.0", "", "", 68, "L4"},
        {"30QZ", "22.1.4.9", "", "", 68, "L4"},
        {"30QZ", "22.1.7.0", "", "", 68, "L4"},
        {"30QZ", "22.1.14.0", "", "", 68, "L4"},
        {"30QZ", "22.1.22.0.5", "", "", 68, "L4"},
        {"30QZ", "22.1.4.9", "", "", 67, "none"},
        {"30QZ", "22.1.8.0", "", "", 68, "none"},
        {"30QZ", "22.1.13.0", "", "", 68, "none"},
        {"30QZ", "22.1.23.0", "", "", 68, "none"},
        {"30QZ", "23.1.5.0", "", "", 68, "none"},
        {"30QZ", "22.1.4", "", "", 68, "none"},
        {"30QZ", "", "", "", 68, "none"},
        {"30QZ", "22.1.1.0", "", "", 53, "L5"},
        {"30QZ", "22.1.2.0", "", "", 53, "L5"},
        {"30QZ KOVA", "22.4.3.1", "", "", 53, "L5"},
        {"35QZ", "25.1.4.0", "", "", 68, "L4"},
        {"35QZ", "25.1.10.0", "", "", 68, "L4"},
        {"35QZ", "25.1.17.0", "", "", 68, "L4"},
        {"35QZ", "25.1.27.0", "", "", 68, "L4"},
        {"35QZ", "25.1.11.0", "", "", 68, "none"},
        {"35QZ", "25.1.3.0", "", "", 68, "none"},
        {"35QZ", "25.3.2.7", "", "", 52, "none"},
        {"35QZ", "25.3.2.7", "", "", 53, "L5"},
        {"35QZ", "25.3.2.7", "", "", 57, "L5 keys"},
        {"35QZ", "25.3.2.7", "", "", 65, "L5 set-up"},
        {"35QZ", "25.3.2.7", "", "", 66, "L5"},
        {"35кх", "25.1.5.0", "", "", 68, "L4"},
        {"30 KZ", "22.1.5.0", "", "", 68, "L4"},
        {"Planar 30", "22.1.5.0", "", "", 56, "L6"},
        {"QZ", "22.1.5.0", "", "", 56, "L6"},
        {"14кх-10", "21.0.1.0", "", "", 56, "L6"},
        {"Kivor", "", "", "", 56, "L6"},
        {"", "", "", "", 56, "L6"},
        {"", "", "", "", 55, "none"},
    };
    TDebugCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.main + " core " + c.core.toStdString() +
                     " cyclogram " + c.cyclogram.toStdString() + ", " + std::to_string(c.length) +
                     " bytes");
        TParams params;
        // The name is read as UTF-8 so the Cyrillic rows arrive as written; the main versions hold
        // only ASCII digits and dots.
        Decode(params, TPayloadBuilder(c.length),
               {QString::fromUtf8(c.name), QString::fromLatin1(c.main), c.core, c.cyclogram});
        EXPECT_EQ(LayoutThatRan(TParams{}, params), c.layout);
    }
}

// The same layouts must be chosen when the name comes from SetProductName and the versions from
// answers the codec handles before the parameter frame.
TEST(LiquidSelection, ParameterFramesReachTheExtractorWithTheCodecsNameAndVersions) {
    const auto versionAnswer = [](const TBytes& AData) {
        return TProtocol3::BuildFrame(0x03, 0x0006, AData);
    };
    const struct {
        const char* name;
        // Frames the codec handles, in order, before the parameter frame: one for 30QZ, two for
        // the L1b board and none for the unnamed case. L1b needs a core or cyclogram version,
        // which the second answer must supply.
        std::vector<TBytes> answers;
        TFixture fixture;
    } cases[] = {
        {"30QZ", {versionAnswer({22, 1, 4, 9})}, L4Fixture()},
        {"14kx-10",
         {versionAnswer({21, 0, 3, 0}), versionAnswer({1, 2, 3, 4, 0xFF, 5, 6, 7, 8})},
         L1bFixture()},
        {"", {}, L6Fixture()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture.layout);
        // LastSendPacket is static on TProtocol, so it is cleared to keep anything an earlier case
        // sent from carrying over.
        TProtocol::LastSendPacket.clear();
        TProtocol3 codec;
        codec.SetProductName(QString::fromUtf8(c.name));
        for (const TBytes& answer : c.answers)
            ASSERT_TRUE(codec.TryPackageHandle(answer));
        // Taken after the answers, so only the parameter frame's changes are compared.
        const TParams before = codec.Params();

        EXPECT_TRUE(
            codec.TryPackageHandle(TProtocol3::BuildFrame(0x02, 0x0001, c.fixture.payload)));
        c.fixture.check(codec.Params());
        EXPECT_EQ(LayoutThatRan(before, codec.Params()), c.fixture.layout);
    }
}
