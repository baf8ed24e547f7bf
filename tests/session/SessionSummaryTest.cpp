/*
 * Tests TSessionSummary::Of, which condenses a run's log rows into a summary. The summary holds
 * the run's length, the seconds spent in each stage, each fault with its first and last time and
 * row count, the number of flame-outs, and min/max/mean ranges for the temperatures, voltage and
 * fan speed. It also tests how Duration writes a count of seconds as hours, minutes and seconds.
 * Each row stands for one second after the given start time.
 */
#include "SessionSummary.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
// Builds one row. The overheat temperature is always the liquid temperature plus 5 and the board
// temperature is fixed at 20, so their expected ranges follow from the liquid column.
TDeviceLogRecord Row(std::int32_t AStage, std::int32_t AFlame, std::int32_t AFault,
                     std::int32_t ALiquid, double AVoltage, std::int32_t AFan) {
    TDeviceLogRecord record;
    record.Stage = AStage;
    record.FlameExists = AFlame;
    record.ErrorCode = AFault;
    record.LiquidTemperature = ALiquid;
    record.OverheatTemperature = ALiquid + 5;
    record.PlateTemperature = 20;
    record.Voltage = AVoltage;
    record.FanSpeed = AFan;
    return record;
}
} // namespace

// A run through stand-by, ignition and operation, a flame lost to fault 14, fault 3 after it,
// and an unrelated fault in stand-by that is no flame-out.
TEST(SessionSummary, StagesFaultsFlameOutsAndRangesOfARun) {
    // Ten rows, one second each. Stages run 0,0,2,3,3,3,4,4,0,0, so stage 0 gets four seconds (two
    // at the start, two at the end). Those seconds are added together under the stage's first
    // appearance, and stages are listed in first-seen order.
    const std::vector<TDeviceLogRecord> rows = {
        Row(0, 0, 0, -12, 24.0, 0),  Row(0, 0, 0, -11, 24.2, 0),  Row(2, 0, 0, -10, 23.8, 40),
        Row(3, 1, 0, 20, 24.1, 60),  Row(3, 1, 0, 60, 24.1, 60),  Row(3, 1, 0, 85, 24.3, 60),
        Row(4, 0, 14, 80, 24.2, 80), Row(4, 0, 14, 70, 24.2, 80), Row(0, 0, 3, 60, 24.0, 0),
        Row(0, 0, 0, 55, 24.0, 0),
    };
    const QDateTime start(QDate(2026, 12, 13), QTime(10, 0, 0));
    const TSessionSummary summary = TSessionSummary::Of(rows, start);
    EXPECT_EQ(summary.Rows, 10);
    EXPECT_EQ(summary.Start, start);
    // End is Start plus one second per row: 10 rows give +10 s.
    EXPECT_EQ(summary.End, start.addSecs(10));
    EXPECT_EQ(summary.Length(), "00:00:10");

    ASSERT_EQ(summary.Stages.size(), 4u);
    const std::pair<std::int32_t, qint64> stages[] = {{0, 4}, {2, 1}, {3, 3}, {4, 2}};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(summary.Stages[index].Stage, stages[index].first) << index;
        EXPECT_EQ(summary.Stages[index].Seconds, stages[index].second) << index;
    }

    ASSERT_EQ(summary.Faults.size(), 2u);
    EXPECT_EQ(summary.Faults[0].Code, 14);
    // Fault 14 is in rows 6 and 7, hence first at +6 s, last at +7 s, two rows. Fault 3 appears
    // only in row 8.
    EXPECT_EQ(summary.Faults[0].First, start.addSecs(6));
    EXPECT_EQ(summary.Faults[0].Last, start.addSecs(7));
    EXPECT_EQ(summary.Faults[0].Rows, 2);
    EXPECT_EQ(summary.Faults[1].Code, 3);
    EXPECT_EQ(summary.Faults[1].First, start.addSecs(8));
    EXPECT_EQ(summary.Faults[1].Rows, 1);
    // The flame was on in row 5 and off in row 6, where fault 14 begins, so that counts. Fault 3
    // comes after the flame was already out and does not count.
    EXPECT_EQ(summary.FlameOuts, 1) << "only the fault that ended a flame";

    ASSERT_TRUE(summary.Liquid && summary.Overheat && summary.Voltage && summary.FanSpeed);
    EXPECT_DOUBLE_EQ(summary.Liquid->Min, -12);
    EXPECT_DOUBLE_EQ(summary.Liquid->Max, 85);
    // Liquid mean: (−12 −11 −10 +20 +60 +85 +80 +70 +60 +55) / 10 = 397 / 10 = 39.7. Overheat is
    // each value plus 5, so its maximum is 85 + 5 = 90.
    EXPECT_DOUBLE_EQ(summary.Liquid->Mean, 39.7);
    EXPECT_DOUBLE_EQ(summary.Overheat->Max, 90);
    EXPECT_DOUBLE_EQ(summary.Board->Mean, 20);
    EXPECT_DOUBLE_EQ(summary.Voltage->Min, 23.8);
    EXPECT_DOUBLE_EQ(summary.Voltage->Max, 24.3);
    // Fan mean: (0 + 0 + 40 + 60 + 60 + 60 + 80 + 80 + 0 + 0) / 10 = 380 / 10 = 38.
    EXPECT_DOUBLE_EQ(summary.FanSpeed->Mean, 38);

    // With no rows there is nothing to average, so each range stays empty rather than becoming a
    // range of zeros.
    const TSessionSummary empty = TSessionSummary::Of({}, start);
    EXPECT_EQ(empty.Rows, 0);
    EXPECT_EQ(empty.Length(), "00:00:00");
    EXPECT_FALSE(empty.Liquid) << "no range is made up for a run without rows";
}

TEST(SessionSummary, LengthsPastADay) {
    // Hours are not wrapped at 24: 90061 s = 25 h 1 min 1 s. A negative count is shown as zero.
    const std::pair<qint64, const char*> cases[] = {{0, "00:00:00"},     {59, "00:00:59"},
                                                    {3600, "01:00:00"},  {86399, "23:59:59"},
                                                    {90061, "25:01:01"}, {-5, "00:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TSessionSummary::Duration(seconds), text) << seconds;
}
