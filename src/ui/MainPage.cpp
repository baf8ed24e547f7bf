/*
 * Builds and drives the device page: a bar of save and command buttons above a scroll area that
 * shows either the tiles or the journal table, as the settings' display mode chooses. Each refresh
 * from the exchanger fills the tiles, the sidebar's information panel and a new journal row from
 * the latest parameters. It also starts a recording the first time that happens with the journal
 * shown. A timer writes the recording from the same parameters once a second and copies it to a
 * recovery file as it grows, until a save ends it. A saved log can take the live journal's place
 * in the table, while the live rows keep arriving unseen until the replay ends.
 */
#include "MainPage.h"

#include "ErrorCodesDevice.h"
#include "LogJournalModel.h"
#include "MainForm.h"
#include "SaveDialog.h"
#include "SessionRecord.h"
#include "StyleColors.h"
#include "Utilities.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {
constexpr int CardWidth = 220;
constexpr int CardHeight = 100;
// Each pitch is the tile size plus CardGap: 220 + 8 = 228 across, 100 + 8 = 108 down.
constexpr int CardPitchX = 228;
constexpr int CardPitchY = 108;
constexpr int CardGap = 8;
// CalcCardColumns never goes past this, however wide the view.
constexpr int MaxCardColumns = 6;
constexpr int ViewPadding = 10;
// Buttons are ButtonBarHeight − ButtonBottomMargin = 46 pixels tall, so their shadow stays inside
// the 50-pixel bar.
constexpr int ButtonBarHeight = 50;
constexpr int ButtonBottomMargin = 4;                 // shadow softness × 2 + distance, rounded
constexpr TAlphaColor ShadowColor = 0xFF6A5ACD;       // slate blue
constexpr TAlphaColor ClearTableTint = 0xFF87CEFA;    // light sky blue
constexpr TAlphaColor InfoTextColor = 0xFF00008B;     // navy
constexpr TAlphaColor ReplayBannerColor = 0xFFFFF3C4; // pale amber: not the live session
// The recording timer's period, so the log gains at most one line a second.
constexpr int SaveLogsIntervalMs = 1000;
// Each journal column's width before any measured width is applied.
constexpr int InitialColumnWidth = 120;
// How far above its end the journal may stand and still count as following the newest row.
constexpr int BottomTolerance = 5;

// Positions of the tiles in the catalogue; the live display writes them by position.
enum TCardIndex {
    ciProduct,
    ciVersion,
    ciSerialNumber,
    ciOperatingState,
    ciStage,
    ciMode,
    ciWorkTime,
    ciModeTime,
    ciStartKey,
    ciPumpKey,
    ciEconomyKey,
    ciAdditionalHeatingKey,
    ciFanSetPoint,
    ciFanSpeed,
    ciIgnitionUnit,
    ciFuelValve,
    ciPump,
    ciHeatingElement,
    ciFlameIndicator,
    ciLiquidTemperature,
    ciOverheatTemperature,
    ciPlateTemperature,
    ciVoltage,
    ciFlame,
    ciFaults,
    // ciCount is the number of catalogue entries. RefreshCards writes tiles by these indexes only
    // when at least that many were built.
    ciCount
};

// The captions of the boolean tiles, chosen by OnOff.
const QString On = QStringLiteral("ВКЛ");
const QString Off = QStringLiteral("ВЫКЛ");

// The flat look of the button bar: no background of its own, a bold caption.
void StyleButton(QPushButton* AButton, int APixelSize, TAlphaColor ACaptionColor,
                 TAlphaColor AHoverTint = TColorNames::LightGrey) {
    QFont font = AButton->font();
    font.setPixelSize(APixelSize);
    font.setBold(true);
    AButton->setFont(font);
    // The hover tint is drawn at 35% opacity, so the caption stays readable over it.
    QColor hover = QColor::fromRgba(AHoverTint);
    hover.setAlphaF(0.35);
    const QString style =
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; }"
                       "QPushButton:hover { background: %2; border-radius: 6px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(ColorName(ACaptionColor), hover.name(QColor::HexArgb),
                 ColorName(TColorNames::LightGrey));
    // A new style sheet re-polishes the button: only when the look really changes.
    if (AButton->styleSheet() != style)
        AButton->setStyleSheet(style);
}

// Widens AButton where its caption in this machine's fonts needs more than its design width.
void FitCaption(QPushButton* AButton, const QString& ACaption) {
    // 8 pixels beyond the text leave room around the caption. For example, a caption 210 pixels
    // wide on a 200-pixel button makes it 218 wide, and a narrower one leaves the width alone.
    const int needed = AButton->fontMetrics().horizontalAdvance(ACaption) + 8;
    if (needed > AButton->width())
        AButton->setFixedWidth(needed);
}

void AddShadow(QPushButton* AButton) {
    // A slate-blue shadow 3 pixels below the button, with the button as its parent;
    // setGraphicsEffect hands it to the button.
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

// Tiles that describe the device rather than its run have no journal column.
bool HasJournalColumn(const QString& ATitle) {
    // The titles are compared exactly, so these three must match the catalogue's titles in
    // RegisterProductCards.
    return ATitle != QStringLiteral("Изделие") && ATitle != QStringLiteral("Версия ПО") &&
           ATitle != QStringLiteral("Серийный номер");
}

// Suspends a widget's painting for a scope and then puts it back as it was.
class TUpdatesSuspended {
public:
    // Keeps the earlier state, so a suspension nested in another gives back "off" and does not
    // turn painting on early.
    explicit TUpdatesSuspended(QWidget* AWidget)
        : FWidget(AWidget), FWereEnabled(AWidget->updatesEnabled()) {
        FWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(FWereEnabled); }

    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* FWidget;
    bool FWereEnabled;
};
} // namespace

