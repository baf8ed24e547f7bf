#include "SessionEvents.h"
#include "LinkTestSupport.h"
#include "RecoveryFile.h"
#include "Session.h"
#include "SessionRecording.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using TKind = TSessionEvent::TKind;

namespace {
QString KindsOf(const std::vector<TSessionEvent>& AEvents) {
    QStringList kinds;
    for (const TSessionEvent& event : AEvents)
        kinds << event.Text() + QStringLiteral(" [") + event.Detail + QStringLiteral("]");
    return kinds.join(QStringLiteral("\n"));
}

std::vector<TSessionEvent> Copy(const TSessionTimeline& ATimeline) {
    return {ATimeline.Events().begin(), ATimeline.Events().end()};
}

const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0));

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
    timeline.Add(At(Noon.addSecs(5), TKind::CommandSent, QStringLiteral("b")));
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
    timeline.Add(At(Noon.addMSecs(TSessionTimeline::KeptMs), TKind::PortBack));
    EXPECT_EQ(timeline.Events().size(), 3u) << "exactly a day old is still kept";
    timeline.Add(At(Noon.addMSecs(TSessionTimeline::KeptMs + 1000), TKind::PortClosed));
    ASSERT_EQ(timeline.Events().size(), 3u);
    EXPECT_EQ(timeline.Events().front().Kind, TKind::PortLost);
    EXPECT_EQ(timeline.Dropped(), 1);

    TSessionTimeline flapping;
    const QDateTime start = Noon;
    for (std::size_t index = 0; index < TSessionTimeline::MaxEvents + 5; ++index)
        flapping.Add(At(start.addMSecs(static_cast<qint64>(index)), TKind::PortLost));
    EXPECT_EQ(flapping.Events().size(), TSessionTimeline::MaxEvents);
    EXPECT_EQ(flapping.Dropped(), 5);
    EXPECT_EQ(flapping.Events().front().Time, start.addMSecs(5)) << "the oldest go first";
}

// What the rows of a saved log show: a counter going back is a restart, one leaping ahead lost
// seconds, and a fault code is told when it appears and when it clears.
TEST(SessionTimeline, ReadsRestartsGapsAndFaultsFromTheRowsOfALog) {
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
        const std::vector<TSessionEvent> events = TSessionTimeline::FromLog(c.Records, Noon);
        EXPECT_EQ(events, c.Expected) << c.Name << "\n" << KindsOf(events).toStdString();
    }
    EXPECT_TRUE(TSessionTimeline::FaultDetail(5).startsWith("код 5: "))
        << "a known code is named: " << TSessionTimeline::FaultDetail(5).toStdString();
}

namespace {
class SessionStory : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
    }
    void TearDown() override { TDataExchanger::SetTimeScale(1); }

    bool Told(TKind AKind, int ATimes = 1) const {
        const auto& events = session.Timeline().Events();
        return std::count_if(events.begin(), events.end(), [AKind](const TSessionEvent& AEvent) {
                   return AEvent.Kind == AKind;
               }) >= ATimes;
    }

    QTemporaryDir folder;
    const TScopedHook<QString> recoveryFolder{&TRecoveryFile::SetFolder,
                                              folder.filePath(QStringLiteral("recovery"))};
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
    TSession session;
    TSessionRecording recording{session};
};
} // namespace

