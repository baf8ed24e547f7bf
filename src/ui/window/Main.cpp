#include "Main.h"

#include "BenchesPage.h"
#include "DeviceInfoDialog.h"
#include "TestPlanDialog.h"
#include "LogReader.h"
#include "Logging.h"
#include "MainPage.h"
#include "OvrixVersion.h"
#include "RecoveryOffer.h"
#include "SimpleSidebar.h"
#include "StyleColors.h"
#include "TrendsPage.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {
const QString ProtocolName = QStringLiteral("Protocol_3");
constexpr TAlphaColor TitleColor = 0xFF808080;
constexpr TAlphaColor StatusBarColor = 0xFF808080;
constexpr TAlphaColor Lime = 0xFF00FF00;
constexpr TAlphaColor Yellow = 0xFFFFFF00;
constexpr TAlphaColor NeutralStroke = 0xFFC0C0C0;
constexpr TAlphaColor NeutralFill = 0xFFA9A9A9;
constexpr TAlphaColor AboutReportColor = 0xFF1E90FF;
constexpr int ComIndicatorWidth = 180;

QWidget* FilledBox(QWidget* AParent, TAlphaColor AColor) {
    auto* box = new QWidget(AParent);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AColor));
    box->setPalette(palette);
    return box;
}

QLabel* TextLabel(const QString& AText, QWidget* AParent, int APixelSize, TAlphaColor AColor,
                  const char* AName = nullptr) {
    auto* label = new QLabel(AText, AParent);
    if (AName)
        label->setObjectName(QLatin1String(AName));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(ColorName(AColor)).arg(APixelSize));
    return label;
}

// The program's own mark for the title bar: a flame in a ring beside the name.
class TLogo : public QWidget {
public:
    explicit TLogo(QWidget* AParent) : QWidget(AParent) {
        setObjectName(QStringLiteral("RectangleLogo"));
        setFixedSize(200, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(4, 4, 32, 32);
        painter.setPen(QPen(Qt::white, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        QPainterPath flame;
        flame.moveTo(20, 10);
        flame.cubicTo(28, 18, 29, 24, 26, 29);
        flame.cubicTo(24, 32, 16, 32, 14, 29);
        flame.cubicTo(11, 24, 14, 19, 17, 16);
        flame.cubicTo(17, 20, 19, 22, 21, 22);
        flame.cubicTo(22, 18, 21, 14, 20, 10);
        painter.fillPath(flame, QColor(0xFF, 0x8C, 0x00));
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(46, 0, 154, 40), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("OVRIX"));
    }
};
} // namespace

TStatusRect::TStatusRect(QWidget* AParent, qreal ARadius) : QWidget(AParent), FRadius(ARadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TStatusRect::SetFill(TAlphaColor AValue) {
    if (FFill != AValue) {
        FFill = AValue;
        update();
    }
}

void TStatusRect::SetStroke(TAlphaColor AValue) {
    if (FStroke != AValue) {
        FStroke = AValue;
        update();
    }
}

void TStatusRect::SetStrokeThickness(qreal AValue) {
    if (FStrokeThickness != AValue) {
        FStrokeThickness = AValue;
        update();
    }
}

void TStatusRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = FStrokeThickness / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(FStrokeThickness > 0 ? QPen(QColor::fromRgba(FStroke), FStrokeThickness)
                                        : QPen(Qt::NoPen));
    painter.setBrush(QColor::fromRgba(FFill));
    painter.drawRoundedRect(shape, FRadius, FRadius);
}

TFormMain::TFormMain(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("FormMain"));
    InstallDialogHooks();
    FormCreate();
}

TFormMain::~TFormMain() {
    FTimer.stop();
    FComActivityTimer.stop();
    // The exchanger says goodbye to the device while the window can still hear it.
    FSession.Close();
    TLogging::SetAskCommentHook(std::move(FPreviousCommentHook));
    TLogging::SetChooseLocationHook(std::move(FPreviousLocationHook));
    TStandartCommands::SetMessageHook(std::move(FPreviousMessageHook));
}

