/*
 * Builds and runs the main window: a title bar, a sidebar whose items switch between the main,
 * charts, benches, settings and about pages, and a status bar along the bottom. The constructor
 * first installs hooks that turn logging and command prompts into Qt dialogs over this window,
 * then FormCreate builds the pages in a fixed order, because the report actions are handed the
 * charts page and the shortcuts need the settings page's connection panel. A one-second timer and
 * the session's connection signal both drive ConnectionWatchTick, which keeps the port button, COM
 * indicator and lamp in step with the session. Opening a port runs through RequestOpenPort, which
 * holds the session's own reports back until it knows whether the port connected. The destructor
 * closes the session and puts the replaced hooks back.
 */
#include "Main.h"

#include "BenchesPage.h"
#include "LogReader.h"
#include "Logging.h"
#include "MainPage.h"
#include "OvrixVersion.h"
#include "Panels.h"
#include "RecoveryOffer.h"
#include "SettingsPage.h"
#include "SimpleSidebar.h"
#include "StatusBar.h"
#include "TitleBar.h"
#include "TrendsPage.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// The protocol name handed to the session on every port opening in ApplySettings.
const QString ProtocolName = QStringLiteral("Protocol_3");
// The status colour used only when the About item is clicked; every other report uses the shared
// status colours.
constexpr TAlphaColor AboutReportColor = 0xFF1E90FF;
} // namespace

TFormMain::TFormMain(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("FormMain"));
    // Installed before the pages are built, so any prompt raised while building already appears
    // over this window; the hooks they replace are kept for the destructor.
    InstallDialogHooks();
    FormCreate();
}

TFormMain::~TFormMain() {
    // Stopped first so that no watch tick runs against a session that is closing or widgets that
    // are being torn down.
    FTimer.stop();
    // The exchanger says goodbye to the device while the window can still hear it.
    FSession.Close();
    // Each hook is restored to the one it replaced, so no hook that captures this window outlives
    // it.
    TLogging::SetAskCommentHook(std::move(FPreviousCommentHook));
    TLogging::SetChooseLocationHook(std::move(FPreviousLocationHook));
    TStandartCommands::SetMessageHook(std::move(FPreviousMessageHook));
}

