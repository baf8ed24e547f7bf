/*
 * Drives TSession end to end against a simulated heater, with the exchanger's time running ten
 * times faster. It checks what the session tells through its Qt signals: opening, identification,
 * packets, recording and saving, loss and reconnection, commands and their confirmation, pause,
 * staleness on silence, restarts, watching a heater fed from outside, and the timeline of events.
 * The SessionOnHeater fixture owns a temporary folder, a hook that puts recovery files in it, the
 * simulated port, the session, its recording and a log of its status reports. Each test opens the
 * session itself and waits on spies with WaitFor or QSignalSpy::wait. The last test builds its own
 * heater that answers with core and cyclogram versions.
 */
#include "Session.h"
#include "FileSizeLimit.h"
#include "LinkTestSupport.h"
#include "LogReader.h"
#include "RecoveryFile.h"
#include "SessionRecording.h"
#include "StandartCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Every report of a session, in order.
class TReportLog {
public:
    // The session is the connection's context object, so the connection ends when the session is
    // destroyed.
    explicit TReportLog(TSession& ASession) {
        QObject::connect(&ASession, &TSession::StatusReported, &ASession,
                         [this](const QString& AText, TAlphaColor AColor) {
                             Reports.push_back({AText, AColor});
                         });
    }
    // Every StatusReported emission, as text and colour, in the order received. Tests compare
    // snapshots of it to show that nothing new was said.
    std::vector<TReport> Reports;
};

// A session on the virtual heater ten times faster than real time, with its recording; no
// widget anywhere.
class SessionOnHeater : public testing::Test {
protected:
    // The scale is set on the class, so it applies beyond this fixture; TearDown sets it back to 1
    // so later tests run at normal speed.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
    }
    void TearDown() override { TDataExchanger::SetTimeScale(1); }

    // Looks for an exact frame among the requests the heater received, from index AFrom on, so a
    // step can ignore frames sent before it. AFrom must not exceed the current request count.
    bool HasSent(const TBytes& AFrame, std::size_t AFrom = 0) const {
        const auto& requests = heater.Heater->Requests();
        return std::find(requests.begin() + static_cast<std::ptrdiff_t>(AFrom), requests.end(),
                         AFrame) != requests.end();
    }

    // Members are built in declaration order. The folder comes first, then the hook that points
    // recovery files into it, then the heater. The session comes before the recording and the
    // report log, which take it in their constructors.
    QTemporaryDir folder;
    // Points TRecoveryFile at a subfolder of this test's temporary folder, so Leftovers() looks
    // only there.
    const TScopedHook<QString> recoveryFolder{&TRecoveryFile::SetFolder,
                                              folder.filePath(QStringLiteral("recovery"))};
    // The simulated heater sends a packet every 100 ms, as set in its options.
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
    TSession session;
    TSessionRecording recording{session};
    TReportLog reports{session};
};
} // namespace