// Every signal of the session and of the pages the window itself acts on; the pages follow the
// session on their own.
void TFormMain::ConnectSession() {
    connect(&FSession, &TSession::StatusReported, this, &TFormMain::SessionReport);
    // Queued: the watch shows the link as it stands once the exchanger has done reporting.
    connect(&FSession, &TSession::ConnectedChanged, this, &TFormMain::ConnectionWatchTick,
            Qt::QueuedConnection);
    connect(&FSession, &TSession::ConnectionLost, this,
            [this](const QString& AReason) { ShowLinkFailure(FSession.Port(), AReason); });
    connect(&FSession, &TSession::ConnectionRestored, this, [this] {
        FProgramStatusLabel->setToolTip(QString());
        ShowSettingsApplied();
    });
    // The lamp turns steady yellow while the heater is silent, and the status line counts.
    connect(&FSession, &TSession::StaleChanged, this, [this](bool AStale) {
        ConnectionWatchTick();
        if (!AStale && (FSession.Connected() || FSession.IsWatching()))
            UpdateProgramStatus(QStringLiteral("Данные от изделия поступают снова"),
                                TStatusColors::Success);
    });
    connect(&FSession, &TSession::SilenceLasts, this, [this](int ASeconds) {
        UpdateProgramStatus(QStringLiteral("Нет данных от изделия: %1 с").arg(ASeconds),
                            TStatusColors::Warning);
    });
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
    connect(FTrendsPage, &TTrendsPage::OpenLogRequested, this, &TFormMain::OpenLog);
    connect(FTrendsPage, &TTrendsPage::ReportRequested, this, &TFormMain::ReportClick);
    connect(FTrendsPage, &TTrendsPage::PrintRequested, this, &TFormMain::PrintClick);
#endif
    connect(FMainPage, &TMainPage::ReportRequested, this, &TFormMain::ReportClick);
    connect(FMainPage, &TMainPage::TestPlanRequested, this, &TFormMain::ShowTestPlan);
    connect(FMainPage, &TMainPage::DeviceInfoRequested, this, &TFormMain::ShowDeviceInfo);
    connect(FSidebar, &TSimpleSidebar::ItemClicked, this, &TFormMain::SidebarItemClick);
}

void TFormMain::SessionReport(const QString& AText, TAlphaColor AColor) {
    if (FHeldReports) {
        FHeldReports->emplace_back(AText, AColor);
        return;
    }
    UpdateProgramStatus(AText, AColor);
}

void TFormMain::ShowLinkFailure(const QString& APort, const QString& AReason) {
    const QString reason = AReason.isEmpty() ? QStringLiteral("причина не сообщена") : AReason;
    FProgramStatusLabel->setToolTip(reason);
    FStatusLabel->setText(QStringLiteral("Порт %1 не открыт: %2").arg(APort, reason));
    FStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(TColorNames::Red)));
}

void TFormMain::InstallDialogHooks() {
    FPreviousMessageHook = TStandartCommands::SetMessageHook([this](const QString& AText) {
        QMessageBox::warning(this, QCoreApplication::applicationName(), AText);
    });
    FPreviousLocationHook =
        TLogging::SetChooseLocationHook([this](const TSaveLocationRequest& ARequest) {
            const QString start = ARequest.InitialFolder.isEmpty()
                                      ? ARequest.FileName
                                      : ARequest.InitialFolder + ARequest.FileName;
            const QString chosen =
                QFileDialog::getSaveFileName(this, ARequest.Title, start, ARequest.Filter);
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        });
    FPreviousCommentHook = TLogging::SetAskCommentHook(
        [this](const QString& ACaption, const QString& APrompt, const QString& ADefault) {
            bool accepted = false;
            const QString text =
                QInputDialog::getMultiLineText(this, ACaption, APrompt, ADefault, &accepted);
            return accepted ? std::optional<QString>(text) : std::nullopt;
        });
}

void TFormMain::FormCreate() {
    setWindowTitle(QStringLiteral("Ovrix Monitor v1.0.15"));
    setMinimumSize(1280, 720);
    resize(1200, 800);
    setWindowState(Qt::WindowMaximized);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CreateTitleBar();

    FSidebar = new TSimpleSidebar(this);
    column->addWidget(FSidebar, 1);
    CreateStatusBar();

    FMainPage = new TMainPage(FSidebar->ContentArea(), FSession, FRecording, this);
    FMainPage->hide();
    CreateTrendsPage();
    CreateBenchesPage();
    CreateSettingsPage();
    CreateAboutPage();
    CreateSidebarItems();
    CreateShortcuts();
    ConnectSession();

    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TFormMain::ConnectionWatchTick);
    FTimer.start();
    FComActivityTimer.setInterval(500);
    connect(&FComActivityTimer, &QTimer::timeout, this, &TFormMain::ComActivityTick);

    LoadConnectionSettings();
    // The main page asked for its view before the settings panel existed.
    FMainPage->UpdateDisplayMode();
    SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Программа запущена"), TStatusColors::Success);
    // A recording an earlier run could not save is offered once the window is up.
    if (TRecoveryOffer::Announce(*this))
        QTimer::singleShot(0, this, [this] { TRecoveryOffer::Run(this, *this); });
}

void TFormMain::CreateTitleBar() {
    auto* title = FilledBox(this, TitleColor);
    title->setObjectName(QStringLiteral("RectangleTitle"));
    title->setFixedHeight(50);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(5, 5, 5, 5);
    auto* name = new QLabel(QStringLiteral("Ovrix Monitor. 30QZ,35QZ"), title);
    name->setObjectName(QStringLiteral("LabelProgrammName"));
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPixelSize(24);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color: white;"));
    name->setAlignment(Qt::AlignCenter);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(new TLogo(title));
    static_cast<QVBoxLayout*>(layout())->addWidget(title);
}

