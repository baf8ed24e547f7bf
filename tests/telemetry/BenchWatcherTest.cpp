#include "BenchWatcher.h"
#include "BenchMessages.h"
#include "Broker.h"
#include "LogReader.h"
#include "QStringPrinter.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
TMqttOptions On(const TBroker& ABroker) {
    TMqttOptions options;
    options.Address = *TMqttAddress::Parse(ABroker.Url(), nullptr);
    return options;
}

const QDateTime Time(QDate(2026, 12, 13), QTime(10, 31, 7, 250), Qt::UTC);
} // namespace

TEST(BenchMessages, TopicsOfThePlantAreReadBackAndOthersRefused) {
    const struct {
        const char* Topic;
        bool Valid;
        const char* Site;
        const char* Bench;
        const char* Serial;
        const char* Leaf;
    } cases[] = {
        {"ovrix/plant/b1/status", true, "plant", "b1", "", "status"},
        {"ovrix/plant/b1/115_7001/status", true, "plant", "b1", "115_7001", "status"},
        {"ovrix/plant/b1/115_7001/live", true, "plant", "b1", "115_7001", "live"},
        {"ovrix/plant/b1/115_7001/log", true, "plant", "b1", "115_7001", "log"},
        {"ovrix/plant/b1/live", false, "", "", "", ""},
        {"ovrix/plant/b1/115_7001/other", false, "", "", "", ""},
        {"ovrix/plant/b1/115_7001/live/more", false, "", "", "", ""},
        {"ovrix/plant//115_7001/live", false, "", "", "", ""},
        {"other/plant/b1/status", false, "", "", "", ""},
        {"ovrix/plant/status", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto topic = BenchMessages::ParseTopic(QString::fromUtf8(c.Topic));
        ASSERT_EQ(topic.has_value(), c.Valid) << c.Topic;
        if (!topic)
            continue;
        EXPECT_EQ(topic->Site, c.Site) << c.Topic;
        EXPECT_EQ(topic->Bench, c.Bench) << c.Topic;
        EXPECT_EQ(topic->Serial, c.Serial) << c.Topic;
        EXPECT_EQ(topic->Leaf, c.Leaf) << c.Topic;
    }
}

TEST(BenchMessages, StatusesReadBackAsTheyWereWrittenAndBrokenOnesSayWhy) {
    const auto online = BenchMessages::ParseBenchStatus(
        BenchMessages::BenchOnline("pc", "0.1", {"/dev/ttyUSB0", "/dev/ttyUSB1"}), nullptr);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->State, "online");
    EXPECT_EQ(online->Host, "pc");
    EXPECT_EQ(online->Version, "0.1");
    EXPECT_EQ(online->Ports, QStringList({"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    const auto offline = BenchMessages::ParseBenchStatus(BenchMessages::BenchOffline(), nullptr);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->State, "offline");

    const BenchMessages::THeater heater{"115_7001", "/dev/ttyUSB0", "30QZ", "22.1.5.3"};
    const auto status = BenchMessages::ParseHeaterStatus(
        BenchMessages::HeaterStatus("no-data", heater, Time), nullptr);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->State, "no-data");
    EXPECT_EQ(status->Heater.Port, heater.Port);
    EXPECT_EQ(status->Heater.Product, heater.Product);
    EXPECT_EQ(status->Heater.Firmware, heater.Firmware);
    EXPECT_EQ(status->Time, Time);

    const struct {
        const char* Payload;
        bool Bench;
        const char* Reason;
    } broken[] = {
        {"not json", true, "не JSON-объект"},
        {R"({"state":"asleep"})", true, "неизвестное состояние «asleep»"},
        {R"({"state":"online","host":"pc","version":"0.1"})", true, "нет списка «ports»"},
        {R"({"state":"online","host":"pc","version":"0.1","ports":[1]})", true, "порт не строка"},
        {R"({"state":"online","version":"0.1","ports":[]})", true, "нет строки «host»"},
        {R"({"state":"streaming","port":"p","product":"30QZ","firmware":"1"})", false,
         "нет строки «time»"},
        {R"({"state":"streaming","port":"p","product":"30QZ","firmware":"1","time":"soon"})", false,
         "нет времени «time»"},
        // In UTC it falls in the year 10000, which no message can carry.
        {R"({"state":"closed","port":"p","product":"30QZ","firmware":"1",)"
         R"("time":"9999-12-31T23:00:00.000-05:00"})",
         false, "нет времени «time»"},
        {R"({"state":"gone","port":"p","product":"30QZ","firmware":"1","time":"x"})", false,
         "неизвестное состояние «gone»"},
        {R"({"state":"closed","port":7,"product":"30QZ","firmware":"1","time":"x"})", false,
         "нет строки «port»"},
    };
    for (const auto& c : broken) {
        QString reason;
        const bool read = c.Bench
                              ? BenchMessages::ParseBenchStatus(c.Payload, &reason).has_value()
                              : BenchMessages::ParseHeaterStatus(c.Payload, &reason).has_value();
        EXPECT_FALSE(read) << c.Payload;
        EXPECT_EQ(reason, QString::fromUtf8(c.Reason)) << c.Payload;
    }
}

// Everything a watcher hears on a real broker: retained statuses of benches it came late to,
// heaters kept in the order of site, bench and serial, live messages passed on with their bench,
// an offline bench that keeps its host, and messages that are not what their topic promises
// counted and left out.
TEST(BenchWatcher, ListsEveryBenchAndHeaterItHearsAndPassesTheirLiveMessagesOn) {
    TBroker broker;
    ASSERT_TRUE(broker.Start());
    TMqttClient bench(On(broker));
    bench.Start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bench.State() == TMqttClient::TState::Connected; }, 10000));
    const BenchMessages::THeater first{"115_7002", "/dev/ttyUSB1", "30QZ", "22.3.5.7"};
    const BenchMessages::THeater second{"115_7001", "/dev/ttyUSB0", "35QZ", "22.3.5.8"};
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/status",
                              BenchMessages::BenchOnline("pc2", "0.1", {"/dev/ttyUSB1"}), 1, true));
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/115_7002/status",
                              BenchMessages::HeaterStatus("streaming", first, Time), 1, true));
    ASSERT_TRUE(bench.Publish("ovrix/plant/b1/115_7001/status",
                              BenchMessages::HeaterStatus("no-data", second, Time), 1, true));

    TBenchWatcher watcher(On(broker));
    QSignalSpy lives(&watcher, &TBenchWatcher::LiveReceived);
    watcher.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Heaters().size() == 2; }, 10000))
        << "the retained statuses were not heard";
    const std::vector<TWatchedHeater>& heaters = watcher.Heaters();
    EXPECT_EQ(heaters[0].Bench, "b1") << "b1 comes before b2";
    EXPECT_EQ(heaters[0].Serial, "115_7001");
    EXPECT_EQ(heaters[0].State, "no-data");
    EXPECT_EQ(heaters[0].Product, "35QZ");
    EXPECT_EQ(heaters[0].LastMessage, Time);
    EXPECT_EQ(heaters[1].Serial, "115_7002");
    EXPECT_EQ(heaters[1].Port, "/dev/ttyUSB1");
    ASSERT_EQ(watcher.Benches().size(), 2u);
    EXPECT_EQ(watcher.Benches()[0].State, "") << "b1 has told nothing of itself";
    EXPECT_EQ(watcher.Benches()[1].Host, "pc2");

    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Продувка");
    record.Stage = 4;
    record.LiquidTemperature = 71;
    record.Voltage = 24.3;
    const QDateTime later = Time.addSecs(5);
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/115_7002/live",
                              BenchMessages::Live(first, later, record), 1, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lives.size() == 1; }, 10000));
    const auto live = lives[0][0].value<BenchMessages::TLive>();
    EXPECT_EQ(live.Record, record);
    EXPECT_EQ(live.Heater.Serial, "115_7002");
    EXPECT_EQ(lives[0][1].toString(), "plant");
    EXPECT_EQ(lives[0][2].toString(), "b2");
    EXPECT_EQ(watcher.Heater("plant", "b2", "115_7002")->LastMessage, later);

    // Not JSON; a live message of another heater's serial; a topic outside the plant's shape.
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/115_7002/live", "{", 1, false));
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/115_7003/live",
                              BenchMessages::Live(first, later, record), 1, false));
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/115_7002/other", "{}", 1, false));
    ASSERT_TRUE(bench.Publish("ovrix/plant/b2/status", BenchMessages::BenchOffline(), 1, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Benches()[1].State == "offline"; }, 10000));
    EXPECT_EQ(watcher.Refused(), 3);
    EXPECT_EQ(watcher.LastRefusal(), "ovrix/plant/b2/115_7002/other: неизвестная тема");
    EXPECT_EQ(lives.size(), 1) << "a refused message was passed on";
    EXPECT_EQ(watcher.Heaters().size(), 2u) << "a refused message made a heater";
    EXPECT_EQ(watcher.Benches()[1].Host, "pc2") << "offline, the bench is still named";
}

