/*
 * Publishes a bench's state to an MQTT broker without ever making the recording wait for it.
 * Follow hooks a recorder's session and recorder signals: refreshed packets become live messages,
 * a stale or lost link changes the heater's retained status, and each closed log file is announced
 * with its rows, size and SHA-256. All output goes through Send. A retained message is tried once;
 * after every connection, Connected republishes the bench status and each heater status kept in
 * FHeaters. Live messages that cannot go out wait in FQueue, which is trimmed by age. Finish marks
 * everything closed, drains what it can before a deadline, and stops the client.
 */
#include "BenchPublisher.h"

#include "SessionRecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {
// Live messages older than this, still waiting for the broker, give way to newer ones.
qint64 GQueueSpanMs = 60000;
} // namespace

// The span is a namespace global, so it is shared by every publisher; the old value is returned so
// a test can put it back.
qint64 TBenchPublisher::SetQueueSpanForTests(qint64 AMilliseconds) {
    return std::exchange(GQueueSpanMs, AMilliseconds);
}

TBenchPublisher::TBenchPublisher(TSettings ASettings, QObject* AParent)
    : QObject(AParent), FSettings(std::move(ASettings)), FClient([this] {
          TMqttOptions options = FSettings.Mqtt;
          options.WillTopic = Topic(QStringLiteral("status"));
          // The broker publishes this retained offline status by itself if the bench drops away
          // without Finish.
          options.WillPayload = BenchMessages::BenchOffline();
          options.WillRetain = true;
          options.KeepAliveSeconds = 10;
          return options;
      }()) {
    FClock.start();
    connect(&FClient, &TMqttClient::StateChanged, this,
            [this](TMqttClient::TState AState, const QString& AReason) {
                // Only a non-empty reason replaces FLastError, so a later success keeps the last
                // failure visible in Summary.
                if (!AReason.isEmpty())
                    FLastError = AReason;
                // Republication is attempted before StateChanged is emitted, so the console sees
                // the new state after the statuses were offered.
                if (AState == TMqttClient::TState::Connected)
                    Connected();
                emit StateChanged(StateText());
            });
    // Started only after the slot is connected, so no state change of the first connection is
    // missed.
    FClient.Start();
}

QString TBenchPublisher::Topic(const QString& ALeaf) const {
    return BenchMessages::Topic(FSettings.Site, FSettings.Bench, ALeaf);
}

void TBenchPublisher::Follow(TBenchRecorder& ARecorder) {
    // The recorder gets an entry even before it names a heater, so PublishVerdict and Connected
    // can find it; assigning {} also resets a recorder that is followed again.
    FHeaters[&ARecorder] = {};
    const TSession& session = ARecorder.Session();
    connect(&session, &TSession::PacketRefreshed, this,
            [this, &ARecorder](const TDeviceLogRecord& ARecord) {
                // Every packet asserts "streaming", but SetHeaterState sends only on a change of
                // state, serial or firmware, so this is not one status per packet.
                SetHeaterState(ARecorder, QStringLiteral("streaming"));
                // Reads the identity that SetHeaterState has just stored.
                const BenchMessages::THeater heater = FHeaters[&ARecorder].Heater;
                Send(Topic(heater.Serial + QStringLiteral("/live")),
                     BenchMessages::Live(heater, QDateTime::currentDateTimeUtc(), ARecord), false);
            });
    connect(&session, &TSession::StaleChanged, this, [this, &ARecorder](bool AStale) {
        if (AStale)
            SetHeaterState(ARecorder, QStringLiteral("no-data"));
    });
    connect(&session, &TSession::ConnectionLost, this,
            [this, &ARecorder] { SetHeaterState(ARecorder, QStringLiteral("no-data")); });
    connect(&ARecorder, &TBenchRecorder::FileClosed, this,
            [this](const TBenchRecorder::TLogFile& AFile) {
                QFile file(AFile.Path);
                QCryptographicHash hash(QCryptographicHash::Sha256);
                // A file with no serial, or one that cannot be opened or read, is not announced;
                // the whole file is read and hashed here, synchronously.
                if (AFile.Serial.isEmpty() || !file.open(QIODevice::ReadOnly) ||
                    !hash.addData(&file))
                    return;
                // Only the file's name goes out, not its folder, with the rows, the size in bytes
                // and the hash as lowercase hex.
                Send(Topic(AFile.Serial + QStringLiteral("/log")),
                     BenchMessages::LogClosed(QFileInfo(AFile.Path).fileName(), AFile.Rows,
                                              file.size(), hash.result().toHex()),
                     false);
            });
}