// The whole life of a link as the window and the recorder live it: open, stream, name the
// heater, record, save, lose the port, get it back, close.
TEST_F(SessionOnHeater, OpensStreamsIdentifiesRecordsSavesReconnectsAndCloses) {
    QSignalSpy opened(&session, &TSession::Opened);
    QSignalSpy identified(&session, &TSession::ProductIdentified);
    QSignalSpy packets(&session, &TSession::PacketRefreshed);
    QSignalSpy connected(&session, &TSession::ConnectedChanged);

    // The rate given to Open comes back unchanged as Opened's second argument.
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), heater.Path());
    EXPECT_EQ(opened[0][1].toInt(), 9600);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(connected.size(), 1);

    ASSERT_TRUE(WaitFor([&] { return packets.size() >= 3; }, 10000)) << "no packet refreshed";
    // At least three packets arrived, yet ProductIdentified fired once.
    ASSERT_EQ(identified.size(), 1) << "named once, not with every packet";
    EXPECT_EQ(identified[0][0].value<TProductInfo>().Name, "30QZ");
    EXPECT_EQ(session.Product().Name, "30QZ");
    EXPECT_EQ(session.SerialNumber(), "115.1234567");
    EXPECT_EQ(session.Version(), "22.3.5.7");
    EXPECT_EQ(session.DateVersion(), "14.11.2026");
    // The last packet delivered must equal CurrentRecord(), so the session's record is always the
    // newest packet.
    const auto last = packets.constLast()[0].value<TDeviceLogRecord>();
    EXPECT_EQ(last, session.CurrentRecord()) << "the record handed out is the latest";
    EXPECT_FALSE(last.OperatingState.isEmpty());

    QSignalSpy rows(&recording, &TSessionRecording::RowWritten);
    ASSERT_TRUE(recording.Start());
    // A second Start fails while a recording already exists.
    EXPECT_FALSE(recording.Start()) << "a recording is never replaced";
    // Rows then come every 20 ms, so three arrive quickly.
    recording.RowTimer().setInterval(20);
    ASSERT_TRUE(WaitFor([&] { return rows.size() >= 3; }, 5000));
    const QString saved = folder.filePath(QStringLiteral("logs/run"));
    QSignalSpy finished(&recording, &TSessionRecording::Finished);
    // Pausing first fixes the row count, so written can be compared with the rows read back from
    // the file.
    recording.Pause();
    const qint64 written = recording.Rows();
    // SaveAs returns nullopt on success. As the checks below show, it adds .txt to the path,
    // writes the comment and the heater's identity, finishes the recording with one Finished
    // signal, and leaves no recovery file behind.
    EXPECT_EQ(recording.SaveAs(saved, QStringLiteral("После ремонта")), std::nullopt);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(recording.Exists());
    EXPECT_TRUE(TRecoveryFile::Leftovers().isEmpty()) << "the copy has done its work";
    const TDeviceLog log = TLogReader::ReadFile(saved + QStringLiteral(".txt"));
    ASSERT_FALSE(log.Error) << log.Error->Text().toStdString();
    EXPECT_EQ(log.Comment, "После ремонта");
    EXPECT_EQ(log.Common(QStringLiteral("Name")), "30QZ");
    EXPECT_EQ(log.Common(QStringLiteral("Version")), " :22.3.5.7. Date: 14.11.2026");
    EXPECT_EQ(log.Common(QStringLiteral("SerialNumber")), "115.1234567");
    EXPECT_EQ(static_cast<qint64>(log.Records.size()), written);

    QSignalSpy lost(&session, &TSession::ConnectionLost);
    QSignalSpy restored(&session, &TSession::ConnectionRestored);
    // The report count is taken inside the loss and return handlers; equal counts show nothing was
    // reported while the port was away.
    std::size_t toldAtLoss = 0, toldAtReturn = 0;
    QObject::connect(&session, &TSession::ConnectionLost, &session,
                     [&] { toldAtLoss = reports.Reports.size(); });
    QObject::connect(&session, &TSession::ConnectionRestored, &session,
                     [&] { toldAtReturn = reports.Reports.size(); });
    // The simulated port goes away for 1500 ms, long enough for the session to see the loss and
    // then reconnect.
    heater.Heater->DropPort(1500);
    ASSERT_TRUE(WaitFor([&] { return lost.size() == 1; }, 5000)) << "the loss is not told";
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(lost[0][0].toString().isEmpty()) << "the system's reason";
    // LastError holds the loss reason until the link returns, when it is cleared.
    EXPECT_EQ(session.LastError(), lost[0][0].toString());
    ASSERT_TRUE(WaitFor([&] { return restored.size() == 1; }, 10000)) << "never reconnected";
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.LastError().isEmpty());
    EXPECT_EQ(toldAtReturn, toldAtLoss) << "nothing new is said while the port is away";
    // The loss reason itself was reported, in the error colour.
    EXPECT_NE(std::find(reports.Reports.begin(), reports.Reports.end(),
                        TReport{lost[0][0].toString(), TStatusColors::Error}),
              reports.Reports.end())
        << "the reason was said";
    const qsizetype before = packets.size();
    EXPECT_TRUE(WaitFor([&] { return packets.size() > before; }, 10000)) << "no stream again";
    EXPECT_EQ(lost.size(), 1);

    QSignalSpy closed(&session, &TSession::Closed);
    // The count is taken before Close, so HasSent only sees frames sent after it. Close drops the
    // exchanger and parameters at once, while the stop-stream frame is waited for.
    const std::size_t requests = heater.Heater->Requests().size();
    session.Close();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(session.Exchanger(), nullptr);
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.Params(), nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            return HasSent(TStandartCommands::StopContiniousDataSendingRequestLegacy(
                               TSession::DefaultProtocol),
                           requests);
        },
        3000))
        << "the heater is told to stop its stream";
}

