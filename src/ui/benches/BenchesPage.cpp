/*
 * Builds the benches page and runs it. The address line starts or stops a broker watcher that the
 * page owns. The watcher's state, refusals and overflow counts are rebuilt into one coloured state
 * line, and the heaters it hears reach the tree through the model attached to it. Each flush that
 * inserts rows expands new benches, refits the columns on a throttle and retries a heater awaited
 * by ChooseWhenHeard. Choosing a heater makes the session watch it under a caption and stores its
 * site, bench and serial; Feed passes on only live messages matching that triple.
 */
#include "BenchesPage.h"

#include "BenchTreeModel.h"

#include "MainForm.h"
#include "SessionRecord.h"
#include "StyleColors.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSysInfo>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {
// Short names for the model's roles: every cell of a row answers them with the site, bench and
// serial the row stands for.
constexpr int SiteRole = TBenchTreeModel::SiteRole;
constexpr int BenchRole = TBenchTreeModel::BenchRole;
constexpr int SerialRole = TBenchTreeModel::SerialRole;

// Text on the page's white: darker than the status line's colours, to be read.
constexpr TAlphaColor GoodText = 0xFF006400;    // dark green
constexpr TAlphaColor WaitText = 0xFF8B5A00;    // dark amber
constexpr TAlphaColor TroubleText = 0xFFB22222; // firebrick

// FitColumns fits only the columns before this one to their texts; this one keeps the fixed width
// set in the constructor.
constexpr int AgeColumn = static_cast<int>(TBenchTreeModel::TColumn::Age);
// Throttles in ms. The state line is rebuilt at most every 250 after refusals. The columns are
// fitted 300 after the last inserting flush, or at once once 2000 have passed since the last fit
// during a burst.
constexpr int StateRefreshMs = 250;
constexpr int FitQuietMs = 300;
constexpr int FitEveryMs = 2000;

// A text from the broker as the state line may show it: no control character, no longer than a
// line.
QString Shown(const QString& AText) {
    // Only the first 160 characters are kept.
    constexpr qsizetype Longest = 160;
    QString shown = AText.left(Longest);
    // Control characters such as a newline or tab become the replacement character, so a broker
    // text cannot start lines of its own in the state label.
    for (QChar& character : shown)
        if (character.category() == QChar::Other_Control)
            character = QChar::ReplacementCharacter;
    // The original's length, not the cut copy's, decides the mark: 200 characters give 160 plus
    // "…", 161 in all, while exactly 160 are returned unmarked.
    return AText.size() > Longest ? shown + QStringLiteral("…") : shown;
}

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
    // Enter in the address only ever connects; while connected it does nothing, so it cannot drop
    // a connection the way the button would.
    connect(FAddress, &QLineEdit::returnPressed, this, [this] {
        if (!FWatcher)
            ConnectClick();
    });

    FStateLabel = new QLabel(this);
    FStateLabel->setObjectName(QStringLiteral("FBrokerState"));
    FStateLabel->setWordWrap(true);
    FStateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(FStateLabel);

    FModel = new TBenchTreeModel(this);
    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("FBenchTree"));
    FTree->setAccessibleName(QStringLiteral("Изделия на стендах"));
    FTree->setModel(FModel);
    FTree->setRootIsDecorated(true);
    FTree->setUniformRowHeights(true);
    FTree->setAllColumnsShowFocus(true);
    // The last column, after the age, takes whatever width remains, so no column from the age
    // onward is fitted.
    FTree->header()->setStretchLastSection(true);
    // The age changes every second and is not fitted: its header's width holds any of its texts.
    FTree->setColumnWidth(AgeColumn, FTree->fontMetrics().horizontalAdvance(
                                         QStringLiteral("Последнее сообщение")) +
                                         32);
    FTree->setStyleSheet(QStringLiteral("QTreeView { font-size: 14px; }"));
    column->addWidget(FTree, 1);
    // Activating a bench row by Enter or double click chooses nothing, because ChooseCurrent needs
    // a serial.
    connect(FTree, &QTreeView::activated, this, &TBenchesPage::ChooseCurrent);
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TBenchesPage::UpdateShowButton);
    // Only rows inserted under the root are expanded; heaters added to an already expanded bench
    // show at once.
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TBenchesPage::ExpandBenches);
    // Each Flush says whether it inserted rows, and that decides whether Listed fits or schedules
    // a column fit.
    connect(FModel, &TBenchTreeModel::Flushed, this, &TBenchesPage::Listed);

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

    // When the session stops watching, the watcher is given the empty triple again and the chosen
    // triple is cleared, so Feed drops every message from then on.
    connect(&FSession, &TSession::WatchEnded, this, [this] {
        if (FWatcher)
            FWatcher->ReadInFullOnly({}, {}, {});
        FChosenSite.clear();
        FChosenBench.clear();
        FChosenSerial.clear();
    });
    // The ages tick once a second, but only while connected: Connect starts this timer and
    // Disconnect stops it.
    FAgeTimer.setInterval(1000);
    connect(&FAgeTimer, &QTimer::timeout, FModel, &TBenchTreeModel::RefreshAges);
    // Single-shot, and the Refusal handler starts it only when idle, so a burst of refusals
    // rebuilds the state line once per 250 ms.
    FStateTimer.setSingleShot(true);
    FStateTimer.setInterval(StateRefreshMs);
    connect(&FStateTimer, &QTimer::timeout, this, &TBenchesPage::ShowWatcherState);
    FFitTimer.setSingleShot(true);
    FFitTimer.setInterval(FitQuietMs);
    connect(&FFitTimer, &QTimer::timeout, this, &TBenchesPage::FitColumns);
    FSinceFit.start();

    // Before any watcher exists, these show "not connected" and the prompt to enter an address.
    ShowWatcherState();
    Listed();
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
    // Any previous watcher is stopped first, so a failed parse leaves the page disconnected rather
    // than still on the old broker.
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
    // The host name and process id make the client id differ between two instances, even on one
    // machine.
    options.ClientId = QStringLiteral("ovrix-monitor-%1-%2")
                           .arg(QSysInfo::machineHostName())
                           .arg(QCoreApplication::applicationPid());
    FWatcher = std::make_unique<TBenchWatcher>(options);
    connect(FWatcher.get(), &TBenchWatcher::StateChanged, this, &TBenchesPage::ShowWatcherState);
    connect(FWatcher.get(), &TBenchWatcher::LiveReceived, this, &TBenchesPage::Feed);
    connect(FWatcher.get(), &TBenchWatcher::Refusal, this, [this] {
        if (!FStateTimer.isActive())
            FStateTimer.start();
    });
    // The new watcher starts with the empty triple, and the model is attached before Start, so it
    // follows the watcher from the first message.
    FWatcher->ReadInFullOnly({}, {}, {});
    FModel->SetWatcher(FWatcher.get());
    FWatcher->Start();
    FAgeTimer.start();
    FConnectButton->setText(QStringLiteral("Отключиться"));
    ShowWatcherState();
    Listed();
    return true;
}

