/*
 * Runs an MQTT connection through libmosquitto inside the Qt event loop. Start() builds the
 * library client with callbacks, credentials, will and TLS. Attempt() then connects
 * asynchronously, and WatchSocket() hands the socket to two notifiers whose Read() and Write()
 * drive the library, while a 250 ms timer runs its periodic work. Every failure goes to Lost(),
 * which drops the notifiers and arms a single retry with a doubling wait. The static callbacks get
 * this object back as user data, resubscribe every recorded pattern on connect, and pass on each
 * message within the size bounds.
 */
#include "MqttClient.h"

#include <QSocketNotifier>
#include <QUrl>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The wait starts here, doubles after each loss and stops at LongestBackoffMs: 1, 2, 4, 8, 16,
// then 30 seconds.
constexpr int FirstBackoffMs = 1000;
constexpr int LongestBackoffMs = 30000;
// Keep-alive pings and resends are the library's own work, asked for this often.
constexpr int ServiceIntervalMs = 250;

// The library is set up once for the whole program.
void InitialiseLibrary() {
    // The function-local static makes the lambda run only on the first call; its result is not
    // looked at.
    static const bool initialised = [] { return mosquitto_lib_init() == MOSQ_ERR_SUCCESS; }();
    Q_UNUSED(initialised);
}

// The library's words for a failure; the system's where the failure is the system's.
QString ErrorText(int AResult) {
    // MOSQ_ERR_ERRNO means the library left the cause in errno, so the system's message for it is
    // used.
    if (AResult == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(AResult));
}
} // namespace

QString TMqttAddress::Text() const {
    return QStringLiteral("%1://%2:%3")
        .arg(Tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), Host)
        .arg(Port);
}

std::optional<TMqttAddress> TMqttAddress::Parse(const QString& AText, QString* AError) {
    const auto fail = [AError](const QString& AReason) {
        if (AError)
            *AError = AReason;
        return std::nullopt;
    };
    // StrictMode makes QUrl refuse malformed text instead of correcting it, so the checks below
    // see the text as given.
    const QUrl url(AText, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(
            QStringLiteral("«%1» — не адрес брокера; нужно mqtt://[ПОЛЬЗОВАТЕЛЬ@]ХОСТ[:ПОРТ] "
                           "или mqtts://…")
                .arg(AText));
    TMqttAddress address;
    if (url.scheme() == QLatin1String("mqtts"))
        address.Tls = true;
    else if (url.scheme() != QLatin1String("mqtt"))
        return fail(QStringLiteral("«%1»: схема должна быть mqtt:// или mqtts://").arg(AText));
    // A password in the address is refused outright; it has to come in through the options
    // instead.
    if (!url.password().isEmpty())
        return fail(QStringLiteral("пароль не пишется в адресе: задайте OVRIX_MQTT_PASSWORD или "
                                   "--mqtt-password-file"));
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return fail(QStringLiteral("«%1»: у адреса брокера нет пути").arg(AText));
    address.User = url.userName();
    address.Host = url.host();
    address.Port = url.port(address.Tls ? 8883 : 1883);
    return address;
}

TMqttClient::TMqttClient(TMqttOptions AOptions, QObject* AParent)
    : QObject(AParent), FOptions(std::move(AOptions)) {
    InitialiseLibrary();
    // FMisc repeats every 250 ms while started; FRetry fires once per loss and calls Attempt().
    FMisc.setInterval(ServiceIntervalMs);
    connect(&FMisc, &QTimer::timeout, this, &TMqttClient::Service);
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, &TMqttClient::Attempt);
}

TMqttClient::~TMqttClient() {
    FRetry.stop();
    FMisc.stop();
    DropSocket();
    if (FClient)
        mosquitto_destroy(FClient);
}

