/*
 * Keeps a table of the plant's benches and heaters, built from every message under "ovrix/". The
 * constructor bounds the client's topic and payload sizes and subscribes, and each delivered
 * message goes to Receive(). Receive() drops oversize messages, takes a cheap path for live
 * messages of known heaters not read in full, then parses the topic, refuses what is past the
 * limit, and parses the payload by its leaf. It updates entries held in deques and found through
 * hashes keyed "SITE/BENCH" or "SITE/BENCH/SERIAL". Signals tell of new or changed entries,
 * passed-on live messages and every refusal.
 */
#include "BenchWatcher.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {
// The key FBenchIndex is looked up by: site "A" and bench "B" give "A/B", spelled as in the topic.
QString BenchKey(const QString& ASite, const QString& ABench) {
    return ASite + u'/' + ABench;
}

// The key of FHeaterIndex: "A/B/115_1" for serial "115_1", the same text ReadLiveTime() cuts out
// of "ovrix/A/B/115_1/live".
QString HeaterKey(const QString& ASite, const QString& ABench, const QString& ASerial) {
    return ASite + u'/' + ABench + u'/' + ASerial;
}

// Overrides whatever bounds the caller set with the watcher's own, so the client itself turns an
// oversize message into MessageTooLarge instead of copying it out.
TMqttOptions Bounded(TMqttOptions AOptions) {
    AOptions.MaxTopicBytes = TBenchWatcher::MaxTopicBytes;
    AOptions.MaxPayloadBytes = TBenchWatcher::MaxPayloadBytes;
    return AOptions;
}
} // namespace

// FOptions is declared before FClient, so it is already bounded when the client is made from it.
TBenchWatcher::TBenchWatcher(TMqttOptions AOptions, QObject* AParent)
    : QObject(AParent), FOptions(Bounded(std::move(AOptions))),
      FClient(std::make_unique<TMqttClient>(FOptions)) {
    connect(FClient.get(), &TMqttClient::StateChanged, this, &TBenchWatcher::StateChanged);
    connect(FClient.get(), &TMqttClient::MessageReceived, this,
            [this](const QString& ATopic, const QByteArray& APayload, bool) {
                Receive(ATopic, APayload);
            });
    connect(FClient.get(), &TMqttClient::MessageTooLarge, this, &TBenchWatcher::TooLarge);
    // Subscribing before Start() only records the pattern; the client sends it on each connect.
    FClient->Subscribe(QStringLiteral("ovrix/#"));
}

TBenchWatcher::~TBenchWatcher() = default;

void TBenchWatcher::Start() {
    FClient->Start();
}

void TBenchWatcher::Stop() {
    FClient->Stop();
}

// The deque keeps arrival order; the copy is sorted by site, then bench, with QString's ordering.
std::vector<TWatchedBench> TBenchWatcher::Benches() const {
    std::vector<TWatchedBench> benches(FBenches.begin(), FBenches.end());
    std::sort(benches.begin(), benches.end(), [](const auto& ALeft, const auto& ARight) {
        return std::tie(ALeft.Site, ALeft.Bench) < std::tie(ARight.Site, ARight.Bench);
    });
    return benches;
}

std::vector<TWatchedHeater> TBenchWatcher::Heaters() const {
    std::vector<TWatchedHeater> heaters(FHeaters.begin(), FHeaters.end());
    std::sort(heaters.begin(), heaters.end(), [](const auto& ALeft, const auto& ARight) {
        return std::tie(ALeft.Site, ALeft.Bench, ALeft.Serial) <
               std::tie(ARight.Site, ARight.Bench, ARight.Serial);
    });
    return heaters;
}

const TWatchedHeater* TBenchWatcher::Heater(const QString& ASite, const QString& ABench,
                                            const QString& ASerial) const {
    return FHeaterIndex.value(HeaterKey(ASite, ABench, ASerial));
}

const TWatchedBench* TBenchWatcher::Bench(const QString& ASite, const QString& ABench) const {
    return FBenchIndex.value(BenchKey(ASite, ABench));
}

void TBenchWatcher::ReadInFullOnly(const QString& ASite, const QString& ABench,
                                   const QString& ASerial) {
    // Nothing shown sets this back to true, so after the first call at most one heater is read in
    // full. An empty serial leaves FReadInFull empty, which no heater key equals, since each key
    // holds slashes.
    FReadAllInFull = false;
    FReadInFull = ASerial.isEmpty() ? QString() : HeaterKey(ASite, ABench, ASerial);
}

