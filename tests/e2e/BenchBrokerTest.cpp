/*
 * End-to-end tests that run the recorder as a separate process against simulated heater ports and
 * a broker the test starts itself, then check what an MQTT subscriber heard against the log files
 * the recorder wrote. The BenchBroker fixture starts the broker in SetUp and adds heaters through
 * AddHeater. Listen subscribes to everything under ovrix/ and collects each message in Messages,
 * while StartRecorder and StopRecorder launch and end the recorder and keep its output. FileOf and
 * Rows read back a heater's log by serial key, and RowOf renders a live message in a row's form,
 * so the two compare as text. The tests call Listen before starting the recorder, so non-retained
 * live messages from the first packets are heard.
 */
#include "BenchMessages.h"
#include "Broker.h"
#include "LinkTestSupport.h"
#include "LogReader.h"
#include "MqttClient.h"
#include "OvrixVersion.h"
#include "QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// One message as the subscriber received it, kept in arrival order.
struct TMessage {
    QString Topic;
    QByteArray Payload;
    // The tests expect this to be false on live messages and true on the bench status the broker
    // keeps for late subscribers.
    bool Retained;
    // A payload that is not a JSON object gives an empty object, so later value() lookups compare
    // unequal instead of throwing.
    QJsonObject Json() const { return QJsonDocument::fromJson(Payload).object(); }
};

// A bench recorder that publishes on a broker of the test's own, and a subscriber that hears
// everything under ovrix/.
class BenchBroker : public testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, since every test here publishes through
    // this broker.
    void SetUp() override { ASSERT_TRUE(Broker.Start()); }
    // The tests expect heater id 8001 to appear as serial key 115_8001. EXPECT is used instead of
    // ASSERT because ASSERT cannot return a value from a non-void function.
    TSimulatedPort& AddHeater(int AId) {
        THeaterSimOptions options;
        options.Id = AId;
        // Each port lives behind a unique_ptr, so the returned reference stays valid when later
        // heaters make the vector reallocate.
        auto& heater = FHeaters.emplace_back(std::make_unique<TSimulatedPort>(options));
        EXPECT_TRUE(heater->Start());
        return *heater;
    }
    // Replacing Subscriber destroys any earlier client, which is how a test gets a fresh
    // subscription.
    void Listen() {
        TMqttOptions options;
        options.Address = *TMqttAddress::Parse(Broker.Url(), nullptr);
        Subscriber = std::make_unique<TMqttClient>(options);
        // Appends in arrival order, so for one topic On(...).front() is the first message and
        // back() the last.
        QObject::connect(Subscriber.get(), &TMqttClient::MessageReceived,
                         [this](const QString& ATopic, const QByteArray& APayload, bool ARetain) {
                             Messages.push_back({ATopic, APayload, ARetain});
                         });
        Subscriber->Subscribe("ovrix/#");
        Subscriber->Start();
        // qWaitFor keeps processing events while it waits up to 10 s, and the client needs that to
        // connect.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Subscriber->State() == TMqttClient::TState::Connected; }, 10000));
    }
    // Runs OVRIX_RECORD with the output directory, broker URL, site plant and bench b1, so its
    // topics fall under ovrix/plant/b1, plus one --port per heater. The environment defaults to
    // the test's own, and the credentials test passes one carrying a password.
    void StartRecorder(
        const QStringList& APorts, const QString& AUrl,
        const QProcessEnvironment& AEnvironment = QProcessEnvironment::systemEnvironment()) {
        QStringList arguments{"--out",  Out.path(), "--mqtt",  AUrl,
                              "--site", "plant",    "--bench", "b1"};
        for (const QString& port : APorts)
            arguments << "--port" << port;
        Recorder.setProcessEnvironment(AEnvironment);
        Recorder.start(QStringLiteral(OVRIX_RECORD), arguments);
        ASSERT_TRUE(Recorder.waitForStarted());
    }
    // terminate() asks the recorder to end instead of killing it, so it can close its logs and
    // publish its final statuses. Output holds only standard output, which carries the summary
    // lines the tests search.
    void StopRecorder(int AExitCode = 0) {
        Recorder.terminate();
        ASSERT_TRUE(Recorder.waitForFinished(15000));
        EXPECT_EQ(Recorder.exitCode(), AExitCode);
        Output = QString::fromUtf8(Recorder.readAllStandardOutput());
    }
    // Matches the serial in square brackets, e.g. "[115_8001]" in the file name. With no file yet
    // the result is empty, which Rows turns into no rows, so polling may start before the file
    // exists.
    QString FileOf(const QString& ASerial) const {
        for (const QString& name : QDir(Out.path()).entryList({"*.txt"}, QDir::Files))
            if (name.contains(u'[' + ASerial + u']'))
                return Out.filePath(name);
        return {};
    }
    // The data rows of a log file.
    static QStringList Rows(const QString& AFile) {
        // An empty path or an unopenable file gives no rows, not an error.
        QFile file(AFile);
        if (AFile.isEmpty() || !file.open(QIODevice::ReadOnly))
            return {};
        // mid(3) drops the three-byte UTF-8 byte-order mark before decoding.
        QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split("\r\n");
        // Skips the first eight lines and drops the last element. Eight header lines and three
        // rows, each ending in CRLF, split into twelve parts, and mid(8, 3) keeps the three rows.
        // An unterminated last line is dropped as well.
        return lines.mid(8, lines.size() - 9);
    }
    // Returns a copy, so messages that arrive later do not change what a test is iterating.
    std::vector<TMessage> On(const QString& ATopic) const {
        std::vector<TMessage> found;
        for (const TMessage& message : Messages)
            if (message.Topic == ATopic)
                found.push_back(message);
        return found;
    }
    // A live message's values as the log writes a row.
    static QString RowOf(const QJsonObject& AValues) {
        QStringList cells;
        for (const QString& key : BenchMessages::ValueKeys()) {
            const QJsonValue value = AValues.value(key);
            if (key == "state_text")
                cells << value.toString();
            else if (key == "voltage")
                cells << TDeviceLogRecord::VoltageText(value.toDouble());
            else
                cells << QString::number(value.toInteger());
        }
        return cells.join(u';');
    }
    // Kills a recorder left running by a failed assertion and waits for it, so it does not outlive
    // the test or its temporary directory.
    void TearDown() override {
        if (Recorder.state() != QProcess::NotRunning) {
            Recorder.kill();
            Recorder.waitForFinished();
        }
    }

    // Started in SetUp, then stopped and started again by the test where the broker goes away.
    TBroker Broker;
    // The recorder's logs go here, and the directory is removed with the fixture.
    QTemporaryDir Out;
    QProcess Recorder;
    std::unique_ptr<TMqttClient> Subscriber;
    std::vector<TMessage> Messages;
    QString Output;

