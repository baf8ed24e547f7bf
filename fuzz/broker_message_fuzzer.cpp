// A message as the plant's broker delivers it to the benches page: a topic and a payload, through
// the topic and message parsers and the watcher's handling. The first byte says what the rest
// is: 0 a topic, a line feed and the payload; 1 to 5 the payload of a bench's status, a heater's
// status, a heater's live message, a shown heater's live message or a heater's test verdict. Whatever it holds, nothing
// fails hard; a message that is read is written again by the publisher's own functions and
// reads back the same; the first bytes of a live message tell the time its full reading tells.
#include "BenchMessages.h"
#include "BenchWatcher.h"
#include "FuzzCheck.h"

#include <QByteArray>
#include <QString>

namespace {

using namespace BenchMessages;

// Kept across inputs, as the window keeps it across messages: the known heaters' fast path and
// the limit are reached.
TBenchWatcher& Watcher() {
    static TBenchWatcher watcher{TMqttOptions{}};
    static const bool limited = [] {
        watcher.SetLimit(1000);
        return true;
    }();
    (void)limited;
    return watcher;
}

bool Same(const THeater& ALeft, const THeater& ARight) {
    return ALeft.Serial == ARight.Serial && ALeft.Port == ARight.Port &&
           ALeft.Product == ARight.Product && ALeft.Firmware == ARight.Firmware;
}

void CheckTopic(const QString& ATopic) {
    const std::optional<TTopic> topic = ParseTopic(ATopic);
    if (!topic)
        return;
    const QString leaf = topic->Serial.isEmpty() ? topic->Leaf : topic->Serial + '/' + topic->Leaf;
    const std::optional<TTopic> again = ParseTopic(Topic(topic->Site, topic->Bench, leaf));
    Check(again && again->Site == topic->Site && again->Bench == topic->Bench &&
              again->Serial == topic->Serial && again->Leaf == topic->Leaf,
          "a topic written again reads the same");
}

void CheckBenchStatus(const QByteArray& APayload) {
    const std::optional<TBenchStatus> status = ParseBenchStatus(APayload, nullptr);
    if (!status)
        return;
    const QByteArray written = status->State == QLatin1String("online")
                                   ? BenchOnline(status->Host, status->Version, status->Ports)
                                   : BenchOffline();
    const std::optional<TBenchStatus> again = ParseBenchStatus(written, nullptr);
    const bool online = status->State == QLatin1String("online");
    Check(again && again->State == status->State &&
              (!online || (again->Host == status->Host && again->Version == status->Version &&
                           again->Ports == status->Ports)),
          "a bench's status written again reads the same");
}

void CheckHeaterStatus(const QByteArray& APayload) {
    const std::optional<THeaterStatus> status = ParseHeaterStatus(APayload, nullptr);
    if (!status)
        return;
    const std::optional<THeaterStatus> again =
        ParseHeaterStatus(HeaterStatus(status->State, status->Heater, status->Time), nullptr);
    Check(again && again->State == status->State && again->Time == status->Time &&
              again->Heater.Port == status->Heater.Port &&
              again->Heater.Product == status->Heater.Product &&
              again->Heater.Firmware == status->Heater.Firmware,
          "a heater's status written again reads the same");
}

void CheckLive(const QByteArray& APayload) {
    const std::optional<TLive> live = ParseLive(APayload, nullptr);
    const std::optional<QDateTime> leading = LeadingLiveTime(APayload);
    if (!live)
        return;
    Check(!leading || *leading == live->Time, "the first bytes tell the time the message tells");
    const QByteArray written = Live(live->Heater, live->Time, live->Record);
    Check(LeadingLiveTime(written) == live->Time, "a written live message leads with its time");
    const std::optional<TLive> again = ParseLive(written, nullptr);
    // The publisher writes the voltage with one decimal, as the log does.
    TDeviceLogRecord expected = live->Record;
    expected.Voltage = QByteArray::number(expected.Voltage, 'f', 1).toDouble();
    Check(again && Same(again->Heater, live->Heater) && again->Time == live->Time &&
              again->Record == expected,
          "a live message written again reads the same");
}

void CheckVerdict(const QByteArray& APayload) {
    const std::optional<TVerdict> verdict = ParseVerdict(APayload, nullptr);
    if (!verdict)
        return;
    const std::optional<TVerdict> again = ParseVerdict(Verdict(*verdict), nullptr);
    Check(again && again->Plan == verdict->Plan && again->Sha256 == verdict->Sha256 &&
              again->Verdict == verdict->Verdict &&
              again->FailedChecks == verdict->FailedChecks && again->Time == verdict->Time,
          "a verdict written again reads the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    if (ASize == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(AData) + 1, qsizetype(ASize - 1));
    QString topic;
    QByteArray payload = rest;
    TBenchWatcher& watcher = Watcher();
    switch (AData[0] % 6) {
    case 0: {
        const qsizetype end = rest.indexOf('\n');
        topic = QString::fromUtf8(rest.left(end < 0 ? rest.size() : end));
        payload = end < 0 ? QByteArray() : rest.mid(end + 1);
        break;
    }
    case 1:
        topic = QStringLiteral("ovrix/plant/b1/status");
        break;
    case 2:
        topic = QStringLiteral("ovrix/plant/b1/115_7001/status");
        break;
    case 3:
        watcher.ReadInFullOnly({}, {}, {});
        topic = QStringLiteral("ovrix/plant/b1/115_7001/live");
        break;
    case 4:
        watcher.ReadInFullOnly(QStringLiteral("plant"), QStringLiteral("b1"),
                               QStringLiteral("115_7001"));
        topic = QStringLiteral("ovrix/plant/b1/115_7001/live");
        break;
    default:
        topic = QStringLiteral("ovrix/plant/b1/115_7001/verdict");
        break;
    }
    CheckTopic(topic);
    CheckBenchStatus(payload);
    CheckHeaterStatus(payload);
    CheckLive(payload);
    CheckVerdict(payload);

    const qsizetype heaters = watcher.HeaterCount();
    const int refusals = watcher.Refused() + watcher.OverLimit() + watcher.PayloadsTooLarge() +
                         watcher.TopicsTooLong();
    watcher.Receive(topic, payload);
    Check(watcher.HeaterCount() <= watcher.Limit() && watcher.BenchCount() <= watcher.Limit(),
          "no more heaters or benches than the limit are kept");
    const std::optional<TTopic> parsed = ParseTopic(topic);
    const bool refused = watcher.Refused() + watcher.OverLimit() + watcher.PayloadsTooLarge() +
                             watcher.TopicsTooLong() >
                         refusals;
    if (parsed && !parsed->Serial.isEmpty() && parsed->Leaf != QLatin1String("log") && !refused)
        Check(watcher.Heater(parsed->Site, parsed->Bench, parsed->Serial) != nullptr,
              "a heater's message that was not refused leaves the heater known");
    Check(watcher.HeaterCount() >= heaters, "a heater once known stays known");
    return 0;
}
