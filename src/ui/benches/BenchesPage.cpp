#include "BenchesPage.h"

#include "MainForm.h"
#include "SessionRecord.h"
#include "StyleColors.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {
constexpr int SiteRole = Qt::UserRole;
constexpr int BenchRole = Qt::UserRole + 1;
constexpr int SerialRole = Qt::UserRole + 2;

// Text on the page's white: darker than the status line's colours, to be read.
constexpr TAlphaColor GoodText = 0xFF006400;    // dark green
constexpr TAlphaColor WaitText = 0xFF8B5A00;    // dark amber
constexpr TAlphaColor TroubleText = 0xFFB22222; // firebrick

enum TColumn { ColSite, ColBench, ColSerial, ColProduct, ColState, ColAge, ColCount };

} // namespace

TBenchesPage::TBenchesPage(QWidget* AParent, TSession& ASession, IMainForm* AForm)
    : QWidget(AParent), FSession(ASession), FForm(AForm) {
    setObjectName(QStringLiteral("BenchesPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Стенды"), this);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    column->addWidget(title);

    auto* row = new QHBoxLayout;
    auto* addressLabel = new QLabel(QStringLiteral("&Брокер:"), this);
    FAddress = new QLineEdit(this);
    FAddress->setObjectName(QStringLiteral("FBrokerAddress"));
    FAddress->setPlaceholderText(QStringLiteral("mqtt://адрес[:порт]"));
    FAddress->setAccessibleName(QStringLiteral("Адрес брокера"));
    FAddress->setToolTip(QStringLiteral("Адрес брокера MQTT завода: mqtt://АДРЕС[:ПОРТ] или "
                                        "mqtts://… (пароль — из OVRIX_MQTT_PASSWORD)"));
    addressLabel->setBuddy(FAddress);
    FConnectButton = new QPushButton(QStringLiteral("Подключиться"), this);
    FConnectButton->setObjectName(QStringLiteral("FBrokerConnectButton"));
    row->addWidget(addressLabel);
    row->addWidget(FAddress, 1);
    row->addWidget(FConnectButton);
    column->addLayout(row);
    connect(FConnectButton, &QPushButton::clicked, this, &TBenchesPage::ConnectClick);
    connect(FAddress, &QLineEdit::returnPressed, this, [this] {
        if (!FWatcher)
            ConnectClick();
    });

    FStateLabel = new QLabel(this);
    FStateLabel->setObjectName(QStringLiteral("FBrokerState"));
    FStateLabel->setWordWrap(true);
    FStateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(FStateLabel);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("FBenchTree"));
    FTree->setAccessibleName(QStringLiteral("Изделия на стендах"));
    FTree->setColumnCount(ColCount);
    FTree->setHeaderLabels({QStringLiteral("Площадка"), QStringLiteral("Стенд"),
                            QStringLiteral("Серийный номер"), QStringLiteral("Изделие"),
                            QStringLiteral("Состояние"), QStringLiteral("Последнее сообщение")});
    FTree->setRootIsDecorated(true);
    FTree->setUniformRowHeights(true);
    FTree->setAllColumnsShowFocus(true);
    FTree->header()->setStretchLastSection(true);
    FTree->setStyleSheet(QStringLiteral("QTreeWidget { font-size: 14px; }"));
    column->addWidget(FTree, 1);
    connect(FTree, &QTreeWidget::itemActivated, this, &TBenchesPage::ChooseCurrent);
    connect(FTree, &QTreeWidget::currentItemChanged, this, &TBenchesPage::UpdateShowButton);

    FEmptyLabel = new QLabel(this);
    FEmptyLabel->setObjectName(QStringLiteral("FBenchesEmpty"));
    FEmptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ColorName(TColorNames::Grey)));
    column->addWidget(FEmptyLabel);

    auto* buttons = new QHBoxLayout;
    FShowButton = new QPushButton(QStringLiteral("👁 Показать изделие"), this);
    FShowButton->setObjectName(QStringLiteral("FShowHeaterButton"));
    FShowButton->setToolTip(
        QStringLiteral("Показать выбранное изделие на главной странице и графиках (Enter)"));
    buttons->addWidget(FShowButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(FShowButton, &QPushButton::clicked, this, &TBenchesPage::ChooseCurrent);

    connect(&FSession, &TSession::WatchEnded, this, [this] {
        FChosenSite.clear();
        FChosenBench.clear();
        FChosenSerial.clear();
    });
    FAgeTimer.setInterval(1000);
    connect(&FAgeTimer, &QTimer::timeout, this, &TBenchesPage::RefreshAges);

    ShowWatcherState();
    Rebuild();
}

TBenchesPage::~TBenchesPage() = default;

void TBenchesPage::Report(const QString& AText, TAlphaColor AColor) const {
    if (FForm)
        FForm->UpdateProgramStatus(AText, AColor);
}

void TBenchesPage::ConnectClick() {
    if (FWatcher)
        Disconnect();
    else
        Connect(FAddress->text());
}