private:
    // Declared last, so the ports are destroyed before any other member.
    std::vector<std::unique_ptr<TSimulatedPort>> FHeaters;
};
} // namespace

// Every heater is published: its retained status from "streaming" to "closed", a live message for
// every packet whose values are those of the log's rows, and its closed file with its digest; the
// bench's status goes from "online" to "offline".
TEST_F(BenchBroker, PublishesEveryHeaterAndEveryRowItsLogGets) {
    TSimulatedPort& first = AddHeater(8001);
    TSimulatedPort& second = AddHeater(8002);
    Listen();
    StartRecorder({first.Path(), second.Path()}, Broker.Url());
    // At least three rows in each log means both heaters are streaming and being logged.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Rows(FileOf("115_8001")).size() >= 3 && Rows(FileOf("115_8002")).size() >= 3;
        },
        30000));
    StopRecorder();
    // Both the online and the offline bench statuses must have arrived before they are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return On("ovrix/plant/b1/status").size() >= 2; }, 10000));

    const auto bench = On("ovrix/plant/b1/status");
    // The first bench status carries the host name, the program version and the port list in the
    // order given.
    EXPECT_EQ(bench.front().Payload,
              BenchMessages::BenchOnline(QSysInfo::machineHostName(), OVRIX_VERSION,
                                         {first.Path(), second.Path()}));
    EXPECT_EQ(bench.back().Payload, R"({"state":"offline"})");
    // SCOPED_TRACE names the serial in each failure inside the loop.
    for (const auto& [heater, serial] :
         {std::pair{&first, QString("115_8001")}, std::pair{&second, QString("115_8002")}}) {
        SCOPED_TRACE(serial.toStdString());
        const QString prefix = "ovrix/plant/b1/" + serial;
        const auto statuses = On(prefix + "/status");
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses.front().Json().value("state").toString(), "streaming");
        EXPECT_EQ(statuses.back().Json().value("state").toString(), "closed");
        EXPECT_EQ(statuses.back().Json().value("port").toString(), heater->Path());
        EXPECT_EQ(statuses.back().Json().value("firmware").toString(), "22.3.5.7");

        QStringList published;
        // Only log rows are required to appear among the live messages, not the reverse, so live
        // messages with no matching row pass.
        for (const TMessage& live : On(prefix + "/live")) {
            EXPECT_FALSE(live.Retained);
            EXPECT_EQ(live.Json().value("serial").toString(), serial);
            published << RowOf(live.Json().value("values").toObject());
        }
        const QString file = FileOf(serial);
        const QStringList rows = Rows(file);
        for (const QString& row : rows)
            EXPECT_TRUE(published.contains(row)) << row.toStdString();

        // Exactly one closed-log message per heater. Its payload must match one built from the
        // file's name, row count, byte size and SHA-256 hex digest, all read after the recorder
        // has ended.
        const auto logs = On(prefix + "/log");
        ASSERT_EQ(logs.size(), 1u);
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray content = bytes.readAll();
        EXPECT_EQ(QString::fromUtf8(logs[0].Payload),
                  QString::fromUtf8(BenchMessages::LogClosed(
                      QFileInfo(file).fileName(), rows.size(), content.size(),
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())));
    }
    // The summary names the broker by its local address and the port the test's broker got.
    EXPECT_TRUE(Output.contains(QStringLiteral("broker mqtt://127.0.0.1:%1: ").arg(Broker.Port())))
        << Output.toStdString();
    EXPECT_TRUE(Output.contains("; dropped 0; last error: none\n")) << Output.toStdString();
}

