#pragma once

#include "BenchMessages.h"
#include "BenchRecorder.h"
#include "MqttClient.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <map>

// What a bench shows the plant's broker: its own status (retained, with a last will), each
// heater's status (retained), every refreshed packet as a live message, and every closed log
// file. The broker never costs a row: nothing here waits for it. Live messages that cannot go out
// wait in a queue that keeps the newest minute; older ones are dropped and counted. Retained
// statuses are brought up to date after every reconnection. Owned by the recorder program.
class TBenchPublisher : public QObject {
    Q_OBJECT

public:
    struct TSettings {
        TMqttOptions Mqtt;
        QString Site;
        QString Bench;
        QString Host;
        QString Version;
        QStringList Ports;
    };

    explicit TBenchPublisher(TSettings ASettings, QObject* AParent = nullptr);

    // How long live messages wait for the broker before they give way to newer ones (60 s);
    // returns the span it replaces (tests).
    static qint64 SetQueueSpanForTests(qint64 AMilliseconds);

    void Follow(TBenchRecorder& ARecorder);
    // The retained verdict of ARecorder's heater: what a test plan came to on it. Nothing for a
    // heater that never named itself.
    void PublishVerdict(const TBenchRecorder& ARecorder, const BenchMessages::TVerdict& AVerdict);
    // Every heater "closed", the bench "offline", as much of the queue as the broker takes within
    // ATimeoutMs; then the goodbye.
    void Finish(int ATimeoutMs);

    // The broker's state for the console: "подключён", "подключение…", "нет связи: REASON".
    QString StateText() const;
    qint64 Sent() const { return FSent; }
    qint64 Dropped() const { return FDropped; }
    // Live messages waiting for the broker.
    qsizetype Queued() const { return static_cast<qsizetype>(FQueue.size()); }
    // "broker URL: N messages sent; dropped N; last error: TEXT", after the ports' lines.
    QString Summary() const;

signals:
    // The broker's state changed; AText as StateText() tells it.
    void StateChanged(const QString& AText);

private:
    struct THeaterState {
        BenchMessages::THeater Heater;
        QString State;
    };
    struct TQueued {
        QString Topic;
        QByteArray Payload;
        bool Retain{false};
        qint64 AtMs{0};
    };

    void Send(const QString& ATopic, const QByteArray& APayload, bool ARetain);
    void SendQueued();
    void Connected();
    void SetHeaterState(TBenchRecorder& ARecorder, const QString& AState);
    // The heater of ARecorder as it is now: serial, port, product and firmware.
    BenchMessages::THeater HeaterOf(const TBenchRecorder& ARecorder) const;
    QString Topic(const QString& ALeaf) const;

    TSettings FSettings;
    TMqttClient FClient;
    std::map<const TBenchRecorder*, THeaterState> FHeaters;
    std::deque<TQueued> FQueue;
    QElapsedTimer FClock;
    qint64 FSent{0};
    qint64 FDropped{0};
    QString FLastError;
    bool FFinishing{false};
};
