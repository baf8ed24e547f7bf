/*
 * Simulates a heater as a state machine driven by one call to Step per simulated second.
 * StartHeater, StopHeater, StartWaterPump, RemoveLock and RaiseFault only change the phase or
 * record a request, and Step acts on them. Each Step counts time, locks the heater on a pending
 * fault, runs the current phase (start-up table, running power control, waiting while hot,
 * blowdown, lock), then UpdatePhysics recomputes flame, valve, spark, pump, temperatures, fan and
 * voltage from that state. Payload writes the current state into a fixed-size byte layout chosen
 * by the product's layout. Failure flags parsed from comma-separated names change timing and
 * outcome.
 */
#include "HeaterModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Coolant cools toward this temperature when there is no flame.
constexpr double Ambient = 18.0;
// Power is cut back as the coolant nears this; the heater waits above 85 and starts again below
// 65. It is also written to payload byte 61.
constexpr double SetPoint = 80.0;

// One step of the start-up: stage, mode and how many seconds it lasts, for each status table.
struct TStartStep {
    int Stage;
    int Mode;
    int Seconds;
};

// Liquid heaters: diagnostics, fan start, preparation, glow, two ignitions, chamber warm-up.
constexpr std::array<TStartStep, 7> LiquidStart{
    {{1, 0, 2}, {1, 1, 2}, {2, 7, 2}, {2, 0, 3}, {2, 1, 3}, {2, 3, 3}, {2, 4, 3}}};

// Air heaters: blow-through, glow, two ignitions, chamber warm-up.
constexpr std::array<TStartStep, 5> AirStart{
    {{1, 0, 2}, {2, 0, 3}, {2, 2, 3}, {2, 3, 3}, {2, 4, 3}}};

// Keeps only the low 8 bits, so 300 is written as 44; AAt must lie inside AData.
void PutByte(TBytes& AData, std::size_t AAt, int AValue) {
    AData[AAt] = static_cast<std::uint8_t>(AValue & 0xFF);
}

// Big-endian: 850 is written as 0x03, 0x52.
void PutWord(TBytes& AData, std::size_t AAt, int AValue) {
    PutByte(AData, AAt, AValue >> 8);
    PutByte(AData, AAt + 1, AValue);
}

// Three bytes, high first; bits above the 24th are dropped.
void Put3(TBytes& AData, std::size_t AAt, int AValue) {
    PutByte(AData, AAt, AValue >> 16);
    PutWord(AData, AAt + 1, AValue);
}

// Four bytes, high first.
void Put4(TBytes& AData, std::size_t AAt, int AValue) {
    PutWord(AData, AAt, AValue >> 16);
    PutWord(AData, AAt + 2, AValue);
}

// Air heaters count their power in ten levels that skip 60 %: 0, 10 ... 50, 70 ... 100 % are
// levels 0 to 9.
int AirPowerLevel(int APowerPercent) {
    // 70 % gives 6, 100 % gives 9, and 60 % gives 5 like 50 %.
    const int tens = APowerPercent / 10;
    return tens > 6 ? tens - 1 : std::min(tens, 5);
}

} // namespace

namespace {

// Pairs a failure name with the flag it sets; Parse sets that flag through the member pointer.
struct TFailureName {
    const char* Name;
    bool THeaterFailures::*Flag;
};

// Also sets the order of Names; fault-in-operation is handled apart because it sets a fault code
// instead of a flag.
constexpr TFailureName FailureNames[] = {
    {"slow-ignition", &THeaterFailures::SlowIgnition},
    {"no-flame", &THeaterFailures::NoFlame},
    {"flame-out", &THeaterFailures::FlameOut},
    {"overheat", &THeaterFailures::Overheat},
    {"low-voltage", &THeaterFailures::LowVoltage},
    {"fan-tolerance", &THeaterFailures::FanOutOfTolerance},
};

// The fault a heater in operation raises with "fault-in-operation": a pump fault.
constexpr int OperationFaultCode = 14;

} // namespace

// The six table names in table order, then fault-in-operation.
QStringList THeaterFailures::Names() {
    QStringList names;
    for (const TFailureName& failure : FailureNames)
        names << QString::fromLatin1(failure.Name);
    names << QStringLiteral("fault-in-operation");
    return names;
}