// A heater restarted behind the open port while it was silent, a command it ignores, a fault it
// raises and the lock removed, the port pulled and back, a recording saved: each told once, in
// the order it happened, with its details.
TEST_F(SessionStory, TellsWhatHappenedOnceAndInOrder) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    std::int32_t shown = -1;
    bool restarted = false;
    std::optional<std::int32_t> after;
    QObject::connect(&session, &TSession::PacketRefreshed, &session,
                     [&](const TDeviceLogRecord& ARecord) {
                         shown = ARecord.WorkOperationTime;
                         if (restarted && !after)
                             after = shown;
                     });
    ASSERT_TRUE(WaitFor([&] { return session.HasData(); }, 10000));
    ASSERT_TRUE(recording.Start());
    ASSERT_TRUE(WaitFor([&] { return shown >= 30; }, 15000));

    heater.Heater->SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return session.IsStale(); }, 6000));
    const std::int32_t before = shown;
    heater.Heater->RestartHeater();
    restarted = true;
    heater.Heater->SetSilent(false);
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::Restarted) && !session.IsStale(); }, 20000));
    ASSERT_TRUE(after.has_value());

    session.RemoveLock();
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::CommandUnconfirmed); }, 6000));
    heater.Heater->RaiseFault(14);
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::FaultRaised); }, 5000));
    session.RemoveLock();
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::FaultCleared); }, 5000));

    recording.Pause();
    const QString saved = folder.filePath(QStringLiteral("logs/story"));
    ASSERT_EQ(recording.SaveAs(saved, QString()), std::nullopt);

    heater.Heater->DropPort(1500);
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::PortLost); }, 5000));
    const QString reason = session.LastError();
    ASSERT_TRUE(WaitFor([&] { return Told(TKind::PortBack); }, 10000));
    session.Close();

    const std::vector<TSessionEvent> events = Copy(session.Timeline());
    std::vector<std::pair<TKind, QString>> told;
    for (const TSessionEvent& event : events)
        told.emplace_back(event.Kind, event.Kind == TKind::Silent ? QString() : event.Detail);
    const std::vector<std::pair<TKind, QString>> expected{
        {TKind::PortOpened, heater.Path() + ", 9600 бод"},
        {TKind::Identified, "30QZ, версия ПО 22.3.5.7, серийный номер 115.1234567"},
        {TKind::RecordingStarted, ""},
        {TKind::Silent, ""},
        {TKind::Restarted, QStringLiteral("время работы %1 с → %2 с").arg(before).arg(*after)},
        {TKind::CommandSent, "«Снять блокировку»"},
        {TKind::CommandUnconfirmed, "«Снять блокировку» за 3 с"},
        {TKind::FaultRaised, TSessionTimeline::FaultDetail(14)},
        {TKind::CommandSent, "«Снять блокировку»"},
        {TKind::CommandConfirmed, "«Снять блокировку»"},
        {TKind::FaultCleared, "код 14"},
        {TKind::RecordingPaused, ""},
        {TKind::RecordingSaved, QDir::toNativeSeparators(saved + ".txt")},
        {TKind::PortLost, reason},
        {TKind::PortBack, heater.Path()},
        {TKind::PortClosed, heater.Path()},
    };
    EXPECT_EQ(told, expected) << KindsOf(events).toStdString();
    EXPECT_FALSE(reason.isEmpty()) << "the system's reason";

    // The silence is told from its last packet to the packet that ended it, in seconds.
    const auto silence =
        std::find_if(events.begin(), events.end(),
                     [](const TSessionEvent& AEvent) { return AEvent.Kind == TKind::Silent; });
    ASSERT_NE(silence, events.end());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+) с, до (\\d\\d:\\d\\d:\\d\\d)$"))
            .match(silence->Detail);
    ASSERT_TRUE(match.hasMatch()) << silence->Detail.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 3) << "stale after three seconds";
    const auto restart = std::next(silence);
    EXPECT_LE(silence->Time.secsTo(restart->Time) - match.captured(1).toInt(), 1)
        << "the silence ends with the packet of the restarted heater";

    // A new session begins with a new story.
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_EQ(session.Timeline().Events().size(), 1u);
    EXPECT_EQ(session.Timeline().Events().front().Kind, TKind::PortOpened);
}

// A port that does not open says why; when a later try opens it, it is opened, not "back".
TEST_F(SessionStory, APortThatOpensOnALaterTryIsToldOpened) {
    heater.Heater->DropPort(1500);
    EXPECT_FALSE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.Connected(); }, 10000));
    ASSERT_EQ(session.Timeline().Events().size(), 2u)
        << KindsOf(Copy(session.Timeline())).toStdString();
    const TSessionEvent& failed = session.Timeline().Events()[0];
    EXPECT_EQ(failed.Kind, TKind::PortFailed);
    EXPECT_TRUE(failed.Detail.startsWith(heater.Path() + ": ")) << failed.Detail.toStdString();
    EXPECT_EQ(session.Timeline().Events()[1].Kind, TKind::PortOpened);
}
