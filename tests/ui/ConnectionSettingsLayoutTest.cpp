/*
 * Tests the connection settings panel through its port and rate lists, refresh button, open/close
 * button and display-mode switch. SetUp enters a temporary current folder, so the settings file is
 * read from there. It also swaps the port source through SetPortSourceForTests, so each test
 * decides which ports exist. The panel talks to a TRecordingForm that stores every status as text
 * and colour. Tests drain that store with TakeReports before the step under test and then compare
 * the exact sequence. Controls are found by object name, and most tests loop over a table of
 * cases, building a fresh panel for each.
 */
#include "ConnectionSettingsLayout.h"

#include "AlphaColors.h"
#include "FakeMainForm.h"
#include "MainForm.h"
#include "QStringPrinter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {
// A relative name, so it resolves inside whichever temporary folder is current.
const QString FileName = QStringLiteral("connection_settings.ini");

// One status report. The defaulted == lets whole vectors of reports be compared with EXPECT_EQ.
struct TReport {
    QString Text;
    TAlphaColor Color;

    bool operator==(const TReport&) const = default;
};

// Lets gtest print a report on failure as quoted text followed by the colour in hex.
void PrintTo(const TReport& AReport, std::ostream* AOut) {
    *AOut << '"' << AReport.Text.toStdString() << "\" 0x" << std::hex << AReport.Color;
}

// Each helper pairs a text with one of the four TStatusColors values.
TReport Progress(const QString& AText) {
    return {AText, TStatusColors::Progress};
}
TReport Success(const QString& AText) {
    return {AText, TStatusColors::Success};
}
TReport Warning(const QString& AText) {
    return {AText, TStatusColors::Warning};
}
TReport Error(const QString& AText) {
    return {AText, TStatusColors::Error};
}

using TReports = std::vector<TReport>;

// The first vector is taken by value, so a shared prefix such as FirstPortChosen can be extended
// without changing it.
TReports operator+(TReports AFirst, const TReports& ASecond) {
    AFirst.insert(AFirst.end(), ASecond.begin(), ASecond.end());
    return AFirst;
}

// The panel reports this on every save of its settings, which is why it comes before each port or
// rate report in the tables.
const TReport Saved = Progress("Настройки сохранены");

// The main window as far as the panel sees it: it keeps every report.
class TRecordingForm : public IMainForm {
public:
    TReports Reports;

    // Appends every report in the order the panel sends it.
    void UpdateProgramStatus(const QString& AText, TAlphaColor AColor) override {
        Reports.push_back({AText, AColor});
    }
    // The other IMainForm members give the panel no label, no background and no display mode.
    QLabel* ProgramStatusLabel() const override { return nullptr; }
    QWidget* SidebarBackground() const override { return nullptr; }
    std::optional<TDisplayMode> DisplayMode() const override { return std::nullopt; }
};

QStringList Items(const QComboBox* AList) {
    QStringList items;
    for (int index = 0; index < AList->count(); ++index)
        items << AList->itemText(index);
    return items;
}

// Fails if the file cannot be opened or is not written in full. The file lands in the current
// folder.
void WriteSettingsFile(const QByteArray& AText) {
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(AText), AText.size());
}

// What the panel reports while it is built with the ports ttyS3 and ttyS5 and nothing selected
// before: the first port and 2400 are chosen, then the list is filled once more for the file.
const TReports FirstPortChosen{
    Saved,
    Progress("Выбран порт: ttyS3"),
    Saved,
    Progress("Установлена скорость: 2400 бод"),
    Progress("Найдено 2 COM порт(ов)"),
    Progress("Найдено 2 COM порт(ов)"),
};
} // namespace

// Every test runs in a temporary current folder, with the ports the test names and a main
// window that records what it is told.
class ConnectionSettingsPanel : public testing::Test {
protected:
    // The port source captures this and returns FPorts when it is called, so assigning FPorts
    // later changes what the next listing sees. The earlier source is kept for TearDown.
    void SetUp() override {
        ASSERT_TRUE(FFolder.Entered());
        FPreviousPorts = TConnectionSettings::SetPortSourceForTests([this] { return FPorts; });
    }

