/*
 * Tests how the main page records a session log. A recording starts with the first packet seen
 * while the journal view shows. A log timer then appends one snapshot row per tick after six head
 * lines. Saving, either quickly to a remembered folder or through a scripted dialog, ends the
 * recording; a failed save pauses it, reports the failure and resumes it. The Recording fixture
 * connects and fills a fixed set of parameters whose row every tick must reproduce, and
 * RecoveredRecording points the recovery copy at a temporary folder. Disk refusals are forced with
 * a file-size limit held only for a scope.
 */
#include "FileSizeLimit.h"
#include "JournalTestSupport.h"
#include "LinkTestSupport.h"
#include "StyleColors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Report colours are compared only as whole values against what the fake form collected.
constexpr TAlphaColor Green = 0xFF008000;
constexpr TAlphaColor Orange = 0xFFFFA500;

// The leading space is part of the reported text, so comparisons must keep it.
const QString Started = QStringLiteral(" Запись лога начата");
const QString Resumed = QStringLiteral(" Запись лога продолжена");
// What the status line says once the recording is saved to AFile.
QString Saved(const QString& AFile) {
    return QStringLiteral(" Лог сохранен: %1. Готов к новой записи.").arg(AFile);
}

// The lines of a recording before its first row.
constexpr int LinesBeforeRows = 6;

// Runs the shared page fixture with parameters that include zero, negative and fractional values.
// Each of them must come out in the row just as FixtureRow lists it: for example, a voltage of
// 24.05 is written as 24.1.
class Recording : public JournalPage {
protected:
    // Connect comes before the parameters are filled, so the values land in the connected
    // exchanger that Packet and every tick read from.
    void SetUp() override {
        Connect();
        TParams& p = Params();
        p.AssemblyDevice = 115;
        p.IdDevice = 1234567;
        p.Stage = 2, p.Mode = 1, p.WorkOperationTime = 12, p.ModeOperationTime = 7;
        p.KeyHeaterState_F = 1, p.KeyPumpState = 0;
        p.HeaterEconomyState_F = 1, p.HeaterEngineStarted_F = 0;
        p.FanSpeedSetPoint = 45, p.FanSpeed = -1;
        p.SparkPlugPercentage = 30, p.FuelValveState = 2, p.PumpState = 1, p.ElementOn = 1;
        p.FlameTemperature = 512, p.LiquidTemperature = -5, p.OverheatTemperature = -127;
        p.PlateTemperature = 31, p.Voltage = 24.05, p.FlameExistsF = 2, p.ErrorCode = 0;
    }

    // The log timer ticks quickly until the recording holds ARows rows.
    bool TickUntilRows(int ARows) {
        // Five milliseconds instead of the 1000 ms the first test expects, so several rows fit in
        // the 3000 ms wait; the shorter interval stays in force for the rest of the test.
        LogTimer()->setInterval(5);
        // Rows are the lines beyond the head. For example, 8 lines hold 2 rows, which satisfies a
        // request for 2.
        return WaitFor([&] { return LogLines().size() - LinesBeforeRows >= ARows; }, 3000);
    }
    // Counts reports whose text matches exactly, whatever their colour, so a test can prove that a
    // message was said once and not on every tick.
    int ReportCount(const QString& AText) const {
        return static_cast<int>(
            std::count_if(form.Reports.begin(), form.Reports.end(),
                          [&](const TStatusReport& AReport) { return AReport.Text == AText; }));
    }
    // Quick save and save-as are checked together, so a test sees whether both are available.
    bool SaveButtonsEnabled() {
        return Button("FSaveButton")->isEnabled() && Button("FSaveAsButton")->isEnabled();
    }

    // The row the fixture's parameters give; the on/off fields as their raw numbers.
    const QString FixtureRow =
        QStringLiteral("Розжиг №1;2;1;12;7;1;0;1;0;45;-1;30;2;1;1;512;-5;-127;31;24.1;2;0");
};
} // namespace

