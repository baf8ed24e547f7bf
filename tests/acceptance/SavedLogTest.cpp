#include "BenchPlan.h"
#include "SimulatedLog.h"
#include "TestRecord.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {


TTestRecord Judged(const QByteArray& ALog) {
    const TDeviceLog log = TLogReader::Parse(ALog);
    EXPECT_FALSE(log.Error) << log.Error->Text().toStdString();
    return JudgeSavedLog(std::get<TTestPlan>(TTestPlan::Parse(BenchPlanText, QStringLiteral("p.toml"))),
                         log, QStringLiteral("log.txt"));
}

struct TLogCase {
    const char* Name;
    int Seconds;
    int StopAt;
    THeaterFailures Failures;
    const char* FirstFailed;
};

} // namespace

// A log is judged by what its rows show: the start from the first row off stand-by, the stop from
// the first row of blow-down; what needs a command is named as not judged, and a log that ends
// too soon leaves the rest unjudged rather than passed.
TEST(SavedLog, IsJudgedByWhatItsRowsShow) {
    const TLogCase cases[] = {
        {"healthy", 140, 100, {}, ""},
        {"low voltage", 140, 100, {.LowVoltage = true}, "Работа: Напряжение питания"},
        {"overheat", 140, 100, {.Overheat = true}, "Работа: Перегрев − ОЖ"},
        {"slow ignition", 200, 190, {.SlowIgnition = true}, "Пуск: Выход на режим"},
        {"fault", 140, 100, {.FaultInOperation = 14}, "Работа: Коды неисправности"},
    };
    for (const TLogCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TTestRecord record = Judged(SimulatedLog(test.Seconds, 5, test.StopAt, test.Failures));
        EXPECT_EQ(record.FirstFailed, QString::fromUtf8(test.FirstFailed));
        EXPECT_EQ(record.Passed, *test.FirstFailed == '\0');
        EXPECT_TRUE(record.FromLog);
        EXPECT_EQ(record.Product, QStringLiteral("30QZ"));
        EXPECT_EQ(record.SerialNumber, QStringLiteral("115.1234567"));
        const TStepResult& pump = record.Steps[1];
        EXPECT_EQ(pump.State, TStepState::NotJudged);
        EXPECT_EQ(pump.Checks[0].Note, QStringLiteral("по логу не оценивается: нужна команда насосу"));
        EXPECT_TRUE(record.SafetyStop.isEmpty() || !record.Passed);
    }
    // Cut before the stop: the stop cannot be judged, and is not called passed.
    const TTestRecord cut = Judged(SimulatedLog(70, 5, 1000));
    EXPECT_TRUE(cut.Passed) << cut.FirstFailed.toStdString();
    EXPECT_EQ(cut.Steps.back().State, TStepState::NotJudged);
    EXPECT_EQ(cut.Steps.back().Checks[1].Note, QStringLiteral("лог кончился раньше"));
}
