// A whole plant on the benches page, against a real mosquitto on loopback: 10 000 heaters'
// retained statuses listed, 2 000 heaters streaming a live message a second for a minute with one
// of them shown, and fifteen kinds of hostile message. What publishes runs in a child process
// (this program started again with --publish), so the figures are the window's alone: CPU
// seconds or the share of a core, resident memory, and the longest wait of the event loop. Two
// figures in the process itself compare the full reading of a live message with the look a
// heater that is not shown gets. Goals and figures: bench/README.md.
#include "BenchMessages.h"
#include "BenchTreeModel.h"
#include "BenchWatcher.h"
#include "BenchesPage.h"
#include "Broker.h"
#include "Main.h"
#include "MqttClient.h"
#include "RecoveryFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

using namespace BenchMessages;

const QDateTime Start = QDateTime::currentDateTimeUtc();

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

// Heater I of the plant: 50 benches of the plant's two sites.
QString Site(int I) {
    return I % 2 ? QStringLiteral("north") : QStringLiteral("south");
}
QString BenchName(int I) {
    return QStringLiteral("b%1").arg(I % 50, 2, 10, QChar(u'0'));
}
QString Serial(int I) {
    return QStringLiteral("115_%1").arg(1000000 + I);
}
THeater Heater(int I) {
    return {Serial(I), QStringLiteral("/dev/ttyUSB%1").arg(I % 8), QStringLiteral("30QZ"),
            QStringLiteral("22.3.5.7")};
}
QString HeaterTopic(int I, const char* ALeaf) {
    return Topic(Site(I), BenchName(I), Serial(I) + u'/' + QLatin1String(ALeaf));
}
TDeviceLogRecord Record(int ASecond) {
    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Работа");
    record.Stage = 4;
    record.Mode = 2;
    record.WorkOperationTime = ASecond;
    record.LiquidTemperature = 60 + ASecond % 20;
    record.Voltage = 24.3;
    return record;
}

// The fifteen kinds of hostile message, each on the topic where it does most harm: a status
// or the shown heater's live message, both read in full.
constexpr int HostileKinds = 15;
std::pair<QString, QByteArray> Hostile(int AKind) {
    const QString status = HeaterTopic(0, "status");
    const QString live = HeaterTopic(0, "live");
    const QByteArray good = Live(Heater(0), Start, Record(1));
    switch (AKind) {
    case 0: // a megabyte
        return {status, QByteArray(1024 * 1024, 'x')};
    case 1: // just over the bound
        return {status, QByteArray(64 * 1024 + 1, ' ')};
    case 2: // a topic of 600 bytes
        return {"ovrix/" + QString(600, u'a') + "/b1/115_1/status", "{}"};
    case 3: // 100 000 nested brackets
        return {live, QByteArray(100000, '[')};
    case 4: // 30 000 nested brackets, closed, under the bound
        return {live, QByteArray(30000, '[') + QByteArray(30000, ']')};
    case 5: // bad UTF-8 in the strings
        return {live, QByteArray(good).replace("30QZ", "\xff\xfe\xc0\x80")};
    case 6: // bad UTF-8 in the topic, as the broker passes it: replacement characters
        return {QString::fromUtf8("ovrix/\xff\xfe/b1/115_1/live"), good};
    case 7: // numbers past any field
        return {live, QByteArray(good).replace("\"stage\":4", "\"stage\":1e400")};
    case 8: // not JSON
        return {live, "{\"time\":"};
    case 9: // an array
        return {live, "[" + good + "]"};
    case 10: // another heater's serial
        return {live, QByteArray(good).replace(Serial(0).toUtf8(), "115_9")};
    case 11: // an unknown leaf
        return {HeaterTopic(0, "other"), good};
    case 12: // an unknown state
        return {status, HeaterStatus(QStringLiteral("exploded"), Heater(0), Start)};
    case 13: // values missing
        return {live, good.left(good.indexOf("\"values\"")) + "\"values\":{}}"};
    default: { // five thousand keys
        QByteArray keys = "{";
        for (int key = 0; key < 5000; ++key)
            keys += "\"k" + QByteArray::number(key) + "\":1,";
        return {live, keys + "\"x\":0}"};
    }
    }
}