TEST_F(SessionOnHeater, CommandsFollowTheStageAndPauseOwnsItsState) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    // Stage 0 is stand-by. Waiting for it also ensures Params() is non-null before the steps read
    // it.
    ASSERT_TRUE(
        WaitFor([&] { return session.IsStreaming() && session.Params()->Stage == 0; }, 10000));
    const TBytes start = TStandartCommands::Start(TSession::DefaultProtocol);
    const TBytes stop = TStandartCommands::Stop(TSession::DefaultProtocol);
    const TBytes pump = TStandartCommands::EnableWaterPump(TSession::DefaultProtocol);
    struct TStep {
        const char* Name;
        void (TSession::*Command)();
        std::int32_t Stage;
        const TBytes& Sent;
    };
    // StartStop sends Start only at stage 0 and Stop at any other stage, negative ones included.
    // PumpStartStop sends EnableWaterPump at stage 0 and Stop while running.
    const TStep steps[] = {
        {"stand-by: start", &TSession::StartStop, 0, start},
        {"running: stop", &TSession::StartStop, 2, stop},
        {"stand-by: the pump", &TSession::PumpStartStop, 0, pump},
        {"running: the pump button stops", &TSession::PumpStartStop, 3, stop},
        {"a negative stage counts as running", &TSession::StartStop, -1, stop},
    };
    for (const TStep& step : steps) {
        const std::size_t before = heater.Heater->Requests().size();
        // The stage is written straight into the protocol's parameters, so each command picks its
        // frame from that stage without the heater having to reach it.
        session.Exchanger()->Protocol3->ParamsRef().Stage = step.Stage;
        (session.*step.Command)();
        // The frame may already be among the requests when the call returns, or may arrive shortly
        // after; either passes.
        EXPECT_TRUE(HasSent(step.Sent, before) ||
                    WaitFor([&] { return HasSent(step.Sent, before); }, 3000))
            << step.Name;
    }

    QSignalSpy paused(&session, &TSession::PausedChanged);
    session.SetPaused(true);
    // Setting the same pause state again emits nothing.
    session.SetPaused(true);
    EXPECT_TRUE(session.IsPaused());
    ASSERT_EQ(paused.size(), 1) << "told on change only";
    // Pausing makes the heater stop streaming; resuming below makes it stream again.
    EXPECT_TRUE(WaitFor([&] { return !heater.Heater->Streaming(); }, 5000));
    session.SetPaused(false);
    EXPECT_FALSE(session.IsPaused());
    EXPECT_TRUE(WaitFor([&] { return heater.Heater->Streaming(); }, 5000));
    session.SetPaused(true);
    // Close while paused resets pausing to false. That is the fourth change: true, false, true,
    // false.
    session.Close();
    EXPECT_FALSE(session.IsPaused()) << "a new link starts streaming";
    EXPECT_EQ(paused.size(), 4);
}

// A port that is not there: the reason in the system's words, said once; the exchanger's
// attempts to reopen it, and to find a rate on it, add nothing until it opens.
TEST_F(SessionOnHeater, APortThatDoesNotOpenSaysWhyOnceWhileItKeepsTrying) {
    const QString port = folder.filePath(QStringLiteral("no-such-port"));
    QSignalSpy failed(&session, &TSession::OpenFailed);
    // Open returns false, but the session stays open because the exchanger keeps retrying.
    EXPECT_FALSE(session.Open(port, 9600));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), port);
    const QString reason = failed[0][1].toString();
    // The reason is the port path followed by the system's text for a missing file.
    EXPECT_EQ(reason, port + ": Error connecting. Reason: No such file or directory");
    EXPECT_EQ(session.LastError(), reason);
    EXPECT_TRUE(session.IsOpen()) << "the exchanger stays and tries again";

    // Snapshot taken after the first failure. The retries that follow during the wait must add no
    // report.
    const std::vector<TReport> whileOpening = reports.Reports;
    EXPECT_NE(
        std::find(whileOpening.begin(), whileOpening.end(), TReport{reason, TStatusColors::Error}),
        whileOpening.end());
    // Waiting for nothing: ten reconnection periods at the test's time scale, and a search over
    // every rate, report nothing new.
    QTest::qWait(1000);
    EXPECT_EQ(reports.Reports, whileOpening);
}

// A bench recording writes its file line by line; a line the disk refuses is said once, kept,
// and written when the disk takes it again, so no row is lost.
TEST_F(SessionOnHeater, ARowTheDiskRefusesIsSaidOnceAndWrittenLater) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.IsStreaming() && session.CurrentRecord(); }, 10000));
    // Rows are written only while connected; this test stays connected, so each tick writes.
    recording.SetRowsOnlyWhileConnected(true);
    // StartInFolder puts the file directly in the given folder, as the next check confirms, and
    // writes rows as they come.
    ASSERT_TRUE(recording.StartInFolder(folder.path()));
    const QString file = recording.FileName();
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder.path());
    recording.RowTimer().setInterval(20);
    QSignalSpy rows(&recording, &TSessionRecording::RowWritten);
    QSignalSpy failed(&recording, &TSessionRecording::RowFailed);
    ASSERT_TRUE(WaitFor([&] { return rows.size() >= 2; }, 5000));

    {
        // The limit, of type rlim_t, caps file size at the file's current size while full lives,
        // so the next row's write fails with EFBIG. Leaving the block lifts it.
        const TFileSizeLimit full(static_cast<rlim_t>(QFileInfo(file).size()));
        ASSERT_TRUE(full.Active());
        ASSERT_TRUE(WaitFor([&] { return failed.size() >= 1; }, 5000));
        // Waiting for nothing: further rows fail without another word.
        QTest::qWait(100);
        EXPECT_EQ(failed.size(), 1) << "said once while the disk stays full";
        // RowFailed carries the same text as RowError(), which ends with the system's message for
        // EFBIG.
        EXPECT_EQ(failed[0][0].toString(), recording.RowError());
        EXPECT_TRUE(recording.RowError().endsWith(qt_error_string(EFBIG)))
            << recording.RowError().toStdString();
        EXPECT_TRUE(recording.IsActive()) << "the recording goes on";
    }
    // Once the cap is gone, a row is written again and RowError() is cleared.
    const qsizetype before = rows.size();
    ASSERT_TRUE(WaitFor([&] { return rows.size() > before; }, 5000));
    EXPECT_TRUE(recording.RowError().isEmpty());
    const qint64 written = recording.Rows();
    // Rows() exceeds the number of RowWritten signals, so rows refused earlier and written later
    // count in Rows() without one signal each.
    EXPECT_GT(written, rows.size()) << "the refused rows count once written";
    recording.Finish();
    // The file read back holds exactly Rows() records, so no refused row was lost or written
    // twice.
    const TDeviceLog log = TLogReader::ReadFile(file);
    ASSERT_FALSE(log.Error) << log.Error->Text().toStdString();
    EXPECT_EQ(static_cast<qint64>(log.Records.size()), written) << "every row on disk";
}

