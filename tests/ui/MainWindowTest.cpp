/*
 * Runs the main window end to end under Google Test and Qt Test, checking what its pages, status
 * line, port lamp, sidebar, dialogs and reports show as a user drives it. The base fixture points
 * the window at a temporary current folder, a temporary recovery folder and a port list the test
 * controls, and builds the window only when a test calls Create(). Derived fixtures add a
 * simulated heater on a pseudo-terminal, a broker with a bench recorder process, or a hook that
 * fixes where reports are written. Each restores in TearDown the global hooks it set in SetUp.
 * Most checks wait on the event loop with qWaitFor, and the heater fixtures run the exchanger at a
 * time scale of 10 that is put back to 1 afterwards.
 */
#include "BenchTreeModel.h"
#include "BenchesPage.h"
#include "Broker.h"
#include "DeviceInfoDialog.h"
#include "FakeMainForm.h"
#include "JournalTestSupport.h"
#include "LinkTestSupport.h"
#include "Main.h"
#include "TestPlanDialog.h"
#include "MainPage.h"
#include "Platform.h"
#include "QtTexts.h"
#include "SimpleSidebar.h"
#include "StatusBar.h"
#include "TrendsPage.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {
// The lamp's colour once an open port or a watched heater delivers packets; LampColor() is
// compared with it after opening, after a silence ends and while watching a bench.
constexpr TAlphaColor Lime = 0xFF00FF00;

// The window in a temporary current folder (its settings file lives there), with the ports the
// test names.
class MainWindow : public testing::Test {
protected:
    // The folder must be valid before it becomes current, and the previous folder, port source and
    // recovery folder are kept so TearDown can put each back. The window is not built here: tests
    // first change Ports or write a settings file, then call Create().
    void SetUp() override {
        ASSERT_TRUE(FFolder.isValid());
        FPreviousFolder = QDir::currentPath();
        QDir::setCurrent(FFolder.path());
        // The lambda reads the Ports member each time it is called, so a test or a derived SetUp
        // can change Ports after this line and before Create(), and the window sees the new list.
        FPreviousPorts = TConnectionSettings::SetPortSourceForTests([this] { return Ports; });
        // Recovery files go to a second temporary folder. One test expects the current folder to
        // stay empty, so nothing written here may land there.
        FPreviousRecovery = TRecoveryFile::SetFolder(FRecoveryFolder.path());
    }
    void TearDown() override {
        // The window is destroyed first, while the hooks it was built with are still in place.
        // Only then are the recovery folder, the port source and the current folder restored.
        window.reset();
        TRecoveryFile::SetFolder(FPreviousRecovery);
        TConnectionSettings::SetPortSourceForTests(FPreviousPorts);
        QDir::setCurrent(FPreviousFolder);
    }
    // Replaces any earlier window. The new window reads connection_settings.ini from the current
    // folder, so a file a test writes before this call is what it loads.
    void Create() { window = std::make_unique<TFormMain>(); }

    // Searches every descendant of the window for a child of type T with that object name. It
    // returns null when none matches.
    template <typename T> T* Find(const char* AName) const {
        return window->findChild<T*>(QLatin1String(AName));
    }
    QString Status() const { return window->ProgramStatusLabel()->text(); }
    // "📄 Отчёт..." into APdf, whose text is returned once the status line says it is written.
    QString WriteReport(const QString& APdf) {
        // Waits up to 5 s for the exact status text that names APdf. On a timeout the failure
        // prints the last status, and pdftotext still runs on whatever file exists.
        window->Report().ReportClick();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status() == "Отчёт записан: " + APdf; }, 5000))
            << Status().toStdString();
        QProcess reader;
        // With "-" as its output, pdftotext writes the extracted text to standard output. That
        // output is read once the process finishes, within 30 s.
        reader.start("pdftotext", {APdf, "-"});
        EXPECT_TRUE(reader.waitForFinished(30000));
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
    // The lamp's whole text, as its hint keeps it; what is drawn is cut to fit.
    QString Lamp() const {
        // While the label is visible, the width of its drawn text must fit the label's width. The
        // tooltip is returned because it keeps the whole text when the label's own text is
        // shortened.
        const auto* label = Find<QLabel>("FComIndicatorLabel");
        if (label->isVisible()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
        return label->toolTip();
    }
    TAlphaColor LampColor() const { return Find<TStatusRect>("FComIndicatorRect")->Fill(); }
    // Linear search by tag. Tests pass TPage values cast to int here, so tags are the page
    // numbers. A tag that no item has gives null.
    TSidebarItem* Item(std::int32_t ATag) const {
        for (TSidebarItem* item : window->Sidebar()->Items())
            if (item->Tag() == ATag)
                return item;
        return nullptr;
    }
    // The four command buttons of the main page. Tests check that they are enabled together while
    // a device can be commanded and disabled together otherwise.
    QList<QPushButton*> DeviceButtons() const {
        const TMainPage* page = window->MainPage();
        return {page->FStartStopDataExchangerButton, page->FStartStopButton,
                page->FStartStopWaterPumpButton, page->FRemoveLockButton};
    }
    // True only when every one of the four buttons has the given enabled state; a single mismatch
    // returns false.
    bool DeviceButtonsEnabled(bool AEnabled) const {
        for (const QPushButton* button : DeviceButtons())
            if (button->isEnabled() != AEnabled)
                return false;
        return true;
    }

    // The default list the port source returns. A window that starts without a settings file shows
    // the first entry, ttyS3, as its port.
    QStringList Ports{"ttyS3", "ttyS5"};
    std::unique_ptr<TFormMain> window;

private:
    // Becomes the current folder, so connection_settings.ini, read and written by its relative
    // name, lives here and is deleted with the folder.
    QTemporaryDir FFolder;
    QString FPreviousFolder;
    TConnectionSettings::TPortSource FPreviousPorts;
    QTemporaryDir FRecoveryFolder;
    QString FPreviousRecovery;
};
} // namespace

TEST_F(MainWindow, StartsOnTheSettingsPageWithThePortClosed) {
    Create();
    EXPECT_EQ(window->windowTitle(), "Ovrix Monitor v1.0.15");
    EXPECT_EQ(window->minimumSize(), QSize(1280, 720));
    EXPECT_EQ(Find<QLabel>("LabelProgrammName")->text(), "Ovrix Monitor. 30QZ,35QZ");
    EXPECT_EQ(Find<QLabel>("LabelProgrammName")->font().family(), "JetBrains Mono");

    // The window must start with an item selected, and that item must be the settings page.
    ASSERT_NE(window->Sidebar()->SelectedItem(), nullptr);
    EXPECT_EQ(window->Sidebar()->SelectedItem()->Caption(), "Настройки");
    EXPECT_FALSE(Find<QWidget>("FSettingsPage")->isHidden());
    EXPECT_TRUE(window->MainPage()->isHidden());
    EXPECT_EQ(Lamp(), "COM порт закрыт");
    EXPECT_EQ(LampColor(), 0xFFFF0000);
    EXPECT_EQ(Status(), "Программа запущена");
    // Without a settings file, the panel shows the first listed port and a speed of 2400.
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(),
              "COM: ttyS3 | Скорость: 2400 | Настройки применены");
    EXPECT_EQ(Find<TStatusRect>("FProgramStatusRect")->Stroke(), 0xFF66BB6A);

    // Captions are collected in the order Items() returns them, which is not the order they appear
    // on screen.
    const QStringList captions = [&] {
        QStringList list;
        for (const TSidebarItem* item : window->Sidebar()->Items())
            list << item->Caption();
        return list;
    }();
    EXPECT_EQ(captions, QStringList({"О программе", "Настройки", "Стенды", "Графики", "Главная"}));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Positions are only meaningful once the window is shown and exposed. From top to bottom the
    // order is tag 0, tag 2, tag 1, tag 4, the reverse of the order Items() gives for those pages.
    EXPECT_LT(Item(0)->Container()->y(), Item(2)->Container()->y());
    EXPECT_LT(Item(2)->Container()->y(), Item(1)->Container()->y());
    EXPECT_LT(Item(1)->Container()->y(), Item(4)->Container()->y());
    EXPECT_EQ(Item(4)->Icon(), QString::fromUtf8("\u2139\uFE0F"));
    EXPECT_EQ(Item(2)->Icon(), "📈");
}

TEST_F(MainWindow, SidebarShowsThePageAndReportsItOnce) {
    Create();
    struct Case {
        std::int32_t Tag;
        const char* Page;
        const char* Report;
        TAlphaColor Color;
    };
    // Each case is a page's tag, the object name of the widget that must become visible, the text
    // the status line must show and the colour its style sheet must carry.
    const Case cases[] = {{4, "FAboutPage", "О программе - Информация о приложении", 0xFF1E90FF},
                          {0, "MainPage", "Главная страница", 0xFF008000},
                          {2, "TrendsPage", "Графики", 0xFFFFFF00},
                          {1, "FSettingsPage", "Настройки", 0xFFFFFF00}};
    for (const Case& c : cases) {
        // Selecting an item shows its page and writes one report to the status line.
        window->Sidebar()->SetSelectedItem(Item(c.Tag));
        EXPECT_FALSE(Find<QWidget>(c.Page)->isHidden()) << c.Page;
        EXPECT_EQ(Status(), QString::fromUtf8(c.Report));
        // The colour is looked for in the label's style sheet in QColor's #AARRGGBB form, so
        // 0xFF008000 is searched as "#ff008000".
        EXPECT_TRUE(window->ProgramStatusLabel()->styleSheet().contains(
            QColor::fromRgba(c.Color).name(QColor::HexArgb)))
            << c.Page;
        // The status is overwritten first. Selecting the item that is already selected must then
        // leave "после" in place, which shows that a repeated selection reports nothing.
        window->UpdateProgramStatus("после", TStatusColors::Success);
        window->Sidebar()->SetSelectedItem(Item(c.Tag));
        EXPECT_EQ(Status(), "после") << "a selected item reports nothing again";
    }
    EXPECT_EQ(Find<QLabel>("LabelVersion")->text(), "Версия: 1.0.15");
}