BenchMessages::THeater TBenchPublisher::HeaterOf(const TBenchRecorder& ARecorder) const {
    const TSession& session = ARecorder.Session();
    BenchMessages::THeater heater;
    heater.Port = ARecorder.Port();
    heater.Product = session.Product().Name;
    if (const TParams* params = session.Params()) {
        heater.Serial = SessionRecord::SerialKey(*params);
        heater.Firmware = SessionRecord::SoftwareVersion(params->Version);
        // Trailing dots are dropped, so "1.2.3.." is sent as "1.2.3".
        while (heater.Firmware.endsWith(u'.'))
            heater.Firmware.chop(1);
    }
    return heater;
}

void TBenchPublisher::PublishVerdict(const TBenchRecorder& ARecorder,
                                     const BenchMessages::TVerdict& AVerdict) {
    // The serial heard now wins; when none is heard, the one last stored for this recorder is used
    // instead.
    QString serial = HeaterOf(ARecorder).Serial;
    if (const auto known = FHeaters.find(&ARecorder); serial.isEmpty() && known != FHeaters.end())
        serial = known->second.Heater.Serial;
    if (serial.isEmpty())
        return;
    Send(Topic(serial + QStringLiteral("/verdict")), BenchMessages::Verdict(AVerdict), true);
}

void TBenchPublisher::SetHeaterState(TBenchRecorder& ARecorder, const QString& AState) {
    // operator[] creates an empty entry for a recorder that was never followed.
    THeaterState& state = FHeaters[&ARecorder];
    const BenchMessages::THeater heater = HeaterOf(ARecorder);
    // A heater is named by its serial number: nothing is said of it before it sent one.
    if (heater.Serial.isEmpty())
        return;
    // A new serial counts as a change even with the same state, so a heater that replaces another
    // on the adapter gets a status of its own.
    const bool changed = state.State != AState || state.Heater.Serial != heater.Serial ||
                         state.Heater.Firmware != heater.Firmware;
    // The identity is stored even when nothing is sent, but State is updated only when a status
    // goes out.
    state.Heater = heater;
    if (!changed)
        return;
    state.State = AState;
    Send(Topic(heater.Serial + QStringLiteral("/status")),
         BenchMessages::HeaterStatus(AState, heater, QDateTime::currentDateTimeUtc()), true);
}

// Retained messages are kept only as the latest of their topic; live ones wait in order.
void TBenchPublisher::Send(const QString& ATopic, const QByteArray& APayload, bool ARetain) {
    // A status that cannot go out now is brought up to date from the states on reconnection.
    if (ARetain) {
        // A retained message that fails is neither queued nor counted as dropped; Connected
        // resends the bench and heater statuses from the stored states.
        if (FClient.Publish(ATopic, APayload, 1, true))
            ++FSent;
        return;
    }
    // A direct publish is tried only when nothing waits, so live messages keep their order.
    if (FQueue.empty() && FClient.Publish(ATopic, APayload, 1, false)) {
        ++FSent;
        return;
    }
    const qint64 now = FClock.elapsed();
    FQueue.push_back({ATopic, APayload, ARetain, now});
    // Trimming is by age relative to now. With the span at 60000, a message queued at 1000 ms is
    // dropped when another is queued at 61001 ms. The message just pushed has age 0 and stays.
    while (!FQueue.empty() && now - FQueue.front().AtMs > GQueueSpanMs) {
        FQueue.pop_front();
        ++FDropped;
    }
    // Tries the queue from its head, which holds older messages than the one just added.
    SendQueued();
}