// Returns the existing entry, or appends one and announces it with ANew true. At FLimit benches it
// returns null and makes nothing. The deque keeps each address stored in the hash valid as more
// are appended.
TWatchedBench* TBenchWatcher::BenchEntry(const QString& ASite, const QString& ABench) {
    const QString key = BenchKey(ASite, ABench);
    if (TWatchedBench* bench = FBenchIndex.value(key))
        return bench;
    if (qsizetype(FBenches.size()) >= FLimit)
        return nullptr;
    TWatchedBench& bench = FBenches.emplace_back();
    bench.Site = ASite;
    bench.Bench = ABench;
    FBenchIndex.insert(key, &bench);
    emit BenchChanged(bench, true);
    return &bench;
}

// Works like BenchEntry() for a heater and also makes its bench when that is new. ANew is true
// only when the heater was just made. Returns null when a count is at FLimit and an entry would
// have to be made.
TWatchedHeater* TBenchWatcher::HeaterEntry(const BenchMessages::TTopic& ATopic, bool& ANew) {
    const QString key = HeaterKey(ATopic.Site, ATopic.Bench, ATopic.Serial);
    ANew = false;
    if (TWatchedHeater* heater = FHeaterIndex.value(key))
        return heater;
    if (qsizetype(FHeaters.size()) >= FLimit || !BenchEntry(ATopic.Site, ATopic.Bench))
        return nullptr;
    TWatchedHeater& heater = FHeaters.emplace_back();
    heater.Site = ATopic.Site;
    heater.Bench = ATopic.Bench;
    heater.Serial = ATopic.Serial;
    FHeaterIndex.insert(key, &heater);
    ANew = true;
    return &heater;
}

void TBenchWatcher::Refuse(const QString& ATopic, const QString& AReason) {
    // Only the latest reason is kept, as "topic: reason".
    ++FRefused;
    FLastRefusal = QStringLiteral("%1: %2").arg(ATopic, AReason);
    emit Refusal();
}

void TBenchWatcher::TooLarge(const QString&, qsizetype ATopicBytes, qsizetype) {
    // When both bounds are passed, the message counts only as a too-long topic.
    ++(ATopicBytes > MaxTopicBytes ? FTopicsTooLong : FPayloadsTooLarge);
    emit Refusal();
}

// A live message of a known heater that is not read in full: its topic names the heater and its
// first bytes the time, the rest is left unread.
bool TBenchWatcher::ReadLiveTime(const QString& ATopic, const QByteArray& APayload) {
    // For "ovrix/A/B/115_1/live" the key is "A/B/115_1". For an unknown heater, the heater read in
    // full, or a payload that does not begin in Live()'s shape, it returns false so that Receive()
    // parses the message fully. This path checks no serial and emits no signal.
    static const QString Prefix = QStringLiteral("ovrix/");
    static const QString Suffix = QStringLiteral("/live");
    if (FReadAllInFull || !ATopic.startsWith(Prefix) || !ATopic.endsWith(Suffix))
        return false;
    const QString key = ATopic.mid(Prefix.size(), ATopic.size() - Prefix.size() - Suffix.size());
    if (key == FReadInFull)
        return false;
    TWatchedHeater* heater = FHeaterIndex.value(key);
    if (!heater)
        return false;
    const std::optional<QDateTime> time = BenchMessages::LeadingLiveTime(APayload);
    if (!time)
        return false;
    heater->LastMessage = *time;
    return true;
}