// Every signal of the session and of the pages the window itself acts on; the pages follow the
// session on their own.
void TFormMain::ConnectSession() {
    // SessionReport can queue these while a port is being opened instead of showing them at once.
    connect(&FSession, &TSession::StatusReported, this, &TFormMain::SessionReport);
    // Queued: the watch shows the link as it stands once the exchanger has done reporting.
    connect(&FSession, &TSession::ConnectedChanged, this, &TFormMain::ConnectionWatchTick,
            Qt::QueuedConnection);
    // The port comes from the session, because the signal carries only the reason.
    connect(&FSession, &TSession::ConnectionLost, this,
            [this](const QString& AReason) { ShowLinkFailure(FSession.Port(), AReason); });
    // Clears the failure reason that ShowLinkFailure left in the status tooltip and shows the
    // applied settings again.
    connect(&FSession, &TSession::ConnectionRestored, this, [this] {
        FProgramStatusLabel->setToolTip(QString());
        ShowSettingsApplied();
    });
    // The lamp turns steady yellow while the heater is silent, and the status line counts.
    connect(&FSession, &TSession::StaleChanged, this, [this](bool AStale) {
        ConnectionWatchTick();
        // The "data again" note appears only while a port is connected or a heater is watched, not
        // when the stale flag drops on a closed session.
        if (!AStale && (FSession.Connected() || FSession.IsWatching()))
            UpdateProgramStatus(QStringLiteral("Данные от изделия поступают снова"),
                                TStatusColors::Success);
    });
    connect(&FSession, &TSession::SilenceLasts, this, [this](int ASeconds) {
        UpdateProgramStatus(QStringLiteral("Нет данных от изделия: %1 с").arg(ASeconds),
                            TStatusColors::Warning);
    });
    // The confirmation limit is shown in whole seconds by integer division: 3000 ms reads as 3 с,
    // and 2500 ms would read as 2 с.
    connect(&FSession, &TSession::CommandUnconfirmed, this, [this](TSession::TCommand ACommand) {
        UpdateProgramStatus(QStringLiteral("Изделие не подтвердило команду «%1» за %2 с")
                                .arg(TSession::CommandName(ACommand))
                                .arg(TSession::ConfirmWithinMs / 1000),
                            TStatusColors::Warning);
    });
    connect(&FSession, &TSession::WatchEnded, this, [this] {
        ConnectionWatchTick();
        UpdateProgramStatus(QStringLiteral("Просмотр изделия стенда закончен"),
                            TStatusColors::Success);
    });
    connect(&FSession, &TSession::ReplayEnded, this, [this] {
        UpdateProgramStatus(QStringLiteral("Просмотр лога закрыт: показан текущий сеанс"),
                            TStatusColors::Success);
    });
#ifdef OVRIX_HAVE_CHARTS
    // These exist only in a build with charts; otherwise CreateTrendsPage makes no page.
    connect(FTrendsPage, &TTrendsPage::OpenLogRequested, this, &TFormMain::OpenLog);
    connect(FTrendsPage, &TTrendsPage::ReportRequested, FReport, &TReportActions::ReportClick);
    connect(FTrendsPage, &TTrendsPage::PrintRequested, FReport, &TReportActions::PrintClick);
#endif
    connect(FMainPage, &TMainPage::ReportRequested, FReport, &TReportActions::ReportClick);
    connect(FMainPage, &TMainPage::TestPlanRequested, FReport, &TReportActions::ShowTestPlan);
    connect(FMainPage, &TMainPage::DeviceInfoRequested, FReport, &TReportActions::ShowDeviceInfo);
    // The report actions write to the same status line as the window.
    connect(FReport, &TReportActions::StatusReported, this, &TFormMain::UpdateProgramStatus);
    connect(FSidebar, &TSimpleSidebar::ItemClicked, this, &TFormMain::SidebarItemClick);
}

void TFormMain::SessionReport(const QString& AText, TAlphaColor AColor) {
    // FHeldReports exists only while RequestOpenPort is opening a port; reports are queued in
    // arrival order and shown later only if the port ends up connected, otherwise they are
    // dropped.
    if (FHeldReports) {
        FHeldReports->emplace_back(AText, AColor);
        return;
    }
    UpdateProgramStatus(AText, AColor);
}

void TFormMain::ShowLinkFailure(const QString& APort, const QString& AReason) {
    // An empty reason is replaced so that neither the tooltip nor the settings page ends on a bare
    // colon.
    const QString reason = AReason.isEmpty() ? QStringLiteral("причина не сообщена") : AReason;
    FProgramStatusLabel->setToolTip(reason);
    FSettingsPage->ShowState(QStringLiteral("Порт %1 не открыт: %2").arg(APort, reason),
                             TColorNames::Red);
}

void TFormMain::InstallDialogHooks() {
    // The replaced message hook is kept so the destructor can restore it.
    FPreviousMessageHook = TStandartCommands::SetMessageHook([this](const QString& AText) {
        QMessageBox::warning(this, QCoreApplication::applicationName(), AText);
    });
    FPreviousLocationHook =
        TLogging::SetChooseLocationHook([this](const TSaveLocationRequest& ARequest) {
            // The folder is joined directly to the file name, with no separator added; with no
            // folder the dialog starts at the bare name.
            const QString start = ARequest.InitialFolder.isEmpty()
                                      ? ARequest.FileName
                                      : ARequest.InitialFolder + ARequest.FileName;
            const QString chosen =
                QFileDialog::getSaveFileName(this, ARequest.Title, start, ARequest.Filter);
            // A cancelled dialog returns an empty name, which the caller receives as nullopt.
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        });
    FPreviousCommentHook = TLogging::SetAskCommentHook(
        [this](const QString& ACaption, const QString& APrompt, const QString& ADefault) {
            bool accepted = false;
            const QString text =
                QInputDialog::getMultiLineText(this, ACaption, APrompt, ADefault, &accepted);
            // Only an accepted dialog yields text, so an accepted empty comment is still a value
            // and differs from a cancel.
            return accepted ? std::optional<QString>(text) : std::nullopt;
        });
}