bool TBenchesPage::Connect(const QString& AAddress) {
    Disconnect();
    FAddress->setText(AAddress.trimmed());
    QString error;
    const std::optional<TMqttAddress> address = TMqttAddress::Parse(AAddress.trimmed(), &error);
    if (!address) {
        FStateLabel->setText(QStringLiteral("Адрес брокера не принят: ") + error);
        FStateLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ColorName(TroubleText)));
        return false;
    }
    TMqttOptions options;
    options.Address = *address;
    options.Password = qEnvironmentVariable("OVRIX_MQTT_PASSWORD");
    options.CaFile = FCaFile;
    options.ClientId = QStringLiteral("ovrix-monitor-%1-%2")
                           .arg(QSysInfo::machineHostName())
                           .arg(QCoreApplication::applicationPid());
    FWatcher = std::make_unique<TBenchWatcher>(options);
    connect(FWatcher.get(), &TBenchWatcher::StateChanged, this, &TBenchesPage::ShowWatcherState);
    connect(FWatcher.get(), &TBenchWatcher::ListChanged, this, &TBenchesPage::Rebuild);
    connect(FWatcher.get(), &TBenchWatcher::LiveReceived, this, &TBenchesPage::Feed);
    connect(FWatcher.get(), &TBenchWatcher::Refusal, this, &TBenchesPage::ShowWatcherState);
    FWatcher->Start();
    FAgeTimer.start();
    FConnectButton->setText(QStringLiteral("Отключиться"));
    ShowWatcherState();
    Rebuild();
    return true;
}

void TBenchesPage::Disconnect() {
    if (!FWatcher)
        return;
    if (FSession.IsWatching())
        FSession.EndWatch();
    FWatcher->Stop();
    FWatcher.reset();
    FAgeTimer.stop();
    FConnectButton->setText(QStringLiteral("Подключиться"));
    ShowWatcherState();
    Rebuild();
}

void TBenchesPage::ShowWatcherState() {
    QString text;
    TAlphaColor color = WaitText;
    if (!FWatcher) {
        text = QStringLiteral("Брокер не подключён");
        color = TColorNames::Grey;
    } else {
        const QString address = FWatcher->Address().Text();
        switch (FWatcher->State()) {
        case TMqttClient::TState::Stopped:
        case TMqttClient::TState::Connecting:
            text = QStringLiteral("Подключение к %1…").arg(address);
            color = WaitText;
            break;
        case TMqttClient::TState::Connected:
            text = QStringLiteral("Подключён к %1").arg(address);
            color = GoodText;
            break;
        case TMqttClient::TState::Waiting:
            text = QStringLiteral("Нет связи с %1: %2").arg(address, FWatcher->Reason());
            color = TroubleText;
            break;
        }
        if (FWatcher->Refused() > 0)
            text += QStringLiteral("\nНе приняты сообщения: %1 (последнее — %2)")
                        .arg(FWatcher->Refused())
                        .arg(FWatcher->LastRefusal());
    }
    FStateLabel->setText(text);
    FStateLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ColorName(color)));
}

QString TBenchesPage::AgeText(qint64 AMilliseconds) {
    const qint64 seconds = std::max<qint64>(AMilliseconds, 0) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 мин").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 ч").arg(seconds / 3600);
    return QStringLiteral("%1 сут").arg(seconds / 86400);
}

QString TBenchesPage::HeaterStateText(const QString& AState) {
    if (AState == QLatin1String("streaming"))
        return QStringLiteral("передаёт данные");
    if (AState == QLatin1String("no-data"))
        return QStringLiteral("нет данных");
    if (AState == QLatin1String("closed"))
        return QStringLiteral("запись закончена");
    return QStringLiteral("—");
}