TEST_F(Recording, StartsOnTheFirstPacketInTheJournalViewOnly) {
    // In the tiles view the first packet must start no recording; the save buttons stay disabled
    // because there is nothing to save.
    form.Mode = TDisplayMode::dmTiles;
    page.UpdateDisplayMode();
    Packet();
    EXPECT_EQ(recording.Log(), nullptr);
    EXPECT_FALSE(SaveButtonsEnabled());

    // After the switch to the journal view, the next packet starts the recording and the log timer
    // at its default one-second interval.
    form.Mode = TDisplayMode::dmJournal;
    page.UpdateDisplayMode();
    Packet();
    ASSERT_NE(recording.Log(), nullptr);
    EXPECT_TRUE(recording.IsActive());
    EXPECT_TRUE(LogTimer()->isActive());
    EXPECT_EQ(LogTimer()->interval(), 1000);
    EXPECT_TRUE(SaveButtonsEnabled());
    EXPECT_TRUE(Reported(Started, Green));

    // Back in the tiles the recording goes on; no second one starts.
    form.Mode = TDisplayMode::dmTiles;
    // Only the form's mode changes here, without UpdateDisplayMode. Two more packets must leave
    // the single Started report in place, proving that the running recording is kept rather than
    // restarted.
    Packet();
    Packet();
    EXPECT_TRUE(recording.IsActive());
    EXPECT_EQ(ReportCount(Started), 1);
}

// A recording carries the version and date of the packet that started it.
TEST_F(Recording, WritesTheDeviceLinesAndOneSnapshotRowPerTick) {
    Packet();
    // The comment is built from the product name, the assembly number and the device id set by the
    // fixture.
    EXPECT_EQ(recording.Log()->GetComment(),
              QStringLiteral("Лог работы устройства 30QZ, сборка: 115, серийный: 1234567"));
    ASSERT_TRUE(TickUntilRows(2));
    const QStringList lines = LogLines();
    const QStringList head{QCoreApplication::applicationName(),
                           QString(),
                           QStringLiteral("Name: 30QZ"),
                           QStringLiteral("Version:  :22.1.1.9.7. Date: 14.11.2026"),
                           QStringLiteral("SerialNumber: 115.1234567"),
                           LogHeader};
    // The first six lines are the head: the application name, a blank line, the name, the version
    // with its date, and the serial number as assembly and id joined by a dot. They end with the
    // column header; every line after them must equal FixtureRow.
    EXPECT_EQ(lines.mid(0, LinesBeforeRows), head);
    for (const QString& row : lines.mid(LinesBeforeRows))
        EXPECT_EQ(row, FixtureRow);

    // A tick takes the values as they stand, whether a packet came or not.
    Params().ErrorCode = 13;
    Params().Voltage = 12.0;
    const qsizetype before = LogLines().size();
    ASSERT_TRUE(WaitFor([&] { return LogLines().size() > before; }, 3000));
    EXPECT_TRUE(LogLines().constLast().endsWith(QStringLiteral(";12.0;2;13")));

    // Without an exchanger the recording goes on but writes nothing.
    session.Close();
    // Taken only after the exchanger is gone, so any later growth would be a row written without
    // one.
    const qsizetype stalled = LogLines().size();
    // Waiting for nothing: no row comes without an exchanger.
    QTest::qWait(50);
    EXPECT_EQ(LogLines().size(), stalled);
    EXPECT_TRUE(recording.IsActive());
}