// A heater that stops talking: what was shown is marked as no longer current, with the time it
// has been silent, and is current again with the next packet.
TEST_F(SessionOnHeater, ASilentHeaterMakesTheShownValuesStaleUntilItTalksAgain) {
    QSignalSpy stale(&session, &TSession::StaleChanged);
    QSignalSpy silence(&session, &TSession::SilenceLasts);
    QSignalSpy cleared(&session, &TSession::DataCleared);
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    // Open clears what was shown before any packet arrives: one DataCleared, and HasData() is
    // false.
    EXPECT_EQ(cleared.size(), 1) << "a new connection shows nothing of the one before";
    EXPECT_FALSE(session.HasData());
    ASSERT_TRUE(WaitFor([&] { return session.HasData(); }, 10000));
    EXPECT_FALSE(session.IsStale());

    heater.Heater->SetSilent(true);
    // With no packet for StaleAfterMs, staleness is announced once, with true.
    ASSERT_TRUE(WaitFor([&] { return session.IsStale(); }, 6000));
    ASSERT_EQ(stale.size(), 1);
    EXPECT_TRUE(stale[0][0].toBool());
    ASSERT_TRUE(WaitFor([&] { return silence.size() >= 2; }, 4000));
    // SilenceLasts carries whole seconds of silence. The first is at least StaleAfterMs in
    // seconds, and later ones grow.
    EXPECT_GE(silence.constFirst()[0].toInt(), TSession::StaleAfterMs / 1000);
    EXPECT_GT(silence.constLast()[0].toInt(), silence.constFirst()[0].toInt())
        << "the silence is counted on";

    heater.Heater->SetSilent(false);
    ASSERT_TRUE(WaitFor([&] { return !session.IsStale(); }, 15000)) << "never current again";
    // The next packet ends staleness: a second StaleChanged, with false.
    EXPECT_EQ(stale.size(), 2);

    session.Close();
    EXPECT_FALSE(session.HasData());
    // Close clears the shown data again, giving the second DataCleared.
    EXPECT_EQ(cleared.size(), 2);
}

// A heater that restarts behind an open port, or a new heater process on the same port, streams
// again without a click, and its counter going back to zero is shown at once.
TEST_F(SessionOnHeater, ARestartedHeaterStreamsAgainByItself) {
    struct TCase {
        const char* Name;
        // Each case restarts the heater a different way and returns whether that worked.
        std::function<bool(TSimulatedPort&)> Restart;
    };
    const TCase cases[] = {
        {"the heater restarts, the port stays",
         [](TSimulatedPort& AHeater) {
             AHeater.Heater->RestartHeater();
             return true;
         }},
        {"the heater's process ends and starts again",
         [](TSimulatedPort& AHeater) { return AHeater.Restart(); }},
    };
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    for (const TCase& c : cases) {
        // Holds the WorkOperationTime of the latest packet. It starts at −1 so the waits below
        // need a real packet.
        std::int32_t shown = -1;
        const QMetaObject::Connection follow = QObject::connect(
            &session, &TSession::PacketRefreshed, &session,
            [&](const TDeviceLogRecord& ARecord) { shown = ARecord.WorkOperationTime; });
        // Long enough that the restarted heater's counter is still lower when it streams again.
        ASSERT_TRUE(WaitFor([&] { return shown >= 40; }, 15000)) << c.Name;
        const std::int32_t before = shown;
        ASSERT_TRUE(c.Restart(heater)) << c.Name;
        // Worked case: with before = 40, shown must reach 0 to 19. Only the restarted counter can
        // get there, so the session must show it and not keep the old value.
        EXPECT_TRUE(WaitFor([&] { return shown >= 0 && shown < before - 20; }, 15000))
            << c.Name << ": the counter went back and was not shown; last shown " << shown;
        EXPECT_TRUE(
            WaitFor([&] { return heater.Heater->Streaming() && !session.IsStale(); }, 15000))
            << c.Name;
        // Ends this iteration's lambda, which holds the loop-local shown by reference.
        QObject::disconnect(follow);
    }
}

