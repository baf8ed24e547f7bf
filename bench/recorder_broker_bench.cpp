// What the plant's broker costs a bench: eight virtual heaters recorded for ten seconds of steady
// streaming, once without and once with publishing to a real mosquitto on loopback. The counters
// are the process's share of one core over those seconds and its resident memory at their end;
// the difference between the two runs is the broker's cost (goal: under 1 % of a core).
#include "BenchPublisher.h"
#include "BenchRecorder.h"
#include "Broker.h"
#include "HeaterSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int HeaterCount = 8;
constexpr int MeasuredMs = 10000;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) /
                                   (1024.0 * 1024.0)
                             : 0;
}

void EightHeaters(benchmark::State& AState) {
    const bool publish = AState.range(0) != 0;
    TBroker broker;
    if (publish && !broker.Start()) {
        AState.SkipWithError("mosquitto did not start");
        return;
    }
    for (auto _ : AState) {
        QTemporaryDir folder;
        std::vector<std::unique_ptr<THeaterSimulator>> heaters;
        std::vector<std::unique_ptr<TBenchRecorder>> recorders;
        for (int index = 0; index < HeaterCount; ++index) {
            THeaterSimOptions options;
            options.PortLink = folder.filePath(QStringLiteral("heater-%1").arg(index));
            options.Id = 9000 + index;
            heaters.push_back(std::make_unique<THeaterSimulator>(options));
            heaters.back()->Start();
            recorders.push_back(std::make_unique<TBenchRecorder>(heaters.back()->PortPath(), 9600,
                                                                 folder.path(), nullptr));
        }
        std::unique_ptr<TBenchPublisher> publisher;
        if (publish) {
            TBenchPublisher::TSettings settings;
            settings.Mqtt.Address = *TMqttAddress::Parse(broker.Url(), nullptr);
            settings.Site = QStringLiteral("plant");
            settings.Bench = QStringLiteral("bench");
            publisher = std::make_unique<TBenchPublisher>(settings);
            for (const auto& recorder : recorders)
                publisher->Follow(*recorder);
        }
        // Measured once every heater streams and every file has its first rows.
        const bool streaming = QTest::qWaitFor(
            [&] {
                return std::all_of(recorders.begin(), recorders.end(), [](const auto& ARecorder) {
                    return ARecorder->TotalRows() > 0;
                });
            },
            60000);
        if (!streaming) {
            AState.SkipWithError("the heaters did not stream");
            return;
        }
        const double cpuBefore = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(MeasuredMs);
        const double share =
            (CpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000);
        AState.counters["core_percent"] = share * 100;
        AState.counters["resident_MB"] = ResidentMegabytes();
        if (publisher) {
            AState.counters["messages_sent"] = static_cast<double>(publisher->Sent());
            publisher->Finish(1000);
        }
    }
}
} // namespace

BENCHMARK(EightHeaters)->ArgName("mqtt")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