void TFormMain::CreateStatusBar() {
    FBottomStatusPanel = FilledBox(this, StatusBarColor);
    FBottomStatusPanel->setObjectName(QStringLiteral("FBottomStatusPanel"));
    FBottomStatusPanel->setFixedHeight(50);
    auto* row = new QHBoxLayout(FBottomStatusPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FComIndicatorPanel = new QWidget(FBottomStatusPanel);
    FComIndicatorPanel->setObjectName(QStringLiteral("FComIndicatorPanel"));
    FComIndicatorPanel->setFixedWidth(ComIndicatorWidth);
    auto* indicator = new QHBoxLayout(FComIndicatorPanel);
    indicator->setContentsMargins(6, 0, 0, 0);
    indicator->setSpacing(10);
    FComIndicatorRect = new TStatusRect(FComIndicatorPanel, 8);
    FComIndicatorRect->setObjectName(QStringLiteral("FComIndicatorRect"));
    FComIndicatorRect->setFixedSize(16, 16);
    FComIndicatorRect->SetFill(TColorNames::Red);
    FComIndicatorLabel = TextLabel(QStringLiteral("COM порт закрыт"), FComIndicatorPanel, 16,
                                   TColorNames::White, "FComIndicatorLabel");
    FComIndicatorLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FComIndicatorLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator->addWidget(FComIndicatorRect);
    indicator->addWidget(FComIndicatorLabel, 1);

    FProgramStatusPanel = new QWidget(FBottomStatusPanel);
    FProgramStatusPanel->setObjectName(QStringLiteral("FProgramStatusPanel"));
    auto* statusLayout = new QVBoxLayout(FProgramStatusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    FProgramStatusRect = new TStatusRect(FProgramStatusPanel, 0);
    FProgramStatusRect->setObjectName(QStringLiteral("FProgramStatusRect"));
    FProgramStatusRect->SetFill(NeutralFill);
    statusLayout->addWidget(FProgramStatusRect);
    auto* textLayout = new QVBoxLayout(FProgramStatusRect);
    textLayout->setContentsMargins(10, 0, 10, 0);
    FProgramStatusLabel = TextLabel(QStringLiteral("Статус программы"), FProgramStatusRect, 16,
                                    TColorNames::White, "FProgramStatusLabel");
    FProgramStatusLabel->setAlignment(Qt::AlignCenter);
    FProgramStatusLabel->setWordWrap(true);
    textLayout->addWidget(FProgramStatusLabel);

    row->addWidget(FComIndicatorPanel);
    row->addWidget(FProgramStatusPanel, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(FBottomStatusPanel);

    FErrorFrameAnimation = new QVariantAnimation(this);
    FErrorFrameAnimation->setDuration(500);
    FErrorFrameAnimation->setEasingCurve(QEasingCurve::InOutCirc);
    connect(FErrorFrameAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& AWidth) {
                FProgramStatusRect->SetStrokeThickness(AWidth.toReal());
            });
}

void TFormMain::CreateSettingsPage() {
    FSettingsPage = new QWidget(FSidebar->ContentArea());
    FSettingsPage->setObjectName(QStringLiteral("FSettingsPage"));
    FSettingsPage->hide();
    auto* pageLayout = new QVBoxLayout(FSettingsPage);
    pageLayout->setContentsMargins(50, 20, 50, 20);
    auto* scroll = new QScrollArea(FSettingsPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageLayout->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FConnectionSettings = new TConnectionSettingsLayout(content, this);
    FConnectionSettings->setObjectName(QStringLiteral("FConnectionSettings"));
    auto* panelBox = new QWidget(content);
    panelBox->setFixedHeight(320);
    auto* panelLayout = new QVBoxLayout(panelBox);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(FConnectionSettings, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(panelBox);
    column->addSpacing(20);

    auto* separator = FilledBox(content, NeutralStroke);
    separator->setFixedHeight(1);
    column->addWidget(separator);
    column->addSpacing(40);

    auto* saveRow = new QWidget(content);
    saveRow->setFixedHeight(50);
    auto* saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    auto* saveButton = new QPushButton(QStringLiteral("💾 Сохранить все настройки"), saveRow);
    saveButton->setObjectName(QStringLiteral("ButtonSaveSettings"));
    saveButton->setFixedSize(qMax(200, saveButton->sizeHint().width()), 40);
    saveLayout->addWidget(saveButton, 0, Qt::AlignCenter);
    connect(saveButton, &QPushButton::clicked, this, &TFormMain::SaveConnectionSettings);
    column->addWidget(saveRow);
    column->addSpacing(10);

    FStatusLabel = TextLabel(QStringLiteral("Настройки не применены"), content, 14,
                             TColorNames::Grey, "FStatusLabel");
    FStatusLabel->setFixedHeight(30);
    column->addWidget(FStatusLabel);
    // Where the settings are kept: beside a portable copy, in the user's folder when installed.
    auto* files = TextLabel(QStringLiteral("Файлы настроек: %1; %2")
                                .arg(QFileInfo(TConnectionSettings::FilePath()).absoluteFilePath(),
                                     QFileInfo(TLogging::SettingsFilePath()).absoluteFilePath()),
                            content, 12, TColorNames::Grey, "FlblSettingsFiles");
    files->setWordWrap(true);
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The workshop's name heads every diagnostic report; kept as it is typed.
    auto* workshopRow = new QHBoxLayout;
    auto* workshopLabel = new QLabel(QStringLiteral("&Мастерская в шапке отчёта:"), content);
    auto* workshop = new QLineEdit(Workshop(), content);
    workshop->setObjectName(QStringLiteral("FWorkshopEdit"));
    workshop->setAccessibleName(QStringLiteral("Мастерская в шапке отчёта"));
    workshop->setPlaceholderText(QStringLiteral("не указана"));
    workshop->setMaxLength(120);
    workshopLabel->setBuddy(workshop);
    connect(workshop, &QLineEdit::editingFinished, this,
            [this, workshop] { SetWorkshop(workshop->text()); });
    workshopRow->setSpacing(8);
    workshopRow->addWidget(workshopLabel);
    workshopRow->addWidget(workshop, 1);
    column->addSpacing(10);
    column->addLayout(workshopRow);
    column->addSpacing(10);
    column->addWidget(files);
    column->addStretch(1);

    HookSettingsPanel();
}

void TFormMain::CreateAboutPage() {
    FAboutPage = new QScrollArea(FSidebar->ContentArea());
    FAboutPage->setObjectName(QStringLiteral("FAboutPage"));
    FAboutPage->hide();
    auto* scroll = static_cast<QScrollArea*>(FAboutPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* block = new QWidget;
    block->setMinimumHeight(600);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(50, 50, 50, 50);
    auto* version =
        TextLabel(QStringLiteral("Версия: 1.0.15"), block, 36, TColorNames::Grey, "LabelVersion");
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(version);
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
    FTrendsPage = new TTrendsPage(FSidebar->ContentArea(), FSession, this);
    FTrendsPage->hide();
#endif
}

void TFormMain::CreateBenchesPage() {
    FBenchesPage = new TBenchesPage(FSidebar->ContentArea(), FSession, this);
    FBenchesPage->hide();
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
    add(QStringLiteral("О программе"), QStringLiteral("\u2139\uFE0F"), FAboutPage, TPage::About);
    TSidebarItem* settings = add(QStringLiteral("Настройки"), QStringLiteral("\u2699\uFE0F"),
                                 FSettingsPage, TPage::Settings);
    add(QStringLiteral("Стенды"), QStringLiteral("📡"), FBenchesPage, TPage::Benches);
    if (FTrendsPage)
        add(QStringLiteral("Графики"), QStringLiteral("📈"), FTrendsPage, TPage::Trends);
    add(QStringLiteral("Главная"), QStringLiteral("🏠"), FMainPage, TPage::Main);
    FSidebar->SetSelectedItem(settings);
}

// The keys of the window; each is named in the hint of what it does.
void TFormMain::CreateShortcuts() {
    const std::pair<const char*, TPage> pages[] = {{"Ctrl+1", TPage::Main},
                                                   {"Ctrl+2", TPage::Trends},
                                                   {"Ctrl+3", TPage::Settings},
                                                   {"Ctrl+4", TPage::About},
                                                   {"Ctrl+5", TPage::Benches}};
    for (const auto& [keys, page] : pages) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this, page] { ShowPage(page); });
        for (TSidebarItem* item : FSidebar->Items())
            if (item->Tag() == static_cast<std::int32_t>(page))
                item->Container()->setToolTip(
                    QStringLiteral("%1 (%2)").arg(item->Caption(), QLatin1String(keys)));
    }
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated,
            FConnectionSettings, &TConnectionSettingsLayout::TogglePort);
#ifdef OVRIX_HAVE_CHARTS
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this), &QShortcut::activated,
            FTrendsPage, &TTrendsPage::ChooseLogToOpen);
