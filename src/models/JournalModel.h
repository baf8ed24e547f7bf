#pragma once

#include "DisplayedValues.h"
#include "LogReader.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

// The rows of the journal table, oldest first, each the record of one packet or of one line of
// a saved log, its cells made as they are shown. The live journal holds at most MaxRows rows:
// appending to a full one drops the oldest. It keeps, per column, the widest cell of the rows it
// holds, so that fitting the columns after an appended row costs a measurement per column, not
// per cell; rows set all at once (a saved log) measure each distinct text of a column once.
// Owned by the main page (Qt parent).
class TJournalModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int DefaultMaxRows = 1000;
    static constexpr float MinColumnWidth = 60;
    static constexpr float MaxColumnWidth = 300;
    static constexpr int HeaderPixelSize = 12;
    static constexpr int CellPixelSize = 10;
    // What happened between a row and the one before it (a restart, a silence), for the view to
    // draw as a separator; empty for most rows.
    static constexpr int MarkRole = Qt::UserRole + 1;

    // AMaxRows of 0 or less: no bound (a saved log is shown whole).
    explicit TJournalModel(QObject* AParent = nullptr, int AMaxRows = DefaultMaxRows);

    // Replaces the columns and drops every row. A column past the record's values shows "---".
    void SetColumns(const QStringList& AHeaders);
    const QStringList& Headers() const { return FHeaders; }

    // Appends ARecord's row, first dropping the oldest row when the journal is full.
    void AppendRecord(const TDeviceLogRecord& ARecord);
    // Replaces every row by those of ARecords, the newest kept where they are more than MaxRows.
    void SetRecords(std::vector<TDeviceLogRecord> ARecords);
    void Clear();
    // The next row appended is marked with AMark ("Изделие перезапущено: …"); marks given
    // before one row are joined.
    void MarkNextRow(const QString& AMark);
    // Marks the row ARow that stands already (a saved log's).
    void MarkRow(int ARow, const QString& AMark);
    // The mark before ARow; empty when nothing happened there.
    QString Mark(int ARow) const;
    const std::deque<TDeviceLogRecord>& Records() const { return FRecords; }
    // The text of a cell as shown.
    QString CellText(int ARow, int AColumn) const;
    // 0 when unbounded.
    int MaxRows() const { return FMaxRows; }

    // The fitted width of every column: the widest of its header (at HeaderPixelSize) and its
    // cells (at CellPixelSize), kept within MinColumnWidth and MaxColumnWidth. From the kept
    // maxima, so it measures nothing.
    std::vector<float> ColumnWidths() const;
    // The same widths measured afresh from every header and every cell.
    std::vector<float> MeasureColumnWidths() const;

    // The width of AText laid out on one line in the journal font of APixelSize, plus 10.
    static float MeasureTextWidth(const QString& AText, int APixelSize);
    // "Tahoma", or the closest font the machine has, at APixelSize.
    static QFont JournalFont(int APixelSize);

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

private:
    // A candidate for a column's widest cell: the row's sequence number and the cell's width.
    struct TWidthMark {
        std::int64_t Row;
        float Width;
    };

    void RemoveOldestRow();
    // The widest cells of every column over all rows, each distinct text measured once.
    void MeasureAllRows();
    static float FitWidth(float AHeaderWidth, float ACellWidth);

    int FMaxRows;
    QFontMetricsF FHeaderMetrics;
    QFontMetricsF FCellMetrics;
    QStringList FHeaders;
    std::vector<float> FHeaderWidths;
    std::deque<TDeviceLogRecord> FRecords;
    // A mark for each row of FRecords, and the one the next row takes.
    std::deque<QString> FMarks;
    QString FNextMark;
    // The sequence number of FRecords' first row; every appended row takes the next one.
    std::int64_t FFirstRow{0};
    // Per column, the rows that may still become its widest cell as older rows go, newest last
    // and each narrower than the one before; the front is the widest cell of the journal.
    std::vector<std::deque<TWidthMark>> FWidestCells;
};
