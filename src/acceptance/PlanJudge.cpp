/*
 * Judges a test plan step by step against heater parameter rows, either live, sending commands to
 * the heater, or while replaying a log. The constructor builds a result with named checks for each
 * plan step. Rows come in through Feed and the passing of time through Tick, and both return a
 * TJudgeCommand that the caller must send to the heater. Enter and Next walk the steps in order,
 * JudgeRow and JudgeHold judge each row, and Violate records the first failure of a check. A
 * dangerous failure ends the run through FailAndStop. In live mode the run finishes only once a
 * row shows the heater at rest or SafetyStopLimit runs out; EndOfRows closes a replay.
 */
#include "PlanJudge.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QString Num(double AValue) {
    return PlanNumber(AValue);
}

// Example: 30 gives "≤ 30 с".
QString Within(double ASeconds) {
    return QStringLiteral("≤ %1 с").arg(Num(ASeconds));
}

// Danger marks checks whose first failure makes Violate return true, which stops the run at once.
TCheckResult MakeCheck(const QString& AName, const QString& ALimits, const QString& AUnit,
                       bool ADanger) {
    TCheckResult check;
    check.Name = AName;
    check.Limits = ALimits;
    check.Unit = AUnit;
    check.Danger = ADanger;
    return check;
}

// Check() finds checks by these names, so names within one step must stay distinct.
const QString StreamCheck = QStringLiteral("Данные от изделия");
const QString ReachCheck = QStringLiteral("Выход на режим");
const QString FaultCheck = QStringLiteral("Коды неисправности");
const QString StageCheck = QStringLiteral("Режим работы");
const QString CoolantCheck = QStringLiteral("Температура ОЖ");
const QString WarmUpCheck = QStringLiteral("Прогрев");
const QString VoltageCheck = QStringLiteral("Напряжение питания");
const QString FanCheck = QStringLiteral("Обороты вентилятора");
const QString FlameCheck = QStringLiteral("Индикатор пламени");
const QString OverheatCheck = QStringLiteral("Перегрев − ОЖ");
const QString PumpOnCheck = QStringLiteral("Насос включён");
const QString PumpOffCheck = QStringLiteral("Насос выключен");
const QString BlowdownCheck = QStringLiteral("Продувка");
const QString StandByCheck = QStringLiteral("Ожидание");
const QString FanStopCheck = QStringLiteral("Вентилятор остановлен");

// A stop the heater may not have heard is sent again this often while it still runs.
constexpr double StopRepeat = 5;
// A stop sent right after a start: a packet this much later shows what the heater made of both.
constexpr double StopSettle = 3;

} // namespace

// Rounds to one decimal place. A whole result is shown without decimals, anything else with a
// Russian decimal comma. Example: 2.96 rounds to 3.0 and gives "3"; 2.94 gives "2,9".
QString PlanNumber(double AValue) {
    const double rounded = std::round(AValue * 10) / 10;
    if (std::abs(rounded - std::round(rounded)) < 1e-9)
        return QString::number(static_cast<qint64>(std::round(rounded)));
    return QLocale(QLocale::Russian).toString(rounded, 'f', 1);
}

// Shows a dash while nothing has been measured and one value when Min equals Max. Otherwise it
// shows a range, for example Min 1.2 and Max 3 with unit "с" give "1,2 … 3 с".
QString TCheckResult::MeasuredText() const {
    if (!Min || !Max)
        return QStringLiteral("—");
    QString text = *Min == *Max ? PlanNumber(*Min)
                                : QStringLiteral("%1 … %2").arg(PlanNumber(*Min), PlanNumber(*Max));
    if (!Unit.isEmpty())
        text += QStringLiteral(" ") + Unit;
    return text;
}

// Each measurement widens the range, so Min and Max hold the extremes over every row measured.
void TCheckResult::Measure(double AValue) {
    Min = Min ? std::min(*Min, AValue) : AValue;
    Max = Max ? std::max(*Max, AValue) : AValue;
}

