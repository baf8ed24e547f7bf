/*
 * Table model for a device journal: one row per TDeviceLogRecord, with columns named by
 * SetColumns, plus a free-text mark per row. A mark given through MarkNextRow is held until the
 * next appended row takes it. With a positive row cap, appending drops the oldest rows first. Each
 * column keeps a deque of width marks keyed by absolute row sequence (FFirstRow + row index):
 * widths fall strictly from front to back, so the front always holds the widest cell still shown.
 * ColumnWidths reads those fronts in constant time per column, while MeasureColumnWidths rescans
 * every cell. Records appended before SetColumns get no width marks, because the deques are sized
 * there.
 */
#include "JournalModel.h"

#include "ErrorCodesDevice.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

namespace {
// The layout box a text is measured in; nothing in the journal comes near it.
constexpr qreal MaxTextWidth = 10000;
// Added to every measured width, capped or not.
constexpr float TextPadding = 10;
// Columns past the record's values, should the catalogue ever make more.
const QString NoValue = QStringLiteral("---");

// The value a numeric cell's text is made from: rows with equal values show equal texts, so each
// value is turned into text and measured once however many rows hold it.
qint64 CellValue(const TDeviceLogRecord& ARecord, TJournalColumn AColumn) {
    const TDeviceLogRecord& r = ARecord;
    switch (AColumn) {
    case TJournalColumn::Stage:
        return r.Stage;
    case TJournalColumn::Mode:
        return r.Mode;
    case TJournalColumn::WorkTime:
        return r.WorkOperationTime;
    case TJournalColumn::ModeTime:
        return r.ModeOperationTime;
    case TJournalColumn::StartKey:
        return r.KeyHeaterState;
    case TJournalColumn::PumpKey:
        return r.KeyPumpState;
    case TJournalColumn::EconomyKey:
        return r.EconomyState;
    case TJournalColumn::AdditionalHeatingKey:
        return r.EngineState;
    case TJournalColumn::FanSetPoint:
        return r.FanSpeedSetPoint;
    case TJournalColumn::FanSpeed:
        return r.FanSpeed;
    case TJournalColumn::IgnitionUnit:
        return r.SparkPlugPercentage;
    case TJournalColumn::FuelValve:
        return r.FuelValveState;
    case TJournalColumn::Pump:
        return r.PumpState;
    case TJournalColumn::HeatingElement:
        return r.TEHState;
    case TJournalColumn::FlameIndicator:
        return r.FlameTemperature;
    case TJournalColumn::LiquidTemperature:
        return r.LiquidTemperature;
    case TJournalColumn::OverheatTemperature:
        return r.OverheatTemperature;
    case TJournalColumn::PlateTemperature:
        return r.PlateTemperature;
    case TJournalColumn::Voltage:
        // Voltage is turned into its bit pattern (bit_cast needs the same size as qint64), so
        // equal voltages share one cache key.
        return std::bit_cast<qint64>(r.Voltage);
    case TJournalColumn::Flame:
        return r.FlameExists;
    case TJournalColumn::Faults:
        return r.ErrorCode;
    // OperatingState is text and is measured separately in MeasureAllRows; Count is not a real
    // column.
    case TJournalColumn::OperatingState:
    case TJournalColumn::Count:
        break;
    }
    return 0;
}

float Measure(const QFontMetricsF& AMetrics, const QString& AText) {
    // Example: a text 42.5 pixels wide gives 52.5; a text wider than 10000 gives 10010.
    return static_cast<float>(std::min(AMetrics.horizontalAdvance(AText), MaxTextWidth)) +
           TextPadding;
}
} // namespace

// A negative cap becomes 0, which every check reads as "no limit".
TJournalModel::TJournalModel(QObject* AParent, int AMaxRows)
    : QAbstractTableModel(AParent), FMaxRows(std::max(0, AMaxRows)),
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
    FRecords.clear();
    // One empty deque per header; any records held are dropped with the old columns.
    FWidestCells.assign(static_cast<std::size_t>(FHeaders.size()), {});
    endResetModel();
}

QString TJournalModel::CellText(int ARow, int AColumn) const {
    // Columns beyond the catalogue show "---".
    if (AColumn >= static_cast<int>(TJournalColumn::Count))
        return NoValue;
    return JournalCellText(FRecords[static_cast<std::size_t>(ARow)],
                           static_cast<TJournalColumn>(AColumn));
}