void TFormMain::FormCreate() {
    setWindowTitle(QStringLiteral("Ovrix Monitor v1.0.15"));
    setMinimumSize(1280, 720);
    // The minimum size set just above is larger than this width, so Qt clamps the window to at
    // least 1280 wide before it is maximised.
    resize(1200, 800);
    setWindowState(Qt::WindowMaximized);

    // From top to bottom: the title bar, the sidebar taking all spare height (stretch 1), and the
    // status bar.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TTitleBar(this));
    FSidebar = new TSimpleSidebar(this);
    column->addWidget(FSidebar, 1);
    FStatusBar = new TStatusBar(this);
    // Kept so that tooltips can be set on the status label directly.
    FProgramStatusLabel = FStatusBar->StatusLabel();
    column->addWidget(FStatusBar);

    // Every page is a child of the sidebar's content area and starts hidden.
    FMainPage = new TMainPage(FSidebar->ContentArea(), FSession, FRecording, this);
    FMainPage->hide();
    CreateTrendsPage();
    // Must follow CreateTrendsPage, because the report actions are given the charts page, which is
    // null in a build without charts.
    FReport = new TReportActions(this, FSession, FRecording, FTrendsPage);
    CreateBenchesPage();
    CreateSettingsPage();
    CreateAboutPage();
    // The items come after all the pages, because each item is bound to its page pointer.
    CreateSidebarItems();
    // After the items, because the shortcuts write their keys into the items' tooltips, and after
    // the settings page, whose connection panel F5 toggles.
    CreateShortcuts();
    // Connected last, once every page and FReport that the connections name exist.
    ConnectSession();

    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TFormMain::ConnectionWatchTick);
    FTimer.start();

    // Loaded after the status bar and settings page exist, since loading reports into both.
    LoadConnectionSettings();
    // The main page asked for its view before the settings panel existed.
    FMainPage->UpdateDisplayMode();
    FStatusBar->SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Программа запущена"), TStatusColors::Success);
    // A recording an earlier run could not save is offered once the window is up.
    if (TRecoveryOffer::Announce(*this))
        QTimer::singleShot(0, this, [this] { TRecoveryOffer::Run(this, *this); });
}

void TFormMain::CreateSettingsPage() {
    // The workshop name currently stored is handed to the page when it is built.
    FSettingsPage = new TSettingsPage(FSidebar->ContentArea(), this, TReportActions::Workshop());
    FConnectionSettings = FSettingsPage->ConnectionSettings();
    connect(FSettingsPage, &TSettingsPage::SaveRequested, this, &TFormMain::SaveConnectionSettings);
    connect(FSettingsPage, &TSettingsPage::WorkshopEdited, this, [this](const QString& AName) {
        // A false result from SetWorkshop is reported as the settings file being unavailable.
        if (!TReportActions::SetWorkshop(AName))
            UpdateProgramStatus(QStringLiteral("Название мастерской не сохранено: файл "
                                               "настроек недоступен"),
                                TStatusColors::Error);
    });
    HookSettingsPanel();
}

void TFormMain::CreateAboutPage() {
    FAboutPage = new QScrollArea(FSidebar->ContentArea());
    FAboutPage->setObjectName(QStringLiteral("FAboutPage"));
    FAboutPage->hide();
    // FAboutPage was created as a QScrollArea just above, so the downcast holds.
    auto* scroll = static_cast<QScrollArea*>(FAboutPage);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable so the block takes the area's width; its minimum height of 600 makes the area
    // scroll when the page is shorter than that.
    scroll->setWidgetResizable(true);
    auto* block = new QWidget;
    block->setMinimumHeight(600);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(50, 50, 50, 50);
    auto* version =
        TextLabel(QStringLiteral("Версия: 1.0.15"), block, 36, TColorNames::Grey, "LabelVersion");
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(version);
    // The build limits label appears only when the build supplies a non-empty text.
    if (const QString limits = QString::fromUtf8(OVRIX_BUILD_LIMITS); !limits.isEmpty()) {
        auto* limitsLabel = TextLabel(limits, block, 16, TColorNames::Grey, "LabelBuildLimits");
        limitsLabel->setWordWrap(true);
        column->addWidget(limitsLabel);
    }
    column->addStretch(1);
    scroll->setWidget(block);
}

