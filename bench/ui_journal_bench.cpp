#include "JournalModel.h"
#include "Main.h"
#include "MainPage.h"
#include "RecoveryFile.h"
#include "RecoveryOffer.h"
#include "StandingExchanger.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Journal rows as a running heater fills them: counters that grow, values that wander and a few
// state texts, so that the widest cell of a column comes and goes.
std::vector<TDeviceLogRecord> SampleRows(int ACount) {
    const QStringList states = {
        QStringLiteral("Ожидание команды"), QStringLiteral("Продувка при запуске"),
        QStringLiteral("Работа на мощности 100%"), QStringLiteral("Работа на мощности 50%")};
    std::vector<TDeviceLogRecord> rows;
    for (int i = 0; i < ACount; ++i) {
        const int on = i % 3 ? 1 : 0;
        TDeviceLogRecord r;
        r.OperatingState = states[(i / 37) % states.size()];
        r.Stage = i % 5, r.Mode = i % 11, r.WorkOperationTime = i, r.ModeOperationTime = i % 600;
        r.KeyHeaterState = on, r.KeyPumpState = on, r.EconomyState = on, r.EngineState = on;
        r.FanSpeedSetPoint = 90 - i % 40, r.FanSpeed = 88 - i % 45;
        r.SparkPlugPercentage = on, r.FuelValveState = on, r.PumpState = on, r.TEHState = on;
        r.FlameTemperature = 500 + i % 250, r.LiquidTemperature = i % 130 - 40;
        r.OverheatTemperature = i % 140 - 40, r.PlateTemperature = i % 90 - 20;
        r.Voltage = 23.5 + (i % 13) / 10.0, r.FlameExists = i % 2, r.ErrorCode = i % 17;
        rows.push_back(r);
    }
    return rows;
}

QStringList Headers() {
    QStringList headers;
    for (int i = 0; i < static_cast<int>(TJournalColumn::Count); ++i)
        headers << QStringLiteral("Столбец %1 (ед.)").arg(i);
    return headers;
}

const std::vector<TDeviceLogRecord>& Rows() {
    static const std::vector<TDeviceLogRecord> rows = SampleRows(4096);
    return rows;
}

// A row appended to a full journal of range(0) rows, which drops its oldest, and the columns
// fitted afterwards: the work of one packet.
void BM_AppendRowToFullJournal(benchmark::State& AState) {
    const int size = static_cast<int>(AState.range(0));
    TJournalModel journal(nullptr, size);
    journal.SetColumns(Headers());
    std::size_t next = 0;
    for (int i = 0; i < size; ++i)
        journal.AppendRecord(Rows()[next++ % Rows().size()]);
    for (auto _ : AState) {
        journal.AppendRecord(Rows()[next++ % Rows().size()]);
        benchmark::DoNotOptimize(journal.ColumnWidths());
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_AppendRowToFullJournal)->Arg(10)->Arg(100)->Arg(1000);

// Every header and every cell of range(0) rows measured again: what each packet would cost if
// the widths were measured afresh.
void BM_FullRemeasure(benchmark::State& AState) {
    const int size = static_cast<int>(AState.range(0));
    TJournalModel journal(nullptr, size);
    journal.SetColumns(Headers());
    for (int i = 0; i < size; ++i)
        journal.AppendRecord(Rows()[static_cast<std::size_t>(i) % Rows().size()]);
    for (auto _ : AState)
        benchmark::DoNotOptimize(journal.MeasureColumnWidths());
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_FullRemeasure)->Arg(10)->Arg(100)->Arg(1000);

// One refreshed packet in the window on screen with the main page in journal mode and its journal
// full: the tiles, the row, the widths and the repaint of the table. The session's exchanger
// stands on a port that does not exist and its timers are stopped.
void BM_WindowPacketOnFullJournal(benchmark::State& AState) {
    TFormMain window;
    window.SetDisplayMode(TDisplayMode::dmJournal);
    window.ShowPage(TPage::Main);
    window.resize(1280, 720);
    window.show();
    for (int spin = 0; spin < 1000 && !window.windowHandle()->isExposed(); ++spin)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    TSession& session = window.Session();
    ConnectStandingStill(session, TDataExchanger::KeepAlive);
    TDataExchanger& link = *session.Exchanger();
    TParams& params = link.Protocol3->ParamsRef();
    params.Version = {22, 1, 1, 9, 7, 14, 11, 26};
    session.UpdateProductInfo(link);
    for (int i = 0; i < 1000; ++i) {
        params.WorkOperationTime = i;
        session.UpdateCardValues(link);
    }
    QApplication::processEvents();
    const TMainPage& page = *window.MainPage();
    if (!page.JournalView().isVisible())
        AState.SkipWithError("the journal is not on screen");
    int time = 1000;
    for (auto _ : AState) {
        params.WorkOperationTime = ++time;
        params.LiquidTemperature = time % 130 - 40;
        session.UpdateCardValues(link);
        QApplication::processEvents();
    }
    if (page.Journal().rowCount() != TJournalModel::DefaultMaxRows)
        AState.SkipWithError("the journal is not full");
    if (!StandsStill(link))
        AState.SkipWithError("a timer of the missing port ran");
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_WindowPacketOnFullJournal)->Unit(benchmark::kMicrosecond);

} // namespace

// Widgets need an application; the offscreen platform needs no display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window reads and may write its settings file in the current folder.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    // Recovery copies go there too, not to the user's data folder.
    TRecoveryFile::SetFolder(folder.filePath(QStringLiteral("recovery")));
    // Every window records the journal into a recovery copy that it leaves behind; the next one
    // drops it without a question.
    TRecoveryOffer::SetAskHook([](QWidget*, const QString&) {
        return TRecoveryAnswer{TRecoveryAnswer::TAction::Discard, QString()};
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