// Each plan step gets its result with its checks up front, so the judging code finds checks by
// name. A Hold step's optional checks are added only when the plan gives their limit. The optional
// limits are therefore set whenever JudgeHold finds the check.
TPlanJudge::TPlanJudge(const TTestPlan& APlan, TMode AMode) : FPlan(APlan), FMode(AMode) {
    for (const TPlanStep& step : FPlan.Steps) {
        TStepResult result;
        result.Step = step;
        QString faults = QStringLiteral("нет");
        if (!step.AllowedFaults.empty()) {
            QStringList codes;
            for (int code : step.AllowedFaults)
                codes << QString::number(code);
            faults += QStringLiteral(", кроме ") + codes.join(QStringLiteral(", "));
        }
        auto& checks = result.Checks;
        switch (step.Kind) {
        case TPlanStepKind::WaitStream:
            checks.push_back(MakeCheck(StreamCheck, Within(step.Within), QStringLiteral("с"), false));
            break;
        case TPlanStepKind::Start:
            // Failing to reach operation and a forbidden fault are both dangerous, so either one
            // stops the run.
            checks.push_back(MakeCheck(ReachCheck,
                                       QStringLiteral("стадия 3 ") + Within(step.Within),
                                       QStringLiteral("с"), true));
            checks.push_back(MakeCheck(FaultCheck, faults, QString(), true));
            break;
        case TPlanStepKind::Hold:
            checks.push_back(MakeCheck(StageCheck,
                                       QStringLiteral("стадия 3 в течение %1 с")
                                           .arg(Num(step.Duration)),
                                       QStringLiteral("с"), false));
            if (step.Coolant)
                checks.push_back(MakeCheck(CoolantCheck,
                                           QStringLiteral("%1…%2 °C после %3 с")
                                               .arg(Num(step.Coolant->Min),
                                                    Num(step.Coolant->Max), Num(step.WarmUp)),
                                           QStringLiteral("°C"), false));
            if (step.WarmUpRise)
                checks.push_back(MakeCheck(WarmUpCheck,
                                           QStringLiteral("≥ %1 °C/мин за %2 с")
                                               .arg(Num(*step.WarmUpRise), Num(step.WarmUp)),
                                           QStringLiteral("°C/мин"), false));
            if (step.Voltage)
                checks.push_back(MakeCheck(VoltageCheck,
                                           QStringLiteral("%1…%2 В")
                                               .arg(Num(step.Voltage->Min),
                                                    Num(step.Voltage->Max)),
                                           QStringLiteral("В"), false));
            if (step.FanTolerance)
                checks.push_back(MakeCheck(FanCheck,
                                           QStringLiteral("±%1 % от заданных через %2 с")
                                               .arg(Num(*step.FanTolerance),
                                                    Num(step.FanSettle)),
                                           QStringLiteral("%"), false));
            if (step.FlameAbove)
                checks.push_back(MakeCheck(FlameCheck,
                                           QStringLiteral("> %1 °C").arg(Num(*step.FlameAbove)),
                                           QStringLiteral("°C"), true));
            if (step.OverheatMargin)
                checks.push_back(MakeCheck(OverheatCheck,
                                           QStringLiteral("≤ %1 °C").arg(Num(*step.OverheatMargin)),
                                           QStringLiteral("°C"), true));
            // Every Hold step gets a fault check, whatever optional checks it has.
            checks.push_back(MakeCheck(FaultCheck, faults, QString(), true));
            break;
        case TPlanStepKind::PumpOn:
            checks.push_back(MakeCheck(PumpOnCheck, Within(step.Within), QStringLiteral("с"), false));
            break;
        case TPlanStepKind::PumpOff:
            checks.push_back(MakeCheck(PumpOffCheck, Within(step.Within), QStringLiteral("с"), false));
            break;
        case TPlanStepKind::Stop:
            checks.push_back(MakeCheck(BlowdownCheck, QStringLiteral("стадия 4"), QString(), false));
            checks.push_back(MakeCheck(StandByCheck, QStringLiteral("стадия 0 ") + Within(step.Within),
                                       QStringLiteral("с"), false));
            checks.push_back(MakeCheck(FanStopCheck, QStringLiteral("0 в ожидании"),
                                       QString(), false));
            break;
        }
        FSteps.push_back(result);
    }
}

// Stand-by counts as at rest. So does a heater locked in stage 4 with the fan stopped, no flame
// and a fault code. Example: stage 4, fan 0, no flame, code 13 is at rest, while the same row with
// code 0 is still blowing down.
bool TPlanJudge::AtRest(const TDeviceLogRecord& ARecord) {
    return ARecord.Stage == 0 ||
           (ARecord.Stage == 4 && ARecord.FanSpeed == 0 && ARecord.FlameExists == 0 &&
            ARecord.ErrorCode != 0);
}

// Returns the first check with the name, or null when the step has none.
TCheckResult* TPlanJudge::Check(TStepResult& AStep, const QString& AName) {
    for (TCheckResult& check : AStep.Checks)
        if (check.Name == AName)
            return &check;
    return nullptr;
}