TEST_F(MainWindow, StatusLineIsPaintedByTheKindOfReport) {
    Create();
    struct Case {
        TAlphaColor Color;
        const char* Shown;
        TAlphaColor Stroke;
        TAlphaColor Fill;
    };
    // Each row gives the requested colour, the text shown, the frame stroke and the fill. For the
    // first four rows the fill is the stroke's RGB at alpha 0x22, and only the red request gets a
    // cross mark before its text. The last row's stroke and fill are not derived from its colour.
    const Case cases[] = {{0xFF008000, "текст", 0xFF66BB6A, 0x2266BB6A},
                          {0xFFFF0000, "❌ текст", 0xFFFF6B6B, 0x22FF6B6B},
                          {0xFFFFA500, "текст", 0xFFFFA726, 0x22FFA726},
                          {0xFFFFFF00, "текст", 0xFFFFEE58, 0x22FFEE58},
                          {0xFF1E90FF, "текст", 0xFFC0C0C0, 0xFFA9A9A9}};
    // The same rectangle is checked across all cases, so each case must fully repaint it, not only
    // add to the previous state.
    const auto* rect = Find<TStatusRect>("FProgramStatusRect");
    for (const Case& c : cases) {
        window->UpdateProgramStatus("текст", c.Color);
        EXPECT_EQ(Status(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(rect->Stroke(), c.Stroke) << std::hex << c.Color;
        EXPECT_EQ(rect->Fill(), c.Fill) << std::hex << c.Color;
        // Ordinary reports draw no frame line; only ShowErrorStatus below makes the stroke thicker
        // than zero.
        EXPECT_EQ(rect->StrokeThickness(), 0);
    }

    // An error report shows its title after a cross mark, puts its description into the tooltip
    // and draws a red frame whose thickness then falls back to zero within 2 s.
    window->ShowErrorStatus(13, "Перегрев", "Описание: …");
    EXPECT_EQ(Status(), "❌ Перегрев");
    EXPECT_EQ(window->ProgramStatusLabel()->toolTip(), "Описание: …");
    EXPECT_EQ(rect->Stroke(), 0xFFFF0000);
    EXPECT_GT(rect->StrokeThickness(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rect->StrokeThickness() == 0; }, 2000))
        << "the red frame fades";
    // Clearing the error replaces the text, empties the tooltip and restores the success stroke
    // used for ordinary green reports.
    window->ClearErrorStatus();
    EXPECT_EQ(Status(), "Ошибок не обнаружено");
    EXPECT_EQ(window->ProgramStatusLabel()->toolTip(), "");
    EXPECT_EQ(rect->Stroke(), 0xFF66BB6A);
}

TEST_F(MainWindow, SettingsFileIsLoadedAtStartAndSavedByTheButton) {
    {
        QFile file("connection_settings.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Besides the two connection keys, the file has an unrelated group. The save later in this
        // test must keep that group.
        file.write("[Connection]\nCOMPort=ttyS5\nBaudRate=9600\n[Other]\nKeep=1\n");
    }
    Create();
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(),
              "COM: ttyS5 | Скорость: 9600 | Настройки применены");
    EXPECT_EQ(window->ConnectionSettings()->COMPort(), "ttyS5");

    // Changing the speed only marks the settings as changed; the panel asks for a save while the
    // status line reports the new speed.
    Find<QComboBox>("FcmbBaudRate")->setCurrentText("19200");
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(),
              "Настройки изменены. Нажмите \"Сохранить все настройки\" для применения");
    EXPECT_EQ(Status(), "Установлена скорость: 19200 бод") << "the panel reports last";

    // Saving applies the pending speed, writes it to the same file and returns the panel line to
    // its applied form.
    Find<QPushButton>("ButtonSaveSettings")->click();
    EXPECT_EQ(Status(), "Настройки сохранены и применены");
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(),
              "COM: ttyS5 | Скорость: 19200 | Настройки применены");
    QSettings saved("connection_settings.ini", QSettings::IniFormat);
    EXPECT_EQ(saved.value("Connection/BaudRate").toInt(), 19200);
    // The foreign key survives the save, so saving changes only its own keys and does not replace
    // the file's other contents.
    EXPECT_EQ(saved.value("Other/Keep").toInt(), 1);
}

TEST_F(MainWindow, ASettingsFileThatCannotBeReadFallsBackToTheDefaults) {
    // A folder in the file's place cannot be read, not even by the administrator.
    ASSERT_TRUE(QDir().mkdir("connection_settings.ini"));
    // With a folder where the file should be, the window must still start and fall back to its
    // defaults, not fail.
    Create();
    // 2400 is the same default speed a window shows when no settings file exists at all.
    EXPECT_EQ(Find<QComboBox>("FcmbBaudRate")->currentText(), "2400");
    EXPECT_EQ(window->ConnectionSettings()->Settings().GetBaudRateValue(), 2400);
}

// A build folder or a portable copy keeps its settings where it always did; an installed program
// (in /usr/bin, started from a menu with "/" as its folder) keeps them in the user's configuration
// folder and writes nothing into the current folder or its own. The settings page says where.
TEST_F(MainWindow, SettingsLiveBesideAPortableCopyAndInTheUsersFolderWhenInstalled) {
    // The user's configuration folder as Qt reports it for this application. Each round empties
    // it, so an installed run cannot read what an earlier round left there.
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    // Sets the program folder used by the portable mode to a temporary folder, so the logging
    // settings file of that mode lands in the temporary folder.
    TLogging::SetDefaultAppPathForTests(program.path());
    // The guard clears both overrides when the test leaves by any path, including an ASSERT that
    // returns early.
    const auto restore = qScopeGuard([] {
        Platform::SetRunsInstalledForTests(std::nullopt);
        TLogging::SetDefaultAppPathForTests({});
    });
    // Both modes run in one test, and SCOPED_TRACE labels any failure with the mode it happened
    // in.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "portable");
        Platform::SetRunsInstalledForTests(installed);
        QDir(config).removeRecursively();
        // Portable mode keeps connection settings in the current folder and logging settings
        // beside the program. Installed mode keeps both in the configuration folder.
        const QString connection = installed ? config.filePath("connection_settings.ini")
                                             : QDir::current().filePath("connection_settings.ini");
        const QString logging = installed ? config.filePath("LoggingSettings.ini")
                                          : QDir(program.path()).filePath("LoggingSettings.ini");
        Create();
        EXPECT_EQ(Find<QLabel>("FlblSettingsFiles")->text(),
                  "Файлы настроек: " + connection + "; " + logging);
        Find<QComboBox>("FcmbBaudRate")->setCurrentText("19200");
        Find<QPushButton>("ButtonSaveSettings")->click();
        EXPECT_EQ(Status(), "Настройки сохранены и применены");
        EXPECT_EQ(QSettings(connection, QSettings::IniFormat).value("Connection/BaudRate").toInt(),
                  19200);
        EXPECT_EQ(TLogging::SettingsFilePath(), logging);
        // The default log folder follows the same split: a Logs folder under the user's documents
        // when installed, the program folder with a trailing slash when portable.
        EXPECT_EQ(TLogging::DefaultLogFolder(),
                  installed ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                  "/Logs/"
                            : program.path() + u'/');
        // Only the installed mode is checked for an empty current folder; a portable copy writes
        // its connection settings there by design.
        if (installed) {
            EXPECT_EQ(QDir::current().entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                      QStringList())
                << "nothing in the current folder";
        }
        // The first window is destroyed before the second is built, so the second can only know
        // the new speed from the file the first one saved.
        window.reset();
        // A new window reads what the last one saved.
        Create();
        EXPECT_TRUE(Find<QLabel>("FStatusLabel")
                        ->text()
                        .endsWith(" | Скорость: 19200 | Настройки применены"));
        window.reset();
        // Removing the file makes the next round start without saved settings in that location.
        QFile::remove(connection);
    }
}

// The main page has two views, a tile grid and a journal table; only one is shown at a time.
TEST_F(MainWindow, DisplaySwitchChangesTheMainPageView) {
    Create();
    auto* tiles = window->MainPage()->findChild<QWidget*>("FGridLayout");
    auto* journal = window->MainPage()->findChild<QWidget*>("FTableLayout");
    EXPECT_FALSE(journal->isHidden()) << "the journal is the view at start";
    EXPECT_TRUE(tiles->isHidden());
    // One click swaps the views and names the new mode in the status line.
    Find<QAbstractButton>("FswDisplayMode")->click();
    EXPECT_FALSE(tiles->isHidden());
    EXPECT_TRUE(journal->isHidden());
    EXPECT_EQ(Status(), "Режим отображения: Плитки");
}

