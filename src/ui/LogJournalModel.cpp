/*
 * Presents a saved log's records as a read-only Qt table for the replay view. SetRecords replaces
 * the headers and records inside one model reset and measures every column's width before the
 * reset ends, so a view reacting to the reset already finds the widths. Cell texts come from the
 * live journal's CellText for columns within TJournalColumn, and any column past it shows "---".
 * Clear keeps the headers and drops only the rows.
 */
#include "LogJournalModel.h"

#include "JournalModel.h"

#include <QFontMetricsF>
#include <QSet>

#include <algorithm>

namespace {
// Columns the log has no value for, should the catalogue ever make more, as in the live journal.
const QString NoValue = QStringLiteral("---");
} // namespace

TLogJournalModel::TLogJournalModel(QObject* AParent) : QAbstractTableModel(AParent) {}

void TLogJournalModel::SetRecords(const QStringList& AHeaders,
                                  std::vector<TDeviceLogRecord> ARecords) {
    // MeasureColumns must run after the move, because it walks rowCount, which counts FRecords.
    beginResetModel();
    FHeaders = AHeaders;
    FRecords = std::move(ARecords);
    MeasureColumns();
    endResetModel();
}

// The headers stay, so the columns remain and each width falls back to its header text alone.
void TLogJournalModel::Clear() {
    SetRecords(FHeaders, {});
}

// ARow is not checked here: callers only pass rows below rowCount, data after checkIndex and
// MeasureColumns inside its loop.
QString TLogJournalModel::CellText(int ARow, int AColumn) const {
    if (AColumn >= static_cast<int>(TJournalColumn::Count))
        return NoValue;
    return TJournalModel::CellText(FRecords[static_cast<std::size_t>(ARow)],
                                   static_cast<TJournalColumn>(AColumn));
}

// Each width is the widest of the header text in the header font and each distinct cell text in
// the cell font, plus 10 pixels, clamped to the journal's bounds. Texts are first gathered in a
// set, so a column whose rows all read the same is measured once.
void TLogJournalModel::MeasureColumns() {
    const QFontMetricsF header(TJournalModel::JournalFont(TJournalModel::HeaderPixelSize));
    const QFontMetricsF cells(TJournalModel::JournalFont(TJournalModel::CellPixelSize));
    const auto measure = [](const QFontMetricsF& AMetrics, const QString& AText) {
        return static_cast<float>(AMetrics.horizontalAdvance(AText)) + 10;
    };
    FWidths.clear();
    for (int column = 0; column < FHeaders.size(); ++column) {
        QSet<QString> texts;
        for (int row = 0; row < rowCount(); ++row)
            texts.insert(CellText(row, column));
        float widest = measure(header, FHeaders[column]);
        for (const QString& text : texts)
            widest = std::max(widest, measure(cells, text));
        FWidths.push_back(
            std::clamp(widest, TJournalModel::MinColumnWidth, TJournalModel::MaxColumnWidth));
    }
}

int TLogJournalModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FRecords.size());
}

int TLogJournalModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FHeaders.size());
}

QVariant TLogJournalModel::data(const QModelIndex& AIndex, int ARole) const {
    if (ARole != Qt::DisplayRole || !checkIndex(AIndex, CheckIndexOption::IndexIsValid))
        return {};
    return CellText(AIndex.row(), AIndex.column());
}

// Only horizontal display headers have a value; any section outside the headers gives none.
QVariant TLogJournalModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal || ASection < 0 ||
        ASection >= FHeaders.size())
        return {};
    return FHeaders[ASection];
}

Qt::ItemFlags TLogJournalModel::flags(const QModelIndex& AIndex) const {
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
