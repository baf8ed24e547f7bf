#include "Session.h"
#include "FileSizeLimit.h"
#include "LinkTestSupport.h"
#include "LogReader.h"
#include "RecoveryFile.h"
#include "SessionRecording.h"
#include "StandartCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Every report of a session, in order.
class TReportLog {
public:
    explicit TReportLog(TSession& ASession) {
        QObject::connect(&ASession, &TSession::StatusReported, &ASession,
                         [this](const QString& AText, TAlphaColor AColor) {
                             Reports.push_back({AText, AColor});
                         });
    }
    std::vector<TReport> Reports;
};

// A session on the virtual heater ten times faster than real time, with its recording; no
// widget anywhere.
class SessionOnHeater : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
    }
    void TearDown() override { TDataExchanger::SetTimeScale(1); }

    bool HasSent(const TBytes& AFrame, std::size_t AFrom = 0) const {
        const auto& requests = heater.Heater->Requests();
        return std::find(requests.begin() + static_cast<std::ptrdiff_t>(AFrom), requests.end(),
                         AFrame) != requests.end();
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

    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), heater.Path());
    EXPECT_EQ(opened[0][1].toInt(), 9600);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(connected.size(), 1);

    ASSERT_TRUE(WaitFor([&] { return packets.size() >= 3; }, 10000)) << "no packet refreshed";
    ASSERT_EQ(identified.size(), 1) << "named once, not with every packet";
    EXPECT_EQ(identified[0][0].value<TProductInfo>().Name, "30QZ");
    EXPECT_EQ(session.Product().Name, "30QZ");
    EXPECT_EQ(session.SerialNumber(), "115.1234567");
    EXPECT_EQ(session.Version(), "22.3.5.7");
    EXPECT_EQ(session.DateVersion(), "14.11.2026");
    const auto last = packets.constLast()[0].value<TDeviceLogRecord>();
    EXPECT_EQ(last, session.CurrentRecord()) << "the record handed out is the latest";
    EXPECT_FALSE(last.OperatingState.isEmpty());

    QSignalSpy rows(&recording, &TSessionRecording::RowWritten);
    ASSERT_TRUE(recording.Start());
    EXPECT_FALSE(recording.Start()) << "a recording is never replaced";
    recording.RowTimer().setInterval(20);
    ASSERT_TRUE(WaitFor([&] { return rows.size() >= 3; }, 5000));
    const QString saved = folder.filePath(QStringLiteral("logs/run"));
    QSignalSpy finished(&recording, &TSessionRecording::Finished);
    recording.Pause();
    const qint64 written = recording.Rows();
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
    std::size_t toldAtLoss = 0, toldAtReturn = 0;
    QObject::connect(&session, &TSession::ConnectionLost, &session,
                     [&] { toldAtLoss = reports.Reports.size(); });
    QObject::connect(&session, &TSession::ConnectionRestored, &session,
                     [&] { toldAtReturn = reports.Reports.size(); });
    heater.Heater->DropPort(1500);
    ASSERT_TRUE(WaitFor([&] { return lost.size() == 1; }, 5000)) << "the loss is not told";
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(lost[0][0].toString().isEmpty()) << "the system's reason";
    EXPECT_EQ(session.LastError(), lost[0][0].toString());
    ASSERT_TRUE(WaitFor([&] { return restored.size() == 1; }, 10000)) << "never reconnected";
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.LastError().isEmpty());
    EXPECT_EQ(toldAtReturn, toldAtLoss) << "nothing new is said while the port is away";
    EXPECT_NE(std::find(reports.Reports.begin(), reports.Reports.end(),
                        TReport{lost[0][0].toString(), TStatusColors::Error}),
              reports.Reports.end())
        << "the reason was said";
    const qsizetype before = packets.size();
    EXPECT_TRUE(WaitFor([&] { return packets.size() > before; }, 10000)) << "no stream again";
    EXPECT_EQ(lost.size(), 1);

    QSignalSpy closed(&session, &TSession::Closed);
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
    const TStep steps[] = {
        {"stand-by: start", &TSession::StartStop, 0, start},
        {"running: stop", &TSession::StartStop, 2, stop},
        {"stand-by: the pump", &TSession::PumpStartStop, 0, pump},
        {"running: the pump button stops", &TSession::PumpStartStop, 3, stop},
        {"a negative stage counts as running", &TSession::StartStop, -1, stop},
    };
    for (const TStep& step : steps) {
        const std::size_t before = heater.Heater->Requests().size();
        session.Exchanger()->Protocol3->ParamsRef().Stage = step.Stage;
        (session.*step.Command)();
        EXPECT_TRUE(HasSent(step.Sent, before) ||
                    WaitFor([&] { return HasSent(step.Sent, before); }, 3000))
            << step.Name;
    }

    QSignalSpy paused(&session, &TSession::PausedChanged);
    session.SetPaused(true);
    session.SetPaused(true);
    EXPECT_TRUE(session.IsPaused());
    ASSERT_EQ(paused.size(), 1) << "told on change only";
    EXPECT_TRUE(WaitFor([&] { return !heater.Heater->Streaming(); }, 5000));
    session.SetPaused(false);
    EXPECT_FALSE(session.IsPaused());
    EXPECT_TRUE(WaitFor([&] { return heater.Heater->Streaming(); }, 5000));
    session.SetPaused(true);
    session.Close();
    EXPECT_FALSE(session.IsPaused()) << "a new link starts streaming";
    EXPECT_EQ(paused.size(), 4);
}

