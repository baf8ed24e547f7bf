#include "JournalView.h"

#include "StyleColors.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
constexpr int ViewPadding = 10;
constexpr TAlphaColor InfoTextColor = 0xFF00008B;     // navy
constexpr TAlphaColor ReplayBannerColor = 0xFFFFF3C4; // pale amber: not the live session
constexpr int InitialColumnWidth = 120;
// How far above its end the journal may stand and still count as following the newest row.
constexpr int BottomTolerance = 5;

// Suspends a widget's painting for a scope and then puts it back as it was.
class TUpdatesSuspended {
public:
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

// Draws a row as usual and, above a row the journal marks (a restart, a silence before it), a
// thin orange line across it; the row's hint and accessible description say what it stands for.
class TMarkedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        if (AIndex.data(TJournalModel::MarkRole).toString().isEmpty())
            return;
        APainter->save();
        APainter->fillRect(QRect(AOption.rect.left(), AOption.rect.top(), AOption.rect.width(), 2),
                           QColor(0xFF, 0x8C, 0x00));
        APainter->restore();
    }
};

// What a journal row's separator says of an event; none for events that do not part rows.
QString MarkOf(const TSessionEvent& AEvent) {
    switch (AEvent.Kind) {
    case TSessionEvent::TKind::Restarted:
    case TSessionEvent::TKind::Gap:
    case TSessionEvent::TKind::Silent:
        return AEvent.Text() + QStringLiteral(": ") + AEvent.Detail;
    default:
        return QString();
    }
}
} // namespace

TJournalView::TJournalView(QWidget* AParent, TSession& ASession)
    : QWidget(AParent), FSession(ASession) {
    setObjectName(QStringLiteral("FTableLayout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ViewPadding, ViewPadding, ViewPadding, ViewPadding);
    column->setSpacing(0);
    CreateReplayBanner();
    CreateTableGrid();
    SetupTable();
    // The first appended row measures the widths again; until then clearing applies none.
    FMaxColumnWidths.clear();
    connect(&FSession, &TSession::ReplayStarted, this, &TJournalView::ShowLog);
    connect(&FSession, &TSession::ReplayEnded, this, &TJournalView::ShowSession);
    // The row after a restart or a silence is marked; the log's rows stay as they are.
    connect(&FSession, &TSession::EventAdded, this, [this](const TSessionEvent& AEvent) {
        if (AEvent.Kind == TSessionEvent::TKind::Restarted)
            FJournal->MarkNextRow(MarkOf(AEvent));
    });
    connect(&FSession, &TSession::StaleChanged, this, [this](bool AStale) {
        if (AStale)
            return;
        const auto& events = FSession.Timeline().Events();
        const auto silence =
            std::find_if(events.rbegin(), events.rend(), [](const TSessionEvent& AEvent) {
                return AEvent.Kind == TSessionEvent::TKind::Silent;
            });
        if (silence != events.rend())
            FJournal->MarkNextRow(MarkOf(*silence));
    });
}

bool TJournalView::IsShowingLog() const {
    return FTableGrid->model() == FReplayJournal;
}

void TJournalView::FitColumns() {
    if (FJournal->columnCount() == 0)
        return;
    CalcColumnWidths();
    ApplyColumnWidths();
}

bool TJournalView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The wheel marks the engineer's own scrolling; the next new row checks the end again.
    if (AWatched == FTableGrid->viewport() && AEvent->type() == QEvent::Wheel)
        FUserScrolled = true;
    return QWidget::eventFilter(AWatched, AEvent);
}

void TJournalView::CreateTableGrid() {
    FJournal = new TJournalModel(this);
    // A saved log is shown whole.
    FReplayJournal = new TJournalModel(this, 0);
    FTableGrid = new QTableView(this);
    FTableGrid->setObjectName(QStringLiteral("FTableGrid"));
    FTableGrid->setModel(FJournal);
    FTableGrid->setItemDelegate(new TMarkedRows(FTableGrid));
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
    rows->setDefaultSectionSize(FTableGrid->fontMetrics().height() + 8);

    connect(FTableGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AY) {
        const int previous = std::exchange(FLastScrollY, AY);
        TableViewportChange(previous, AY);
    });
    FTableGrid->viewport()->installEventFilter(this);
    layout()->addWidget(FTableGrid);
}

void TJournalView::SetupTable() {
    FJournal->SetColumns(JournalHeaders());
    CalcColumnWidths();
    ApplyColumnWidths();
}