#endif
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this), &QShortcut::activated,
            this, &TFormMain::ReportClick);
}

void TFormMain::ShowPage(TPage APage) {
    for (TSidebarItem* item : FSidebar->Items())
        if (item->Tag() == static_cast<std::int32_t>(APage))
            FSidebar->SetSelectedItem(item);
}

void TFormMain::Connect() {
    FConnectionSettings->OpenPort();
}

void TFormMain::SetDisplayMode(TDisplayMode AMode) {
    FConnectionSettings->SetDisplayMode(AMode);
    FMainPage->UpdateDisplayMode();
}

void TFormMain::HookSettingsPanel() {
    connect(FConnectionSettings, &TConnectionSettingsLayout::SettingsChanged, this, [this] {
        FStatusLabel->setText(QStringLiteral(
            "Настройки изменены. Нажмите \"Сохранить все настройки\" для применения"));
        FStatusLabel->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(TColorNames::Orange)));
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
    const TDeviceLog log = TLogReader::ReadFile(AFileName);
    const QString name = QFileInfo(AFileName).fileName();
    if (log.Records.empty()) {
        const QString reason =
            log.Error ? log.Error->Text() : QStringLiteral("в нём нет ни одной строки данных");
        UpdateProgramStatus(QStringLiteral("Не удалось открыть лог «%1»: %2").arg(name, reason),
                            TStatusColors::Error);
        return false;
    }
    const QString product = log.Common(QStringLiteral("Name"));
    const QString serial = log.Common(QStringLiteral("SerialNumber"));
    const QString device =
        (product.isEmpty() ? QStringLiteral("изделие не указано") : product) +
        (serial.isEmpty() ? QString() : QStringLiteral(", серийный номер ") + serial);
    const QString caption = QStringLiteral("лог «%1» — %2, строк: %3")
                                .arg(name, device, QString::number(log.Records.size()));
    FSession.ShowReplay({AFileName, caption, log.Records, log.Comment, log.CommonLines, log.Error});
    // Without the charts the journal shows the log.
    ShowPage(FTrendsPage ? TPage::Trends : TPage::Main);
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

namespace {
TFormMain::TReportPathHook& ReportPathHook() {
    static TFormMain::TReportPathHook hook;
    return hook;
}
} // namespace

TFormMain::TReportPathHook TFormMain::SetReportPathHook(TReportPathHook AHook) {
    return std::exchange(ReportPathHook(), std::move(AHook));
}

QString TFormMain::Workshop() const {
    QSettings ini(TConnectionSettings::FilePath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Report/Workshop")).toString();
}

void TFormMain::SetWorkshop(const QString& AName) {
    QSettings ini(TConnectionSettings::FilePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Report/Workshop"), AName.trimmed());
    ini.sync();
    if (ini.status() != QSettings::NoError)
        UpdateProgramStatus(QStringLiteral("Название мастерской не сохранено: файл настроек "
                                           "недоступен"),
                            TStatusColors::Error);
}

// Who made the report, when, and with which version of the program.
TReportContent TFormMain::ReportHeader() const {
    TReportContent content;
    content.Workshop = Workshop();
    content.Made = QDateTime::currentDateTime();
    content.ProgramVersion = QCoreApplication::applicationVersion();
    return content;
}

TReportContent TFormMain::ReportContent() const {
    TReportContent content = ReportHeader();
    const auto add = [&content](const QString& AName, const QString& AValue) {
        if (!AValue.trimmed().isEmpty())
            content.Identity.emplace_back(AName, AValue);
    };
    if (const std::optional<TSessionReplay>& replay = FSession.Replay()) {
        content.FromLog = true;
        content.CountersNote =
            QStringLiteral("Счётчики, байты неисправностей, тип изделия, вариант платы и версии "
                           "ядра и циклограммы в лог не записываются: в отчёте по логу их нет.");
        content.LogFile = QFileInfo(replay->FileName).fileName();
        if (replay->Error)
            content.LogStopsAt = replay->Error->Text();
        const auto common = [&replay](const QString& AName) {
            for (const auto& [name, value] : replay->CommonLines)
                if (name == AName)
                    return value;
            return QString();
        };
        const auto [version, date] =
            SessionRecord::VersionAndDate(common(QStringLiteral("Version")));
        add(QStringLiteral("Изделие"), common(QStringLiteral("Name")));
        add(QStringLiteral("Версия ПО"), version);
        add(QStringLiteral("Дата ввода ПО"), date);
        content.SerialNumber = common(QStringLiteral("SerialNumber"));
        add(QStringLiteral("Серийный номер"), content.SerialNumber);
        content.Comment = replay->Comment;
        content.Summary = TSessionSummary::Of(
            replay->Records,
            QDateTime::fromMSecsSinceEpoch(TTrendsPage::ReplayStart(replay->FileName)));
        return content;
    }
    return DeviceInfo();
}

TReportContent TFormMain::DeviceInfo() const {
    TReportContent content = ReportHeader();
    const auto add = [&content](const QString& AName, const QString& AValue) {
        if (!AValue.trimmed().isEmpty())
            content.Identity.emplace_back(AName, AValue);
    };
    if (!FSession.HasData())
        return content;
    const TProductInfo& product = FSession.Product();
    add(QStringLiteral("Изделие"), product.Name);
    if (!FSession.IsWatching()) {
        add(QStringLiteral("Тип изделия"), product.ProductType);
        add(QStringLiteral("Вариант платы"), product.MCU);
        add(QStringLiteral("Протокол"), product.protocol);
    }
    add(QStringLiteral("Версия ПО"), FSession.Version());
    add(QStringLiteral("Дата ввода ПО"), FSession.DateVersion());
    add(QStringLiteral("Версия ядра"), FSession.CoreVersion());
    add(QStringLiteral("Версия циклограммы"), FSession.CyclogramVersion());
    content.SerialNumber = FSession.SerialNumber();
    add(QStringLiteral("Серийный номер"), content.SerialNumber);
    if (FSession.IsWatching())
        add(QStringLiteral("Наблюдается"), FSession.WatchCaption());
    content.Counters = FSession.Counters();
    content.CountersNote = FSession.IsWatching()
                               ? QStringLiteral("Стенд не публикует счётчики и байты "
                                                "неисправностей: здесь их нет.")
                               : QStringLiteral("Пакеты изделия не несут счётчиков.");
    if (const TLogging* log = FRecording.Log())
        content.Comment = log->GetComment();
    content.Summary = FSession.Summary();
    return content;
}

std::optional<QString> TFormMain::WriteReport(const QString& APath) {
    return DiagnosticReport::WritePdf(APath, ReportContent(), ChartsPainter());
}

DiagnosticReport::TChartsPainter TFormMain::ChartsPainter() const {
#ifdef OVRIX_HAVE_CHARTS
    return [this](QPainter& APainter, const QRectF& ATarget) {
        FTrendsPage->RenderCharts(APainter, ATarget);
    };
#else
    return {};
#endif
}

void TFormMain::PrepareReport(std::function<void()> ADone) {
    if (FSession.IsReplaying() || !FSession.IsOpen() || !FSession.HasData() ||
        !FSession.CoreVersion().isEmpty()) {
        ADone();
        return;
    }
    // Whichever comes first: the answer or the end of the wait.
    auto done = std::make_shared<std::function<void()>>(std::move(ADone));
    auto* wait = new QTimer(this);
    wait->setSingleShot(true);
    const auto finish = [done, wait] {
        wait->deleteLater();
        if (*done)
            std::exchange(*done, nullptr)();
    };
    connect(wait, &QTimer::timeout, this, finish);
    connect(&FSession, &TSession::CoreVersionsRead, wait, finish);
    wait->start(CoreVersionsWaitMs);
    FSession.RequestCoreVersions();
}

void TFormMain::ShowDeviceInfo() {
    if (!FDeviceInfo) {
        FDeviceInfo = new TDeviceInfoDialog(this, [this] { return DeviceInfo(); });
        connect(&FSession, &TSession::CoreVersionsRead, FDeviceInfo, &TDeviceInfoDialog::Refresh);
    }
    FDeviceInfo->show();
    FDeviceInfo->raise();
    FDeviceInfo->activateWindow();
    // The core and cyclogram versions are asked for once, when they are wanted.
    if (FSession.CoreVersion().isEmpty())
        FSession.RequestCoreVersions();
}

void TFormMain::ShowTestPlan() {
    if (!FTestPlan) {
        FTestPlan = new TTestPlanDialog(this, FSession);
        connect(FTestPlan, &TTestPlanDialog::StatusReported, this,
                [this](const QString& AText, TAlphaColor AColor) {
                    UpdateProgramStatus(AText, AColor);
                });
    }
    FTestPlan->show();
    FTestPlan->raise();
    FTestPlan->activateWindow();
}

void TFormMain::ReportClick() {
    const QString serial = ReportContent().SerialNumber;
    const QString suggested =
        QDir(TLogging::DefaultLogFolder())
            .filePath(QStringLiteral("Отчёт %1 %2.pdf")
                          .arg(serial.isEmpty() ? QStringLiteral("изделия") : serial,
                               QDateTime::currentDateTime().toString(
                                   QStringLiteral("yyyy-MM-dd HH-mm"))));
    std::optional<QString> path;
    if (ReportPathHook()) {
        path = ReportPathHook()(this, suggested);
    } else {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Отчёт о диагностике"), suggested,
                                         QStringLiteral("Документ PDF (*.pdf)"));
        if (!chosen.isEmpty())
            path = chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                       ? chosen
                       : chosen + QStringLiteral(".pdf");
    }
    if (!path)
        return;
    UpdateProgramStatus(QStringLiteral("Отчёт готовится..."), TStatusColors::Progress);
    PrepareReport([this, file = *path] {
        if (const std::optional<QString> failure = WriteReport(file))
            UpdateProgramStatus(QStringLiteral("Отчёт не записан: ") + *failure,
                                TStatusColors::Error);
        else
            UpdateProgramStatus(QStringLiteral("Отчёт записан: ") + QDir::toNativeSeparators(file),
                                TStatusColors::Success);
    });
}

void TFormMain::PrintClick() {
    PrepareReport([this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        QString error;
        const bool printed =
            DiagnosticReport::Paint(printer, ReportContent(), ChartsPainter(), &error);
        UpdateProgramStatus(printed ? QStringLiteral("Отчёт отправлен на печать")
                                    : QStringLiteral("Отчёт не напечатан: ") + error,
                            printed ? TStatusColors::Success : TStatusColors::Error);
    });
}

QWidget* TFormMain::SidebarBackground() const {
    return FSidebar ? FSidebar->SidebarRect() : nullptr;
}

std::optional<TDisplayMode> TFormMain::DisplayMode() const {
    if (!FConnectionSettings)
        return std::nullopt;
    return FConnectionSettings->DisplayMode();
}

void TFormMain::UpdateProgramStatus(const QString& StatusText, TAlphaColor StatusColor) {
    if (!FProgramStatusLabel)
        return;
    emit ProgramStatusUpdated(StatusText, StatusColor);
    const bool error = StatusColor == TStatusColors::Error;
    FProgramStatusLabel->setText(error ? QStringLiteral("❌ ") + StatusText : StatusText);
    FProgramStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px;").arg(ColorName(StatusColor)));

    TAlphaColor stroke = NeutralStroke;
    TAlphaColor fill = NeutralFill;
    switch (StatusColor) {
    case TStatusColors::Success:
        stroke = 0xFF66BB6A;
        break;
    case TStatusColors::Error:
        stroke = 0xFFFF6B6B;
        break;
    case TStatusColors::Warning:
        stroke = 0xFFFFA726;
        break;
    case TStatusColors::Progress:
        stroke = 0xFFFFEE58;
        break;
    default:
        break;
    }
    // The fill of a kind is its frame colour at an alpha of 0x22.
    if (stroke != NeutralStroke)
        fill = (stroke & 0x00FFFFFF) | 0x22000000;
    FProgramStatusRect->SetStroke(stroke);
    FProgramStatusRect->SetFill(fill);
}

void TFormMain::ShowErrorStatus(std::int32_t ErrorCode, const QString& ErrorText,
                                const QString& HintText) {
    FErrorCode = ErrorCode;
    FErrorHintText = HintText;
    UpdateProgramStatus(ErrorText, TStatusColors::Error);
    FProgramStatusLabel->setToolTip(HintText);
    FProgramStatusRect->SetStroke(TColorNames::Red);
    FErrorFrameAnimation->stop();
    FErrorFrameAnimation->setStartValue(2.0);
    FErrorFrameAnimation->setEndValue(0.0);
    FErrorFrameAnimation->start();
}

void TFormMain::ClearErrorStatus() {
    FErrorCode = 0;
    FErrorHintText.clear();
    UpdateProgramStatus(QStringLiteral("Ошибок не обнаружено"), TStatusColors::Success);
    FProgramStatusLabel->setToolTip(QString());
    FErrorFrameAnimation->stop();
    FProgramStatusRect->SetStrokeThickness(0);
}

void TFormMain::SetComIndicator(bool AOpen, const QString& APort, const QString& ARate) {
    FComActivityTimer.stop();
    if (!AOpen) {
        FComIndicatorRect->SetFill(TColorNames::Red);
        SetComIndicatorText(QStringLiteral("COM порт закрыт"));
        return;
    }
    FComIndicatorRect->SetFill(Lime);
    if (APort.isEmpty())
        SetComIndicatorText(QStringLiteral("COM порт открыт"));
    else if (ARate.isEmpty())
        SetComIndicatorText(QStringLiteral("✅ %1").arg(APort));
    else
        SetComIndicatorText(QStringLiteral("✅ %1 (%2 бод)").arg(APort, ARate));
}

// A long port path is cut in its middle, where paths differ least; the hint keeps it whole.
void TFormMain::SetComIndicatorText(const QString& AText) {
    FComIndicatorLabel->setToolTip(AText);
    // Measured in the font its style sheet gives it.
    FComIndicatorLabel->ensurePolished();
    // The panel less its margin, the lamp and the space after it.
    const int room = ComIndicatorWidth - 6 - 16 - 10;
    const QFontMetrics metrics = FComIndicatorLabel->fontMetrics();
    FComIndicatorLabel->setText(metrics.horizontalAdvance(AText) <= room
                                    ? AText
                                    : metrics.elidedText(AText, Qt::ElideMiddle, room));
}

void TFormMain::StartComActivity() {
    if (FComActivityTimer.isActive())
        return;
    FComActivityTimer.start();
    FIsComIndicatorActive = true;
    FComIndicatorRect->SetFill(Yellow);
    SetComIndicatorText(QStringLiteral("Подключение..."));
}

void TFormMain::StopComActivity() {
    if (!FComActivityTimer.isActive())
        return;
    FComActivityTimer.stop();
    SetComIndicator(FConnectionSettings->IsPortOpen(), FCOMPort, QString::number(FBaudRate));
}

void TFormMain::ComActivityTick() {
    FComIndicatorRect->SetFill(FIsComIndicatorActive ? Lime : Yellow);
    FIsComIndicatorActive = !FIsComIndicatorActive;
}

void TFormMain::ShowSettingsApplied() {
    FStatusLabel->setText(QStringLiteral("COM: %1 | Скорость: %2 | Настройки применены")
                              .arg(FCOMPort, QString::number(FBaudRate)));
    FStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(TColorNames::Green)));
}