void TBenchesPage::Disconnect() {
    if (!FWatcher)
        return;
    // Ending the session's watch here runs the WatchEnded handler while FWatcher still exists,
    // since that handler calls it.
    if (FSession.IsWatching())
        FSession.EndWatch();
    FWatcher->Stop();
    // The model lets go of the watcher before the watcher is freed, as the model requires.
    FModel->SetWatcher(nullptr);
    FWatcher.reset();
    FAgeTimer.stop();
    FStateTimer.stop();
    FFitTimer.stop();
    FConnectButton->setText(QStringLiteral("Подключиться"));
    ShowWatcherState();
    Listed();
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
        // Stopped and Connecting share one text, so a watcher that has just been created reads as
        // connecting.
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
        // Each counter adds a line only when it is above zero, and the last refusal passes through
        // Shown first.
        if (FWatcher->Refused() > 0)
            text += QStringLiteral("\nНе приняты сообщения: %1 (последнее — %2)")
                        .arg(FWatcher->Refused())
                        .arg(Shown(FWatcher->LastRefusal()));
        // Only the limit gets Russian digit grouping; the counts are printed plain.
        const QLocale russian(QLocale::Russian);
        if (FWatcher->PayloadsTooLarge() > 0)
            text += QStringLiteral("\nНе прочитаны сообщения длиннее 64 КиБ: %1")
                        .arg(FWatcher->PayloadsTooLarge());
        if (FWatcher->TopicsTooLong() > 0)
            text += QStringLiteral("\nНе прочитаны сообщения с темой длиннее 512 байт: %1")
                        .arg(FWatcher->TopicsTooLong());
        if (FWatcher->OverLimit() > 0)
            text += QStringLiteral("\nСлышно уже %1 изделий, больше не помещается: сообщения о "
                                   "новых изделиях и стендах не приняты: %2")
                        .arg(russian.toString(FWatcher->Limit()))
                        .arg(FWatcher->OverLimit());
    }
    FStateLabel->setText(text);
    FStateLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ColorName(color)));
}