TEST(BenchMessages, TheLeadingTimeOfALiveMessageIsReadOnlyFromWhatThePublisherWrites) {
    const BenchMessages::THeater heater{"115_7001", "/dev/ttyUSB0", "30QZ", "22.1.5.3"};
    const QByteArray written = BenchMessages::Live(heater, Time, TDeviceLogRecord{});
    ASSERT_EQ(BenchMessages::LeadingLiveTime(written), Time);
    const QByteArray rest = written.mid(written.indexOf(','));
    const struct {
        QByteArray Payload;
        bool Read;
    } cases[] = {
        {R"({"time":"2026-12-13T10:31:07.250Z")" + rest, true},
        {R"({"time":"2026-12-13T10:31:07.250Z","values":)", true},
        {R"({"time": "2026-12-13T10:31:07.250Z")" + rest, false},
        {R"({"serial":"115_7001","time":"2026-12-13T10:31:07.250Z")" + rest, false},
        {R"({"time":"2026-02-30T10:31:07.250Z")" + rest, false},
        {R"({"time":"2026-12-13T24:31:07.250Z")" + rest, false},
        {R"({"time":"2026-12-13T10:31:07.250+03:00")" + rest, false},
        {R"({"time":"2026-12-13T10:31:07.2Z")" + rest, false},
        {R"({"time":"2026-12-13T10:31:07.250Z"})", false},
        {R"({"time":"2026-12-13T10:31:07.250Z)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BenchMessages::LeadingLiveTime(c.Payload).has_value(), c.Read)
            << c.Payload.toStdString();
}

