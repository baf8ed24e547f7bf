/*
 * End-to-end tests of test plans. The recorder runs a plan on simulated heaters served from this
 * process and writes summary lines, verdict files, PDF test records and retained verdicts on a
 * broker, and the monitor program judges a saved log by the same plan. The fixture shortens time
 * by giving the heaters a packet period of Second milliseconds and passing the same value to the
 * recorder in OVRIX_PLAN_SECOND_MS, so plan seconds and heater seconds match. The recorder's
 * standard output and error are merged, so its summaries and warnings are searched in one text.
 * Verdicts and PdfText read results back by serial key, PdfText through the external pdftotext
 * tool.
 */
#include "BenchMessages.h"
#include "BenchPlan.h"
#include "Broker.h"
#include "LinkTestSupport.h"
#include "MqttClient.h"
#include "QStringPrinter.h"
#include "SimulatedLog.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The virtual heaters' second and the plan's, in milliseconds.
constexpr int Second = 100;


// A bench of fast virtual heaters in this process, and the recorder running a plan on them as a
// program of its own.
class BenchPlan : public testing::Test {
protected:
    // The failures are injected into the simulated heater. Ports are held by unique_ptr, so the
    // returned reference survives later additions.
    TSimulatedPort& AddHeater(int AId, THeaterFailures AFailures = {}) {
        THeaterSimOptions options;
        options.Id = AId;
        options.PacketPeriodMs = Second;
        options.Failures = AFailures;
        auto& heater = FHeaters.emplace_back(std::make_unique<TSimulatedPort>(options));
        EXPECT_TRUE(heater->Start());
        return *heater;
    }
    // Writes the plan to plan.toml in the output directory, and a second call overwrites it. The
    // QFile closes as it leaves scope, so the text is on disk before the path is passed on.
    QString WritePlan(const QByteArray& AText) {
        const QString path = Out.filePath(QStringLiteral("plan.toml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
        return path;
    }
    // Merged channels let Finished read everything with readAll(), in the order it was written.
    void StartRecorder(const QStringList& AArguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OVRIX_PLAN_SECOND_MS"), QString::number(Second));
        Recorder.setProcessEnvironment(environment);
        Recorder.setProcessChannelMode(QProcess::MergedChannels);
        Recorder.start(QStringLiteral(OVRIX_RECORD), QStringList{"--out", Out.path()} + AArguments);
        ASSERT_TRUE(Recorder.waitForStarted());
    }
    // Waits with the heaters answering; the recorder's output once it ended.
    QString Finished(int ATimeoutMs = 120000) {
        // Polls until the recorder process has ended, or gives up after ATimeoutMs.
        EXPECT_TRUE(WaitFor([&] { return Recorder.state() == QProcess::NotRunning; }, ATimeoutMs));
        return QString::fromUtf8(Recorder.readAll());
    }
    // Returns the first line that starts with "<port>: ", trimmed. With none it returns an empty
    // string, so endsWith and contains checks on it fail.
    static QString SummaryOf(const QString& AOutput, const QString& APort) {
        for (const QString& line : AOutput.split(u'\n'))
            if (line.startsWith(APort + QStringLiteral(": ")))
                return line.trimmed();
        return {};
    }
    // The verdict files of the run by the heater's serial key.
    std::map<QString, QJsonObject> Verdicts() const {
        std::map<QString, QJsonObject> verdicts;
        for (const QString& name :
             QDir(Out.path()).entryList({QStringLiteral("*.verdict.json")}, QDir::Files)) {
            QFile file(Out.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QString key = name.section(u'[', 1).section(u']', 0, 0);
            verdicts[key] = QJsonDocument::fromJson(file.readAll()).object();
        }
        return verdicts;
    }
    QString PdfText(const QString& ASerialKey) const {
        // In the wildcard, [[] and []] match a literal '[' and ']'.
        const QStringList files = QDir(Out.path()).entryList(
            {QStringLiteral("*[[]%1[]]*.verdict.pdf").arg(ASerialKey)}, QDir::Files);
        // Zero or several matching PDFs give an empty text, which fails every contains check.
        if (files.size() != 1)
            return {};
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {Out.filePath(files[0]), QStringLiteral("-")});
        text.waitForFinished();
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    void TearDown() override {
        if (Recorder.state() != QProcess::NotRunning) {
            Recorder.kill();
            Recorder.waitForFinished();
        }
    }

    QTemporaryDir Out;
    QProcess Recorder;
    std::vector<std::unique_ptr<TSimulatedPort>> FHeaters;
};

// FirstFailed is an empty string for a heater expected to pass, which the test tells apart by its
// first character.
struct TExpected {
    int Id;
    THeaterFailures Failures;
    const char* Verdict;
    const char* FirstFailed;
};

} // namespace

// Four heaters, two of them faulty: two pass and two fail, each with its first failed check in
// its summary line, its verdict file, its test record and its retained message on the broker.
TEST_F(BenchPlan, FourHeatersTwoFaultyGiveTwoPassesAndTwoFailures) {
    TBroker broker;
    ASSERT_TRUE(broker.Start());
    // Heaters 7102 and 7104 get injected faults, while 7101 and 7103 run clean.
    const TExpected bench[] = {
        {7101, {}, "PASS", ""},
        {7102, {.LowVoltage = true}, "FAIL", "Работа: Напряжение питания"},
        {7103, {}, "PASS", ""},
        {7104, {.FaultInOperation = 14}, "FAIL", "Работа: Коды неисправности"},
    };
    QStringList arguments{"--plan", WritePlan(BenchPlanText), "--mqtt", broker.Url(), "--site",
                          "plant", "--bench", "b1"};
    // Kept in the same order as bench, so one index finds both the expectation and its port.
    std::vector<TSimulatedPort*> heaters;
    for (const TExpected& heater : bench) {
        heaters.push_back(&AddHeater(heater.Id, heater.Failures));
        arguments << "--port" << heaters.back()->Path();
    }
    StartRecorder(arguments);
    const QString output = Finished();
    // With two failing heaters the recorder exits with 3.
    EXPECT_EQ(Recorder.exitCode(), 3) << output.toStdString();

    const auto verdicts = Verdicts();
    for (std::size_t index = 0; index < std::size(bench); ++index) {
        const TExpected& expected = bench[index];
        const QString key = QStringLiteral("115_%1").arg(expected.Id);
        SCOPED_TRACE(key.toStdString());
        // For 7102 the summary must end in "; verdict FAIL (Работа: Напряжение питания)", and for
        // a passing heater in "; verdict PASS".
        const QString verdict =
            *expected.FirstFailed ? QStringLiteral("verdict FAIL (%1)").arg(expected.FirstFailed)
                                  : QStringLiteral("verdict PASS");
        EXPECT_TRUE(SummaryOf(output, heaters[index]->Path()).endsWith(QStringLiteral("; ") + verdict))
            << SummaryOf(output, heaters[index]->Path()).toStdString();
        ASSERT_EQ(verdicts.count(key), 1u);
        const QJsonObject& json = verdicts.at(key);
        EXPECT_EQ(json["verdict"].toString(), QString::fromLatin1(expected.Verdict));
        EXPECT_EQ(json["first_failed"].toString(), QString::fromUtf8(expected.FirstFailed));
        EXPECT_EQ(json["bench"].toString(), QStringLiteral("b1"));
        const QString pdf = PdfText(key);
        EXPECT_TRUE(pdf.contains(QStringLiteral("Протокол испытаний"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("115.%1").arg(expected.Id)));
        EXPECT_TRUE(pdf.contains(*expected.FirstFailed ? QStringLiteral("НЕ ГОДЕН (FAIL)")
                                                       : QStringLiteral("ГОДЕН (PASS)")));
        // Only the heater given fault code 14 must have its safety stop named in the output.
        if (expected.Failures.FaultInOperation) {
            EXPECT_TRUE(output.contains(QStringLiteral("[%1] Останов по безопасности: Коды "
                                                       "неисправности: код 14")
                                            .arg(heaters[index]->Path())))
                << output.toStdString();
        }
        EXPECT_TRUE(output.contains(
            QStringLiteral("[%1] Шаг испытания: Работа").arg(heaters[index]->Path())));
        // After the run each heater is either stopped or in error, and in every case without
        // flame.
        const THeaterModel& model = heaters[index]->Heater->Model();
        EXPECT_TRUE(model.Stage() == 0 || model.ErrorCode() != 0) << "left running";
        EXPECT_FALSE(model.FlameOn());
    }

    // The verdicts stay on the broker for whoever asks later.
    TMqttOptions listener;
    listener.Address = *TMqttAddress::Parse(broker.Url(), nullptr);
    TMqttClient subscriber(listener);
    std::map<QString, BenchMessages::TVerdict> retained;
    QObject::connect(&subscriber, &TMqttClient::MessageReceived,
                     [&](const QString& ATopic, const QByteArray& APayload, bool) {
                         const auto topic = BenchMessages::ParseTopic(ATopic);
                         // Messages whose topic or payload does not parse are ignored.
                         if (topic && topic->Leaf == QStringLiteral("verdict"))
                             if (const auto verdict = BenchMessages::ParseVerdict(APayload, nullptr))
                                 retained[topic->Serial] = *verdict;
                     });
    // "+" matches one topic level, so there is one verdict topic per serial.
    subscriber.Subscribe(QStringLiteral("ovrix/plant/b1/+/verdict"));
    subscriber.Start();
    ASSERT_TRUE(WaitFor([&] { return retained.size() == std::size(bench); }, 10000));
    for (const TExpected& expected : bench) {
        const BenchMessages::TVerdict& verdict = retained[QStringLiteral("115_%1").arg(expected.Id)];
        EXPECT_EQ(verdict.Verdict, QString::fromLatin1(expected.Verdict));
        EXPECT_EQ(verdict.Plan, QStringLiteral("Проверка на стенде"));
        EXPECT_EQ(verdict.Sha256.size(), 64);
        // value(0) gives an empty string when no check failed, which matches the empty FirstFailed
        // of a passing heater.
        EXPECT_EQ(verdict.FailedChecks.value(0), QString::fromUtf8(expected.FirstFailed));
    }
}

// Ctrl+C (TERM) while a heater runs: it is stopped before the recorder ends, and fails.
TEST_F(BenchPlan, AnEndAskedForStopsTheRunningHeaterFirst) {
    TSimulatedPort& heater = AddHeater(7201);
    StartRecorder({"--plan", WritePlan(BenchPlanText), "--port", heater.Path()});
    // Waits until the simulated heater reports stage 3 before asking the recorder to end.
    ASSERT_TRUE(WaitFor([&] { return heater.Heater->Model().Stage() == 3; }, 60000));
    Recorder.terminate();
    const QString output = Finished(30000);
    EXPECT_EQ(Recorder.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(SummaryOf(output, heater.Path()).contains(QStringLiteral("; verdict FAIL (")))
        << output.toStdString();
    const int stage = heater.Heater->Model().Stage();
    // Stage 4 or 0 is accepted as stopped or stopping.
    EXPECT_TRUE(stage == 4 || stage == 0) << "still running: stage " << stage;
    // The heater was reachable, so the maybe-running warning must not appear.
    EXPECT_FALSE(output.contains(QStringLiteral("heater may still be running")));
}

// The port lost in operation and not back by the end: the heater may still be running, and the
// recorder says so, in its summary line and in red.
TEST_F(BenchPlan, AHeaterOutOfReachAtTheEndIsSaidToBeMaybeRunning) {
    TSimulatedPort& heater = AddHeater(7401);
    StartRecorder({"--plan", WritePlan(BenchPlanText), "--port", heater.Path()});
    ASSERT_TRUE(WaitFor([&] { return heater.Heater->Model().Stage() == 3; }, 60000));
    heater.Heater->DropPort(120000);
    // The condition is never true, so this only lets 1.5 s pass, with events processed, before
    // TERM is sent.
    WaitFor([] { return false; }, 1500);
    Recorder.terminate();
    const QString output = Finished(40000);
    EXPECT_EQ(Recorder.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(SummaryOf(output, heater.Path()).endsWith(QStringLiteral("; heater may still be running")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ovrix-record: ") + heater.Path() +
                                QStringLiteral(": изделие может продолжать работать — остановите "
                                               "его вручную")))
        << output.toStdString();
    // Still at stage 3, so no stop command reached the heater.
    EXPECT_EQ(heater.Heater->Model().Stage(), 3) << "the heater was out of reach all along";
}

// A plan that cannot be run is refused with its line before any heater hears a command.
TEST_F(BenchPlan, APlanThatCannotBeRunIsRefusedWithItsLine) {
    TSimulatedPort& heater = AddHeater(7301);
    const QString plan = WritePlan("name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"warm\"\n"
                                   "within = 5\n");
    StartRecorder({"--plan", plan, "--port", heater.Path()});
    const QString output = Finished(20000);
    // Exit code 2 marks a plan that was refused.
    EXPECT_EQ(Recorder.exitCode(), 2);
    EXPECT_TRUE(output.startsWith(QStringLiteral("ovrix-record: --plan: ") + plan +
                                  QStringLiteral(":4: шаг 1: неизвестный шаг «warm»; допустимо: "
                                                 "wait-stream, start, hold, pump-on, pump-off, "
                                                 "stop")))
        << output.toStdString();
    // The plan is refused before a single request is sent to the heater.
    EXPECT_TRUE(heater.Heater->Requests().empty());
}

// Yesterday's log judged by the plan from the window's program: the checks that need no command,
// the rest named as not judged, and the test record written.
TEST(LogByPlan, TheWindowsProgramJudgesASavedLogAndSaysWhatItCouldNot) {
    QTemporaryDir out;
    QFile log(out.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // 140 rows of the simulated heater with low voltage, started at second 5 and stopped at second
    // 100.
    log.write(SimulatedLog(140, 5, 100, {.LowVoltage = true}));
    log.close();
    QFile plan(out.filePath(QStringLiteral("plan.toml")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write(BenchPlanText);
    plan.close();
    const QString report = out.filePath(QStringLiteral("record.pdf"));
    QProcess monitor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windowed monitor run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    monitor.setProcessEnvironment(environment);
    monitor.start(QStringLiteral(OVRIX_MONITOR), {"--open-log", log.fileName(), "--plan",
                                                  plan.fileName(), "--report", report});
    ASSERT_TRUE(monitor.waitForFinished(60000));
    // Standard error is shown if the exit code is not the expected 3.
    EXPECT_EQ(monitor.exitCode(), 3) << monitor.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(monitor.readAllStandardOutput()).split(u'\n');
    // The verdict is the first line of standard output.
    EXPECT_EQ(lines.value(0), QStringLiteral("verdict FAIL (Работа: Напряжение питания)"));
    // A check that needs a pump command is listed as not judged, not as failed.
    EXPECT_TRUE(lines.contains(QStringLiteral("Не оценено: Включение насоса: Насос включён — по "
                                              "логу не оценивается: нужна команда насосу")))
        << lines.join(u'\n').toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {report, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // The record says it was judged from a saved log.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Оценено по сохранённому логу"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("НЕ ГОДЕН (FAIL)")));
}
