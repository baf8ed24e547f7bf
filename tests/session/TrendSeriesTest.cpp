/*
 * These tests exercise TTrendSeries, a bounded store of timed device log records, only through its
 * public queries. Append fills it, and Sample and Value read the values back per channel. Points
 * reduces a time window for drawing, while StageRuns and FaultMarks turn stage and error-code
 * changes into bands and marks, and Gaps finds long pauses between samples. The helpers build
 * records and whole days of one-per-second samples, so each test can place spikes or stage changes
 * at exact seconds.
 */
#include "TrendSeries.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Times are in milliseconds: Start is the base timestamp and Second turns a sample index into an
// offset from it.
constexpr qint64 Start = 1'700'000'000'000;
constexpr qint64 Second = 1000;

// Only the liquid temperature, stage and error code vary between records; every other field keeps
// its default, so queries on other channels see constant values.
TDeviceLogRecord Record(int ALiquid, int AStage = 3, int AError = 0) {
    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Работа");
    record.LiquidTemperature = ALiquid;
    record.Stage = AStage;
    record.ErrorCode = AError;
    return record;
}

// A day at one sample a second: coolant steady at 60 but for ASpikes (second → value).
TTrendSeries Day(const std::vector<std::pair<qint64, int>>& ASpikes = {},
                 const std::vector<std::pair<qint64, int>>& AStages = {}) {
    TTrendSeries series;
    // The series uses its default capacity, which the size test below shows holds a full
    // DayOfSamples without dropping any.
    for (qint64 s = 0; s < TTrendSeries::DayOfSamples; ++s) {
        int value = 60;
        // Each second scans every spike; if two spikes share a second, the later one in the list
        // wins.
        for (const auto& [at, spike] : ASpikes)
            if (at == s)
                value = spike;
        int stage = 3;
        for (const auto& [at, other] : AStages)
            if (at == s)
                stage = other;
        series.Append(Start + s * Second, Record(value, stage));
    }
    return series;
}

// Precondition: APoints must not be empty, because both iterators returned by minmax_element are
// dereferenced.
std::pair<double, double> Extremes(const QList<QPointF>& APoints) {
    const auto [low, high] = std::minmax_element(
        APoints.begin(), APoints.end(), [](QPointF A, QPointF B) { return A.y() < B.y(); });
    return {low->y(), high->y()};
}

} // namespace

TEST(TrendSeries, SampleKeepsEachQuantityInItsChannel) {
    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Розжиг №1");
    record.LiquidTemperature = -12;
    record.OverheatTemperature = 23;
    record.FlameTemperature = 312;
    record.PlateTemperature = 35;
    record.Voltage = 23.7;
    record.FanSpeedSetPoint = 40;
    record.FanSpeed = 38;
    record.Stage = 2;
    record.ErrorCode = 13;
    TTrendSeries series;
    series.Append(Start, record);

    // Index 0 is the oldest stored sample.
    const TTrendSample sample = series.Sample(0);
    using enum TTrendChannel;
    EXPECT_EQ(sample.Value(LiquidTemperature), -12);
    EXPECT_EQ(sample.Value(OverheatTemperature), 23);
    EXPECT_EQ(sample.Value(FlameTemperature), 312);
    EXPECT_EQ(sample.Value(PlateTemperature), 35);
    EXPECT_FLOAT_EQ(sample.Value(Voltage), 23.7f);
    EXPECT_EQ(sample.Value(FanSetPoint), 40);
    EXPECT_EQ(sample.Value(FanSpeed), 38);
    EXPECT_EQ(sample.Stage, 2);
    EXPECT_EQ(sample.ErrorCode, 13);
    EXPECT_EQ(sample.OperatingState, "Розжиг №1");
    EXPECT_EQ(sample.Time, Start);
}