// A command is awaited in the heater's packets: its effect confirms it; a command whose effect
// never shows is said to be unconfirmed once the time is over.
TEST_F(SessionOnHeater, CommandsAreConfirmedByTheirEffectOrSaidUnconfirmed) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.HasData() && session.Params()->Stage == 0; }, 10000));
    QSignalSpy confirmed(&session, &TSession::CommandConfirmed);
    QSignalSpy unconfirmed(&session, &TSession::CommandUnconfirmed);
    using enum TSession::TCommand;
    struct TStep {
        const char* Name;
        std::function<void()> Press;
        TSession::TCommand Command;
        bool Confirmed;
    };
    // With no lock in place, RemoveLock changes nothing and must time out as unconfirmed. Start is
    // confirmed by the stage changing, Pause by the stream stopping, and Resume by it coming back.
    const TStep steps[] = {
        {"no lock to remove: nothing changes", [&] { session.RemoveLock(); }, RemoveLock, false},
        {"start from stand-by: the stage changes", [&] { session.StartStop(); }, StartStop, true},
        {"pause: the stream stops", [&] { session.SetPaused(true); }, Pause, true},
        {"resume: the stream comes", [&] { session.SetPaused(false); }, Resume, true},
    };
    for (const TStep& step : steps) {
        confirmed.clear();
        unconfirmed.clear();
        QElapsedTimer pressed;
        pressed.start();
        step.Press();
        // Pressing sets the pending command at once; it is cleared on confirmation or on timeout.
        EXPECT_EQ(session.PendingCommand(), step.Command) << step.Name;
        QSignalSpy& told = step.Confirmed ? confirmed : unconfirmed;
        // ConfirmWithinMs plus 3 s of slack for the timers.
        ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }, TSession::ConfirmWithinMs + 3000))
            << step.Name;
        EXPECT_EQ(told[0][0].value<TSession::TCommand>(), step.Command) << step.Name;
        // Exactly one of the two signals, never both.
        EXPECT_EQ(confirmed.size() + unconfirmed.size(), 1) << step.Name;
        EXPECT_EQ(session.PendingCommand(), std::nullopt) << step.Name;
        if (!step.Confirmed) {
            // Three seconds, as the engineer is promised: not sooner (but for the timer's own
            // millisecond), and not much later.
            EXPECT_GE(pressed.elapsed(), 2990) << step.Name;
            EXPECT_LT(pressed.elapsed(), 4500) << step.Name;
        }
    }
}

// Start and stop share a button: whichever was sent is confirmed by the stage the heater shows
// (a start by stages 1 to 3, a stop by 4 or 0), and a stop pressed while the heater already
// blows down is confirmed at once. Every stage the virtual heater passes through.
TEST_F(SessionOnHeater, StartAndStopAreConfirmedAtEveryStage) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    QSignalSpy confirmed(&session, &TSession::CommandConfirmed);
    QSignalSpy unconfirmed(&session, &TSession::CommandUnconfirmed);
    // Each step waits up to 20 s for the heater to reach its stage, which the previous press leads
    // to, and then presses the shared button.
    const struct {
        const char* Name;
        std::int32_t Stage;
        bool AtOnce;
    } steps[] = {
        {"stand-by: start", 0, false}, {"preparation: stop", 1, false},
        {"blow-down: stop", 4, true},  {"stand-by again: start", 0, false},
        {"ignition: stop", 2, false},  {"stand-by: start", 0, false},
        {"operation: stop", 3, false},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(WaitFor(
            [&] { return session.IsStreaming() && session.Params()->Stage == step.Stage; }, 20000))
            << step.Name;
        confirmed.clear();
        session.StartStop();
        // At stage 4 the stop is confirmed inside StartStop, so the spy already holds one entry
        // without waiting.
        if (step.AtOnce)
            EXPECT_EQ(confirmed.size(), 1) << step.Name;
        else
            EXPECT_TRUE(WaitFor([&] { return !confirmed.isEmpty(); }, TSession::ConfirmWithinMs))
                << step.Name;
        EXPECT_EQ(session.PendingCommand(), std::nullopt) << step.Name;
        EXPECT_TRUE(unconfirmed.isEmpty()) << step.Name;
    }
}