// Code 0 is always allowed. Any other code is allowed only when the first step lists it, and that
// one list applies to every step. An empty plan allows no codes.
bool TPlanJudge::FaultAllowed(int ACode) const {
    if (ACode == 0)
        return true;
    const auto& allowed = FPlan.Steps.empty() ? std::vector<int>{} : FPlan.Steps.front().AllowedFaults;
    return std::find(allowed.begin(), allowed.end(), ACode) != allowed.end();
}

// Only the first violation is recorded. Later ones return false, so a dangerous check can trigger
// a stop only once.
bool TPlanJudge::Violate(TCheckResult& ACheck, double ASeconds, const QString& ANote) {
    if (ACheck.State == TCheckState::Failed)
        return false;
    ACheck.State = TCheckState::Failed;
    ACheck.FirstViolation = ASeconds;
    ACheck.Note = ANote;
    return ACheck.Danger;
}

// Checks still pending pass. The step fails when any check failed, passes when at least one check
// was judged, and is NotJudged when none were.
void TPlanJudge::Close(TStepResult& AStep, double ASeconds) {
    AStep.Ended = ASeconds;
    bool failed = false;
    bool judged = false;
    for (TCheckResult& check : AStep.Checks) {
        if (check.State == TCheckState::Pending)
            check.State = TCheckState::Passed;
        failed = failed || check.State == TCheckState::Failed;
        judged = judged || check.State != TCheckState::NotJudged;
    }
    AStep.State = failed  ? TStepState::Failed
                  : judged ? TStepState::Passed
                           : TStepState::NotJudged;
}

// No current step is reported while the closing stop runs or after the run has finished.
std::optional<std::size_t> TPlanJudge::Current() const {
    return FFinished || FStopping ? std::nullopt : FCurrent;
}

// A Hold step counts down its Duration and every other step its Within, both from when the step
// started. Example: a Hold of 600 s started at 100 has 450 s left at 250. The result never goes
// below 0.
std::optional<double> TPlanJudge::Remaining(double ASeconds) const {
    if (!Current())
        return std::nullopt;
    const TStepResult& step = FSteps[*FCurrent];
    if (!step.Started)
        return std::nullopt;
    const double limit =
        step.Step.Kind == TPlanStepKind::Hold ? step.Step.Duration : step.Step.Within;
    return std::max(0.0, *step.Started + limit - ASeconds);
}

TJudgeCommand TPlanJudge::Enter(std::size_t AIndex, double ASeconds) {
    FCurrent = AIndex;
    TStepResult& step = FSteps[AIndex];
    step.State = TStepState::Running;
    // FStarted is cleared so that the Start and Stop branches in JudgeRow treat the step's first
    // row as its beginning.
    FStarted = false;
    const bool live = FMode == TMode::Live;
    switch (step.Step.Kind) {
    case TPlanStepKind::WaitStream:
        step.Started = ASeconds;
        // When rows were already seen, the stream check passes with 0 s and the next step is
        // entered at once.
        if (FLast) {
            Check(step, StreamCheck)->Measure(0);
            Close(step, ASeconds);
            return Next(ASeconds);
        }
        return TJudgeCommand::None;
    case TPlanStepKind::Start:
        // In a replay no command is sent. The last row is judged only if the heater had already
        // left stand-by.
        if (!live) {
            // A log shows a start from its first row off stand-by.
            if (FLast && FLast->Stage != 0)
                return JudgeRow(ASeconds, *FLast);
            return TJudgeCommand::None;
        }
        // The clock of the start runs from the command, sent once the heater is heard.
        if (!FLast)
            return TJudgeCommand::None;
        return JudgeRow(ASeconds, *FLast);
    case TPlanStepKind::Hold:
        step.Started = ASeconds;
        // The coolant at entry is the baseline for the warm-up rate. A fan set point of -1 makes
        // the first row record the set point and start its settling time.
        FHoldCoolantAtStart = FLast ? FLast->LiquidTemperature : 0;
        FWarmUpJudged = false;
        FFanSetPoint = -1;
        return TJudgeCommand::None;
    case TPlanStepKind::PumpOn:
    case TPlanStepKind::PumpOff:
        step.Started = ASeconds;
        // A log cannot show a pump command, so both pump steps are closed as not judged and the
        // plan moves on.
        if (!live) {
            for (TCheckResult& check : step.Checks) {
                check.State = TCheckState::NotJudged;
                check.Note = QStringLiteral("по логу не оценивается: нужна команда насосу");
            }
            Close(step, ASeconds);
            return Next(ASeconds);
        }
        // The step's time runs from entry, when the command is returned, so the Within limit in
        // Tick measures the heater's response.
        return step.Step.Kind == TPlanStepKind::PumpOn ? TJudgeCommand::PumpOn
                                                       : TJudgeCommand::PumpOff;
    case TPlanStepKind::Stop:
        FSawBlowdown = false;
        if (!FLast)
            return TJudgeCommand::None;
        return JudgeRow(ASeconds, *FLast);
    }
    return TJudgeCommand::None;
}

