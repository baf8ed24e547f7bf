/*
 * Tests TSessionTimeline in two ways. First, events added out of time order are placed by their
 * time, and events with equal times keep the order they were added in. Second, the timeline is
 * bounded both by age (KeptMs) and by count (MaxEvents), and Dropped() counts what falls off. It
 * also tests the static FromLog, which reads restarts, gaps and fault changes from a saved log's
 * rows. Small helpers build events at times relative to one fixed instant and render event lists
 * as text, so a failing comparison shows every event.
 */
#include "SessionEvents.h"

#include <gtest/gtest.h>

using TKind = TSessionEvent::TKind;

namespace {
// Renders each event as its Text() with its Detail in brackets, one per line. It is only used in
// failure messages, so a mismatch lists the events readably.
QString KindsOf(const std::vector<TSessionEvent>& AEvents) {
    QStringList kinds;
    for (const TSessionEvent& event : AEvents)
        kinds << event.Text() + QStringLiteral(" [") + event.Detail + QStringLiteral("]");
    return kinds.join(QStringLiteral("\n"));
}

// Copies the timeline's events into a std::vector, so they compare with operator== against an
// expected vector whatever container Events() returns.
std::vector<TSessionEvent> Copy(const TSessionTimeline& ATimeline) {
    return {ATimeline.Events().begin(), ATimeline.Events().end()};
}

// Fixed reference instant: every event and every log row in these tests is placed relative to it.
const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0));

// Builds an event in one call. The detail defaults to empty and the row to -1; events expected
// from FromLog instead carry the index of the row they came from.
TSessionEvent At(const QDateTime& ATime, TKind AKind, const QString& ADetail = QString(),
                 qint64 ARow = -1) {
    return {ATime, AKind, ADetail, ARow};
}
} // namespace

// An event noticed late (a silence is known three seconds after it began) stands where its time
// puts it; events of one time keep the order they came in.
TEST(SessionTimeline, KeepsEventsInTheOrderOfTheirTimes) {
    TSessionTimeline timeline;
    timeline.Add(At(Noon, TKind::PortOpened));
    timeline.Add(At(Noon.addSecs(5), TKind::CommandSent, QStringLiteral("a")));
    // Same time as "a" and added after it, so it must stay behind "a".
    timeline.Add(At(Noon.addSecs(5), TKind::CommandSent, QStringLiteral("b")));
    // Added last but stamped two seconds after the first event, so the Silent event must land
    // second, ahead of both events at +5 s.
    timeline.Add(At(Noon.addSecs(2), TKind::Silent));
    const std::vector<TSessionEvent> expected{
        At(Noon, TKind::PortOpened),
        At(Noon.addSecs(2), TKind::Silent),
        At(Noon.addSecs(5), TKind::CommandSent, QStringLiteral("a")),
        At(Noon.addSecs(5), TKind::CommandSent, QStringLiteral("b")),
    };
    EXPECT_EQ(Copy(timeline), expected) << KindsOf(Copy(timeline)).toStdString();
}

// A day of events is kept; what is older, or more than the timeline holds, is dropped and
// counted.
TEST(SessionTimeline, KeepsADayAndCountsWhatItDrops) {
    TSessionTimeline timeline;
    timeline.Add(At(Noon, TKind::PortOpened));
    timeline.Add(At(Noon.addSecs(60), TKind::PortLost));
    // Stamped exactly KeptMs after the first event. The age limit is inclusive at this boundary,
    // so all three events stay.
    timeline.Add(At(Noon.addMSecs(TSessionTimeline::KeptMs), TKind::PortBack));
    EXPECT_EQ(timeline.Events().size(), 3u) << "exactly a day old is still kept";
    // This newest event is KeptMs + 1 s after Noon. The event at Noon is now older than KeptMs and
    // goes. The one at Noon + 60 s is KeptMs − 59 s older, so it stays. That leaves PortLost
    // first, three events, and one dropped.
    timeline.Add(At(Noon.addMSecs(TSessionTimeline::KeptMs + 1000), TKind::PortClosed));
    ASSERT_EQ(timeline.Events().size(), 3u);
    EXPECT_EQ(timeline.Events().front().Kind, TKind::PortLost);
    EXPECT_EQ(timeline.Dropped(), 1);

    TSessionTimeline flapping;
    const QDateTime start = Noon;
    // MaxEvents + 5 events, one millisecond apart, all well inside a day, so only the count limit
    // drops anything. The five oldest (at 0 to 4 ms) go, and the front event is the one at 5 ms.
    for (std::size_t index = 0; index < TSessionTimeline::MaxEvents + 5; ++index)
        flapping.Add(At(start.addMSecs(static_cast<qint64>(index)), TKind::PortLost));
    EXPECT_EQ(flapping.Events().size(), TSessionTimeline::MaxEvents);
    EXPECT_EQ(flapping.Dropped(), 5);
    EXPECT_EQ(flapping.Events().front().Time, start.addMSecs(5)) << "the oldest go first";
}