void TBenchesPage::Rebuild() {
    QString site, bench, serial;
    if (const QTreeWidgetItem* current = FTree->currentItem()) {
        site = current->data(ColSite, SiteRole).toString();
        bench = current->data(ColSite, BenchRole).toString();
        serial = current->data(ColSite, SerialRole).toString();
    }
    FTree->clear();
    QTreeWidgetItem* restore = nullptr;
    if (FWatcher) {
        for (const TWatchedBench& entry : FWatcher->Benches()) {
            auto* benchItem = new QTreeWidgetItem(FTree);
            benchItem->setText(ColSite, entry.Site);
            benchItem->setText(ColBench, entry.Bench);
            benchItem->setData(ColSite, SiteRole, entry.Site);
            benchItem->setData(ColSite, BenchRole, entry.Bench);
            QFont bold = benchItem->font(ColSite);
            bold.setBold(true);
            for (int column = 0; column < ColCount; ++column)
                benchItem->setFont(column, bold);
            if (entry.State == QLatin1String("online"))
                benchItem->setText(ColState, QStringLiteral("стенд на связи (%1)").arg(entry.Host));
            else if (entry.State == QLatin1String("offline"))
                benchItem->setText(ColState, QStringLiteral("стенд не на связи"));
            if (entry.State == QLatin1String("offline"))
                benchItem->setForeground(ColState, QColor::fromRgba(TroubleText));
            if (site == entry.Site && bench == entry.Bench && serial.isEmpty())
                restore = benchItem;
            for (const TWatchedHeater& heater : FWatcher->Heaters()) {
                if (heater.Site != entry.Site || heater.Bench != entry.Bench)
                    continue;
                auto* item = new QTreeWidgetItem(benchItem);
                item->setData(ColSite, SiteRole, heater.Site);
                item->setData(ColSite, BenchRole, heater.Bench);
                item->setData(ColSite, SerialRole, heater.Serial);
                item->setText(ColSite, heater.Site);
                item->setText(ColBench, heater.Bench);
                item->setText(ColSerial, SessionRecord::SerialNumberOfKey(heater.Serial));
                item->setText(ColProduct, heater.Product);
                item->setText(ColState, HeaterStateText(heater.State));
                if (heater.Is(site, bench, serial))
                    restore = item;
            }
        }
    }
    FTree->expandAll();
    for (int column = 0; column < ColAge; ++column)
        FTree->resizeColumnToContents(column);
    if (restore)
        FTree->setCurrentItem(restore);
    RefreshAges();
    if (!FAwaitedSerial.isEmpty() && Choose(FAwaitedSite, FAwaitedBench, FAwaitedSerial))
        FAwaitedSerial.clear();
    if (!FWatcher)
        FEmptyLabel->setText(
            QStringLiteral("Введите адрес брокера завода и нажмите «Подключиться»."));
    else if (FWatcher->Heaters().empty())
        FEmptyLabel->setText(QStringLiteral("Изделия на стендах пока не слышны."));
    FEmptyLabel->setVisible(!FWatcher || FWatcher->Heaters().empty());
    UpdateShowButton();
}

// The age column: how long ago the last message about each heater was sent; a heater that has
// been silent for longer than a live one may be is greyed.
void TBenchesPage::RefreshAges() {
    if (!FWatcher)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int top = 0; top < FTree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* benchItem = FTree->topLevelItem(top);
        for (int child = 0; child < benchItem->childCount(); ++child) {
            QTreeWidgetItem* item = benchItem->child(child);
            const TWatchedHeater* heater = FWatcher->Heater(
                item->data(ColSite, SiteRole).toString(), item->data(ColSite, BenchRole).toString(),
                item->data(ColSite, SerialRole).toString());
            if (!heater)
                continue;
            const qint64 age =
                heater->LastMessage.isValid() ? heater->LastMessage.msecsTo(now) : -1;
            item->setText(ColAge, age < 0 && !heater->LastMessage.isValid()
                                      ? QStringLiteral("—")
                                      : AgeText(age) + QStringLiteral(" назад"));
            const bool stale = age >= TSession::StaleAfterMs;
            for (int column = 0; column < ColCount; ++column)
                item->setForeground(column, stale ? QColor::fromRgba(TColorNames::Grey)
                                                  : palette().color(QPalette::Text));
        }
    }
}

void TBenchesPage::UpdateShowButton() {
    const QTreeWidgetItem* current = FTree->currentItem();
    FShowButton->setEnabled(current && !current->data(ColSite, SerialRole).toString().isEmpty());
}

void TBenchesPage::ChooseCurrent() {
    const QTreeWidgetItem* current = FTree->currentItem();
    if (!current || current->data(ColSite, SerialRole).toString().isEmpty())
        return;
    Choose(current->data(ColSite, SiteRole).toString(),
           current->data(ColSite, BenchRole).toString(),
           current->data(ColSite, SerialRole).toString());
}

bool TBenchesPage::Choose(const QString& ASite, const QString& ABench, const QString& ASerial) {
    const TWatchedHeater* heater = FWatcher ? FWatcher->Heater(ASite, ABench, ASerial) : nullptr;
    if (!heater)
        return false;
    const QString caption =
        QStringLiteral("Стенд %1/%2: %3, серийный номер %4")
            .arg(ASite, ABench,
                 heater->Product.isEmpty() ? QStringLiteral("изделие") : heater->Product,
                 SessionRecord::SerialNumberOfKey(ASerial));
    FSession.Watch(caption);
    FChosenSite = ASite;
    FChosenBench = ABench;
    FChosenSerial = ASerial;
    emit HeaterChosen(caption);
    Report(QStringLiteral("Просмотр: ") + caption, TStatusColors::Success);
    return true;
}

void TBenchesPage::ChooseWhenHeard(const QString& ASite, const QString& ABench,
                                   const QString& ASerial) {
    FAwaitedSite = ASite;
    FAwaitedBench = ABench;
    FAwaitedSerial = ASerial;
    Rebuild();
}

void TBenchesPage::Feed(const BenchMessages::TLive& ALive, const QString& ASite,
                        const QString& ABench) {
    if (!FSession.IsWatching() || ASite != FChosenSite || ABench != FChosenBench ||
        ALive.Heater.Serial != FChosenSerial)
        return;
    FSession.Feed(ALive.Heater.Product, ALive.Heater.Firmware,
                  SessionRecord::SerialNumberOfKey(ALive.Heater.Serial), ALive.Record);
}