    // The panel is destroyed before the earlier port source is put back.
    void TearDown() override {
        FPanel.reset();
        TConnectionSettings::SetPortSourceForTests(FPreviousPorts);
    }

    // AForm may be null. Assigning FPanel destroys any earlier panel after the new one is built.
    TConnectionSettingsLayout& MakePanel(IMainForm* AForm) {
        FPanel = std::make_unique<TConnectionSettingsLayout>(nullptr, AForm);
        return *FPanel;
    }
    TConnectionSettingsLayout& MakePanel() {
        FPanel = std::make_unique<TConnectionSettingsLayout>(nullptr, &FForm);
        return *FPanel;
    }

    // A panel built without a file, ttyS3 and 2400 selected, its start-up reports dropped.
    TConnectionSettingsLayout& StartedPanel() {
        MakePanel();
        TakeReports();
        return *FPanel;
    }

    // Returns the reports gathered so far and leaves the list empty.
    TReports TakeReports() { return std::exchange(FForm.Reports, {}); }

    // A missing control records a non-fatal failure and yields null.
    template <typename TControl> TControl* Control(const char* AName) const {
        auto* const control = FPanel->findChild<TControl*>(AName);
        EXPECT_NE(control, nullptr) << AName;
        return control;
    }
    QComboBox* PortList() const { return Control<QComboBox>("FcmbCOMPort"); }
    QComboBox* RateList() const { return Control<QComboBox>("FcmbBaudRate"); }
    QPushButton* OpenCloseButton() const { return Control<QPushButton>("FbtnOpenClosePort"); }
    QPushButton* RefreshButton() const { return Control<QPushButton>("FbtnRefreshPorts"); }
    QAbstractButton* DisplaySwitch() const { return Control<QAbstractButton>("FswDisplayMode"); }
    QLabel* JournalLabel() const { return Control<QLabel>("FlblDisplayModeJournal"); }
    QLabel* TilesLabel() const { return Control<QLabel>("FlblDisplayModeTiles"); }

    // The lists show one value while the settings model may hold another, for example a rate the
    // list does not offer.
    void ExpectShown(const QString& APort, const QString& ARate) const {
        EXPECT_EQ(PortList()->currentText(), APort);
        EXPECT_EQ(RateList()->currentText(), ARate);
    }
    void ExpectSaved(const QString& APort, std::int32_t ARate) const {
        EXPECT_EQ(FPanel->Settings().COMPort(), APort);
        EXPECT_EQ(FPanel->Settings().GetBaudRateValue(), ARate);
    }
    // The label of the current mode is blue and bold, the other grey and regular.
    void ExpectModeLabels(TDisplayMode ACurrent) const {
        for (const auto& [label, mode] : {std::pair{JournalLabel(), TDisplayMode::dmJournal},
                                          std::pair{TilesLabel(), TDisplayMode::dmTiles}}) {
            SCOPED_TRACE(label->objectName().toStdString());
            const bool current = mode == ACurrent;
            // rgba compares alpha as well, so both colours must be fully opaque.
            EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(),
                      current ? 0xFF0000FFu : 0xFF808080u);
            EXPECT_EQ(label->font().bold(), current);
        }
    }

    TCurrentFolder FFolder;
    // Given out of order on purpose: the panel lists ports sorted, so ttyS3 is the one chosen
    // first.
    QStringList FPorts{"ttyS5", "ttyS3"};
    TRecordingForm FForm;
    std::unique_ptr<TConnectionSettingsLayout> FPanel;

private:
    TConnectionSettings::TPortSource FPreviousPorts;
};

