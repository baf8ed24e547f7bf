#include "Main.h"
#include "RecoveryFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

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
// showing it until its first paint. Closing and destroying the window, and the events that leaves
// behind, are not timed.
void BM_WindowToFirstPaint(benchmark::State& AState) {
    for (auto _ : AState) {
        auto window = std::make_unique<TFormMain>();
        TFirstPaint paint;
        qApp->installEventFilter(&paint);
        window->show();
        for (int spin = 0; spin < 2000 && !paint.Painted; ++spin)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        AState.PauseTiming();
        qApp->removeEventFilter(&paint);
        if (!paint.Painted)
            AState.SkipWithError("the window was never painted");
        window->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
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
    // Recovery copies go there too, not to the user's data folder.
    TRecoveryFile::SetFolder(folder.filePath(QStringLiteral("recovery")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
