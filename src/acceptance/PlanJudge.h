#pragma once

#include "LogReader.h"
#include "TestPlan.h"

#include <QString>

#include <optional>
#include <vector>

enum class TCheckState { Pending, Passed, Failed, NotJudged };
enum class TStepState { NotRun, Running, Passed, Failed, NotJudged };

// One check of a step: what is measured, within which limits, and what the heater showed.
struct TCheckResult {
    QString Name;
    // As a tester reads them: "20,0…30,0 В", "≤ 60 с".
    QString Limits;
    QString Unit;
    TCheckState State{TCheckState::Pending};
    // The least and greatest value measured while the check held; none before the first.
    std::optional<double> Min;
    std::optional<double> Max;
    // Seconds from the run's start to the first row outside the limits.
    std::optional<double> FirstViolation;
    // What the check could not judge, or what the violation was.
    QString Note;
    // A violation stops the heater at once.
    bool Danger{false};

    void Measure(double AValue);
    // "20,2 … 20,5 В", "18 с", or "—" before anything was measured.
    QString MeasuredText() const;
};

// "12", "12,5": a value as a tester reads it, to one decimal, in the Russian way.
QString PlanNumber(double AValue);

struct TStepResult {
    TPlanStep Step;
    TStepState State{TStepState::NotRun};
    std::optional<double> Started;
    std::optional<double> Ended;
    std::vector<TCheckResult> Checks;
};

// What the judge asks of the heater now.
enum class TJudgeCommand { None, Start, Stop, PumpOn, PumpOff };

// Judges one heater by a plan, row by row: runs the steps in order, measures every check of the
// step running, fails a check at its first row outside the limits and ends the plan with a safe
// stop when that means danger (a fault code, the coolant over its limit, overheat, the flame
// lost, the heater not reaching operation) or when a step cannot go on. A live run asks for the
// commands; a saved log is judged without any, and what needs a command is left unjudged.
// Time is in the plan's seconds from the run's start. No Qt objects, no clock: fed by its owner.
class TPlanJudge {
public:
    enum class TMode { Live, SavedLog };
    // Without a packet for this long in a step that expects them, the stream is lost.
    static constexpr double SilenceLimit = 10;
    // How long a safety stop waits for stand-by before it is said to be unconfirmed.
    static constexpr double SafetyStopLimit = 300;

    TPlanJudge(const TTestPlan& APlan, TMode AMode);

    // A packet's row at ASeconds. Returns the command to send now, if any.
    TJudgeCommand Feed(double ASeconds, const TDeviceLogRecord& ARecord);
    // Time passes without a packet: time-outs fall due.
    TJudgeCommand Tick(double ASeconds);
    // The plan cannot go on (the link is lost, the engineer aborts): the step running fails with
    // AReason and the heater is to be stopped as soon as it can be reached.
    TJudgeCommand Abort(double ASeconds, const QString& AReason);
    // A saved log has no more rows: what is still running is judged as far as the rows went.
    void EndOfRows(double ASeconds);

    bool Finished() const { return FFinished; }
    // Every step passed (or was not judged) and nothing failed.
    bool Passed() const;
    // "Работа: Напряжение питания": the step and check that failed first; empty when none did.
    QString FirstFailed() const;
    // The step running (an index into Steps()); none before the first and after the last.
    std::optional<std::size_t> Current() const;
    // Seconds left of the step running, where it has a limit.
    std::optional<double> Remaining(double ASeconds) const;
    // "Останов по безопасности: …" while the heater is being stopped for a failure; empty else.
    QString SafetyStopReason() const { return FSafetyReason; }
    // The heater was last seen at rest (or never seen) and no start is on its way to it.
    // A start asked for and not yet seen counts as running: an abort then still stops it.
    bool HeaterAtRest() const { return (!FLast || AtRest(*FLast)) && !FStartAsked; }
    // Standing by, or locked out by a fault with the fan stopped and no flame.
    static bool AtRest(const TDeviceLogRecord& ARecord);
    // A safety stop did not see stand-by within SafetyStopLimit.
    bool SafetyStopUnconfirmed() const { return FSafetyUnconfirmed; }

    const std::vector<TStepResult>& Steps() const { return FSteps; }
    const TTestPlan& Plan() const { return FPlan; }
    TMode Mode() const { return FMode; }

private:
    TJudgeCommand Enter(std::size_t AIndex, double ASeconds);
    TJudgeCommand Next(double ASeconds);
    TJudgeCommand FailAndStop(double ASeconds, const QString& AReason);
    TJudgeCommand EndSafely(double ASeconds);
    TJudgeCommand JudgeRow(double ASeconds, const TDeviceLogRecord& ARecord);
    TJudgeCommand JudgeHold(TStepResult& AStep, double ASeconds, const TDeviceLogRecord& ARecord);
    void Close(TStepResult& AStep, double ASeconds);
    TCheckResult* Check(TStepResult& AStep, const QString& AName);
    bool Violate(TCheckResult& ACheck, double ASeconds, const QString& ANote);
    bool FaultAllowed(int ACode) const;

    TTestPlan FPlan;
    TMode FMode;
    std::vector<TStepResult> FSteps;
    std::optional<std::size_t> FCurrent;
    bool FFinished{false};
    // Stopping the heater after a failure or at the end; done when it stands by.
    bool FStopping{false};
    double FStoppingSince{0};
    double FStopSentAt{0};
    QString FSafetyReason;
    bool FSafetyUnconfirmed{false};
    std::optional<TDeviceLogRecord> FLast;
    std::optional<double> FLastRowAt;
    // Hold steps: where the step began and how the fan's set point has stood.
    double FHoldCoolantAtStart{0};
    bool FWarmUpJudged{false};
    int FFanSetPoint{-1};
    double FFanSetPointSince{0};
    bool FSawBlowdown{false};
    bool FStarted{false};
    // A start was sent and no packet has shown the heater leave its rest since.
    bool FStartAsked{false};
};
