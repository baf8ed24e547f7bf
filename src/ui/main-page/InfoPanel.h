#pragma once

#include <QWidget>

class QLabel;

// The information panel at the foot of the sidebar: the product, its firmware version and date
// and its serial number as the heater told them, and "Подробнее…", which asks for "Сведения об
// изделии". Shows what it is given. Owned by its Qt parent (the sidebar's background).
class TInfoPanel : public QWidget {
    Q_OBJECT

public:
    explicit TInfoPanel(QWidget* AParent);

    // Shows the panel with these values; a date the heater did not tell is a dash.
    void ShowDevice(const QString& AProduct, const QString& AVersion, const QString& ADate,
                    const QString& ASerialNumber);

signals:
    // "Подробнее…" was pressed.
    void DeviceInfoRequested();

private:
    QLabel* FProductNameLabel{nullptr};
    QLabel* FVersionLabel{nullptr};
    QLabel* FDateVersionLabel{nullptr};
    QLabel* FSerialNumberLabel{nullptr};
};
