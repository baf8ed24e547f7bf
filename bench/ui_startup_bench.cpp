#include "Main.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

// Notes the first paint of the window it watches.
class TFirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
    bool Painted = false;
};

// From nothing to the window on screen: building it (settings file, port list, pages) and
// showing it until its first paint.
void BM_WindowToFirstPaint(benchmark::State& AState) {
    for (auto _ : AState) {
        TFormMain window;
        TFirstPaint paint;
        qApp->installEventFilter(&paint);
        window.show();
        for (int spin = 0; spin < 2000 && !paint.Painted; ++spin)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&paint);
        if (!paint.Painted)
            AState.SkipWithError("the window was never painted");
        AState.PauseTiming();
        window.close();
        AState.ResumeTiming();
    }
}

BENCHMARK(BM_WindowToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window reads and may write its settings file in the current folder.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
