#pragma once

#include "ConnectionSettingsLayout.h"
#include "DiagnosticReport.h"
#include "Logging.h"
#include "MainForm.h"
#include "Session.h"
#include "SessionRecording.h"
#include "StandartCommands.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVariantAnimation;
class TBenchesPage;
class TDeviceInfoDialog;
class TTestPlanDialog;
class TMainPage;
class TSidebarItem;
class TSimpleSidebar;
class TTrendsPage;

// The pages of the window, by the tags of their sidebar items.
enum class TPage { Main = 0, Settings = 1, Trends = 2, Benches = 3, About = 4 };

// A filled shape with an optional frame: the COM lamp (a circle) and the status line's background.
// Painted by itself; owned by its Qt parent.
class TStatusRect : public QWidget {
    Q_OBJECT

public:
    TStatusRect(QWidget* AParent, qreal ARadius);

    TAlphaColor Fill() const { return FFill; }
    void SetFill(TAlphaColor AValue);
    TAlphaColor Stroke() const { return FStroke; }
    void SetStroke(TAlphaColor AValue);
    qreal StrokeThickness() const { return FStrokeThickness; }
    void SetStrokeThickness(qreal AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    qreal FRadius;
    TAlphaColor FFill{0};
    TAlphaColor FStroke{0};
    qreal FStrokeThickness{0};
};

// The program's one window: title bar, the sidebar with its four pages, and the status bar with
// the COM lamp and the status line. It owns the session with its recording and assembles the
// pages as views of it, wires the settings panel to the link, and is the one place where the
// lower layers' hooks are installed (and removed again in its destructor). Its widgets are owned
// by Qt parenthood; the session and the recording are its members.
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

    // What a diagnostic report of what the window shows says: the shown log's, else the
    // session's (a local heater or one watched on a bench).
    TReportContent ReportContent() const;
    // What the heater of the session (local or watched) has told: identity and counters, and
    // the summary of its packets; empty before its first packet.
    TReportContent DeviceInfo() const;
    // "Сведения об изделии", opened from the information panel.
    void ShowDeviceInfo();
    // "Испытание по плану": one dialog, kept while the window lives.
    void ShowTestPlan();
    TTestPlanDialog* TestPlanDialog() const { return FTestPlan; }
    TDeviceInfoDialog* DeviceInfoDialog() const { return FDeviceInfo; }
    // Writes that report to the PDF file APath; the reason when it could not be written.
    std::optional<QString> WriteReport(const QString& APath);
    // Asks a streaming heater for its core and cyclogram versions once (waiting at most
    // CoreVersionsWaitMs for the answer), then calls ADone; at once when there is nothing to ask.
    void PrepareReport(std::function<void()> ADone);
    static constexpr int CoreVersionsWaitMs = 2000;
    // "📄 Отчёт...": asks for a file (the hook, or the file dialog) and writes the report there.
    void ReportClick();
    // "🖨 Печать...": the printer dialog, then the same document on the printer.
    void PrintClick();
    // Asks where a report goes, over AParent; none when cancelled. Empty: the file dialog.
    using TReportPathHook =
        std::function<std::optional<QString>(QWidget* AParent, const QString& ASuggested)>;
    static TReportPathHook SetReportPathHook(TReportPathHook AHook);
    // The workshop's name in the report's header, kept in the settings file.
    QString Workshop() const;
    void SetWorkshop(const QString& AName);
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
    void CreateTitleBar();
    void CreateStatusBar();
    void CreateSettingsPage();
    void CreateAboutPage();
    void CreateTrendsPage();
    void CreateBenchesPage();
    TReportContent ReportHeader() const;
    // Draws the charts into a report; none without Qt Charts.
    DiagnosticReport::TChartsPainter ChartsPainter() const;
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

    void SetComIndicator(bool AOpen, const QString& APort = QString(),
                         const QString& ARate = QString());
    void SetComIndicatorText(const QString& AText);
    void StartComActivity();
    void StopComActivity();
    void ComActivityTick();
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
    QWidget* FSettingsPage{nullptr};
    QWidget* FAboutPage{nullptr};
    QTimer FTimer;
    std::int32_t FErrorCode{0};
    QString FErrorHintText;
    TConnectionSettingsLayout* FConnectionSettings{nullptr};
    TMainPage* FMainPage{nullptr};
    TTrendsPage* FTrendsPage{nullptr};
    TBenchesPage* FBenchesPage{nullptr};
    TDeviceInfoDialog* FDeviceInfo{nullptr};
    TTestPlanDialog* FTestPlan{nullptr};
    QLabel* FStatusLabel{nullptr};
    QWidget* FBottomStatusPanel{nullptr};
    QWidget* FComIndicatorPanel{nullptr};
    TStatusRect* FComIndicatorRect{nullptr};
    QLabel* FComIndicatorLabel{nullptr};
    QTimer FComActivityTimer;
    bool FIsComIndicatorActive{false};
    QWidget* FProgramStatusPanel{nullptr};
    QLabel* FProgramStatusLabel{nullptr};
    TStatusRect* FProgramStatusRect{nullptr};
    QVariantAnimation* FErrorFrameAnimation{nullptr};
    QString FCOMPort;
    std::int32_t FBaudRate{0};
    TSimpleSidebar* FSidebar{nullptr};

    TStandartCommands::TMessageHook FPreviousMessageHook;
    TLogging::TChooseLocationHook FPreviousLocationHook;
    TLogging::TAskCommentHook FPreviousCommentHook;
};
