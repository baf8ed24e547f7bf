/*
 * Summarises a heater run from its per-second records. TSessionSummary::Of feeds each record in
 * turn to a TSummaryBuilder. The builder's Add counts rows, stage seconds, faults and flame-outs
 * into the summary it holds, and folds each reading into a running min, max and sum. Result then
 * derives the end time and the mean ranges. No record's own time is read: the row at index n is
 * taken to be at Start plus n seconds.
 */
#include "SessionSummary.h"

#include <algorithm>

QString TSessionSummary::Duration(qint64 ASeconds) {
    // Negative input counts as zero, so -5 gives "00:00:00"; 90061 gives "25:01:01".
    const qint64 seconds = std::max<qint64>(ASeconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TSessionSummary TSessionSummary::Of(const std::vector<TDeviceLogRecord>& ARecords,
                                    const QDateTime& AStart) {
    TSummaryBuilder builder(AStart);
    for (const TDeviceLogRecord& record : ARecords)
        builder.Add(record);
    return builder.Result();
}

TSummaryBuilder::TSummaryBuilder(const QDateTime& AStart) {
    FSummary.Start = AStart;
    FSummary.End = AStart;
}

// AFirst overrides the zero-initialised Min and Max, so a first reading of 85 does not leave Min
// at 0.
void TSummaryBuilder::TSums::Add(double AValue, bool AFirst) {
    Min = AFirst ? AValue : std::min(Min, AValue);
    Max = AFirst ? AValue : std::max(Max, AValue);
    Sum += AValue;
}

void TSummaryBuilder::Add(const TDeviceLogRecord& ARecord) {
    // FLast is set only at the end of Add, so only the builder's first record seeds the sums.
    const bool first = !FLast.has_value();
    // The row count is read before the increment: the first row is at Start, the third at Start +
    // 2 s.
    const QDateTime at = FSummary.Start.addSecs(FSummary.Rows);
    ++FSummary.Rows;
    auto& stages = FSummary.Stages;
    const auto stage = std::find_if(stages.begin(), stages.end(), [&](const auto& AStage) {
        return AStage.Stage == ARecord.Stage;
    });
    if (stage == stages.end())
        stages.push_back({ARecord.Stage, 1});
    else
        ++stage->Seconds;
    if (ARecord.ErrorCode != 0) {
        auto& faults = FSummary.Faults;
        const auto fault = std::find_if(faults.begin(), faults.end(), [&](const auto& AFault) {
            return AFault.Code == ARecord.ErrorCode;
        });
        if (fault == faults.end()) {
            faults.push_back({ARecord.ErrorCode, at, at, 1});
        } else {
            fault->Last = at;
            ++fault->Rows;
        }
        // Only reached on a fault row, and only when the previous row had a flame and no fault.
        // The first record never counts, because FLast is still empty.
        if (FLast && FLast->FlameExists >= 1 && FLast->ErrorCode == 0)
            ++FSummary.FlameOuts;
    }
    FLiquid.Add(ARecord.LiquidTemperature, first);
    FOverheat.Add(ARecord.OverheatTemperature, first);
    FBoard.Add(ARecord.PlateTemperature, first);
    FVoltage.Add(ARecord.Voltage, first);
    FFanSpeed.Add(ARecord.FanSpeed, first);
    FLast = ARecord;
}

TSessionSummary TSummaryBuilder::Result() const {
    TSessionSummary summary = FSummary;
    // End follows from the row count alone: 3600 rows put it one hour after Start.
    summary.End = summary.Start.addSecs(summary.Rows);
    // Without rows the ranges stay empty, which also keeps the mean from dividing by zero.
    if (summary.Rows == 0)
        return summary;
    // The mean is Sum / Rows: readings 80, 82 and 84 give {80, 82, 84}.
    const auto range = [&](const TSums& ASums) {
        return TSessionSummary::TRange{ASums.Min, ASums.Sum / static_cast<double>(summary.Rows),
                                       ASums.Max};
    };
    summary.Liquid = range(FLiquid);
    summary.Overheat = range(FOverheat);
    summary.Board = range(FBoard);
    summary.Voltage = range(FVoltage);
    summary.FanSpeed = range(FFanSpeed);
    return summary;
}