TEST_F(Recording, QuickSaveWritesTheRememberedFolderAndEndsTheRecording) {
    const QString folder = app.Path(QStringLiteral("remembered/"));
    app.RememberFolder(folder);
    Packet();
    ASSERT_TRUE(TickUntilRows(1));
    // The quick-save target is the remembered folder followed by the log's own file name.
    const QString file = folder + recording.Log()->FileName();
    const QStringList rows = LogLines().mid(LinesBeforeRows);
    // While a recording runs, the quick-save hint adds the folder it would write to.
    EXPECT_EQ(Button("FSaveButton")->toolTip(), "Сохранить лог (Ctrl+S)\r\nПуть: " + folder);

    Button("FSaveButton")->click();

    // The saved file holds the comment line behind "// ", then the head, then the rows. The rows
    // were captured before the click, so the click must not add any more; every row is checked
    // against FixtureRow on the way.
    QStringList expected{
        QStringLiteral("// Лог работы устройства 30QZ, сборка: 115, серийный: 1234567"),
        QCoreApplication::applicationName(),
        QString(),
        QStringLiteral("Name: 30QZ"),
        QStringLiteral("Version:  :22.1.1.9.7. Date: 14.11.2026"),
        QStringLiteral("SerialNumber: 115.1234567"),
        LogHeader};
    for (const QString& row : rows) {
        ASSERT_EQ(row, FixtureRow);
        expected << row;
    }
    EXPECT_EQ(ReadBytes(file), LogFileBytes(expected));
    // A successful save reports the full file path in green, drops the log, stops the timer,
    // disables both buttons and removes the path from the hint.
    EXPECT_EQ(form.Reports.back(), (TStatusReport{Saved(file), Green}));
    EXPECT_EQ(recording.Log(), nullptr);
    EXPECT_FALSE(recording.IsActive());
    EXPECT_FALSE(LogTimer()->isActive());
    EXPECT_FALSE(SaveButtonsEnabled());
    EXPECT_EQ(Button("FSaveButton")->toolTip(), "Сохранить лог (Ctrl+S)");

    // The next packet starts a new recording, which knows the version as the first did.
    Packet();
    ASSERT_NE(recording.Log(), nullptr);
    EXPECT_EQ(form.Reports.back(), (TStatusReport{Started, Green}));
    // Index 3 is the version line: the head is application name, blank, name, version. A fresh
    // recording still knows the version from the earlier packet.
    EXPECT_EQ(LogLines().at(3), QStringLiteral("Version:  :22.1.1.9.7. Date: 14.11.2026"));
    EXPECT_TRUE(SaveButtonsEnabled());
}

TEST_F(Recording, AFailedQuickSaveOffersTheDialogAndLeavingItResumes) {
    // Two ways of leaving the dialog without saving; both must resume the same recording.
    struct Case {
        const char* Name;
        std::function<void(QDialog&)> Leave;
    };
    const Case cases[] = {
        {"cancel button",
         [](QDialog& ADialog) { TScriptedSaveDialog::Press(ADialog, "CancelButton"); }},
        {"close icon", [](QDialog& ADialog) { ADialog.close(); }},
    };
    const QString folder = app.Path(QStringLiteral("remembered/"));
    app.RememberFolder(folder);
    Packet();
    ASSERT_TRUE(TickUntilRows(1));
    // Kept to prove that the resumed recording is the very log that was paused, not a new one.
    const TLogging* log = recording.Log();
    // The disk takes no file of more than a few bytes: the save fails.
    const TFileSizeLimit limit(8);
    ASSERT_TRUE(limit.Active());

    for (const Case& c : cases) {
        bool pausedMeanwhile = false;
        QString shownPath, pausedHint;
        // The callback runs while the dialog is open, so it records the page state in the middle
        // of the save: recording paused, timer stopped, the paused hint, and the path offered.
        TScriptedSaveDialog dialog([&](QDialog& ADialog) {
            pausedMeanwhile = !recording.IsActive() && !LogTimer()->isActive();
            pausedHint = Button("FSaveButton")->toolTip();
            shownPath = TScriptedSaveDialog::PathEdit(ADialog)->text();
            c.Leave(ADialog);
        });
        // Cleared so that exactly two reports can be required per case: the failure in orange,
        // then the resumption in green.
        form.Reports.clear();
        Button("FSaveButton")->click();

        EXPECT_EQ(dialog.Runs, 1) << c.Name;
        EXPECT_FALSE(dialog.LeftOpen) << c.Name;
        EXPECT_TRUE(pausedMeanwhile) << c.Name;
        EXPECT_EQ(shownPath, folder + log->FileName()) << c.Name;
        // While paused, the hint speaks of the last used path instead of the plain quick-save
        // text.
        EXPECT_EQ(pausedHint,
                  "Сохранить лог в последний использованный путь (Ctrl+S)\r\nПуть: " + folder)
            << c.Name;
        ASSERT_EQ(form.Reports.size(), 2u) << c.Name;
        EXPECT_TRUE(form.Reports[0].Text.startsWith(QStringLiteral(" Не удалось сохранить лог: ")))
            << c.Name;
        EXPECT_EQ(form.Reports[0].Color, Orange) << c.Name;
        EXPECT_EQ(form.Reports[1], (TStatusReport{Resumed, Green})) << c.Name;
        EXPECT_EQ(recording.Log(), log) << c.Name;
        EXPECT_TRUE(recording.IsActive()) << c.Name;
        EXPECT_TRUE(LogTimer()->isActive()) << c.Name;
        EXPECT_TRUE(SaveButtonsEnabled()) << c.Name;
    }
}

