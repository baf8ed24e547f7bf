/*
 * Builds the device-information window and fills it from a TReportContent: identity and counter
 * rows go into one two-column table, and session events go into another with the newest on top.
 * ShowEvents compares what it is given with the events it last showed. The once-a-second refreshes
 * driven by FTicker therefore rewrite the events table only when something changed, and add rows
 * above the old ones when the old list is a prefix of the new. The ticker runs only between
 * showEvent and hideEvent, and both the copy action and the copy button go through EventsText.
 */
#include "DeviceInfoDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace {
// Reuses the cell's item when there is one, so a refresh changes text in place; a new item is
// handed to the table, which owns it.
void SetCell(QTableWidget* ATable, int ARow, int AColumn, const QString& AText) {
    QTableWidgetItem* item = ATable->item(ARow, AColumn);
    if (!item) {
        item = new QTableWidgetItem;
        ATable->setItem(ARow, AColumn, item);
    }
    item->setText(AText);
}

// Starts with no rows and one column per header; cells are read-only and a click selects the whole
// row.
QTableWidget* MakeTable(QWidget* AParent, const char* AName, const QString& AAccessibleName,
                        const QStringList& AHeaders) {
    auto* table = new QTableWidget(0, static_cast<int>(AHeaders.size()), AParent);
    table->setObjectName(QLatin1String(AName));
    table->setAccessibleName(AAccessibleName);
    table->setHorizontalHeaderLabels(AHeaders);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}
} // namespace

TDeviceInfoDialog::TDeviceInfoDialog(QWidget* AParent) : QDialog(AParent) {
    setObjectName(QStringLiteral("DeviceInfoDialog"));
    setWindowTitle(QStringLiteral("Сведения об изделии"));
    resize(760, 720);
    auto* column = new QVBoxLayout(this);
    FTable = MakeTable(this, "FDeviceInfoTable", QStringLiteral("Сведения об изделии"),
                       {QStringLiteral("Сведение"), QStringLiteral("Значение")});
    // Stretch 1 here and 2 for the events table: two thirds of any extra height goes to the
    // events.
    column->addWidget(FTable, 1);
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("FDeviceInfoNote"));
    FNote->setWordWrap(true);
    column->addWidget(FNote);

    auto* eventsCaption = new QLabel(QStringLiteral("&События сеанса, последние сверху:"), this);
    column->addWidget(eventsCaption);
    FEvents = MakeTable(
        this, "FDeviceInfoEvents", QStringLiteral("События сеанса"),
        {QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Подробности")});
    FEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FEvents->setWordWrap(false);
    // The "&С" in the caption becomes Alt+С, which focuses the events table through this buddy.
    eventsCaption->setBuddy(FEvents);
    auto* copy = new QAction(QStringLiteral("Копировать"), FEvents);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies only while the events table has focus, so other widgets of the window keep the
    // shortcut; the same action is the table's right-click menu entry.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TDeviceInfoDialog::CopyEvents);
    FEvents->addAction(copy);
    FEvents->setContextMenuPolicy(Qt::ActionsContextMenu);
    column->addWidget(FEvents, 2);
    FEventsNote = new QLabel(this);
    FEventsNote->setObjectName(QStringLiteral("FDeviceInfoEventsNote"));
    FEventsNote->setWordWrap(true);
    FEventsNote->hide();
    column->addWidget(FEventsNote);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copyButton =
        buttons->addButton(QStringLiteral("Копировать события"), QDialogButtonBox::ActionRole);
    copyButton->setObjectName(QStringLiteral("FCopyEventsButton"));
    copyButton->setToolTip(
        QStringLiteral("Скопировать выделенные события (или все) в буфер обмена (Ctrl+C)"));
    connect(copyButton, &QPushButton::clicked, this, &TDeviceInfoDialog::CopyEvents);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Not started here: showEvent starts it and hideEvent stops it.
    FTicker.setInterval(1000);
    connect(&FTicker, &QTimer::timeout, this, &TDeviceInfoDialog::RefreshWanted);
}

void TDeviceInfoDialog::SetContent(const TReportContent& AContent) {
    std::vector<std::pair<QString, QString>> rows = AContent.Identity;
    for (const DeviceCounters::TCounter& counter : AContent.Counters)
        rows.emplace_back(counter.Name, counter.Value);
    // Setting the row count drops rows left over from a longer earlier content; the rest are
    // rewritten through SetCell.
    FTable->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& [name, value] = rows[static_cast<std::size_t>(row)];
        SetCell(FTable, row, 0, name);
        SetCell(FTable, row, 1, value);
    }
    FTable->resizeColumnToContents(0);
    // The first fitting note wins: with no identity the heater has said nothing yet, even if
    // counters were given; with identity but no counters, the content's own reason is shown.
    if (AContent.Identity.empty())
        FNote->setText(QStringLiteral("Изделие ещё ничего не сообщило: откройте порт и дождитесь "
                                      "данных."));
    else if (AContent.Counters.empty())
        FNote->setText(AContent.CountersNote);
    else
        FNote->setText(QStringLiteral("Показано только то, что сообщило изделие."));
    ShowEvents(AContent);
}