// The system's reason stays where the engineer looks, and the attempts to reopen the port that
// go on meanwhile do not bury it.
TEST_F(MainWindow, PortThatDoesNotOpenIsReportedOnceWithItsReasonAndStaysClosed) {
    // A port name that no device node has, so opening it is sure to fail.
    Ports = {"ovrix-no-such-port"};
    Create();
    // A time scale of 10 shortens the exchanger's timing, including the reopen attempts waited
    // through below. This fixture does not reset the scale itself, so the guard on the next line
    // puts it back to 1.
    TDataExchanger::SetTimeScale(10);
    const auto restore = qScopeGuard([] { TDataExchanger::SetTimeScale(1); });
    Find<QPushButton>("FbtnOpenClosePort")->click();
    const QString status = "❌ Не удалось открыть порт ovrix-no-such-port";
    // The reason carries the device path and the system's error text. It appears in the status
    // tooltip and in the panel line, while the status line keeps only the short text.
    const QString reason = "/dev/ovrix-no-such-port: Error connecting. Reason: No such file or "
                           "directory";
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(window->ProgramStatusLabel()->toolTip(), reason);
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(), "Порт ovrix-no-such-port не открыт: " + reason);
    EXPECT_EQ(Lamp(), "COM порт закрыт");
    EXPECT_EQ(LampColor(), 0xFFFF0000);
    EXPECT_FALSE(window->ConnectionSettings()->IsPortOpen());
    // After one run of the connection watch the device buttons must be disabled, since no port is
    // open.
    window->ConnectionWatchTick();
    EXPECT_TRUE(DeviceButtonsEnabled(false));

    // Waiting for nothing: ten attempts to reopen it at the test's time scale say nothing new.
    QTest::qWait(1000);
    // After the wait, both the status text and its tooltip must still be those of the first
    // failure. Reopen attempts must not overwrite them with new reports.
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(window->ProgramStatusLabel()->toolTip(), reason);
}

// The virtual heater on its pseudo-terminal, opened through the panel as the user does.
class MainWindowHeater : public MainWindow {
protected:
    // The scale is set and the heater started before the window is built. Ports then names the
    // heater's pseudo-terminal, so the port panel lists it.
    void SetUp() override {
        MainWindow::SetUp();
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
        Ports = {heater.Path()};
        Create();
    }
    // The base TearDown destroys the window while the short time scale still holds, and the scale
    // is reset to 1 after that.
    void TearDown() override {
        MainWindow::TearDown();
        TDataExchanger::SetTimeScale(1);
    }

    // The simulated heater sends a packet every 100 ms, which keeps the waits in these tests
    // short.
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
};

TEST_F(MainWindowHeater, OpensShowsLiveValuesAndCloses) {
    // On screen at the smallest size: the lamp's long port path is cut to fit, whole in its hint.
    window->setWindowState(Qt::WindowNoState);
    // The smallest window makes the lamp label narrow, so the width check inside Lamp() is tested
    // against a long pseudo-terminal path.
    window->resize(window->minimumSize());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Tiles mode is set so the cards checked below are the ones in view.
    window->ConnectionSettings()->SetDisplayMode(TDisplayMode::dmTiles);
    Find<QPushButton>("FbtnOpenClosePort")->click();
    EXPECT_EQ(Status(), "Порт " + heater.Path() + " успешно открыт");
    // Just after opening, the lamp names the port and its speed. Once the watch has run, the lamp
    // falls back to a generic "open" text.
    EXPECT_EQ(Lamp(), "✅ " + heater.Path() + " (2400 бод)");
    EXPECT_EQ(LampColor(), Lime);
    EXPECT_TRUE(window->ConnectionSettings()->IsPortOpen());
    EXPECT_EQ(Find<QPushButton>("FbtnOpenClosePort")->text(), "Закрыть");

    window->ConnectionWatchTick();
    EXPECT_EQ(Lamp(), "COM порт открыт");
    EXPECT_TRUE(DeviceButtonsEnabled(true));

    const TMainPage* page = window->MainPage();
    // Card 0 holds the product and card 2 the serial number. Card 6 is only waited on to move off
    // "0 сек.", which shows that later packets keep updating it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Cards()[0]->Value() == "30QZ"; }, 10000));
    EXPECT_EQ(page->Cards()[2]->Value(), "115.1234567");
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->Cards()[6]->Value() != "0 сек."; }, 5000));
    // The info panel lives inside the sidebar's rectangle, not directly under the window, so it is
    // looked up there.
    const auto* info = window->Sidebar()->SidebarRect()->findChild<QWidget*>("FInfoPanel");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isHidden());

    Find<QPushButton>("FbtnOpenClosePort")->click();
    EXPECT_EQ(Status(), "Порт закрыт");
    EXPECT_EQ(Lamp(), "COM порт закрыт");
    // Closing the port releases the page's repository, which the pulled-port test relies on while
    // the port is still open.
    EXPECT_EQ(page->Repository(), nullptr);
    EXPECT_FALSE(window->ConnectionSettings()->IsPortOpen());
    window->ConnectionWatchTick();
    EXPECT_TRUE(DeviceButtonsEnabled(false));
}

// "Открыть" tells the opening in the order it happens, the link's own reports first, each in
// the colour of its kind.
TEST_F(MainWindowHeater, OpeningReportsInTheOrderItHappens) {
    // Collects every report in the order the window emits it.
    std::vector<TReport> reports;
    // The window is the receiver context, so the connection ends when the window is destroyed in
    // TearDown, before the vector it writes to goes out of scope.
    QObject::connect(window.get(), &TFormMain::ProgramStatusUpdated, window.get(),
                     [&](const QString& AText, TAlphaColor AColor) {
                         reports.push_back({AText, AColor});
                     });
    Find<QPushButton>("FbtnOpenClosePort")->click();
    const QString port = heater.Path();
    // The comparison is exact, so repeated reports such as the two "Настройки сохранены" and the
    // two "Соединение установлено" belong to the expected sequence. Removing either duplicate
    // would fail this test.
    const std::vector<TReport> expected{
        {"Открытие COM порта...", TStatusColors::Progress},
        {"Настройки сохранены", TStatusColors::Progress},
        {"Открытие порта " + port + "...", TStatusColors::Progress},
        {"Настройки сохранены", TStatusColors::Progress},
        {"Изделие " + port + " подключено", TStatusColors::Success},
        {"Подключение к " + port + " (2400 бод)...", TStatusColors::Progress},
        {"Соединение установлено", TStatusColors::Success},
        {"Соединение установлено", TStatusColors::Success},
        {"Порт " + port + " успешно открыт", TStatusColors::Success},
    };
    EXPECT_EQ(reports, expected);
}

// A command the heater does not show the effect of is said to be unconfirmed after 3 seconds.
TEST_F(MainWindowHeater, AnUnansweredCommandIsToldAfterThreeSeconds) {
    // Connect() opens the link without the panel's button. The test waits for streaming with data
    // before listening, so reports from the opening are not collected.
    window->Connect();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->Session().IsStreaming() && window->Session().HasData(); }, 10000));
    std::vector<TReport> reports;
    QObject::connect(window.get(), &TFormMain::ProgramStatusUpdated, window.get(),
                     [&](const QString& AText, TAlphaColor AColor) {
                         reports.push_back({AText, AColor});
                     });
    const TReport told{"Изделие не подтвердило команду «Снять блокировку» за 3 с",
                       TStatusColors::Warning};
    // The timer starts just before the click, so the elapsed time measures from the command to the
    // warning.
    QElapsedTimer pressed;
    pressed.start();
    window->MainPage()->FRemoveLockButton->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::find(reports.begin(), reports.end(), told) != reports.end(); }, 6000))
        << testing::PrintToString(reports);
    // The warning must not come before about 3 s, and it does not come sooner under the fixture's
    // time scale of 10. The bound is 10 ms below 3 s.
    EXPECT_GE(pressed.elapsed(), 2990);
}

// A heater that falls silent: the lamp stays lit but steady yellow, the status line counts the
// silence, and the next packet brings the green lamp back.
TEST_F(MainWindowHeater, ASilentHeaterTurnsTheLampSteadyYellowAndTheStatusLineCounts) {
    Find<QPushButton>("FbtnOpenClosePort")->click();
    const TMainPage* page = window->MainPage();
    // The serial number on card 2 proves that packets are being decoded before the heater goes
    // silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Cards()[2]->Value() == "115.1234567"; }, 10000));
    // The heater keeps its port open but stops sending, so the link stays up while the data stops.
    heater.Heater->SetSilent(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Status().startsWith("Нет данных от изделия: "); }, 5000));
    // The whole status line must be the prefix, a count of seconds and a unit, with nothing before
    // or after.
    EXPECT_TRUE(QRegularExpression("^Нет данных от изделия: \\d+ с$").match(Status()).hasMatch())
        << Status().toStdString();
    // During a silence the lamp turns yellow while its text still reports the port as open.
    EXPECT_EQ(LampColor(), 0xFFFFFF00);
    EXPECT_EQ(Lamp(), "COM порт открыт");
    window->ConnectionWatchTick();
    // A lamp that blinked would have changed colour at least once within 700 ms; it must still be
    // yellow.
    QTest::qWait(700); // waiting for nothing: longer than a blink
    EXPECT_EQ(LampColor(), 0xFFFFFF00) << "steady, not blinking";

    heater.Heater->SetSilent(false);
    // The first packet after the silence brings the lamp back to the open-port colour within 15 s,
    // and the session stops counting as stale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LampColor() == Lime; }, 15000));
    EXPECT_FALSE(window->Session().IsStale());
}

