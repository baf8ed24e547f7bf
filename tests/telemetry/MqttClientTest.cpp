#include "MqttClient.h"
#include "Broker.h"
#include "QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
TMqttOptions OptionsFor(const QString& AUrl) {
    TMqttOptions options;
    QString error;
    options.Address = TMqttAddress::Parse(AUrl, &error).value_or(TMqttAddress{});
    return options;
}

bool WaitForState(const TMqttClient& AClient, TMqttClient::TState AState, int ATimeoutMs = 10000) {
    return QTest::qWaitFor([&] { return AClient.State() == AState; }, ATimeoutMs);
}

struct TReceived {
    QString Topic;
    QByteArray Payload;
    bool Retained;
};
} // namespace

TEST(MqttAddress, ReadsWhatTheEngineerTypes) {
    const struct {
        const char* Text;
        bool Valid;
        bool Tls;
        const char* User;
        const char* Host;
        int Port;
        const char* Error;
    } cases[] = {
        {"mqtt://broker.plant", true, false, "", "broker.plant", 1883, ""},
        {"mqtts://broker.plant", true, true, "", "broker.plant", 8883, ""},
        {"mqtt://bench7@10.0.0.5:1884", true, false, "bench7", "10.0.0.5", 1884, ""},
        {"mqtts://[::1]:9883/", true, true, "", "::1", 9883, ""},
        {"http://broker", false, false, "", "", 0,
         "«http://broker»: схема должна быть mqtt:// или mqtts://"},
        {"mqtt://user:secret@broker", false, false, "", "", 0,
         "пароль не пишется в адресе: задайте OVRIX_MQTT_PASSWORD или --mqtt-password-file"},
        {"mqtt://broker/plant", false, false, "", "", 0,
         "«mqtt://broker/plant»: у адреса брокера нет пути"},
        {"broker", false, false, "", "", 0,
         "«broker» — не адрес брокера; нужно mqtt://[ПОЛЬЗОВАТЕЛЬ@]ХОСТ[:ПОРТ] или mqtts://…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        QString error;
        const std::optional<TMqttAddress> address =
            TMqttAddress::Parse(QString::fromUtf8(c.Text), &error);
        ASSERT_EQ(address.has_value(), c.Valid);
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        if (!address)
            continue;
        EXPECT_EQ(address->Tls, c.Tls);
        EXPECT_EQ(address->User, QString::fromUtf8(c.User));
        EXPECT_EQ(address->Host, QString::fromUtf8(c.Host));
        EXPECT_EQ(address->Port, c.Port);
    }
}

// A retained status and a live message reach a subscriber through a real broker; a subscriber
// that comes later still gets the retained one.
TEST(MqttClient, PublishesRetainedAndLiveMessagesThroughARealBroker) {
    TBroker broker;
    ASSERT_TRUE(broker.Start());
    TMqttClient publisher(OptionsFor(broker.Url()));
    publisher.Start();
    ASSERT_TRUE(WaitForState(publisher, TMqttClient::TState::Connected))
        << publisher.Reason().toStdString();
    EXPECT_TRUE(publisher.Publish("ovrix/site/bench/status", R"({"state":"online"})", 1, true));

    TMqttClient watcher(OptionsFor(broker.Url()));
    std::vector<TReceived> received;
    QObject::connect(&watcher, &TMqttClient::MessageReceived,
                     [&](const QString& ATopic, const QByteArray& APayload, bool ARetained) {
                         received.push_back({ATopic, APayload, ARetained});
                     });
    watcher.Subscribe("ovrix/#");
    watcher.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ(received[0].Topic, "ovrix/site/bench/status");
    EXPECT_EQ(received[0].Payload, R"({"state":"online"})");
    EXPECT_TRUE(received[0].Retained);

    EXPECT_TRUE(publisher.Publish("ovrix/site/bench/115_1/live", "{}", 1, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 10000));
    EXPECT_EQ(received[1].Topic, "ovrix/site/bench/115_1/live");
    EXPECT_FALSE(received[1].Retained);
}

// A broker that is down at start, or goes away, never stops the client: it waits with the
// reason, tries again with a growing pause, and subscribes again once back.
TEST(MqttClient, WaitsForABrokerThatIsDownAndComesBackToIt) {
    TBroker broker;
    TMqttClient client(OptionsFor(broker.Url()));
    std::vector<QByteArray> payloads;
    QObject::connect(
        &client, &TMqttClient::MessageReceived,
        [&](const QString&, const QByteArray& APayload, bool) { payloads.push_back(APayload); });
    client.Subscribe("ovrix/#");
    client.Start();
    ASSERT_TRUE(WaitForState(client, TMqttClient::TState::Waiting));
    EXPECT_FALSE(client.Reason().isEmpty());
    EXPECT_FALSE(client.Publish("ovrix/x", "lost", 1, false)) << "nothing is sent while away";

    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitForState(client, TMqttClient::TState::Connected, 15000))
        << client.Reason().toStdString();
    EXPECT_EQ(client.Reason(), QString());

    broker.Stop();
    ASSERT_TRUE(WaitForState(client, TMqttClient::TState::Waiting));
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitForState(client, TMqttClient::TState::Connected, 15000))
        << client.Reason().toStdString();
    // Subscribed again: its own message comes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Publish("ovrix/x", "back", 1, false); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !payloads.empty(); }, 10000));
    EXPECT_EQ(payloads.back(), "back");
}