void TFormMain::CreateTrendsPage() {
#ifdef OVRIX_HAVE_CHARTS
    // In a build without charts FTrendsPage is never assigned here; CreateSidebarItems and OpenLog
    // test it to tell which build they are in.
    FTrendsPage = new TTrendsPage(FSidebar->ContentArea(), FSession, this);
    FTrendsPage->hide();
#endif
}

void TFormMain::CreateBenchesPage() {
    FBenchesPage = new TBenchesPage(FSidebar->ContentArea(), FSession, this);
    FBenchesPage->hide();
    // Choosing a heater refreshes the link display at once instead of waiting for the next tick,
    // then switches to the main page.
    connect(FBenchesPage, &TBenchesPage::HeaterChosen, this, [this] {
        ConnectionWatchTick();
        ShowPage(TPage::Main);
    });
}

// Each item added stands above the ones before: the strip reads from the last one down.
void TFormMain::CreateSidebarItems() {
    const auto add = [this](const QString& ACaption, const QString& AIcon, QWidget* APage,
                            TPage ATag) {
        TSidebarItem* item = FSidebar->AddItem(ACaption, AIcon, APage);
        item->SetTag(static_cast<std::int32_t>(ATag));
        return item;
    };
    // Added first, so it sits at the bottom of the strip; "Главная", added last, ends up on top.
    add(QStringLiteral("О программе"), QStringLiteral("\u2139\uFE0F"), FAboutPage, TPage::About);
    TSidebarItem* settings = add(QStringLiteral("Настройки"), QStringLiteral("\u2699\uFE0F"),
                                 FSettingsPage, TPage::Settings);
    add(QStringLiteral("Стенды"), QStringLiteral("📡"), FBenchesPage, TPage::Benches);
    // The charts item exists only when the page was built.
    if (FTrendsPage)
        add(QStringLiteral("Графики"), QStringLiteral("📈"), FTrendsPage, TPage::Trends);
    add(QStringLiteral("Главная"), QStringLiteral("🏠"), FMainPage, TPage::Main);
    // The window opens on the settings page.
    FSidebar->SetSelectedItem(settings);
}

// The keys of the window; each is named in the hint of what it does.
void TFormMain::CreateShortcuts() {
    // The key order differs from the strip order; each key is matched to its item by page tag, not
    // by position.
    const std::pair<const char*, TPage> pages[] = {{"Ctrl+1", TPage::Main},
                                                   {"Ctrl+2", TPage::Trends},
                                                   {"Ctrl+3", TPage::Settings},
                                                   {"Ctrl+4", TPage::About},
                                                   {"Ctrl+5", TPage::Benches}};
    for (const auto& [keys, page] : pages) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this, page] { ShowPage(page); });
        // Searches the items by tag; in a build without charts Ctrl+2 has no item, so it gets no
        // tooltip and ShowPage selects nothing.
        for (TSidebarItem* item : FSidebar->Items())
            if (item->Tag() == static_cast<std::int32_t>(page))
                item->Container()->setToolTip(
                    QStringLiteral("%1 (%2)").arg(item->Caption(), QLatin1String(keys)));
    }
    // F5 goes straight to the connection panel's port toggle.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated,
            FConnectionSettings, &TConnectionSettingsLayout::TogglePort);
#ifdef OVRIX_HAVE_CHARTS
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this), &QShortcut::activated,
            FTrendsPage, &TTrendsPage::ChooseLogToOpen);
