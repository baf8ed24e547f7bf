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