// After the last step, EndSafely decides whether a closing stop is needed.
TJudgeCommand TPlanJudge::Next(double ASeconds) {
    const std::size_t next = FCurrent ? *FCurrent + 1 : 0;
    if (next < FSteps.size())
        return Enter(next, ASeconds);
    return EndSafely(ASeconds);
}

TJudgeCommand TPlanJudge::EndSafely(double ASeconds) {
    FCurrent.reset();
    // Live, with HeaterAtRest false, the run does not finish here: it sends a stop and leaves Feed
    // to wait for a row at rest.
    if (FMode == TMode::Live && !HeaterAtRest()) {
        FStopping = true;
        FStoppingSince = ASeconds;
        FStopSentAt = ASeconds;
        return TJudgeCommand::Stop;
    }
    FFinished = true;
    return TJudgeCommand::None;
}

// Pending checks of the current step pass in Close, yet the step is marked failed anyway. The
// recorded reason alone makes Passed false.
TJudgeCommand TPlanJudge::FailAndStop(double ASeconds, const QString& AReason) {
    if (FCurrent) {
        Close(FSteps[*FCurrent], ASeconds);
        if (FSteps[*FCurrent].State != TStepState::Failed)
            FSteps[*FCurrent].State = TStepState::Failed;
    }
    FSafetyReason = QStringLiteral("Останов по безопасности: ") + AReason;
    if (FMode == TMode::Live && !HeaterAtRest()) {
        FCurrent.reset();
        FStopping = true;
        FStoppingSince = ASeconds;
        FStopSentAt = ASeconds;
        return TJudgeCommand::Stop;
    }
    FCurrent.reset();
    FFinished = true;
    return TJudgeCommand::None;
}

TJudgeCommand TPlanJudge::Feed(double ASeconds, const TDeviceLogRecord& ARecord) {
    if (FFinished)
        return TJudgeCommand::None;
    const bool first = !FLast;
    FLast = ARecord;
    FLastRowAt = ASeconds;
    // A row in stages 1 to 3 shows the heater has acted on the start, so the start is no longer
    // outstanding.
    if (ARecord.Stage >= 1 && ARecord.Stage <= 3)
        FStartAsked = false;
    if (FStopping) {
        // At rest, in a packet sent after the heater had its seconds to act on the stop.
        if (AtRest(ARecord) && (!FStartAsked || ASeconds - FStopSentAt >= StopSettle)) {
            FStopping = false;
            FFinished = true;
            return TJudgeCommand::None;
        }
        // The stop is sent again every StopRepeat seconds, except while the heater is in stage 4,
        // which shows the stop was heard.
        if (ARecord.Stage != 4 && ASeconds - FStopSentAt >= StopRepeat) {
            FStopSentAt = ASeconds;
            return TJudgeCommand::Stop;
        }
        // Tick enforces SafetyStopLimit while the judge waits for the heater to come to rest.
        return Tick(ASeconds);
    }
    if (!FCurrent)
        return Enter(0, ASeconds);
    if (first && FSteps[*FCurrent].Step.Kind == TPlanStepKind::WaitStream) {
        TStepResult& step = FSteps[*FCurrent];
        // The stream wait is measured from when the step was entered. If it was never entered, the
        // wait counts as 0.
        Check(step, StreamCheck)->Measure(ASeconds - step.Started.value_or(ASeconds));
        Close(step, ASeconds);
        return Next(ASeconds);
    }
    return JudgeRow(ASeconds, ARecord);
}