void TFormMain::LoadConnectionSettings() {
    try {
        TConnectionSettings& settings = FConnectionSettings->Settings();
        settings.LoadFromFile(TConnectionSettings::FilePath());
        FCOMPort = settings.COMPort();
        FBaudRate = settings.GetBaudRateValue();
        ShowSettingsApplied();
        const bool open = FConnectionSettings->IsPortOpen();
        SetComIndicator(open, FCOMPort, QString::number(FBaudRate));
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
        SetComIndicator(false);
        UpdateProgramStatus(QStringLiteral("Используются настройки по умолчанию"),
                            TStatusColors::Warning);
    }
}

void TFormMain::SaveConnectionSettings() {
    try {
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
        FProgramStatusLabel->setToolTip(QString::fromUtf8(AError.what()));
    }
}

// A port that did not open is not reported as a connection.
void TFormMain::ApplySettings(const QString& COMPort, std::int32_t rate) {
    try {
        if (!FSession.Open(COMPort, rate, ProtocolName))
            return;
        SetComIndicator(true, COMPort, QString::number(rate));
        // After the session's own reports of the opening, which may still be held back.
        SessionReport(QStringLiteral("Соединение установлено"), TStatusColors::Success);
    } catch (const std::exception& AError) {
        SetComIndicator(false);
        UpdateProgramStatus(QStringLiteral("Ошибка соединения: ") +
                                QString::fromUtf8(AError.what()),
                            TStatusColors::Error);
    }
}

