#pragma once

#include "PlanJudge.h"
#include "TestRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TSession;

// Runs a test plan on the heater of one session: feeds the judge every packet and the passing
// time, sends the commands it asks for, and never leaves the heater running on its account — a
// failure that means danger, an abort and the plan's end all stop it, and a stop owed while the
// link is lost is sent as soon as the heater is heard again. Records every row with its time for
// the test record. Owned by whoever owns the session, which it outlives not.
class TPlanRun : public QObject {
    Q_OBJECT

public:
    TPlanRun(TSession& ASession, const TTestPlan& APlan, QObject* AParent = nullptr);

    // How long one second of the plan lasts, in milliseconds (1000; less against a fast virtual
    // heater, whose seconds are as short).
    void SetSecondMs(int AMilliseconds) { FSecondMs = AMilliseconds; }
    // Starts the plan's clock; commands follow as the heater is heard.
    void Start();
    // Ends the plan with AReason (the engineer's abort, the program's end): the step running
    // fails and the heater is stopped.
    void Abort(const QString& AReason);

    bool IsRunning() const { return FClock.isValid() && !Finished(); }
    bool Finished() const;
    // The plan's seconds since Start.
    double Seconds() const;
    const TPlanJudge& Judge() const { return FJudge; }
    // The heater was last seen starting or running (stages 1 to 3), and the plan is over or was
    // aborted: it may still be running.
    bool MayStillRun() const;
    // A stop was sent and the heater has shown it (blow-down or stand-by) since.
    bool StopConfirmed() const;
    // "Работа 1:25" or "Останов по безопасности" or "PASS"/"FAIL": what the run is at, for a
    // table.
    QString StepText() const;
    // The heater's identity, rows and verdict so far.
    TTestRecord Record() const;

signals:
    // The step, a check or the verdict changed.
    void Changed();
    void Ended();

private:
    void Follow(const TDeviceLogRecord& ARecord);
    void Tick();
    void Execute(TJudgeCommand ACommand);
    void CheckEnd();

    TSession& FSession;
    TPlanJudge FJudge;
    int FSecondMs{1000};
    QElapsedTimer FClock;
    QTimer FTicker;
    QString FRefusal;
    bool FStopOwed{false};
    bool FStopSent{false};
    bool FStopShown{false};
    bool FEnded{false};
    std::optional<TDeviceLogRecord> FLast;
    TTestRecord FRecord;
};
