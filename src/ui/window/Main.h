#pragma once

#include "ConnectionSettingsLayout.h"
#include "Logging.h"
#include "MainForm.h"
#include "ReportActions.h"
#include "Session.h"
#include "SessionRecording.h"
#include "StandartCommands.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class TBenchesPage;
class TMainPage;
class TSettingsPage;
class TSidebarItem;
class TSimpleSidebar;
class TStatusBar;
class TTrendsPage;

// The pages of the window, by the tags of their sidebar items.
enum class TPage { Main = 0, Settings = 1, Trends = 2, Benches = 3, About = 4 };

// The program's one window: title bar, the sidebar with its pages, and the status bar with the
// COM lamp and the status line. It owns the session with its recording and assembles the pages
// as views of it, wires the settings panel to the link and the report's actions to the pages,
// and is the one place where the lower layers' hooks are installed (and removed again in its
// destructor). Its widgets are owned by Qt parenthood; the session and the recording are its
// members.
class TFormMain : public QWidget, public IMainForm {
    Q_OBJECT

public:
    explicit TFormMain(QWidget* AParent = nullptr);
    ~TFormMain() override;

    // The one way to report to the user: paints the status line by the colour of the report.
    void UpdateProgramStatus(const QString& StatusText, TAlphaColor StatusColor) override;
    void ShowErrorStatus(std::int32_t ErrorCode, const QString& ErrorText, const QString& HintText);
    void ClearErrorStatus();
    void ApplySettings(const QString& COMPort, std::int32_t rate);
    void CloseConnection();

    // Opens the port the settings panel has selected, as its "Открыть" does.
    void Connect();
    // Shows APage as its sidebar item does.
    void ShowPage(TPage APage);
    // Sets the settings panel's switch without a report and shows the view on the main page.
    void SetDisplayMode(TDisplayMode AMode);

    TSession& Session() { return FSession; }
    TSessionRecording& Recording() { return FRecording; }
    TConnectionSettingsLayout* ConnectionSettings() const { return FConnectionSettings; }
    TMainPage* MainPage() const { return FMainPage; }
    TTrendsPage* TrendsPage() const { return FTrendsPage; }
    TBenchesPage* BenchesPage() const { return FBenchesPage; }
    // Shows a saved log on the charts page and in the journal view, without touching the
    // connection, and says in the status line which file and device it is. False when the file
    // could not be read to its end; the rows before a fault are shown all the same.
    bool OpenLog(const QString& AFileName);
    // Back from a shown log to the session on both pages.
    void EndReplay();

    // The report's actions: gather, write, print, and "Сведения об изделии".
    TReportActions& Report() const { return *FReport; }
    QLabel* ProgramStatusLabel() const override { return FProgramStatusLabel; }
    TSimpleSidebar* Sidebar() const { return FSidebar; }

    // IMainForm
    QWidget* SidebarBackground() const override;
    std::optional<TDisplayMode> DisplayMode() const override;
    // The connection watch, run by its timer every second.
    void ConnectionWatchTick();

signals:
    // Every report the status line shows, in order, as its text and colour were given.
    void ProgramStatusUpdated(const QString& AText, TAlphaColor AColor);

private:
    void FormCreate();
    void CreateSettingsPage();
    void CreateAboutPage();
    void CreateTrendsPage();
    void CreateBenchesPage();
    void CreateSidebarItems();
    void CreateShortcuts();
    void HookSettingsPanel();
    void InstallDialogHooks();
    void ConnectSession();
    // A report of the session: held back while a port is being opened, so that a port that
    // does not open is told once.
    void SessionReport(const QString& AText, TAlphaColor AColor);
    // Says why the port failed on the status line's hint and the settings page's state line.
    void ShowLinkFailure(const QString& APort, const QString& AReason);

    // Ends the lamp's blinking on the state the settings panel reports.
    void StopComActivity();
    void LoadConnectionSettings();
    void SaveConnectionSettings();
    void ShowSettingsApplied();
    void RequestOpenPort(const QString& APort, std::int32_t ABaudRate);
    void RequestClosePort();
    void SidebarItemClick(TSidebarItem* AItem);
    // Tells the user how to get the right to a port the system refused.
    void HintPortPermission(const QString& APort);

    // Declared first: the pages made below are views of them.
    TSession FSession;
    TSessionRecording FRecording{FSession};
    // The session's reports held back while a port opens; none otherwise.
    std::optional<std::vector<std::pair<QString, TAlphaColor>>> FHeldReports;
    TSettingsPage* FSettingsPage{nullptr};
    QWidget* FAboutPage{nullptr};
    QTimer FTimer;
    std::int32_t FErrorCode{0};
    QString FErrorHintText;
    TConnectionSettingsLayout* FConnectionSettings{nullptr};
    TMainPage* FMainPage{nullptr};
    TTrendsPage* FTrendsPage{nullptr};
    TBenchesPage* FBenchesPage{nullptr};
    TReportActions* FReport{nullptr};
    TStatusBar* FStatusBar{nullptr};
    QLabel* FProgramStatusLabel{nullptr};
    QString FCOMPort;
    std::int32_t FBaudRate{0};
    TSimpleSidebar* FSidebar{nullptr};

    TStandartCommands::TMessageHook FPreviousMessageHook;
    TLogging::TChooseLocationHook FPreviousLocationHook;
    TLogging::TAskCommentHook FPreviousCommentHook;
};