// Splits on commas, drops empty parts and trims each name; names must match exactly, including
// case. One unknown name refuses the whole text, an empty text turns every failure off, and a
// repeated name does nothing more. "no-flame, overheat" sets NoFlame and Overheat.
std::optional<THeaterFailures> THeaterFailures::Parse(const QString& AText) {
    THeaterFailures failures;
    for (const QString& part : AText.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        bool known = false;
        for (const TFailureName& failure : FailureNames)
            if (name == QLatin1String(failure.Name)) {
                failures.*failure.Flag = true;
                known = true;
            }
        if (name == QLatin1String("fault-in-operation")) {
            failures.FaultInOperation = OperationFaultCode;
            known = true;
        }
        if (!known)
            return std::nullopt;
    }
    return failures;
}

// Built once on first call and never changed, so pointers from FindProduct stay valid.
const std::vector<TSimProduct>& THeaterModel::Products() {
    // Eight version bytes: the fifth is 255 where only four numbers name the firmware, the sixth
    // to eighth are the software date (day, month, year since 2000).
    static const std::vector<TSimProduct> products{
        {"30qz",
         "30QZ liquid heater, GigaDevice drivers (layout L4)",
         {22, 3, 5, 7, 255, 14, 11, 26},
         TSimLayout::L4},
        {"35qz",
         "35QZ liquid heater, GigaDevice drivers (layout L4)",
         {25, 1, 9, 2, 255, 3, 9, 25},
         TSimLayout::L4},
        {"30qz-pic",
         "30QZ liquid heater, PIC drivers (layout L5)",
         {22, 1, 2, 4, 255, 3, 6, 24},
         TSimLayout::L5},
        {"ventar-2r",
         "air heater of the 2R family (layout V4); its firmware version names no product the "
         "program knows, so the program decodes these packets only under an air heater's name",
         {31, 2, 1, 5},
         TSimLayout::V4},
    };
    return products;
}

// Keys match without regard to case, so "30QZ" finds 30qz; the first match wins and an unknown key
// gives nullptr.
const TSimProduct* THeaterModel::FindProduct(const QString& AKey) {
    for (const TSimProduct& product : Products())
        if (product.Key.compare(AKey, Qt::CaseInsensitive) == 0)
            return &product;
    return nullptr;
}

// The seed drives the voltage noise; two models with the same seed and the same calls give the
// same voltages.
THeaterModel::THeaterModel(const TSimProduct& AProduct, std::uint32_t ASeed)
    : FProduct(AProduct), FRandom(ASeed) {}

// Restarts the phase clock; SetMode resets the stage and mode clocks only when those change.
void THeaterModel::Enter(TPhase APhase, int AStage, int AMode) {
    FPhase = APhase;
    FPhaseTime = 0;
    SetMode(AStage, AMode);
}

// A new stage resets both clocks, a new mode in the same stage only the mode clock: going from (3,
// 10) to (3, 7) resets FModeTime alone.
void THeaterModel::SetMode(int AStage, int AMode) {
    if (AStage != FStage)
        FStageTime = 0;
    if (AStage != FStage || AMode != FMode)
        FModeTime = 0;
    FStage = AStage;
    FMode = AMode;
}

// Ignored outside stand-by; a locked heater must have its lock removed first.
void THeaterModel::StartHeater() {
    if (FPhase != TPhase::StandBy)
        return;
    FStartStep = 0;
    const TStartStep& first = FProduct.Layout == TSimLayout::V4 ? AirStart[0] : LiquidStart[0];
    Enter(TPhase::Starting, first.Stage, first.Mode);
}

// The pump request is cleared even when the phase ignores the stop; running, starting and waiting
// phases go to blowdown.
void THeaterModel::StopHeater() {
    // A stop switches off a pump that runs on its own in stand-by too.
    FPumpRequested = false;
    if (FPhase == TPhase::StandBy || FPhase == TPhase::Blowdown || FPhase == TPhase::Locked)
        return;
    Enter(TPhase::Blowdown, 4, 0);
}

void THeaterModel::StartWaterPump() {
    FPumpRequested = true;
}

