#pragma once

#include "PlanJudge.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// A row of the run with the plan's seconds it came at.
struct TTimedRecord {
    double Seconds{0};
    TDeviceLogRecord Record;
};

// What one heater's test came to, as the verdict file, the test record and the broker tell it.
struct TTestRecord {
    TTestPlan Plan;
    std::vector<TStepResult> Steps;
    bool Passed{false};
    // "Работа: Напряжение питания"; empty when nothing failed.
    QString FirstFailed;
    // Why the plan was not run at all on this heater (another product); empty when it was.
    QString Refusal;
    QString SafetyStop;
    // The heater was last seen starting or running and could not be stopped.
    bool MayStillRun{false};
    // Judged from a saved log: checks that need a command are not judged.
    bool FromLog{false};

    QString Product;
    QString SerialNumber;
    QString Version;
    QString Port;
    QString Site;
    QString Bench;
    QString LogFile;
    QDateTime Started;
    QDateTime Ended;
    std::vector<TTimedRecord> Rows;

    // "PASS" or "FAIL".
    QString VerdictText() const { return Passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"); }
    // "verdict PASS" or "verdict FAIL (Работа: Напряжение питания)", for the summary line.
    QString SummaryText() const;

    // Every failed check as "Step: Check", in the order they failed.
    QStringList FailedChecks() const;
    // Takes what a finished judge says.
    void Take(const TPlanJudge& AJudge);

    // The verdict file written beside a log: "<log>.verdict.json".
    static QString VerdictPath(const QString& ALogFile);
    QByteArray Json() const;
    // Writes the JSON whole or not at all; the reason on failure.
    bool WriteJson(const QString& APath, QString* AError) const;
};

// The checks a saved log allows: rows one a second, no commands.
TTestRecord JudgeSavedLog(const TTestPlan& APlan, const TDeviceLog& ALog, const QString& AFile);