// What the rows of a saved log show: a counter going back is a restart, one leaping ahead lost
// seconds, and a fault code is told when it appears and when it clears.
TEST(SessionTimeline, ReadsRestartsGapsAndFaultsFromTheRowsOfALog) {
    // Builds log rows from (WorkOperationTime, ErrorCode) pairs; every other record field keeps
    // its default.
    const auto rows = [](std::initializer_list<std::pair<std::int32_t, std::int32_t>> ATimes) {
        std::vector<TDeviceLogRecord> records;
        for (const auto& [time, fault] : ATimes) {
            TDeviceLogRecord record;
            record.WorkOperationTime = time;
            record.ErrorCode = fault;
            records.push_back(record);
        }
        return records;
    };
    struct TCase {
        const char* Name;
        std::vector<TDeviceLogRecord> Records;
        std::vector<TSessionEvent> Expected;
    };
    // Row i stands at Noon + i s. Steady run: 2 → 2 and 2 → 4 report nothing, so a repeated or
    // once-skipped second is drift, not a gap. Gap: 20 → 30 is a leap of 10 with 9 s unaccounted,
    // reported at row 1. Restart: 56 → 4 is reported at row 2. Fault change: 5 → 7 at row 3 is a
    // clear of 5 followed by a raise of 7 at the same time. A fault in the very first row is
    // raised at row 0.
    const TCase cases[] = {
        {"a steady run, with the row timer drifting a second",
         rows({{1, 0}, {2, 0}, {2, 0}, {4, 0}}),
         {}},
        {"a restart",
         rows({{55, 0}, {56, 0}, {4, 0}, {5, 0}}),
         {{Noon.addSecs(2), TKind::Restarted, "время работы 56 с → 4 с", 2}}},
        {"nine seconds missing",
         rows({{20, 0}, {30, 0}, {31, 0}}),
         {{Noon.addSecs(1), TKind::Gap, "время работы 20 с → 30 с: нет данных за 9 с", 1}}},
        {"a fault appears, changes and clears",
         rows({{1, 0}, {2, 5}, {3, 5}, {4, 7}, {5, 0}}),
         {{Noon.addSecs(1), TKind::FaultRaised, TSessionTimeline::FaultDetail(5), 1},
          {Noon.addSecs(3), TKind::FaultCleared, "код 5", 3},
          {Noon.addSecs(3), TKind::FaultRaised, TSessionTimeline::FaultDetail(7), 3},
          {Noon.addSecs(4), TKind::FaultCleared, "код 7", 4}}},
        {"a log that begins with a fault",
         rows({{1, 5}}),
         {{Noon, TKind::FaultRaised, TSessionTimeline::FaultDetail(5), 0}}},
        {"no rows", {}, {}},
    };
    for (const TCase& c : cases) {
        // FromLog is static: it needs only the rows and the time of the first row, not a timeline
        // instance.
        const std::vector<TSessionEvent> events = TSessionTimeline::FromLog(c.Records, Noon);
        EXPECT_EQ(events, c.Expected) << c.Name << "\n" << KindsOf(events).toStdString();
    }
    // Only the "код 5: " prefix is fixed for a known code; the name that follows it may change
    // without breaking this test.
    EXPECT_TRUE(TSessionTimeline::FaultDetail(5).startsWith("код 5: "))
        << "a known code is named: " << TSessionTimeline::FaultDetail(5).toStdString();
}