// A broker that refuses the credentials is told with its reason, and the client keeps trying
// with a pause that grows to at most 30 s.
TEST(MqttClient, WrongPasswordIsRefusedWithItsReason) {
    TBroker broker;
    ASSERT_TRUE(broker.RequirePassword("bench", "right"));
    ASSERT_TRUE(broker.Start());

    TMqttOptions wrong = OptionsFor(broker.Url("bench"));
    wrong.Password = "wrong";
    TMqttClient refused(wrong);
    refused.Start();
    ASSERT_TRUE(WaitForState(refused, TMqttClient::TState::Waiting));
    EXPECT_EQ(refused.Reason(), "Connection Refused: not authorised.");
    EXPECT_EQ(refused.BackoffMs(), 2000) << "the next pause is twice the first";

    TMqttOptions right = OptionsFor(broker.Url("bench"));
    right.Password = "right";
    TMqttClient accepted(right);
    accepted.Start();
    EXPECT_TRUE(WaitForState(accepted, TMqttClient::TState::Connected))
        << accepted.Reason().toStdString();
}

// A client that vanishes without a goodbye leaves its last will with the broker; one that stops
// cleanly does not.
TEST(MqttClient, LastWillIsPublishedOnlyWhenTheClientVanishes) {
    TBroker broker;
    ASSERT_TRUE(broker.Start());
    TMqttClient watcher(OptionsFor(broker.Url()));
    std::vector<QByteArray> wills;
    bool readyKept = false;
    QObject::connect(&watcher, &TMqttClient::MessageReceived,
                     [&](const QString& ATopic, const QByteArray& APayload, bool) {
                         if (ATopic == "ovrix/will")
                             wills.push_back(APayload);
                         else
                             readyKept = true;
                     });
    watcher.Subscribe("ovrix/will");
    watcher.Subscribe("ovrix/ready");
    watcher.Start();
    ASSERT_TRUE(WaitForState(watcher, TMqttClient::TState::Connected));
    // A retained message that tells when another client has connected and subscribed.
    ASSERT_TRUE(watcher.Publish("ovrix/ready", "ready", 1, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readyKept; }, 10000));

    TMqttOptions options = OptionsFor(broker.Url());
    options.WillTopic = "ovrix/will";
    options.WillPayload = R"({"state":"offline"})";
    options.KeepAliveSeconds = 5;
    {
        TMqttClient polite(options);
        polite.Start();
        ASSERT_TRUE(WaitForState(polite, TMqttClient::TState::Connected));
        polite.Stop();
    }
    // Waiting for nothing: a will would have come within this time.
    QTest::qWait(300);
    EXPECT_TRUE(wills.empty()) << "a clean stop leaves no will";

    // The process ends without a word: its connection closes without the goodbye.
    QProcess vanishing;
    vanishing.start("mosquitto_sub",
                    {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-t", "ovrix/ready",
                     "--will-topic", "ovrix/will", "--will-payload", R"({"state":"offline"})"});
    ASSERT_TRUE(vanishing.waitForStarted());
    // It prints the retained message once it is connected and subscribed.
    ASSERT_TRUE(vanishing.waitForReadyRead(10000));
    EXPECT_EQ(vanishing.readAllStandardOutput(), "ready\n");
    vanishing.kill();
    vanishing.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wills.empty(); }, 10000));
    EXPECT_EQ(wills.front(), R"({"state":"offline"})");
}

namespace {
// A certificate authority and a broker certificate for 127.0.0.1 signed by it, made with openssl.
bool MakeCertificates(const QDir& AFolder, const QString& APrefix) {
    const auto run = [&](const QStringList& AArguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(AFolder.path());
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start("openssl", AArguments);
        return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
    };
    QFile extension(AFolder.filePath(APrefix + "ext"));
    if (!extension.open(QIODevice::WriteOnly))
        return false;
    extension.write("subjectAltName=IP:127.0.0.1\n");
    extension.close();
    return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", APrefix + "ca.key",
                "-out", APrefix + "ca.crt", "-days", "2", "-subj", "/CN=Ovrix test CA"}) &&
           run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", APrefix + "server.key", "-out",
                APrefix + "server.csr", "-subj", "/CN=127.0.0.1"}) &&
           run({"x509", "-req", "-in", APrefix + "server.csr", "-CA", APrefix + "ca.crt", "-CAkey",
                APrefix + "ca.key", "-CAcreateserial", "-out", APrefix + "server.crt", "-days", "2",
                "-extfile", APrefix + "ext"});
}
} // namespace

// Over TLS the client trusts the broker whose certificate the given CA signed, and refuses one it
// cannot verify, saying so.
TEST(MqttClient, TlsTrustsOnlyTheBrokerItsCertificateAuthoritySigned) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    ASSERT_TRUE(MakeCertificates(dir, "")) << "openssl";
    ASSERT_TRUE(MakeCertificates(dir, "other-")) << "openssl";
    TBroker broker({"cafile " + dir.filePath("ca.crt"), "certfile " + dir.filePath("server.crt"),
                    "keyfile " + dir.filePath("server.key")});
    ASSERT_TRUE(broker.Start());
    const QString url = QStringLiteral("mqtts://127.0.0.1:%1").arg(broker.Port());

    TMqttOptions trusted = OptionsFor(url);
    trusted.CaFile = dir.filePath("ca.crt");
    TMqttClient client(trusted);
    client.Start();
    EXPECT_TRUE(WaitForState(client, TMqttClient::TState::Connected))
        << client.Reason().toStdString();

    TMqttOptions stranger = OptionsFor(url);
    stranger.CaFile = dir.filePath("other-ca.crt");
    TMqttClient refused(stranger);
    refused.Start();
    ASSERT_TRUE(WaitForState(refused, TMqttClient::TState::Waiting));
    EXPECT_FALSE(refused.Reason().isEmpty());
    // Waiting for nothing: the refused client retries within this time and never connects.
    QTest::qWait(1500);
    EXPECT_NE(refused.State(), TMqttClient::TState::Connected);
}
