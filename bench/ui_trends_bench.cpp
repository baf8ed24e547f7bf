#include "JournalModel.h"
#include "LogReader.h"
#include "Main.h"
#include "MainPage.h"
#include "SimpleSidebar.h"
#include "TrendSeries.h"
#include "TrendsPage.h"

#include "DayLog.h"

#include <QApplication>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// The window at a screen's size with the charts page in front and a day of session samples.
struct TWindowFixture {
    TWindowFixture() {
        QDir::setCurrent(folder.path());
        // The offscreen screen is small: the window takes the size of a laptop's screen instead.
        window.setWindowState(Qt::WindowNoState);
        window.setGeometry(0, 0, 1600, 900);
        window.show();
        for (TSidebarItem* item : window.Sidebar()->Items())
            if (item->Tag() == 2)
                window.Sidebar()->SetSelectedItem(item);
        for (int spin = 0; spin < 1000 && !window.windowHandle()->isExposed(); ++spin)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int s = 0; s < DaySeconds; ++s)
            Page().AddSample(Start + s * Second, Record(s));
        QApplication::processEvents();
    }
    TTrendsPage& Page() { return *window.TrendsPage(); }

    QTemporaryDir folder;
    TFormMain window;
};

std::unique_ptr<TWindowFixture> fixtureInstance;

TWindowFixture& Fixture() {
    if (!fixtureInstance)
        fixtureInstance = std::make_unique<TWindowFixture>();
    return *fixtureInstance;
}

// One sample into a store that already holds a day: the oldest goes, the newest comes.
void BM_AppendToFullDayStore(benchmark::State& AState) {
    TTrendSeries series;
    for (int s = 0; s < DaySeconds; ++s)
        series.Append(Start + s * Second, Record(s));
    const TDeviceLogRecord record = Record(7);
    qint64 time = Start + DaySeconds * Second;
    for (auto _ : AState)
        series.Append(time += Second, record);
    AState.SetItemsProcessed(AState.iterations());
    AState.counters["day_of_samples_MB"] = static_cast<double>(series.MemoryBytes()) / 1e6;
}
BENCHMARK(BM_AppendToFullDayStore);

// One sample to the charts page holding a day, as every refreshed packet brings it; the drawing
// it asks for waits for the event loop and is measured below.
void BM_AppendToDayOnThePage(benchmark::State& AState) {
    TTrendsPage& page = Fixture().Page();
    qint64 time = page.Samples().LastTime();
    int second = 0;
    for (auto _ : AState)
        page.AddSample(time += Second, Record(++second % DaySeconds));
    QApplication::processEvents();
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_AppendToDayOnThePage);

// Reducing a window of a day to the points its columns show, every line and the band.
void BM_ReduceWindow(benchmark::State& AState) {
    TTrendSeries series;
    for (int s = 0; s < DaySeconds; ++s)
        series.Append(Start + s * Second, Record(s));
    const qint64 to = series.LastTime();
    const qint64 from = AState.range(0) == 0 ? series.FirstTime() : to - AState.range(0) * Second;
    std::size_t points = 0;
    for (auto _ : AState) {
        points = 0;
        for (std::size_t channel = 0; channel < TrendChannelCount; ++channel)
            points += static_cast<std::size_t>(
                series.Points(static_cast<TTrendChannel>(channel), from, to, 1300).size());
        benchmark::DoNotOptimize(series.StageRuns(from, to, 1300));
        benchmark::DoNotOptimize(series.FaultMarks(from, to, 1300));
    }
    AState.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ReduceWindow)->Arg(3600)->Arg(0)->Unit(benchmark::kMicrosecond);

// The page's redraw of a window of a day, with the charts painted: range(0) is the window, 2 an
// hour and 3 all of it.
void BM_RedrawWindow(benchmark::State& AState) {
    TTrendsPage& page = Fixture().Page();
    page.SetWindow(static_cast<TTrendsPage::TWindow>(AState.range(0)));
    QApplication::processEvents();
    for (auto _ : AState) {
        page.Redraw();
        page.repaint();
    }
    qsizetype points = 0;
    for (std::size_t channel = 0; channel < TrendChannelCount; ++channel)
        points += page.LinePoints(static_cast<TTrendChannel>(channel)).size();
    AState.counters["points_drawn"] = static_cast<double>(points);
    AState.counters["columns"] =
        page.findChild<QChartView*>("TemperatureChartView")->chart()->plotArea().width();
}
BENCHMARK(BM_RedrawWindow)
    ->Arg(static_cast<int>(TTrendsPage::TWindow::Hour))
    ->Arg(static_cast<int>(TTrendsPage::TWindow::All))
    ->Unit(benchmark::kMillisecond);

const QByteArray& DayLogBytes() {
    static const QByteArray bytes = DayLog();
    return bytes;
}

// Reading a day's log of 86 400 rows from its bytes.
void BM_ParseDayLog(benchmark::State& AState) {
    const QByteArray& bytes = DayLogBytes();
    for (auto _ : AState) {
        const TDeviceLog log = TLogReader::Parse(bytes);
        if (log.Error || log.Records.size() != DaySeconds)
            AState.SkipWithError("the log did not read whole");
    }
    AState.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ParseDayLog)->Unit(benchmark::kMillisecond);

// A day's rows put in the journal view's model, its columns measured.
void BM_DayLogInTheJournalModel(benchmark::State& AState) {
    const TDeviceLog log = TLogReader::Parse(DayLogBytes());
    TJournalModel model(nullptr, 0);
    model.SetColumns(TLogReader::DeviceHeader());
    for (auto _ : AState)
        model.SetRecords(log.Records);
}
BENCHMARK(BM_DayLogInTheJournalModel)->Unit(benchmark::kMillisecond);

// Opening a day's log in the window: the file read, the charts and the journal filled, the
// charts drawn.
void BM_OpenDayLogInTheWindow(benchmark::State& AState) {
    TWindowFixture& fixture = Fixture();
    const QString path = fixture.folder.filePath(QStringLiteral("2026-03-05 06-00-00 [115_1].txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(DayLogBytes()) != DayLogBytes().size()) {
        AState.SkipWithError("cannot write the log");
        return;
    }
    file.close();
    for (auto _ : AState) {
        if (!fixture.window.OpenLog(path))
            AState.SkipWithError("the log did not open");
        fixture.window.repaint();
        AState.PauseTiming();
        fixture.window.EndReplay();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDayLogInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureInstance.reset();
    return 0;
}