#endif
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this), &QShortcut::activated,
            FReport, &TReportActions::ReportClick);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this), &QShortcut::activated,
            FReport, &TReportActions::ShowTestPlan);
}

void TFormMain::ShowPage(TPage APage) {
    // Selects by tag; a page with no item leaves the current selection unchanged.
    for (TSidebarItem* item : FSidebar->Items())
        if (item->Tag() == static_cast<std::int32_t>(APage))
            FSidebar->SetSelectedItem(item);
}

void TFormMain::Connect() {
    // The port is opened through the settings panel rather than through the session directly.
    FConnectionSettings->OpenPort();
}

void TFormMain::SetDisplayMode(TDisplayMode AMode) {
    FConnectionSettings->SetDisplayMode(AMode);
    // The main page rereads the mode once the panel holds the new one.
    FMainPage->UpdateDisplayMode();
}

void TFormMain::HookSettingsPanel() {
    // An edit only marks the settings as unsaved; nothing is applied until SaveConnectionSettings
    // runs.
    connect(FConnectionSettings, &TConnectionSettingsLayout::SettingsChanged, this, [this] {
        FSettingsPage->ShowState(
            QStringLiteral(
                "Настройки изменены. Нажмите \"Сохранить все настройки\" для применения"),
            TColorNames::Orange);
        UpdateProgramStatus(QStringLiteral("Настройки изменены - требуют сохранения"),
                            TStatusColors::Warning);
    });
    connect(FConnectionSettings, &TConnectionSettingsLayout::DisplayModeChanged, this,
            [this](TDisplayMode ANewMode) {
                FMainPage->UpdateDisplayMode();
                if (ANewMode == TDisplayMode::dmJournal)
                    UpdateProgramStatus(QStringLiteral("Режим отображения: Журнал"),
                                        TStatusColors::Progress);
                else
                    UpdateProgramStatus(QStringLiteral("Режим отображения: Плитки"),
                                        TStatusColors::Success);
            });
    // Only reports the change; opening and closing the session go through RequestOpenPort and
    // RequestClosePort.
    connect(FConnectionSettings, &TConnectionSettingsLayout::PortStateChanged, this,
            [this](bool AIsOpen) {
                if (AIsOpen)
                    UpdateProgramStatus(QStringLiteral("Соединение установлено"),
                                        TStatusColors::Success);
                else
                    UpdateProgramStatus(QStringLiteral("Соединение разорвано"),
                                        TStatusColors::Progress);
            });
    connect(FConnectionSettings, &TConnectionSettingsLayout::OpenPortRequested, this,
            &TFormMain::RequestOpenPort);
    connect(FConnectionSettings, &TConnectionSettingsLayout::ClosePortRequested, this,
            &TFormMain::RequestClosePort);
}

void TFormMain::SidebarItemClick(TSidebarItem* AItem) {
    // Every tag was set from a TPage in CreateSidebarItems, so each item casts back to one of the
    // five cases.
    switch (static_cast<TPage>(AItem->Tag())) {
    case TPage::Main:
        UpdateProgramStatus(QStringLiteral("Главная страница"), TStatusColors::Success);
        break;
    case TPage::Settings:
        UpdateProgramStatus(QStringLiteral("Настройки"), TStatusColors::Progress);
        break;
    case TPage::Trends:
        UpdateProgramStatus(QStringLiteral("Графики"), TStatusColors::Progress);
        break;
    case TPage::Benches:
        UpdateProgramStatus(QStringLiteral("Стенды"), TStatusColors::Progress);
        break;
    case TPage::About:
        UpdateProgramStatus(QStringLiteral("О программе - Информация о приложении"),
                            AboutReportColor);
        break;
    }
}

