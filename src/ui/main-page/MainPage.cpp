/*
 * Builds and drives the main page. From top to bottom it holds a watch banner, a bar of save and
 * command buttons, a recording line, and a scroll area that shows either a grid of value tiles or
 * the journal table, as the form's display mode chooses. The constructor builds these widgets in
 * that order, registers the product's tiles, and then connects to the session and the recording,
 * whose signals drive the updates after that. Each refreshed packet goes through UpdateCardValues,
 * which may start a recording, fills the tiles through RefreshCards and appends a journal row. The
 * command buttons call session methods and are enabled and relabelled from the session's state,
 * while the save buttons follow the recording's state.
 */
#include "MainPage.h"

#include "ErrorCodesDevice.h"
#include "InfoPanel.h"
#include "MainForm.h"
#include "SaveDialog.h"
#include "SessionRecord.h"
#include "StyleColors.h"
#include "Utilities.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace {
// Tile size; every tile is resized to it when BuildCards makes it.
constexpr int CardWidth = 220;
constexpr int CardHeight = 100;
// The step from one tile to the next is its size plus the gap: 220 + 8 = 228 across and 100 + 8 =
// 108 down.
constexpr int CardPitchX = 228;
constexpr int CardPitchY = 108;
constexpr int CardGap = 8;
// CalcCardColumns never returns more columns than this, however wide the page is.
constexpr int MaxCardColumns = 6;
constexpr int ViewPadding = 10;
constexpr int ButtonBarHeight = 50;
constexpr int ButtonBottomMargin = 4;              // shadow softness × 2 + distance, rounded
constexpr TAlphaColor ShadowColor = 0xFF6A5ACD;    // slate blue
constexpr TAlphaColor ClearTableTint = 0xFF87CEFA; // light sky blue
constexpr TAlphaColor InfoTextColor = 0xFF00008B;  // navy

// The background of the watch banner; the next constant is its bottom border line.
constexpr TAlphaColor WatchBannerColor = 0xFFE6F0FA; // pale blue
constexpr TAlphaColor WatchBannerLine = 0xFF4682B4;  // steel blue
// Where a button keeps its own hint while a watched heater's replaces it.
constexpr const char* OwnToolTip = "OwnToolTip";
// While a watched heater is shown, this text replaces the tooltips of the four command buttons;
// the hint each button had at creation is restored from its OwnToolTip property.
const QString WatchOnlyHint =
    QStringLiteral("Только просмотр: изделие подключено к стенду, команды ему подаёт стенд");

// The captions of the on/off tiles; OnOff picks one of them.
const QString On = QStringLiteral("ВКЛ");
const QString Off = QStringLiteral("ВЫКЛ");

// The flat look of the button bar: no background of its own, a bold caption.
void StyleButton(QPushButton* AButton, int APixelSize, TAlphaColor ACaptionColor,
                 TAlphaColor AHoverTint = TColorNames::LightGrey) {
    // The font and the style sheet are both set on each call, so a later call with another colour
    // restyles a button that was already styled.
    QFont font = AButton->font();
    font.setPixelSize(APixelSize);
    font.setBold(true);
    AButton->setFont(font);
    QColor hover = QColor::fromRgba(AHoverTint);
    // The hover background is the tint at 35% opacity, so the bar behind shows through.
    hover.setAlphaF(0.35);
    const QString style =
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; }"
                       "QPushButton:hover { background: %2; border-radius: 6px; }"
                       "QPushButton:focus { border: 2px solid #1E90FF; border-radius: 6px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(ColorName(ACaptionColor), hover.name(QColor::HexArgb),
                 ColorName(TColorNames::LightGrey));
    // A new style sheet re-polishes the button: only when the look really changes.
    if (AButton->styleSheet() != style)
        AButton->setStyleSheet(style);
}

// Widens AButton where its caption in this machine's fonts needs more than its design width.
void FitCaption(QPushButton* AButton, const QString& ACaption) {
    // Eight pixels beyond the text leave room for padding. The width only ever grows: a caption
    // shorter than the design width leaves the button as it is.
    const int needed = AButton->fontMetrics().horizontalAdvance(ACaption) + 8;
    if (needed > AButton->width())
        AButton->setFixedWidth(needed);
}

void AddShadow(QPushButton* AButton) {
    // The effect is parented to the button, so it is deleted with the button.
    auto* shadow = new QGraphicsDropShadowEffect(AButton);
    QColor color = QColor::fromRgba(ShadowColor);
    color.setAlphaF(0.5);
    shadow->setColor(color);
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(6);
    AButton->setGraphicsEffect(shadow);
}

QString OnOff(bool AOn) {
    return AOn ? On : Off;
}

} // namespace

