#pragma once

#include "BenchMessages.h"
#include "MqttClient.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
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
    // What its last acceptance test came to: "PASS", "FAIL" or empty while none was told, with
    // the check that failed first.
    QString Verdict;
    QString FirstFailed;
    // The time the last message about it carries (its bench's clock).
    QDateTime LastMessage;

    bool Is(const QString& ASite, const QString& ABench, const QString& ASerial) const {
        return Site == ASite && Bench == ABench && Serial == ASerial;
    }
};

// Watches every bench of the plant on its broker (everything under "ovrix/"): the benches and
// their heaters as their retained statuses and messages tell, each found by a hash of its name,
// and the live messages of the heaters read in full passed on as they come (every heater's until
// ReadInFullOnly() names one; the others' only move their heater's time). A message that is not
// what the topic promises is counted and left out; so, unread, is one over the bounds below, and
// a heater or bench past the limit. Driven by the event loop, as its client is; owned by the
// window.
class TBenchWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype MaxTopicBytes = 512;
    static constexpr qsizetype MaxPayloadBytes = 64 * 1024;
    static constexpr qsizetype DefaultLimit = 20000;

    explicit TBenchWatcher(TMqttOptions AOptions, QObject* AParent = nullptr);
    ~TBenchWatcher() override;

    void Start();
    void Stop();

    const TMqttAddress& Address() const { return FOptions.Address; }
    TMqttClient::TState State() const { return FClient->State(); }
    QString Reason() const { return FClient->Reason(); }

    // Copies in the order of site, bench and serial: for a look at a few, not for every message.
    std::vector<TWatchedBench> Benches() const;
    std::vector<TWatchedHeater> Heaters() const;
    qsizetype BenchCount() const { return qsizetype(FBenches.size()); }
    qsizetype HeaterCount() const { return qsizetype(FHeaters.size()); }
    // The heater of that name; null when none has been heard of. Stays where it is while the
    // watcher lives.
    const TWatchedHeater* Heater(const QString& ASite, const QString& ABench,
                                 const QString& ASerial) const;
    const TWatchedBench* Bench(const QString& ASite, const QString& ABench) const;

    // From now on only that heater's live messages are read in full and passed on; an empty
    // serial: none.
    void ReadInFullOnly(const QString& ASite, const QString& ABench, const QString& ASerial);
    // How many heaters, and apart from them how many benches, are kept at most (20 000).
    void SetLimit(qsizetype ALimit) { FLimit = ALimit; }
    qsizetype Limit() const { return FLimit; }

    // Messages left out for not being what their topic promises, and why the last one was.
    int Refused() const { return FRefused; }
    QString LastRefusal() const { return FLastRefusal; }
    // Messages left unread for a payload over MaxPayloadBytes or a topic over MaxTopicBytes.
    int PayloadsTooLarge() const { return FPayloadsTooLarge; }
    int TopicsTooLong() const { return FTopicsTooLong; }
    // Messages of heaters or benches left out because the limit was reached.
    int OverLimit() const { return FOverLimit; }

    // Handles one message as if the broker had delivered it.
    void Receive(const QString& ATopic, const QByteArray& APayload);

signals:
    void StateChanged(TMqttClient::TState AState, const QString& AReason);
    // A bench was heard of for the first time (ANew), or its status changed.
    void BenchChanged(const TWatchedBench& ABench, bool ANew);
    // A heater was heard of for the first time (ANew), or its status, product, firmware or port
    // changed. The time of its last message moves without a signal.
    void HeaterChanged(const TWatchedHeater& AHeater, bool ANew);
    void LiveReceived(const BenchMessages::TLive& ALive, const QString& ASite,
                      const QString& ABench);
    // A message was left out, for any reason above.
    void Refusal();

private:
    void Refuse(const QString& ATopic, const QString& AReason);
    void TooLarge(const QString& ATopicStart, qsizetype ATopicBytes, qsizetype APayloadBytes);
    // The bench, made when new; null past the limit.
    TWatchedBench* BenchEntry(const QString& ASite, const QString& ABench);
    TWatchedHeater* HeaterEntry(const BenchMessages::TTopic& ATopic, bool& ANew);
    bool ReadLiveTime(const QString& ATopic, const QByteArray& APayload);

    TMqttOptions FOptions;
    std::unique_ptr<TMqttClient> FClient;
    // Entries never move: the hashes and the signals' receivers hold them by address.
    std::deque<TWatchedBench> FBenches;
    std::deque<TWatchedHeater> FHeaters;
    // "SITE/BENCH" and "SITE/BENCH/SERIAL", as the topics spell them.
    QHash<QString, TWatchedBench*> FBenchIndex;
    QHash<QString, TWatchedHeater*> FHeaterIndex;
    bool FReadAllInFull{true};
    QString FReadInFull;
    qsizetype FLimit{DefaultLimit};
    int FRefused{0};
    QString FLastRefusal;
    int FPayloadsTooLarge{0};
    int FTopicsTooLong{0};
    int FOverLimit{0};
};