TEST_F(Recording, SavingThroughTheDialogEndsTheRecording) {
    Packet();
    // The dialog is given the path without an extension; the file must appear with ".txt" added.
    const QString file = app.Path(QStringLiteral("chosen/run.txt"));
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        TScriptedSaveDialog::Save(ADialog, app.Path(QStringLiteral("chosen/run")),
                                  QStringLiteral("Проверка после ремонта"));
    });
    Button("FSaveAsButton")->click();

    EXPECT_TRUE(dialog.Messages.empty());
    EXPECT_FALSE(dialog.LeftOpen);
    const QByteArray bytes = ReadBytes(file);
    // The file begins with the comment typed into the dialog, not the device comment a quick save
    // would write.
    EXPECT_TRUE(bytes.startsWith(LogFileBytes(
        {QStringLiteral("// Проверка после ремонта"), QCoreApplication::applicationName()})));
    EXPECT_EQ(form.Reports.back(), (TStatusReport{Saved(file), Green}));
    EXPECT_EQ(recording.Log(), nullptr);
    EXPECT_FALSE(SaveButtonsEnabled());
}

namespace {
// A recording with its copy on disk in a folder of the test.
class RecoveredRecording : public Recording {
protected:
    // Empty unless exactly one leftover copy exists, so a stray second copy also counts as a
    // failure.
    QString CopyFile() const {
        const QStringList files = TRecoveryFile::Leftovers();
        return files.size() == 1 ? files.constFirst() : QString();
    }

    // Declared before recoveryFolder because members are built in declaration order, and the
    // hook's argument reads this folder's path.
    QTemporaryDir folder;
    const TScopedHook<QString> recoveryFolder{&TRecoveryFile::SetFolder,
                                              folder.filePath("recovery")};
};
} // namespace

TEST_F(RecoveredRecording, KeepsEveryLineOnDiskAsTheSavedLogWouldHoldIt) {
    Packet();
    // The copy exists as soon as the first packet starts the recording.
    ASSERT_FALSE(CopyFile().isEmpty());
    ASSERT_TRUE(TickUntilRows(3));
    const QString saved = folder.filePath("saved.txt");
    ASSERT_TRUE(recording.Log()->SaveToFile(saved));
    // The copy must match a save of the same log byte for byte.
    EXPECT_EQ(ReadBytes(CopyFile()), ReadBytes(saved));

    // Saved by the engineer: the copy has done its work.
    app.RememberFolder(folder.filePath("logs/"));
    Button("FSaveButton")->click();
    EXPECT_EQ(recording.Log(), nullptr);
    // Saving leaves no leftover copy behind.
    EXPECT_TRUE(TRecoveryFile::Leftovers().isEmpty());
}

TEST_F(RecoveredRecording, AClosedPageLeavesItsUnsavedCopy) {
    {
        // The second page lives only inside this block. Its destruction without a save must leave
        // its copy on disk.
        TSession otherSession;
        TSessionRecording otherRecording(otherSession);
        TMainPage other(nullptr, otherSession, otherRecording, &form);
        ConnectStandingStill(otherSession);
        // Copies the fixture's parameters so that the second page's packet starts a recording just
        // as the first would.
        otherSession.Exchanger()->Protocol3->ParamsRef() = Params();
        RefreshPacket(otherSession);
        ASSERT_NE(otherRecording.Log(), nullptr);
    }
    EXPECT_FALSE(CopyFile().isEmpty());
}

