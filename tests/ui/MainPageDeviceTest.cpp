#include "FakeMainForm.h"
#include "Hex.h"
#include "JournalTestSupport.h"
#include "LinkTestSupport.h"
#include "MainPage.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Whole frames compared as ToHex text against each request the heater receives; a request matches
// only if every byte is equal.
const std::string StartFrame = "AA 03 00 00 01 9C FD";
const std::string StopFrame = "AA 03 00 00 03 5D 7C";
const std::string PumpFrame = "AA 03 02 00 21 01 00 63 39";
const std::string RemoveLockFrame = "AA 03 00 00 0D 99 FD";

// The page drives the virtual heater through its own exchanger, ten times faster than real time.
class MainPageDevice : public testing::Test {
protected:
    // The display mode is applied before the session opens. SetTimeScale is called on the class,
    // so it holds for every exchanger until TearDown sets it back to 1.
    void SetUp() override {
        page.UpdateDisplayMode();
        TDataExchanger::SetTimeScale(10);
        // If the simulated port does not start, the ASSERT ends SetUp before the session tries to
        // open it.
        ASSERT_TRUE(heater.Start());
        // The reports reach the stand-in window, as the window's own reach it.
        QObject::connect(&session, &TSession::StatusReported, &page,
                         [this](const QString& AText, TAlphaColor AColor) {
                             form.UpdateProgramStatus(AText, AColor);
                         });
        // Opens at 9600 baud, then waits up to ten seconds for stage 0, the stand-by stage every
        // test starts from.
        session.Open(heater.Path(), 9600);
        ASSERT_TRUE(WaitFor([&] { return Params().Stage == 0; }, 10000))
            << "no parameter packet decoded";
    }
    // The session is closed before the shared scale goes back to 1, so later tests run in real
    // time.
    void TearDown() override {
        session.Close();
        TDataExchanger::SetTimeScale(1);
    }

    // Returned fresh on each call, so polling lambdas see every newly decoded packet.
    const TParams& Params() { return *session.Params(); }
    // Clicks AButton and waits until the heater has received AFrame after what it had before.
    bool Sends(QPushButton* AButton, const std::string& AFrame) {
        // Only requests after this count are searched, so a frame sent by an earlier press cannot
        // satisfy the wait.
        const std::size_t before = heater.Heater->Requests().size();
        AButton->click();
        // Polls for up to three seconds. Requests are read again on each poll because the list
        // grows as the exchanger sends.
        return WaitFor(
            [&] {
                const auto& requests = heater.Heater->Requests();
                for (std::size_t i = before; i < requests.size(); ++i)
                    if (ToHex(requests[i]) == AFrame)
                        return true;
                return false;
            },
            3000);
    }

    // Derived fixtures pass another display mode; by default the page shows tiles.
    explicit MainPageDevice(TDisplayMode AMode = TDisplayMode::dmTiles) : form(AMode) {}

    TTemporaryAppFolder app;
    TFakeMainForm form;
    TSession session;
    TSessionRecording recording{session};
    TMainPage page{nullptr, session, recording, &form};
    // A packet every 100 ms means ten packets a second; the recording test relies on this to
    // expect at least fifteen journal rows in three seconds.
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
};
} // namespace

// While the stage is 0, the start/stop button sends StartFrame. Once the stage is non-zero, the
// pump button sends StopFrame instead of the pump frame, and the heater passes through stage 4
// before returning to 0 within thirty seconds.
TEST_F(MainPageDevice, StartAndStopFollowTheDecodedStage) {
    ASSERT_TRUE(Sends(page.FStartStopButton, StartFrame));
    ASSERT_TRUE(WaitFor([&] { return Params().Stage != 0; }, 5000)) << "the heater did not start";

    ASSERT_TRUE(Sends(page.FStartStopWaterPumpButton, StopFrame)) << "running: the pump stops it";
    EXPECT_TRUE(WaitFor([&] { return Params().Stage == 4; }, 5000)) << "no blow-down decoded";

    ASSERT_TRUE(WaitFor([&] { return Params().Stage == 0; }, 30000)) << "no stand-by again";
    // Written straight into the decoded parameters rather than sent by the heater, so only the
    // page's choice of frame is under test.
    session.Exchanger()->Protocol3->ParamsRef().Stage = -1;
    EXPECT_TRUE(Sends(page.FStartStopButton, StopFrame)) << "a negative stage counts as running";
}