void TBenchesPage::ExpandBenches(const QModelIndex& AParent, int AFirst, int ALast) {
    if (AParent.isValid())
        return;
    for (int row = AFirst; row <= ALast; ++row)
        FTree->expand(FModel->index(row, 0));
}

void TBenchesPage::FitColumns() {
    // Stopping the timer and restarting the clock make a direct call count as the fit that a
    // pending timer would have made.
    FFitTimer.stop();
    FSinceFit.restart();
    for (int column = 0; column < AgeColumn; ++column)
        FTree->resizeColumnToContents(column);
}

// After rows came: the columns fit their texts, an awaited heater is chosen.
void TBenchesPage::Listed(bool AInserted) {
    // Example: flushes every 100 ms keep restarting the 300 ms timer, so no quiet fit comes; once
    // 2000 ms have passed since the last fit, the next inserting flush fits at once. A flush that
    // only updated rows fits nothing.
    if (AInserted && FSinceFit.elapsed() >= FitEveryMs)
        FitColumns();
    else if (AInserted)
        FFitTimer.start();
    // The awaited heater is tried again on every listing and kept until Choose succeeds.
    if (!FAwaitedSerial.isEmpty() && Choose(FAwaitedSite, FAwaitedBench, FAwaitedSerial))
        FAwaitedSerial.clear();
    // While heaters are listed, the text is left as it was and the label is only hidden below.
    if (!FWatcher)
        FEmptyLabel->setText(
            QStringLiteral("Введите адрес брокера завода и нажмите «Подключиться»."));
    else if (FModel->HeaterRows() == 0)
        FEmptyLabel->setText(QStringLiteral("Изделия на стендах пока не слышны."));
    FEmptyLabel->setVisible(!FWatcher || FModel->HeaterRows() == 0);
    UpdateShowButton();
}

void TBenchesPage::UpdateShowButton() {
    const QModelIndex current = FTree->currentIndex();
    // Bench rows carry an empty serial, so only a heater row enables the button.
    FShowButton->setEnabled(current.isValid() && !current.data(SerialRole).toString().isEmpty());
}

void TBenchesPage::ChooseCurrent() {
    const QModelIndex current = FTree->currentIndex();
    if (!current.isValid() || current.data(SerialRole).toString().isEmpty())
        return;
    Choose(current.data(SiteRole).toString(), current.data(BenchRole).toString(),
           current.data(SerialRole).toString());
}

bool TBenchesPage::Choose(const QString& ASite, const QString& ABench, const QString& ASerial) {
    // Null both when there is no watcher and when that heater has not been heard.
    const TWatchedHeater* heater = FWatcher ? FWatcher->Heater(ASite, ABench, ASerial) : nullptr;
    if (!heater)
        return false;
    const QString caption =
        QStringLiteral("Стенд %1/%2: %3, серийный номер %4")
            .arg(ASite, ABench,
                 heater->Product.isEmpty() ? QStringLiteral("изделие") : heater->Product,
                 SessionRecord::SerialNumberOfKey(ASerial));
    FSession.Watch(caption);
    FWatcher->ReadInFullOnly(ASite, ABench, ASerial);
    // Feed compares incoming messages against these three fields. They are set after Watch, so
    // even if a WatchEnded were raised inside Watch, its handler would not clear the new choice.
    FChosenSite = ASite;
    FChosenBench = ABench;
    FChosenSerial = ASerial;
    emit HeaterChosen(caption);
    Report(QStringLiteral("Просмотр: ") + caption, TStatusColors::Success);
    return true;
}

void TBenchesPage::ChooseWhenHeard(const QString& ASite, const QString& ABench,
                                   const QString& ASerial) {
    // Listed tries the choice at once, so a heater already heard is chosen here and the wait is
    // cleared.
    FAwaitedSite = ASite;
    FAwaitedBench = ABench;
    FAwaitedSerial = ASerial;
    Listed();
}

void TBenchesPage::Feed(const BenchMessages::TLive& ALive, const QString& ASite,
                        const QString& ABench) {
    // The site and bench come from the signal's arguments and the serial from the message; any
    // mismatch, or a session that is not watching, drops the message.
    if (!FSession.IsWatching() || ASite != FChosenSite || ABench != FChosenBench ||
        ALive.Heater.Serial != FChosenSerial)
        return;
    FSession.Feed(ALive.Heater.Product, ALive.Heater.Firmware,
                  SessionRecord::SerialNumberOfKey(ALive.Heater.Serial), ALive.Record);
}
