/*
 * Turns the outcome of one heater's test into text and JSON. Take copies the judge's plan, step
 * results and verdict into the record. SummaryText and FailedChecks pick the reason shown for a
 * failure, and Json and WriteJson write the verdict file named by VerdictPath. JudgeSavedLog
 * builds a record from a saved log: it refuses a product the plan does not cover, and otherwise
 * feeds each row to a TPlanJudge in SavedLog mode, with rows one second apart.
 */
#include "TestRecord.h"

#include "SessionRecord.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {

// Maps each check state to the word written in the verdict JSON; a value outside the enum gives an
// empty string.
QString StateKey(TCheckState AState) {
    switch (AState) {
    case TCheckState::Pending:
        return QStringLiteral("pending");
    case TCheckState::Passed:
        return QStringLiteral("passed");
    case TCheckState::Failed:
        return QStringLiteral("failed");
    case TCheckState::NotJudged:
        return QStringLiteral("not judged");
    }
    return {};
}

// The same for step states; "passed", "failed" and "not judged" read alike for steps and for
// checks.
QString StateKey(TStepState AState) {
    switch (AState) {
    case TStepState::NotRun:
        return QStringLiteral("not run");
    case TStepState::Running:
        return QStringLiteral("running");
    case TStepState::Passed:
        return QStringLiteral("passed");
    case TStepState::Failed:
        return QStringLiteral("failed");
    case TStepState::NotJudged:
        return QStringLiteral("not judged");
    }
    return {};
}

// An absent value becomes JSON null rather than 0, so readers can tell "not measured" from a zero
// reading.
QJsonValue Optional(const std::optional<double>& AValue) {
    return AValue ? QJsonValue(*AValue) : QJsonValue();
}

} // namespace

QString TTestRecord::SummaryText() const {
    if (Passed)
        return QStringLiteral("verdict PASS");
    // The reason shown has a fixed order: the first failed check, then the refusal, then the
    // safety stop. With all three empty, the text is "verdict FAIL ()".
    QString why = FirstFailed;
    if (why.isEmpty())
        why = Refusal.isEmpty() ? SafetyStop : Refusal;
    return QStringLiteral("verdict FAIL (%1)").arg(why);
}

