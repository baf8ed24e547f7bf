#pragma once

#include "DiagnosticReport.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QTableWidget;

// "Сведения об изделии": what the connected heater has told of itself (product, type, board,
// protocol, firmware versions and dates, serial number) and every counter and fault byte its
// packets carry, refreshed every second while open. Its content comes from the window; a value
// the heater did not tell is not shown. Owned by its Qt parent.
class TDeviceInfoDialog : public QDialog {
    Q_OBJECT

public:
    using TSource = std::function<TReportContent()>;
    TDeviceInfoDialog(QWidget* AParent, TSource ASource);

    // Shows what the source gives now.
    void Refresh();
    QTableWidget* Table() const { return FTable; }
    QLabel* Note() const { return FNote; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    TSource FSource;
    QTableWidget* FTable;
    QLabel* FNote;
    QTimer FTicker;
};