TMainPage::TMainPage(QWidget* AOwner, TSession& ASession, TSessionRecording& ARecording,
                     IMainForm* AForm)
    : QWidget(AOwner), FSession(ASession), FRecording(ARecording), FForm(AForm) {
    // The object names set through this file are what findChild and style sheets use to reach the
    // widgets.
    setObjectName(QStringLiteral("MainPage"));

    FMainLayout = new QWidget(this);
    FMainLayout->setObjectName(QStringLiteral("FMainLayout"));
    // The page's own layout has one child, FMainLayout, and that child's vertical layout collects
    // the banner, the bar, the recording line and the scroll box in the order they are added.
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(FMainLayout);
    auto* mainLayout = new QVBoxLayout(FMainLayout);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // These three calls add to mainLayout in this order, so the banner sits above the bar and the
    // recording line sits under it.
    CreateWatchBanner();
    CreateTopButtons();
    CreateRecordingLine();

    FScrollBox = new QScrollArea(FMainLayout);
    FScrollBox->setObjectName(QStringLiteral("FScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    // The content is not resized by the scroll area; LayoutScrollContent sizes it so the tile grid
    // can be larger than the viewport and scroll.
    FScrollBox->setWidgetResizable(false);
    // The viewport's own resize: by then the scroll box has laid it out.
    FScrollBox->viewport()->installEventFilter(this);
    // Stretch 1 gives the scroll box all the height left after the fixed-height rows above it.
    mainLayout->addWidget(FScrollBox, 1);
    FScrollContent = new QWidget;
    FScrollBox->setWidget(FScrollContent);

    // The tile grid and the journal both start hidden; UpdateDisplayMode shows one of them when
    // the form reports a mode.
    FGridLayout = new QWidget(FScrollContent);
    FGridLayout->setObjectName(QStringLiteral("FGridLayout"));
    FGridLayout->hide();

    FTableLayout = new TJournalView(FScrollContent, FSession);
    FTableLayout->hide();

    // The info panel comes before the cards so that UpdateInfoPanel below can find it; it stays
    // null without a form sidebar.
    CreateInfoPanel();
    RegisterProductCards();

    // UpdateDisplayMode runs before BuildCards so the grid's visibility is already settled when
    // ArrangeCards lays out the scroll content.
    UpdateDisplayMode();
    BuildCards();
    UpdateInfoPanel();
    ConnectSession();
    UpdateControlButtons();
}

// Defined here rather than in the header so the members are destroyed where SaveDialog.h makes the
// dialog form's type complete.
TMainPage::~TMainPage() = default;

// What the page shows follows the session and its recording.
void TMainPage::ConnectSession() {
    // Each handler is a slot of this page, so Qt drops the connection when the page is destroyed,
    // even though the session lives on.
    connect(&FSession, &TSession::ProductIdentified, this, &TMainPage::UpdateProductInfo);
    connect(&FSession, &TSession::PacketRefreshed, this, &TMainPage::UpdateCardValues);
    connect(&FSession, &TSession::ConnectedChanged, this, &TMainPage::UpdateControlButtons);
    connect(&FSession, &TSession::Closed, this, &TMainPage::UpdateControlButtons);
    connect(&FSession, &TSession::PausedChanged, this, &TMainPage::UpdateControlButtons);
    connect(&FSession, &TSession::CommandSent, this, &TMainPage::UpdateControlButtons);
    connect(&FSession, &TSession::CommandConfirmed, this, &TMainPage::UpdateControlButtons);
    connect(&FSession, &TSession::CommandUnconfirmed, this, &TMainPage::UpdateControlButtons);
    // Clearing the session's data blanks the tiles; stale data only dims them.
    connect(&FSession, &TSession::DataCleared, this, &TMainPage::ShowNoValues);
    connect(&FSession, &TSession::StaleChanged, this, &TMainPage::ShowStale);
    // Another heater is shown from here on: its journal begins empty.
    const auto watchChanged = [this] {
        FTableLayout->Clear();
        ShowWatchBanner();
        UpdateControlButtons();
    };
    connect(&FSession, &TSession::WatchStarted, this, watchChanged);
    connect(&FSession, &TSession::WatchEnded, this, watchChanged);
    // The table cannot be cleared while it shows a saved log.
    connect(&FSession, &TSession::ReplayStarted, this,
            [this] { FClearTableButton->setEnabled(false); });
    connect(&FSession, &TSession::ReplayEnded, this,
            [this] { FClearTableButton->setEnabled(true); });
    connect(&FRecording, &TSessionRecording::Started, this, &TMainPage::RecordingStarted);
    // The buttons are restyled when the recording's active state changes and when rows are written
    // again after a failure, so a row-error warning on the save button clears.
    connect(&FRecording, &TSessionRecording::ActiveChanged, this, &TMainPage::UpdateButtonsState);
    connect(&FRecording, &TSessionRecording::Finished, this, &TMainPage::RecordingFinished);
    connect(&FRecording, &TSessionRecording::RowFailed, this, &TMainPage::ShowRowFailure);
    connect(&FRecording, &TSessionRecording::RowWritten, this, &TMainPage::UpdateRecordingLine);
    connect(&FRecording, &TSessionRecording::RowsResumed, this, &TMainPage::UpdateButtonsState);
    // Said once a recording: it goes on in memory all the same.
    connect(&FRecording, &TSessionRecording::RecoveryCopyFailed, this,
            [this](const QString& AReason) {
                Report(QStringLiteral(" Копия записи для восстановления не ведётся: ") + AReason,
                       TColorNames::Orange);
            });
}

// Without a form the message is dropped; every status message on this page goes through here.
void TMainPage::Report(const QString& AText, TAlphaColor AColor) const {
    if (FForm)
        FForm->UpdateProgramStatus(AText, AColor);
}

// Under the bar: whether a recording runs, since when and how long it is, and the folder of the
// last one saved.
void TMainPage::CreateRecordingLine() {
    auto* line = new QWidget(FMainLayout);
    // An ignored horizontal policy lets the line be narrower than its contents instead of widening
    // the window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(20, 2, 20, 0);
    FRecordingLabel = new QLabel(line);
    FRecordingLabel->setObjectName(QStringLiteral("FRecordingLabel"));
    FOpenFolderButton = new QPushButton(QStringLiteral("📂 Открыть папку"), line);
    FOpenFolderButton->setObjectName(QStringLiteral("FOpenFolderButton"));
    FOpenFolderButton->setFlat(true);
    FOpenFolderButton->setCursor(Qt::PointingHandCursor);
    // It appears only when RecordingFinished has a saved file to point at.
    FOpenFolderButton->hide();
    connect(FOpenFolderButton, &QPushButton::clicked, this, [this] {
        // This opens the folder that holds the last saved file, not the file itself.
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QFileInfo(FRecording.LastSavedFile()).absolutePath()));
    });
    // Under the bar, at its right end: the diagnostic report of what the page shows.
    FReportButton = new QPushButton(QStringLiteral("📄 Отчёт..."), line);
    FReportButton->setObjectName(QStringLiteral("FReportButton"));
    FReportButton->setToolTip(QStringLiteral("Отчёт о диагностике в PDF (Ctrl+P)"));
    FReportButton->setAccessibleName(QStringLiteral("Отчёт"));
    FReportButton->setFlat(true);
    FReportButton->setCursor(Qt::PointingHandCursor);
    connect(FReportButton, &QPushButton::clicked, this, &TMainPage::ReportRequested);
    // Beside it: an acceptance test of the connected heater by a written plan.
    auto* testButton = new QPushButton(QStringLiteral("🧪 Испытание по плану..."), line);
    testButton->setObjectName(QStringLiteral("FTestPlanButton"));
    testButton->setToolTip(
        QStringLiteral("Испытать подключённое изделие по плану испытаний (Ctrl+T)"));
    testButton->setAccessibleName(QStringLiteral("Испытание по плану"));
    testButton->setFlat(true);
    testButton->setCursor(Qt::PointingHandCursor);
    connect(testButton, &QPushButton::clicked, this, &TMainPage::TestPlanRequested);
    // Tab goes left to right, as the two stand.
    QWidget::setTabOrder(testButton, FReportButton);
    row->addWidget(FRecordingLabel);
    row->addSpacing(10);
    row->addWidget(FOpenFolderButton);
    row->addStretch(1);
    row->addWidget(testButton);
    row->addWidget(FReportButton);
    // The line is added after the bar, so it sits under it in the main layout.
    static_cast<QVBoxLayout*>(FMainLayout->layout())->addWidget(line);
    // While a recording exists, the ticker refreshes the elapsed time once a second;
    // UpdateRecordingLine stops it again when no recording exists.
    FRecordingTicker = new QTimer(this);
    FRecordingTicker->setInterval(1000);
    connect(FRecordingTicker, &QTimer::timeout, this, &TMainPage::UpdateRecordingLine);
    UpdateRecordingLine();
}