// Gathers every failed check across all steps, paired with its first violation time in seconds. A
// check without such a time sorts as 0, ahead of the timed ones.
QStringList TTestRecord::FailedChecks() const {
    std::vector<std::pair<double, QString>> failed;
    for (const TStepResult& step : Steps)
        for (const TCheckResult& check : step.Checks)
            if (check.State == TCheckState::Failed)
                failed.emplace_back(check.FirstViolation.value_or(0),
                                    step.Step.Title() + QStringLiteral(": ") + check.Name);
    // The sort is stable, so checks that failed at the same second keep their plan order, step by
    // step.
    std::stable_sort(failed.begin(), failed.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    QStringList names;
    for (const auto& [at, name] : failed)
        names << name;
    // A refusal goes first because it stops the plan before any check can run.
    if (!Refusal.isEmpty())
        names.prepend(Refusal);
    return names;
}

void TTestRecord::Take(const TPlanJudge& AJudge) {
    Plan = AJudge.Plan();
    Steps = AJudge.Steps();
    // A refusal set before Take keeps the verdict at FAIL even if the judge itself passed.
    Passed = AJudge.Passed() && Refusal.isEmpty();
    FirstFailed = AJudge.FirstFailed();
    SafetyStop = AJudge.SafetyStopReason();
    FromLog = AJudge.Mode() == TPlanJudge::TMode::SavedLog;
}

QString TTestRecord::VerdictPath(const QString& ALogFile) {
    return ALogFile + QStringLiteral(".verdict.json");
}

// Writes the record as indented JSON, with one object per step holding its checks. Plan and log
// appear by file name only, without their directories, and unset optional numbers are written as
// null.
QByteArray TTestRecord::Json() const {
    QJsonArray steps;
    for (const TStepResult& step : Steps) {
        QJsonArray checks;
        for (const TCheckResult& check : step.Checks)
            checks.append(QJsonObject{{QStringLiteral("name"), check.Name},
                                      {QStringLiteral("limits"), check.Limits},
                                      {QStringLiteral("unit"), check.Unit},
                                      {QStringLiteral("result"), StateKey(check.State)},
                                      {QStringLiteral("min"), Optional(check.Min)},
                                      {QStringLiteral("max"), Optional(check.Max)},
                                      {QStringLiteral("first_violation_s"),
                                       Optional(check.FirstViolation)},
                                      {QStringLiteral("note"), check.Note}});
        steps.append(QJsonObject{{QStringLiteral("step"), TPlanStep::Key(step.Step.Kind)},
                                 {QStringLiteral("title"), step.Step.Title()},
                                 {QStringLiteral("line"), step.Step.Line},
                                 {QStringLiteral("result"), StateKey(step.State)},
                                 {QStringLiteral("started_s"), Optional(step.Started)},
                                 {QStringLiteral("ended_s"), Optional(step.Ended)},
                                 {QStringLiteral("checks"), checks}});
    }
    QJsonObject root{
        {QStringLiteral("verdict"), VerdictText()},
        {QStringLiteral("first_failed"), FirstFailed},
        {QStringLiteral("refusal"), Refusal},
        {QStringLiteral("safety_stop"), SafetyStop},
        {QStringLiteral("may_still_run"), MayStillRun},
        {QStringLiteral("from_log"), FromLog},
        {QStringLiteral("plan"),
         QJsonObject{{QStringLiteral("name"), Plan.Name},
                     {QStringLiteral("file"), QFileInfo(Plan.FileName).fileName()},
                     {QStringLiteral("sha256"), Plan.Sha256}}},
        {QStringLiteral("heater"),
         QJsonObject{{QStringLiteral("product"), Product},
                     {QStringLiteral("serial"), SerialNumber},
                     {QStringLiteral("version"), Version},
                     {QStringLiteral("port"), Port}}},
        {QStringLiteral("site"), Site},
        {QStringLiteral("bench"), Bench},
        {QStringLiteral("log"), QFileInfo(LogFile).fileName()},
        {QStringLiteral("started"), Started.toString(Qt::ISODate)},
        {QStringLiteral("ended"), Ended.toString(Qt::ISODate)},
        {QStringLiteral("steps"), steps}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and only replaces APath on commit, so a failed write leaves
// any earlier verdict file as it was. AError may be null.
bool TTestRecord::WriteJson(const QString& APath, QString* AError) const {
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(Json()) < 0 || !file.commit()) {
        if (AError)
            *AError = file.errorString();
        return false;
    }
    return true;
}

// Judges a saved log against APlan with SavedLog mode, so checks that need a command to the heater
// are not judged.
TTestRecord JudgeSavedLog(const TTestPlan& APlan, const TDeviceLog& ALog, const QString& AFile) {
    TPlanJudge judge(APlan, TPlanJudge::TMode::SavedLog);
    TTestRecord record;
    record.LogFile = AFile;
    record.Product = ALog.Common(QStringLiteral("Name"));
    record.SerialNumber = ALog.Common(QStringLiteral("SerialNumber"));
    record.Version = SessionRecord::VersionAndDate(ALog.Common(QStringLiteral("Version"))).first;
    // The product name comes from the log's own header. When the plan does not cover it, the
    // record keeps the judge's untouched steps and a refusal, and Passed stays false from its
    // default.
    if (!APlan.AppliesTo(record.Product)) {
        record.Plan = APlan;
        record.Steps = judge.Steps();
        record.FromLog = true;
        record.Refusal = QStringLiteral("изделие «%1» не входит в план «%2»")
                             .arg(record.Product, APlan.Name);
        return record;
    }
    // Rows are timed by their order alone: three rows get 0, 1 and 2 seconds, and EndOfRows is
    // then told 3.
    double seconds = 0;
    for (const TDeviceLogRecord& row : ALog.Records) {
        record.Rows.push_back({seconds, row});
        judge.Feed(seconds, row);
        seconds += 1;
    }
    judge.EndOfRows(seconds);
    record.Take(judge);
    return record;
}