void TBenchPublisher::SendQueued() {
    // Stops at the first refusal, so a later message never overtakes an earlier one.
    while (!FQueue.empty() && FClient.Publish(FQueue.front().Topic, FQueue.front().Payload, 1,
                                              FQueue.front().Retain)) {
        FQueue.pop_front();
        ++FSent;
    }
}

void TBenchPublisher::Connected() {
    // The retained statuses are brought up to date first, then what waited goes out.
    if (FClient.Publish(Topic(QStringLiteral("status")),
                        FFinishing ? BenchMessages::BenchOffline()
                                   : BenchMessages::BenchOnline(FSettings.Host, FSettings.Version,
                                                                FSettings.Ports),
                        1, true))
        ++FSent;
    for (const auto& [recorder, state] : FHeaters) {
        // Heaters that never named themselves, or whose state was never set, have nothing retained
        // to restore.
        if (state.Heater.Serial.isEmpty() || state.State.isEmpty())
            continue;
        if (FClient.Publish(Topic(state.Heater.Serial + QStringLiteral("/status")),
                            BenchMessages::HeaterStatus(state.State, state.Heater,
                                                        QDateTime::currentDateTimeUtc()),
                            1, true))
            ++FSent;
    }
    // Queued live messages go out only after the retained statuses.
    SendQueued();
}

void TBenchPublisher::Finish(int ATimeoutMs) {
    // Set first, so a connection made while waiting below publishes offline.
    FFinishing = true;
    for (auto& [recorder, state] : FHeaters) {
        if (state.Heater.Serial.isEmpty())
            continue;
        state.State = QStringLiteral("closed");
        // Sent as retained, so a failure here is not queued; if the client reconnects during the
        // wait, Connected sends "closed" again from the updated state.
        Send(
            Topic(state.Heater.Serial + QStringLiteral("/status")),
            BenchMessages::HeaterStatus(state.State, state.Heater, QDateTime::currentDateTimeUtc()),
            true);
    }
    Send(Topic(QStringLiteral("status")), BenchMessages::BenchOffline(), true);
    QElapsedTimer waited;
    waited.start();
    // Waiting helps only while the broker is there or being reached.
    const auto worthWaiting = [this] {
        const TMqttClient::TState state = FClient.State();
        return state == TMqttClient::TState::Connecting ||
               (state == TMqttClient::TState::Connected &&
                (!FQueue.empty() || FClient.Pending() > 0));
    };
    while (waited.elapsed() < ATimeoutMs && worthWaiting()) {
        // Lets the client's socket work for up to 50 ms per turn; SendQueued then pushes whatever
        // the client now accepts.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        SendQueued();
    }
    // Whatever is still queued when the wait ends counts as dropped.
    FDropped += static_cast<qint64>(FQueue.size());
    FQueue.clear();
    FClient.Stop();
}

QString TBenchPublisher::StateText() const {
    switch (FClient.State()) {
    case TMqttClient::TState::Connected:
        // For example, "подключён; отброшено сообщений: 3" after three drops.
        return FDropped > 0 ? QStringLiteral("подключён; отброшено сообщений: %1").arg(FDropped)
                            : QStringLiteral("подключён");
    case TMqttClient::TState::Connecting:
        return QStringLiteral("подключение…");
    case TMqttClient::TState::Stopped:
        return QStringLiteral("отключён");
    // Waiting falls through to the reason line below.
    case TMqttClient::TState::Waiting:
        break;
    }
    return QStringLiteral("нет связи: ") + FClient.Reason();
}

QString TBenchPublisher::Summary() const {
    return QStringLiteral("broker %1: %2 messages sent; dropped %3; last error: %4")
        .arg(FSettings.Mqtt.Address.Text())
        .arg(FSent)
        .arg(FDropped)
        .arg(FLastError.isEmpty() ? QStringLiteral("none") : FLastError);
}