void TMqttClient::Start() {
    // A second Start() while a client exists does nothing; Stop() destroys the client so that
    // Start() can build it again.
    if (FClient)
        return;
    const QByteArray id = FOptions.ClientId.toUtf8();
    // A clean session is asked for, and this object becomes the user data each static callback
    // casts back. An empty client id is passed as null.
    FClient = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!FClient) {
        SetState(TState::Stopped, QStringLiteral("не удалось создать клиента MQTT"));
        return;
    }
    mosquitto_connect_callback_set(FClient, &TMqttClient::OnConnect);
    mosquitto_disconnect_callback_set(FClient, &TMqttClient::OnDisconnect);
    mosquitto_message_callback_set(FClient, &TMqttClient::OnMessage);
    mosquitto_publish_callback_set(FClient, &TMqttClient::OnPublish);
    // Credentials are set only with a user name, and an empty password is passed as none.
    if (!FOptions.Address.User.isEmpty())
        mosquitto_username_pw_set(
            FClient, FOptions.Address.User.toUtf8().constData(),
            FOptions.Password.isEmpty() ? nullptr : FOptions.Password.toUtf8().constData());
    // The will goes with QoS 1 and the caller's retain flag.
    if (!FOptions.WillTopic.isEmpty())
        mosquitto_will_set(FClient, FOptions.WillTopic.toUtf8().constData(),
                           static_cast<int>(FOptions.WillPayload.size()),
                           FOptions.WillPayload.constData(), 1, FOptions.WillRetain);
    if (FOptions.Address.Tls) {
        const QByteArray ca = FOptions.CaFile.toLocal8Bit();
        // Without a CA file, the system's certificate directory is used instead.
        const int result =
            mosquitto_tls_set(FClient, ca.isEmpty() ? nullptr : ca.constData(),
                              ca.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            SetState(TState::Stopped, QStringLiteral("TLS: ") + ErrorText(result));
            return;
        }
    }
    // The timer runs from here on, but Service() does nothing until a socket is watched.
    FBackoffMs = FirstBackoffMs;
    FMisc.start();
    Attempt();
}

void TMqttClient::Stop() {
    FRetry.stop();
    FMisc.stop();
    if (FClient && FState == TState::Connected) {
        mosquitto_disconnect(FClient);
        // The goodbye leaves at once: the socket is writable, the message is small.
        mosquitto_loop_write(FClient, 1);
    }
    DropSocket();
    if (FClient) {
        mosquitto_destroy(FClient);
        FClient = nullptr;
    }
    // Forgetting the attempt makes the next Start() connect with host and port again rather than
    // reconnect; pending publish ids are dropped.
    FAttempted = false;
    FPending.clear();
    SetState(TState::Stopped, QString());
}

void TMqttClient::Attempt() {
    if (!FClient)
        return;
    // The notifiers of an earlier socket go before the library opens a new one.
    DropSocket();
    // The reason of the last loss stays visible while connecting.
    SetState(TState::Connecting, FReason);
    // The first attempt gives host, port and keep-alive; later ones reuse them through reconnect.
    const int result =
        FAttempted ? mosquitto_reconnect_async(FClient)
                   : mosquitto_connect_async(FClient, FOptions.Address.Host.toUtf8().constData(),
                                             FOptions.Address.Port, FOptions.KeepAliveSeconds);
    FAttempted = true;
    if (result != MOSQ_ERR_SUCCESS) {
        Lost(ErrorText(result));
        return;
    }
    WatchSocket();
}

void TMqttClient::WatchSocket() {
    const int socket = mosquitto_socket(FClient);
    if (socket < 0) {
        Lost(QStringLiteral("нет соединения"));
        return;
    }
    // Two notifiers watch the same descriptor. Reads are always watched; writes are watched only
    // while FollowWrites() finds the library has something to send.
    FReadable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(FReadable.get(), &QSocketNotifier::activated, this, &TMqttClient::Read);
    FWritable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(FWritable.get(), &QSocketNotifier::activated, this, &TMqttClient::Write);
    FollowWrites();
}

void TMqttClient::DropSocket() {
    FReadable.reset();
    FWritable.reset();
}

void TMqttClient::Read() {
    // A read may run OnConnect, OnMessage or OnDisconnect from inside the library before the
    // writes are followed.
    const int result = mosquitto_loop_read(FClient, 1);
    if (result != MOSQ_ERR_SUCCESS)
        Lost(ErrorText(result));
    else
        FollowWrites();
}

void TMqttClient::Write() {
    const int result = mosquitto_loop_write(FClient, 1);
    if (result != MOSQ_ERR_SUCCESS)
        Lost(ErrorText(result));
    else
        FollowWrites();
}

void TMqttClient::Service() {
    // Nothing is serviced while waiting for a retry or before the first socket; MOSQ_ERR_NO_CONN
    // is not taken as a loss.
    if (!FClient || !FReadable)
        return;
    const int result = mosquitto_loop_misc(FClient);
    if (result != MOSQ_ERR_SUCCESS && result != MOSQ_ERR_NO_CONN)
        Lost(ErrorText(result));
    else
        FollowWrites();
}

void TMqttClient::FollowWrites() {
    // A writable socket would fire its notifier again and again, so it is enabled only while the
    // library wants to write. It is rechecked after each step that may queue data.
    if (FWritable)
        FWritable->setEnabled(mosquitto_want_write(FClient));
}