bool TFormMain::OpenLog(const QString& AFileName) {
    // Reading trouble is reported in log.Error, and the rows read before it may still be returned.
    const TDeviceLog log = TLogReader::ReadFile(AFileName);
    const QString name = QFileInfo(AFileName).fileName();
    // With no rows the log is not shown at all, whether it failed to read or was simply empty.
    if (log.Records.empty()) {
        const QString reason =
            log.Error ? log.Error->Text() : QStringLiteral("в нём нет ни одной строки данных");
        UpdateProgramStatus(QStringLiteral("Не удалось открыть лог «%1»: %2").arg(name, reason),
                            TStatusColors::Error);
        return false;
    }
    const QString product = log.Common(QStringLiteral("Name"));
    const QString serial = log.Common(QStringLiteral("SerialNumber"));
    // For example, product "X" with serial "123" reads "X, серийный номер 123", while no product
    // and no serial reads "изделие не указано".
    const QString device =
        (product.isEmpty() ? QStringLiteral("изделие не указано") : product) +
        (serial.isEmpty() ? QString() : QStringLiteral(", серийный номер ") + serial);
    const QString caption = QStringLiteral("лог «%1» — %2, строк: %3")
                                .arg(name, device, QString::number(log.Records.size()));
    // The rows are handed to the session even when Error is set, so a partly read log is still
    // shown.
    FSession.ShowReplay({AFileName, caption, log.Records, log.Comment, log.CommonLines, log.Error});
    // Without the charts the journal shows the log.
    ShowPage(FTrendsPage ? TPage::Trends : TPage::Main);
    // A partly read log stays on screen but is reported as an error and returns false, so the
    // caller can tell it from a fully read one.
    if (log.Error) {
        UpdateProgramStatus(
            QStringLiteral("Лог «%1» (%2) прочитан не до конца: %3. Показаны "
                           "строки до ошибки: %4")
                .arg(name, device, log.Error->Text(), QString::number(log.Records.size())),
            TStatusColors::Error);
        return false;
    }
    UpdateProgramStatus(QStringLiteral("Просмотр: ") + caption, TStatusColors::Progress);
    return true;
}

void TFormMain::EndReplay() {
    FSession.EndReplay();
}

QWidget* TFormMain::SidebarBackground() const {
    // Null until the sidebar exists.
    return FSidebar ? FSidebar->SidebarRect() : nullptr;
}

std::optional<TDisplayMode> TFormMain::DisplayMode() const {
    // There is no mode until the settings panel exists, which is why FormCreate calls
    // UpdateDisplayMode again afterwards.
    if (!FConnectionSettings)
        return std::nullopt;
    return FConnectionSettings->DisplayMode();
}

void TFormMain::UpdateProgramStatus(const QString& StatusText, TAlphaColor StatusColor) {
    // Reports made before the status bar exists are dropped, the signal included.
    if (!FStatusBar)
        return;
    emit ProgramStatusUpdated(StatusText, StatusColor);
    FStatusBar->ShowStatus(StatusText, StatusColor);
}

void TFormMain::ShowErrorStatus(std::int32_t ErrorCode, const QString& ErrorText,
                                const QString& HintText) {
    // The code and hint are kept on the window; ClearErrorStatus resets the code to 0 and empties
    // the hint.
    FErrorCode = ErrorCode;
    FErrorHintText = HintText;
    UpdateProgramStatus(ErrorText, TStatusColors::Error);
    FStatusBar->StartErrorFrame(HintText);
}

void TFormMain::ClearErrorStatus() {
    FErrorCode = 0;
    FErrorHintText.clear();
    UpdateProgramStatus(QStringLiteral("Ошибок не обнаружено"), TStatusColors::Success);
    FStatusBar->EndErrorFrame();
}

void TFormMain::StopComActivity() {
    // The indicator is redrawn with the current port and rate only when the bar reports that its
    // activity display was running.
    if (FStatusBar->StopComActivity())
        FStatusBar->SetComIndicator(FConnectionSettings->IsPortOpen(), FCOMPort,
                                    QString::number(FBaudRate));
}

void TFormMain::ShowSettingsApplied() {
    FSettingsPage->ShowState(QStringLiteral("COM: %1 | Скорость: %2 | Настройки применены")
                                 .arg(FCOMPort, QString::number(FBaudRate)),
                             TColorNames::Green);
}