void TJournalModel::AppendRecord(const TDeviceLogRecord& ARecord) {
    // A loop, so a cap smaller than the current row count trims down to one below the cap.
    // Example: cap 3 with 3 rows removes one, and the new record lands at row 2.
    while (FMaxRows > 0 && static_cast<int>(FRecords.size()) >= FMaxRows)
        RemoveOldestRow();
    const int row = static_cast<int>(FRecords.size());
    // The absolute sequence survives removal of older rows, so RemoveOldestRow can recognise its
    // deque entry.
    const std::int64_t sequence = FFirstRow + row;
    beginInsertRows({}, row, row);
    FRecords.push_back(ARecord);
    // The pending mark moves onto this row and the pending slot is cleared.
    FMarks.push_back(std::exchange(FNextMark, QString()));
    // A narrower or equal cell above the new one can never again be the widest: the new one
    // outlives it.
    for (std::size_t column = 0; column < FWidestCells.size(); ++column) {
        const float width = Measure(FCellMetrics, CellText(row, static_cast<int>(column)));
        std::deque<TWidthMark>& marks = FWidestCells[column];
        // Keeps widths strictly falling. Example: widths 30, 50, 40 leave [50, 40]; once the
        // 50-wide row is dropped, 40 is the widest.
        while (!marks.empty() && marks.back().Width <= width)
            marks.pop_back();
        marks.push_back({sequence, width});
    }
    endInsertRows();
}

void TJournalModel::SetRecords(std::vector<TDeviceLogRecord> ARecords) {
    beginResetModel();
    // Sequences continue past the discarded rows, so they only ever grow.
    FFirstRow += static_cast<std::int64_t>(FRecords.size());
    const std::size_t keep = FMaxRows > 0
                                 ? std::min(ARecords.size(), static_cast<std::size_t>(FMaxRows))
                                 : ARecords.size();
    // Keeps the last keep records. Example: cap 100 with 250 given keeps the final 100; with no
    // cap all are kept.
    FRecords.assign(std::make_move_iterator(ARecords.end() - static_cast<std::ptrdiff_t>(keep)),
                    std::make_move_iterator(ARecords.end()));
    // The old rows' marks are dropped; a pending FNextMark stays for the next appended row.
    FMarks.assign(FRecords.size(), QString());
    MeasureAllRows();
    endResetModel();
}

void TJournalModel::MeasureAllRows() {
    const int rows = static_cast<int>(FRecords.size());
    for (std::size_t column = 0; column < FWidestCells.size(); ++column) {
        const auto kind = static_cast<TJournalColumn>(column);
        // Rows with equal values show equal texts: each distinct one is measured once.
        QHash<QString, float> texts;
        QHash<qint64, float> values;
        // Widths are cached per column: by text for OperatingState, by CellValue for the rest.
        const auto width = [&](int ARow) {
            const TDeviceLogRecord& record = FRecords[static_cast<std::size_t>(ARow)];
            if (kind == TJournalColumn::OperatingState) {
                const auto found = texts.constFind(record.OperatingState);
                if (found != texts.cend())
                    return *found;
                return *texts.insert(record.OperatingState,
                                     Measure(FCellMetrics, record.OperatingState));
            }
            // Columns past Count all show "---", so the shared key 0 measures it once.
            const qint64 value = kind < TJournalColumn::Count ? CellValue(record, kind) : 0;
            const auto found = values.constFind(value);
            if (found != values.cend())
                return *found;
            return *values.insert(value,
                                  Measure(FCellMetrics, CellText(ARow, static_cast<int>(column))));
        };
        std::deque<TWidthMark>& marks = FWidestCells[column];
        marks.clear();
        for (int row = 0; row < rows; ++row) {
            const float cell = width(row);
            while (!marks.empty() && marks.back().Width <= cell)
                marks.pop_back();
            marks.push_back({FFirstRow + row, cell});
        }
    }
}

void TJournalModel::RemoveOldestRow() {
    beginRemoveRows({}, 0, 0);
    FRecords.pop_front();
    FMarks.pop_front();
    // Only a front entry for the leaving row is removed; a narrower entry for it was already
    // popped.
    for (std::deque<TWidthMark>& marks : FWidestCells)
        if (!marks.empty() && marks.front().Row == FFirstRow)
            marks.pop_front();
    ++FFirstRow;
    endRemoveRows();
}