void TMqttClient::Lost(const QString& AReason) {
    DropSocket();
    // A loss is told by the callback and by the step that met it: one wait for both.
    if (!FClient || FRetry.isActive())
        return;
    // Example: the first loss waits 1000 ms and sets the next wait to 2000; a successful connect
    // sets it back to 1000.
    SetState(TState::Waiting, AReason);
    FRetry.start(FBackoffMs);
    FBackoffMs = std::min(FBackoffMs * 2, LongestBackoffMs);
}

void TMqttClient::SetState(TState AState, const QString& AReason) {
    // Setting the same state and reason again emits nothing.
    if (FState == AState && FReason == AReason)
        return;
    FState = AState;
    FReason = AReason;
    emit StateChanged(AState, AReason);
}

bool TMqttClient::Publish(const QString& ATopic, const QByteArray& APayload, int AQos,
                          bool ARetain) {
    // Nothing is queued while not connected; the caller learns of this from the false result.
    if (FState != TState::Connected)
        return false;
    int id = 0;
    const int result =
        mosquitto_publish(FClient, &id, ATopic.toUtf8().constData(),
                          static_cast<int>(APayload.size()), APayload.constData(), AQos, ARetain);
    // Only QoS 1 and 2 messages are acknowledged, so only their ids wait in FPending until
    // OnPublish() removes them.
    if (result == MOSQ_ERR_SUCCESS && AQos > 0)
        FPending.insert(id);
    FollowWrites();
    return result == MOSQ_ERR_SUCCESS;
}

void TMqttClient::Subscribe(const QString& APattern) {
    // Patterns are kept without duplicates, and all of them are sent again at each connect; before
    // a connection this only records the pattern.
    if (!FSubscriptions.contains(APattern))
        FSubscriptions << APattern;
    if (FState == TState::Connected) {
        mosquitto_subscribe(FClient, nullptr, APattern.toUtf8().constData(), 1);
        FollowWrites();
    }
}

void TMqttClient::OnConnect(mosquitto*, void* AThis, int AResult) {
    auto* self = static_cast<TMqttClient*>(AThis);
    if (AResult != 0) {
        // Refused (credentials, protocol): the library drops the connection itself.
        self->Lost(QString::fromUtf8(mosquitto_connack_string(AResult)));
        return;
    }
    // A successful connect resets the wait and subscribes again, since the session asked for is
    // clean.
    self->FBackoffMs = FirstBackoffMs;
    self->SetState(TState::Connected, QString());
    for (const QString& pattern : std::as_const(self->FSubscriptions))
        mosquitto_subscribe(self->FClient, nullptr, pattern.toUtf8().constData(), 1);
}

void TMqttClient::OnDisconnect(mosquitto*, void* AThis, int AResult) {
    auto* self = static_cast<TMqttClient*>(AThis);
    // Result 0 is a disconnect the client asked for; a loss already waiting is not counted twice.
    if (AResult != 0 && self->FState != TState::Waiting)
        self->Lost(ErrorText(AResult));
}

void TMqttClient::OnPublish(mosquitto*, void* AThis, int AMessageId) {
    static_cast<TMqttClient*>(AThis)->FPending.remove(AMessageId);
}

void TMqttClient::OnMessage(mosquitto*, void* AThis, const mosquitto_message* AMessage) {
    auto* self = static_cast<TMqttClient*>(AThis);
    // A bound of zero or less means no bound. The topic reported with MessageTooLarge is cut to
    // the bound, counted in bytes.
    const qsizetype topicBytes = qsizetype(std::strlen(AMessage->topic));
    const qsizetype maxTopic = self->FOptions.MaxTopicBytes;
    const qsizetype maxPayload = self->FOptions.MaxPayloadBytes;
    if ((maxTopic > 0 && topicBytes > maxTopic) ||
        (maxPayload > 0 && AMessage->payloadlen > maxPayload)) {
        emit self->MessageTooLarge(
            QString::fromUtf8(AMessage->topic,
                              maxTopic > 0 ? std::min(topicBytes, maxTopic) : topicBytes),
            topicBytes, AMessage->payloadlen);
        return;
    }
    // QByteArray copies the payload, so receivers do not depend on the library's buffer.
    emit self->MessageReceived(
        QString::fromUtf8(AMessage->topic),
        QByteArray(static_cast<const char*>(AMessage->payload), AMessage->payloadlen),
        AMessage->retain);
}