void TFormMain::LoadConnectionSettings() {
    // Any std::exception while loading falls back to COM1 at 2400 baud; these are written into the
    // panel but not saved to the file.
    try {
        TConnectionSettings& settings = FConnectionSettings->Settings();
        settings.LoadFromFile(TConnectionSettings::FilePath());
        FCOMPort = settings.COMPort();
        FBaudRate = settings.GetBaudRateValue();
        ShowSettingsApplied();
        // The indicator follows the panel's own open flag, not the session's.
        const bool open = FConnectionSettings->IsPortOpen();
        FStatusBar->SetComIndicator(open, FCOMPort, QString::number(FBaudRate));
        if (open)
            UpdateProgramStatus(QStringLiteral("Настройки загружены, соединение активно"),
                                TStatusColors::Success);
        else
            UpdateProgramStatus(QStringLiteral("Настройки загружены, требуется подключение"),
                                TStatusColors::Progress);
    } catch (const std::exception&) {
        FCOMPort = QStringLiteral("COM1");
        FBaudRate = 2400;
        FConnectionSettings->SetCOMPort(FCOMPort);
        FConnectionSettings->SetBaudRate(FBaudRate);
        FStatusBar->SetComIndicator(false);
        UpdateProgramStatus(QStringLiteral("Используются настройки по умолчанию"),
                            TStatusColors::Warning);
    }
}

void TFormMain::SaveConnectionSettings() {
    try {
        // The panel's edits go into the settings before the file is written; the cached port and
        // rate change only when the write succeeds.
        FConnectionSettings->SaveSettings();
        TConnectionSettings& settings = FConnectionSettings->Settings();
        settings.SaveToFile(TConnectionSettings::FilePath());
        FCOMPort = settings.COMPort();
        FBaudRate = settings.GetBaudRateValue();
        ShowSettingsApplied();
        UpdateProgramStatus(QStringLiteral("Настройки сохранены и применены"),
                            TStatusColors::Success);
    } catch (const std::exception& AError) {
        UpdateProgramStatus(QStringLiteral("Ошибка сохранения настроек"), TStatusColors::Error);
        // The exception text is kept in the tooltip, while the status line shows only a short
        // message.
        FProgramStatusLabel->setToolTip(QString::fromUtf8(AError.what()));
    }
}

// A port that did not open is not reported as a connection.
void TFormMain::ApplySettings(const QString& COMPort, std::int32_t rate) {
    try {
        // A failed open returns here without a report; RequestOpenPort then finds the session
        // unconnected and reports the failure itself.
        if (!FSession.Open(COMPort, rate, ProtocolName))
            return;
        FStatusBar->SetComIndicator(true, COMPort, QString::number(rate));
        // After the session's own reports of the opening, which may still be held back.
        SessionReport(QStringLiteral("Соединение установлено"), TStatusColors::Success);
    } catch (const std::exception& AError) {
        FStatusBar->SetComIndicator(false);
        UpdateProgramStatus(QStringLiteral("Ошибка соединения: ") +
                                QString::fromUtf8(AError.what()),
                            TStatusColors::Error);
    }
}

void TFormMain::CloseConnection() {
    FSession.Close();
    FStatusBar->SetComIndicator(false);
    // Reported in the error colour; RequestClosePort follows it with "Порт закрыт" in the success
    // colour.
    UpdateProgramStatus(QStringLiteral("Соединение закрыто"), TStatusColors::Error);
}