TEST_F(MainWindowHeater, PulledPortTurnsThePanelBackAndReconnects) {
    Find<QPushButton>("FbtnOpenClosePort")->click();
    ASSERT_TRUE(window->ConnectionSettings()->IsPortOpen());
    // The heater drops its port, so the link breaks without the user closing it.
    heater.Heater->DropPort(1500);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window->MainPage()->Repository()->connected(); }, 5000));
    // The reason is taken from the session and must begin with the port path and a colon. The
    // tooltip and the panel line must both carry it unchanged.
    const QString reason = window->Session().LastError();
    EXPECT_TRUE(reason.startsWith(heater.Path() + ": ")) << reason.toStdString();
    EXPECT_EQ(window->ProgramStatusLabel()->toolTip(), reason);
    EXPECT_EQ(Find<QLabel>("FStatusLabel")->text(),
              "Порт " + heater.Path() + " не открыт: " + reason);
    // After the watch runs, the panel offers "Открыть" again and the lamp and device buttons show
    // a closed port.
    window->ConnectionWatchTick();
    EXPECT_EQ(Find<QPushButton>("FbtnOpenClosePort")->text(), "Открыть");
    EXPECT_EQ(Lamp(), "COM порт закрыт");
    EXPECT_EQ(LampColor(), 0xFFFF0000);
    EXPECT_TRUE(DeviceButtonsEnabled(false));

    // The link comes back by itself within 10 s, with no click; the test only waits.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->MainPage()->Repository()->connected(); }, 10000));
    window->ConnectionWatchTick();
    EXPECT_EQ(Find<QPushButton>("FbtnOpenClosePort")->text(), "Закрыть");
    EXPECT_EQ(Lamp(), "COM порт открыт");
    EXPECT_EQ(Status(), "Соединение установлено");
    EXPECT_TRUE(DeviceButtonsEnabled(true));
    // A restored connection clears the failure's tooltip, and the panel line shows the applied
    // settings again.
    EXPECT_TRUE(window->ProgramStatusLabel()->toolTip().isEmpty());
    EXPECT_TRUE(Find<QLabel>("FStatusLabel")->text().endsWith("Настройки применены"));
}

TEST_F(MainWindow, ButtonBarFitsTheSmallestWindow) {
    Create();
    window->setWindowState(Qt::WindowNoState);
    window->resize(window->minimumSize());
    window->show();
    // Tag 0 is the main page, whose top bar is measured.
    window->Sidebar()->SetSelectedItem(Item(0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Processes pending events so the layout reaches its final geometry before widget positions
    // are read.
    QApplication::processEvents();
    const TMainPage* page = window->MainPage();
    const QWidget* bar = page->findChild<QWidget*>("FTopButtonsContainer");
    // Holds the first free x after the previous widget. For a widget at x 0 that is 100 wide,
    // box.right() is 99, so right becomes 100 and the next widget must start at 100 or later.
    int right = 0;
    for (const char* name :
         {"FSaveButtonsLayout", "FClearTableButton", "FStartStopDataExchangerButton",
          "FStartStopButton", "FStartStopWaterPumpButton", "FRemoveLockButton"}) {
        const auto* widget = page->findChild<QWidget*>(name);
        // Each widget's box is mapped into the bar's coordinates, so widgets nested in inner
        // layouts are compared on one axis.
        const QRect box(widget->mapTo(bar, QPoint(0, 0)), widget->size());
        EXPECT_GE(box.left(), right) << name << " overlaps the one before";
        right = box.right() + 1;
    }
    // The last widget must also end within the bar, so nothing is cut off at the smallest window
    // size.
    EXPECT_LE(right, bar->width());
}

TEST_F(MainWindowHeater, RecordsTheJournalViewAndSavesTheLogThroughTheDialog) {
    TTemporaryAppFolder app;
    Find<QPushButton>("FbtnOpenClosePort")->click();
    TMainPage* page = window->MainPage();
    // The memory log needs at least eight lines: the six lines of its head plus two data rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TLogging* log = window->Recording().Log();
            return log && log->MemoryLog()->size() >= 8;
        },
        10000))
        << "two rows a second apart below the six lines of the head";

    // The target lies in a subfolder that does not exist yet, so saving must create that folder.
    const QString file = app.Path(QStringLiteral("bench/stand-3.txt"));
    // The scripted dialog answers the next save dialog with this path and the comment "Стенд 3".
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        TScriptedSaveDialog::Save(ADialog, file, QStringLiteral("Стенд 3"));
    });
    page->findChild<QPushButton*>("FSaveAsButton")->click();
    // The saved message begins with a space and ends by saying that a new recording can start.
    EXPECT_EQ(Status(), " Лог сохранен: " + file + ". Готов к новой записи.");

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The file must start with these three bytes; they are stripped with mid(3) before the text is
    // decoded.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Lines are split on CRLF. Because the file ends with CRLF, the split leaves an empty last
    // element.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    // At least ten elements: seven head lines, two or more rows and the empty element after the
    // last CRLF.
    ASSERT_GE(lines.size(), 10);
    // The head is the dialog's comment after "// ", the application name, a blank line, three
    // identity lines and the column header.
    EXPECT_EQ(lines.mid(0, 7), QStringList({"// Стенд 3", QCoreApplication::applicationName(), "",
                                            "Name: 30QZ", "Version:  :22.3.5.7. Date: 14.11.2026",
                                            "SerialNumber: 115.1234567", LogHeader}));
    // The rows lie between the head and the trailing empty element. With 10 elements, mid(7, 2)
    // gives the elements at indexes 7 and 8.
    for (const QString& row : lines.mid(7, lines.size() - 8)) {
        const QStringList values = row.split(u';');
        // Each row has 22 fields separated by semicolons.
        ASSERT_EQ(values.size(), 22) << row.toStdString();
        EXPECT_FALSE(values[0].isEmpty());
        // Field 19 is the voltage, 23 or 24 with one decimal after a point or a comma. It is
        // checked with a pattern because the heater's value changes from row to row.
        EXPECT_TRUE(values[19].contains(QRegularExpression("^2[34][.,]\\d$"))) << row.toStdString();
    }
    EXPECT_EQ(lines.last(), "");
}

namespace {
// A log the program saved from memory: comment, title, common lines, header and ARows rows
// whose work time counts the rows.
QByteArray SavedLog(int ARows) {
    // The same head that the save test reads back: comment, program name, blank line, identity
    // lines and LogHeader.
    QStringList lines = {"// Лог работы устройства 30QZ",
                         "Ovrix Monitor",
                         "",
                         "Name: 30QZ",
                         "Version:  :22.3.5.7. Date: 14.11.2026",
                         "SerialNumber: 115.1234567",
                         LogHeader};
    // Fields 3 and 4 carry the row number; the next two cycle through 60 to 79 and 62 to 81. Row
    // 25 gives 25;25 and then 65 and 67. Field 19 is "24,1" with a decimal comma.
    for (int row = 0; row < ARows; ++row)
        lines << QStringLiteral("Работа на мощности 100%;3;10;%1;%1;1;1;0;0;90;88;0;1;1;0;650;%2;"
                                "%3;35;24,1;1;0")
                     .arg(row)
                     .arg(60 + row % 20)
                     .arg(62 + row % 20);
    // Turns the lines into file bytes as a saved log stores them, so the reader sees a real saved
    // file.
    return LogFileBytes(lines);
}

QString WriteLog(const QTemporaryDir& AFolder, const QString& AName, const QByteArray& ABytes) {
    const QString path = AFolder.filePath(AName);
    QFile file(path);
    // If the file cannot be opened nothing is written, but the path is still returned, and the
    // caller sees the failure when the log is read.
    if (file.open(QIODevice::WriteOnly))
        file.write(ABytes);
    return path;
}
} // namespace