// In stand-by the pump button sends PumpFrame. The decoded pump key turns on while the stage stays
// 0, and card 9 shows "ВКЛ" before the lock-removal frame is checked.
TEST_F(MainPageDevice, PumpAndLockRemovalInStandBy) {
    ASSERT_TRUE(Sends(page.FStartStopWaterPumpButton, PumpFrame));
    EXPECT_TRUE(WaitFor([&] { return Params().KeyPumpState == 1; }, 5000)) << "pump not decoded on";
    EXPECT_EQ(Params().Stage, 0);
    EXPECT_TRUE(WaitFor([&] { return page.Cards()[9]->Value() == "ВКЛ"; }, 3000));
    EXPECT_TRUE(Sends(page.FRemoveLockButton, RemoveLockFrame));
}

// Each press goes out at once; the button waits until the heater shows the stream stopped or
// started again, and then offers the other action.
TEST_F(MainPageDevice, PauseStopsTheStreamAndResumeRestartsIt) {
    // The first click must stop the heater's stream within a second, while the button stays
    // disabled with the hourglass text until the page sees the stop.
    QPushButton* button = page.FStartStopDataExchangerButton;
    button->click();
    ASSERT_TRUE(WaitFor([&] { return !heater.Heater->Streaming(); }, 1000)) << "sent at once";
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "⏳ Остановить обмен данными");
    // Counted before confirmation. An equal count afterwards means the heater sent nothing while
    // the button waited.
    const std::size_t packets = heater.Heater->SentPackets().size();
    ASSERT_TRUE(WaitFor([&] { return button->isEnabled(); }, 5000)) << "never confirmed";
    EXPECT_EQ(button->text(), "▶ Возобновить обмен данными");
    EXPECT_EQ(heater.Heater->SentPackets().size(), packets);

    // The second click must bring packets within a second, and the button returns enabled with the
    // stop text.
    button->click();
    EXPECT_TRUE(WaitFor([&] { return heater.Heater->SentPackets().size() > packets; }, 1000));
    EXPECT_TRUE(WaitFor(
        [&] { return button->text() == "⏹ Остановить обмен данными"; },
        3000));
    EXPECT_TRUE(button->isEnabled());
}

namespace {
// The page records the virtual heater's run in the journal view; the log timer runs at its real
// interval while the heater streams ten packets a second.
class MainPageRecording : public MainPageDevice {
protected:
    // Runs the base fixture in journal view. Path creates the "saved/" folder because of its
    // trailing slash, and the logs are made to remember it as the target of the save button.
    MainPageRecording() : MainPageDevice(TDisplayMode::dmJournal) {
        app.RememberFolder(app.Path(QStringLiteral("saved/")));
    }
    QStringList LogLines() const {
        return recording.Log() ? *recording.Log()->MemoryLog() : QStringList();
    }
    // The memory log starts with six lines: application name, a blank line, name, version, serial
    // number and the column header. Rows are what follows, and max keeps a shorter log at zero.
    int LogRows() const { return std::max<int>(0, static_cast<int>(LogLines().size()) - 6); }
};

// The column header that closes the heading of every saved log.
const QString Header = QStringLiteral(
    "Режим работы;Стадия;Режим;Вр. работы;Вр. на режиме;Кн. пуск;Кн. помпа;Кн. эко. реж.;"
    "Кн. реж. догр.;Об. зад.;Об. изм.;Блок розж.;Топл. кл.;Помпа;ТЭН;Индик. плам.;Темп. жидк.;"
    "Темп. перег.;Темп. платы;Напряжение;Пламя;Неисправность");
// A row: the state text, eighteen whole numbers, the voltage with one decimal, two more.
const QRegularExpression
    RowPattern(QStringLiteral("^[^;0-9]+(;-?\\d+){18};-?\\d+[.,]\\d(;-?\\d+){2}$"));
} // namespace

