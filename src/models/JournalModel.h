#pragma once

#include "DisplayedValues.h"
#include "LogReader.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

// The rows of the journal table, oldest first, each a list of cell texts, at most MaxRows of
// them: appending to a full journal drops the oldest row. It also keeps, per column, the widest
// cell of the rows it holds, so that fitting the columns after an appended row costs a
// measurement per column, not per cell. Owned by the main page (Qt parent).
class TJournalModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int DefaultMaxRows = 1000;
    static constexpr float MinColumnWidth = 60;
    static constexpr float MaxColumnWidth = 300;
    static constexpr int HeaderPixelSize = 12;
    static constexpr int CellPixelSize = 10;

    explicit TJournalModel(QObject* AParent = nullptr, int AMaxRows = DefaultMaxRows);

    // Replaces the columns and drops every row.
    void SetColumns(const QStringList& AHeaders);
    const QStringList& Headers() const { return FHeaders; }

    // Appends ARow, first dropping the oldest row when the journal is full.
    void AppendRow(const QStringList& ARow);
    void Clear();
    const QList<QStringList>& Rows() const { return FTableData; }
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
    static float FitWidth(float AHeaderWidth, float ACellWidth);

    int FMaxRows;
    QFontMetricsF FHeaderMetrics;
    QFontMetricsF FCellMetrics;
    QStringList FHeaders;
    std::vector<float> FHeaderWidths;
    QList<QStringList> FTableData;
    // The sequence number of FTableData's first row; every appended row takes the next one.
    std::int64_t FFirstRow{0};
    // Per column, the rows that may still become its widest cell as older rows go, newest last
    // and each narrower than the one before; the front is the widest cell of the journal.
    std::vector<std::deque<TWidthMark>> FWidestCells;
};
