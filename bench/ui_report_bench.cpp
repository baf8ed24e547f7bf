// The diagnostic report of a day's log: the goal is under 2 s from the file to the PDF.
#include "Main.h"

#include "DayLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TDayLogFile {
    TDayLogFile() {
        QFile file(Path);
        if (file.open(QIODevice::WriteOnly))
            file.write(DayLog());
    }
    QTemporaryDir Folder;
    QString Path = Folder.filePath(QStringLiteral("2026-03-05 06-00-00 [115_1234567].txt"));
};

// As `ovrix-monitor --open-log FILE --report OUT.pdf` does it: the window unseen, the log read
// and summarised, the text pages and the charts of 86 400 rows written.
void BM_DayLogReport(benchmark::State& AState) {
    static TDayLogFile log;
    QDir::setCurrent(log.Folder.path());
    const QString pdf = log.Folder.filePath(QStringLiteral("report.pdf"));
    for (auto _ : AState) {
        TFormMain window;
        if (!window.OpenLog(log.Path) || window.Report().WriteReport(pdf)) {
            AState.SkipWithError("the report was not written");
            break;
        }
        AState.PauseTiming();
        benchmark::DoNotOptimize(QFile(pdf).size());
        AState.ResumeTiming();
    }
    AState.counters["pdf_kB"] = static_cast<double>(QFile(pdf).size()) / 1024;
}
BENCHMARK(BM_DayLogReport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
