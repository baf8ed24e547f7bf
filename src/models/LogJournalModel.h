#pragma once

#include "LogReader.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The rows of a saved log as the journal view shows them, oldest first and read-only. Holds the
// log's rows and makes each cell's text when it is asked for, so a day of rows costs its values,
// not 22 texts each; the column widths are measured once, from each column's distinct texts.
// Owned by the main page (Qt parent).
class TLogJournalModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TLogJournalModel(QObject* AParent = nullptr);

    // Replaces the rows by ARecords under the journal's AHeaders and measures the columns.
    void SetRecords(const QStringList& AHeaders, std::vector<TDeviceLogRecord> ARecords);
    void Clear();
    const std::vector<TDeviceLogRecord>& Records() const { return FRecords; }
    // The fitted widths, as TJournalModel::ColumnWidths gives them for the same rows.
    const std::vector<float>& ColumnWidths() const { return FWidths; }

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

private:
    QString CellText(int ARow, int AColumn) const;
    void MeasureColumns();

    QStringList FHeaders;
    std::vector<TDeviceLogRecord> FRecords;
    std::vector<float> FWidths;
};