// A saved log opens on the charts and in the journal, and the status line says which it is and
// how far it could be read.
TEST_F(MainWindow, OpensASavedLogOnTheChartsAndInTheJournal) {
    // Only the log is involved; no port is ever opened in this test.
    Create();
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    QByteArray cut = SavedLog(5);
    cut.chop(30);
    struct Case {
        const char* Name;
        QByteArray Content;
        bool Opened;
        std::size_t Rows;
        QString Status;
    };
    const Case cases[] = {
        {"whole log", SavedLog(120), true, 120,
         "Просмотр: лог «log.txt» — 30QZ, серийный номер 115.1234567, строк: 120"},
        {"cut short", cut, false, 4,
         "❌ Лог «log.txt» (30QZ, серийный номер 115.1234567) прочитан не до конца: строка 12: "
         "строка оборвана: файл обрезан. Показаны строки до ошибки: 4"},
        {"empty file", "", false, 0, "❌ Не удалось открыть лог «log.txt»: строка 1: файл пуст"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with no log in view, whatever the previous case left.
        window->EndReplay();
        // The settings page (tag 1) is selected first, so a switch to the charts (tag 2) after a
        // successful open can be seen.
        window->Sidebar()->SetSelectedItem(Item(1));
        const QString path = WriteLog(logs, "log.txt", c.Content);
        // A log read only in part still returns false, although its readable rows are shown.
        EXPECT_EQ(window->OpenLog(path), c.Opened);
        EXPECT_EQ(Status(), c.Status);
        TTrendsPage* trends = window->TrendsPage();
        TMainPage* page = window->MainPage();
        // Both the charts and the session are in replay exactly when at least one row was read.
        EXPECT_EQ(trends->IsReplaying(), c.Rows > 0);
        EXPECT_EQ(window->Session().IsReplaying(), c.Rows > 0);
        // With no rows read, the sidebar keeps the page that was selected and nothing more is
        // checked.
        if (c.Rows == 0) {
            EXPECT_EQ(window->Sidebar()->SelectedItem(), Item(1)) << "nothing to show";
            continue;
        }
        EXPECT_EQ(window->Sidebar()->SelectedItem(), Item(2));
        EXPECT_EQ(static_cast<std::size_t>(trends->Shown().Size()), c.Rows);
        // The view starts at the first time in the log, so the whole log is in view.
        EXPECT_EQ(trends->ViewFrom(), trends->Shown().FirstTime()) << "the whole log in view";
        const auto* grid = page->findChild<QTableView*>("FTableGrid");
        ASSERT_EQ(static_cast<std::size_t>(grid->model()->rowCount()), c.Rows);
        // In row index 3 the row-number field is "3". Column 5 holds the field "1", shown as
        // "ВКЛ".
        EXPECT_EQ(grid->model()->index(3, 3).data().toString(), "3");
        EXPECT_EQ(grid->model()->index(3, 5).data().toString(), "ВКЛ");
        // The voltage column is compared with VoltageText(24.1), so the check does not depend on
        // how the decimal separator is formatted.
        EXPECT_EQ(grid->model()->index(3, 19).data().toString(),
                  TDeviceLogRecord::VoltageText(24.1));
        EXPECT_FALSE(page->findChild<QWidget*>("FReplayBanner")->isHidden());
        EXPECT_FALSE(window->ConnectionSettings()->IsPortOpen()) << "no device is involved";
    }
    {
        // Nothing is shown after a log that could not be read: nothing to close, nothing said.
        window->EndReplay();
        // Ending a replay when none was shown leaves the status line as it was: the last failure
        // is still there.
        EXPECT_EQ(Status(), "❌ Не удалось открыть лог «log.txt»: строка 1: файл пуст");
        // A readable three-row log is opened, so the next EndReplay has something to close.
        ASSERT_TRUE(window->OpenLog(WriteLog(logs, "log.txt", SavedLog(3))));
        window->EndReplay();
        EXPECT_FALSE(window->TrendsPage()->IsReplaying());
        EXPECT_FALSE(window->Session().IsReplaying());
        // Closing a replay puts the journal's own model back into the table.
        EXPECT_EQ(window->MainPage()->findChild<QTableView*>("FTableGrid")->model(),
                  &window->MainPage()->Journal());
        EXPECT_EQ(Status(), "Просмотр лога закрыт: показан текущий сеанс");
    }
}

TEST_F(MainWindowHeater, ChartsTheLiveSessionAndShowAnOpenedLogBesideIt) {
    Find<QPushButton>("FbtnOpenClosePort")->click();
    // A larger window gives the charts room to lay out their series.
    window->resize(1600, 900);
    window->show();
    window->Sidebar()->SetSelectedItem(Item(2));
    TTrendsPage* trends = window->TrendsPage();
    // At least three samples must arrive before the voltage series is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trends->Samples().Size() >= 3; }, 10000));
    QTRY_VERIFY(!trends->LinePoints(TTrendChannel::Voltage).isEmpty());
    // The newest voltage point must lie between 23 and 25, the range the heater's field-19 values
    // fall into in the save test.
    const double volts = trends->LinePoints(TTrendChannel::Voltage).last().y();
    EXPECT_GT(volts, 23);
    EXPECT_LT(volts, 25);
    // Every live packet adds one journal row and one chart sample, so the two counts match.
    EXPECT_EQ(trends->Samples().Size(), window->MainPage()->Journal().rowCount())
        << "one sample for every journal row";

    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // A log is opened while the port stays open. The replay covers the view, but the live session
    // keeps running.
    ASSERT_TRUE(window->OpenLog(WriteLog(logs, "field.txt", SavedLog(50))));
    const int liveRows = window->MainPage()->Journal().rowCount();
    const qsizetype liveSamples = trends->Samples().Size();
    // The journal gains at least two more rows while the log is shown, and the chart samples grow
    // with it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->MainPage()->Journal().rowCount() >= liveRows + 2; }, 10000))
        << "the session goes on out of sight";
    EXPECT_GE(trends->Samples().Size(), liveSamples + 2);
    // What is shown is the log's 50 rows, separate from the live samples, which keep growing.
    EXPECT_EQ(trends->Shown().Size(), 50);
    EXPECT_TRUE(window->ConnectionSettings()->IsPortOpen());
    EXPECT_TRUE(window->MainPage()->Repository()->connected());

    // Ending the replay from the charts page shows the live samples again.
    trends->findChild<QPushButton*>("FTrendsEndReplayButton")->click();
    EXPECT_FALSE(window->Session().IsReplaying());
    EXPECT_EQ(trends->Shown().Size(), trends->Samples().Size());
}

// The whole window works from the keyboard: the pages by Ctrl+1…4 and the arrows of the strip,
// the port by F5, every button of the main page by Tab, each key named in a hint.
TEST_F(MainWindow, TheKeyboardReachesThePagesThePortAndEveryButton) {
    // A port that cannot open gives a known failure text, which is how the F5 check below tells
    // that F5 acted.
    Ports = {"ovrix-no-such-port"};
    Create();
    window->SetDisplayMode(TDisplayMode::dmTiles);
    window->show();
    // Key clicks go to the active window, so the window must be active before any shortcut is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct TPageKey {
        Qt::Key Key;
        TPage Page;
        const char* Hint;
    };
    // Each Ctrl+digit selects a page, and that page's sidebar item names the shortcut in its
    // tooltip.
    const TPageKey keys[] = {{Qt::Key_1, TPage::Main, "Главная (Ctrl+1)"},
                             {Qt::Key_2, TPage::Trends, "Графики (Ctrl+2)"},
                             {Qt::Key_3, TPage::Settings, "Настройки (Ctrl+3)"},
                             {Qt::Key_4, TPage::About, "О программе (Ctrl+4)"}};
    for (const TPageKey& key : keys) {
        QTest::keyClick(window.get(), key.Key, Qt::ControlModifier);
        TSidebarItem* item = Item(static_cast<std::int32_t>(key.Page));
        EXPECT_EQ(window->Sidebar()->SelectedItem(), item) << key.Hint;
        EXPECT_EQ(item->Container()->toolTip(), QString::fromUtf8(key.Hint));
    }

    // The strip: up from "О программе" reaches "Настройки", down comes back.
    Item(static_cast<std::int32_t>(TPage::About))->Container()->setFocus();
    // The keys go to whatever widget has focus, so they act on the strip item focused just above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(window->Sidebar()->SelectedItem(), Item(static_cast<std::int32_t>(TPage::Settings)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(window->Sidebar()->SelectedItem(), Item(static_cast<std::int32_t>(TPage::About)));

    // F5 does what "Открыть" does.
    QTest::keyClick(window.get(), Qt::Key_F5);
    // F5 produced the same failure the panel's open button produces for this port.
    EXPECT_EQ(Status(), "❌ Не удалось открыть порт ovrix-no-such-port");

    // Tab walks the main page's bar in its order.
    window->ShowPage(TPage::Main);
    // The focus chain is walked from the first button of the bar.
    const TMainPage* page = window->MainPage();
    // The order the bar's buttons must be reached in by Tab, from the two save buttons to the lock
    // button.
    const QList<QPushButton*> bar = {page->findChild<QPushButton*>("FSaveButton"),
                                     page->findChild<QPushButton*>("FSaveAsButton"),
                                     page->findChild<QPushButton*>("FClearTableButton"),
                                     page->FStartStopDataExchangerButton,
                                     page->FStartStopButton,
                                     page->FStartStopWaterPumpButton,
                                     page->FRemoveLockButton};
    QList<QWidget*> reached;
    QWidget* widget = bar.first();
    // Walks at most 40 steps and keeps the bar's buttons in the order they are met, stopping once
    // all seven are found. The cap ends the walk if a button is missing from the chain.
    for (int step = 0; step < 40 && reached.size() < bar.size(); ++step) {
        if (bar.contains(widget))
            reached << widget;
        widget = widget->nextInFocusChain();
    }
    // The buttons must be met in the bar's own order, with none skipped.
    EXPECT_EQ(reached, QList<QWidget*>(bar.begin(), bar.end()));
    // Being in the focus chain alone does not show that Tab stops on a button, so each button's
    // focus policy must include Tab focus.
    for (const QPushButton* button : bar)
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << button->objectName().toStdString();
}

// The main page's keys: Ctrl+Space pauses the stream, Ctrl+Shift+S saves the recording through
// the dialog.
TEST_F(MainWindowHeater, TheMainPagesKeysPauseAndSave) {
    // TTemporaryAppFolder is set up before the save runs, so the recording's files go under it.
    TTemporaryAppFolder app;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->ShowPage(TPage::Main);
    window->Connect();
    // At least one recorded row must exist before the save key can have something to save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Recording().Rows() >= 1; }, 10000));

    // A button's key presses it as a click does, shown pressed for a moment first.
    QTest::keyClick(window.get(), Qt::Key_Space, Qt::ControlModifier);
    // Pausing is waited for, up to 2 s: the button is shown pressed for a moment before it acts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Session().IsPaused(); }, 2000));

    // With no script, the dialog only counts how many times a save dialog ran.
    TScriptedSaveDialog dialog;
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Exactly one dialog run shows that the key reached the save-as action once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Runs == 1; }, 2000));
}

// "Испытание по плану..." is reached by Tab like the report beside it, and opened by its key,
// which its hint names.
TEST_F(MainWindowHeater, TheTestPlanIsReachedByTabAndByItsKey) {
    // The window must be active so Ctrl+T reaches it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->ShowPage(TPage::Main);
    QPushButton* button = Find<QPushButton>("FTestPlanButton");
    EXPECT_EQ(button->toolTip(), "Испытать подключённое изделие по плану испытаний (Ctrl+T)");
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    button->setFocus();
    // Tab from the test plan button must land on the report button next to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>("FReportButton"))
        << "the report follows it in the tab order";
    // The test plan dialog does not exist until it is first opened.
    EXPECT_EQ(window->Report().TestPlanDialog(), nullptr);
    // The key creates the dialog and shows it.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(window->Report().TestPlanDialog(), nullptr);
    EXPECT_TRUE(window->Report().TestPlanDialog()->isVisible());
}

