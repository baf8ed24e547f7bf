#pragma once

#include "AlphaColors.h"
#include "BenchWatcher.h"
#include "Session.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class IMainForm;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TBenchTreeModel;

// The plant's benches as their broker tells: the address of the broker, its state (and what was
// left out, each bound counted), and every heater heard under "ovrix/" in a tree grouped by bench
// (site, bench, serial number, product, state, age of the last message). Choosing a heater (Enter,
// a double click or the button) makes the session watch it: its live messages are fed to the
// session, which the main page and the charts show as a local heater, read-only. A view of the
// session it is given, which must outlive it; owns its broker watcher; widgets owned by their Qt
// parents.
class TBenchesPage : public QWidget {
    Q_OBJECT

public:
    TBenchesPage(QWidget* AParent, TSession& ASession, IMainForm* AForm = nullptr);
    ~TBenchesPage() override;

    // Starts watching the broker at AAddress ("mqtt://HOST[:PORT]", "mqtts://…"); false, with
    // the reason on the page, when the address is not one. The password comes from the
    // environment variable OVRIX_MQTT_PASSWORD.
    bool Connect(const QString& AAddress);
    void Disconnect();
    // The certificate authority of a TLS broker; empty: the system's.
    void SetCaFile(const QString& ACaFile) { FCaFile = ACaFile; }

    const TBenchWatcher* Watcher() const { return FWatcher.get(); }
    QTreeView* Tree() const { return FTree; }
    TBenchTreeModel* Model() const { return FModel; }
    QLabel* StateLabel() const { return FStateLabel; }
    QLineEdit* AddressEdit() const { return FAddress; }
    QPushButton* ConnectButton() const { return FConnectButton; }
    QPushButton* ShowButton() const { return FShowButton; }

    // Makes the session watch that heater; false when it has not been heard of.
    bool Choose(const QString& ASite, const QString& ABench, const QString& ASerial);
    // Chooses that heater as soon as the broker tells of it (at once when it has).
    void ChooseWhenHeard(const QString& ASite, const QString& ABench, const QString& ASerial);

signals:
    // The session now watches a heater: the window shows it.
    void HeaterChosen(const QString& ACaption);

private:
    void ConnectClick();
    void ShowWatcherState();
    void Listed(bool AInserted = false);
    void FitColumns();
    void ExpandBenches(const QModelIndex& AParent, int AFirst, int ALast);
    void ChooseCurrent();
    void UpdateShowButton();
    void Feed(const BenchMessages::TLive& ALive, const QString& ASite, const QString& ABench);
    void Report(const QString& AText, TAlphaColor AColor) const;

    TSession& FSession;
    IMainForm* FForm;
    QString FCaFile;
    std::unique_ptr<TBenchWatcher> FWatcher;
    QLineEdit* FAddress;
    QPushButton* FConnectButton;
    QLabel* FStateLabel;
    TBenchTreeModel* FModel;
    QTreeView* FTree;
    QLabel* FEmptyLabel;
    QPushButton* FShowButton;
    QTimer FAgeTimer;
    // The state line follows refusals at most this often, not once a message.
    QTimer FStateTimer;
    // The columns are fitted to their texts once rows have stopped coming for a moment, and
    // during a long burst at most this often: a fit measures a thousand rows.
    QTimer FFitTimer;
    QElapsedTimer FSinceFit;
    // The heater the session watches, by site, bench and serial; empty while none.
    QString FChosenSite;
    QString FChosenBench;
    QString FChosenSerial;
    // The heater to choose once it is heard of; empty serial: none.
    QString FAwaitedSite;
    QString FAwaitedBench;
    QString FAwaitedSerial;
};