// A stream paused by the engineer is no silent heater: nothing goes stale and no silence is
// counted while paused; after the resumption a silent heater is counted from the resumption on.
TEST_F(SessionOnHeater, APauseIsNoSilence) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.HasData(); }, 10000));
    QSignalSpy stale(&session, &TSession::StaleChanged);
    QSignalSpy silence(&session, &TSession::SilenceLasts);
    QSignalSpy confirmed(&session, &TSession::CommandConfirmed);
    session.SetPaused(true);
    // The confirmation of Pause shows that the stream has stopped.
    ASSERT_TRUE(confirmed.wait(TSession::ConfirmWithinMs)) << "the stream never stopped";
    // wait() returns false on timeout. Waiting past the stale threshold with no StaleChanged shows
    // that the pause does not count as silence.
    EXPECT_FALSE(stale.wait(TSession::StaleAfterMs + 2000)) << "waiting for nothing";
    EXPECT_TRUE(silence.isEmpty());
    EXPECT_FALSE(session.IsStale());
    EXPECT_TRUE(session.HasData()) << "the values stay as they were";

    // Silence is set before resuming, so no packet comes after the resumption.
    heater.Heater->SetSilent(true);
    QElapsedTimer resumed;
    resumed.start();
    session.SetPaused(false);
    ASSERT_TRUE(silence.wait(TSession::StaleAfterMs + 2000));
    EXPECT_TRUE(session.IsStale());
    EXPECT_GE(silence[0][0].toInt(), TSession::StaleAfterMs / 1000);
    // The reported silence cannot exceed the wall time since resuming, so it was counted from then
    // and not from the pause.
    EXPECT_LE(silence[0][0].toInt(), resumed.elapsed() / 1000) << "counted from the pause";
}

// A heater watched on the plant's broker: the session closes its port and shows what is fed in,
// exactly, under the identity fed with it; no command reaches any heater, the local recording
// takes no row of it, and its silence makes it stale as a local heater's does.
TEST_F(SessionOnHeater, AWatchedHeaterShowsWhatIsFedAndNothingReachesAHeater) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.HasData(); }, 10000));
    ASSERT_TRUE(recording.Start());
    recording.RowTimer().setInterval(20);
    ASSERT_TRUE(WaitFor([&] { return recording.Rows() >= 2; }, 5000));

    QSignalSpy started(&session, &TSession::WatchStarted);
    QSignalSpy ended(&session, &TSession::WatchEnded);
    QSignalSpy closed(&session, &TSession::Closed);
    QSignalSpy identified(&session, &TSession::ProductIdentified);
    QSignalSpy packets(&session, &TSession::PacketRefreshed);
    QSignalSpy stale(&session, &TSession::StaleChanged);
    QSignalSpy sent(&session, &TSession::CommandSent);
    const QString caption = QStringLiteral("Стенд plant/b1: 30QZ, серийный номер 115.7001");
    // Watch closes the port with one Closed signal, clears the shown data and identity, and keeps
    // the caption.
    session.Watch(caption);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toString(), caption);
    EXPECT_EQ(session.WatchCaption(), caption);
    EXPECT_EQ(closed.size(), 1) << "the port is given up for the watched heater";
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(session.HasData()) << "nothing of the local heater is shown as the watched one";
    EXPECT_TRUE(session.SerialNumber().isEmpty());
    EXPECT_TRUE(session.Version().isEmpty());

    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Работа");
    record.Stage = 3;
    record.Mode = 2;
    record.WorkOperationTime = 4321;
    record.EconomyState = 1;
    record.TEHState = 1;
    record.LiquidTemperature = -12;
    record.Voltage = 12.6;
    record.ErrorCode = 14;
    // Feed takes the product name, software version and serial number with a record. It emits the
    // record unchanged and identifies the product from the given values.
    session.Feed(QStringLiteral("30QZ"), QStringLiteral("22.3.5.7"), QStringLiteral("115.7001"),
                 record);
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0][0].value<TDeviceLogRecord>(), record) << "shown exactly as fed";
    ASSERT_EQ(identified.size(), 1);
    EXPECT_EQ(session.Product().Name, "30QZ");
    EXPECT_EQ(session.Version(), "22.3.5.7");
    EXPECT_TRUE(session.DateVersion().isEmpty()) << "a bench's message carries no date";
    EXPECT_EQ(session.SerialNumber(), "115.7001");
    EXPECT_EQ(session.States().Economy, 1);
    EXPECT_EQ(session.States().HeatingElement, 1);
    EXPECT_TRUE(session.HasData());
    EXPECT_TRUE(session.IsStreaming());
    session.Feed(QStringLiteral("30QZ"), QStringLiteral("22.3.5.7"), QStringLiteral("115.7001"),
                 record);
    // A second feed with the same identity does not identify the product again.
    EXPECT_EQ(identified.size(), 1) << "named once, not with every packet";

    const std::size_t requests = heater.Heater->Requests().size();
    // Every command and the pause are ignored while watching: no CommandSent, no pending command,
    // not paused.
    session.StartStop();
    session.PumpStartStop();
    session.RemoveLock();
    session.SetPaused(true);
    EXPECT_EQ(sent.size(), 0);
    EXPECT_FALSE(session.PendingCommand());
    EXPECT_FALSE(session.IsPaused());
    // CurrentRecord stays empty while watching, and the recording's row count must not move below.
    EXPECT_EQ(session.CurrentRecord(), std::nullopt)
        << "the local recording's rows come from a port, never from the broker";
    const qint64 rows = recording.Rows();

    // Fed data goes stale after silence, just as a port's data does.
    ASSERT_TRUE(WaitFor([&] { return session.IsStale(); }, 6000)) << "silence is not shown";
    EXPECT_EQ(recording.Rows(), rows) << "the watched heater's values went into the local log";
    for (const TBytes& command : {TStandartCommands::Start(TSession::DefaultProtocol),
                                  TStandartCommands::Stop(TSession::DefaultProtocol),
                                  TStandartCommands::EnableWaterPump(TSession::DefaultProtocol),
                                  TStandartCommands::RemoveLock(TSession::DefaultProtocol)})
        EXPECT_FALSE(HasSent(command, requests)) << "a command reached the heater";
    // A new feed makes the data current again, so StaleChanged has fired with true and then false.
    session.Feed(QStringLiteral("30QZ"), QStringLiteral("22.3.5.7"), QStringLiteral("115.7001"),
                 record);
    EXPECT_FALSE(session.IsStale());
    ASSERT_EQ(stale.size(), 2);

    QSignalSpy cleared(&session, &TSession::DataCleared);
    // Opening a port ends the watch with WatchEnded and clears the data. Feeds after that are
    // ignored, and the port's heater identity comes back.
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    EXPECT_EQ(ended.size(), 1) << "opening a port ends the watch";
    EXPECT_FALSE(session.IsWatching());
    EXPECT_GE(cleared.size(), 1);
    const qsizetype fed = packets.size();
    session.Feed(QStringLiteral("35QZ"), QStringLiteral("1.2"), QStringLiteral("1.1"), record);
    EXPECT_EQ(packets.size(), fed) << "a feed after the watch reached the session";
    EXPECT_NE(session.Product().Name, "35QZ");
    ASSERT_TRUE(WaitFor([&] { return packets.size() > fed; }, 10000)) << "the port streams again";
    EXPECT_EQ(session.SerialNumber(), "115.1234567");
}

