#pragma once

#include "ConnectionSettingsLayout.h"
#include "DataExchanger.h"
#include "Logging.h"
#include "MainForm.h"
#include "StandartCommands.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class TMainPage;
class TSimpleSidebar;
class TTrendsPage;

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
// the COM lamp and the status line. It assembles the pages, wires the settings panel to the
// link, and is the one place where the lower layers' hooks and the exchanger's host are
// installed (and removed again in its destructor). Its widgets are owned by Qt parenthood.
class TFormMain : public QWidget, public IMainForm, public IExchangerHost {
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

    TConnectionSettingsLayout* ConnectionSettings() const { return FConnectionSettings; }
    TMainPage* MainPage() const { return FMainPage; }
    TTrendsPage* TrendsPage() const { return FTrendsPage; }
    // Shows a saved log on the charts page and in the journal view, without touching the
    // connection, and says in the status line which file and device it is. False when the file
    // could not be read to its end; the rows before a fault are shown all the same.
    bool OpenLog(const QString& AFileName);
    // Back from a shown log to the session on both pages.
    void EndReplay();
    QLabel* ProgramStatusLabel() const override { return FProgramStatusLabel; }
    TSimpleSidebar* Sidebar() const { return FSidebar; }

    // IMainForm
    QWidget* SidebarBackground() const override;
    std::optional<TDisplayMode> DisplayMode() const override;
    // IExchangerHost: the refreshes go to the main page.
    void UpdateProductInfo(TDataExchanger& AExchanger) override;
    void UpdateCardValues(TDataExchanger& AExchanger) override;

    // The connection watch, run by its timer every second.
    void ConnectionWatchTick();

private:
    void FormCreate();
    void CreateTitleBar();
    void CreateStatusBar();
    void CreateSettingsPage();
    void CreateAboutPage();
    void CreateTrendsPage();
    void CreateSidebarItems();
    void HookSettingsPanel();
    void InstallDialogHooks();

    void SetComIndicator(bool AOpen, const QString& APort = QString(),
                         const QString& ARate = QString());
    void StartComActivity();
    void StopComActivity();
    void ComActivityTick();
    void LoadConnectionSettings();
    void SaveConnectionSettings();
    void ShowSettingsApplied();
    void RequestOpenPort(const QString& APort, std::int32_t ABaudRate);
    void RequestClosePort();
    void SidebarItemClick(std::int32_t ATag);
    // Tells the user how to get the right to a port the system refused.
    void HintPortPermission(const QString& APort);

    QWidget* FSettingsPage{nullptr};
    QWidget* FAboutPage{nullptr};
    QTimer FTimer;
    std::int32_t FErrorCode{0};
    QString FErrorHintText;
    TConnectionSettingsLayout* FConnectionSettings{nullptr};
    TMainPage* FMainPage{nullptr};
    TTrendsPage* FTrendsPage{nullptr};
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

    IMainForm* FPreviousForm{nullptr};
    IExchangerHost* FPreviousHost{nullptr};
    TStandartCommands::TMessageHook FPreviousMessageHook;
    TLogging::TChooseLocationHook FPreviousLocationHook;
    TLogging::TAskCommentHook FPreviousCommentHook;
};