// Qt's own buttons and dialogs speak the program's language.
TEST(QtTexts, QtsOwnButtonsSpeakRussian) {
    // The translator must outlive its installation, so it is a local that is removed before the
    // test ends.
    QTranslator texts;
    // The function returns false when no Qt translation files are found on the machine, and the
    // test stops there.
    ASSERT_TRUE(InstallRussianQtTexts(texts)) << "no Qt translations on this machine";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Открыть");
    // With the translator removed, the same lookup returns the untranslated text. This shows the
    // Russian came from this translator.
    QCoreApplication::removeTranslator(&texts);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// What assistive tools are told: every tile by its title with its value, the buttons drawn as
// emoji and the display switch by name, and the sidebar's items as page tabs that can be pressed.
TEST_F(MainWindow, AssistiveToolsSeeNamesValuesAndPageTabs) {
    Create();
    window->show();
    // Any widget without an accessible interface is recorded as a failure, but null is still
    // returned, so a later use of it ends the test.
    const auto accessible = [](QObject* AObject) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(AObject);
        EXPECT_NE(face, nullptr);
        return face;
    };
    // Every card's accessible name is its title. Before any data arrives, each description is a
    // dash.
    for (TStatusCard* card : window->MainPage()->Cards()) {
        QAccessibleInterface* face = accessible(card);
        EXPECT_EQ(face->text(QAccessible::Name), card->Title());
        EXPECT_EQ(face->text(QAccessible::Description), "—") << card->Title().toStdString();
    }
    // Buttons drawn as emoji and the display switch get spoken names; the switch's name gives the
    // current mode.
    const std::pair<const char*, const char*> named[] = {
        {"FSaveButton", "Сохранить лог"},
        {"FSaveAsButton", "Сохранить лог как..."},
        {"FswDisplayMode", "Режим отображения: плитки"},
        {"FbtnRefreshPorts", "Обновить список COM портов"},
    };
    for (const auto& [name, said] : named)
        EXPECT_EQ(accessible(window->findChild<QWidget*>(name))->text(QAccessible::Name),
                  QString::fromUtf8(said))
            << name;

    // The charts item is exposed as a page tab that is not selected yet and offers only the press
    // action.
    TSidebarItem* trends = Item(static_cast<std::int32_t>(TPage::Trends));
    QAccessibleInterface* tab = accessible(trends->Container());
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), "Графики");
    EXPECT_FALSE(tab->state().selected);
    ASSERT_NE(tab->actionInterface(), nullptr);
    EXPECT_EQ(tab->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing through the accessibility interface selects the item in the sidebar, and the tab
    // then reports itself as selected.
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->Sidebar()->SelectedItem(), trends);
    EXPECT_TRUE(tab->state().selected);
}

namespace {
// The plant's broker of the test's own, and a bench recorder publishing one virtual heater on it
// as site "plant", bench "b1".
class MainWindowBench : public MainWindow {
protected:
    // The broker and the bench's heater start first, then the recorder process, which reads that
    // heater's port and publishes to the broker under site "plant" and bench "b1". The desk's own
    // heater is listed as the window's port before the window is built.
    void SetUp() override {
        MainWindow::SetUp();
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(heater.Start());
        // The recorder writes its log into the temporary folder out, which the test later reads to
        // compare values.
        recorder.start(QStringLiteral(OVRIX_RECORD),
                       {"--port", heater.Path(), "--out", out.path(), "--mqtt", broker.Url(),
                        "--site", "plant", "--bench", "b1"});
        ASSERT_TRUE(recorder.waitForStarted());
        Ports = {local.Path()};
        ASSERT_TRUE(local.Start());
        Create();
    }
    // A recorder still running is killed and waited for before the base TearDown, so it does not
    // outlive the test.
    void TearDown() override {
        if (recorder.state() != QProcess::NotRunning) {
            recorder.kill();
            recorder.waitForFinished();
        }
        MainWindow::TearDown();
    }
    // The tile of AValue, found by its title.
    const TStatusCard* Tile(TValueId AValue) const {
        // The card is matched on the first eight characters of the displayed title, so a card
        // whose title starts with that prefix is found. If no card matches, the result is null.
        const QString title = QString::fromUtf8(DisplayedValue(AValue).Title);
        for (const TStatusCard* card : window->MainPage()->Cards())
            if (card->Title().startsWith(title.left(8)))
                return card;
        return nullptr;
    }
    // The text of every column of ARow's row, in column order, within the same parent.
    static QStringList Texts(const QModelIndex& ARow) {
        QStringList texts;
        for (int column = 0; column < ARow.model()->columnCount(ARow.parent()); ++column)
            texts << ARow.siblingAtColumn(column).data().toString();
        return texts;
    }

    TBroker broker;
    // The heater's Id appears as the suffix of its serial number: 7001 shows as 115.7001 in the
    // tree and on the tiles.
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.Id = 7001;
        return options;
    }()};
    // A heater of this desk, open when a bench's heater is chosen.
    TSimulatedPort local{[] {
        THeaterSimOptions options;
        options.Id = 42;
        return options;
    }()};
    // The recorder's output folder. It is deleted with the fixture after the recorder has stopped.
    QTemporaryDir out;
    QProcess recorder;
};
} // namespace

// An engineer at another desk types the broker's address, picks the bench's heater with the
// keyboard and sees it on the tiles, the journal and the charts exactly as its bench's log has
// it, read-only; when the bench stops, what is shown turns stale and the bench says it is gone.
TEST_F(MainWindowBench, TheBenchesPageShowsABenchsHeaterAsALocalOneReadOnly) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->SetDisplayMode(TDisplayMode::dmTiles);
    // The desk's own port is opened first; watching a bench must then close it, as the lamp and
    // port checks below show.
    Find<QPushButton>("FbtnOpenClosePort")->click();
    ASSERT_TRUE(window->Session().Connected());
    window->ShowPage(TPage::Benches);
    TBenchesPage* page = window->BenchesPage();
    EXPECT_EQ(page->StateLabel()->text(), "Брокер не подключён");
    page->AddressEdit()->setFocus();
    // The broker's address is typed into the field, and Return connects, as a user would.
    QTest::keyClicks(page->AddressEdit(), broker.Url());
    QTest::keyClick(page->AddressEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->StateLabel()->text() == "Подключён к " + broker.Url(); }, 10000))
        << page->StateLabel()->text().toStdString();
    EXPECT_EQ(page->ConnectButton()->text(), "Отключиться");

    QTreeView* tree = page->Tree();
    const QAbstractItemModel* model = tree->model();
    // The first heater under the first bench. The lambda looks the index up again each time, so it
    // stays valid as the model changes.
    const auto heaterIndex = [model] { return model->index(0, 0, model->index(0, 0)); };
    // Waits until the tree holds exactly one bench with one heater whose state column reports that
    // data is coming.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->rowCount() == 1 && model->rowCount(model->index(0, 0)) == 1 &&
                   heaterIndex().siblingAtColumn(4).data().toString() == "передаёт данные";
        },
        15000))
        << "the recorder's heater never showed";
    const QModelIndex benchRow = model->index(0, 0);
    // The bench row holds the site, the bench, two empty columns, the link state with the
    // recorder's host name, and two more empty columns.
    EXPECT_EQ(Texts(benchRow),
              QStringList({"plant", "b1", "", "",
                           "стенд на связи (" + QSysInfo::machineHostName() + ")", "", ""}));
    EXPECT_TRUE(tree->isExpanded(benchRow)) << "a bench shows its heaters";
    // The last two columns are taken off the end first: an empty verdict, then an age of one digit
    // in seconds.
    QStringList heaterRow = Texts(heaterIndex());
    EXPECT_EQ(heaterRow.takeLast(), "") << "no test has told a verdict";
    EXPECT_TRUE(QRegularExpression("^\\d с назад$").match(heaterRow.takeLast()).hasMatch());
    EXPECT_EQ(heaterRow, QStringList({"plant", "b1", "115.7001", "30QZ", "передаёт данные"}));
    EXPECT_FALSE(page->ShowButton()->isEnabled()) << "nothing is chosen yet";

    // The keyboard alone: into the tree, down to the heater, Enter.
    tree->setFocus();
    // The bench row is made current, and Down moves to its heater, which enables the show button.
    tree->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(page->ShowButton()->isEnabled());
    // The spy is attached before Return, so it counts every packet of the watch from its first.
    QSignalSpy packets(&window->Session(), &TSession::PacketRefreshed);
    // Return on a heater starts watching it and moves the sidebar to the main page.
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(window->Session().IsWatching());
    EXPECT_EQ(window->Sidebar()->SelectedItem()->Caption(), "Главная");
    const QString caption = "Стенд plant/b1: 30QZ, серийный номер 115.7001";
    EXPECT_EQ(Status(), "Просмотр: " + caption);
    EXPECT_EQ(Find<QLabel>("FWatchLabel")->text(), "📡 " + caption + " — только просмотр");
    EXPECT_TRUE(Find<QWidget>("FWatchBanner")->isVisible());
    // While watching, every device button is disabled, and its tooltip says that the bench sends
    // the commands.
    for (const QPushButton* button : DeviceButtons()) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_EQ(button->toolTip(),
                  "Только просмотр: изделие подключено к стенду, команды ему подаёт стенд");
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return packets.size() >= 3; }, 10000));
    EXPECT_EQ(Lamp(), caption);
    // Watching a bench needs no local port: the local port is closed and the panel offers
    // "Открыть".
    EXPECT_FALSE(window->ConnectionSettings()->IsPortOpen());
    EXPECT_EQ(Find<QPushButton>("FbtnOpenClosePort")->text(), "Открыть");
    EXPECT_EQ(LampColor(), Lime);
    // The newest packet's record supplies the values the tiles are compared with.
    const auto last = packets.constLast()[0].value<TDeviceLogRecord>();
    using enum TValueId;
    const std::pair<TValueId, QString> shown[] = {
        {Product, "30QZ"},
        {Version, "22.3.5.7"},
        {SerialNumber, "115.7001"},
        {OperatingState, last.OperatingState},
        {WorkTime, QString::number(last.WorkOperationTime) + " сек."},
        {LiquidTemperature, QString::number(last.LiquidTemperature) + " °C"},
        {Voltage, TDeviceLogRecord::VoltageText(last.Voltage) + " В"},
    };
    // Each value's tile is found by title and must show the text derived from the watched record.
    for (const auto& [value, text] : shown) {
        ASSERT_NE(Tile(value), nullptr);
        EXPECT_EQ(Tile(value)->Value(), text) << DisplayedValue(value).Title;
    }

    window->SetDisplayMode(TDisplayMode::dmJournal);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->MainPage()->Journal().rowCount() >= packets.size(); }, 5000));
    // The journal began empty when the watch began, so its row count equals the number of packets
    // received.
    EXPECT_EQ(window->MainPage()->Journal().rowCount(), packets.size())
        << "the journal began with the watched heater";
    EXPECT_EQ(window->TrendsPage()->Samples().Size(), packets.size());
    // The watcher keeps no recording of its own.
    EXPECT_FALSE(window->Recording().Exists()) << "the bench keeps the log, not the watcher";

    // The bench ends its run once its log has a few rows: its heater falls silent and the bench
    // says it is gone. The heater lives in this process: the wait keeps it answering.
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets.size() >= 6; }, 10000));
    // Terminating the recorder stops the bench's run, so the watched data stops.
    recorder.terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.state() == QProcess::NotRunning; }, 15000));
    // The session turns stale within 6 s, and its tiles are dimmed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().IsStale(); }, 6000));
    EXPECT_TRUE(Tile(Product)->Dimmed());
    // After one watch run the lamp shows the silence as yellow, and the status line counts it.
    window->ConnectionWatchTick();
    EXPECT_EQ(LampColor(), 0xFFFFFF00) << "yellow while the watched heater is silent";
    EXPECT_TRUE(Status().startsWith("Нет данных от изделия: ")) << Status().toStdString();
    // The bench row's state column reports the bench offline, and its heater row reports that
    // recording has ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->index(0, 4).data().toString() == "стенд не на связи"; }, 5000));
    EXPECT_EQ(heaterIndex().siblingAtColumn(4).data().toString(), "запись закончена");

    // Every value shown is the one the bench's log got for that second of the heater's run.
    const QStringList logs = QDir(out.path()).entryList({"*115_7001*.txt"}, QDir::Files);
    // Exactly one log file names the serial with an underscore in place of the point.
    ASSERT_EQ(logs.size(), 1);
    const TDeviceLog log = TLogReader::ReadFile(out.filePath(logs[0]));
    int compared = 0;
    // Each watched packet is matched to the log rows with the same work time and must equal them
    // field for field. At least three such matches are required.
    for (const QList<QVariant>& packet : packets) {
        const auto record = packet[0].value<TDeviceLogRecord>();
        for (const TDeviceLogRecord& row : log.Records)
            if (row.WorkOperationTime == record.WorkOperationTime) {
                EXPECT_EQ(record, row) << "work time " << record.WorkOperationTime;
                ++compared;
            }
    }
    EXPECT_GE(compared, 3);

    // Ending the watch hides the banner, reports the end, shows the lamp closed and empties the
    // journal.
    Find<QPushButton>("FEndWatchButton")->click();
    EXPECT_FALSE(window->Session().IsWatching());
    EXPECT_FALSE(Find<QWidget>("FWatchBanner")->isVisible());
    EXPECT_EQ(Status(), "Просмотр изделия стенда закончен");
    EXPECT_EQ(Lamp(), "COM порт закрыт");
    EXPECT_EQ(window->MainPage()->Journal().rowCount(), 0);
}