// The constructor makes no exchanger; UpdateSourceRepository does that, so Port and Rate go unused
// here.
TMainPage::TMainPage(QWidget* AOwner, const QString& Port, std::int32_t Rate) : QWidget(AOwner) {
    Q_UNUSED(Port);
    Q_UNUSED(Rate);
    setObjectName(QStringLiteral("MainPage"));

    FMainLayout = new QWidget(this);
    FMainLayout->setObjectName(QStringLiteral("FMainLayout"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(FMainLayout);
    auto* mainLayout = new QVBoxLayout(FMainLayout);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // The bar goes into the main layout before the scroll box, so it sits above it.
    CreateTopButtons();

    FScrollBox = new QScrollArea(FMainLayout);
    FScrollBox->setObjectName(QStringLiteral("FScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    // Not widget-resizable: LayoutScrollContent sets the content's size, so tiles can push it past
    // the viewport and scroll.
    FScrollBox->setWidgetResizable(false);
    // The viewport's own resize: by then the scroll box has laid it out.
    FScrollBox->viewport()->installEventFilter(this);
    mainLayout->addWidget(FScrollBox, 1);
    FScrollContent = new QWidget;
    FScrollBox->setWidget(FScrollContent);

    // Both views are children of the one scroll content and start hidden; UpdateDisplayMode shows
    // one of them.
    FGridLayout = new QWidget(FScrollContent);
    FGridLayout->setObjectName(QStringLiteral("FGridLayout"));
    FGridLayout->hide();

    FTableLayout = new QWidget(FScrollContent);
    FTableLayout->setObjectName(QStringLiteral("FTableLayout"));
    auto* tableLayout = new QVBoxLayout(FTableLayout);
    tableLayout->setContentsMargins(ViewPadding, ViewPadding, ViewPadding, ViewPadding);
    tableLayout->setSpacing(0);
    FTableLayout->hide();

    // The banner joins the table layout before the grid, so it sits above the table. The info
    // panel needs the installed window's sidebar and is skipped without one.
    CreateInfoPanel();
    CreateReplayBanner();
    CreateTableGrid();
    RegisterProductCards();

    FSaveLogsTimer = new QTimer(this);
    FSaveLogsTimer->setObjectName(QStringLiteral("FSaveLogsTimer"));
    FSaveLogsTimer->setInterval(SaveLogsIntervalMs);
    connect(FSaveLogsTimer, &QTimer::timeout, this, &TMainPage::SaveLogsTimerTick);

    // The catalogue was registered above, before BuildCards and SetupTable read it.
    // UpdateDisplayMode runs first, so LayoutScrollContent knows which view is shown.
    UpdateDisplayMode();
    BuildCards();
    SetupTable();
    UpdateInfoPanel();
    // The first appended row measures the widths again; until then clearing applies none.
    FMaxColumnWidths.clear();
}

// An unsaved recording is dropped: saving is the engineer's act.
TMainPage::~TMainPage() {
    // The timer is stopped first, so no tick writes into a log being released. Each release is
    // wrapped on its own, so a throw from one neither skips the rest nor leaves the destructor,
    // which would end the program.
    FSaveLogsTimer->stop();
    StopLogging();
    try {
        FLog.reset();
    } catch (...) {
    }
    try {
        FSaveDialogForm.reset();
    } catch (...) {
    }
    try {
        Repository.reset();
    } catch (...) {
    }
}

void TMainPage::CreateTopButtons() {
    // The container sits in a margins widget that adds 10 pixels left, top and right.
    // FMainLayout's layout is the QVBoxLayout made in the constructor, hence the cast.
    FTopButtonsContainer = new QWidget(FMainLayout);
    FTopButtonsContainer->setObjectName(QStringLiteral("FTopButtonsContainer"));
    FTopButtonsContainer->setFixedHeight(ButtonBarHeight);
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

    FClearTableButton = CreateCommandButton(FTopButtonsContainer,
                                            QStringLiteral("🧹 Очистить таблицу"),
                                            160, &TMainPage::ClearTableClick);
    StyleButton(FClearTableButton, 14, TColorNames::DarkGrey, ClearTableTint);
    FStartStopDataExchangerButton = CreateCommandButton(
        FTopButtonsContainer, QStringLiteral("⏹ Остановить обмен данными"),
        200, &TMainPage::DataExchangeClick);
    // Sized for the longer caption it switches to, so pausing the exchange does not make the
    // button grow.
    FitCaption(FStartStopDataExchangerButton, QStringLiteral("▶ Возобновить обмен данными"));
    FStartStopButton =
        CreateCommandButton(FTopButtonsContainer, QStringLiteral("🔘 Пуск/Стоп изделия"), 160,
                            &TMainPage::ControlButtonClick);
    FStartStopWaterPumpButton =
        CreateCommandButton(FTopButtonsContainer, QStringLiteral("🔘 Пуск/Стоп помпы"), 160,
                            &TMainPage::ControlButtonClick);
    FRemoveLockButton =
        CreateCommandButton(FTopButtonsContainer, QStringLiteral("🔘 Снять блокировку"), 160,
                            &TMainPage::ControlButtonClick);

    const std::pair<QPushButton*, const char*> named[] = {
        {FClearTableButton, "FClearTableButton"},
        {FStartStopDataExchangerButton, "FStartStopDataExchangerButton"},
        {FStartStopButton, "FStartStopButton"},
        {FStartStopWaterPumpButton, "FStartStopWaterPumpButton"},
        {FRemoveLockButton, "FRemoveLockButton"}};
    // Every button starts hidden; UpdateButtonsState shows them together with a view.
    for (const auto& [button, name] : named) {
        button->setObjectName(QLatin1String(name));
        button->hide();
        bar->addSpacing(10);
        bar->addWidget(button);
    }
    // ControlButtonClick switches on Tag: 0, 1 and 2 belong to the three device buttons. The other
    // two buttons are wired to their own handlers.
    FClearTableButton->setProperty("Tag", 5);
    FStartStopDataExchangerButton->setProperty("Tag", 3);
    FStartStopButton->setProperty("Tag", 0);
    FStartStopWaterPumpButton->setProperty("Tag", 1);
    FRemoveLockButton->setProperty("Tag", 2);
    bar->addStretch(1);
}

void TMainPage::CreateSaveButtons() {
    FSaveButtonsLayout = new QWidget(FTopButtonsContainer);
    FSaveButtonsLayout->setObjectName(QStringLiteral("FSaveButtonsLayout"));
    // 90 = two 40-pixel buttons plus the 10-pixel gap between them.
    FSaveButtonsLayout->setFixedWidth(90);
    auto* layout = new QHBoxLayout(FSaveButtonsLayout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSaveButton = new QPushButton(QStringLiteral("💾"), FSaveButtonsLayout);
    FSaveButton->setObjectName(QStringLiteral("FSaveButton"));
    FSaveButton->setToolTip(QStringLiteral("Сохранить лог"));
    FSaveAsButton = new QPushButton(QStringLiteral("📁"), FSaveButtonsLayout);
    FSaveAsButton->setObjectName(QStringLiteral("FSaveAsButton"));
    FSaveAsButton->setToolTip(QStringLiteral("Сохранить лог с выбором пути и комментария"));
    for (QPushButton* button : {FSaveButton, FSaveAsButton}) {
        button->setFixedSize(40, ButtonBarHeight - ButtonBottomMargin);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        StyleButton(button, 20, TColorNames::DarkGrey);
        AddShadow(button);
        // They stay disabled until StartLogging makes a log to save.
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

// A null AClick leaves the button unconnected.
QPushButton* TMainPage::CreateCommandButton(QWidget* AParent, const QString& ACaption, int AWidth,
                                            void (TMainPage::*AClick)()) {
    auto* button = new QPushButton(ACaption, AParent);
    button->setFixedSize(AWidth, ButtonBarHeight - ButtonBottomMargin);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    StyleButton(button, 14, TColorNames::DarkGrey);
    FitCaption(button, ACaption);
    AddShadow(button);
    if (AClick)
        connect(button, &QPushButton::clicked, this, AClick);
    return button;
}

void TMainPage::CreateInfoPanel() {
    // The panel lives in the installed window's sidebar, not on this page. Without a window or
    // sidebar it is never made, and UpdateInfoPanel then skips it.
    IMainForm* form = MainForm();
    QWidget* sidebar = form ? form->SidebarBackground() : nullptr;
    if (!sidebar)
        return;

    FInfoPanel = new QWidget(sidebar);
    FInfoPanel->setObjectName(QStringLiteral("FInfoPanel"));
    FInfoPanel->setFixedHeight(160);
    FInfoPanel->hide();
    auto* background = new QLabel(FInfoPanel);
    background->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 5px;")
                                  .arg(ColorName(TColorNames::LightGrey)));
    auto* backgroundLayout = new QVBoxLayout(FInfoPanel);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addWidget(background);
    auto* inner = new QVBoxLayout(background);
    inner->setContentsMargins(10, 5, 10, 5);
    inner->setSpacing(0);

    // The new label is assigned through the reference, so each member field is set as it is made.
    const auto makeLabel = [&](QLabel*& ALabel, const char* AName, const QString& AText,
                               int AHeight, int APixelSize, bool ABold) {
        ALabel = new QLabel(AText, background);
        ALabel->setObjectName(QLatin1String(AName));
        ALabel->setFixedHeight(AHeight);
        ALabel->setWordWrap(true);
        ALabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ALabel->setStyleSheet(
            QStringLiteral("background: transparent; color: %1; font-size: %2px; %3")
                .arg(ColorName(InfoTextColor))
                .arg(APixelSize)
                .arg(ABold ? QStringLiteral("font-weight: bold;") : QString()));
    };
    makeLabel(FSerialNumberLabel, "FSerialNumberLabel", QStringLiteral("Серийный номер: "), 50, 12,
              false);
    makeLabel(FDateVersionLabel, "FDateVersionLabel", QStringLiteral("Дата ввода ПО: "), 50, 12,
              false);
    makeLabel(FVersionLabel, "FVersionLabel", QStringLiteral("Версия ПО: "), 25, 12, false);
    makeLabel(FProductNameLabel, "FProductNameLabel", QStringLiteral("Изделие: "), 25, 14, true);
    // Stacked from the top in the reverse of their creation, the newest above.
    for (QLabel* label : {FProductNameLabel, FVersionLabel, FDateVersionLabel, FSerialNumberLabel})
        inner->addWidget(label);
    inner->addStretch(1);

    // The panel joins the sidebar's box layout when there is one. Otherwise it is placed 170
    // pixels above the sidebar's bottom at the sidebar's present size, and later resizes do not
    // move it.
    if (auto* column = qobject_cast<QBoxLayout*>(sidebar->layout())) {
        column->addWidget(FInfoPanel);
        column->addSpacing(10);
    } else {
        FInfoPanel->setGeometry(0, sidebar->height() - 170, sidebar->width(), 160);
    }
}

// The entries must follow TCardIndex, because RefreshCards writes each tile by its index.
void TMainPage::RegisterProductCards() {
    struct TEntry {
        const char* Title;
        const char* Icon;
        TCardType Kind;
        const char* Default;
        const char* Unit;
        const char* Group;
    };
    using enum TCardType;
    static const TEntry entries[ciCount] = {
        {"Изделие", "\u2699\uFE0F", ctDefault, "", "", ""},
        {"Версия ПО", "\u2699\uFE0F", ctDefault, "", "", ""},
        {"Серийный номер", "\u2699\uFE0F", ctDefault, "", "", ""},
        {"Режим работы", "\u2699\uFE0F", ctDefault, "", "", ""},
        {"Стадия", "🌡", ctNumeric, "0", "", ""},
        {"Режим", "🌡", ctNumeric, "0", "", ""},
        {"Вр. работы", "🌡", ctNumeric, "0", "с", ""},
        {"Вр. на режиме", "🌡", ctNumeric, "0", "с", ""},
        {"Кн. пуск", "🔘", ctBoolean, "ВЫКЛ", "", "Управление"},
        {"Кн. помпа", "💧", ctBoolean, "ВЫКЛ", "", "Управление"},
        {"Кн. эко. реж.", "🔋", ctBoolean, "ВЫКЛ", "", "Управление"},
        {"Кн. реж. догр.", "♨", ctBoolean, "ВЫКЛ", "", "Управление"},
        {"Об. зад.", "🎚", ctNumeric, "1500", "об/с", "Значение исполнительного элемента"},
        {"Об. изм.", "📏", ctNumeric, "1485", "об/с", "Значение исполнительного элемента"},
        {"Блок розж.", "🔥", ctBoolean, "ВКЛ", "", "Состояние исполнительного элемента"},
        {"Топл. кл.", "⛽", ctBoolean, "ВКЛ", "", "Состояние исполнительного элемента"},
        {"Помпа", "🔧", ctBoolean, "ВКЛ", "", "Состояние исполнительного элемента"},
        {"ТЭН", "🔌", ctBoolean, "ВКЛ", "", "Состояние исполнительного элемента"},
        {"Индик. плам.", "📊", ctNumeric, "1024", "ед.", "Значение датчика"},
        {"Темп. жидк.", "🌡", ctNumeric, "75", "°C", "Значение датчика"},
        {"Темп. перег.", "🌡", ctNumeric, "85", "°C", "Значение датчика"},
        {"Темп. платы", "🌡", ctNumeric, "45", "°C", "Значение датчика"},
        {"Напряжение", "⚡", ctNumeric, "230", "В", "Значение датчика"},
        {"Пламя", "🎇", ctBoolean, "ЕСТЬ", "", "Значение датчика"},
        {"Неисправности", "✅", ctDefault, "ОТСУТСТВУЮТ", "", "Диагностика"},
    };
    // The product is registered under ProductKey and then given each entry in catalogue order, and
    // SetProduct makes it current.
    FCardManager.RegisterProduct(ProductKey);
    for (const TEntry& entry : entries)
        FCardManager.AddCardToProduct(
            ProductKey, QString::fromUtf8(entry.Title), QString::fromUtf8(entry.Icon), entry.Kind,
            QString::fromUtf8(entry.Default), QString::fromUtf8(entry.Unit), true,
            QString::fromUtf8(entry.Group));
    SetProduct(ProductKey);
}

void TMainPage::SetProduct(const QString& AProductName) {
    FCardManager.SetCurrentProduct(AProductName);
    UpdateDisplayMode();
}

void TMainPage::BuildCards() {
    // Old tiles are the grid's direct children and are deleted before the rebuild. One tile is
    // made for each visible entry, in catalogue order.
    qDeleteAll(FGridLayout->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    FCards.clear();
    const TProductConfig* product = FCardManager.GetCurrentProductConfig();
    if (!product)
        return;
    for (const TCardConfigItem& entry : product->CardConfigs()) {
        if (!entry.Visible)
            continue;
        auto* card = new TStatusCard(FGridLayout);
        card->resize(CardWidth, CardHeight);
        // A click on a tile comes back to the page through the tile's callback.
        card->OnCardClick = [this](TStatusCard* ASender) { CardClick(ASender); };
        card->SetTitle(entry.Title);
        card->SetIcon(entry.Icon);
        card->SetCardType(entry.CardType);
        if (entry.CardType == TCardType::ctNumeric)
            card->SetNumericValue(entry.DefaultValue, entry.UnitText);
        else
            card->SetValue(entry.DefaultValue);
        FCards.append(card);
    }
    // A tile is found by its catalogue title, which stays its name when the live title changes.
    for (TStatusCard* card : FCards)
        card->setObjectName(card->Title());
    ArrangeCards();
}

void TMainPage::CardClick(TStatusCard*) {}

// For example, width 700: (700 − 8) / 228 = 3.03, so 3 columns. Width 100 gives 0, raised to 1.
// Width 2000 gives 8, cut to 6.
int TMainPage::CalcCardColumns(int AWidth) {
    // The whole part, truncated toward zero as the division of a negative width would be.
    const int columns = static_cast<int>((AWidth - CardGap) / static_cast<double>(CardPitchX));
    return std::clamp(columns, 1, MaxCardColumns);
}

void TMainPage::ArrangeCards() {
    if (FCards.isEmpty())
        return;
    const int columns = CalcCardColumns(FScrollBox->width() - 40);
    // Rounded up: 25 tiles in 3 columns take (25 + 2) / 3 = 9 rows.
    const int rows = (static_cast<int>(FCards.size()) + columns - 1) / columns;
    // The last row's tiles reach 8 below the pitch; the layout takes them in so none is cut off.
    FGridLayout->resize(CardPitchX * columns - CardGap, CardPitchY * rows - CardGap + CardGap);
    for (int i = 0; i < FCards.size(); ++i)
        FCards[i]->move((i % columns) * CardPitchX, (i / columns) * CardPitchY + CardGap);
    LayoutScrollContent();
}

// The content is never smaller than the viewport. With tiles shown it grows to the grid plus 10
// pixels on each side, which brings up the scroll bars. The grid is centred across, and down too,
// but never nearer the top than 10 pixels. The table always fills the viewport.
void TMainPage::LayoutScrollContent() {
    const QSize viewport = FScrollBox->viewport()->size();
    if (FGridLayout->isHidden()) {
        FScrollContent->resize(viewport);
    } else {
        const QSize needed = FGridLayout->size() + QSize(2 * ViewPadding, 2 * ViewPadding);
        FScrollContent->resize(viewport.expandedTo(needed));
    }
    const QSize content = FScrollContent->size();
    FGridLayout->move((content.width() - FGridLayout->width()) / 2,
                      std::max(ViewPadding, (content.height() - FGridLayout->height()) / 2));
    FTableLayout->setGeometry(QRect(QPoint(0, 0), viewport));
}

void TMainPage::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    ArrangeCards();
    // The journal's widths are measured again only while the table is shown and has columns.
    if (!FTableLayout->isHidden() && FJournal->columnCount() > 0) {
        CalcColumnWidths();
        ApplyColumnWidths();
    }
}

bool TMainPage::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The viewport's resize comes after the scroll box has laid it out, so the tile columns follow
    // its new width.
    if (AWatched == FScrollBox->viewport() && AEvent->type() == QEvent::Resize)
        ArrangeCards();
    // The wheel marks the engineer's own scrolling; the next new row checks the end again.
    if (FTableGrid && AWatched == FTableGrid->viewport() && AEvent->type() == QEvent::Wheel)
        FUserScrolled = true;
    return QWidget::eventFilter(AWatched, AEvent);
}

void TMainPage::UpdateDisplayMode() {
    IMainForm* form = MainForm();
    const std::optional<TDisplayMode> mode = form ? form->DisplayMode() : std::nullopt;
    // With no installed window, or no settings panel, the current view stays as it is.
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
    // The buttons show only while one of the two views is shown. During a recording the save
    // captions turn red, and the tooltip is rewritten to put the plain title first.
    const bool viewShown = !FGridLayout->isHidden() || !FTableLayout->isHidden();
    FSaveButtonsLayout->setVisible(viewShown);
    for (QPushButton* button :
         {FSaveButton, FSaveAsButton, FClearTableButton, FStartStopDataExchangerButton,
          FStartStopButton, FStartStopWaterPumpButton, FRemoveLockButton})
        button->setVisible(viewShown);

    const QString lastPath = FLog ? FLog->LastUsedPath() : QString();
    FSaveButton->setToolTip(
        lastPath.isEmpty()
            ? QStringLiteral("Сохранить лог")
            : QStringLiteral("Сохранить лог в последний использованный путь\r\nПуть: ") + lastPath);
    const TAlphaColor caption = FIsLoggingActive ? TColorNames::Red : TColorNames::DarkGrey;
    StyleButton(FSaveButton, 20, caption);
    StyleButton(FSaveAsButton, 20, caption);
    if (FIsLoggingActive && FLog)
        FSaveButton->setToolTip(
            QStringLiteral("Сохранить лог\r\n") +
            (lastPath.isEmpty() ? QString() : QStringLiteral("Путь: ") + lastPath));
}

void TMainPage::UpdateSourceRepository(const QString& Port, std::int32_t Rate,
                                       const QString& ProtocolLink) {
    // The old exchanger is destroyed before the new one is made, so two never exist at once.
    Repository.reset();
    Repository = std::make_unique<TDataExchanger>(Port, Rate, ProtocolLink);
}

void TMainPage::DeleteRepository() {
    Repository.reset();
}

void TMainPage::ControlButtonClick() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !Repository)
        return;
    // Stage 0 counts as standing. Then the start button starts the device and the pump button
    // turns on the pump; at any other stage both stop it. Tag 2 removes the lock at any stage.
    const bool standing = Repository->Protocol3->Params().Stage == 0;
    switch (button->property("Tag").toInt()) {
    case 0:
        standing ? Repository->Start() : Repository->Stop();
        break;
    case 1:
        standing ? Repository->EnableWaterPump() : Repository->Stop();
        break;
    case 2:
        Repository->RemoveLock();
        break;
    default:
        break;
    }
}

void TMainPage::DataExchangeClick() {
    ToggleDataExchange();
}

void TMainPage::ToggleDataExchange() {
    if (!Repository)
        return;
    const QString stopCaption =
        QStringLiteral("⏹ Остановить обмен данными");
    // The caption holds the state. While it offers to stop, a click pauses the stream through the
    // exchanger's packet counter and switches to the resume caption; the next click resumes.
    if (FStartStopDataExchangerButton->text() == stopCaption) {
        FStartStopDataExchangerButton->setText(QStringLiteral("▶ Возобновить обмен данными"));
        Repository->FCountPacks = TDataExchanger::PauseStream;
    } else {
        FStartStopDataExchangerButton->setText(stopCaption);
        Repository->FCountPacks = TDataExchanger::ResumeStream;
    }
}

void TMainPage::UpdateProductInfo() {
    if (!Repository)
        return;
    // The version bytes are joined with dots and looked up for the product, whose name is handed
    // back to the protocol.
    const QString version = TUtils::BytesToString(Repository->Protocol3->Params().Version, ".");
    FProductInfo = TProductVersion::GetProductInfo(version);
    Repository->Protocol3->SetProductName(FProductInfo.Name);
}

void TMainPage::UpdateCardValues() {
    // The steps before have not read the version and the serial number yet.
    if (!Repository || Repository->FCountPacks < TDataExchanger::StartStream)
        return;
    // Before the refresh, so that a recording's first lines carry what the page showed so far.
    if (!FTableLayout->isHidden() && !FIsLoggingActive && !FLog)
        StartLogging();
    // The tiles come first, because RefreshCards works out the states and version texts that the
    // info panel and the journal row then read.
    RefreshCards();
    UpdateInfoPanel();

    {
        // Painting is held while the row goes in and the widths are measured, so the table is
        // repainted once.
        const TUpdatesSuspended suspended(FTableGrid);
        AddTableRow();
        if (FJournal->rowCount() > 0)
            CalcColumnWidths();
    }
    // A listener, when set, gets the same record after the row is in the journal.
    if (OnJournalRow)
        if (const std::optional<TDeviceLogRecord> record = CurrentRecord())
            OnJournalRow(*record);
}

void TMainPage::UpdateInfoPanel() {
    // Filled only once streaming has begun, so the panel never shows a version or serial number
    // not yet read.
    if (!Repository || Repository->FCountPacks < TDataExchanger::StartStream || !FInfoPanel)
        return;
    const TParams& params = Repository->Protocol3->Params();
    FInfoPanel->show();
    FProductNameLabel->setText(QStringLiteral("Изделие: ") + FProductInfo.Name);
    FVersionLabel->setText(QStringLiteral("Версия ПО: ") + FVersion);
    FDateVersionLabel->setText(QStringLiteral("Дата ввода ПО: ") + FDateVersion);
    FSerialNumberLabel->setText(QStringLiteral("Серийный номер: ") +
                                SessionRecord::SerialNumberText(params));
}

void TMainPage::RefreshCards() {
    if (!Repository || !Repository->Protocol3)
        return;
    const TParams& params = Repository->Protocol3->Params();

    const SessionRecord::TDerivedStates states = SessionRecord::DeriveStates(params, FProductInfo);
    FEconomyState = states.Economy;
    FEngineState = states.Engine;
    FTEHState = states.HeatingElement;
    FVersion = SessionRecord::SoftwareVersion(params.Version);
    // When the version gives no date, the last known date stays.
    if (const std::optional<QString> date = SessionRecord::SoftwareDate(params.Version))
        FDateVersion = *date;

    // Checked on every refresh, so a display mode changed in the settings takes effect with the
    // next packet.
    UpdateDisplayMode();
    // With fewer tiles than the indexes, none is written by index.
    if (FCards.size() < ciCount)
        return;

    const auto number = [](std::int32_t AValue) { return QString::number(AValue); };
    const auto onOff = [this](int AIndex, bool AOn) {
        FCards[AIndex]->UpdateValue(OnOff(AOn), AOn);
    };
    FCards[ciProduct]->SetValue(FProductInfo.Name);
    FCards[ciVersion]->SetValue(FVersion);
    FCards[ciVersion]->SetTitle(QStringLiteral("Версия ПО. Дата ввода \r\n") + FDateVersion);
    FCards[ciSerialNumber]->SetValue(SessionRecord::SerialNumberText(params));
    FCards[ciOperatingState]->SetValue(
        SessionRecord::OperatingStateText(FProductInfo.Name, params));
    FCards[ciStage]->SetValue(number(params.Stage));
    FCards[ciMode]->SetValue(number(params.Mode));
    FCards[ciWorkTime]->SetValue(number(params.WorkOperationTime) + QStringLiteral(" сек."));
    FCards[ciModeTime]->SetValue(number(params.ModeOperationTime) + QStringLiteral(" сек."));
    // Keys show on only at exactly 1. The ignition unit is on at any positive percentage, and
    // flame is shown at 1 or more.
    onOff(ciStartKey, params.KeyHeaterState_F == 1);
    onOff(ciPumpKey, params.KeyPumpState == 1);
    onOff(ciEconomyKey, FEconomyState == 1);
    onOff(ciAdditionalHeatingKey, FEngineState == 1);
    FCards[ciFanSetPoint]->SetValue(number(params.FanSpeedSetPoint) + QStringLiteral(" об./с"));
    FCards[ciFanSpeed]->SetValue(number(params.FanSpeed) + QStringLiteral(" об./с"));
    onOff(ciIgnitionUnit, params.SparkPlugPercentage > 0);
    onOff(ciFuelValve, params.FuelValveState == 1);
    onOff(ciPump, params.PumpState == 1);
    onOff(ciHeatingElement, FTEHState == 1);
    FCards[ciFlameIndicator]->SetValue(number(params.FlameTemperature) + QStringLiteral(" ед."));
    FCards[ciLiquidTemperature]->SetValue(number(params.LiquidTemperature) + QStringLiteral(" °C"));
    FCards[ciOverheatTemperature]->SetValue(number(params.OverheatTemperature) +
                                            QStringLiteral(" °C"));
    FCards[ciPlateTemperature]->SetValue(number(params.PlateTemperature) + QStringLiteral(" °C"));
    FCards[ciVoltage]->SetValue(SessionRecord::VoltageText(params.Voltage) + QStringLiteral(" В"));
    const bool flame = params.FlameExistsF >= 1;
    FCards[ciFlame]->UpdateValue(flame ? QStringLiteral("ЕСТЬ") : QStringLiteral("НЕТ"), flame);
    RefreshFaultCard(params);
}

// The bare code is written on every refresh. The described text, the status line and the tooltip
// change only when FUpdateCounter reaches 10, that is on every tenth refresh, after which it
// restarts at 0. In between, the tile goes back to the bare number. A fault marks the tile at
// once; without one, the tile returns to "no faults" only on the tenth.
void TMainPage::RefreshFaultCard(const TParams& AParams) {
    TStatusCard* card = FCards[ciFaults];
    const QString code = QString::number(AParams.ErrorCode);
    card->SetValue(code);
    ++FUpdateCounter;
    IMainForm* form = MainForm();
    QLabel* statusLabel = form ? form->ProgramStatusLabel() : nullptr;

    if (AParams.ErrorCode != 0) {
        card->SetStatus(false);
        if (FUpdateCounter < 10)
            return;
        FUpdateCounter = 0;
        // The lookup gives the description, cause and remedy, and the tooltip carries all three.
        const TErrorInfo info = GetErrorInfo(AParams.ErrorCode);
        card->SetValue(
            QStringLiteral("Код %1: %2").arg(QString::number(info.Code), info.Description));
        if (form)
            form->UpdateProgramStatus(
                QStringLiteral(" Ошибка %1: %2").arg(QString::number(info.Code), info.Description),
                TColorNames::Red);
        if (statusLabel)
            statusLabel->setToolTip(QStringLiteral("Описание: %1\r\nПричина: %2\r\nРешение: %3")
                                        .arg(info.Description, info.Comment, info.Solution));
        return;
    }
    if (FUpdateCounter < 10)
        return;
    FUpdateCounter = 0;
    card->SetValue(QStringLiteral("ОТСУТСТВУЮТ"));
    card->SetStatus(true);
    if (form)
        form->UpdateProgramStatus(QStringLiteral(" Ошибок не обнаружено"), TColorNames::Green);
    if (statusLabel)
        statusLabel->setToolTip(QString());
}

const TParams* TMainPage::CurrentParams() const {
    // Null without an exchanger or its protocol; CurrentRecord, and through it logging and the
    // journal rows, then do nothing.
    if (!Repository || !Repository->Protocol3)
        return nullptr;
    return &Repository->Protocol3->Params();
}

void TMainPage::CreateTableGrid() {
    // One view with two models, the live journal and the replayed log; SetGridModel switches
    // between them.
    FJournal = new TJournalModel(this);
    FReplayJournal = new TLogJournalModel(this);
    FTableGrid = new QTableView(FTableLayout);
    FTableGrid->setObjectName(QStringLiteral("FTableGrid"));
    FTableGrid->setModel(FJournal);
    FTableGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTableGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FTableGrid->setShowGrid(true);
    FTableGrid->setWordWrap(false);
    FTableGrid->setAlternatingRowColors(true);
    // Scrolled by the pixel, so that following the newest row can allow a few pixels of slack.
    FTableGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FTableGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The widths are measured in these fonts, so the texts are shown in them too.
    FTableGrid->setFont(TJournalModel::JournalFont(TJournalModel::CellPixelSize));

    QHeaderView* header = FTableGrid->horizontalHeader();
    header->setFont(TJournalModel::JournalFont(TJournalModel::HeaderPixelSize));
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultSectionSize(InitialColumnWidth);
    header->setHighlightSections(false);
    QHeaderView* rows = FTableGrid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the cell font's height, set just above, plus 8 pixels.
    rows->setDefaultSectionSize(FTableGrid->fontMetrics().height() + 8);

    connect(FTableGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AY) {
        // The previous position is kept, so TableViewportChange can judge each change by its size.
        const int previous = std::exchange(FLastScrollY, AY);
        TableViewportChange(previous, AY);
    });
    FTableGrid->viewport()->installEventFilter(this);
    FTableLayout->layout()->addWidget(FTableGrid);
}

void TMainPage::SetupTable() {
    // The journal columns follow the visible tiles in catalogue order, less the three that
    // describe the device. A unit is added in brackets, for example "Темп. жидк. (°C)".
    QStringList headers;
    if (const TProductConfig* product = FCardManager.GetCurrentProductConfig()) {
        for (const TCardConfigItem& entry : product->CardConfigs()) {
            if (!entry.Visible || !HasJournalColumn(entry.Title))
                continue;
            headers << (entry.UnitText.isEmpty()
                            ? entry.Title
                            : entry.Title + QStringLiteral(" (") + entry.UnitText + u')');
        }
    }
    FJournal->SetColumns(headers);
    CalcColumnWidths();
    ApplyColumnWidths();
}

void TMainPage::AddTableRow() {
    // During a replay the row is only appended, with no scrolling, since the grid shows the other
    // model.
    if (FReplaying) {
        // Out of sight: the grid shows the log, and the session's rows wait for its end.
        QStringList row(FJournal->columnCount(), QStringLiteral("---"));
        FillTableRow(row);
        // So every session row is there when EndReplay switches the grid back.
        FJournal->AppendRow(row);
        return;
    }
    // Judged before the append: a journal already at MaxRows loses its oldest row to the new one.
    const bool evicts = FJournal->rowCount() >= FJournal->MaxRows();
    // Rows move up by one when the oldest goes; an engineer reading older rows keeps them in view.
    const bool holdView = evicts && FUserScrolled && !IsScrolledToBottom();
    // The height of the row about to go, taken while it is still there.
    const int evictedHeight = evicts ? FTableGrid->rowHeight(0) : 0;

    QStringList row(FJournal->columnCount(), QStringLiteral("---"));
    FillTableRow(row);
    FJournal->AppendRow(row);
    if (holdView) {
        QScrollBar* bar = FTableGrid->verticalScrollBar();
        // For example, a reader at 3000 pixels with 24-pixel rows is moved to 2976, so the same
        // rows stay in view.
        bar->setValue(bar->value() - evictedHeight);
    }
    // This does nothing while the engineer has scrolled away from the end.
    ScrollToLastRow();
}

void TMainPage::FillTableRow(QStringList& ARow) const {
    const std::optional<TDeviceLogRecord> record = CurrentRecord();
    if (!record)
        return;
    // Columns past the journal's own, or all of them when there is no record, keep their "---".
    const auto columns = std::min<qsizetype>(ARow.size(), qsizetype(TJournalColumn::Count));
    for (qsizetype column = 0; column < columns; ++column)
        ARow[column] = TJournalModel::CellText(*record, static_cast<TJournalColumn>(column));
}

std::optional<TDeviceLogRecord> TMainPage::CurrentRecord() const {
    const TParams* params = CurrentParams();
    if (!params)
        return std::nullopt;
    return SessionRecord::Record(FProductInfo.Name, *params,
                                 {FEconomyState, FEngineState, FTEHState});
}

void TMainPage::ScrollToLastRow() {
    const int rows = FJournal->rowCount();
    if (rows == 0 || FReplaying)
        return;
    if (FUserScrolled && !IsScrolledToBottom())
        return;
    // Reaching this point means following the end again, so the mark of the engineer's scrolling
    // is cleared.
    FUserScrolled = false;
    // Selecting a row may scroll sideways to its first cell; the engineer's column stays.
    const int x = FTableGrid->horizontalScrollBar()->value();
    if (!FTableGrid->selectionModel()->isRowSelected(rows - 1, {}))
        FTableGrid->selectRow(rows - 1);
    FTableGrid->scrollToBottom();
    FTableGrid->horizontalScrollBar()->setValue(x);
    if (FTableGrid->hasFocus())
        FTableGrid->clearFocus();
}

// For example, with 2400 pixels of rows and a 400-pixel viewport, any position from 1995 counts as
// the end. A table shorter than its viewport is always at the end, and an empty one never is.
bool TMainPage::IsScrolledToBottom() const {
    if (FJournal->rowCount() == 0)
        return false;
    const int content = FTableGrid->verticalHeader()->length();
    const int visible = FTableGrid->viewport()->height();
    if (visible >= content)
        return true;
    return FTableGrid->verticalScrollBar()->value() >= content - visible - BottomTolerance;
}

void TMainPage::TableViewportChange(int AOldY, int ANewY) {
    if (FReplaying)
        return;
    // A move of more than a pixel counts as the engineer's scrolling, and reaching the end clears
    // it. So the page's own scroll to the bottom leaves no mark.
    if (std::abs(ANewY - AOldY) > 1)
        FUserScrolled = true;
    if (IsScrolledToBottom())
        FUserScrolled = false;
}

void TMainPage::CalcColumnWidths() {
    if (FJournal->columnCount() == 0)
        return;
    FMaxColumnWidths = FJournal->ColumnWidths();
}

void TMainPage::ApplyColumnWidths() {
    // During a replay the log's own widths are used, otherwise the live journal's; each is rounded
    // up to a whole pixel.
    const std::vector<float>& widths =
        FReplaying ? FReplayJournal->ColumnWidths() : FMaxColumnWidths;
    const int columns =
        std::min(FTableGrid->model()->columnCount(), static_cast<int>(widths.size()));
    if (columns == 0)
        return;
    const TUpdatesSuspended suspended(FTableGrid);
    for (int column = 0; column < columns; ++column)
        FTableGrid->horizontalHeader()->resizeSection(
            column, qCeil(widths[static_cast<std::size_t>(column)]));
}

void TMainPage::ClearTableData() {
    {
        const TUpdatesSuspended suspended(FTableGrid);
        FJournal->Clear();
        // Widths are measured again only if they were measured before. The constructor empties
        // them, so a clear before the first row applies none.
        if (!FMaxColumnWidths.empty()) {
            CalcColumnWidths();
            ApplyColumnWidths();
        }
    }
    // The repaint is asked for after painting is allowed again, so the emptied table shows at
    // once.
    FTableGrid->viewport()->update();
}

void TMainPage::ClearTableClick() {
    ClearTableData();
}

void TMainPage::CreateReplayBanner() {
    FReplayBanner = new QWidget(FTableLayout);
    FReplayBanner->setObjectName(QStringLiteral("FReplayBanner"));
    FReplayBanner->setAutoFillBackground(true);
    QPalette palette = FReplayBanner->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(ReplayBannerColor));
    FReplayBanner->setPalette(palette);
    auto* row = new QHBoxLayout(FReplayBanner);
    row->setContentsMargins(10, 4, 10, 4);
    FReplayLabel = new QLabel(FReplayBanner);
    FReplayLabel->setObjectName(QStringLiteral("FReplayLabel"));
    FReplayLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: bold;")
                                    .arg(ColorName(InfoTextColor)));
    auto* back = new QPushButton(QStringLiteral("Вернуться к сеансу"), FReplayBanner);
    back->setObjectName(QStringLiteral("FEndReplayButton"));
    connect(back, &QPushButton::clicked, this, [this] {
        // A listener on OnEndReplay takes over the way back; without one the page ends the replay
        // itself.
        if (OnEndReplay)
            OnEndReplay();
        else
            EndReplay();
    });
    row->addWidget(FReplayLabel, 1);
    row->addWidget(back);
    FReplayBanner->hide();
    FTableLayout->layout()->addWidget(FReplayBanner);
}

