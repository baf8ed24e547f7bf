#include "PlanRun.h"
#include "BenchPlan.h"
#include "LinkTestSupport.h"
#include "QStringPrinter.h"
#include "Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {


TTestPlan Plan(const QByteArray& AText = BenchPlanText) {
    auto parsed = TTestPlan::Parse(AText, QStringLiteral("bench.toml"));
    EXPECT_TRUE(std::holds_alternative<TTestPlan>(parsed));
    return std::get<TTestPlan>(parsed);
}

// One second of the virtual heater and of the plan, in milliseconds.
constexpr int Second = 100;

// A plan run on a virtual heater ten times faster than real time, through a session as the
// bench recorder drives it.
class PlanOnHeater : public testing::Test {
protected:
    void SetUp() override { TDataExchanger::SetTimeScale(10); }
    void TearDown() override {
        run.reset();
        session.Close();
        TDataExchanger::SetTimeScale(1);
    }

    void StartOn(const THeaterFailures& AFailures, const TTestPlan& APlan = Plan()) {
        THeaterSimOptions options;
        options.PacketPeriodMs = Second;
        options.Failures = AFailures;
        heater = std::make_unique<TSimulatedPort>(options);
        ASSERT_TRUE(heater->Start());
        ASSERT_TRUE(session.Open(heater->Path(), 9600));
        run = std::make_unique<TPlanRun>(session, APlan);
        run->SetSecondMs(Second);
        run->Start();
    }
    bool RunToEnd(int ATimeoutMs = 30000) {
        return WaitFor([&] { return run->Finished(); }, ATimeoutMs);
    }
    const THeaterModel& Model() const { return heater->Heater->Model(); }

    std::unique_ptr<TSimulatedPort> heater;
    TSession session;
    std::unique_ptr<TPlanRun> run;
};

struct TFailureCase {
    const char* Name;
    THeaterFailures Failures;
    // The step and check that fail first; empty for a heater that passes.
    const char* FirstFailed;
};

} // namespace

// Every check against a heater that passes it and one made to fail it; whatever failed, the
// heater is left at rest.
TEST_F(PlanOnHeater, JudgesEachCheckAndLeavesTheHeaterAtRest) {
    const TFailureCase cases[] = {
        {"healthy", {}, ""},
        {"slow ignition", {.SlowIgnition = true}, "Пуск: Выход на режим"},
        {"no flame", {.NoFlame = true}, "Пуск: Коды неисправности"},
        {"flame out", {.FlameOut = true}, "Работа: Индикатор пламени"},
        {"overheat", {.Overheat = true}, "Работа: Перегрев − ОЖ"},
        {"low voltage", {.LowVoltage = true}, "Работа: Напряжение питания"},
        {"fan", {.FanOutOfTolerance = true}, "Работа: Обороты вентилятора"},
        {"fault", {.FaultInOperation = 14}, "Работа: Коды неисправности"},
    };
    for (const TFailureCase& test : cases) {
        SCOPED_TRACE(test.Name);
        StartOn(test.Failures);
        ASSERT_TRUE(RunToEnd()) << run->StepText().toStdString();
        const TTestRecord record = run->Record();
        EXPECT_EQ(record.Passed, *test.FirstFailed == '\0');
        EXPECT_EQ(record.FirstFailed, QString::fromUtf8(test.FirstFailed));
        EXPECT_EQ(record.Product, QStringLiteral("30QZ"));
        EXPECT_EQ(record.SerialNumber, QStringLiteral("115.1234567"));
        EXPECT_FALSE(run->MayStillRun());
        EXPECT_TRUE(Model().Stage() == 0 || (Model().Stage() == 4 && Model().ErrorCode() != 0))
            << "stage " << Model().Stage();
        EXPECT_FALSE(Model().FlameOn());
        if (record.Passed) {
            for (const TStepResult& step : record.Steps)
                EXPECT_EQ(step.State, TStepState::Passed) << step.Step.Title().toStdString();
            EXPECT_TRUE(record.SafetyStop.isEmpty());
        } else if (QString::fromUtf8(test.FirstFailed).startsWith(QStringLiteral("Работа"))) {
            // A danger in operation stops the heater at once: the plan's own stop never runs.
            const bool danger = !test.Failures.LowVoltage && !test.Failures.FanOutOfTolerance;
            EXPECT_EQ(record.Steps.back().State,
                      danger ? TStepState::NotRun : TStepState::Passed);
            EXPECT_EQ(!record.SafetyStop.isEmpty(), danger) << record.SafetyStop.toStdString();
        }
        run.reset();
        session.Close();
        heater.reset();
    }
}