// What the benches page leaves out is said in its state line, a line for each kind with its
// count; what a hostile message says is shown cut to a line and without control characters.
TEST_F(MainWindow, TheBenchesPageSaysWhatItLeftOutALineForEachBound) {
    // The test runs its own broker. A bare MQTT client plays the bench and publishes retained
    // messages before the window exists.
    TBroker broker;
    ASSERT_TRUE(broker.Start());
    TMqttOptions options;
    options.Address = *TMqttAddress::Parse(broker.Url(), nullptr);
    TMqttClient bench(options);
    bench.Start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bench.State() == TMqttClient::TState::Connected; }, 10000));
    // Retained, so the page hears them all however late it subscribes.
    const QString hostile = "a\n" + QString(300, u'b');
    // Four messages each break a different bound: one payload of 64 KiB plus one byte, one of 1
    // MiB, a topic with a 600-character segment, and a status whose state holds a line feed and
    // 300 characters.
    for (const auto& [topic, payload] : std::initializer_list<std::pair<QString, QByteArray>>{
             {"ovrix/plant/b1/115_1/status", QByteArray(64 * 1024 + 1, '{')},
             {"ovrix/plant/b1/115_2/status", QByteArray(1024 * 1024, '[')},
             {"ovrix/plant/b1/" + QString(600, u'7') + "/status", "{}"},
             {"ovrix/plant/b1/status", R"({"state":")" + hostile.toUtf8() + R"("})"}})
        ASSERT_TRUE(bench.Publish(topic, payload, 1, true));
    // Every publish must be delivered to the broker before the window subscribes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.Pending() == 0; }, 10000));

    // The window is built only now. Retained messages reach it when its page subscribes, however
    // late that is.
    Create();
    TBenchesPage* page = window->BenchesPage();
    // Connect returns true once the page starts talking to the broker.
    ASSERT_TRUE(page->Connect(broker.Url()));
    // The line is cut at 160 characters; the line feed is shown as a replacement character.
    const QString refused = "ovrix/plant/b1/status: неизвестное состояние «a\uFFFD";
    // The quoted message is cut to 160 characters, so the count of b's is whatever fills the
    // prefix up to 160, and an ellipsis marks the cut. One line follows for each kind of oversize
    // message, with its count.
    const QStringList expected = {
        "Подключён к " + broker.Url(),
        "Не приняты сообщения: 1 (последнее — " + refused + QString(160 - refused.size(), u'b') +
            "…)",
        "Не прочитаны сообщения длиннее 64 КиБ: 2",
        "Не прочитаны сообщения с темой длиннее 512 байт: 1",
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->StateLabel()->text().split('\n') == expected; }, 10000))
        << page->StateLabel()->text().toStdString();
    // Nothing that was refused or left unread becomes a heater row.
    EXPECT_EQ(page->Model()->HeaterRows(), 0);
}

namespace {
// A heater with core and cyclogram firmware, which it tells when asked while it streams.
class MainWindowReport : public MainWindow {
protected:
    // As in the heater fixture, the time scale is set and the heater started before the window is
    // built.
    void SetUp() override {
        MainWindow::SetUp();
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
        Ports = {heater.Path()};
        Create();
        // Every report is written to Pdf with no file dialog. The previous hook is kept so
        // TearDown can restore it.
        FPreviousHook = TReportActions::SetPathHook(
            [this](QWidget*, const QString&) { return std::optional<QString>(Pdf); });
    }
    void TearDown() override {
        TReportActions::SetPathHook(FPreviousHook);
        MainWindow::TearDown();
        TDataExchanger::SetTimeScale(1);
    }
    // Looks up the first column of the device information table for AName and returns the second
    // column's text.
    QString TableValue(const QString& AName) const {
        const QTableWidget* table = window->Report().DeviceInfoDialog()->Table();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == AName)
                return table->item(row, 1)->text();
        // A marker for a row the table does not have, so tests can check that a value is absent.
        return QStringLiteral("(none)");
    }

    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        // The heater answers a request for its core and cyclogram versions with these numbers.
        options.CoreVersion = {5, 6, 7, 8};
        options.CyclogramVersion = {1, 2, 3, 4};
        return options;
    }()};
    QTemporaryDir reports;
    // Declared after reports, so reports is built first and filePath can be called while the
    // members are initialised. The live subfolder does not exist yet.
    QString Pdf = reports.filePath("live/report.pdf");

private:
    TReportActions::TPathHook FPreviousHook;
};
} // namespace