TEST_F(ConnectionSettingsPanel, StartUpChoosesThePortAndTheRateFromTheFileAndThePorts) {
    struct TCase {
        const char* Name;
        std::optional<QByteArray> File;
        QStringList Ports;
        QString ShownPort;
        QString ShownRate;
        QString SavedPort;
        std::int32_t SavedRate;
        TReports Reports;
    };
    // Shown and saved values differ where the model keeps a file value the lists cannot show.
    const std::vector<TCase> cases{
        {"first start without a file",
         std::nullopt,
         {"ttyS3", "ttyS5"},
         "ttyS3",
         "2400",
         "ttyS3",
         2400,
         FirstPortChosen + TReports{Progress("Восстановлен сохраненный порт: ttyS3")}},
        {"a file naming the second port at 9600",
         "[Connection]\nCOMPort=ttyS5\nBaudRate=9600\n",
         {"ttyS3", "ttyS5"},
         "ttyS5",
         "9600",
         "ttyS5",
         9600,
         FirstPortChosen + TReports{Saved, Progress("Установлена скорость: 9600 бод"), Saved,
                                    Progress("Выбран порт: ttyS5"),
                                    Progress("Восстановлен сохраненный порт: ttyS5")}},
        // The model keeps a rate that is not offered until a selection saves over it.
        {"a file naming a rate that is not offered",
         "[Connection]\nCOMPort=ttyS3\nBaudRate=300\n",
         {"ttyS3", "ttyS5"},
         "ttyS3",
         "2400",
         "ttyS3",
         300,
         FirstPortChosen + TReports{Progress("Восстановлен сохраненный порт: ttyS3")}},
        // Likewise the file's port, when the first port was selected already.
        {"a file naming a port that is gone",
         "[Connection]\nCOMPort=ttyUSB7\nBaudRate=2400\n",
         {"ttyS3", "ttyS5"},
         "ttyS3",
         "2400",
         "ttyUSB7",
         2400,
         FirstPortChosen + TReports{Warning("Сохраненный порт ttyUSB7 недоступен. Выбран ttyS3")}},
        {"a file with an empty port",
         "[Connection]\nCOMPort=\nBaudRate=19200\n",
         {"ttyS3", "ttyS5"},
         "ttyS3",
         "19200",
         "ttyS3",
         19200,
         FirstPortChosen + TReports{Saved, Progress("Установлена скорость: 19200 бод"),
                                    Progress("Выбран порт по умолчанию: ttyS3")}},
        {"no port present",
         std::nullopt,
         {},
         "-",
         "2400",
         "-",
         2400,
         {Saved, Progress("Выбран порт: -"), Warning("COM порты не обнаружены"),
          Warning("COM порты не обнаружены"), Saved, Progress("Установлена скорость: 2400 бод"),
          Progress("Восстановлен сохраненный порт: -")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case enters its own temporary folder, so a file written for one case never reaches
        // the next.
        TCurrentFolder folder;
        ASSERT_TRUE(folder.Entered());
        if (c.File)
            WriteSettingsFile(*c.File);
        FPorts = c.Ports;
        // Every case starts with an empty report list.
        TakeReports();

        MakePanel();
        ExpectShown(c.ShownPort, c.ShownRate);
        ExpectSaved(c.SavedPort, c.SavedRate);
        EXPECT_EQ(TakeReports(), c.Reports);
        // The file exists only if the case wrote it: the panel's own saves create none here.
        EXPECT_EQ(QFile::exists(FileName), c.File.has_value()) << "the panel writes no file";
    }
}

TEST_F(ConnectionSettingsPanel, AFileThatCannotBeReadLeavesThePanelOnItsOwnChoice) {
    // A folder with the settings file's name cannot be read as a file. The result matches a start
    // without any file.
    ASSERT_TRUE(QDir().mkdir(FileName));
    MakePanel();
    ExpectShown("ttyS3", "2400");
    ExpectSaved("ttyS3", 2400);
    EXPECT_EQ(TakeReports(),
              FirstPortChosen + TReports{Progress("Восстановлен сохраненный порт: ttyS3")});
}

TEST_F(ConnectionSettingsPanel, WithoutAMainWindowNothingIsReported) {
    // With a null form the clicks still act, since the switch moves to tiles, but nothing is
    // reported.
    TConnectionSettingsLayout& panel = MakePanel(nullptr);
    RefreshButton()->click();
    OpenCloseButton()->click();
    DisplaySwitch()->click();
    ExpectShown("ttyS3", "2400");
    EXPECT_EQ(panel.DisplayMode(), TDisplayMode::dmTiles);
    EXPECT_TRUE(FForm.Reports.empty());
}

TEST_F(ConnectionSettingsPanel, RefreshKeepsAPortThatIsStillThereAndOtherwiseStartsOver) {
    struct TCase {
        const char* Name;
        QStringList PortsNow;
        QStringList Listed;
        QString ShownPort;
        QString ShownRate;
        TReports Reports;
    };
    // Each case starts from ttyS5 at 19200 and then changes which ports exist before clicking
    // refresh.
    const TReport refreshing = Progress("Обновление списка COM портов...");
    const TReport refreshed = Success("Список COM портов обновлен");
    // A kept port keeps the rate too. A vanished port falls to the first listed port and resets
    // the rate to 2400. An empty list shows "-" and leaves the rate at 19200.
    const std::vector<TCase> cases{
        {"the selected port is still there",
         {"ttyS5", "ttyS1"},
         {"ttyS1", "ttyS5"},
         "ttyS5",
         "19200",
         {refreshing, Progress("Найдено 2 COM порт(ов)"), refreshed}},
        {"the selected port has vanished",
         {"ttyS7", "ttyS1"},
         {"ttyS1", "ttyS7"},
         "ttyS1",
         "2400",
         {refreshing, Saved, Progress("Выбран порт: ttyS1"), Saved,
          Progress("Установлена скорость: 2400 бод"), Progress("Найдено 2 COM порт(ов)"),
          refreshed}},
        {"every port has gone",
         {},
         {"-"},
         "-",
         "19200",
         {refreshing, Saved, Progress("Выбран порт: -"), Warning("COM порты не обнаружены"),
          refreshed}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FPorts = {"ttyS3", "ttyS5"};
        TConnectionSettingsLayout& panel = StartedPanel();
        PortList()->setCurrentIndex(1);
        RateList()->setCurrentIndex(RateList()->findText("19200"));
        ExpectSaved("ttyS5", 19200);
        TakeReports();

        FPorts = c.PortsNow;
        RefreshButton()->click();
        EXPECT_EQ(Items(PortList()), c.Listed);
        ExpectShown(c.ShownPort, c.ShownRate);
        // The saved rate is compared with what the panel reports, so a reset to 2400 is checked in
        // the model as well.
        ExpectSaved(c.ShownPort, panel.BaudRate());
        EXPECT_EQ(TakeReports(), c.Reports);
    }
}

TEST_F(ConnectionSettingsPanel, ChangesWhileThePortIsOpenAreRefusedAndSnapBack) {
    struct TCase {
        const char* Name;
        std::function<void(TConnectionSettingsLayout&)> Act;
        QString ShownRate;
        std::int32_t SavedRate;
        TReports Reports;
    };
    // Each case opens the port and then tries one change. The lists must end as they started, and
    // each refusal is reported.
    const TReport portRefused = Warning("Невозможно изменить порт при открытом соединении");
    const TReport rateRefused = Warning("Невозможно изменить скорость при открытом соединении");
    // The list's own snap-back is refused once more before it settles.
    const std::vector<TCase> cases{
        {"a port chosen in the list",
         [this](auto&) { PortList()->setCurrentIndex(1); },
         "2400",
         2400,
         {portRefused, portRefused}},
        {"a port set through the property",
         [](auto& panel) { panel.SetCOMPort("ttyS5"); },
         "2400",
         2400,
         {portRefused, portRefused}},
        {"a rate chosen in the list",
         [this](auto&) { RateList()->setCurrentIndex(RateList()->findText("19200")); },
         "2400",
         2400,
         {rateRefused, rateRefused}},
        {"a rate set through the property",
         [](auto& panel) { panel.SetBaudRate(19200); },
         "2400",
         2400,
         {rateRefused}},
        {"a rate chosen while the saved rate is not offered",
         [this](auto& panel) {
             // Sets the model directly to a rate the list does not offer. The list then moves to
             // 19200 and stays there while the model keeps 300, with a single refusal.
             panel.Settings().SetBaudRate(300);
             RateList()->setCurrentIndex(RateList()->findText("19200"));
         },
         "19200",
         300,
         {rateRefused}},
        {"a refresh",
         [this](auto&) {
             // The new ports are never listed, because a refresh is refused while the port is
             // open.
             FPorts = {"ttyS1"};
             RefreshButton()->click();
         },
         "2400",
         2400,
         {Warning("Невозможно обновить порты при открытом соединении")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FPorts = {"ttyS3", "ttyS5"};
        TConnectionSettingsLayout& panel = StartedPanel();
        panel.SetIsPortOpen(true);

        c.Act(panel);
        EXPECT_EQ(Items(PortList()), QStringList({"ttyS3", "ttyS5"}));
        ExpectShown("ttyS3", c.ShownRate);
        ExpectSaved("ttyS3", c.SavedRate);
        EXPECT_EQ(TakeReports(), c.Reports);
    }
}

TEST_F(ConnectionSettingsPanel, TheOpenCloseButtonAsksTheOwnerOrSaysWhyItCannot) {
    struct TCase {
        const char* Name;
        bool Open;
        bool Handled;
        bool PortSelected;
        TReports Reports;
        int OpenRequests;
        int CloseRequests;
    };
    // Opening reports a save before the request, and closing does not. Without a connected handler
    // an error follows and no request is counted. With no port selected only the error is
    // reported.
    const TReport opening = Progress("Открытие COM порта...");
    const TReport closing = Progress("Закрытие COM порта...");
    const std::vector<TCase> cases{
        {"open, handled", false, true, true, {opening, Saved}, 1, 0},
        {"open, unhandled",
         false,
         false,
         true,
         {opening, Saved, Error("Не настроен обработчик открытия порта")},
         0,
         0},
        {"close, handled", true, true, true, {closing}, 0, 1},
        {"close, unhandled",
         true,
         false,
         true,
         {closing, Error("Не настроен обработчик закрытия порта")},
         0,
         0},
        {"no port selected", false, true, false, {Error("Ошибка: выберите COM порт")}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionSettingsLayout& panel = StartedPanel();
        // 57600 is chosen so the open request can be checked to carry the selected rate.
        RateList()->setCurrentIndex(RateList()->findText("57600"));
        if (!c.PortSelected)
            PortList()->setCurrentIndex(-1);
        panel.SetIsPortOpen(c.Open);
        std::vector<std::pair<QString, std::int32_t>> openRequests;
        int closeRequests = 0;
        // Handlers are connected only for handled cases. The panel is their context, so the
        // connections end with that panel.
        if (c.Handled) {
            QObject::connect(&panel, &TConnectionSettingsLayout::OpenPortRequested, &panel,
                             [&](const QString& APort, std::int32_t ABaudRate) {
                                 openRequests.emplace_back(APort, ABaudRate);
                             });
            QObject::connect(&panel, &TConnectionSettingsLayout::ClosePortRequested, &panel,
                             [&] { ++closeRequests; });
        }
        TakeReports();

        OpenCloseButton()->click();
        EXPECT_EQ(TakeReports(), c.Reports);
        EXPECT_EQ(static_cast<int>(openRequests.size()), c.OpenRequests);
        for (const auto& [port, rate] : openRequests) {
            EXPECT_EQ(port, "ttyS3");
            EXPECT_EQ(rate, 57600);
        }
        EXPECT_EQ(closeRequests, c.CloseRequests);
        // Clicking only asks the owner; the state changes only through SetIsPortOpen.
        EXPECT_EQ(panel.IsPortOpen(), c.Open) << "only the owner changes the port state";
    }
}

TEST_F(ConnectionSettingsPanel, ThePortStateSetsTheButtonAndTheListsAndIsAnnouncedOnChange) {
    TConnectionSettingsLayout& panel = StartedPanel();
    std::vector<bool> announced;
    QObject::connect(&panel, &TConnectionSettingsLayout::PortStateChanged, &panel,
                     [&](bool AIsOpen) { announced.push_back(AIsOpen); });
    struct TStep {
        bool Open;
        std::vector<bool> Announced;
        const char* Caption;
        const char* Hint;
    };
    // The third step sets the same state again and adds no announcement. The lists are disabled
    // whenever the port is open.
    const std::vector<TStep> steps{
        {false, {}, "Открыть", "Открыть COM порт (F5)"},
        {true, {true}, "Закрыть", "Закрыть COM порт (F5)"},
        {true, {true}, "Закрыть", "Закрыть COM порт (F5)"},
        {false, {true, false}, "Открыть", "Открыть COM порт (F5)"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Caption);
        panel.SetIsPortOpen(step.Open);
        EXPECT_EQ(panel.IsPortOpen(), step.Open);
        EXPECT_EQ(announced, step.Announced);
        EXPECT_EQ(OpenCloseButton()->text(), step.Caption);
        EXPECT_EQ(OpenCloseButton()->toolTip(), step.Hint);
        EXPECT_EQ(PortList()->isEnabled(), !step.Open);
        EXPECT_EQ(RateList()->isEnabled(), !step.Open);
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ConnectionSettingsPanel, TheRatePropertySelectsAnOfferedRateOr9600) {
    struct TCase {
        std::int32_t Rate;
        QString Shown;
        TReports Reports;
    };
    // StartedPanel already has 2400 selected, so setting 2400 reports one save and one report,
    // while other rates report two of each. A rate that is not offered falls back to 9600.
    const std::vector<TCase> cases{
        {115200,
         "115200",
         {Saved, Progress("Установлена скорость: 115200 бод"), Saved,
          Progress("Установлена скорость: 115200 бод")}},
        {2400, "2400", {Saved, Progress("Установлена скорость: 2400 бод")}},
        // What is set is what is reported, not the rate asked for.
        {300,
         "9600",
         {Saved, Progress("Установлена скорость: 9600 бод"), Saved,
          Progress("Установлена скорость: 9600 бод")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        TConnectionSettingsLayout& panel = StartedPanel();
        panel.SetBaudRate(c.Rate);
        ExpectShown("ttyS3", c.Shown);
        EXPECT_EQ(panel.BaudRate(), c.Shown.toInt());
        ExpectSaved("ttyS3", c.Shown.toInt());
        EXPECT_EQ(TakeReports(), c.Reports);
    }
}

TEST_F(ConnectionSettingsPanel, ThePortPropertySelectsTheExactNameOrTheFirstPort) {
    struct TCase {
        const char* Name;
        const char* Shown;
        TReports Reports;
    };
    const TReports firstChosen{Saved, Progress("Выбран порт: ttyS3")};
    // The match is exact and case-sensitive. ttyS5 is already selected, so setting it reports
    // nothing. Any other name, including "TTYS5" and the empty string, selects the first port with
    // a save.
    const std::vector<TCase> cases{
        {"ttyS5", "ttyS5", {}},
        {"ttyS3", "ttyS3", firstChosen},
        {"TTYS5", "ttyS3", firstChosen},
        {"", "ttyS3", firstChosen},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionSettingsLayout& panel = StartedPanel();
        PortList()->setCurrentIndex(1);
        TakeReports();

        panel.SetCOMPort(c.Name);
        EXPECT_EQ(panel.COMPort(), c.Shown);
        ExpectSaved(c.Shown, 2400);
        EXPECT_EQ(TakeReports(), c.Reports);
    }
}

TEST_F(ConnectionSettingsPanel, TheRateReadsAs9600WithNothingSelectedButIsSavedAs2400) {
    TConnectionSettingsLayout& panel = StartedPanel();
    RateList()->setCurrentIndex(RateList()->findText("19200"));
    ExpectSaved("ttyS3", 19200);

    // With no rate selected the property reads 9600, while the model is saved as 2400. A later
    // SaveSettings keeps 2400.
    RateList()->setCurrentIndex(-1);
    EXPECT_EQ(panel.BaudRate(), 9600);
    ExpectSaved("ttyS3", 2400);
    panel.SaveSettings();
    ExpectSaved("ttyS3", 2400);
    EXPECT_EQ(FForm.Reports.back(), Saved);
}

TEST_F(ConnectionSettingsPanel, EveryChangeOfTheModelIsAnnouncedAndNothingElse) {
    TConnectionSettingsLayout& panel = StartedPanel();
    int announced = 0;
    QObject::connect(&panel, &TConnectionSettingsLayout::SettingsChanged, &panel,
                     [&] { ++announced; });
    // A save with nothing changed emits nothing. A list choice and a direct change to the model
    // through Settings() each emit once.
    panel.SaveSettings();
    EXPECT_EQ(announced, 0);
    RateList()->setCurrentIndex(RateList()->findText("4800"));
    EXPECT_EQ(announced, 1);
    panel.Settings().SetAutoSearch(false);
    EXPECT_EQ(announced, 2);
}

TEST_F(ConnectionSettingsPanel, GivenSettingsAreCopiedAndShown) {
    TConnectionSettingsLayout& panel = StartedPanel();
    TConnectionSettings given;
    given.SetCOMPort("ttyS5");
    given.SetBaudRate(19200);
    given.SetDeviceType(TDeviceType::dt35QZ_GD_Driver);

    // The given settings are copied in full, including the device type. The panel then reports
    // restoring the given port.
    panel.SetSettings(given);
    ExpectShown("ttyS5", "19200");
    ExpectSaved("ttyS5", 19200);
    EXPECT_EQ(panel.Settings().DeviceType(), TDeviceType::dt35QZ_GD_Driver);
    EXPECT_EQ(TakeReports().back(), Progress("Восстановлен сохраненный порт: ttyS5"));
}

TEST_F(ConnectionSettingsPanel, TheSwitchChangesTheDisplayModeAndSaysSo) {
    TConnectionSettingsLayout& panel = StartedPanel();
    std::vector<TDisplayMode> announced;
    QObject::connect(&panel, &TConnectionSettingsLayout::DisplayModeChanged, &panel,
                     [&](TDisplayMode AMode) { announced.push_back(AMode); });
    // A new panel starts in journal mode with the switch unchecked. Checked means tiles.
    EXPECT_EQ(panel.DisplayMode(), TDisplayMode::dmJournal);
    EXPECT_FALSE(DisplaySwitch()->isChecked());
    ExpectModeLabels(TDisplayMode::dmJournal);

    struct TStep {
        TDisplayMode Mode;
        TReport Report;
    };
    const std::vector<TStep> steps{
        {TDisplayMode::dmTiles, Progress("Режим отображения: Плитки")},
        {TDisplayMode::dmJournal, Progress("Режим отображения: Журнал")},
    };
    std::vector<TDisplayMode> expectedAnnounced;
    // Each click flips the mode and gives exactly one report and one announcement.
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Report.Text.toStdString());
        QTest::mouseClick(DisplaySwitch(), Qt::LeftButton);
        expectedAnnounced.push_back(step.Mode);
        EXPECT_EQ(panel.DisplayMode(), step.Mode);
        EXPECT_EQ(DisplaySwitch()->isChecked(), step.Mode == TDisplayMode::dmTiles);
        ExpectModeLabels(step.Mode);
        EXPECT_EQ(TakeReports(), TReports{step.Report});
        EXPECT_EQ(announced, expectedAnnounced);
    }
}

TEST_F(ConnectionSettingsPanel, TheDisplayModePropertyMovesTheSwitchQuietly) {
    TConnectionSettingsLayout& panel = StartedPanel();
    int announced = 0;
    QObject::connect(&panel, &TConnectionSettingsLayout::DisplayModeChanged, &panel,
                     [&] { ++announced; });

    // The property moves the switch and the labels without announcing or reporting. A click
    // afterwards still announces.
    panel.SetDisplayMode(TDisplayMode::dmTiles);
    EXPECT_EQ(panel.DisplayMode(), TDisplayMode::dmTiles);
    EXPECT_TRUE(DisplaySwitch()->isChecked());
    ExpectModeLabels(TDisplayMode::dmTiles);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(TakeReports().empty());

    QTest::mouseClick(DisplaySwitch(), Qt::LeftButton);
    EXPECT_EQ(panel.DisplayMode(), TDisplayMode::dmJournal);
    EXPECT_EQ(announced, 1);
}
