/*
 * Keeps chart samples in a ring buffer and reduces them for drawing. Append fills FSamples up to
 * FCapacity, then overwrites the slot at FOldest and advances it. At maps an index counted from
 * the oldest sample onto its physical slot, and every query reads through it. Because Append keeps
 * times non-decreasing in that order, LowerBound and UpperBound can binary-search. Points,
 * StageRuns and FaultMarks cut the view with those bounds and, when samples outnumber pixel
 * columns, bucket them with ColumnOf. Operating-state texts are interned in FTexts and FTextIndex,
 * which only Clear empties.
 */
#include "TrendSeries.h"

#include <algorithm>
#include <limits>

namespace {
// Samples share their text through its index; past this many distinct texts a sample has none.
constexpr std::uint16_t NoText = std::numeric_limits<std::uint16_t>::max();
// The first reservation takes 1024 samples, so a short session does not reallocate every few
// appends.
constexpr qsizetype FirstReserve = 1024;

// The pixel column of ATime among AColumns spanning [AFrom, AFrom + ASpan].
int ColumnOf(qint64 ATime, qint64 AFrom, qint64 ASpan, int AColumns) {
    // A time 30 s into a 60 s span on 100 columns gives column 50. The time at AFrom + ASpan gives
    // 100, which is clamped to 99, as are times outside the span.
    const auto column = static_cast<qint64>(static_cast<double>(ATime - AFrom) / ASpan * AColumns);
    return static_cast<int>(std::clamp<qint64>(column, 0, AColumns - 1));
}

qint64 ColumnStart(int AColumn, qint64 AFrom, qint64 ASpan, int AColumns) {
    // The inverse of ColumnOf: column 50 of 100 over 60000 ms starts at AFrom + 30000.
    return AFrom + static_cast<qint64>(static_cast<double>(ASpan) * AColumn / AColumns);
}
} // namespace

// A capacity below 1 becomes 1, so the modulo in Append never takes zero.
TTrendSeries::TTrendSeries(qsizetype ACapacity) : FCapacity(std::max<qsizetype>(1, ACapacity)) {}

void TTrendSeries::Append(qint64 ATime, const TDeviceLogRecord& ARecord) {
    TStored sample{};
    sample.Time = IsEmpty() ? ATime : std::max(ATime, LastTime());
    sample.Values = {static_cast<float>(ARecord.LiquidTemperature),
                     static_cast<float>(ARecord.OverheatTemperature),
                     static_cast<float>(ARecord.FlameTemperature),
                     static_cast<float>(ARecord.PlateTemperature),
                     static_cast<float>(ARecord.Voltage),
                     static_cast<float>(ARecord.FanSpeedSetPoint),
                     static_cast<float>(ARecord.FanSpeed)};
    sample.Stage = ARecord.Stage;
    sample.ErrorCode = ARecord.ErrorCode;
    // Once the text table is full this is NoText, and Sample then leaves OperatingState empty.
    sample.StateText = TextIndex(ARecord.OperatingState);

    if (Size() < FCapacity) {
        // Grown by doubling, but never beyond the capacity, so a full day holds no spare room.
        if (FSamples.size() == FSamples.capacity())
            FSamples.reserve(
                static_cast<std::size_t>(std::min(FCapacity, std::max(FirstReserve, 2 * Size()))));
        FSamples.push_back(sample);
        return;
    }
    // With capacity 3, appending s0 to s4 leaves the slots holding s3, s4, s2, with FOldest at 2.
    FSamples[static_cast<std::size_t>(FOldest)] = sample;
    FOldest = (FOldest + 1) % FCapacity;
}

void TTrendSeries::Clear() {
    FSamples = {};
    FOldest = 0;
    // The texts go with the samples, since each sample's StateText indexes FTexts.
    FTexts.clear();
    FTextIndex.clear();
}

std::uint16_t TTrendSeries::TextIndex(const QString& AText) {
    // When a text repeats the one added last, it is returned without a hash lookup.
    if (!FTexts.isEmpty() && FTexts.constLast() == AText)
        return static_cast<std::uint16_t>(FTexts.size() - 1);
    const auto found = FTextIndex.constFind(AText);
    if (found != FTextIndex.cend())
        return *found;
    // Indices run from 0 to 65534 at most; 65535 itself marks a sample without text.
    if (FTexts.size() >= NoText)
        return NoText;
    const auto index = static_cast<std::uint16_t>(FTexts.size());
    FTexts.append(AText);
    FTextIndex.insert(AText, index);
    return index;
}