TJudgeCommand TPlanJudge::JudgeRow(double ASeconds, const TDeviceLogRecord& ARecord) {
    if (!FCurrent)
        return TJudgeCommand::None;
    TStepResult& step = FSteps[*FCurrent];
    const bool live = FMode == TMode::Live;
    switch (step.Step.Kind) {
    case TPlanStepKind::WaitStream:
        return TJudgeCommand::None;
    case TPlanStepKind::Start: {
        // Live, the step's first row starts its clock. A heater in stand-by is sent the start. A
        // heater already off stand-by is judged from this row on.
        if (!FStarted && live) {
            FStarted = true;
            step.Started = ASeconds;
            if (ARecord.Stage == 0) {
                FStartAsked = true;
                return TJudgeCommand::Start;
            }
        }
        // In a replay, stand-by rows are skipped and the first row off stand-by starts the clock.
        // A log that begins in operation cannot show the start, so the step is not judged.
        if (!FStarted) {
            if (ARecord.Stage == 0)
                return TJudgeCommand::None;
            FStarted = true;
            step.Started = ASeconds;
            if (ARecord.Stage == 3) {
                for (TCheckResult& check : step.Checks) {
                    check.State = TCheckState::NotJudged;
                    check.Note = QStringLiteral("лог начинается с работы изделия");
                }
                Close(step, ASeconds);
                return Next(ASeconds);
            }
        }
        // Faults are judged before the stage, so a forbidden code stops the run even on the row
        // that reaches stage 3.
        TCheckResult& faults = *Check(step, FaultCheck);
        if (!FaultAllowed(ARecord.ErrorCode)) {
            faults.Measure(ARecord.ErrorCode);
            Violate(faults, ASeconds, QStringLiteral("код %1").arg(ARecord.ErrorCode));
            return FailAndStop(ASeconds, QStringLiteral("код неисправности %1")
                                             .arg(ARecord.ErrorCode));
        }
        TCheckResult& reach = *Check(step, ReachCheck);
        const double elapsed = ASeconds - *step.Started;
        // Example: with Within at 120 s, stage 3 reached at 130 s is measured, fails and stops the
        // run; reached at 90 s, it passes.
        if (ARecord.Stage == 3) {
            reach.Measure(elapsed);
            if (elapsed > step.Step.Within)
                Violate(reach, ASeconds, QStringLiteral("стадия 3 через %1 с").arg(Num(elapsed)));
            Close(step, ASeconds);
            if (reach.State == TCheckState::Failed)
                return FailAndStop(ASeconds, QStringLiteral("изделие не вышло на режим вовремя"));
            return Next(ASeconds);
        }
        if (elapsed > step.Step.Within) {
            reach.Measure(elapsed);
            Violate(reach, ASeconds, QStringLiteral("нет стадии 3 за %1 с").arg(Num(elapsed)));
            return FailAndStop(ASeconds, QStringLiteral("изделие не вышло на режим"));
        }
        // Falling back to blow-down before reaching operation counts as a failed start.
        if (ARecord.Stage == 4) {
            reach.Measure(elapsed);
            Violate(reach, ASeconds,
                    QStringLiteral("изделие перешло на стадию %1").arg(ARecord.Stage));
            return FailAndStop(ASeconds, QStringLiteral("изделие не вышло на режим"));
        }
        return TJudgeCommand::None;
    }
    case TPlanStepKind::Hold:
        return JudgeHold(step, ASeconds, ARecord);
    case TPlanStepKind::PumpOn:
    case TPlanStepKind::PumpOff: {
        const bool on = step.Step.Kind == TPlanStepKind::PumpOn;
        TCheckResult& check = step.Checks.front();
        const double elapsed = ASeconds - *step.Started;
        // The first row with the pump in the wanted state ends the step with the time it took.
        // Until then Tick enforces the limit.
        if ((ARecord.PumpState != 0) == on) {
            check.Measure(elapsed);
            Close(step, ASeconds);
            return Next(ASeconds);
        }
        return Tick(ASeconds);
    }
    case TPlanStepKind::Stop: {
        // Live, the first row sends the stop unless the heater is already in stand-by. In that
        // case blow-down cannot be seen and is marked not judged.
        if (!FStarted && live) {
            FStarted = true;
            step.Started = ASeconds;
            if (ARecord.Stage != 0)
                return TJudgeCommand::Stop;
            TCheckResult* blowdown = Check(step, BlowdownCheck);
            blowdown->State = TCheckState::NotJudged;
            blowdown->Note = QStringLiteral("изделие уже было в ожидании");
        }
        if (!FStarted) {
            // A log shows a stop from its first row of blow-down.
            if (ARecord.Stage != 4)
                return TJudgeCommand::None;
            FStarted = true;
            step.Started = ASeconds;
        }
        // Once seen, blow-down stays noted for the rest of the step.
        if (ARecord.Stage == 4)
            FSawBlowdown = true;
        const double elapsed = ASeconds - *step.Started;
        // The first stand-by row fixes the stand-by time. The fan check keeps only the latest
        // speed, and the step ends only once the fan reads 0. A fan still turning is left to Tick,
        // which fails the fan check when Within runs out.
        if (ARecord.Stage == 0) {
            TCheckResult& blowdown = *Check(step, BlowdownCheck);
            if (blowdown.State == TCheckState::Pending && !FSawBlowdown)
                Violate(blowdown, ASeconds, QStringLiteral("ожидание без продувки"));
            TCheckResult& standBy = *Check(step, StandByCheck);
            if (!standBy.Max) {
                standBy.Measure(elapsed);
                if (elapsed > step.Step.Within)
                    Violate(standBy, ASeconds,
                            QStringLiteral("стадия 0 через %1 с").arg(Num(elapsed)));
            }
            TCheckResult& fan = *Check(step, FanStopCheck);
            fan.Min = fan.Max = ARecord.FanSpeed;
            if (ARecord.FanSpeed == 0) {
                Close(step, ASeconds);
                return Next(ASeconds);
            }
        }
        return Tick(ASeconds);
    }
    }
    return TJudgeCommand::None;
}