// The broker goes away and comes back during a recording: the log file loses no row, the live
// messages resume, and the retained statuses are brought up to date.
TEST_F(BenchBroker, ABrokerThatGoesAwayCostsNoRow) {
    TSimulatedPort& heater = AddHeater(8101);
    Listen();
    StartRecorder({heater.Path()}, Broker.Url());
    ASSERT_TRUE(WaitFor([&] { return Rows(FileOf("115_8101")).size() >= 2; }, 30000));
    // The recorder is still running while its broker is gone.
    Broker.Stop();
    const qsizetype rowsWhileAway = Rows(FileOf("115_8101")).size();
    // Three more rows, counted from the moment the broker stopped, show that logging goes on
    // without it.
    ASSERT_TRUE(
        WaitFor([&] { return Rows(FileOf("115_8101")).size() >= rowsWhileAway + 3; }, 15000))
        << "rows go on while the broker is away";
    // Clearing Messages makes the next waits see only what was published after the broker
    // returned.
    Messages.clear();
    ASSERT_TRUE(Broker.Start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !On("ovrix/plant/b1/115_8101/live").empty() &&
                   !On("ovrix/plant/b1/status").empty();
        },
        20000));
    // The first bench status heard after the return is online again.
    EXPECT_EQ(On("ovrix/plant/b1/status").front().Json().value("state").toString(), "online");
    StopRecorder();
    // Every second of the run has its row: the operating time never skips.
    const QStringList rows = Rows(FileOf("115_8101"));
    // Compares the fourth semicolon field of consecutive rows. 41 then 43 passes, while 41 then 44
    // fails the gap of at most 2.
    for (qsizetype index = 1; index < rows.size(); ++index)
        EXPECT_LE(rows[index].section(u';', 3, 3).toInt() -
                      rows[index - 1].section(u';', 3, 3).toInt(),
                  2)
            << rows[index].toStdString();
}

// Credentials the broker refuses are told in the summary; the recording goes on regardless.
TEST_F(BenchBroker, RefusedCredentialsAreToldAndTheRecordingGoesOn) {
    // A separate broker that requires a password. The fixture's own broker keeps running but is
    // not used here.
    TBroker guarded;
    ASSERT_TRUE(guarded.RequirePassword("bench", "right"));
    ASSERT_TRUE(guarded.Start());
    TSimulatedPort& heater = AddHeater(8201);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The recorder reads its password from OVRIX_MQTT_PASSWORD, and here it is the wrong one.
    environment.insert("OVRIX_MQTT_PASSWORD", "wrong");
    StartRecorder({heater.Path()}, guarded.Url("bench"), environment);
    // Rows keep coming although the broker refuses the recorder.
    ASSERT_TRUE(WaitFor([&] { return Rows(FileOf("115_8201")).size() >= 2; }, 30000));
    StopRecorder();
    // The summary counts 0 messages sent to the guarded broker.
    EXPECT_TRUE(Output.contains(
        QStringLiteral("broker mqtt://127.0.0.1:%1: 0 messages sent; ").arg(guarded.Port())))
        << Output.toStdString();
    EXPECT_TRUE(Output.contains("; last error: Connection Refused: not authorised.\n"))
        << Output.toStdString();
}

// A recorder that is killed leaves its bench "offline" through the broker's last will, retained:
// a dashboard that comes later still learns the bench is gone.
TEST_F(BenchBroker, AKilledRecorderLeavesItsBenchOffline) {
    TSimulatedPort& heater = AddHeater(8301);
    Listen();
    StartRecorder({heater.Path()}, Broker.Url());
    // The first bench status means the recorder is connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !On("ovrix/plant/b1/status").empty(); }, 15000));
    ::kill(static_cast<pid_t>(Recorder.processId()), SIGKILL);
    ASSERT_TRUE(Recorder.waitForFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return On("ovrix/plant/b1/status").size() >= 2; }, 10000));
    EXPECT_EQ(On("ovrix/plant/b1/status").back().Payload, R"({"state":"offline"})");

    // A new subscription, made after the recorder is gone, can receive only what the broker
    // retained.
    Messages.clear();
    Listen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !On("ovrix/plant/b1/status").empty(); }, 10000))
        << "nothing retained for a late subscriber";
    EXPECT_EQ(On("ovrix/plant/b1/status").back().Payload, R"({"state":"offline"})");
    // The flag shows the message came from the broker's store, not from a live publish.
    EXPECT_TRUE(On("ovrix/plant/b1/status").back().Retained);
}