namespace {
// A watcher of the page's kind on a broker of the test's own, and a bench publishing on it.
class BenchWatcherOnBroker : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.Start());
        bench = std::make_unique<TMqttClient>(On(broker));
        bench->Start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bench->State() == TMqttClient::TState::Connected; }, 10000));
        watcher = std::make_unique<TBenchWatcher>(On(broker));
        watcher->Start();
        // Subscribed once a marker comes through.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bench->Publish("ovrix/marker", "", 0, false);
                return QTest::qWaitFor([&] { return watcher->Refused() > 0; }, 200);
            },
            10000));
    }
    void Publish(const QString& ATopic, const QByteArray& APayload) {
        ASSERT_TRUE(bench->Publish(ATopic, APayload, 1, false));
    }
    // Waits until the watcher has heard what was published: the broker delivers one publisher's
    // messages to a subscriber in order, and a marker after them is refused.
    void Settle() {
        const QString marker = QStringLiteral("ovrix/marker-%1").arg(++FMarkers);
        ASSERT_TRUE(bench->Publish(marker, "", 1, false));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return watcher->LastRefusal() == marker + ": неизвестная тема"; }, 10000));
    }
    static QByteArray Status(const QString& AState, const QString& ASerial,
                             const QDateTime& ATime = Time) {
        return BenchMessages::HeaterStatus(AState, {ASerial, "/dev/ttyUSB0", "30QZ", "22.3.5.7"},
                                           ATime);
    }

    TBroker broker;
    std::unique_ptr<TMqttClient> bench;
    std::unique_ptr<TBenchWatcher> watcher;

private:
    int FMarkers = 0;
};
} // namespace