void TFormMain::CloseConnection() {
    FSession.Close();
    SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Соединение закрыто"), TStatusColors::Error);
}

void TFormMain::RequestOpenPort(const QString& APort, std::int32_t ABaudRate) {
    UpdateProgramStatus(QStringLiteral("Открытие порта ") + APort + QStringLiteral("..."),
                        TStatusColors::Progress);
    StartComActivity();
    FConnectionSettings->SaveSettings();
    FHeldReports.emplace();
    ApplySettings(APort, ABaudRate);
    std::vector<std::pair<QString, TAlphaColor>> held = std::move(*FHeldReports);
    FHeldReports.reset();
    if (FSession.Connected()) {
        for (const auto& [text, color] : held)
            UpdateProgramStatus(text, color);
        FProgramStatusLabel->setToolTip(QString());
        ShowSettingsApplied();
        FConnectionSettings->SetIsPortOpen(true);
        StopComActivity();
        SetComIndicator(true, APort, QString::number(ABaudRate));
        UpdateProgramStatus(QStringLiteral("Порт ") + APort + QStringLiteral(" успешно открыт"),
                            TStatusColors::Success);
        return;
    }
    FConnectionSettings->SetIsPortOpen(false);
    StopComActivity();
    SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Не удалось открыть порт ") + APort, TStatusColors::Error);
    ShowLinkFailure(APort, FSession.LastError());
    HintPortPermission(APort);
}