void TJournalModel::Clear() {
    FNextMark.clear();
    if (FRecords.empty())
        return;
    beginRemoveRows({}, 0, static_cast<int>(FRecords.size()) - 1);
    // Advancing FFirstRow keeps new sequences from matching any removed entry.
    FFirstRow += static_cast<std::int64_t>(FRecords.size());
    FRecords.clear();
    FMarks.clear();
    for (std::deque<TWidthMark>& marks : FWidestCells)
        marks.clear();
    endRemoveRows();
}

void TJournalModel::MarkNextRow(const QString& AMark) {
    // Marks accumulate: "A" then "B" gives "A; B".
    FNextMark = FNextMark.isEmpty() ? AMark : FNextMark + QStringLiteral("; ") + AMark;
}

void TJournalModel::MarkRow(int ARow, const QString& AMark) {
    if (ARow < 0 || ARow >= static_cast<int>(FMarks.size()))
        return;
    QString& mark = FMarks[static_cast<std::size_t>(ARow)];
    mark = mark.isEmpty() ? AMark : mark + QStringLiteral("; ") + AMark;
    // Every column of the row is reported changed, so the whole row repaints.
    emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
}

QString TJournalModel::Mark(int ARow) const {
    if (ARow < 0 || ARow >= static_cast<int>(FMarks.size()))
        return QString();
    return FMarks[static_cast<std::size_t>(ARow)];
}

float TJournalModel::FitWidth(float AHeaderWidth, float ACellWidth) {
    // The widest of header and cell, kept between MinColumnWidth and MaxColumnWidth.
    return std::clamp(std::max({MinColumnWidth, AHeaderWidth, ACellWidth}), MinColumnWidth,
                      MaxColumnWidth);
}

std::vector<float> TJournalModel::ColumnWidths() const {
    std::vector<float> widths;
    for (std::size_t column = 0; column < FHeaderWidths.size(); ++column) {
        const std::deque<TWidthMark>& marks = FWidestCells[column];
        // An empty deque (no rows) counts as 0, so header width and the minimum decide.
        widths.push_back(FitWidth(FHeaderWidths[column], marks.empty() ? 0 : marks.front().Width));
    }
    return widths;
}

// Rescans every cell, costing rows times columns, and ignores the width deques.
std::vector<float> TJournalModel::MeasureColumnWidths() const {
    std::vector<float> widths;
    for (qsizetype column = 0; column < FHeaders.size(); ++column) {
        float widest = 0;
        for (int row = 0; row < rowCount(); ++row)
            widest =
                std::max(widest, Measure(FCellMetrics, CellText(row, static_cast<int>(column))));
        widths.push_back(FitWidth(Measure(FHeaderMetrics, FHeaders[column]), widest));
    }
    return widths;
}

int TJournalModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FRecords.size());
}

int TJournalModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FHeaders.size());
}

QVariant TJournalModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!checkIndex(AIndex, CheckIndexOption::IndexIsValid))
        return {};
    if (ARole == Qt::DisplayRole)
        return CellText(AIndex.row(), AIndex.column());
    // FMarks runs parallel to FRecords, so the valid row indexes both.
    const QString mark = FMarks[static_cast<std::size_t>(AIndex.row())];
    if (ARole == MarkRole)
        return mark;
    // A screen reader says what the separator above the row shows.
    if (ARole == Qt::AccessibleDescriptionRole && !mark.isEmpty())
        return QStringLiteral("Перед этой строкой: ") + mark;
    // A fault code says what it means where it stands.
    if (ARole == Qt::ToolTipRole && AIndex.column() == static_cast<int>(TJournalColumn::Faults)) {
        // Code 0 gets its own text; any other code is shown with GetErrorInfo's description.
        const std::int32_t code = FRecords[static_cast<std::size_t>(AIndex.row())].ErrorCode;
        if (code == 0)
            return QStringLiteral("Неисправностей нет");
        const TErrorInfo info = GetErrorInfo(code);
        return QStringLiteral("Код %1: %2").arg(QString::number(code), info.Description);
    }
    if (ARole == Qt::ToolTipRole && !mark.isEmpty())
        return QStringLiteral("Перед этой строкой: ") + mark;
    return {};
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
    // Cells are read-only: enabled and selectable, never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