TEST_F(MainPageRecording, RecordsOneRowASecondAndQuickSavesTheRunToTheRememberedFolder) {
    ASSERT_NE(recording.Log(), nullptr) << "the first packet in the journal view starts recording";
    // Exactly one start report proves recording began once, when the first packet arrived in the
    // journal view.
    const TStatusReport started{" Запись лога начата", 0xFF008000};
    EXPECT_EQ(std::count(form.Reports.begin(), form.Reports.end(), started), 1);
    QTimer& rowTimer = recording.RowTimer();
    ASSERT_TRUE(rowTimer.isActive());
    EXPECT_EQ(rowTimer.interval(), 1000) << "one row a second";
    // Counted after the recording's own handler of the tick, which writes the row.
    int ticks = 0;
    QObject::connect(&rowTimer, &QTimer::timeout, &page, [&] { ++ticks; });
    const int rowsBefore = LogRows();
    const int journalBefore = page.Journal().rowCount();
    // Waits for three ticks of the one-second timer, within six seconds. The rows added must equal
    // the ticks exactly, while the journal, fed ten packets a second, must gain at least fifteen
    // rows.
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }, 6000));
    EXPECT_EQ(LogRows() - rowsBefore, ticks) << "a row at every tick, and none in between";
    EXPECT_GE(page.Journal().rowCount() - journalBefore, 15) << "ten packets a second";

    // File name and lines are read before the click, because after a save Log() can be null until
    // a new recording starts.
    const QString file = app.Path(QStringLiteral("saved/")) + recording.Log()->FileName();
    const QStringList lines = LogLines();
    page.findChild<QPushButton*>(QStringLiteral("FSaveButton"))->click();

    // The saved file puts a comment line before the memory heading, then every remembered row,
    // each of which must also match RowPattern.
    QStringList expected{
        QStringLiteral("// Лог работы устройства 30QZ, сборка: 115, серийный: 1234567"),
        QCoreApplication::applicationName(),
        QString(),
        QStringLiteral("Name: 30QZ"),
        QStringLiteral("Version:  :") + session.Version() + QStringLiteral(". Date: ") +
            session.DateVersion(),
        QStringLiteral("SerialNumber: 115.1234567"),
        Header};
    for (const QString& row : lines.mid(6)) {
        EXPECT_TRUE(RowPattern.match(row).hasMatch()) << row.toStdString();
        expected << row;
    }
    // Compared as bytes, so the byte order mark and the CR LF endings built by LogFileBytes are
    // checked too.
    EXPECT_EQ(ReadBytes(file), LogFileBytes(expected));
    EXPECT_EQ(form.Reports.back(),
              (TStatusReport{" Лог сохранен: " + file + ". Готов к новой записи.", 0xFF008000}));
    // Reports from this index on belong to whatever follows the save.
    const std::size_t savedAt = form.Reports.size();

    // A new recording must appear within three seconds and report its start after the save report.
    ASSERT_TRUE(WaitFor([&] { return recording.Log() != nullptr; }, 3000)) << "a new recording";
    EXPECT_NE(std::find(form.Reports.begin() + static_cast<std::ptrdiff_t>(savedAt),
                        form.Reports.end(), started),
              form.Reports.end());
    // The new heading carries the session's version again; the non-empty check rules out a heading
    // built from blank values.
    EXPECT_EQ(LogLines().at(3), QStringLiteral("Version:  :") + session.Version() +
                                    QStringLiteral(". Date: ") + session.DateVersion());
    EXPECT_FALSE(session.Version().isEmpty());
}

// Only what the heater sent is shown: nothing before its first packet or after the port is
// closed, and its last values dimmed while it is silent.
TEST_F(MainPageDevice, TilesShowOnlyWhatTheHeaterSentAndDimWhileItIsSilent) {
    // Cards are found by object name. A filled serial card shows that data from the heater has
    // been decoded.
    const auto serial = [&] { return page.findChild<TStatusCard*>("Серийный номер"); };
    const auto allDimmed = [&](bool ADimmed) {
        return std::all_of(page.Cards().begin(), page.Cards().end(),
                           [&](const TStatusCard* ACard) { return ACard->Dimmed() == ADimmed; });
    };
    ASSERT_TRUE(WaitFor([&] { return serial()->Value() == "115.1234567"; }, 5000));
    auto* info = form.Sidebar.findChild<QWidget*>("FInfoPanel");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isHidden());
    EXPECT_TRUE(allDimmed(false));

    // Silencing the heater stops its packets. Within six seconds every card must be dimmed while
    // keeping its last value.
    heater.Heater->SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return allDimmed(true); }, 6000)) << "silent, and shown as current";
    EXPECT_EQ(serial()->Value(), "115.1234567") << "the last values stay readable";
    heater.Heater->SetSilent(false);
    // Allows fifteen seconds for packets to resume and undim every card.
    ASSERT_TRUE(WaitFor([&] { return allDimmed(false); }, 15000));

    // Closing resets each card to "—" with no status, hides the info panel and clears the dimming.
    session.Close();
    for (const TStatusCard* card : page.Cards()) {
        EXPECT_EQ(card->Value(), "—") << card->objectName().toStdString();
        EXPECT_FALSE(card->Status()) << card->objectName().toStdString();
    }
    EXPECT_TRUE(info->isHidden());
    EXPECT_TRUE(allDimmed(false));

    // Right after reopening, the serial card is still "—", so values from the earlier connection
    // are not shown until the new one sends.
    session.Open(heater.Path(), 9600);
    EXPECT_EQ(serial()->Value(), "—") << "a new connection has sent nothing yet";
    EXPECT_TRUE(WaitFor([&] { return serial()->Value() == "115.1234567"; }, 5000));
}
