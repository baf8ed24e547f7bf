/*
 * Drives one live run of a test plan: a 250 ms ticker and each refreshed packet from the session
 * feed the judge the plan's seconds, and every command the judge returns goes through Execute to
 * the session. Start must come first; until then the clock is invalid and Follow, Tick and Abort
 * do nothing. The first packet fixes the heater's identity in the record and may refuse the run
 * when the plan does not apply to the product. CheckEnd closes the run once, stopping the ticker
 * and stamping the end time.
 */
#include "PlanRun.h"

#include "Session.h"

namespace {

// Rounds up to whole seconds, so 0.2 s left shows as 0:01 and 75.0 s as 1:15; 0:00 appears only
// when no time is left.
QString Clock(double ASeconds) {
    const auto whole = static_cast<qint64>(ASeconds + 0.999);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TPlanRun::TPlanRun(TSession& ASession, const TTestPlan& APlan, QObject* AParent)
    : QObject(AParent), FSession(ASession), FJudge(APlan, TPlanJudge::TMode::Live) {
    FRecord.Plan = APlan;
    FTicker.setInterval(250);
    connect(&FTicker, &QTimer::timeout, this, &TPlanRun::Tick);
    connect(&FSession, &TSession::PacketRefreshed, this, &TPlanRun::Follow);
    connect(&FSession, &TSession::ConnectionLost, this, [this](const QString& AReason) {
        if (!IsRunning())
            return;
        // When the link is already down, the stop this asks for is owed and sent at the next
        // packet heard while connected.
        Execute(FJudge.Abort(Seconds(), QStringLiteral("связь с изделием потеряна: ") + AReason));
        emit Changed();
    });
}

void TPlanRun::Start() {
    FClock.start();
    FRecord.Started = QDateTime::currentDateTime();
    FTicker.start();
    Tick();
}

bool TPlanRun::Finished() const {
    return FJudge.Finished() || !FRefusal.isEmpty();
}

double TPlanRun::Seconds() const {
    // With FSecondMs at 250, one real second counts as four plan seconds.
    return FClock.isValid() ? static_cast<double>(FClock.elapsed()) / FSecondMs : 0.0;
}

void TPlanRun::Abort(const QString& AReason) {
    if (!FClock.isValid() || Finished())
        return;
    Execute(FJudge.Abort(Seconds(), AReason));
    emit Changed();
    CheckEnd();
}

void TPlanRun::Follow(const TDeviceLogRecord& ARecord) {
    if (!FClock.isValid() || FEnded)
        return;
    const double seconds = Seconds();
    // Only the first packet records the heater's identity and checks the plan against it.
    if (!FLast) {
        FRecord.Product = FSession.Product().Name;
        FRecord.SerialNumber = FSession.SerialNumber();
        FRecord.Version = FSession.Version();
        FRecord.Port = FSession.Port();
        if (!FJudge.Plan().AppliesTo(FRecord.Product)) {
            FRefusal = QStringLiteral("изделие «%1» не входит в план «%2»")
                           .arg(FRecord.Product, FJudge.Plan().Name);
            // The refusing packet is kept as FLast but not added to the rows; Finished is now
            // true, so CheckEnd ends the run and later packets are ignored.
            FLast = ARecord;
            emit Changed();
            CheckEnd();
            return;
        }
    }
    FLast = ARecord;
    FRecord.Rows.push_back({seconds, ARecord});
    // Blow-down (4) or stand-by (0) seen after a stop confirms it.
    if (FStopSent && (ARecord.Stage == 4 || ARecord.Stage == 0))
        FStopShown = true;
    // Compared after feeding, so Changed fires only when the step moves or the run finishes.
    const std::optional<std::size_t> before = FJudge.Current();
    Execute(FJudge.Feed(seconds, ARecord));
    // The owed stop goes out after the judge's own command for this packet.
    if (FStopOwed && FSession.Connected()) {
        FStopOwed = false;
        Execute(TJudgeCommand::Stop);
    }
    if (before != FJudge.Current() || Finished())
        emit Changed();
    CheckEnd();
}

void TPlanRun::Tick() {
    if (!FClock.isValid() || FEnded)
        return;
    const std::optional<std::size_t> before = FJudge.Current();
    Execute(FJudge.Tick(Seconds()));
    if (before != FJudge.Current() || Finished())
        emit Changed();
    CheckEnd();
}

void TPlanRun::Execute(TJudgeCommand ACommand) {
    switch (ACommand) {
    case TJudgeCommand::None:
        return;
    case TJudgeCommand::Start:
        FSession.StartHeater();
        return;
    case TJudgeCommand::PumpOn:
        FSession.PumpOn();
        return;
    case TJudgeCommand::PumpOff:
    case TJudgeCommand::Stop:
        // PumpOff takes the same path to StopHeater, and the same owed flag, but only Stop marks a
        // stop as sent and awaiting confirmation.
        if (ACommand == TJudgeCommand::Stop) {
            FStopSent = true;
            FStopShown = false;
        }
        // A heater out of reach is stopped as soon as it is heard again.
        if (!FSession.Connected()) {
            FStopOwed = true;
            return;
        }
        FSession.StopHeater();
        return;
    }
}

void TPlanRun::CheckEnd() {
    if (FEnded || !Finished())
        return;
    FEnded = true;
    FTicker.stop();
    FRecord.Ended = QDateTime::currentDateTime();
    emit Ended();
}

bool TPlanRun::StopConfirmed() const {
    return FStopSent && FStopShown;
}

bool TPlanRun::MayStillRun() const {
    return FLast && FLast->Stage >= 1 && FLast->Stage <= 3 && !StopConfirmed();
}

QString TPlanRun::StepText() const {
    if (!FClock.isValid())
        return QStringLiteral("—");
    if (!FRefusal.isEmpty())
        return QStringLiteral("FAIL");
    if (FJudge.Finished())
        return FJudge.Passed() ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    if (!FJudge.SafetyStopReason().isEmpty())
        return QStringLiteral("Останов по безопасности");
    const std::optional<std::size_t> current = FJudge.Current();
    if (!current)
        return QStringLiteral("Останов");
    QString text = FJudge.Steps()[*current].Step.Title();
    if (const std::optional<double> left = FJudge.Remaining(Seconds()))
        text += QStringLiteral(" ") + Clock(*left);
    return text;
}

TTestRecord TPlanRun::Record() const {
    TTestRecord record = FRecord;
    record.Refusal = FRefusal;
    record.Take(FJudge);
    // A refusal fails the record whatever the judge concluded.
    record.Passed = record.Passed && FRefusal.isEmpty();
    record.MayStillRun = MayStillRun();
    // A record taken mid-run is stamped with the current time as its end.
    if (!record.Ended.isValid())
        record.Ended = QDateTime::currentDateTime();
    return record;
}