TEST(TrendSeries, FullStoreDropsTheOldestAndTimeNeverGoesBack) {
    // With a capacity of three, six appends leave the last three. These are the samples at 4 s and
    // 5 s and the sixth one, which was stamped 4 s but keeps 5 s because time may not go back.
    TTrendSeries series(3);
    for (const qint64 second : {1, 2, 3, 4, 5, 4})
        series.Append(Start + second * Second, Record(static_cast<int>(second)));
    ASSERT_EQ(series.Size(), 3);
    EXPECT_EQ(series.FirstTime(), Start + 4 * Second);
    // The middle sample is the one appended at 5 s, whose liquid value is 5.
    EXPECT_EQ(series.Sample(1).Value(TTrendChannel::LiquidTemperature), 5);
    EXPECT_EQ(series.LastTime(), Start + 5 * Second) << "a clock set back keeps the order";
    // Times before the first sample clamp to index 0, and times after the last clamp to Size() -
    // 1.
    EXPECT_EQ(series.NearestIndex(Start), 0);
    EXPECT_EQ(series.NearestIndex(Start + 99 * Second), 2);
}

TEST(TrendSeries, DayOfSamplesTakesAFewMegabytes) {
    const TTrendSeries series = Day();
    EXPECT_EQ(series.Size(), TTrendSeries::DayOfSamples);
    // The bound is 5 MiB for a full day.
    EXPECT_LE(series.MemoryBytes(), 5u * 1024 * 1024);
}

// Whatever the window, a one-second spike and dip in a day survive the reduction, and the
// points stay within two per column plus the two neighbours outside the window.
TEST(TrendSeries, ReductionKeepsEveryColumnsExtremes) {
    const qint64 spikeAt = 43'210;
    const qint64 dipAt = 86'000;
    // The coolant reads 60 all day except for a 121 at second 43210 and a -7 at second 86000.
    const TTrendSeries series = Day({{spikeAt, 121}, {dipAt, -7}});
    struct Case {
        const char* Name;
        qint64 From;
        qint64 To;
        int Columns;
        bool HasSpike;
    };
    const qint64 end = series.LastTime();
    const Case cases[] = {
        {"the whole day on 1200 columns", series.FirstTime(), end, 1200, true},
        {"the whole day on 7 columns", series.FirstTime(), end, 7, true},
        {"the last hour", end - 3600 * Second, end, 1200, false},
        {"an hour around the spike", Start + (spikeAt - 1800) * Second,
         Start + (spikeAt + 1800) * Second, 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QList<QPointF> points =
            series.Points(TTrendChannel::LiquidTemperature, c.From, c.To, c.Columns);
        // Each column contributes at most its minimum and maximum, and one neighbour on each side
        // of the window is added.
        EXPECT_LE(points.size(), 2 * c.Columns + 2);
        const auto [low, high] = Extremes(points);
        EXPECT_EQ(high, c.HasSpike ? 121 : 60);
        // The dip can only show when the window reaches second 86000.
        if (c.To >= Start + dipAt * Second) {
            EXPECT_EQ(low, -7);
        }
        // The x values must strictly increase, so the points can be drawn as a line in order.
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                   [](QPointF A, QPointF B) { return A.x() < B.x(); }));
    }
}

TEST(TrendSeries, FewSamplesAreDrawnAsTheyAreWithTheirNeighbours) {
    TTrendSeries series;
    for (int s = 0; s < 10; ++s)
        series.Append(Start + s * Second, Record(s));
    // The window from 3.5 s to 6.5 s holds the samples at 4, 5 and 6 s. With 800 columns nothing
    // is reduced, and the samples just outside the window (3 and 7) are added, giving 3 to 7.
    const QList<QPointF> points = series.Points(
        TTrendChannel::LiquidTemperature, Start + 3 * Second + 500, Start + 6 * Second + 500, 800);
    QList<double> values;
    for (const QPointF& point : points)
        values << point.y();
    EXPECT_EQ(values, QList<double>({3, 4, 5, 6, 7}));
}

