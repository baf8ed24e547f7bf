#pragma once

#include "LogReader.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a run of a heater came to, computed from its records, one a second: when it began and
// ended, the stages it went through, the faults it showed, the flames it lost and the ranges of
// its temperatures, voltage and fan speed. Stateless.
struct TSessionSummary {
    QDateTime Start;
    // Start + Rows seconds.
    QDateTime End;
    qint64 Rows{0};

    struct TStageTime {
        std::int32_t Stage{0};
        // Rows, that is seconds, spent in the stage over the whole run.
        qint64 Seconds{0};
    };
    // In the order the stages were first visited.
    std::vector<TStageTime> Stages;

    struct TFault {
        std::int32_t Code{0};
        QDateTime First;
        QDateTime Last;
        qint64 Rows{0};
    };
    // Every fault code other than 0, in the order first seen.
    std::vector<TFault> Faults;

    // Operation left for a fault: a row with a fault right after one that had a flame and none.
    qint64 FlameOuts{0};

    struct TRange {
        double Min{0};
        double Mean{0};
        double Max{0};
    };
    // None for a run without rows.
    std::optional<TRange> Liquid;
    std::optional<TRange> Overheat;
    std::optional<TRange> Board;
    std::optional<TRange> Voltage;
    std::optional<TRange> FanSpeed;

    // "HH:MM:SS" of ASeconds; hours go past 24.
    static QString Duration(qint64 ASeconds);
    QString Length() const { return Duration(Rows); }

    static TSessionSummary Of(const std::vector<TDeviceLogRecord>& ARecords,
                              const QDateTime& AStart);
};

// Builds a summary a record at a time, in constant memory: a live session's since its start.
class TSummaryBuilder {
public:
    explicit TSummaryBuilder(const QDateTime& AStart);
    void Add(const TDeviceLogRecord& ARecord);
    TSessionSummary Result() const;

private:
    struct TSums {
        double Min{0};
        double Max{0};
        double Sum{0};
        void Add(double AValue, bool AFirst);
    };

    TSessionSummary FSummary;
    std::optional<TDeviceLogRecord> FLast;
    TSums FLiquid, FOverheat, FBoard, FVoltage, FFanSpeed;
};
