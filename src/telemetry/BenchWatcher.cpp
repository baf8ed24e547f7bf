#include "BenchWatcher.h"

#include <algorithm>
#include <tuple>
#include <utility>

TBenchWatcher::TBenchWatcher(TMqttOptions AOptions, QObject* AParent)
    : QObject(AParent), FOptions(std::move(AOptions)),
      FClient(std::make_unique<TMqttClient>(FOptions)) {
    connect(FClient.get(), &TMqttClient::StateChanged, this, &TBenchWatcher::StateChanged);
    connect(FClient.get(), &TMqttClient::MessageReceived, this,
            [this](const QString& ATopic, const QByteArray& APayload, bool) {
                Receive(ATopic, APayload);
            });
    FClient->Subscribe(QStringLiteral("ovrix/#"));
}

TBenchWatcher::~TBenchWatcher() = default;

void TBenchWatcher::Start() {
    FClient->Start();
}

void TBenchWatcher::Stop() {
    FClient->Stop();
}

const TWatchedHeater* TBenchWatcher::Heater(const QString& ASite, const QString& ABench,
                                            const QString& ASerial) const {
    const auto found =
        std::find_if(FHeaters.begin(), FHeaters.end(), [&](const TWatchedHeater& AHeater) {
            return AHeater.Is(ASite, ABench, ASerial);
        });
    return found == FHeaters.end() ? nullptr : &*found;
}

const TWatchedBench* TBenchWatcher::Bench(const QString& ASite, const QString& ABench) const {
    const auto found =
        std::find_if(FBenches.begin(), FBenches.end(), [&](const TWatchedBench& ABenchEntry) {
            return ABenchEntry.Site == ASite && ABenchEntry.Bench == ABench;
        });
    return found == FBenches.end() ? nullptr : &*found;
}

TWatchedBench& TBenchWatcher::BenchEntry(const QString& ASite, const QString& ABench) {
    const auto key = std::tie(ASite, ABench);
    auto place = std::lower_bound(FBenches.begin(), FBenches.end(), key,
                                  [](const TWatchedBench& AEntry, const auto& AKey) {
                                      return std::tie(AEntry.Site, AEntry.Bench) < AKey;
                                  });
    if (place == FBenches.end() || std::tie(place->Site, place->Bench) != key)
        place = FBenches.insert(place, TWatchedBench{ASite, ABench, {}, {}, {}, {}});
    return *place;
}

TWatchedHeater& TBenchWatcher::HeaterEntry(const BenchMessages::TTopic& ATopic) {
    BenchEntry(ATopic.Site, ATopic.Bench);
    const auto key = std::tie(ATopic.Site, ATopic.Bench, ATopic.Serial);
    auto place = std::lower_bound(
        FHeaters.begin(), FHeaters.end(), key, [](const TWatchedHeater& AEntry, const auto& AKey) {
            return std::tie(AEntry.Site, AEntry.Bench, AEntry.Serial) < AKey;
        });
    if (place == FHeaters.end() || std::tie(place->Site, place->Bench, place->Serial) != key) {
        TWatchedHeater heater;
        heater.Site = ATopic.Site;
        heater.Bench = ATopic.Bench;
        heater.Serial = ATopic.Serial;
        place = FHeaters.insert(place, heater);
    }
    return *place;
}

void TBenchWatcher::Refuse(const QString& ATopic, const QString& AReason) {
    ++FRefused;
    FLastRefusal = QStringLiteral("%1: %2").arg(ATopic, AReason);
    emit Refusal(ATopic, AReason);
}

void TBenchWatcher::Receive(const QString& ATopic, const QByteArray& APayload) {
    const std::optional<BenchMessages::TTopic> topic = BenchMessages::ParseTopic(ATopic);
    if (!topic) {
        Refuse(ATopic, QStringLiteral("неизвестная тема"));
        return;
    }
    QString error;
    if (topic->Serial.isEmpty()) {
        const std::optional<BenchMessages::TBenchStatus> status =
            BenchMessages::ParseBenchStatus(APayload, &error);
        if (!status) {
            Refuse(ATopic, error);
            return;
        }
        TWatchedBench& bench = BenchEntry(topic->Site, topic->Bench);
        bench.State = status->State;
        // An offline bench keeps what it said of itself while online.
        if (status->State == QLatin1String("online")) {
            bench.Host = status->Host;
            bench.Version = status->Version;
            bench.Ports = status->Ports;
        }
        emit ListChanged();
        return;
    }
    if (topic->Leaf == QLatin1String("log"))
        return;
    if (topic->Leaf == QLatin1String("status")) {
        const std::optional<BenchMessages::THeaterStatus> status =
            BenchMessages::ParseHeaterStatus(APayload, &error);
        if (!status) {
            Refuse(ATopic, error);
            return;
        }
        TWatchedHeater& heater = HeaterEntry(*topic);
        heater.State = status->State;
        heater.Port = status->Heater.Port;
        heater.Product = status->Heater.Product;
        heater.Firmware = status->Heater.Firmware;
        if (!heater.LastMessage.isValid() || status->Time > heater.LastMessage)
            heater.LastMessage = status->Time;
        emit ListChanged();
        return;
    }
    std::optional<BenchMessages::TLive> live = BenchMessages::ParseLive(APayload, &error);
    if (live && live->Heater.Serial != topic->Serial)
        error = QStringLiteral("серийный номер «%1» не тот, что в теме").arg(live->Heater.Serial);
    if (!live || live->Heater.Serial != topic->Serial) {
        Refuse(ATopic, error);
        return;
    }
    const bool known = Heater(topic->Site, topic->Bench, topic->Serial) != nullptr;
    TWatchedHeater& heater = HeaterEntry(*topic);
    const bool changed = !known || heater.Product != live->Heater.Product ||
                         heater.Firmware != live->Heater.Firmware ||
                         heater.Port != live->Heater.Port;
    heater.Product = live->Heater.Product;
    heater.Firmware = live->Heater.Firmware;
    heater.Port = live->Heater.Port;
    heater.LastMessage = live->Time;
    if (changed)
        emit ListChanged();
    emit LiveReceived(*live, topic->Site, topic->Bench);
}