// Every check is judged on the row before any stop, so one row can fail several checks. Only the
// first dangerous failure becomes the safety reason.
TJudgeCommand TPlanJudge::JudgeHold(TStepResult& AStep, double ASeconds,
                                    const TDeviceLogRecord& ARecord) {
    const TPlanStep& plan = AStep.Step;
    const double inStep = ASeconds - *AStep.Started;
    bool danger = false;
    QString dangerText;
    // A check the step lacks is ignored, which keeps the optional checks optional.
    const auto fail = [&](const QString& ACheck, const QString& ANote) {
        if (TCheckResult* check = Check(AStep, ACheck)) {
            if (Violate(*check, ASeconds, ANote) && !danger) {
                danger = true;
                dangerText = ACheck + QStringLiteral(": ") + ANote;
            }
        }
    };

    if (!FaultAllowed(ARecord.ErrorCode)) {
        Check(AStep, FaultCheck)->Measure(ARecord.ErrorCode);
        fail(FaultCheck, QStringLiteral("код %1").arg(ARecord.ErrorCode));
    }
    if (TCheckResult* check = Check(AStep, FlameCheck)) {
        check->Measure(ARecord.FlameTemperature);
        if (ARecord.FlameTemperature <= *plan.FlameAbove)
            fail(FlameCheck, QStringLiteral("пламя погасло: %1 °C").arg(ARecord.FlameTemperature));
    }
    if (TCheckResult* check = Check(AStep, OverheatCheck)) {
        // Example: overheat 92 °C with coolant 80 °C gives a margin of 12. With a limit of 10 this
        // is a dangerous failure.
        const double margin = ARecord.OverheatTemperature - ARecord.LiquidTemperature;
        check->Measure(margin);
        if (margin > *plan.OverheatMargin)
            fail(OverheatCheck, QStringLiteral("перегрев выше ОЖ на %1 °C").arg(Num(margin)));
    }
    // Coolant is judged only once WarmUp seconds of the step have passed.
    if (TCheckResult* check = Check(AStep, CoolantCheck); check && inStep >= plan.WarmUp) {
        check->Measure(ARecord.LiquidTemperature);
        if (!plan.Coolant->Holds(ARecord.LiquidTemperature)) {
            // Coolant over its upper limit is danger; under its lower one is not.
            const bool over = ARecord.LiquidTemperature > plan.Coolant->Max;
            // Danger is set just before the violation is recorded, so an overheating coolant stops
            // the run while an underheating one only fails the check.
            check->Danger = over;
            fail(CoolantCheck, QStringLiteral("%1 °C").arg(ARecord.LiquidTemperature));
        }
    }
    // The rate is judged once, on the first row at or after WarmUp. Example: 20 °C at entry and 45
    // °C at 300 s give 25 / 5 = 5 °C/min.
    if (TCheckResult* check = Check(AStep, WarmUpCheck);
        check && !FWarmUpJudged && inStep >= plan.WarmUp) {
        FWarmUpJudged = true;
        const double rise =
            (ARecord.LiquidTemperature - FHoldCoolantAtStart) / (inStep / 60.0);
        check->Measure(rise);
        if (rise < *plan.WarmUpRise)
            fail(WarmUpCheck, QStringLiteral("%1 °C/мин").arg(Num(rise)));
    }
    if (TCheckResult* check = Check(AStep, VoltageCheck)) {
        check->Measure(ARecord.Voltage);
        if (!plan.Voltage->Holds(ARecord.Voltage))
            fail(VoltageCheck, QStringLiteral("%1 В").arg(Num(ARecord.Voltage)));
    }
    if (TCheckResult* check = Check(AStep, FanCheck)) {
        // A change of set point restarts the settling time. The deviation is judged only for a
        // non-zero set point held FanSettle seconds. Example: set point 4000 and speed 3000 give
        // −25 %, which fails a tolerance of 10.
        if (ARecord.FanSpeedSetPoint != FFanSetPoint) {
            FFanSetPoint = ARecord.FanSpeedSetPoint;
            FFanSetPointSince = ASeconds;
        } else if (FFanSetPoint > 0 && ASeconds - FFanSetPointSince >= plan.FanSettle) {
            const double deviation =
                100.0 * (ARecord.FanSpeed - FFanSetPoint) / static_cast<double>(FFanSetPoint);
            check->Measure(deviation);
            if (std::abs(deviation) > *plan.FanTolerance)
                fail(FanCheck, QStringLiteral("%1 при заданных %2")
                                   .arg(ARecord.FanSpeed)
                                   .arg(FFanSetPoint));
        }
    }
    // A dangerous failure stops the run before the stage is judged.
    if (danger)
        return FailAndStop(ASeconds, dangerText);
    // How long the heater has held operation so far.
    TCheckResult& stage = *Check(AStep, StageCheck);
    // The stage check holds only the latest time in the step, not a range.
    stage.Min = stage.Max = inStep;
    // Any stage other than 3 stops the run, even though the stage check itself is not dangerous.
    if (ARecord.Stage != 3) {
        fail(StageCheck, QStringLiteral("стадия %1 через %2 с").arg(ARecord.Stage).arg(Num(inStep)));
        return FailAndStop(ASeconds, QStringLiteral("изделие вышло из режима работы"));
    }
    if (inStep >= plan.Duration) {
        // A step that ends without a row after the warm-up time leaves its warm-up check not
        // judged.
        if (TCheckResult* check = Check(AStep, WarmUpCheck); check && !FWarmUpJudged) {
            check->State = TCheckState::NotJudged;
            check->Note = QStringLiteral("нет строки после прогрева");
        }
        Close(AStep, ASeconds);
        return Next(ASeconds);
    }
    return TJudgeCommand::None;
}

