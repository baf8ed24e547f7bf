#pragma once

#include "DiagnosticReport.h"

#include <QDialog>
#include <QTimer>

#include <vector>

class QLabel;
class QTableWidget;

// "Сведения об изделии": what the connected heater has told of itself (product, type, board,
// protocol, firmware versions and dates, serial number), every counter and fault byte its
// packets carry, and what happened in the session, newest first, to be copied. Shows what it is
// given; asks for it anew every second while open. A value the heater did not tell is not shown.
// Owned by its Qt parent.
class TDeviceInfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit TDeviceInfoDialog(QWidget* AParent);

    // Shows AContent's identity, counters and events.
    void SetContent(const TReportContent& AContent);
    QTableWidget* Table() const { return FTable; }
    QTableWidget* Events() const { return FEvents; }
    QLabel* Note() const { return FNote; }
    // The selected events (all when none is selected), a line each, newest first, their cells
    // separated by tabs: as they are copied.
    QString EventsText() const;
    // Puts EventsText on the clipboard.
    void CopyEvents();

signals:
    // Every second while shown: what is shown should be given again.
    void RefreshWanted();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void ShowEvents(const TReportContent& AContent);

    QTableWidget* FTable;
    QLabel* FNote;
    QTableWidget* FEvents;
    QLabel* FEventsNote;
    // The events shown, oldest first: the table is rebuilt only when they change, so that a
    // selection survives the refreshes.
    std::vector<TSessionEvent> FShownEvents;
    qint64 FShownDropped{-1};
    QTimer FTicker;
};