// The columns follow the rows as they come, so that no text that fits a column is cut.
void TJournalView::AddRecord(const TDeviceLogRecord& ARecord) {
    const TUpdatesSuspended suspended(FTableGrid);
    AddTableRow(ARecord);
    if (FJournal->rowCount() == 0)
        return;
    const std::vector<float> before = FMaxColumnWidths;
    CalcColumnWidths();
    if (FMaxColumnWidths != before && !IsShowingLog())
        ApplyColumnWidths();
}

void TJournalView::AddTableRow(const TDeviceLogRecord& ARecord) {
    if (FSession.IsReplaying()) {
        // Out of sight: the grid shows the log, and the session's rows wait for its end.
        FJournal->AppendRecord(ARecord);
        return;
    }
    const bool evicts = FJournal->rowCount() >= FJournal->MaxRows();
    // Rows move up by one when the oldest goes; an engineer reading older rows keeps them in view.
    const bool holdView = evicts && FUserScrolled && !IsScrolledToBottom();
    const int evictedHeight = evicts ? FTableGrid->rowHeight(0) : 0;
    FJournal->AppendRecord(ARecord);
    if (holdView) {
        QScrollBar* bar = FTableGrid->verticalScrollBar();
        bar->setValue(bar->value() - evictedHeight);
    }
    ScrollToLastRow();
}

void TJournalView::ScrollToLastRow() {
    const int rows = FJournal->rowCount();
    if (rows == 0 || FSession.IsReplaying())
        return;
    if (FUserScrolled && !IsScrolledToBottom())
        return;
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

bool TJournalView::IsScrolledToBottom() const {
    if (FJournal->rowCount() == 0)
        return false;
    const int content = FTableGrid->verticalHeader()->length();
    const int visible = FTableGrid->viewport()->height();
    if (visible >= content)
        return true;
    return FTableGrid->verticalScrollBar()->value() >= content - visible - BottomTolerance;
}

void TJournalView::TableViewportChange(int AOldY, int ANewY) {
    if (FSession.IsReplaying())
        return;
    if (std::abs(ANewY - AOldY) > 1)
        FUserScrolled = true;
    if (IsScrolledToBottom())
        FUserScrolled = false;
}

void TJournalView::CalcColumnWidths() {
    if (FJournal->columnCount() == 0)
        return;
    FMaxColumnWidths = FJournal->ColumnWidths();
}

void TJournalView::ApplyColumnWidths() {
    const std::vector<float>& widths =
        IsShowingLog() ? FReplayJournal->ColumnWidths() : FMaxColumnWidths;
    const int columns =
        std::min(FTableGrid->model()->columnCount(), static_cast<int>(widths.size()));
    if (columns == 0)
        return;
    const TUpdatesSuspended suspended(FTableGrid);
    for (int column = 0; column < columns; ++column)
        FTableGrid->horizontalHeader()->resizeSection(
            column, qCeil(widths[static_cast<std::size_t>(column)]));
}

void TJournalView::Clear() {
    {
        const TUpdatesSuspended suspended(FTableGrid);
        FJournal->Clear();
        if (!FMaxColumnWidths.empty()) {
            CalcColumnWidths();
            ApplyColumnWidths();
        }
    }
    FTableGrid->viewport()->update();
}

void TJournalView::CreateReplayBanner() {
    FReplayBanner = new QWidget(this);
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
    connect(back, &QPushButton::clicked, &FSession, &TSession::EndReplay);
    row->addWidget(FReplayLabel, 1);
    row->addWidget(back);
    FReplayBanner->hide();
    layout()->addWidget(FReplayBanner);
}

void TJournalView::SetGridModel(QAbstractItemModel* AModel) {
    QItemSelectionModel* previous = FTableGrid->selectionModel();
    FTableGrid->setModel(AModel);
    delete previous;
}

void TJournalView::ShowLog(const TSessionReplay& AReplay) {
    FReplayJournal->SetColumns(FJournal->Headers());
    FReplayJournal->SetRecords(AReplay.Records);
    for (const TSessionEvent& event : TSessionTimeline::FromLog(AReplay.Records, QDateTime()))
        if (const QString mark = MarkOf(event); !mark.isEmpty())
            FReplayJournal->MarkRow(static_cast<int>(event.Row), mark);
    FReplayLabel->setText(QStringLiteral("📂 Просмотр лога: ") + AReplay.Caption);
    FReplayBanner->show();
    if (FTableGrid->model() != FReplayJournal)
        SetGridModel(FReplayJournal);
    ApplyColumnWidths();
    FTableGrid->scrollToTop();
}

void TJournalView::ShowSession() {
    if (!IsShowingLog())
        return;
    FReplayBanner->hide();
    SetGridModel(FJournal);
    FReplayJournal->Clear();
    CalcColumnWidths();
    ApplyColumnWidths();
    FUserScrolled = false;
    ScrollToLastRow();
}