void TMainPage::SetGridModel(QAbstractItemModel* AModel) {
    // setModel gives the view a new selection model and leaves the old one alive, so it is deleted
    // here.
    QItemSelectionModel* previous = FTableGrid->selectionModel();
    FTableGrid->setModel(AModel);
    delete previous;
}

void TMainPage::ShowReplay(std::vector<TDeviceLogRecord> ARecords, const QString& ACaption) {
    // The live journal's headers are used, so the log shows in the same columns. A second call
    // during a replay only swaps the records and the caption. Clearing is disabled while the log
    // is shown.
    FReplayJournal->SetRecords(FJournal->Headers(), std::move(ARecords));
    FReplayLabel->setText(QStringLiteral("📂 Просмотр лога: ") + ACaption);
    FReplayBanner->show();
    if (!FReplaying)
        SetGridModel(FReplayJournal);
    FReplaying = true;
    FClearTableButton->setEnabled(false);
    ApplyColumnWidths();
    FTableGrid->scrollToTop();
}

void TMainPage::EndReplay() {
    // The live journal kept its rows during the replay. Its widths are measured anew, and the view
    // follows its end again.
    if (!FReplaying)
        return;
    FReplaying = false;
    FReplayBanner->hide();
    SetGridModel(FJournal);
    FReplayJournal->Clear();
    FClearTableButton->setEnabled(true);
    CalcColumnWidths();
    ApplyColumnWidths();
    FUserScrolled = false;
    ScrollToLastRow();
}