// The child's work: publishes, then waits for the broker's acknowledgements and ends.
int Publish(const QStringList& AArguments) {
    TMqttOptions options;
    options.Address = *TMqttAddress::Parse(AArguments.value(0), nullptr);
    TMqttClient client(options);
    client.Start();
    if (!QTest::qWaitFor([&] { return client.State() == TMqttClient::TState::Connected; }, 10000))
        return 1;
    const QString mode = AArguments.value(1);
    const int count = AArguments.value(2).toInt();
    const auto drain = [&] {
        return QTest::qWaitFor([&] { return client.Pending() == 0; }, 60000);
    };
    if (mode == QLatin1String("statuses")) {
        for (int i = 0; i < count; ++i) {
            client.Publish(HeaterTopic(i, "status"), HeaterStatus("streaming", Heater(i), Start), 1,
                           true);
            if (i % 500 == 499)
                drain();
        }
    } else if (mode == QLatin1String("stream")) {
        // Every heater once a second, spread over the second in ticks of 10 ms.
        const int seconds = AArguments.value(3).toInt();
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        while (sent < count * seconds) {
            const qint64 due =
                std::min<qint64>(qint64(count) * seconds, clock.elapsed() * count / 1000 + 1);
            for (; sent < due; ++sent) {
                const int heater = sent % count;
                const int second = sent / count;
                client.Publish(
                    HeaterTopic(heater, "live"),
                    Live(Heater(heater), QDateTime::currentDateTimeUtc(), Record(second)), 0,
                    false);
            }
            QTest::qWait(10);
        }
    } else {
        const auto [topic, payload] = Hostile(mode.toInt());
        for (int i = 0; i < count; ++i) {
            client.Publish(topic, payload, 1, false);
            if (i % 50 == 49)
                drain();
        }
    }
    return drain() ? 0 : 1;
}

// The window on the benches page at 1280 × 720, its event loop watched: the longest time between
// two turns of a 5 ms timer.
class TPlantWindow {
public:
    TPlantWindow() {
        FWindow = std::make_unique<TFormMain>();
        FWindow->resize(1280, 720);
        FWindow->show();
        FWindow->ShowPage(TPage::Benches);
        FTick.setTimerType(Qt::PreciseTimer);
        FTick.setInterval(5);
        QObject::connect(&FTick, &QTimer::timeout,
                         [this] { FLongest = std::max(FLongest, FSince.restart()); });
        if (!QTest::qWaitForWindowExposed(FWindow.get()))
            qWarning("the window was not shown: its stalls are measured unpainted");
    }
    ~TPlantWindow() {
        FWindow->close();
        FWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TBenchesPage& Page() const { return *FWindow->BenchesPage(); }
    // Back to the benches page after a heater was chosen, which shows the main page.
    void ShowBenches() { FWindow->ShowPage(TPage::Benches); }
    const TBenchWatcher& Watcher() const { return *Page().Watcher(); }
    void Watch() {
        FLongest = 0;
        FSince.start();
        FTick.start();
    }
    qint64 LongestStallMs() const { return FLongest; }

private:
    std::unique_ptr<TFormMain> FWindow;
    QTimer FTick;
    QElapsedTimer FSince;
    qint64 FLongest{0};
};

// Runs the event loop as the window's own runs, waiting in the system for the next event, until
// APredicate holds (looked at every 20 ms) or ATimeoutMs passed. QTest::qWaitFor would sleep
// 10 ms whenever nothing is pending, and a broker's window of unacknowledged messages would then
// be the pace.
template <typename TPredicate> bool WaitFor(TPredicate APredicate, int ATimeoutMs) {
    if (APredicate())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (APredicate())
            loop.quit();
    });
    look.start(20);
    QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return APredicate();
}

// A plant's broker: mosquitto's default queue of 1 000 messages a subscriber would drop all but
// the first thousand retained statuses a new subscriber is sent at once.
QStringList PlantBroker() {
    return {QStringLiteral("max_queued_messages 100000")};
}

bool RunPublisher(const QStringList& AArguments, QProcess& AProcess) {
    AProcess.start(QCoreApplication::applicationFilePath(),
                   QStringList{QStringLiteral("--publish")} + AArguments);
    return AProcess.waitForStarted(5000);
}

bool Finished(QProcess& AProcess, int ATimeoutMs) {
    return WaitFor([&] { return AProcess.state() == QProcess::NotRunning; }, ATimeoutMs) &&
           AProcess.exitCode() == 0;
}

// 10 000 heaters' retained statuses, published before the window connects, until all are
// listed and painted.
void TenThousandRetainedStatuses(benchmark::State& AState) {
    constexpr int Heaters = 10000;
    TBroker broker(PlantBroker());
    if (!broker.Start())
        return AState.SkipWithError("mosquitto did not start");
    QProcess publisher;
    if (!RunPublisher({broker.Url(), "statuses", QString::number(Heaters)}, publisher) ||
        !Finished(publisher, 120000))
        return AState.SkipWithError("the statuses were not published");
    for (auto _ : AState) {
        TPlantWindow window;
        window.Watch();
        const double cpuBefore = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        window.Page().Connect(broker.Url());
        if (!WaitFor([&] { return window.Page().Model()->HeaterRows() == Heaters; }, 120000))
            return AState.SkipWithError(QStringLiteral("%1 heaters of %2 were listed, %3 heard")
                                            .arg(window.Page().Model()->HeaterRows())
                                            .arg(Heaters)
                                            .arg(window.Watcher().HeaterCount())
                                            .toStdString()
                                            .c_str());
        WaitFor([] { return false; }, 200);
        AState.counters["cpu_s"] = CpuSeconds() - cpuBefore;
        AState.counters["wall_s"] = double(wall.elapsed()) / 1000;
        AState.counters["longest_stall_ms"] = double(window.LongestStallMs());
        AState.counters["resident_MB"] = ResidentMegabytes();
    }
}