void TBenchWatcher::Receive(const QString& ATopic, const QByteArray& APayload) {
    // The client leaves these unread; a message handed in here is bounded the same.
    // (A character takes at most three bytes of UTF-8: a shorter topic needs no counting.)
    const qsizetype topicBytes =
        ATopic.size() * 3 > MaxTopicBytes ? ATopic.toUtf8().size() : ATopic.size();
    // Example: a 170-character topic is at most 510 bytes, so its character count can stand in and
    // stays under 512. From 171 characters on, the UTF-8 is measured.
    if (topicBytes > MaxTopicBytes || APayload.size() > MaxPayloadBytes) {
        // TooLarge() counts by the byte sizes alone; the cut topic only matches what the client
        // hands over.
        TooLarge(ATopic.left(MaxTopicBytes), topicBytes, APayload.size());
        return;
    }
    // Done before ParseTopic(), so the frequent live messages of heaters not read in full skip
    // both topic and payload parsing.
    if (ReadLiveTime(ATopic, APayload))
        return;
    const std::optional<BenchMessages::TTopic> topic = BenchMessages::ParseTopic(ATopic);
    if (!topic) {
        Refuse(ATopic, QStringLiteral("неизвестная тема"));
        return;
    }
    // Log messages are dropped before the limit check, so they never count as over the limit and
    // never make entries.
    if (topic->Leaf == QLatin1String("log"))
        return;
    // Past the limit a new heater or bench costs a lookup, not a parse.
    const bool full = topic->Serial.isEmpty()
                          ? !Bench(topic->Site, topic->Bench) && BenchCount() >= FLimit
                          : !Heater(topic->Site, topic->Bench, topic->Serial) &&
                                (HeaterCount() >= FLimit ||
                                 (!Bench(topic->Site, topic->Bench) && BenchCount() >= FLimit));
    // When full is false, BenchEntry() and HeaterEntry() below find or make their entry without
    // reaching the limit. This is why their results are dereferenced unchecked.
    if (full) {
        ++FOverLimit;
        emit Refusal();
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
        TWatchedBench& bench = *BenchEntry(topic->Site, topic->Bench);
        bench.State = status->State;
        // An offline bench keeps what it said of itself while online.
        if (status->State == QLatin1String("online")) {
            bench.Host = status->Host;
            bench.Version = status->Version;
            bench.Ports = status->Ports;
        }
        // A bench first heard of here is announced twice: with ANew true from BenchEntry(), then
        // with ANew false carrying its state.
        emit BenchChanged(bench, false);
        return;
    }
    if (topic->Leaf == QLatin1String("status")) {
        const std::optional<BenchMessages::THeaterStatus> status =
            BenchMessages::ParseHeaterStatus(APayload, &error);
        if (!status) {
            Refuse(ATopic, error);
            return;
        }
        bool isNew = false;
        TWatchedHeater& heater = *HeaterEntry(*topic, isNew);
        heater.State = status->State;
        heater.Port = status->Heater.Port;
        heater.Product = status->Heater.Product;
        heater.Firmware = status->Heater.Firmware;
        // A status only moves the time forward; a live message below sets it as it comes.
        if (!heater.LastMessage.isValid() || status->Time > heater.LastMessage)
            heater.LastMessage = status->Time;
        emit HeaterChanged(heater, isNew);
        return;
    }
    if (topic->Leaf == QLatin1String("verdict")) {
        const std::optional<BenchMessages::TVerdict> verdict =
            BenchMessages::ParseVerdict(APayload, &error);
        if (!verdict) {
            Refuse(ATopic, error);
            return;
        }
        bool isNew = false;
        TWatchedHeater& heater = *HeaterEntry(*topic, isNew);
        heater.Verdict = verdict->Verdict;
        // value(0) gives an empty string for a pass, which lists no failed checks.
        heater.FirstFailed = verdict->FailedChecks.value(0);
        emit HeaterChanged(heater, isNew);
        return;
    }
    std::optional<BenchMessages::TLive> live = BenchMessages::ParseLive(APayload, &error);
    // A parsed live message whose own serial differs from the topic's is refused with this reason
    // rather than a parse error.
    if (live && live->Heater.Serial != topic->Serial)
        error = QStringLiteral("серийный номер «%1» не тот, что в теме").arg(live->Heater.Serial);
    if (!live || live->Heater.Serial != topic->Serial) {
        Refuse(ATopic, error);
        return;
    }
    bool isNew = false;
    TWatchedHeater& heater = *HeaterEntry(*topic, isNew);
    // A live message carries no state or verdict, so only a new product, firmware or port makes it
    // worth a signal.
    const bool changed = isNew || heater.Product != live->Heater.Product ||
                         heater.Firmware != live->Heater.Firmware ||
                         heater.Port != live->Heater.Port;
    heater.Product = live->Heater.Product;
    heater.Firmware = live->Heater.Firmware;
    heater.Port = live->Heater.Port;
    heater.LastMessage = live->Time;
    if (changed)
        emit HeaterChanged(heater, isNew);
    // Every heater's live messages are passed on until ReadInFullOnly() is first called; after
    // that, only those of the named key are.
    if (FReadAllInFull || FReadInFull == HeaterKey(topic->Site, topic->Bench, topic->Serial))
        emit LiveReceived(*live, topic->Site, topic->Bench);
}