void TMainPage::StartLogging() {
    // A paused recording is never replaced: its rows would be lost.
    const TParams* params = CurrentParams();
    if (FIsLoggingActive || FLog || !params)
        return;
    // The log is made for manual saving from the device's assembly and id. Its comment, common
    // values and header are all set before the recovery copy starts, which takes the comment next.
    FLog = TLogging::CreateWithOptions(params->AssemblyDevice, params->IdDevice,
                                       TSaveOption::soManual);
    FLog->SetComment(SessionRecord::Comment(FProductInfo.Name, *params));
    FLog->SetCommonParameters(SessionRecord::CommonNames());
    FLog->WriteParameterCommon(QStringLiteral("Name"), FProductInfo.Name);
    FLog->WriteParameterCommon(QStringLiteral("Version"),
                               SessionRecord::VersionLine(FVersion, FDateVersion));
    FLog->WriteParameterCommon(QStringLiteral("SerialNumber"),
                               SessionRecord::SerialNumberText(*params));
    FLog->SetHeader(SessionRecord::Header());
    // A failed recovery copy is reported after the start message, so the warning is what stays in
    // the status line.
    const bool recoverable = BeginRecoveryCopy();

    FSaveLogsTimer->start();
    FIsLoggingActive = true;
    FSaveButton->setEnabled(true);
    FSaveAsButton->setEnabled(true);
    UpdateButtonsState();
    if (IMainForm* form = MainForm())
        form->UpdateProgramStatus(QStringLiteral(" Запись лога начата"), TColorNames::Green);
    if (!recoverable)
        ReportNoRecoveryCopy();
}