TJudgeCommand TPlanJudge::Tick(double ASeconds) {
    if (FFinished)
        return TJudgeCommand::None;
    if (FStopping) {
        // If the heater is still not at rest after SafetyStopLimit, the run ends with the stop
        // unconfirmed, which makes Passed false.
        if (ASeconds - FStoppingSince > SafetyStopLimit && FLast && !AtRest(*FLast)) {
            FSafetyUnconfirmed = true;
            FStopping = false;
            FFinished = true;
        }
        return TJudgeCommand::None;
    }
    if (!FCurrent) {
        // Live, with no row heard yet, the clock enters the first step so that its stream wait
        // starts counting.
        if (FMode == TMode::Live && !FSteps.empty() && !FLast)
            return Enter(0, ASeconds);
        return TJudgeCommand::None;
    }
    TStepResult& step = FSteps[*FCurrent];
    // A replay takes its timing only from rows. A live step not yet started has no time limit
    // running.
    if (FMode != TMode::Live || !step.Started)
        return TJudgeCommand::None;
    const double elapsed = ASeconds - *step.Started;
    // A heater that was heard and has gone silent cannot be judged on.
    if (FLastRowAt && ASeconds - *FLastRowAt > SilenceLimit) {
        TCheckResult* check = step.Checks.empty() ? nullptr : &step.Checks.front();
        if (check)
            Violate(*check, ASeconds,
                    QStringLiteral("нет данных от изделия %1 с").arg(Num(ASeconds - *FLastRowAt)));
        return FailAndStop(ASeconds, QStringLiteral("нет данных от изделия"));
    }
    switch (step.Step.Kind) {
    case TPlanStepKind::WaitStream:
        // With no data in time, the run ends without a stop, because nothing was ever heard to
        // stop. The failed step makes Passed false.
        if (elapsed > step.Step.Within) {
            Violate(step.Checks.front(), ASeconds,
                    QStringLiteral("нет данных за %1 с").arg(Num(step.Step.Within)));
            Close(step, ASeconds);
            FCurrent.reset();
            FFinished = true;
        }
        return TJudgeCommand::None;
    case TPlanStepKind::Start:
        if (elapsed > step.Step.Within) {
            TCheckResult& reach = *Check(step, ReachCheck);
            Violate(reach, ASeconds, QStringLiteral("нет стадии 3 за %1 с").arg(Num(elapsed)));
            return FailAndStop(ASeconds, QStringLiteral("изделие не вышло на режим"));
        }
        return TJudgeCommand::None;
    case TPlanStepKind::Hold:
        return TJudgeCommand::None;
    case TPlanStepKind::PumpOn:
    case TPlanStepKind::PumpOff:
        // A pump that does not respond in time fails only its step, and the plan goes on.
        if (elapsed > step.Step.Within) {
            Violate(step.Checks.front(), ASeconds,
                    QStringLiteral("не подтверждено за %1 с").arg(Num(step.Step.Within)));
            Close(step, ASeconds);
            return Next(ASeconds);
        }
        return TJudgeCommand::None;
    case TPlanStepKind::Stop:
        // When stand-by was never seen, the stand-by check fails. Otherwise stand-by came but the
        // fan kept turning, so the fan check fails. EndSafely may then send another stop.
        if (elapsed > step.Step.Within) {
            TCheckResult& standBy = *Check(step, StandByCheck);
            if (!standBy.Max) {
                Violate(standBy, ASeconds, QStringLiteral("нет стадии 0 за %1 с").arg(Num(elapsed)));
            } else {
                TCheckResult& fan = *Check(step, FanStopCheck);
                Violate(fan, ASeconds, QStringLiteral("вентилятор вращается: %1")
                                           .arg(FLast ? FLast->FanSpeed : 0));
            }
            TCheckResult& blowdown = *Check(step, BlowdownCheck);
            if (blowdown.State == TCheckState::Pending && !FSawBlowdown)
                Violate(blowdown, ASeconds, QStringLiteral("нет продувки"));
            Close(step, ASeconds);
            return EndSafely(ASeconds);
        }
        return TJudgeCommand::None;
    }
    return TJudgeCommand::None;
}

