#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

// Where a broker is: "mqtt://[USER@]HOST[:PORT]" (1883 by default) or "mqtts://…" (TLS, 8883).
struct TMqttAddress {
    bool Tls = false;
    QString User;
    QString Host;
    int Port = 1883;

    // "mqtt://HOST:PORT" (or "mqtts://…"), without the user.
    QString Text() const;
    // The address, or none with the reason in AError (in Russian, for the engineer).
    static std::optional<TMqttAddress> Parse(const QString& AText, QString* AError);
};

struct TMqttOptions {
    TMqttAddress Address;
    QString Password;
    // The certificate authority that signed the broker's certificate (TLS); empty: the system's.
    QString CaFile;
    QString ClientId;
    // Set by the broker when the client goes away without saying goodbye.
    QString WillTopic;
    QByteArray WillPayload;
    bool WillRetain = false;
    int KeepAliveSeconds = 10;
    // A message whose topic or payload is longer (in bytes) is not handed on, only told of by
    // MessageTooLarge; 0: no bound.
    qsizetype MaxTopicBytes = 0;
    qsizetype MaxPayloadBytes = 0;
};

// One connection to an MQTT broker (libmosquitto), driven by the Qt event loop: its socket is
// watched by socket notifiers and its keep-alive by a timer, no thread. It connects without
// blocking, reconnects after a loss with a back-off from 1 s to 30 s, and subscribes again to
// what it was asked to. Nothing it does ever waits for the broker. Owned by whoever publishes
// or watches.
class TMqttClient : public QObject {
    Q_OBJECT

public:
    enum class TState {
        Stopped,
        Connecting,
        Connected,
        // Lost or refused; the next attempt is due after the back-off.
        Waiting,
    };

    explicit TMqttClient(TMqttOptions AOptions, QObject* AParent = nullptr);
    ~TMqttClient() override;

    TMqttClient(const TMqttClient&) = delete;
    TMqttClient& operator=(const TMqttClient&) = delete;

    void Start();
    // Says goodbye to the broker (no last will) and stops.
    void Stop();

    // Hands the message to the connection; false (nothing sent) while not connected.
    bool Publish(const QString& ATopic, const QByteArray& APayload, int AQos, bool ARetain);
    // Subscribes now when connected, and again after every reconnection.
    void Subscribe(const QString& APattern);

    TState State() const { return FState; }
    // Why the client is not connected; empty while it is.
    QString Reason() const { return FReason; }
    // The wait before the next attempt, in milliseconds.
    int BackoffMs() const { return FBackoffMs; }
    // Messages of QoS 1 handed over and not yet acknowledged by the broker.
    int Pending() const { return static_cast<int>(FPending.size()); }

signals:
    void StateChanged(TMqttClient::TState AState, const QString& AReason);
    void MessageReceived(const QString& ATopic, const QByteArray& APayload, bool ARetained);
    // A message over a bound of the options, left unread: ATopicStart is its topic cut to the
    // bound.
    void MessageTooLarge(const QString& ATopicStart, qsizetype ATopicBytes,
                         qsizetype APayloadBytes);

private:
    static void OnConnect(mosquitto* AClient, void* AThis, int AResult);
    static void OnDisconnect(mosquitto* AClient, void* AThis, int AResult);
    static void OnMessage(mosquitto* AClient, void* AThis, const mosquitto_message* AMessage);
    static void OnPublish(mosquitto* AClient, void* AThis, int AMessageId);

    void Attempt();
    void WatchSocket();
    void DropSocket();
    void Read();
    void Write();
    void Service();
    // After every step of the library: watch for writing while it has something to send.
    void FollowWrites();
    void Lost(const QString& AReason);
    void SetState(TState AState, const QString& AReason);

    TMqttOptions FOptions;
    mosquitto* FClient{nullptr};
    bool FAttempted{false};
    TState FState{TState::Stopped};
    QString FReason;
    QStringList FSubscriptions;
    QSet<int> FPending;
    std::unique_ptr<QSocketNotifier> FReadable;
    std::unique_ptr<QSocketNotifier> FWritable;
    QTimer FMisc;
    QTimer FRetry;
    int FBackoffMs{1000};
};