// Clears the code and any pending fault in every phase, but only a locked heater returns to
// stand-by.
void THeaterModel::RemoveLock() {
    FErrorCode = 0;
    FPendingFault = 0;
    if (FPhase == TPhase::Locked)
        Enter(TPhase::StandBy, 0, 1);
}

// Only records the code; the next Step applies it, and a later call before then replaces it.
void THeaterModel::RaiseFault(int ACode) {
    FPendingFault = ACode;
}

// 70 % gives mode 7, 100 % gives mode 10.
int THeaterModel::OperationMode(int APowerPercent) const {
    // Liquid heaters name the power level by mode 0..10; air heaters carry it separately.
    if (FProduct.Layout == TSimLayout::V4)
        return 0;
    return APowerPercent / 10;
}

// Each table entry lasts its Seconds in steps: the liquid start-up reaches operation on the 18th
// step and the air one on the 14th, four times that with slow ignition. After the last entry,
// no-flame raises fault 13 while the phase stays Starting; the next Step locks the heater before
// StepStarting can read past the table.
void THeaterModel::StepStarting() {
    const bool air = FProduct.Layout == TSimLayout::V4;
    const int count =
        air ? static_cast<int>(AirStart.size()) : static_cast<int>(LiquidStart.size());
    const TStartStep& step = air ? AirStart[FStartStep] : LiquidStart[FStartStep];
    if (FPhaseTime < step.Seconds * (FFailures.SlowIgnition ? 4 : 1))
        return;
    FPhaseTime = 0;
    if (++FStartStep < count) {
        const TStartStep& next = air ? AirStart[FStartStep] : LiquidStart[FStartStep];
        SetMode(next.Stage, next.Mode);
        return;
    }
    if (FFailures.NoFlame) {
        RaiseFault(13);
        return;
    }
    FPowerPercent = 100;
    FRunningTime = 0;
    FOverheatExtra = 0;
    Enter(TPhase::Running, 3, OperationMode(FPowerPercent));
}

void THeaterModel::StepRunning() {
    // The power steps down as the coolant approaches its set point.
    const double gap = SetPoint - FCoolant;
    // Coolant 72 leaves a gap of 8, so power is 50 %; at 80 to 85 the heater keeps running at 0 %.
    const int power = gap > 20 ? 100 : gap > 10 ? 70 : gap > 4 ? 50 : gap > 0 ? 20 : 0;
    // Above 85 it stops burning and waits, with mode 5 for air heaters and 29 for liquid ones.
    if (FCoolant > SetPoint + 5) {
        FPowerPercent = 0;
        Enter(TPhase::WaitingHot, 3, FProduct.Layout == TSimLayout::V4 ? 5 : 29);
        return;
    }
    FPowerPercent = power;
    SetMode(3, OperationMode(power));
}

// Clocks advance first, then a pending fault locks the heater, then the phase logic, then the
// physics. A fault raised during the phase logic is applied on the following step, so
// fault-in-operation locks on the 11th running step.
void THeaterModel::Step() {
    ++FWorkTime;
    ++FStageTime;
    ++FModeTime;
    ++FPhaseTime;

    if (FPendingFault != 0 && FPhase != TPhase::Locked) {
        FErrorCode = FPendingFault;
        FPendingFault = 0;
        FPowerPercent = 0;
        Enter(TPhase::Locked, 4, FProduct.Layout == TSimLayout::V4 ? 2 : 1);
    }

    switch (FPhase) {
    case TPhase::StandBy:
        break;
    case TPhase::Starting:
        StepStarting();
        break;
    case TPhase::Running:
        ++FTotalTime;
        ++FRunningTime;
        // Grows by 2 per running step up to 120, reached after 60 steps; it only raises the
        // temperature reported in payload byte 20, not the coolant.
        if (FFailures.Overheat)
            FOverheatExtra = std::min(FOverheatExtra + 2, 120.0);
        if (FFailures.FaultInOperation != 0 && FRunningTime == 10)
            RaiseFault(FFailures.FaultInOperation);
        if (FFailures.FlameOut && FRunningTime == 16)
            RaiseFault(8);
        StepRunning();
        break;
    case TPhase::WaitingHot:
        ++FTotalTime;
        // Below 65 the heater runs the whole start-up again.
        if (FCoolant < SetPoint - 15) {
            FStartStep = 0;
            const TStartStep& first =
                FProduct.Layout == TSimLayout::V4 ? AirStart[0] : LiquidStart[0];
            Enter(TPhase::Starting, first.Stage, first.Mode);
        }
        break;
    case TPhase::Blowdown:
        // Blowdown lasts at least 8 steps and ends only once the flame temperature is under 100.
        if (FPhaseTime >= 8 && FFlameTemperature < 100)
            Enter(TPhase::StandBy, 0, 1);
        break;
    case TPhase::Locked:
        // A fault recorded while locked replaces the shown code.
        if (FPendingFault != 0) {
            FErrorCode = FPendingFault;
            FPendingFault = 0;
        }
        break;
    }
    UpdatePhysics();
}