// The current step's first check takes the reason. A stop already under way only sends the stop
// again.
TJudgeCommand TPlanJudge::Abort(double ASeconds, const QString& AReason) {
    if (FFinished)
        return TJudgeCommand::None;
    if (FCurrent) {
        TStepResult& step = FSteps[*FCurrent];
        if (!step.Checks.empty())
            Violate(step.Checks.front(), ASeconds, AReason);
    }
    if (FStopping)
        return TJudgeCommand::Stop;
    return FailAndStop(ASeconds, AReason);
}

// At the end of a log, the current step's pending checks and every later step are marked not
// judged, so an early end fails nothing by itself. The current step stays failed if it had failed.
void TPlanJudge::EndOfRows(double ASeconds) {
    if (FFinished)
        return;
    if (FCurrent) {
        TStepResult& step = FSteps[*FCurrent];
        for (TCheckResult& check : step.Checks)
            if (check.State == TCheckState::Pending) {
                check.State = TCheckState::NotJudged;
                check.Note = QStringLiteral("лог кончился раньше");
            }
        Close(step, ASeconds);
        if (step.State != TStepState::Failed)
            step.State = TStepState::NotJudged;
        for (std::size_t index = *FCurrent + 1; index < FSteps.size(); ++index)
        {
            FSteps[index].State = TStepState::NotJudged;
            for (TCheckResult& check : FSteps[index].Checks) {
                check.State = TCheckState::NotJudged;
                check.Note = QStringLiteral("лог кончился раньше");
            }
        }
    }
    FCurrent.reset();
    FStopping = false;
    FFinished = true;
}

// Both passed and not-judged steps count as passing, so a log that judges nothing still passes
// once finished.
bool TPlanJudge::Passed() const {
    if (!FFinished || FSafetyUnconfirmed || !FSafetyReason.isEmpty())
        return false;
    return std::all_of(FSteps.begin(), FSteps.end(), [](const TStepResult& AStep) {
        return AStep.State == TStepState::Passed || AStep.State == TStepState::NotJudged;
    });
}

// Picks the check with the earliest first violation across all steps. Because the comparison is
// strict, a tie keeps the earlier step in the plan. Falls back to the unconfirmed stop, then to an
// empty text.
QString TPlanJudge::FirstFailed() const {
    const TStepResult* firstStep = nullptr;
    const TCheckResult* first = nullptr;
    for (const TStepResult& step : FSteps)
        for (const TCheckResult& check : step.Checks)
            if (check.State == TCheckState::Failed &&
                (!first || check.FirstViolation.value_or(0) < first->FirstViolation.value_or(0))) {
                first = &check;
                firstStep = &step;
            }
    if (first)
        return firstStep->Step.Title() + QStringLiteral(": ") + first->Name;
    if (FSafetyUnconfirmed)
        return QStringLiteral("Останов не подтверждён");
    return {};
}
