/*
 * Lists every field of TParams once, as an X-macro, and uses that list to compare two whole
 * records field by field. OVRIX_PARAMS_FIELDS takes a macro F and applies it to each field name,
 * so any per-field step is written once and expanded over the whole list. ChangedFields expands
 * the list with a local macro that records the name of each field whose two values differ. A field
 * added to TParams but not to the list is never compared, while a listed name that TParams lacks
 * stops the expansion from compiling.
 */
#pragma once

#include "Protocol.Params.h"

#include <set>
#include <string>

// Every field of TParams, for tests that compare whole records.
// clang-format off
#define OVRIX_PARAMS_FIELDS(F)                                                                     \
    F(ADCResult0) F(ADCResult1) F(ADCResult2) F(ADCResult3) F(ADCResult4) F(ADCResult5)             \
    F(ADCResult6) F(ADCResult7) F(ADCResult8) F(ADCResult9) F(ADCResultNDriverPlug) F(ADCCurrent)   \
    F(AirTemperature) F(AirTemperatureSetPoint) F(Amplitude) F(AssemblyCU) F(AssemblyDevice)        \
    F(ActuatorStateValue) F(ActuatorType) F(ActuatorValue) F(AutoEngineState) F(BleAdapterMode)     \
    F(BleAdapterState) F(BleState) F(BlinkCode) F(BlinkCodeNum) F(ButtonPressed) F(ButtonState)     \
    F(CanTAir) F(CaseBreakNum) F(CaseLimit) F(CaseMinimum) F(CaseOverheatBorder)                    \
    F(CasePowerGoingDownTimer) F(CaseTemperature) F(CaseTemperatureDifference)                      \
    F(CaseTemperatureDifference15s) F(CodeGPRS) F(ConnectFlag) F(CPUTemperature) F(Current)         \
    F(CurrentFlameDT10s) F(CurrentFlameDT15s) F(CurrentOverheatBorderDT) F(CurrentOverheatDT)       \
    F(DopogStartStopF) F(ElementEnableF) F(ElementOn) F(EngineStarted) F(EngineStartedF)            \
    F(ErrorBlinkCode) F(ErrorByte1) F(ErrorByte2) F(ErrorByte3) F(ErrorByte4) F(ErrorByte5)         \
    F(ErrorCode) F(ErrorCodeLink) F(ErrorKovaCode) F(ExternalTemperature) F(FanErrorCount)          \
    F(FanPWM) F(FanSpeed) F(FanSpeedCountIntOut) F(FanSpeedMeasuredStand) F(FanSpeedSetPoint)       \
    F(Flame10sAgo) F(FlameBorder) F(FlameBreakBorder) F(FlameBreakNum) F(FlameBrealCnt)             \
    F(FlameDTPause) F(FlameDT10sBorder) F(FlameDT15sBorder) F(FlameDT25s) F(FlameDT25sBorder)       \
    F(FlameDownPause) F(FlameExistsF) F(FlameLimit) F(FlameMinOnIgnition) F(FlameMinimum)           \
    F(FlameMode) F(FlamePowerGoingDownTimer) F(FlameTemperature) F(FlameValue) F(FPFrequency)       \
    F(FPFrequencyCLC) F(FPFrequencyRLZ) F(FPImpulse) F(FPNTicks) F(FPPeriod) F(FPPeriodH)           \
    F(FPPeriodL) F(FuelPumpFrequency) F(FuelPumpState) F(FuelValveState) F(GlowPlugImpulse)         \
    F(GlowPlugPercentage) F(GsmLevel) F(GsmMode) F(HeaterDifferenceTemperatureIgnitionOrigin)       \
    F(HeaterDifferenceTemperatureIgnitionWarmUp) F(HeaterEconomyState_F) F(HeaterEngineStarted_F)   \
    F(HeaterEngineState) F(HeaterOperatingMode) F(HeaterTemperatureSetPointOrigin)                  \
    F(HeaterTemperatureSetPointWarmUp) F(HeaterWarmUpMode) F(HeState) F(IdCU) F(IdDevice) F(Ind)    \
    F(InletAirTemperature) F(KeyDogrev) F(KeyEconom) F(KeyHeaterState_F) F(KeyIsOnF) F(KeyPump)     \
    F(KeyPumpState) F(KeyStart) F(KeyWarmUp) F(KeyWarmUpStartF) F(KeyWarmUpStopF)                   \
    F(LiquidTemperature) F(LiquidTemperature10sAgo) F(MacAddress) F(MemoryChipState) F(Mode)        \
    F(ModeOperationTime) F(ModePanel) F(OutletAirTemperature) F(OutletTemperature) F(OverheatCnt)   \
    F(OverheatLowIn) F(OverheatTemperature) F(OverheatTemperature10sAgo) F(PlateTemperature)        \
    F(PLCurrentPeriod) F(PLPeriod) F(PMPImpulse) F(PMPMode) F(PMPPause) F(PMPU) F(Power)            \
    F(PowerRegulatorCount) F(PowerRelized) F(PowerSetpoint) F(Pressure) F(PressurePascal)           \
    F(ProductCodeAsci) F(PumpState) F(RLRelayState) F(RLTOff) F(RLTOn) F(RodTemperature)            \
    F(SetupMode) F(SetDTFlame) F(SetDTimeFlame) F(SigCount) F(SigImpCount) F(SigMatch)              \
    F(SignalInput1Value) F(SignalInput2Value) F(SignalInputCounter) F(SigRunF) F(SimBalance)        \
    F(SimState) F(SNChamber) F(SNTCabin) F(SNFanCurrent) F(SNFlame) F(SNFlameCalibrationValue)      \
    F(SNFrameCalibatation) F(SNFrameCalibrationValue) F(SNTIn) F(SNTRodTC)                          \
    F(SNTRodTCCalibrationValue) F(SNVoltageLoLoFan) F(SNPurposeCalibrationValue)                    \
    F(SparkPlugPercentage) F(SparkState) F(SPDT) F(SPDT10s) F(SPDT15s) F(SPDTFlame) F(SPDTLiquid)   \
    F(SPDTOverheat) F(Stage) F(StageOperationTime) F(StartCommandF) F(StartedBy) F(Status)          \
    F(StatusString) F(STDTTLowToIgn) F(STDOWN0) F(STDOWN1) F(STDOWN2) F(STDOWN3) F(STDOWN4)         \
    F(STDOWN5) F(STDOWN6) F(STDOWN7) F(STTHeatToWait) F(STTHigh) F(STTHighToMiddle) F(STTLow)       \
    F(STTLowHeat) F(STTLowToWait) F(STTLowWarmUp) F(STTMiddleToLow) F(STTWaitToIgnition) F(STUP0)   \
    F(STUP1) F(STUP2) F(STUP3) F(STUP4) F(STUP5) F(STUP6) F(STUP7) F(StopCommandF) F(TBorder)       \
    F(TC1Purpose) F(TC2Purpose) F(TestMode) F(TIgn) F(TLim) F(TPanelCounter) F(TSetHeater)          \
    F(TSetPoint) F(TSetWarmUp) F(TotalOperationTime) F(TS1Purpose) F(TS2Purpose) F(TS3Purpose)      \
    F(UnrestrictedWorkTimeF) F(Value) F(Values) F(ValveState) F(VentilationInStandBy) F(Version)    \
    F(VersionBoot) F(VersionChipAsci) F(VersionCore) F(VersionCyclogram) F(Voltage)                 \
    F(WaitModeIsAllowed) F(WarningCode) F(WarmUpModeSettedF) F(WarmingUPF) F(WDT) F(WorkMode)       \
    F(WorkModeBy) F(WorkOperationTime) F(X)
// clang-format on

// The names of the fields whose values differ between ABefore and AAfter.
inline std::set<std::string> ChangedFields(const TParams& ABefore, const TParams& AAfter) {
    // A std::set keeps the names sorted and unique, so a test can compare the result with an
    // expected set whatever the order of the list. A name listed twice still gives one entry, and
    // an empty set means every listed field compared equal.
    std::set<std::string> changed;
// Written as !(a == b) so that each field type needs only operator==, not operator!=. #Field
// stringizes the name: F(Voltage) becomes a check of ABefore.Voltage against AAfter.Voltage that
// inserts "Voltage". The trailing semicolon lets the expansions follow one another as separate
// statements.
#define OVRIX_COMPARE_FIELD(Field)                                                                 \
    if (!(ABefore.Field == AAfter.Field))                                                          \
        changed.insert(#Field);
    // Expands to one if-statement per listed field. The helper macro is undefined right after, so
    // its name stays out of every file that includes this header.
    OVRIX_PARAMS_FIELDS(OVRIX_COMPARE_FIELD)
#undef OVRIX_COMPARE_FIELD
    return changed;
}
