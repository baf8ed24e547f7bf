#include "DeviceInfoDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

TDeviceInfoDialog::TDeviceInfoDialog(QWidget* AParent, TSource ASource)
    : QDialog(AParent), FSource(std::move(ASource)) {
    setObjectName(QStringLiteral("DeviceInfoDialog"));
    setWindowTitle(QStringLiteral("Сведения об изделии"));
    resize(520, 560);
    auto* column = new QVBoxLayout(this);
    FTable = new QTableWidget(0, 2, this);
    FTable->setObjectName(QStringLiteral("FDeviceInfoTable"));
    FTable->setAccessibleName(QStringLiteral("Сведения об изделии"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("Сведение"), QStringLiteral("Значение")});
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    column->addWidget(FTable, 1);
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("FDeviceInfoNote"));
    FNote->setWordWrap(true);
    column->addWidget(FNote);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    FTicker.setInterval(1000);
    connect(&FTicker, &QTimer::timeout, this, &TDeviceInfoDialog::Refresh);
}

void TDeviceInfoDialog::Refresh() {
    const TReportContent content = FSource();
    std::vector<std::pair<QString, QString>> rows = content.Identity;
    for (const DeviceCounters::TCounter& counter : content.Counters)
        rows.emplace_back(counter.Name, counter.Value);
    FTable->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& [name, value] = rows[static_cast<std::size_t>(row)];
        for (const auto& [columnIndex, text] : {std::pair{0, name}, std::pair{1, value}}) {
            QTableWidgetItem* item = FTable->item(row, columnIndex);
            if (!item) {
                item = new QTableWidgetItem;
                FTable->setItem(row, columnIndex, item);
            }
            item->setText(text);
        }
    }
    FTable->resizeColumnToContents(0);
    if (content.Identity.empty())
        FNote->setText(QStringLiteral("Изделие ещё ничего не сообщило: откройте порт и дождитесь "
                                      "данных."));
    else if (content.Counters.empty())
        FNote->setText(content.CountersNote);
    else
        FNote->setText(QStringLiteral("Показано только то, что сообщило изделие."));
}

void TDeviceInfoDialog::showEvent(QShowEvent* AEvent) {
    Refresh();
    FTicker.start();
    QDialog::showEvent(AEvent);
}

void TDeviceInfoDialog::hideEvent(QHideEvent* AEvent) {
    FTicker.stop();
    QDialog::hideEvent(AEvent);
}