bool TMainPage::BeginRecoveryCopy() {
    FRecoveredLines = 0;
    // The recovery file is opened with the log's file name and comment, then given whatever lines
    // are already in memory.
    return FRecovery.Begin(FLog->FileName(), FLog->GetComment()) && KeepRecoveryCopy();
}

bool TMainPage::KeepRecoveryCopy() {
    const QStringList* lines = FLog ? FLog->MemoryLog() : nullptr;
    if (!lines || !FRecovery.IsOpen())
        return false;
    if (lines->size() > FRecoveredLines && !FRecovery.Append(lines->mid(FRecoveredLines)))
        return false;
    FRecoveredLines = lines->size();
    return true;
}

// Said once a recording: it goes on in memory all the same.
void TMainPage::ReportNoRecoveryCopy() {
    if (IMainForm* form = MainForm())
        form->UpdateProgramStatus(QStringLiteral(" Копия записи для восстановления не ведётся: ") +
                                      FRecovery.Error(),
                                  TColorNames::Orange);
}

// A snapshot of the latest values, however many packets came since the last tick. The log holds
// the raw numbers of the on/off fields, not their texts.
void TMainPage::SaveLogsTimerTick() {
    const std::optional<TDeviceLogRecord> record = CurrentRecord();
    if (!FLog || !record)
        return;
    try {
        // A failed write stops the timer, but the log and the recording flag stay.
        FLog->WriteParameters(record->LogValues());
    } catch (const std::exception&) {
        FSaveLogsTimer->stop();
        return;
    }
    // Only while the recovery file is open; one that failed to open is not retried here.
    if (FRecovery.IsOpen() && !KeepRecoveryCopy())
        ReportNoRecoveryCopy();
}