// A port that is not there: the reason in the system's words, said once; the exchanger's
// attempts to reopen it, and to find a rate on it, add nothing until it opens.
TEST_F(SessionOnHeater, APortThatDoesNotOpenSaysWhyOnceWhileItKeepsTrying) {
    const QString port = folder.filePath(QStringLiteral("no-such-port"));
    QSignalSpy failed(&session, &TSession::OpenFailed);
    EXPECT_FALSE(session.Open(port, 9600));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), port);
    const QString reason = failed[0][1].toString();
    EXPECT_EQ(reason, port + ": Error connecting. Reason: No such file or directory");
    EXPECT_EQ(session.LastError(), reason);
    EXPECT_TRUE(session.IsOpen()) << "the exchanger stays and tries again";

    const std::vector<TReport> whileOpening = reports.Reports;
    EXPECT_NE(
        std::find(whileOpening.begin(), whileOpening.end(), TReport{reason, TStatusColors::Error}),
        whileOpening.end());
    // Ten reconnection periods at the test's time scale, and a search over every rate.
    QTest::qWait(1000);
    EXPECT_EQ(reports.Reports, whileOpening);
}

// A bench recording writes its file line by line; a line the disk refuses is said once, kept,
// and written when the disk takes it again, so no row is lost.
TEST_F(SessionOnHeater, ARowTheDiskRefusesIsSaidOnceAndWrittenLater) {
    ASSERT_TRUE(session.Open(heater.Path(), 9600));
    ASSERT_TRUE(WaitFor([&] { return session.IsStreaming() && session.CurrentRecord(); }, 10000));
    recording.SetRowsOnlyWhileConnected(true);
    ASSERT_TRUE(recording.StartInFolder(folder.path()));
    const QString file = recording.FileName();
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder.path());
    recording.RowTimer().setInterval(20);
    QSignalSpy rows(&recording, &TSessionRecording::RowWritten);
    QSignalSpy failed(&recording, &TSessionRecording::RowFailed);
    ASSERT_TRUE(WaitFor([&] { return rows.size() >= 2; }, 5000));

    {
        const TFileSizeLimit full(static_cast<rlim_t>(QFileInfo(file).size()));
        ASSERT_TRUE(full.Active());
        ASSERT_TRUE(WaitFor([&] { return failed.size() >= 1; }, 5000));
        QTest::qWait(100);
        EXPECT_EQ(failed.size(), 1) << "said once while the disk stays full";
        EXPECT_EQ(failed[0][0].toString(), recording.RowError());
        EXPECT_TRUE(recording.RowError().endsWith(qt_error_string(EFBIG)))
            << recording.RowError().toStdString();
        EXPECT_TRUE(recording.IsActive()) << "the recording goes on";
    }
    const qsizetype before = rows.size();
    ASSERT_TRUE(WaitFor([&] { return rows.size() > before; }, 5000));
    EXPECT_TRUE(recording.RowError().isEmpty());
    const qint64 written = recording.Rows();
    EXPECT_GT(written, rows.size()) << "the refused rows count once written";
    recording.Finish();
    const TDeviceLog log = TLogReader::ReadFile(file);
    ASSERT_FALSE(log.Error) << log.Error->Text().toStdString();
    EXPECT_EQ(static_cast<qint64>(log.Records.size()), written) << "every row on disk";
}
