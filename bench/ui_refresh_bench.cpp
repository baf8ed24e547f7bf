#include "MainForm.h"
#include "MainPage.h"
#include "StandingExchanger.h"

#include <QApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Counts the paint events of the tiles.
class TPaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
    std::int64_t Paints = 0;
};

// The window as the page sees it: asks for the tiles, has nowhere to report.
class TTilesForm : public IMainForm {
public:
    void UpdateProgramStatus(const QString&, TAlphaColor) override {}
    QLabel* ProgramStatusLabel() const override { return nullptr; }
    QWidget* SidebarBackground() const override { return nullptr; }
    std::optional<TDisplayMode> DisplayMode() const override { return TDisplayMode::dmTiles; }
};

// The page with its 25 tiles on screen (offscreen) over a session whose exchanger's codec the
// benchmark fills, so a refresh reads exactly the parameters set here.
struct TPageFixture {
    TPageFixture() {
        page.resize(1600, 900);
        page.show();
        // Its timers stopped, so that no reconnection runs inside the timed loops.
        ConnectStandingStill(session, TDataExchanger::KeepAlive);
        TParams& params = Params();
        params.Version = {22, 1, 5, 9, 255, 14, 11, 26};
        params.AssemblyDevice = 115;
        params.IdDevice = 1234567;
        session.UpdateProductInfo(*session.Exchanger());
        for (TStatusCard* card : page.Cards())
            card->installEventFilter(&paints);
        // Painting starts once the platform has exposed the window.
        for (int spin = 0; spin < 1000 && !page.windowHandle()->isExposed(); ++spin)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    }
    TParams& Params() { return session.Exchanger()->Protocol3->ParamsRef(); }
    // Run after each timed loop: a request cycle or reconnection of the missing port inside it
    // would be measured as refresh.
    void ExpectLinkStill(benchmark::State& AState) const {
        if (!StandsStill(*session.Exchanger()))
            AState.SkipWithError("a timer of the missing port ran during the refresh");
    }
    // The refresh of the packet the codec holds, as the session makes it.
    void Refresh() { session.UpdateCardValues(*session.Exchanger()); }
    // A packet of a running heater; ASecond moves every value that changes once a second.
    void Packet(int ASecond) {
        TParams& params = Params();
        params.Stage = 3;
        params.Mode = 10 + ASecond % 3;
        params.WorkOperationTime = 1000 + ASecond;
        params.ModeOperationTime = ASecond;
        params.FanSpeedSetPoint = 90 + ASecond % 5;
        params.FanSpeed = 88 + ASecond % 7;
        params.FlameTemperature = 600 + ASecond % 50;
        params.LiquidTemperature = 40 + ASecond % 30;
        params.OverheatTemperature = 43 + ASecond % 30;
        params.PlateTemperature = 35;
        params.Voltage = 24.0 + (ASecond % 10) / 10.0;
        params.KeyHeaterState_F = 1;
        params.FuelValveState = 1;
        params.PumpState = 1;
        params.FlameExistsF = 1;
        params.SparkPlugPercentage = ASecond % 2 ? 0 : 30;
    }

    TTilesForm form;
    TSession session;
    TSessionRecording recording{session};
    TMainPage page{nullptr, session, recording, &form};
    TPaintCounter paints;
};

// Made on first use and destroyed by main while the application still exists.
std::unique_ptr<TPageFixture> fixtureInstance;

TPageFixture& Fixture() {
    if (!fixtureInstance)
        fixtureInstance = std::make_unique<TPageFixture>();
    return *fixtureInstance;
}

// A refresh whose packet moved the values, as a running heater sends them.
void BM_RefreshChangingValues(benchmark::State& AState) {
    TPageFixture& fixture = Fixture();
    int second = 0;
    for (auto _ : AState) {
        fixture.Packet(++second);
        fixture.Refresh();
    }
    fixture.ExpectLinkStill(AState);
    AState.SetItemsProcessed(AState.iterations());
}

// A refresh whose packet equals the one before: no tile changes, none is repainted.
void BM_RefreshUnchangedValues(benchmark::State& AState) {
    TPageFixture& fixture = Fixture();
    fixture.Packet(7);
    fixture.Refresh();
    QApplication::processEvents();
    fixture.paints.Paints = 0;
    for (auto _ : AState) {
        fixture.Refresh();
        QApplication::processEvents();
    }
    fixture.ExpectLinkStill(AState);
    AState.SetItemsProcessed(AState.iterations());
    AState.counters["tiles_painted_per_refresh"] =
        static_cast<double>(fixture.paints.Paints) / static_cast<double>(AState.iterations());
}

// The refresh of moving values together with the repaint of the tiles it changed.
void BM_RefreshAndRepaint(benchmark::State& AState) {
    TPageFixture& fixture = Fixture();
    int second = 0;
    fixture.paints.Paints = 0;
    for (auto _ : AState) {
        fixture.Packet(++second);
        fixture.Refresh();
        QApplication::processEvents();
    }
    fixture.ExpectLinkStill(AState);
    AState.SetItemsProcessed(AState.iterations());
    AState.counters["tiles_painted_per_refresh"] =
        static_cast<double>(fixture.paints.Paints) / static_cast<double>(AState.iterations());
}

BENCHMARK(BM_RefreshChangingValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshUnchangedValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureInstance.reset();
    return 0;
}
