#pragma once

#include "LogReader.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The quantities the charts draw, each as a line of its own.
enum class TTrendChannel {
    LiquidTemperature,
    OverheatTemperature,
    FlameTemperature,
    PlateTemperature,
    Voltage,
    FanSetPoint,
    FanSpeed,
    Count
};

constexpr std::size_t TrendChannelCount = static_cast<std::size_t>(TTrendChannel::Count);

// A stretch of time in one operating stage, as the band along the time axis colours it.
struct TStageRun {
    qint64 From{0};
    qint64 To{0};
    std::int32_t Stage{0};
    bool operator==(const TStageRun&) const = default;
};

// A moment at which the fault code changed, to ACode (0: the fault cleared).
struct TFaultMark {
    qint64 Time{0};
    std::int32_t Code{0};
    bool operator==(const TFaultMark&) const = default;
};

// One moment of the session as the charts read it back.
struct TTrendSample {
    qint64 Time{0};
    std::array<float, TrendChannelCount> Values{};
    std::int32_t Stage{0};
    std::int32_t ErrorCode{0};
    QString OperatingState;

    float Value(TTrendChannel AChannel) const { return Values[static_cast<std::size_t>(AChannel)]; }
};

// The samples of a session for the charts, oldest first, at most Capacity of them: appending to
// a full store drops the oldest. Times are milliseconds since the epoch and never go back.
// Reduces any stretch of time to what a number of pixel columns can show, keeping each column's
// extremes. A plain value; the trends page owns one for the session and one for a replayed log.
class TTrendSeries {
public:
    // A day at one sample a second.
    static constexpr qsizetype DayOfSamples = 24 * 60 * 60;

    explicit TTrendSeries(qsizetype ACapacity = DayOfSamples);

    // Appends the values of ARecord at ATime. A time before the newest sample's counts as the
    // newest's, so that a clock set back does not disorder the samples. O(1) amortised.
    void Append(qint64 ATime, const TDeviceLogRecord& ARecord);
    void Clear();

    qsizetype Size() const { return static_cast<qsizetype>(FSamples.size()); }
    qsizetype Capacity() const { return FCapacity; }
    bool IsEmpty() const { return FSamples.empty(); }
    // The time of the oldest and of the newest sample; 0 when empty.
    qint64 FirstTime() const;
    qint64 LastTime() const;
    // The sample AIndex places from the oldest.
    TTrendSample Sample(qsizetype AIndex) const;
    // The index of the sample nearest to ATime; -1 when empty.
    qsizetype NearestIndex(qint64 ATime) const;

    // The points of AChannel that draw [AFrom, ATo] on AColumns pixel columns: every sample
    // while there are at most two per column, otherwise each column's minimum and maximum in
    // the order they came, so that no spike is lost. The samples just outside the stretch come
    // along, so that the line runs to its edges.
    QList<QPointF> Points(TTrendChannel AChannel, qint64 AFrom, qint64 ATo, int AColumns) const;
    // The stages over [AFrom, ATo], a sample's stage lasting until the next sample. With more
    // samples than columns each column shows one stage: the first one in it that differs from
    // the column before, so that every change stays visible.
    std::vector<TStageRun> StageRuns(qint64 AFrom, qint64 ATo, int AColumns) const;
    // The changes of the fault code over [AFrom, ATo], a first sample with a fault counting as
    // one. With more changes than columns, one per column: its first change to a fault, or else
    // its last change.
    std::vector<TFaultMark> FaultMarks(qint64 AFrom, qint64 ATo, int AColumns) const;

    // Samples further apart than this have no data between them: nothing is drawn there.
    static constexpr qint64 GapMs = 3000;
    // The stretches of [AFrom, ATo] without data, from the sample before each to the one after.
    std::vector<std::pair<qint64, qint64>> Gaps(qint64 AFrom, qint64 ATo) const;

    // The memory the samples take, the unused reserve included.
    std::size_t MemoryBytes() const;

private:
    // 48 bytes a sample.
    struct TStored {
        qint64 Time;
        std::array<float, TrendChannelCount> Values;
        std::int32_t Stage;
        std::int32_t ErrorCode;
        std::uint16_t StateText;
    };

    const TStored& At(qsizetype AIndex) const;
    // The first index whose time is at least ATime (LowerBound) or more than ATime (UpperBound).
    qsizetype LowerBound(qint64 ATime) const;
    qsizetype UpperBound(qint64 ATime) const;
    std::uint16_t TextIndex(const QString& AText);

    qsizetype FCapacity;
    std::vector<TStored> FSamples;
    // Where the oldest sample is once the store is full and wraps around.
    qsizetype FOldest{0};
    // The operating-state texts, each kept once; samples hold their index.
    QStringList FTexts;
    QHash<QString, std::uint16_t> FTextIndex;
};