void TDeviceInfoDialog::ShowEvents(const TReportContent& AContent) {
    const std::vector<TSessionEvent>& events = AContent.Events;
    // FShownDropped starts at -1, so a first call with a drop count of zero or more always fills
    // the table.
    if (events == FShownEvents && AContent.EventsDropped == FShownDropped)
        return;
    // Events only added since: their rows go on top, and the rows below keep their selection.
    const bool added = AContent.EventsDropped == FShownDropped &&
                       events.size() > FShownEvents.size() &&
                       std::equal(FShownEvents.begin(), FShownEvents.end(), events.begin());
    // Example: 3 events shown and 5 given, the first 3 unchanged: kept is 3 and fresh is 2, so two
    // rows are inserted on top and filled with the fifth and fourth events. Any other change
    // rewrites every row, with fresh being the whole count.
    const std::size_t kept = added ? FShownEvents.size() : 0;
    const auto fresh = static_cast<int>(events.size() - kept);
    if (added)
        for (int row = 0; row < fresh; ++row)
            FEvents->insertRow(0);
    else
        FEvents->setRowCount(static_cast<int>(events.size()));
    for (int row = 0; row < fresh; ++row) {
        // Row 0 takes the last, newest event, so rows run newest first while the vectors run
        // oldest first.
        const TSessionEvent& event = events[events.size() - 1 - static_cast<std::size_t>(row)];
        SetCell(FEvents, row, 0, event.Time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        SetCell(FEvents, row, 1, event.Text());
        SetCell(FEvents, row, 2, event.Detail);
    }
    FShownEvents = events;
    FShownDropped = AContent.EventsDropped;
    FEvents->resizeColumnToContents(0);
    FEvents->resizeColumnToContents(1);
    // The note's text is set every time, but it is seen only when at least one event was dropped.
    FEventsNote->setVisible(FShownDropped > 0);
    FEventsNote->setText(QStringLiteral("Более ранних событий: %1 (сеанс хранит события за сутки).")
                             .arg(FShownDropped));
}

QString TDeviceInfoDialog::EventsText() const {
    // The ordered set sorts rows top to bottom, which is newest first, whatever order they were
    // selected in.
    std::set<int> rows;
    for (const QModelIndex& index : FEvents->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (rows.empty())
        for (int row = 0; row < FEvents->rowCount(); ++row)
            rows.insert(row);
    QStringList lines;
    for (const int row : rows) {
        QStringList cells;
        for (int cell = 0; cell < FEvents->columnCount(); ++cell)
            cells << FEvents->item(row, cell)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TDeviceInfoDialog::CopyEvents() {
    QApplication::clipboard()->setText(EventsText());
}

void TDeviceInfoDialog::showEvent(QShowEvent* AEvent) {
    // Asked for at once, so the window shows current content without waiting a second for the
    // first tick.
    emit RefreshWanted();
    FTicker.start();
    QDialog::showEvent(AEvent);
}

void TDeviceInfoDialog::hideEvent(QHideEvent* AEvent) {
    // No refreshes are asked for while the window is hidden.
    FTicker.stop();
    QDialog::hideEvent(AEvent);
}