TEST(TrendSeries, StageRunsChangeWhereTheStageChanges) {
    TTrendSeries series;
    const int stages[] = {0, 0, 1, 2, 2, 3, 3, 3};
    for (int s = 0; s < 8; ++s)
        series.Append(Start + s * Second, Record(20, stages[s]));
    // Each run ends where the next stage begins. The last run ends at the window's end (7 s),
    // although stage 3 started at 5 s.
    const std::vector<TStageRun> expected = {{Start, Start + 2 * Second, 0},
                                             {Start + 2 * Second, Start + 3 * Second, 1},
                                             {Start + 3 * Second, Start + 5 * Second, 2},
                                             {Start + 5 * Second, Start + 7 * Second, 3}};
    EXPECT_EQ(series.StageRuns(Start, Start + 7 * Second, 600), expected);
    // From 2.5 s the stage is the 1 set at 2 s, which lasts until 3 s. Stage 2 is then cut off at
    // the window's end, 4 s.
    EXPECT_EQ(series.StageRuns(Start + 2500, Start + 4 * Second, 600),
              std::vector<TStageRun>({{Start + 2500, Start + 3 * Second, 1},
                                      {Start + 3 * Second, Start + 4 * Second, 2}}))
        << "the stage at the window's start comes from the sample before it";
}

TEST(TrendSeries, OneSecondStageInADayStaysVisibleOnTheBand) {
    // On 1000 columns a column covers many seconds, yet the one-second stage 4 at second 50000
    // must still form its own run with a positive width.
    const TTrendSeries series = Day({}, {{50'000, 4}});
    const std::vector<TStageRun> runs =
        series.StageRuns(series.FirstTime(), series.LastTime(), 1000);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Stage, 3);
    EXPECT_EQ(runs[1].Stage, 4);
    EXPECT_GT(runs[1].To, runs[1].From);
    EXPECT_EQ(runs[2].Stage, 3);
    EXPECT_EQ(runs[2].To, series.LastTime());
}

TEST(TrendSeries, FaultMarksWhereTheCodeChanges) {
    TTrendSeries series;
    const int codes[] = {5, 5, 0, 13, 13, 0};
    for (int s = 0; s < 6; ++s)
        series.Append(Start + s * Second, Record(20, 3, codes[s]));
    // A mark is placed at the first sample and at every change of code, including each return to
    // 0: 5, 0 at 2 s, 13 at 3 s and 0 at 5 s.
    EXPECT_EQ(series.FaultMarks(Start, Start + 5 * Second, 600),
              std::vector<TFaultMark>({{Start, 5},
                                       {Start + 2 * Second, 0},
                                       {Start + 3 * Second, 13},
                                       {Start + 5 * Second, 0}}));
    EXPECT_EQ(series.FaultMarks(Start, Start + 5 * Second, 1),
              std::vector<TFaultMark>({{Start, 5}}))
        << "one column keeps its first fault";
}

TEST(TrendSeries, GapsAreStretchesOfMoreThanThreeSecondsBetweenSamples) {
    TTrendSeries series(100);
    for (const qint64 second : {0, 1, 2, 6, 7, 10, 20})
        series.Append(second * 1000, TDeviceLogRecord{});
    using TGaps = std::vector<std::pair<qint64, qint64>>;
    // Of the intervals between 0, 1, 2, 6, 7, 10 and 20 s, only 2–6 s and 10–20 s are longer than
    // 3 s. A gap that overlaps the view is returned whole.
    EXPECT_EQ(series.Gaps(0, 20000), (TGaps{{2000, 6000}, {10000, 20000}}));
    EXPECT_EQ(series.Gaps(12000, 15000), (TGaps{{10000, 20000}})) << "a gap across the view";
    EXPECT_EQ(series.Gaps(0, 5000), (TGaps{{2000, 6000}})) << "one running out of the view";
    EXPECT_TRUE(series.Gaps(6000, 9000).empty()) << "three seconds apart is no gap";
    // An empty series has no gaps.
    EXPECT_TRUE(TTrendSeries(10).Gaps(0, 1000).empty());
}
