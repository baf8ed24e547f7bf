#include "BenchPublisher.h"
#include "BenchRecorder.h"
#include "Broker.h"
#include "LinkTestSupport.h"
#include "QStringPrinter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// While the broker is away the live messages wait, but only the newest of them: the older ones
// give way and are counted. When it is back, what waited goes out, in order, and the rest follow.
TEST(BenchPublisher, LiveMessagesWaitForTheBrokerOnlyForTheirSpan) {
    const qint64 previous = TBenchPublisher::SetQueueSpanForTests(2000);
    const auto restore =
        qScopeGuard([previous] { TBenchPublisher::SetQueueSpanForTests(previous); });
    TBroker broker;
    THeaterSimOptions options;
    options.Id = 8401;
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    QTemporaryDir out;
    TBenchRecorder recorder(heater.Path(), 9600, out.path(), {});

    TBenchPublisher::TSettings settings;
    settings.Mqtt.Address = *TMqttAddress::Parse(broker.Url(), nullptr);
    settings.Site = "plant";
    settings.Bench = "b1";
    settings.Ports = {heater.Path()};
    TBenchPublisher publisher(settings);
    publisher.Follow(recorder);
    ASSERT_TRUE(WaitFor([&] { return publisher.Dropped() >= 3; }, 40000))
        << publisher.StateText().toStdString();
    EXPECT_TRUE(publisher.StateText().startsWith("нет связи: "))
        << publisher.StateText().toStdString();
    EXPECT_EQ(publisher.Sent(), 0);
    // A message a second, for two seconds.
    EXPECT_GE(publisher.Queued(), 1);
    EXPECT_LE(publisher.Queued(), 3);
    EXPECT_GT(recorder.TotalRows(), 0) << "the rows did not wait for the broker";

    ASSERT_TRUE(broker.Start());
    TMqttOptions listener;
    listener.Address = settings.Mqtt.Address;
    TMqttClient subscriber(listener);
    std::vector<QDateTime> times;
    QObject::connect(
        &subscriber, &TMqttClient::MessageReceived,
        [&](const QString& ATopic, const QByteArray& APayload, bool) {
            if (ATopic.endsWith("/live"))
                times.push_back(QDateTime::fromString(
                    QJsonDocument::fromJson(APayload).object().value("time").toString(),
                    Qt::ISODateWithMs));
        });
    subscriber.Subscribe("ovrix/#");
    subscriber.Start();
    ASSERT_TRUE(WaitFor([&] { return times.size() >= 3; }, 40000))
        << publisher.StateText().toStdString();
    EXPECT_EQ(publisher.Queued(), 0);
    // The bench's status, what waited, and what came since.
    EXPECT_GE(publisher.Sent(), 3);
    EXPECT_EQ(publisher.StateText(),
              "подключён; отброшено сообщений: " + QString::number(publisher.Dropped()));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "in the order they were made";
    EXPECT_TRUE(publisher.Summary().contains(
        QStringLiteral("; dropped %1; last error: ").arg(publisher.Dropped())))
        << publisher.Summary().toStdString();
}