void THeaterModel::UpdatePhysics() {
    // Liquid heaters ignite in stage 2 modes 1, 3 and 4, air heaters in modes 2, 3 and 4. Flame
    // needs one step in the phase, and each start step resets the phase clock, so it comes one
    // step after each new start step.
    const bool igniting = FPhase == TPhase::Starting && FStage == 2 && FMode != 7 && FMode != 0;
    FFlame = (FPhase == TPhase::Running || (igniting && FPhaseTime >= 1)) &&
             !FFailures.NoFlame && !(FFailures.FlameOut && FRunningTime >= 10);
    FFuelValve = FFlame || igniting;
    FSpark = FPhase == TPhase::Starting && FStage == 2 && (FMode == 0 || FMode == 1 || FMode == 2)
                 ? 80
                 : 0;
    // The pump runs in every phase except stand-by and lock unless it was requested.
    FPumpOn = FPumpRequested || FPhase == TPhase::Running || FPhase == TPhase::WaitingHot ||
              FPhase == TPhase::Blowdown || FPhase == TPhase::Starting;

    // At 100 % the flame adds 1.85 per step and 1 % of the excess over ambient is lost: coolant 50
    // becomes 51.53.
    const double heat = FFlame ? 0.25 + FPowerPercent / 100.0 * 1.6 : 0.0;
    FCoolant += heat - (FCoolant - Ambient) * 0.01;
    // The flame temperature closes 30 % of the gap to 700 at full power, or to the coolant without
    // flame.
    const double flameTarget = FFlame ? 250.0 + 4.5 * FPowerPercent : FCoolant;
    FFlameTemperature += (flameTarget - FFlameTemperature) * 0.3;

    switch (FPhase) {
    case TPhase::StandBy:
        FFanSetPoint = 0;
        break;
    case TPhase::Starting:
        FFanSetPoint = FStage == 1 ? 40 : 30;
        break;
    case TPhase::Running:
        // 90 at full power, 42 at 20 %.
        FFanSetPoint = 30 + FPowerPercent * 6 / 10;
        break;
    case TPhase::WaitingHot:
        FFanSetPoint = 0;
        break;
    case TPhase::Blowdown:
    case TPhase::Locked:
        // The fan blows for the first 20 steps of blowdown or lock.
        FFanSetPoint = FPhaseTime < 20 ? 70 : 0;
        break;
    }
    // The tolerance failure acts only in operation: a set point of 90 gives 67.
    const int fanTarget = FFailures.FanOutOfTolerance && FPhase == TPhase::Running
                              ? FFanSetPoint * 3 / 4
                              : FFanSetPoint;
    // The speed closes half the gap each step and snaps to the target once within 1.
    FFanSpeed += (fanTarget - FFanSpeed) / 2;
    if (std::abs(fanTarget - FFanSpeed) <= 1)
        FFanSpeed = fanTarget;

    std::normal_distribution<double> noise(0.0, 0.05);
    const double load = (FFanSpeed > 0 ? 0.15 : 0.0) + (FSpark > 0 ? 0.35 : 0.0);
    // 24.2 V, or 20.5 V with low voltage, less 0.15 while the fan turns and 0.35 while sparking,
    // plus noise with a standard deviation of 0.05; running without spark gives about 24.05.
    FVoltage = (FFailures.LowVoltage ? 20.5 : 24.2) - load + noise(FRandom);
}