// The measured values of a passed run as the verdict file carries them.
TEST_F(PlanOnHeater, TheVerdictFileHoldsEachCheckWithItsLimitsAndMeasures) {
    StartOn({});
    ASSERT_TRUE(RunToEnd());
    const TTestRecord record = run->Record();
    const QJsonObject json = QJsonDocument::fromJson(record.Json()).object();
    EXPECT_EQ(json["verdict"].toString(), QStringLiteral("PASS"));
    EXPECT_EQ(json["plan"].toObject()["sha256"].toString(), Plan().Sha256);
    EXPECT_EQ(json["heater"].toObject()["serial"].toString(), QStringLiteral("115.1234567"));
    const QJsonArray steps = json["steps"].toArray();
    ASSERT_EQ(steps.size(), 6);
    const QJsonObject hold = steps[4].toObject();
    EXPECT_EQ(hold["step"].toString(), QStringLiteral("hold"));
    EXPECT_EQ(hold["result"].toString(), QStringLiteral("passed"));
    QJsonObject voltage;
    for (const QJsonValue check : hold["checks"].toArray())
        if (check.toObject()["name"].toString() == QStringLiteral("Напряжение питания"))
            voltage = check.toObject();
    EXPECT_EQ(voltage["limits"].toString(), QStringLiteral("22…28 В"));
    EXPECT_GT(voltage["min"].toDouble(), 23.5);
    EXPECT_LT(voltage["max"].toDouble(), 24.5);
    EXPECT_TRUE(voltage["first_violation_s"].isNull());
}

// The link lost in operation: the plan fails, and the heater is stopped once it is heard again.
TEST_F(PlanOnHeater, APortLostInOperationStopsTheHeaterWhenItComesBack) {
    StartOn({});
    ASSERT_TRUE(WaitFor([&] { return Model().Stage() == 3 && Model().WorkOperationTime() > 30; },
                        20000));
    heater->Heater->DropPort(1500);
    ASSERT_TRUE(RunToEnd());
    const TTestRecord record = run->Record();
    EXPECT_FALSE(record.Passed);
    EXPECT_TRUE(record.FirstFailed.startsWith(QStringLiteral("Работа: "))) << record.FirstFailed.toStdString();
    EXPECT_EQ(Model().Stage(), 0) << "a stop owed while the port was away was never sent";
    EXPECT_FALSE(run->MayStillRun());
}

// Aborted by the engineer (or by Ctrl+C on a bench) while running: the heater is stopped.
TEST_F(PlanOnHeater, AnAbortStopsARunningHeater) {
    StartOn({});
    ASSERT_TRUE(WaitFor([&] { return run->Judge().Current() == std::size_t{4}; }, 20000));
    run->Abort(QStringLiteral("прервано оператором"));
    ASSERT_TRUE(WaitFor([&] { return run->StopConfirmed(); }, 5000));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Model().Stage(), 0);
    const TTestRecord record = run->Record();
    EXPECT_EQ(record.FirstFailed, QStringLiteral("Работа: Режим работы"));
    EXPECT_EQ(record.SafetyStop, QStringLiteral("Останов по безопасности: прервано оператором"));
}

// A heater of a product the plan is not for is not touched.
TEST_F(PlanOnHeater, AHeaterThePlanIsNotForIsNeverCommanded) {
    StartOn({}, Plan(QByteArray(BenchPlanText).replace("[\"30QZ\"]", "[\"35QZ\"]")));
    ASSERT_TRUE(RunToEnd());
    const TTestRecord record = run->Record();
    EXPECT_FALSE(record.Passed);
    EXPECT_EQ(record.Refusal, QStringLiteral("изделие «30QZ» не входит в план «Проверка на стенде»"));
    EXPECT_EQ(record.SummaryText(),
              QStringLiteral("verdict FAIL (изделие «30QZ» не входит в план «Проверка на стенде»)"));
    EXPECT_FALSE(Model().PumpOn());
    EXPECT_EQ(Model().Stage(), 0);
}