TEST_F(RecoveredRecording, WithoutACopyTheRecordingGoesOnAndSaysSoOnce) {
    // A plain file with the folder's name makes creating the recovery folder fail.
    QFile blocker(folder.filePath("recovery"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Packet();
    ASSERT_TRUE(TickUntilRows(2));
    EXPECT_TRUE(recording.IsActive());
    // The message carries the folder that could not be created; it must be reported once in orange
    // even though at least two rows are written.
    const QString said = " Копия записи для восстановления не ведётся: Cannot create folder " +
                         folder.filePath("recovery");
    EXPECT_EQ(ReportCount(said), 1);
    EXPECT_TRUE(Reported(said, TColorNames::Orange));
}

// A row the disk refuses turns the record button and the status line to the failure, with the
// system's reason, once; the next row written turns the button back.
TEST_F(Recording, ARowTheDiskRefusesShowsOnTheRecordButtonAndTheStatusLine) {
    // In the tiles view no packet starts a recording, so StartInFolder starts one explicitly in a
    // folder of the test.
    form.Mode = TDisplayMode::dmTiles;
    page.UpdateDisplayMode();
    Packet();
    ASSERT_TRUE(recording.StartInFolder(app.Path(QStringLiteral("bench/"))));
    LogTimer()->setInterval(5);
    ASSERT_TRUE(WaitFor([&] { return recording.Rows() >= 1; }, 3000));
    const QString file = recording.FileName();
    QPushButton* record = Button("FSaveButton");
    const QString recordingHint = record->toolTip();
    {
        // The limit equals the file's current size, so the next row would exceed it and the write
        // fails with EFBIG. Leaving the block lifts the limit, and the next row succeeds again.
        const TFileSizeLimit full(static_cast<rlim_t>(QFileInfo(file).size()));
        ASSERT_TRUE(full.Active());
        ASSERT_TRUE(WaitFor([&] { return !recording.RowError().isEmpty(); }, 3000));
        const QString said = QStringLiteral("Строка лога не записана: ") + recording.RowError();
        EXPECT_TRUE(said.endsWith(qt_error_string(EFBIG))) << said.toStdString();
        EXPECT_EQ(record->toolTip(), said);
        // The failure turns the record button orange and puts the full message in its hint.
        EXPECT_TRUE(record->styleSheet().contains(ColorName(TColorNames::Orange)));
        // Waiting for nothing: the failure is not said again.
        QTest::qWait(50);
        EXPECT_EQ(ReportCount(said), 1);
        // The status line shows the same message once, in the error colour, while the recording
        // goes on.
        EXPECT_TRUE(Reported(said, TStatusColors::Error));
        EXPECT_TRUE(recording.IsActive());
    }
    ASSERT_TRUE(WaitFor([&] { return recording.RowError().isEmpty(); }, 3000));
    EXPECT_EQ(record->toolTip(), recordingHint);
    // After a successful row the button returns to its recording hint and red style.
    EXPECT_TRUE(record->styleSheet().contains(ColorName(TColorNames::Red)));
}

// The bar says whether a recording runs, since when and how many rows it holds; after a save it
// offers the folder the log went to.
TEST_F(Recording, TheBarShowsTheRunningRecordingAndOffersTheSavedLogsFolder) {
    // Reads the bar's label afresh on each call, so each check sees the current text.
    const auto line = [&] { return page.findChild<QLabel*>("FRecordingLabel")->text(); };
    QPushButton* folderButton = Button("FOpenFolderButton");
    EXPECT_EQ(line(), "Запись не ведётся");
    EXPECT_TRUE(folderButton->isHidden());
    Packet();
    ASSERT_TRUE(TickUntilRows(3));
    // Matches an elapsed time under ten seconds and a row count with any of the Russian plural
    // endings; the captured count must equal the recording's own count.
    const QRegularExpression running("^● Запись 00:00:0\\d · (\\d+) строк[аи]?$");
    const QRegularExpressionMatch shown = running.match(line());
    ASSERT_TRUE(shown.hasMatch()) << line().toStdString();
    EXPECT_EQ(shown.captured(1).toLongLong(), recording.Rows());

    const QString folder = app.Path(QStringLiteral("saved/"));
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        TScriptedSaveDialog::Save(ADialog, folder + "run.txt", QString());
    });
    Button("FSaveAsButton")->click();
    EXPECT_EQ(line(), "Запись не ведётся");
    EXPECT_FALSE(folderButton->isHidden());
    // The folder button offers the saved folder, written without its trailing slash.
    EXPECT_EQ(folderButton->toolTip(), QDir::cleanPath(folder));
}
