#pragma once

#include "JournalModel.h"
#include "Session.h"

#include <QWidget>

#include <vector>

class QAbstractItemModel;
class QLabel;
class QTableView;

// The journal of the main page: a table of one row per refreshed packet that follows the newest
// row unless the engineer scrolled away, fits its columns to what they hold, and shows the
// session's opened log in place of its rows under a banner. A view of the session it is given,
// which must outlive it; its widgets and both models are owned by Qt parenthood.
class TJournalView : public QWidget {
    Q_OBJECT

public:
    TJournalView(QWidget* AParent, TSession& ASession);

    // The row of a refreshed packet; out of sight while a log is shown.
    void AddRecord(const TDeviceLogRecord& ARecord);
    // Empties the journal of the session's rows.
    void Clear();
    // Measures the kept widths again and applies them.
    void FitColumns();
    bool IsShowingLog() const;

    const TJournalModel& Journal() const { return *FJournal; }
    const std::vector<float>& MaxColumnWidths() const { return FMaxColumnWidths; }
    bool UserScrolled() const { return FUserScrolled; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateTableGrid();
    void SetupTable();
    void AddTableRow(const TDeviceLogRecord& ARecord);
    void ScrollToLastRow();
    bool IsScrolledToBottom() const;
    void TableViewportChange(int AOldY, int ANewY);
    void CalcColumnWidths();
    void ApplyColumnWidths();
    void CreateReplayBanner();
    // Puts AModel under the grid, dropping the selection model of the one before.
    void SetGridModel(QAbstractItemModel* AModel);
    void ShowLog(const TSessionReplay& AReplay);
    void ShowSession();

    TSession& FSession;
    QTableView* FTableGrid{nullptr};
    TJournalModel* FJournal{nullptr};
    TJournalModel* FReplayJournal{nullptr};
    QWidget* FReplayBanner{nullptr};
    QLabel* FReplayLabel{nullptr};
    bool FUserScrolled{false};
    // The vertical scroll position last seen, to tell how far a scroll went.
    int FLastScrollY{0};
    std::vector<float> FMaxColumnWidths;
};