namespace {
using TKind = TSessionEvent::TKind;

// Copies the session's timeline events into a vector for comparison and listing.
std::vector<TSessionEvent> Events(const TSession& ASession) {
    return {ASession.Timeline().Events().begin(), ASession.Timeline().Events().end()};
}

// Whether the session has told an event of AKind.
bool Told(const TSession& ASession, TKind AKind) {
    const auto& events = ASession.Timeline().Events();
    return std::any_of(events.begin(), events.end(),
                       [AKind](const TSessionEvent& AEvent) { return AEvent.Kind == AKind; });
}

// One line per event, its text with the detail in brackets, for failure messages.
QString Listed(const std::vector<TSessionEvent>& AEvents) {
    QStringList lines;
    for (const TSessionEvent& event : AEvents)
        lines << event.Text() + QStringLiteral(" [") + event.Detail + QStringLiteral("]");
    return lines.join(QStringLiteral("\n"));
}
} // namespace

// A heater restarted behind the open port while it was silent, a command it ignores, a fault it
// raises and the lock removed, the port pulled and back, a recording saved: each told once, in
// the order it happened, with its details.
TEST_F(SessionOnHeater, TellsWhatHappenedOnceAndInOrder) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    // after keeps the first counter shown once the restart was made; it fills in the expected
    // Restarted detail.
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

    // Silence comes first, then the restart. The first packet after the silence shows the counter
    // drop and also ends the silence.
    heater.Heater->SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return session.IsStale(); }, 6000));
    const std::int32_t before = shown;
    heater.Heater->RestartHeater();
    restarted = true;
    heater.Heater->SetSilent(false);
    ASSERT_TRUE(
        WaitFor([&] { return Told(session, TKind::Restarted) && !session.IsStale(); }, 20000));
    ASSERT_TRUE(after.has_value());

    // No lock is in place, so this RemoveLock goes unconfirmed after 3 s.
    session.RemoveLock();
    ASSERT_TRUE(WaitFor([&] { return Told(session, TKind::CommandUnconfirmed); }, 6000));
    // Fault 14 gives a lock to remove. The second RemoveLock clears it, which confirms the command
    // and clears the fault.
    heater.Heater->RaiseFault(14);
    ASSERT_TRUE(WaitFor([&] { return Told(session, TKind::FaultRaised); }, 5000));
    session.RemoveLock();
    ASSERT_TRUE(WaitFor([&] { return Told(session, TKind::FaultCleared); }, 5000));

    recording.Pause();
    const QString saved = folder.filePath(QStringLiteral("logs/story"));
    ASSERT_EQ(recording.SaveAs(saved, QString()), std::nullopt);

    heater.Heater->DropPort(1500);
    ASSERT_TRUE(WaitFor([&] { return Told(session, TKind::PortLost); }, 5000));
    const QString reason = session.LastError();
    ASSERT_TRUE(WaitFor([&] { return Told(session, TKind::PortBack); }, 10000));
    session.Close();

    const std::vector<TSessionEvent> events = Events(session);
    std::vector<std::pair<TKind, QString>> told;
    for (const TSessionEvent& event : events)
        told.emplace_back(event.Kind, event.Kind == TKind::Silent ? QString() : event.Detail);
    // PortLost's detail is the system reason held in LastError at the loss. RecordingSaved shows
    // the path with native separators and the .txt that SaveAs adds.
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
    EXPECT_EQ(told, expected) << Listed(events).toStdString();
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
    // The silence is stamped at its start. Adding its length must land within one second of the
    // Restarted event that follows it.
    EXPECT_LE(silence->Time.secsTo(restart->Time) - match.captured(1).toInt(), 1)
        << "the silence ends with the packet of the restarted heater";

    // A new session begins with a new story.
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    // Events were still readable after Close, so it is reopening that starts a fresh timeline,
    // whose only event is PortOpened.
    ASSERT_EQ(session.Timeline().Events().size(), 1u);
    EXPECT_EQ(session.Timeline().Events().front().Kind, TKind::PortOpened);
}