// The heater's identity and counters as it told them, its core and cyclogram versions asked for
// once (without changing how its packets decode), and the same in the report written from the
// window.
TEST_F(MainWindowReport, DeviceInfoAndTheLiveReportHoldWhatTheHeaterToldAndNothingElse) {
    // The window must be shown so the report can include the charts.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Find<QPushButton>("FbtnOpenClosePort")->click();
    // The spy starts after opening, so it counts only packets from the open link.
    QSignalSpy packets(&window->Session(), &TSession::PacketRefreshed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets.size() >= 3; }, 10000));

    // The versions spy is attached before the dialog asks for them, so the answer cannot be
    // missed.
    QSignalSpy versions(&window->Session(), &TSession::CoreVersionsRead);
    window->Report().ShowDeviceInfo();
    ASSERT_TRUE(versions.wait(5000)) << "the heater's core versions never came";
    ASSERT_NE(window->Report().DeviceInfoDialog(), nullptr);
    EXPECT_TRUE(window->Report().DeviceInfoDialog()->isVisible());
    // When the session has no parameters, a default TParams is used for the expected counter
    // texts.
    const TParams& params = window->Session().Params() ? *window->Session().Params() : TParams{};
    const std::pair<const char*, QString> told[] = {
        {"Изделие", "30QZ"},
        {"Версия ПО", "22.3.5.7"},
        {"Дата ввода ПО", "14.11.2026"},
        {"Версия ядра", "5.6.7.8"},
        {"Версия циклограммы", "1.2.3.4"},
        {"Серийный номер", "115.1234567"},
        {"Общее время работы", DeviceCounters::OperatingTime(params.TotalOperationTime)},
        {"Срывы пламени", QString::number(params.FlameBreakNum)},
        {"Байт неисправностей 1", QString::number(params.ErrorByte1)},
    };
    for (const auto& [name, value] : told)
        EXPECT_EQ(TableValue(name), value) << name;
    // Counters that a 30QZ packet does not carry must not appear in the table at all.
    for (const char* untold : {"Перегревы", "Неисправности вентилятора", "Байт неисправностей 5"})
        EXPECT_EQ(TableValue(untold), "(none)") << untold << ": a 30QZ packet does not carry it";
    // The parameters decoded from packets keep empty version fields, so the versions answer does
    // not change how packets decode.
    EXPECT_TRUE(params.VersionCore.empty() && params.VersionCyclogram.empty())
        << "asking for the versions changed how the packets decode";
    // Three more packets, each with a larger work time than the last before the question, show
    // that decoding went on after the versions came.
    const qsizetype before = packets.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets.size() >= before + 3; }, 10000));
    EXPECT_GT(packets.constLast()[0].value<TDeviceLogRecord>().WorkOperationTime,
              packets[before - 1][0].value<TDeviceLogRecord>().WorkOperationTime)
        << "the packets stopped being decoded after the versions came";

    // Typed on the settings page, the workshop heads the report.
    auto* workshop = Find<QLineEdit>("FWorkshopEdit");
    // The workshop field is on the settings page; Return commits its text to the report settings.
    ASSERT_NE(workshop, nullptr);
    workshop->setFocus();
    workshop->setText("Сервис «Тепло»");
    QTest::keyClick(workshop, Qt::Key_Return);
    EXPECT_EQ(TReportActions::Workshop(), "Сервис «Тепло»");
    // All whitespace is removed from the extracted PDF text, since the text layout may split or
    // join words.
    const QString text = WriteReport(Pdf).remove(QRegularExpression("\\s"));
    for (const QString& expected :
         {QString("Мастерская:Сервис«Тепло»"), QString("Изделие30QZ"), QString("Версияядра5.6.7.8"),
          QString("Версияциклограммы1.2.3.4"), QString("Серийныйномер115.1234567"),
          QString("Общеевремяработы") + QString(told[6].second).remove(u' '),
          QString("Графикисеанса")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // A counter the heater never sent must not appear in the report either.
    EXPECT_FALSE(text.contains("Перегревы")) << "a counter the heater did not send";
}

// A heater restarted behind the open port while it was silent, a command it does not confirm, a
// fault it raises and the lock removed: each told once and in order by the session, by
// "Сведения об изделии" (newest first, to be copied), by the journal's marks between rows and
// by the report, whose legends are whole.
namespace {
// A heater without core firmware, and the report's file chosen by the test.
class MainWindowStory : public MainWindowHeater {
protected:
    // Builds on the heater fixture, so the heater has no core firmware and sends a packet every
    // 100 ms.
    void SetUp() override {
        MainWindowHeater::SetUp();
        FPreviousHook = TReportActions::SetPathHook(
            [this](QWidget*, const QString&) { return std::optional<QString>(Pdf); });
    }
    void TearDown() override {
        TReportActions::SetPathHook(FPreviousHook);
        MainWindowHeater::TearDown();
    }

    QTemporaryDir reports;
    // Declared after reports, so reports is built first and its path is valid when Pdf is
    // initialised.
    QString Pdf = reports.filePath("story.pdf");

private:
    TReportActions::TPathHook FPreviousHook;
};
} // namespace

TEST_F(MainWindowStory, IsToldOnceAndInOrderInTheSessionTheDialogTheJournalAndTheReport) {
    using TKind = TSessionEvent::TKind;
    TSession& session = window->Session();
    // True when the session's timeline holds at least one event of AKind.
    const auto told = [&session](TKind AKind) {
        const auto& events = session.Timeline().Events();
        return std::any_of(events.begin(), events.end(),
                           [AKind](const TSessionEvent& AEvent) { return AEvent.Kind == AKind; });
    };
    // The work time of the newest packet shown, updated on every PacketRefreshed signal.
    std::int32_t shown = -1;
    QObject::connect(&session, &TSession::PacketRefreshed, window.get(),
                     [&](const TDeviceLogRecord& ARecord) { shown = ARecord.WorkOperationTime; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Find<QPushButton>("FbtnOpenClosePort")->click();
    // Twenty seconds of work time give the run enough rows before the silence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 20; }, 15000));
    heater.Heater->SetSilent(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.IsStale(); }, 6000));
    // The heater restarts while it is silent and then speaks again. The session must report the
    // restart and stop counting as stale.
    heater.Heater->RestartHeater();
    heater.Heater->SetSilent(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return told(TKind::Restarted) && !session.IsStale(); }, 20000));
    // The first lock removal comes before any fault, so the heater shows no effect and the command
    // is reported as unconfirmed.
    window->MainPage()->FRemoveLockButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told(TKind::CommandUnconfirmed); }, 6000));
    heater.Heater->RaiseFault(14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told(TKind::FaultRaised); }, 5000));
    // With a fault raised, the second removal is confirmed and clears the fault.
    window->MainPage()->FRemoveLockButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told(TKind::FaultCleared); }, 5000));

    // The events are copied so the later checks compare against one fixed list.
    const std::vector<TSessionEvent> events(session.Timeline().Events().begin(),
                                            session.Timeline().Events().end());
    std::vector<TKind> kinds;
    for (const TSessionEvent& event : events)
        kinds.push_back(event.Kind);
    // The journal records from the first packet on.
    const std::vector<TKind> expected{
        TKind::PortOpened,  TKind::Identified,       TKind::RecordingStarted,   TKind::Silent,
        TKind::Restarted,   TKind::CommandSent,      TKind::CommandUnconfirmed, TKind::FaultRaised,
        TKind::CommandSent, TKind::CommandConfirmed, TKind::FaultCleared};
    // The order must match exactly, and each kind must be told once at its place.
    ASSERT_EQ(kinds, expected);

    // The dialog: newest first, every cell as the session tells it; copied as shown.
    window->Report().ShowDeviceInfo();
    // The dialog exists once ShowDeviceInfo has run.
    const TDeviceInfoDialog* dialog = window->Report().DeviceInfoDialog();
    ASSERT_NE(dialog, nullptr);
    const QTableWidget* table = dialog->Events();
    ASSERT_EQ(table->rowCount(), static_cast<int>(events.size()));
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows are newest first, so row r shows event size-1-r. With 11 events, row 0 shows event
        // 10, the cleared fault.
        const TSessionEvent& event = events[events.size() - 1 - static_cast<std::size_t>(row)];
        const QStringList cells{event.Time.toString("dd.MM.yyyy HH:mm:ss"), event.Text(),
                                event.Detail};
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(table->item(row, column)->text(), cells[column]) << row;
        lines << cells.join(u'\t');
    }
    // Cells are joined by tabs and rows by line feeds. With no selection, the copied text holds
    // every row.
    EXPECT_EQ(dialog->EventsText(), lines.join(u'\n')) << "nothing selected copies every event";
    // With row 1 selected, only that row's line is copied.
    dialog->Events()->selectRow(1);
    EXPECT_EQ(dialog->EventsText(), lines[1]);

    // The journal: one row carries the silence and the restart before it; its cells are the
    // heater's values as ever.
    const TJournalModel& journal = window->MainPage()->Journal();
    // Collects every marked row and keeps the index of the last one; exactly one marked row is
    // expected.
    QStringList marks;
    int marked = -1;
    for (int row = 0; row < journal.rowCount(); ++row)
        if (!journal.Mark(row).isEmpty()) {
            marks << journal.Mark(row);
            marked = row;
        }
    // The mark text of one event: its text, a colon and its detail.
    const auto text = [&events](std::size_t AIndex) {
        return events[AIndex].Text() + ": " + events[AIndex].Detail;
    };
    // The single mark joins events 3 and 4, the silence and the restart, with "; ".
    ASSERT_EQ(marks, QStringList{text(3) + "; " + text(4)});
    // Assistive tools read the mark as the row's accessible description, prefixed with "Перед этой
    // строкой: ".
    EXPECT_EQ(journal.data(journal.index(marked, 0), Qt::AccessibleDescriptionRole).toString(),
              "Перед этой строкой: " + marks[0]);
    // The marked row's work time is the number after the arrow in the restart's detail. For a
    // detail like "120 с → 3 с", the text after the arrow is " 3 с", which gives 3.
    EXPECT_EQ(journal.Records()[static_cast<std::size_t>(marked)].WorkOperationTime,
              events[4].Detail.section(u'→', 1).remove(" с").trimmed().toInt());

    // The report: the same events, in order, each once.
    const TReportContent content = window->Report().ReportContent();
    // The report holds the same events as the session, in the same order.
    EXPECT_EQ(content.Events, events);
    const QString html = DiagnosticReport::Html(content);
    // The search for rows starts at the events heading, so matches before that section do not
    // count.
    qsizetype from = html.indexOf("<h2>События сеанса</h2>");
    ASSERT_GE(from, 0);
    for (const TSessionEvent& event : events) {
        const QString row = QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                                .arg(event.Time.toString("dd.MM.yyyy HH:mm:ss"), event.Text(),
                                     event.Detail.toHtmlEscaped());
        // Each row must come after the previous event's row. The detail is HTML-escaped as the
        // report writes it.
        const qsizetype at = html.indexOf(row, from);
        ASSERT_GT(at, from) << row.toStdString();
        // A second match anywhere after the first means the event was told twice.
        EXPECT_EQ(html.indexOf(row, at + 1), -1) << "told twice: " << row.toStdString();
        // Moves the search start to this row, so the next event must come after it.
        from = at;
    }
    // The PDF written from the window must carry the events section.
    const QString pdf = WriteReport(Pdf);
    EXPECT_TRUE(pdf.contains("События сеанса"));
    // An ellipsis in the extracted text would mean a legend or cell was shortened, so none may
    // appear; every stage name, 0 to 6, must appear whole.
    EXPECT_FALSE(pdf.contains(u'…')) << "a legend or a cell cut short";
    // Stages 0 to 5, and 6 for any other.
    for (std::int32_t stage = 0; stage <= 6; ++stage)
        EXPECT_TRUE(pdf.contains(TTrendsPage::StageName(stage))) << stage;
}