void TFormMain::RequestOpenPort(const QString& APort, std::int32_t ABaudRate) {
    UpdateProgramStatus(QStringLiteral("Открытие порта ") + APort + QStringLiteral("..."),
                        TStatusColors::Progress);
    FStatusBar->StartComActivity();
    FConnectionSettings->SaveSettings();
    // Reports are held for the whole of ApplySettings; if the port connects they are shown first,
    // otherwise they are dropped and replaced by the failure, the session's last error and the
    // permission hint.
    FHeldReports.emplace();
    ApplySettings(APort, ABaudRate);
    // Moved out and reset before anything is reported, so the messages below are shown instead of
    // being held.
    std::vector<std::pair<QString, TAlphaColor>> held = std::move(*FHeldReports);
    FHeldReports.reset();
    if (FSession.Connected()) {
        for (const auto& [text, color] : held)
            UpdateProgramStatus(text, color);
        FProgramStatusLabel->setToolTip(QString());
        ShowSettingsApplied();
        FConnectionSettings->SetIsPortOpen(true);
        StopComActivity();
        FStatusBar->SetComIndicator(true, APort, QString::number(ABaudRate));
        UpdateProgramStatus(QStringLiteral("Порт ") + APort + QStringLiteral(" успешно открыт"),
                            TStatusColors::Success);
        return;
    }
    // On failure the panel is marked closed, the activity display stops and the indicator goes off
    // before the reason is shown.
    FConnectionSettings->SetIsPortOpen(false);
    StopComActivity();
    FStatusBar->SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Не удалось открыть порт ") + APort, TStatusColors::Error);
    ShowLinkFailure(APort, FSession.LastError());
    HintPortPermission(APort);
}

void TFormMain::HintPortPermission(const QString& APort) {
    // A hint appears only when the device file exists but is not both readable and writable; a
    // missing file or full access gives none. The hint replaces the tooltip that ShowLinkFailure
    // has just set.
    const QString device = TUtils::ComPortDevicePath(APort);
    const QFileInfo file(device);
    if (!file.exists() || (file.isReadable() && file.isWritable()))
        return;
    const QString hint =
        QStringLiteral("Нет прав на %1. Добавьте пользователя в группу dialout "
                       "(sudo usermod -aG dialout $USER), затем войдите в систему заново.")
            .arg(device);
    FProgramStatusLabel->setToolTip(hint);
    FSettingsPage->ShowState(hint, TColorNames::Red);
}

void TFormMain::RequestClosePort() {
    UpdateProgramStatus(QStringLiteral("Закрытие порта..."), TStatusColors::Progress);
    // CloseConnection already turns the indicator off; the panel is then marked closed as well.
    CloseConnection();
    FConnectionSettings->SetIsPortOpen(false);
    StopComActivity();
    FStatusBar->SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Порт закрыт"), TStatusColors::Success);
}

// Runs every second and whenever the session's connection changes.
void TFormMain::ConnectionWatchTick() {
    // A heater watched on the broker: green while its packets come, yellow while it is silent.
    if (FSession.IsWatching()) {
        // In watch mode there is no port activity to show, so any running activity display is
        // stopped.
        StopComActivity();
        // The port was given up for the watched heater.
        FConnectionSettings->SetIsPortOpen(false);
        FConnectionSettings->UpdatePortButtonState();
        // Yellow both before the first packet and while the data is stale; lime only while data is
        // arriving.
        FStatusBar->SetLamp(!FSession.HasData() || FSession.IsStale() ? TStatusBar::Yellow
                                                                      : TStatusBar::Lime);
        FStatusBar->SetComIndicatorText(QStringLiteral("📡 Стенд"));
        FStatusBar->ComIndicatorLabel()->setToolTip(FSession.WatchCaption());
        return;
    }
    // Stays false when no port is open, so the indicator then shows no connection.
    bool connected = false;
    if (FSession.IsOpen()) {
        // An open but unconnected port keeps the activity display running until the link comes up.
        connected = FSession.Connected();
        if (connected)
            StopComActivity();
        else
            FStatusBar->StartComActivity();
        FConnectionSettings->SetIsPortOpen(connected);
        FConnectionSettings->UpdatePortButtonState();
    } else {
        StopComActivity();
    }
    FStatusBar->SetComIndicator(connected);
    // A connected but stale link keeps the indicator as connected, but the lamp is set to yellow
    // over it.
    if (connected && FSession.IsStale())
        FStatusBar->SetLamp(TStatusBar::Yellow);
}