const TTrendSeries::TStored& TTrendSeries::At(qsizetype AIndex) const {
    // AIndex must lie in [0, Size()). With 5 samples and FOldest 3, index 2 maps to slot 0. Before
    // the store is full FOldest is 0, so the index is the slot.
    qsizetype place = FOldest + AIndex;
    if (place >= Size())
        place -= Size();
    return FSamples[static_cast<std::size_t>(place)];
}

qint64 TTrendSeries::FirstTime() const {
    return IsEmpty() ? 0 : At(0).Time;
}

qint64 TTrendSeries::LastTime() const {
    return IsEmpty() ? 0 : At(Size() - 1).Time;
}

TTrendSample TTrendSeries::Sample(qsizetype AIndex) const {
    const TStored& stored = At(AIndex);
    TTrendSample sample;
    sample.Time = stored.Time;
    sample.Values = stored.Values;
    sample.Stage = stored.Stage;
    sample.ErrorCode = stored.ErrorCode;
    if (stored.StateText != NoText)
        sample.OperatingState = FTexts[stored.StateText];
    return sample;
}

// For times 1000, 2000, 2000, 3000, LowerBound(2000) is 1 and UpperBound(2000) is 3.
qsizetype TTrendSeries::LowerBound(qint64 ATime) const {
    qsizetype low = 0;
    qsizetype high = Size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (At(middle).Time < ATime)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype TTrendSeries::UpperBound(qint64 ATime) const {
    qsizetype low = 0;
    qsizetype high = Size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (At(middle).Time <= ATime)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype TTrendSeries::NearestIndex(qint64 ATime) const {
    if (IsEmpty())
        return -1;
    const qsizetype after = LowerBound(ATime);
    if (after == 0)
        return 0;
    if (after == Size())
        return Size() - 1;
    // Ties go to the earlier sample: between 1000 and 2000, a time of 1500 picks 1000.
    return ATime - At(after - 1).Time <= At(after).Time - ATime ? after - 1 : after;
}

QList<QPointF> TTrendSeries::Points(TTrendChannel AChannel, qint64 AFrom, qint64 ATo,
                                    int AColumns) const {
    const auto channel = static_cast<std::size_t>(AChannel);
    const int columns = std::max(1, AColumns);
    // [first, end) holds the samples with AFrom <= Time <= ATo.
    const qsizetype first = LowerBound(AFrom);
    const qsizetype end = UpperBound(ATo);
    QList<QPointF> points;
    const auto add = [&](qsizetype AIndex) {
        const TStored& sample = At(AIndex);
        points.append(QPointF(static_cast<qreal>(sample.Time), sample.Values[channel]));
    };
    // The sample before the view, and the one after it added below, let the line reach the edges.
    if (first > 0)
        add(first - 1);
    const qint64 span = ATo - AFrom;
    // 200 samples on 100 columns are all drawn. A span of zero or less skips bucketing, since
    // ColumnOf divides by it.
    if (end - first <= 2 * qsizetype(columns) || span <= 0) {
        for (qsizetype i = first; i < end; ++i)
            add(i);
    } else {
        int column = -1;
        qsizetype lowest = 0;
        qsizetype highest = 0;
        // The column's extremes are emitted in time order; the point is emitted once when one
        // sample is both.
        const auto flush = [&] {
            add(std::min(lowest, highest));
            if (lowest != highest)
                add(std::max(lowest, highest));
        };
        for (qsizetype i = first; i < end; ++i) {
            const TStored& sample = At(i);
            const int at = ColumnOf(sample.Time, AFrom, span, columns);
            if (at != column) {
                if (column >= 0)
                    flush();
                column = at;
                // The first sample of a new column seeds both extremes.
                lowest = highest = i;
                continue;
            }
            if (sample.Values[channel] < At(lowest).Values[channel])
                lowest = i;
            if (sample.Values[channel] > At(highest).Values[channel])
                highest = i;
        }
        // The last column is flushed here, since no later column triggers it.
        if (column >= 0)
            flush();
    }
    if (end < Size())
        add(end);
    return points;
}

std::vector<TStageRun> TTrendSeries::StageRuns(qint64 AFrom, qint64 ATo, int AColumns) const {
    std::vector<TStageRun> runs;
    if (IsEmpty() || ATo < AFrom)
        return runs;
    const int columns = std::max(1, AColumns);
    // The sample before the stretch sets the stage at its start.
    const qsizetype first = std::max<qsizetype>(0, LowerBound(AFrom) - 1);
    const qsizetype end = UpperBound(ATo);
    if (first >= end)
        return runs;
    const qint64 start = std::max(AFrom, At(first).Time);
    // A view running past the newest sample ends its runs at LastTime.
    const qint64 finish = std::min(ATo, end < Size() ? At(end).Time : LastTime());
    // Consecutive samples in the same stage merge into one run by extending its end.
    const auto extend = [&runs](qint64 AFromTime, qint64 AToTime, std::int32_t AStage) {
        if (!runs.empty() && runs.back().Stage == AStage)
            runs.back().To = AToTime;
        else
            runs.push_back({AFromTime, AToTime, AStage});
    };
    const qint64 span = ATo - AFrom;
    if (end - first <= qsizetype(columns) || span <= 0) {
        for (qsizetype i = first; i < end; ++i) {
            // The newest sample's stage lasts only to its own time, as there is no next sample.
            const qint64 next = i + 1 < Size() ? At(i + 1).Time : At(i).Time;
            extend(std::max(start, At(i).Time), std::min(finish, next), At(i).Stage);
        }
        return runs;
    }
    // shown starts at the first sample's stage, so no run opens until a sample differs from it.
    std::int32_t shown = At(first).Stage;
    int column = -1;
    bool changed = false;
    for (qsizetype i = first; i < end; ++i) {
        const TStored& sample = At(i);
        const int at = ColumnOf(std::max(sample.Time, AFrom), AFrom, span, columns);
        if (at != column) {
            column = at;
            changed = false;
        }
        if (changed || sample.Stage == shown)
            continue;
        // The column's first change shows; later ones in the same column wait for the next.
        shown = sample.Stage;
        changed = true;
        // A change opens its run at the start of its column and closes the previous run there.
        const qint64 columnStart = std::max(start, ColumnStart(column, AFrom, span, columns));
        if (!runs.empty())
            runs.back().To = columnStart;
        runs.push_back({columnStart, finish, shown});
    }
    // Stage 2 with a change to 3 in column 10 gives {start, start of column 10, 2} and then {start
    // of column 10, finish, 3}; the first of these is inserted here.
    if (runs.empty() || runs.front().From > start)
        runs.insert(runs.begin(),
                    {start, runs.empty() ? finish : runs.front().From, At(first).Stage});
    runs.back().To = finish;
    return runs;
}

std::vector<TFaultMark> TTrendSeries::FaultMarks(qint64 AFrom, qint64 ATo, int AColumns) const {
    std::vector<TFaultMark> changes;
    const qsizetype end = UpperBound(ATo);
    for (qsizetype i = LowerBound(AFrom); i < end; ++i) {
        // A fault already active before the view is not a change. The very first sample is
        // compared with 0, so a fault in it counts.
        const std::int32_t before = i > 0 ? At(i - 1).ErrorCode : 0;
        if (At(i).ErrorCode != before)
            changes.push_back({At(i).Time, At(i).ErrorCode});
    }
    const int columns = std::max(1, AColumns);
    const qint64 span = ATo - AFrom;
    if (changes.size() <= static_cast<std::size_t>(columns) || span <= 0)
        return changes;
    std::vector<TFaultMark> marks;
    int column = -1;
    for (const TFaultMark& change : changes) {
        const int at = ColumnOf(change.Time, AFrom, span, columns);
        // Each column keeps its first change, which a later one may still replace.
        if (at != column) {
            column = at;
            marks.push_back(change);
            continue;
        }
        // A fault outranks a clearing in the same column; of two clearings the last stays.
        if (marks.back().Code == 0)
            marks.back() = change;
    }
    return marks;
}

std::vector<std::pair<qint64, qint64>> TTrendSeries::Gaps(qint64 AFrom, qint64 ATo) const {
    std::vector<std::pair<qint64, qint64>> gaps;
    // From the sample before the view, so that a gap running into it is found.
    const qsizetype end = std::min(Size(), UpperBound(ATo) + 1);
    // Each pair needs a predecessor, hence index 1 at least. The pair at LowerBound reaches back
    // before AFrom.
    for (qsizetype index = std::max<qsizetype>(1, LowerBound(AFrom)); index < end; ++index) {
        const qint64 before = At(index - 1).Time;
        const qint64 after = At(index).Time;
        // Samples at 10000 and 14000 are 4000 ms apart, over GapMs, so (10000, 14000) is reported
        // if it overlaps the view.
        if (after - before > GapMs && after > AFrom && before < ATo)
            gaps.emplace_back(before, after);
    }
    return gaps;
}

std::size_t TTrendSeries::MemoryBytes() const {
    std::size_t texts = 0;
    for (const QString& text : FTexts)
        texts += sizeof(QString) + static_cast<std::size_t>(text.capacity()) * sizeof(QChar);
    // Capacity, not size, is used, so reserved but unused slots count.
    return FSamples.capacity() * sizeof(TStored) + texts;
}
