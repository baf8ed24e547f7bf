#include "JournalModel.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {
// The layout box a text is measured in; nothing in the journal comes near it.
constexpr qreal MaxTextWidth = 10000;
constexpr float TextPadding = 10;

float Measure(const QFontMetricsF& AMetrics, const QString& AText) {
    return static_cast<float>(std::min(AMetrics.horizontalAdvance(AText), MaxTextWidth)) +
           TextPadding;
}
} // namespace

TJournalModel::TJournalModel(QObject* AParent, int AMaxRows)
    : QAbstractTableModel(AParent), FMaxRows(std::max(1, AMaxRows)),
      FHeaderMetrics(JournalFont(HeaderPixelSize)), FCellMetrics(JournalFont(CellPixelSize)) {}

QFont TJournalModel::JournalFont(int APixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(APixelSize);
    return font;
}

float TJournalModel::MeasureTextWidth(const QString& AText, int APixelSize) {
    return Measure(QFontMetricsF(JournalFont(APixelSize)), AText);
}

void TJournalModel::SetColumns(const QStringList& AHeaders) {
    beginResetModel();
    FHeaders = AHeaders;
    FHeaderWidths.clear();
    for (const QString& header : FHeaders)
        FHeaderWidths.push_back(Measure(FHeaderMetrics, header));
    FTableData.clear();
    FWidestCells.assign(static_cast<std::size_t>(FHeaders.size()), {});
    endResetModel();
}

void TJournalModel::AppendRow(const QStringList& ARow) {
    while (FTableData.size() >= FMaxRows)
        RemoveOldestRow();
    const int row = static_cast<int>(FTableData.size());
    const std::int64_t sequence = FFirstRow + row;
    beginInsertRows({}, row, row);
    FTableData.append(ARow);
    // A narrower or equal cell above the new one can never again be the widest: the new one
    // outlives it.
    const auto cells = std::min<std::size_t>(FWidestCells.size(), ARow.size());
    for (std::size_t column = 0; column < cells; ++column) {
        const float width = Measure(FCellMetrics, ARow[static_cast<qsizetype>(column)]);
        std::deque<TWidthMark>& marks = FWidestCells[column];
        while (!marks.empty() && marks.back().Width <= width)
            marks.pop_back();
        marks.push_back({sequence, width});
    }
    endInsertRows();
}

void TJournalModel::RemoveOldestRow() {
    beginRemoveRows({}, 0, 0);
    FTableData.removeFirst();
    for (std::deque<TWidthMark>& marks : FWidestCells)
        if (!marks.empty() && marks.front().Row == FFirstRow)
            marks.pop_front();
    ++FFirstRow;
    endRemoveRows();
}

void TJournalModel::Clear() {
    if (FTableData.isEmpty())
        return;
    beginRemoveRows({}, 0, static_cast<int>(FTableData.size()) - 1);
    FFirstRow += FTableData.size();
    FTableData.clear();
    for (std::deque<TWidthMark>& marks : FWidestCells)
        marks.clear();
    endRemoveRows();
}

float TJournalModel::FitWidth(float AHeaderWidth, float ACellWidth) {
    return std::clamp(std::max({MinColumnWidth, AHeaderWidth, ACellWidth}), MinColumnWidth,
                      MaxColumnWidth);
}

std::vector<float> TJournalModel::ColumnWidths() const {
    std::vector<float> widths;
    for (std::size_t column = 0; column < FHeaderWidths.size(); ++column) {
        const std::deque<TWidthMark>& marks = FWidestCells[column];
        widths.push_back(FitWidth(FHeaderWidths[column], marks.empty() ? 0 : marks.front().Width));
    }
    return widths;
}

std::vector<float> TJournalModel::MeasureColumnWidths() const {
    std::vector<float> widths;
    for (qsizetype column = 0; column < FHeaders.size(); ++column) {
        float widest = 0;
        for (const QStringList& row : FTableData)
            if (column < row.size())
                widest = std::max(widest, Measure(FCellMetrics, row[column]));
        widths.push_back(FitWidth(Measure(FHeaderMetrics, FHeaders[column]), widest));
    }
    return widths;
}

int TJournalModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FTableData.size());
}

int TJournalModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FHeaders.size());
}

QVariant TJournalModel::data(const QModelIndex& AIndex, int ARole) const {
    if (ARole != Qt::DisplayRole || !checkIndex(AIndex, CheckIndexOption::IndexIsValid))
        return {};
    const QStringList& row = FTableData[AIndex.row()];
    return AIndex.column() < row.size() ? row[AIndex.column()] : QString();
}

QVariant TJournalModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal || ASection < 0 ||
        ASection >= FHeaders.size())
        return {};
    return FHeaders[ASection];
}

Qt::ItemFlags TJournalModel::flags(const QModelIndex& AIndex) const {
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