// Bytes 0 to 12, common to every layout.
void THeaterModel::PutHeader(TBytes& AData) const {
    PutByte(AData, 0, FStage);
    PutByte(AData, 1, FMode);
    Put3(AData, 2, FWorkTime);
    Put3(AData, 5, FStageTime);
    Put3(AData, 8, FModeTime);
    PutByte(AData, 11, FFanSetPoint);
    PutByte(AData, 12, FFanSpeed);
}

void THeaterModel::PutLiquidCommon(TBytes& AData) const {
    // The two liquid layouts share the header, the actuators, the temperatures, the supply
    // voltage in tenths, six ADC channels, the fault code and the total operating time.
    const int coolant = static_cast<int>(std::lround(FCoolant));
    PutHeader(AData);
    PutByte(AData, 13, FSpark);
    PutByte(AData, 14, FFuelValve);
    PutByte(AData, 15, FPumpOn);
    PutWord(AData, 17, static_cast<int>(std::lround(FFlameTemperature)));
    // Byte 20 adds the overheat extra, so only that reading climbs during an overheat.
    PutByte(AData, 19, coolant);
    PutByte(AData, 20, coolant + 3 + static_cast<int>(FOverheatExtra));
    PutByte(AData, 21, coolant + 1);
    PutWord(AData, 22, static_cast<int>(std::lround(FVoltage * 10)));
    PutByte(AData, 25, FFlame);
    // With coolant 70 the six channels read 570, 607, 644, 681, 718 and 755.
    for (int i = 0; i < 6; ++i)
        PutWord(AData, 26 + 2 * static_cast<std::size_t>(i), 500 + 37 * i + coolant);
    PutByte(AData, 38, FErrorCode);
    Put4(AData, 49, FTotalTime);
    PutByte(AData, 53, FPhase != TPhase::StandBy);
    PutByte(AData, 54, FPumpRequested);
    PutByte(AData, 61, static_cast<int>(SetPoint));
    PutByte(AData, 62, 60);
}

// Each layout starts from zeros at its own size, 68 bytes for L4 and 65 for L5 and V4, so every
// byte not written stays 0.
TBytes THeaterModel::Payload() const {
    TBytes data;
    switch (FProduct.Layout) {
    case TSimLayout::L4:
        data.assign(68, 0);
        PutLiquidCommon(data);
        PutByte(data, 16, 1);
        PutWord(data, 47, FPumpOn ? 850 : 0);
        PutWord(data, 59, FFanSetPoint * 10);
        PutByte(data, 63, 5);
        PutByte(data, 64, 10);
        break;
    case TSimLayout::L5:
        data.assign(65, 0);
        PutLiquidCommon(data);
        PutWord(data, 47, FFanSpeed > 0 ? 1200 : 0);
        PutByte(data, 59, FPhase == TPhase::Starting);
        PutByte(data, 60, FPhase == TPhase::Blowdown);
        PutByte(data, 63, 70);
        PutByte(data, 64, 60);
        break;
    case TSimLayout::V4: {
        // Air heaters report the simulated coolant temperature as their air temperature.
        const int air = static_cast<int>(std::lround(FCoolant));
        data.assign(65, 0);
        PutHeader(data);
        PutWord(data, 15, FFuelValve ? 400 : 0);
        PutWord(data, 17, FFuelValve ? 420 : 0);
        PutByte(data, 19, FSpark);
        PutWord(data, 22, air + 4);
        PutByte(data, 26, air + 2);
        PutWord(data, 27, static_cast<int>(std::lround(FVoltage * 10)));
        for (int i = 0; i < 7; ++i)
            PutWord(data, 31 + 2 * static_cast<std::size_t>(i), 600 + 29 * i + air);
        PutByte(data, 49, FErrorCode);
        PutWord(data, 51, 120);
        PutWord(data, 53, static_cast<int>(std::lround(FFlameTemperature)));
        // Both bytes carry the power level: 70 % is written as 6.
        PutByte(data, 60, AirPowerLevel(FPowerPercent));
        PutByte(data, 61, AirPowerLevel(FPowerPercent));
        PutByte(data, 64, air);
        break;
    }
    }
    return data;
}