// 2 000 heaters, their statuses retained, each streaming a live message a second for a minute;
// the first is shown on the tiles.
void TwoThousandStreaming(benchmark::State& AState) {
    constexpr int Heaters = 2000;
    const int seconds = int(AState.range(0));
    TBroker broker(PlantBroker());
    if (!broker.Start())
        return AState.SkipWithError("mosquitto did not start");
    QProcess statuses;
    if (!RunPublisher({broker.Url(), "statuses", QString::number(Heaters)}, statuses) ||
        !Finished(statuses, 120000))
        return AState.SkipWithError("the statuses were not published");
    for (auto _ : AState) {
        TPlantWindow window;
        window.Page().ChooseWhenHeard(Site(0), BenchName(0), Serial(0));
        window.Page().Connect(broker.Url());
        if (!WaitFor([&] { return window.Page().Model()->HeaterRows() == Heaters; }, 60000))
            return AState.SkipWithError("not every heater was listed");
        window.ShowBenches();
        QProcess stream;
        if (!RunPublisher(
                {broker.Url(), "stream", QString::number(Heaters), QString::number(seconds)},
                stream))
            return AState.SkipWithError("the stream did not start");
        WaitFor([] { return false; }, 1000);
        window.Watch();
        const double cpuBefore = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (!Finished(stream, (seconds + 60) * 1000))
            return AState.SkipWithError("the stream did not end");
        const double share = (CpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000);
        const TWatchedHeater* last =
            window.Watcher().Heater(Site(Heaters - 1), BenchName(Heaters - 1), Serial(Heaters - 1));
        AState.counters["core_percent"] = share * 100;
        AState.counters["longest_stall_ms"] = double(window.LongestStallMs());
        AState.counters["resident_MB"] = ResidentMegabytes();
        AState.counters["last_heard_s_ago"] =
            last ? double(last->LastMessage.msecsTo(QDateTime::currentDateTimeUtc())) / 1000 : -1;
    }
}

// Each kind of hostile message, 200 times, into a page that shows heater 0: the window's CPU
// per message, until all are refused.
void HostileMessages(benchmark::State& AState) {
    constexpr int Count = 200;
    const int kind = int(AState.range(0));
    TBroker broker(PlantBroker());
    if (!broker.Start())
        return AState.SkipWithError("mosquitto did not start");
    QProcess statuses;
    if (!RunPublisher({broker.Url(), "statuses", "1"}, statuses) || !Finished(statuses, 30000))
        return AState.SkipWithError("the status was not published");
    for (auto _ : AState) {
        TPlantWindow window;
        window.Page().ChooseWhenHeard(Site(0), BenchName(0), Serial(0));
        window.Page().Connect(broker.Url());
        if (!WaitFor([&] { return window.Page().Model()->HeaterRows() == 1; }, 30000))
            return AState.SkipWithError("the heater was not listed");
        const auto refused = [&] {
            const TBenchWatcher& watcher = window.Watcher();
            return watcher.Refused() + watcher.PayloadsTooLarge() + watcher.TopicsTooLong() +
                   watcher.OverLimit();
        };
        window.Watch();
        const double cpuBefore = CpuSeconds();
        QProcess hostile;
        if (!RunPublisher({broker.Url(), QString::number(kind), QString::number(Count)}, hostile))
            return AState.SkipWithError("the publisher did not start");
        if (!WaitFor([&] { return refused() >= Count; }, 120000))
            return AState.SkipWithError("not every hostile message was refused");
        AState.counters["us_per_message"] = (CpuSeconds() - cpuBefore) * 1e6 / Count;
        AState.counters["longest_stall_ms"] = double(window.LongestStallMs());
        Finished(hostile, 30000);
    }
}

// What a live message costs the watcher: read in full (the shown heater) and, for another
// heater, its time alone from its first bytes after a hash lookup.
void LiveMessageReading(benchmark::State& AState) {
    const bool full = AState.range(0) != 0;
    TBenchWatcher watcher{TMqttOptions{}};
    for (int i = 0; i < 2000; ++i)
        watcher.Receive(HeaterTopic(i, "status"), HeaterStatus("streaming", Heater(i), Start));
    watcher.ReadInFullOnly(Site(7), BenchName(7), full ? Serial(7) : QString());
    const QString topic = HeaterTopic(7, "live");
    const QByteArray payload = Live(Heater(7), Start, Record(5));
    for (auto _ : AState)
        watcher.Receive(topic, payload);
    AState.SetItemsProcessed(AState.iterations());
}

} // namespace

BENCHMARK(TenThousandRetainedStatuses)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(TwoThousandStreaming)
    ->ArgName("seconds")
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(HostileMessages)
    ->ArgName("kind")
    ->DenseRange(0, HostileKinds - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LiveMessageReading)->ArgName("full")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--publish") {
        QCoreApplication app(argc, argv);
        return Publish(app.arguments().mid(2));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window reads and may write its settings file in the current folder.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    TRecoveryFile::SetFolder(folder.filePath(QStringLiteral("recovery")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