// A port that does not open says why; when a later try opens it, it is opened, not "back".
TEST_F(SessionOnHeater, APortThatOpensOnALaterTryIsToldOpened) {
    // The port is dropped before Open, so the first try fails. A retry after the outage ends
    // succeeds.
    heater.Heater->DropPort(1500);
    EXPECT_FALSE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.Connected(); }, 10000));
    // Exactly two events: PortFailed with the path and reason, then PortOpened. There is no
    // PortBack, since the link was never up.
    ASSERT_EQ(session.Timeline().Events().size(), 2u) << Listed(Events(session)).toStdString();
    const TSessionEvent& failed = session.Timeline().Events()[0];
    EXPECT_EQ(failed.Kind, TKind::PortFailed);
    EXPECT_TRUE(failed.Detail.startsWith(heater.Path() + ": ")) << failed.Detail.toStdString();
    EXPECT_EQ(session.Timeline().Events()[1].Kind, TKind::PortOpened);
}

// A heater that answers the connection check with its core and cyclogram versions once it
// streams: the versions are told, and its packets go on being decoded as before (a 30QZ's
// packets under core versions would decode nothing, and its values would stand still).
TEST(SessionCoreVersions, AnAnswerWithCoreVersionsNeverStopsTheDecoding) {
    TDataExchanger::SetTimeScale(10);
    // This test has no fixture TearDown, so a scope guard restores the scale.
    const auto restore = qScopeGuard([] { TDataExchanger::SetTimeScale(1); });
    THeaterSimOptions options;
    options.PacketPeriodMs = 100;
    // The simulated heater answers the connection check with these core and cyclogram versions.
    options.CoreVersion = {5, 6, 7, 8};
    options.CyclogramVersion = {1, 2, 3, 4};
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    TSession session;
    QSignalSpy packets(&session, &TSession::PacketRefreshed);
    QSignalSpy told(&session, &TSession::CoreVersionsRead);
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    // Forty of the heater's seconds: the connection is checked several times meanwhile.
    ASSERT_TRUE(WaitFor([&] { return packets.size() >= 45; }, 20000));
    const auto time = [&](qsizetype AIndex) {
        return packets[AIndex][0].value<TDeviceLogRecord>().WorkOperationTime;
    };
    // The counter must advance by at least 30 between the sixth and the last packet, which shows
    // the values kept being decoded.
    EXPECT_GE(time(packets.size() - 1), time(5) + 30) << "the values stood still";
    ASSERT_FALSE(told.isEmpty()) << "the core versions were never told";
    EXPECT_EQ(session.CoreVersion(), "5.6.7.8");
    EXPECT_EQ(session.CyclogramVersion(), "1.2.3.4");
    ASSERT_NE(session.Params(), nullptr);
    // The session reports the core version while VersionCore in the decoded parameters stays
    // empty.
    EXPECT_TRUE(session.Params()->VersionCore.empty());
}
