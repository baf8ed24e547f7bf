#pragma once

#include "BenchMessages.h"
#include "MqttClient.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// What the plant's broker has told of one bench.
struct TWatchedBench {
    QString Site;
    QString Bench;
    // "online" or "offline"; empty while only its heaters have been heard of.
    QString State;
    QString Host;
    QString Version;
    QStringList Ports;
};

// What the plant's broker has told of one heater of a bench.
struct TWatchedHeater {
    QString Site;
    QString Bench;
    // "115_1234567", as the topics carry it.
    QString Serial;
    QString Product;
    QString Firmware;
    QString Port;
    // "streaming", "no-data" or "closed"; empty while only its live messages have been heard.
    QString State;
    // The time the last message about it carries (its bench's clock).
    QDateTime LastMessage;

    bool Is(const QString& ASite, const QString& ABench, const QString& ASerial) const {
        return Site == ASite && Bench == ABench && Serial == ASerial;
    }
};

// Watches every bench of the plant on its broker (everything under "ovrix/"): the benches and
// their heaters as their retained statuses and messages tell, kept in the order of site, bench
// and serial, and every live message of every heater passed on as it comes. A message that is
// not what the topic promises is counted and left out. Driven by the event loop, as its client
// is; owned by the window.
class TBenchWatcher : public QObject {
    Q_OBJECT

public:
    explicit TBenchWatcher(TMqttOptions AOptions, QObject* AParent = nullptr);
    ~TBenchWatcher() override;

    void Start();
    void Stop();

    const TMqttAddress& Address() const { return FOptions.Address; }
    TMqttClient::TState State() const { return FClient->State(); }
    QString Reason() const { return FClient->Reason(); }

    const std::vector<TWatchedBench>& Benches() const { return FBenches; }
    const std::vector<TWatchedHeater>& Heaters() const { return FHeaters; }
    // The heater of that name; null when none has been heard of.
    const TWatchedHeater* Heater(const QString& ASite, const QString& ABench,
                                 const QString& ASerial) const;
    const TWatchedBench* Bench(const QString& ASite, const QString& ABench) const;

    // Messages left out, and why the last one was.
    int Refused() const { return FRefused; }
    QString LastRefusal() const { return FLastRefusal; }

signals:
    void StateChanged(TMqttClient::TState AState, const QString& AReason);
    // A bench or a heater was heard of for the first time, or its status changed.
    void ListChanged();
    void LiveReceived(const BenchMessages::TLive& ALive, const QString& ASite,
                      const QString& ABench);
    void Refusal(const QString& ATopic, const QString& AReason);

private:
    void Receive(const QString& ATopic, const QByteArray& APayload);
    void Refuse(const QString& ATopic, const QString& AReason);
    TWatchedBench& BenchEntry(const QString& ASite, const QString& ABench);
    TWatchedHeater& HeaterEntry(const BenchMessages::TTopic& ATopic);

    TMqttOptions FOptions;
    std::unique_ptr<TMqttClient> FClient;
    std::vector<TWatchedBench> FBenches;
    std::vector<TWatchedHeater> FHeaters;
    int FRefused{0};
    QString FLastRefusal;
};