// Each bound is refused and counted apart, just past its border and not at it; past the limit a
// new heater or bench is left out while the known ones keep updating.
TEST_F(BenchWatcherOnBroker, RefusesAndCountsWhatIsPastEachBound) {
    watcher->SetLimit(2);
    const int markersBefore = watcher->Refused();
    const QString longSerial(512 - QString("ovrix/plant/b1//status").size(), u'7');
    QByteArray widest = Status("streaming", "115_1");
    widest += QByteArray(TBenchWatcher::MaxPayloadBytes - widest.size(), ' ');
    const struct {
        QString Topic;
        QByteArray Payload;
        int TooLarge, TooLong, OverLimit;
        qsizetype Heaters;
    } steps[] = {
        {"ovrix/plant/b1/115_1/status", widest, 0, 0, 0, 1},
        {"ovrix/plant/b1/115_2/status", widest + ' ', 1, 0, 0, 1},
        {"ovrix/plant/b1/" + longSerial + "/status", Status("closed", longSerial), 1, 0, 0, 2},
        {"ovrix/plant/b1/" + longSerial + "7/status", Status("closed", longSerial), 1, 1, 0, 2},
        {"ovrix/plant/b1/115_3/status", Status("streaming", "115_3"), 1, 1, 1, 2},
        {"ovrix/plant/b9/status", BenchMessages::BenchOffline(), 1, 1, 1, 2},
        {"ovrix/plant/b2/status", BenchMessages::BenchOffline(), 1, 1, 2, 2},
        {"ovrix/plant/b1/115_1/status", Status("closed", "115_1", Time.addSecs(9)), 1, 1, 2, 2},
    };
    for (const auto& step : steps) {
        Publish(step.Topic, step.Payload);
        Settle();
        EXPECT_EQ(watcher->PayloadsTooLarge(), step.TooLarge) << step.Topic.toStdString();
        EXPECT_EQ(watcher->TopicsTooLong(), step.TooLong) << step.Topic.toStdString();
        EXPECT_EQ(watcher->OverLimit(), step.OverLimit) << step.Topic.toStdString();
        EXPECT_EQ(watcher->HeaterCount(), step.Heaters) << step.Topic.toStdString();
    }
    EXPECT_EQ(watcher->BenchCount(), 2) << "plant/b1 and plant/b9";
    const TWatchedHeater* known = watcher->Heater("plant", "b1", "115_1");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->State, "closed") << "a known heater keeps updating past the limit";
    EXPECT_EQ(known->LastMessage, Time.addSecs(9));
    EXPECT_EQ(watcher->Refused(), markersBefore + int(std::size(steps)))
        << "only the markers were malformed";
}

// Once a heater is named, only its live messages are read in full and passed on: another's
// moves its time by its first bytes, whatever follows them; one that does not begin as the
// publisher writes it is read in full and refused when broken.
TEST_F(BenchWatcherOnBroker, ReadsOnlyTheShownHeaterInFull) {
    for (const char* serial : {"115_1", "115_2"})
        Publish(QStringLiteral("ovrix/plant/b1/%1/status").arg(serial),
                Status("streaming", serial));
    Settle();
    ASSERT_EQ(watcher->HeaterCount(), 2);
    watcher->ReadInFullOnly("plant", "b1", "115_2");
    QSignalSpy lives(watcher.get(), &TBenchWatcher::LiveReceived);
    const BenchMessages::THeater first{"115_1", "/dev/ttyUSB0", "30QZ", "22.3.5.7"};
    const BenchMessages::THeater second{"115_2", "/dev/ttyUSB1", "30QZ", "22.3.5.7"};
    TDeviceLogRecord record;
    record.Stage = 3;
    const QByteArray firstLive = BenchMessages::Live(first, Time.addSecs(4), record);
    const int malformedBefore = watcher->Refused();
    Publish("ovrix/plant/b1/115_1/live", firstLive.left(firstLive.indexOf(',') + 1) + "broken");
    Publish("ovrix/plant/b1/115_1/live", "{");
    Publish("ovrix/plant/b1/115_2/live", BenchMessages::Live(second, Time.addSecs(5), record));
    Settle();
    EXPECT_EQ(watcher->Heater("plant", "b1", "115_1")->LastMessage, Time.addSecs(4));
    ASSERT_EQ(lives.size(), 1) << "only the shown heater's message is passed on";
    EXPECT_EQ(lives[0][0].value<BenchMessages::TLive>().Heater.Serial, "115_2");
    EXPECT_EQ(lives[0][0].value<BenchMessages::TLive>().Record, record);
    EXPECT_EQ(watcher->Refused(), malformedBefore + 2) << "the unreadable one and the marker";

    watcher->ReadInFullOnly({}, {}, {});
    Publish("ovrix/plant/b1/115_2/live", BenchMessages::Live(second, Time.addSecs(6), record));
    Settle();
    EXPECT_EQ(lives.size(), 1) << "none is shown";
    EXPECT_EQ(watcher->Heater("plant", "b1", "115_2")->LastMessage, Time.addSecs(6));
}