// This pauses the recording: the log and its rows stay so they can still be saved, and
// StartLogging will not replace them.
void TMainPage::StopLogging() {
    if (!FIsLoggingActive)
        return;
    FSaveLogsTimer->stop();
    FIsLoggingActive = false;
    UpdateButtonsState();
}

void TMainPage::FinishLogging() {
    // After a successful save the recovery copy is dropped and the log released. The next refresh
    // with the journal shown then starts a new recording.
    FRecovery.Discard();
    FLog.reset();
    FSaveButton->setEnabled(false);
    FSaveAsButton->setEnabled(false);
    UpdateButtonsState();
    if (IMainForm* form = MainForm())
        form->UpdateProgramStatus(QStringLiteral(" Лог сохранен. Готов к новой записи."),
                                  TColorNames::Green);
}

void TMainPage::QuickSaveClick() {
    if (!FLog)
        return;
    // The recording pauses before saving, so no line is added during the save. A failed quick save
    // goes on to the dialog.
    StopLogging();
    if (FLog->SaveToLastUsedPath()) {
        FinishLogging();
        return;
    }
    // The dialog offers another place; the engineer should know why this one failed.
    IMainForm* form = MainForm();
    if (form && !FLog->LastSaveError().isEmpty())
        form->UpdateProgramStatus(QStringLiteral(" Не удалось сохранить лог: ") +
                                      FLog->LastSaveError(),
                                  TColorNames::Orange);
    ShowSaveDialog();
}

void TMainPage::SaveAsClick() {
    if (!FLog)
        return;
    StopLogging();
    ShowSaveDialog();
}

void TMainPage::ShowSaveDialog() {
    // The dialog is made on first use and kept for later saves.
    if (!FSaveDialogForm)
        FSaveDialogForm = std::make_unique<TSaveDialogForm>(this);
    FSaveDialogForm->ShowDialog();
}

void TMainPage::SaveDialogClosed(bool ASaved) {
    // A saved log ends the recording. A cancelled dialog resumes the paused recording with the
    // same log.
    if (ASaved) {
        FinishLogging();
        return;
    }
    if (!FLog)
        return;
    FSaveLogsTimer->start();
    FIsLoggingActive = true;
    UpdateButtonsState();
    if (IMainForm* form = MainForm())
        form->UpdateProgramStatus(QStringLiteral(" Запись лога продолжена"), TColorNames::Green);
}