void TFormMain::HintPortPermission(const QString& APort) {
    const QString device = TUtils::ComPortDevicePath(APort);
    const QFileInfo file(device);
    if (!file.exists() || (file.isReadable() && file.isWritable()))
        return;
    const QString hint =
        QStringLiteral("Нет прав на %1. Добавьте пользователя в группу dialout "
                       "(sudo usermod -aG dialout $USER), затем войдите в систему заново.")
            .arg(device);
    FProgramStatusLabel->setToolTip(hint);
    FStatusLabel->setText(hint);
    FStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(TColorNames::Red)));
}

void TFormMain::RequestClosePort() {
    UpdateProgramStatus(QStringLiteral("Закрытие порта..."), TStatusColors::Progress);
    CloseConnection();
    FConnectionSettings->SetIsPortOpen(false);
    StopComActivity();
    SetComIndicator(false);
    UpdateProgramStatus(QStringLiteral("Порт закрыт"), TStatusColors::Success);
}

// Runs every second and whenever the session's connection changes.
void TFormMain::ConnectionWatchTick() {
    // A heater watched on the broker: green while its packets come, yellow while it is silent.
    if (FSession.IsWatching()) {
        StopComActivity();
        // The port was given up for the watched heater.
        FConnectionSettings->SetIsPortOpen(false);
        FConnectionSettings->UpdatePortButtonState();
        FComIndicatorRect->SetFill(!FSession.HasData() || FSession.IsStale() ? Yellow : Lime);
        SetComIndicatorText(QStringLiteral("📡 Стенд"));
        FComIndicatorLabel->setToolTip(FSession.WatchCaption());
        return;
    }
    bool connected = false;
    if (FSession.IsOpen()) {
        connected = FSession.Connected();
        if (connected)
            StopComActivity();
        else
            StartComActivity();
        FConnectionSettings->SetIsPortOpen(connected);
        FConnectionSettings->UpdatePortButtonState();
    } else {
        StopComActivity();
    }
    SetComIndicator(connected);
    if (connected && FSession.IsStale())
        FComIndicatorRect->SetFill(Yellow);
}
