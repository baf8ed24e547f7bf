/*
 * Backs the read-only journal table of a saved log. SetRecords takes the headers and rows,
 * measures every column once and resets the view; data then makes each cell's text only when it is
 * asked for, through JournalCellText. A column's width is the widest of its header at the header
 * size and one row per distinct value at the cell size, clamped to the journal's limits. Columns
 * past the record's values show "---".
 */
#include "LogJournalModel.h"

#include "JournalModel.h"

#include <QFontMetricsF>
#include <QSet>

#include <algorithm>
#include <bit>

namespace {
// Columns the log has no value for, should the catalogue ever make more, as in the live journal.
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
        // The value's bits taken as a 64-bit integer, so that unequal voltages stay unequal keys;
        // a plain conversion would make 12.1 and 12.4 both 12 and measure only one of them.
        return std::bit_cast<qint64>(r.Voltage);
    case TJournalColumn::Flame:
        return r.FlameExists;
    case TJournalColumn::Faults:
        return r.ErrorCode;
    // OperatingState is text and is told apart by MeasureColumns itself; Count is no column. Both
    // fall through to 0.
    case TJournalColumn::OperatingState:
    case TJournalColumn::Count:
        break;
    }
    return 0;
}
} // namespace

TLogJournalModel::TLogJournalModel(QObject* AParent) : QAbstractTableModel(AParent) {}

void TLogJournalModel::SetRecords(const QStringList& AHeaders,
                                  std::vector<TDeviceLogRecord> ARecords) {
    // The reset brackets the whole change so views drop their old indexes. The widths are measured
    // before endResetModel, so a view answering the reset reads widths that already fit the new
    // rows.
    beginResetModel();
    FHeaders = AHeaders;
    FRecords = std::move(ARecords);
    MeasureColumns();
    endResetModel();
}

void TLogJournalModel::Clear() {
    // The headers stay, so the column count and header widths remain after the rows go.
    SetRecords(FHeaders, {});
}

QString TLogJournalModel::CellText(int ARow, int AColumn) const {
    if (AColumn >= static_cast<int>(TJournalColumn::Count))
        return NoValue;
    return JournalCellText(FRecords[static_cast<std::size_t>(ARow)],
                           static_cast<TJournalColumn>(AColumn));
}

void TLogJournalModel::MeasureColumns() {
    const QFontMetricsF header(TJournalModel::JournalFont(TJournalModel::HeaderPixelSize));
    const QFontMetricsF cells(TJournalModel::JournalFont(TJournalModel::CellPixelSize));
    const auto measure = [](const QFontMetricsF& AMetrics, const QString& AText) {
        // The same measure as TJournalModel::MeasureTextWidth: the one-line advance plus 10.
        return static_cast<float>(AMetrics.horizontalAdvance(AText)) + 10;
    };
    FWidths.clear();
    for (int column = 0; column < FHeaders.size(); ++column) {
        // One row for each distinct text of the column.
        QList<int> rows;
        const auto kind = static_cast<TJournalColumn>(column);
        // Compared by its text, as it has no numeric value in CellValue.
        if (kind == TJournalColumn::OperatingState) {
            QSet<QString> seen;
            for (int row = 0; row < rowCount(); ++row)
                if (!seen.contains(FRecords[static_cast<std::size_t>(row)].OperatingState)) {
                    seen.insert(FRecords[static_cast<std::size_t>(row)].OperatingState);
                    rows << row;
                }
        } else if (kind < TJournalColumn::Count) {
            QSet<qint64> seen;
            for (int row = 0; row < rowCount(); ++row) {
                // 1000 rows whose Stage takes only values 1 to 5 keep 5 rows here, so 5 cells are
                // measured instead of 1000.
                const qint64 value = CellValue(FRecords[static_cast<std::size_t>(row)], kind);
                if (!seen.contains(value)) {
                    seen.insert(value);
                    rows << row;
                }
            }
        } else if (rowCount() > 0) {
            rows << 0;
        }
        float widest = measure(header, FHeaders[column]);
        for (const int row : rows)
            widest = std::max(widest, measure(cells, CellText(row, column)));
        // A header 40 wide whose widest cell is 45 is widened to MinColumnWidth, 60; a cell of 350
        // is cut to 300.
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
    // Any other role, or an index outside the rows and columns, gives an empty value, so CellText
    // is only reached with a row that exists.
    if (ARole != Qt::DisplayRole || !checkIndex(AIndex, CheckIndexOption::IndexIsValid))
        return {};
    return CellText(AIndex.row(), AIndex.column());
}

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