void TMainPage::UpdateRecordingLine() {
    // With no recording, the ticker stops and the line goes grey; once RecordingFinished calls
    // this, the ticker is stopped by this branch.
    if (!FRecording.Exists()) {
        FRecordingTicker->stop();
        FRecordingLabel->setText(QStringLiteral("Запись не ведётся"));
        FRecordingLabel->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(ColorName(TColorNames::Grey)));
        return;
    }
    // The first call after a recording begins starts the ticker; later ticks leave it running.
    if (!FRecordingTicker->isActive())
        FRecordingTicker->start();
    // The elapsed time is taken modulo one day and shown as a clock face, so 90,000,000 ms (25
    // hours) reads 01:00:00.
    const QString elapsed = QTime(0, 0)
                                .addMSecs(static_cast<int>(FRecording.Elapsed() % 86400000))
                                .toString(QStringLiteral("HH:mm:ss"));
    FRecordingLabel->setText(
        QStringLiteral("● Запись %1 · %2")
            .arg(elapsed, TUtils::RussianCount(FRecording.Rows(), QStringLiteral("строка"),
                                               QStringLiteral("строки"), QStringLiteral("строк"))));
    FRecordingLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;")
                                       .arg(ColorName(TColorNames::Red)));
}

// Over the button bar while a heater of a bench is watched: which one, and the way back.
void TMainPage::CreateWatchBanner() {
    FWatchBanner = new QWidget(FMainLayout);
    FWatchBanner->setObjectName(QStringLiteral("FWatchBanner"));
    FWatchBanner->setAttribute(Qt::WA_StyledBackground);
    FWatchBanner->setStyleSheet(
        QStringLiteral("#FWatchBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(ColorName(WatchBannerColor), ColorName(WatchBannerLine)));
    auto* row = new QHBoxLayout(FWatchBanner);
    row->setContentsMargins(12, 6, 12, 6);
    FWatchLabel = new QLabel(FWatchBanner);
    FWatchLabel->setObjectName(QStringLiteral("FWatchLabel"));
    FWatchLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: bold;")
                                   .arg(ColorName(InfoTextColor)));
    FWatchLabel->setWordWrap(true);
    row->addWidget(FWatchLabel, 1);
    auto* end = new QPushButton(QStringLiteral("✖ Завершить просмотр"), FWatchBanner);
    end->setObjectName(QStringLiteral("FEndWatchButton"));
    end->setToolTip(QStringLiteral("Перестать показывать изделие стенда"));
    // Ending the watch is the session's job; its WatchEnded signal then hides this banner through
    // ShowWatchBanner.
    connect(end, &QPushButton::clicked, &FSession, &TSession::EndWatch);
    row->addWidget(end);
    static_cast<QVBoxLayout*>(FMainLayout->layout())->addWidget(FWatchBanner);
    FWatchBanner->hide();
}

void TMainPage::ShowWatchBanner() {
    // The label text is set even when the banner is hidden, so it is ready the moment the banner
    // shows.
    FWatchBanner->setVisible(FSession.IsWatching());
    FWatchLabel->setText(QStringLiteral("📡 %1 — только просмотр").arg(FSession.WatchCaption()));
    FWatchLabel->setAccessibleName(FWatchLabel->text());
}

void TMainPage::CreateTopButtons() {
    FTopButtonsContainer = new QWidget(FMainLayout);
    FTopButtonsContainer->setObjectName(QStringLiteral("FTopButtonsContainer"));
    FTopButtonsContainer->setFixedHeight(ButtonBarHeight);
    // The outer widget carries a 10-pixel margin on the left, top and right around the
    // fixed-height bar.
    auto* barMargins = new QWidget(FMainLayout);
    // The bar may be narrower than its buttons, as the tiles below may be.
    barMargins->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* barOuter = new QVBoxLayout(barMargins);
    barOuter->setContentsMargins(10, 10, 10, 0);
    barOuter->addWidget(FTopButtonsContainer);
    static_cast<QVBoxLayout*>(FMainLayout->layout())->addWidget(barMargins);

    auto* bar = new QHBoxLayout(FTopButtonsContainer);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    CreateSaveButtons();
    bar->addWidget(FSaveButtonsLayout);

    // The clear-table button is not connected to the session and keeps its own lighter hover tint.
    FClearTableButton = CreateCommandButton(FTopButtonsContainer,
                                            QStringLiteral("🧹 Очистить таблицу"),
                                            160, &TMainPage::ClearTableClick);
    StyleButton(FClearTableButton, 14, TColorNames::DarkGrey, ClearTableTint);
    FStartStopDataExchangerButton =
        CreateCommandButton(FTopButtonsContainer, Caption(TSession::TCommand::Pause), 200,
                            &TMainPage::DataExchangeClick);
    // This one button swaps between the Pause and Resume captions, so it is widened for the Resume
    // caption as well; CreateCommandButton already fitted the Pause caption.
    FitCaption(FStartStopDataExchangerButton, Caption(TSession::TCommand::Resume));
    FStartStopDataExchangerButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Space")));
    FStartStopDataExchangerButton->setToolTip(
        QStringLiteral("Остановить или возобновить обмен данными (Ctrl+Space)"));
    FStartStopButton =
        CreateCommandButton(FTopButtonsContainer, Caption(TSession::TCommand::StartStop), 160,
                            &TMainPage::StartStopClick);
    FStartStopWaterPumpButton = CreateCommandButton(
        FTopButtonsContainer, Caption(TSession::TCommand::Pump), 160, &TMainPage::PumpClick);
    FRemoveLockButton =
        CreateCommandButton(FTopButtonsContainer, Caption(TSession::TCommand::RemoveLock), 160,
                            &TMainPage::RemoveLockClick);

    const std::pair<QPushButton*, const char*> named[] = {
        {FClearTableButton, "FClearTableButton"},
        {FStartStopDataExchangerButton, "FStartStopDataExchangerButton"},
        {FStartStopButton, "FStartStopButton"},
        {FStartStopWaterPumpButton, "FStartStopWaterPumpButton"},
        {FRemoveLockButton, "FRemoveLockButton"}};
    // Each button is hidden until UpdateButtonsState shows it, and ten pixels of spacing separate
    // it from the previous one.
    for (const auto& [button, name] : named) {
        button->setObjectName(QLatin1String(name));
        button->hide();
        bar->addSpacing(10);
        bar->addWidget(button);
    }
    FClearTableButton->setProperty("Tag", 5);
    FStartStopDataExchangerButton->setProperty("Tag", 3);
    FStartStopButton->setProperty("Tag", 0);
    FStartStopWaterPumpButton->setProperty("Tag", 1);
    FRemoveLockButton->setProperty("Tag", 2);
    // The clear-table button is left out because UpdateControlButtons never replaces its tooltip.
    // A button given no hint stores an empty one.
    for (QPushButton* button : {FStartStopDataExchangerButton, FStartStopButton,
                                FStartStopWaterPumpButton, FRemoveLockButton})
        button->setProperty(OwnToolTip, button->toolTip());
    // The stretch keeps the buttons packed at the left end of the bar.
    bar->addStretch(1);
}

void TMainPage::CreateSaveButtons() {
    FSaveButtonsLayout = new QWidget(FTopButtonsContainer);
    FSaveButtonsLayout->setObjectName(QStringLiteral("FSaveButtonsLayout"));
    // 90 pixels is two 40-pixel buttons with 10 pixels between them.
    FSaveButtonsLayout->setFixedWidth(90);
    auto* layout = new QHBoxLayout(FSaveButtonsLayout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSaveButton = new QPushButton(QStringLiteral("💾"), FSaveButtonsLayout);
    FSaveButton->setObjectName(QStringLiteral("FSaveButton"));
    FSaveButton->setToolTip(QStringLiteral("Сохранить лог (Ctrl+S)"));
    FSaveButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    FSaveButton->setAccessibleName(QStringLiteral("Сохранить лог"));
    FSaveAsButton = new QPushButton(QStringLiteral("📁"), FSaveButtonsLayout);
    FSaveAsButton->setObjectName(QStringLiteral("FSaveAsButton"));
    FSaveAsButton->setToolTip(
        QStringLiteral("Сохранить лог с выбором пути и комментария (Ctrl+Shift+S)"));
    FSaveAsButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    FSaveAsButton->setAccessibleName(QStringLiteral("Сохранить лог как..."));
    for (QPushButton* button : {FSaveButton, FSaveAsButton}) {
        // At 50 − 4 = 46 pixels high, the shadow's blur and offset still fit inside the 50-pixel
        // bar.
        button->setFixedSize(40, ButtonBarHeight - ButtonBottomMargin);
        button->setCursor(Qt::PointingHandCursor);
        StyleButton(button, 20, TColorNames::DarkGrey);
        AddShadow(button);
        // Both buttons stay disabled until RecordingStarted and hidden until UpdateButtonsState
        // finds a view shown.
        button->setEnabled(false);
        button->hide();
    }
    connect(FSaveButton, &QPushButton::clicked, this, &TMainPage::QuickSaveClick);
    connect(FSaveAsButton, &QPushButton::clicked, this, &TMainPage::SaveAsClick);
    layout->addWidget(FSaveButton, 0, Qt::AlignTop);
    layout->addSpacing(10);
    layout->addWidget(FSaveAsButton, 0, Qt::AlignTop);
    layout->addStretch(1);
}

QPushButton* TMainPage::CreateCommandButton(QWidget* AParent, const QString& ACaption, int AWidth,
                                            void (TMainPage::*AClick)()) {
    auto* button = new QPushButton(ACaption, AParent);
    button->setFixedSize(AWidth, ButtonBarHeight - ButtonBottomMargin);
    button->setCursor(Qt::PointingHandCursor);
    StyleButton(button, 14, TColorNames::DarkGrey);
    FitCaption(button, ACaption);
    AddShadow(button);
    // With a null click handler the button is still built but stays unconnected.
    if (AClick)
        connect(button, &QPushButton::clicked, this, AClick);
    return button;
}

void TMainPage::CreateInfoPanel() {
    // No form, or a form without a sidebar, leaves FInfoPanel null; every later use checks for
    // that.
    QWidget* sidebar = FForm ? FForm->SidebarBackground() : nullptr;
    if (!sidebar)
        return;
    FInfoPanel = new TInfoPanel(sidebar);
    connect(FInfoPanel, &TInfoPanel::DeviceInfoRequested, this, &TMainPage::DeviceInfoRequested);
    // A box layout takes the panel as its next item; any other layout, or none, gets a fixed
    // 160-pixel strip placed 170 pixels above the sidebar's bottom edge.
    if (auto* column = qobject_cast<QBoxLayout*>(sidebar->layout())) {
        column->addWidget(FInfoPanel);
        column->addSpacing(10);
    } else {
        FInfoPanel->setGeometry(0, sidebar->height() - 170, sidebar->width(), 160);
    }
}

void TMainPage::RegisterProductCards() {
    // Numeric values get numeric cards and on/off values boolean cards; text and any other kind
    // get the default card.
    const auto kind = [](TValueKind AKind) {
        switch (AKind) {
        case TValueKind::Numeric:
            return TCardType::ctNumeric;
        case TValueKind::OnOff:
            return TCardType::ctBoolean;
        case TValueKind::Text:
            break;
        }
        return TCardType::ctDefault;
    };
    FCardManager.RegisterProduct(ProductKey);
    // Every catalogue value is added as a visible card under its catalogue title, icon, default,
    // unit and group.
    for (const TDisplayedValue& value : DisplayedValues())
        FCardManager.AddCardToProduct(
            ProductKey, QString::fromUtf8(value.Title), QString::fromUtf8(value.Icon),
            kind(value.Kind), QString::fromUtf8(value.Default), QString::fromUtf8(value.Unit), true,
            QString::fromUtf8(value.Group));
    SetProduct(ProductKey);
}

void TMainPage::SetProduct(const QString& AProductName) {
    FCardManager.SetCurrentProduct(AProductName);
    UpdateDisplayMode();
}

void TMainPage::BuildCards() {
    // The old tiles are deleted before FCards and FTiles are cleared, so neither list is left
    // pointing at a deleted card.
    qDeleteAll(FGridLayout->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    FCards.clear();
    FTiles.fill(nullptr);
    // With no current product the grid stays empty and ArrangeCards is not called.
    const TProductConfig* product = FCardManager.GetCurrentProductConfig();
    if (!product)
        return;
    for (const TCardConfigItem& entry : product->CardConfigs()) {
        // Entries marked invisible get no card and so no tile, and the set and onOff helpers in
        // RefreshCards skip them.
        if (!entry.Visible)
            continue;
        auto* card = new TStatusCard(FGridLayout);
        card->resize(CardWidth, CardHeight);
        card->SetTitle(entry.Title);
        card->SetIcon(entry.Icon);
        card->SetCardType(entry.CardType);
        // The catalogue's default is no reading: the tile waits for the heater's.
        card->ShowNoValue();
        FCards.append(card);
        // A card whose title matches no catalogue value is still shown but is never filled from a
        // packet.
        if (const std::optional<TValueId> value = ValueByTitle(entry.Title))
            FTiles[static_cast<std::size_t>(*value)] = card;
    }
    // A tile is found by its catalogue title, which stays its name when the live title changes.
    for (TStatusCard* card : FCards)
        card->setObjectName(card->Title());
    ArrangeCards();
}

int TMainPage::CalcCardColumns(int AWidth) {
    // The whole part, truncated toward zero as the division of a negative width would be.
    const int columns = static_cast<int>((AWidth - CardGap) / static_cast<double>(CardPitchX));
    return std::clamp(columns, 1, MaxCardColumns);
}

void TMainPage::ArrangeCards() {
    // An empty grid keeps its last size and skips the content layout.
    if (FCards.isEmpty())
        return;
    // 40 pixels are held back from the scroll box width, room for the padding and a scroll bar.
    const int columns = CalcCardColumns(FScrollBox->width() - 40);
    // Rows are rounded up: 19 tiles in 4 columns give (19 + 3) / 4 = 5 rows.
    const int rows = (static_cast<int>(FCards.size()) + columns - 1) / columns;
    // The last row's tiles reach 8 below the pitch; the layout takes them in so none is cut off.
    FGridLayout->resize(CardPitchX * columns - CardGap, CardPitchY * rows - CardGap + CardGap);
    // Tiles fill row by row: with 4 columns, tile 5 goes to x = 228, y = 108 + 8 = 116.
    for (int i = 0; i < FCards.size(); ++i)
        FCards[i]->move((i % columns) * CardPitchX, (i / columns) * CardPitchY + CardGap);
    LayoutScrollContent();
}

void TMainPage::LayoutScrollContent() {
    const QSize viewport = FScrollBox->viewport()->size();
    // The journal fills the viewport exactly; the grid's content may grow past the viewport by ten
    // pixels of padding on each side, which makes the scroll box scroll.
    if (FGridLayout->isHidden()) {
        FScrollContent->resize(viewport);
    } else {
        const QSize needed = FGridLayout->size() + QSize(2 * ViewPadding, 2 * ViewPadding);
        FScrollContent->resize(viewport.expandedTo(needed));
    }
    const QSize content = FScrollContent->size();
    // The grid is centred horizontally; vertically it is centred but kept at least ten pixels from
    // the top.
    FGridLayout->move((content.width() - FGridLayout->width()) / 2,
                      std::max(ViewPadding, (content.height() - FGridLayout->height()) / 2));
    // The journal is sized to the viewport whether shown or not, so it is ready when the mode
    // switches.
    FTableLayout->setGeometry(QRect(QPoint(0, 0), viewport));
}

void TMainPage::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // The journal's column widths are fitted only while it is visible.
    ArrangeCards();
    if (!FTableLayout->isHidden())
        FTableLayout->FitColumns();
}

bool TMainPage::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The resize is passed on unfiltered, so the viewport still handles it itself.
    if (AWatched == FScrollBox->viewport() && AEvent->type() == QEvent::Resize)
        ArrangeCards();
    return QWidget::eventFilter(AWatched, AEvent);
}

void TMainPage::UpdateDisplayMode() {
    // Without a form or a mode the current view stays as it is, which at construction means both
    // views stay hidden.
    const std::optional<TDisplayMode> mode = FForm ? FForm->DisplayMode() : std::nullopt;
    if (!mode)
        return;
    switch (*mode) {
    case TDisplayMode::dmJournal:
        FGridLayout->hide();
        FTableLayout->show();
        break;
    case TDisplayMode::dmTiles:
        FGridLayout->show();
        FTableLayout->hide();
        break;
    }
    LayoutScrollContent();
    UpdateButtonsState();
}

void TMainPage::UpdateButtonsState() {
    // When neither view is shown, the whole button bar is hidden.
    const bool viewShown = !FGridLayout->isHidden() || !FTableLayout->isHidden();
    FSaveButtonsLayout->setVisible(viewShown);
    for (QPushButton* button :
         {FSaveButton, FSaveAsButton, FClearTableButton, FStartStopDataExchangerButton,
          FStartStopButton, FStartStopWaterPumpButton, FRemoveLockButton})
        button->setVisible(viewShown);

    const TLogging* log = FRecording.Log();
    const QString lastPath = log ? log->LastUsedPath() : QString();
    // The tooltips are set in order and the last applicable one wins: a running recording replaces
    // this hint, and a row error replaces both.
    FSaveButton->setToolTip(lastPath.isEmpty()
                                ? QStringLiteral("Сохранить лог (Ctrl+S)")
                                : QStringLiteral("Сохранить лог в последний использованный путь "
                                                 "(Ctrl+S)\r\nПуть: ") +
                                      lastPath);
    // While a recording is active, both save captions turn red.
    const bool active = FRecording.IsActive();
    const TAlphaColor caption = active ? TColorNames::Red : TColorNames::DarkGrey;
    StyleButton(FSaveButton, 20, caption);
    StyleButton(FSaveAsButton, 20, caption);
    if (active && log)
        FSaveButton->setToolTip(
            QStringLiteral("Сохранить лог (Ctrl+S)\r\n") +
            (lastPath.isEmpty() ? QString() : QStringLiteral("Путь: ") + lastPath));
    // A recording whose rows cannot be written says so on its button until one is written again.
    if (!FRecording.RowError().isEmpty()) {
        StyleButton(FSaveButton, 20, TColorNames::Orange);
        FSaveButton->setToolTip(QStringLiteral("Строка лога не записана: ") +
                                FRecording.RowError());
    }
}

void TMainPage::UpdateControlButtons() {
    const bool open = FSession.Connected();
    const std::optional<TSession::TCommand> pending = FSession.PendingCommand();
    for (QPushButton* button : {FStartStopDataExchangerButton, FStartStopButton,
                                FStartStopWaterPumpButton, FRemoveLockButton}) {
        // A button is enabled only while the session is connected, and not while its own command
        // awaits confirmation; other buttons stay usable meanwhile.
        button->setEnabled(open && (!pending || CommandButton(*pending) != button));
        // A watched heater belongs to its bench: the buttons say why they do not work.
        button->setToolTip(FSession.IsWatching() ? WatchOnlyHint
                                                 : button->property(OwnToolTip).toString());
    }
    using enum TSession::TCommand;
    // The data-exchange button offers the opposite of the current state: Resume while paused,
    // Pause otherwise.
    FStartStopDataExchangerButton->setText(Caption(FSession.IsPaused() ? Resume : Pause));
    // The three command captions are reset on every call, so a pending mark disappears as soon as
    // the command is no longer pending.
    for (const TSession::TCommand command : {StartStop, Pump, RemoveLock})
        CommandButton(command)->setText(Caption(command));
    // A command the heater has not confirmed yet says so on its button, which waits.
    if (pending)
        CommandButton(*pending)->setText(QStringLiteral("⏳ ") + TSession::CommandName(*pending));
}

QPushButton* TMainPage::CommandButton(TSession::TCommand ACommand) const {
    switch (ACommand) {
    case TSession::TCommand::StartStop:
        return FStartStopButton;
    case TSession::TCommand::Pump:
        return FStartStopWaterPumpButton;
    case TSession::TCommand::RemoveLock:
        return FRemoveLockButton;
    // Pause and Resume both fall through to the data-exchange button, which carries either
    // caption.
    case TSession::TCommand::Pause:
    case TSession::TCommand::Resume:
        break;
    }
    return FStartStopDataExchangerButton;
}

// What a command's button says: the command's name after its sign.
QString TMainPage::Caption(TSession::TCommand ACommand) {
    // Pause and Resume carry their own signs; every other command gets a round button sign.
    switch (ACommand) {
    case TSession::TCommand::Pause:
        return QStringLiteral("⏹ ") + TSession::CommandName(ACommand);
    case TSession::TCommand::Resume:
        return QStringLiteral("▶ ") + TSession::CommandName(ACommand);
    case TSession::TCommand::StartStop:
    case TSession::TCommand::Pump:
    case TSession::TCommand::RemoveLock:
        break;
    }
    return QStringLiteral("🔘 ") + TSession::CommandName(ACommand);
}

void TMainPage::ShowNoValues() {
    for (TStatusCard* card : FCards) {
        card->ShowNoValue();
        card->SetDimmed(false);
    }
    // RefreshCards puts the software date into the Version title; here the catalogue title comes
    // back.
    if (TStatusCard* version = Tile(TValueId::Version))
        version->SetTitle(QString::fromUtf8(DisplayedValue(TValueId::Version).Title));
    // With the counter and the remembered code reset, the next packet's fault code is shown fresh
    // and its ten-packet wait starts over.
    FUpdateCounter = 0;
    FShownFaultCode.reset();
    if (FInfoPanel)
        FInfoPanel->hide();
}

void TMainPage::ShowStale(bool AStale) {
    for (TStatusCard* card : FCards)
        card->SetDimmed(AStale);
}

void TMainPage::StartStopClick() {
    FSession.StartStop();
}

void TMainPage::PumpClick() {
    FSession.PumpStartStop();
}

void TMainPage::RemoveLockClick() {
    FSession.RemoveLock();
}

void TMainPage::DataExchangeClick() {
    // One button toggles both ways, reading the session's current pause state.
    FSession.SetPaused(!FSession.IsPaused());
}

// The session has named the product; the panel shows it with the next packet's values.
void TMainPage::UpdateProductInfo() {
    UpdateInfoPanel();
}

void TMainPage::UpdateCardValues(const TDeviceLogRecord& ARecord) {
    // Packets that arrive while the session is not streaming touch neither the tiles nor the
    // journal.
    if (!FSession.IsStreaming())
        return;
    // Before the refresh, so that the recording's first row is this packet's.
    if (!FTableLayout->isHidden() && !FRecording.Exists())
        FRecording.Start();
    RefreshCards(ARecord);
    UpdateInfoPanel();
    FTableLayout->AddRecord(ARecord);
}

void TMainPage::UpdateInfoPanel() {
    // The panel is filled only while streaming, and only when the session has params or is
    // watching a heater.
    if (!FInfoPanel || !FSession.IsStreaming() || (!FSession.Params() && !FSession.IsWatching()))
        return;
    FInfoPanel->ShowDevice(FSession.Product().Name, FSession.Version(), FSession.DateVersion(),
                           FSession.SerialNumber());
}

// Every value comes from the packet's record, the device's identity from the session: a heater
// watched on the plant's broker is shown as a local one is.
void TMainPage::RefreshCards(const TDeviceLogRecord& ARecord) {
    // The display mode is read again on each packet, so a mode changed in the form takes effect
    // with the next packet.
    UpdateDisplayMode();
    const auto set = [this](TValueId AValue, const QString& AText) {
        if (TStatusCard* tile = Tile(AValue))
            tile->SetValue(AText);
    };
    // Numbers are shown as whole values followed by their unit: 120 with " сек." reads "120 сек.".
    const auto number = [&](TValueId AValue, std::int32_t ANumber, const QString& ASuffix = {}) {
        set(AValue, QString::number(ANumber) + ASuffix);
    };
    const auto onOff = [this](TValueId AValue, bool AOn) {
        if (TStatusCard* tile = Tile(AValue))
            tile->UpdateValue(OnOff(AOn), AOn);
    };
    using enum TValueId;
    set(Product, FSession.Product().Name);
    set(Version, FSession.Version());
    if (TStatusCard* tile = Tile(Version))
        tile->SetTitle(QStringLiteral("Версия ПО. Дата ввода \r\n") + FSession.DateVersion());
    set(SerialNumber, FSession.SerialNumber());
    set(OperatingState, ARecord.OperatingState);
    number(Stage, ARecord.Stage);
    number(Mode, ARecord.Mode);
    number(WorkTime, ARecord.WorkOperationTime, QStringLiteral(" сек."));
    number(ModeTime, ARecord.ModeOperationTime, QStringLiteral(" сек."));
    // A key or device counts as on only when its state equals 1; the ignition unit counts as on
    // for any positive percentage.
    onOff(StartKey, ARecord.KeyHeaterState == 1);
    onOff(PumpKey, ARecord.KeyPumpState == 1);
    onOff(EconomyKey, ARecord.EconomyState == 1);
    onOff(AdditionalHeatingKey, ARecord.EngineState == 1);
    number(FanSetPoint, ARecord.FanSpeedSetPoint, QStringLiteral(" об./с"));
    number(FanSpeed, ARecord.FanSpeed, QStringLiteral(" об./с"));
    onOff(IgnitionUnit, ARecord.SparkPlugPercentage > 0);
    onOff(FuelValve, ARecord.FuelValveState == 1);
    onOff(Pump, ARecord.PumpState == 1);
    onOff(HeatingElement, ARecord.TEHState == 1);
    number(FlameIndicator, ARecord.FlameTemperature, QStringLiteral(" ед."));
    number(LiquidTemperature, ARecord.LiquidTemperature, QStringLiteral(" °C"));
    number(OverheatTemperature, ARecord.OverheatTemperature, QStringLiteral(" °C"));
    number(PlateTemperature, ARecord.PlateTemperature, QStringLiteral(" °C"));
    set(Voltage, SessionRecord::VoltageText(ARecord.Voltage) + QStringLiteral(" В"));
    // Any flame value of 1 or more reads as present; zero or negative reads as absent.
    const bool flame = ARecord.FlameExists >= 1;
    if (TStatusCard* tile = Tile(Flame))
        tile->UpdateValue(flame ? QStringLiteral("ЕСТЬ") : QStringLiteral("НЕТ"), flame);
    RefreshFaultCard(ARecord.ErrorCode);
}

void TMainPage::RefreshFaultCard(std::int32_t AErrorCode) {
    // With no Faults tile, neither the tile nor the status line is updated, and the counter does
    // not advance.
    TStatusCard* card = Tile(TValueId::Faults);
    if (!card)
        return;
    // A new code is shown as it came; its explanation, once shown, stays while the code does.
    if (FShownFaultCode != AErrorCode) {
        FShownFaultCode = AErrorCode;
        card->SetValue(QString::number(AErrorCode));
    }
    // The counter is not reset when the code changes, so a new code's first explanation may come
    // sooner than ten packets.
    ++FUpdateCounter;
    QLabel* statusLabel = FForm ? FForm->ProgramStatusLabel() : nullptr;

    if (AErrorCode != 0) {
        card->SetStatus(false);
        // A nonzero code marks the tile bad at once, but its description and the status report
        // come only every tenth packet: on counter values 10, 20 and so on.
        if (FUpdateCounter < 10)
            return;
        FUpdateCounter = 0;
        const TErrorInfo info = GetErrorInfo(AErrorCode);
        card->SetValue(
            QStringLiteral("Код %1: %2").arg(QString::number(info.Code), info.Description));
        Report(QStringLiteral(" Ошибка %1: %2").arg(QString::number(info.Code), info.Description),
               TColorNames::Red);
        if (statusLabel)
            statusLabel->setToolTip(QStringLiteral("Описание: %1\r\nПричина: %2\r\nРешение: %3")
                                        .arg(info.Description, info.Comment, info.Solution));
        return;
    }
    // A zero code leaves the bare 0 on the tile until the tenth packet, then shows the no-faults
    // text, marks the tile good and clears the status tooltip.
    if (FUpdateCounter < 10)
        return;
    FUpdateCounter = 0;
    card->SetValue(QStringLiteral("ОТСУТСТВУЮТ"));
    card->SetStatus(true);
    Report(QStringLiteral(" Ошибок не обнаружено"), TColorNames::Green);
    if (statusLabel)
        statusLabel->setToolTip(QString());
}

void TMainPage::ClearTableClick() {
    // Only the journal's rows are removed; a running recording keeps its rows.
    FTableLayout->Clear();
}

void TMainPage::RecordingStarted() {
    FOpenFolderButton->hide();
    UpdateRecordingLine();
    // Saving becomes possible only once a recording exists.
    FSaveButton->setEnabled(true);
    FSaveAsButton->setEnabled(true);
    UpdateButtonsState();
    Report(QStringLiteral(" Запись лога начата"), TColorNames::Green);
}

void TMainPage::RecordingFinished() {
    FSaveButton->setEnabled(false);
    FSaveAsButton->setEnabled(false);
    UpdateButtonsState();
    UpdateRecordingLine();
    const QString file = QDir::toNativeSeparators(FRecording.LastSavedFile());
    // The folder button appears only when a saved file's path is known; its tooltip shows that
    // folder.
    FOpenFolderButton->setVisible(!file.isEmpty());
    FOpenFolderButton->setToolTip(QFileInfo(file).absolutePath());
    Report(QStringLiteral(" Лог сохранен: %1. Готов к новой записи.").arg(file),
           TColorNames::Green);
}

// The recording goes on trying every second; the engineer is told once, here and on the button.
void TMainPage::ShowRowFailure(const QString& AReason) {
    UpdateButtonsState();
    // This and the button's restyling are done each time RowFailed arrives.
    Report(QStringLiteral("Строка лога не записана: ") + AReason, TStatusColors::Error);
}

void TMainPage::QuickSaveClick() {
    // With no recording there is nothing to save, and the recording is not paused.
    if (!FRecording.Exists())
        return;
    // The recording is paused before saving; the dialog path resumes it if the engineer cancels.
    FRecording.Pause();
    const std::optional<QString> failure = FRecording.SaveToLastUsedPath();
    // An empty optional returns here with nothing reported. Any failure, even one without reason
    // text, goes on to the dialog.
    if (!failure)
        return;
    // The dialog offers another place; the engineer should know why this one failed.
    if (!failure->isEmpty())
        Report(QStringLiteral(" Не удалось сохранить лог: ") + *failure, TColorNames::Orange);
    ShowSaveDialog();
}

void TMainPage::SaveAsClick() {
    if (!FRecording.Exists())
        return;
    FRecording.Pause();
    ShowSaveDialog();
}

void TMainPage::ShowSaveDialog() {
    const TLogging* log = FRecording.Log();
    // The flag stops a second dialog from opening before Run returns; a recording without a log
    // opens no dialog.
    if (FSaveDialogOpen || !log)
        return;
    // The dialog is made once and reused, so this connection is made only once.
    if (!FSaveDialogForm) {
        FSaveDialogForm = std::make_unique<TSaveDialogForm>();
        connect(FSaveDialogForm.get(), &TSaveDialogForm::SaveRequested, this,
                [this](const QString& APath, const QString& AComment, bool AReplace) {
                    // A refused save keeps the dialog open with the reason; a save that succeeds
                    // closes it as accepted.
                    if (const std::optional<QString> refusal =
                            FRecording.SaveAs(APath, AComment, AReplace))
                        FSaveDialogForm->Refuse(*refusal);
                    else
                        FSaveDialogForm->accept();
                });
    }
    FSaveDialogOpen = true;
    // The dialog is filled with the recording's suggested path and the log's comment, last path
    // and file name.
    FSaveDialogForm->Prepare(FRecording.SuggestedPath(), log->GetComment(), log->LastUsedPath(),
                             log->FileName());
    const bool saved = FSaveDialogForm->Run() == QDialog::Accepted;
    FSaveDialogOpen = false;
    // A saved log, or a recording that no longer exists, ends here; only a cancelled dialog over a
    // live recording resumes it.
    if (saved || !FRecording.Exists())
        return;
    FRecording.Resume();
    Report(QStringLiteral(" Запись лога продолжена"), TColorNames::Green);
}
