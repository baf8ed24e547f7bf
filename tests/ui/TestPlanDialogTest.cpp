/*
 * Drives the test plan dialog end to end against a simulated heater on a session. The tests cover
 * loading a TOML plan, enabling start only once the heater sends data, running the steps, aborting
 * or closing the dialog mid-run, and refusing a malformed plan. The fixture runs the heater's
 * clock ten times faster and sets the dialog's second to 100 ms, so a plan with a 15-second hold
 * finishes within the waits below. Each test writes its plan into a temporary folder, and the
 * dialog is destroyed before the session closes.
 */
#include "TestPlanDialog.h"
#include "LinkTestSupport.h"
#include "QStringPrinter.h"
#include "Session.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Three steps; the hold's duration of 15 reappears as the check text that the first test expects
// under the second step.
const QByteArray ShortPlan = R"(name = "Короткая проверка"
products = ["30QZ"]

[[steps]]
step = "start"
within = 40

[[steps]]
step = "hold"
duration = 15
voltage = [22, 28]
flame-above = 150

[[steps]]
step = "stop"
within = 40
)";

// The dialog on a session with a virtual heater ten times faster than real time.
class TestPlanDialog : public testing::Test {
protected:
    void SetUp() override {
        // The time scale is set through a static call, so it outlives the test; TearDown sets it
        // back to 1 for the tests that follow.
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
        ASSERT_TRUE(folder.isValid());
        dialog = std::make_unique<TTestPlanDialog>(nullptr, session);
        dialog->SetSecondMs(100);
    }
    void TearDown() override {
        // The dialog was built on the session, so it is released before the session is closed, the
        // reverse of the setup order.
        dialog.reset();
        session.Close();
        TDataExchanger::SetTimeScale(1);
    }
    QString WritePlan(const QByteArray& AText) {
        const QString path = folder.filePath(QStringLiteral("plan.toml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
        return path;
    }
    void Connect() {
        ASSERT_TRUE(session.Open(heater.Path(), 9600));
        // Waits up to 10 s for the first data from the heater, because the start button depends on
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.HasData(); }, 10000));
    }

    // The simulator sends a packet every 100 ms of its own clock.
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
    TSession session;
    QTemporaryDir folder;
    std::unique_ptr<TTestPlanDialog> dialog;
};

} // namespace

// From the plan to the saved test record: the start waits for a plan and a heater, the step runs
// with its countdown, the checks fill in, and the verdict and the record come at the end.
TEST_F(TestPlanDialog, RunsAPlanOnTheConnectedHeaterAndSavesItsRecord) {
    QSignalSpy reports(dialog.get(), &TTestPlanDialog::StatusReported);
    EXPECT_EQ(dialog->StepLabel()->text(), "Выберите план испытаний");
    EXPECT_FALSE(dialog->StartButton()->isEnabled());
    ASSERT_TRUE(dialog->LoadPlan(WritePlan(ShortPlan)));
    EXPECT_TRUE(dialog->PlanLabel()->text().startsWith("План «Короткая проверка» (plan.toml)"));
    ASSERT_EQ(dialog->Checks()->topLevelItemCount(), 3) << "the plan's steps, before it runs";
    EXPECT_EQ(dialog->Checks()->topLevelItem(1)->child(0)->text(1), "стадия 3 в течение 15 с");
    EXPECT_FALSE(dialog->StartButton()->isEnabled()) << "no heater is heard yet";

    Connect();
    // Start is enabled only once a plan is loaded and the heater has been heard, so this waits for
    // both conditions.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->StartButton()->isEnabled(); }, 2000));
    dialog->StartButton()->click();
    EXPECT_TRUE(dialog->AbortButton()->isEnabled());
    EXPECT_FALSE(dialog->ChooseButton()->isEnabled()) << "the plan stays while it runs";
    // The countdown label appears only once the hold runs, and by then the start step's check has
    // already passed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->StepLabel()->text().startsWith("Работа "); }, 20000));
    EXPECT_TRUE(QRegularExpression("^Работа \\d+:\\d\\d$").match(dialog->StepLabel()->text()).hasMatch())
        << dialog->StepLabel()->text().toStdString();
    EXPECT_EQ(dialog->Checks()->topLevelItem(0)->text(3), "✔ пройден");

    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Run()->Finished(); }, 30000));
    // A short wait after Finished lets the verdict and the final report reach the label and the
    // spy.
    QTest::qWait(300);
    EXPECT_EQ(dialog->StepLabel()->text(), "Вердикт: ГОДЕН (PASS)");
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    EXPECT_FALSE(dialog->AbortButton()->isEnabled());
    EXPECT_EQ(reports.last()[0].toString(), "Испытание окончено: verdict PASS");
    const QString record = folder.filePath(QStringLiteral("record.pdf"));
    // nullopt from SaveRecord means no error; the record is written together with a verdict file
    // beside it.
    EXPECT_EQ(dialog->SaveRecord(record), std::nullopt);
    EXPECT_TRUE(QFile::exists(record));
    EXPECT_TRUE(QFile::exists(record + ".verdict.json"));
    // After the stop step, the simulated heater is back at stage 0.
    EXPECT_EQ(heater.Heater->Model().Stage(), 0);
}

// Aborted from the dialog, or the dialog closed while the plan runs: the heater is stopped.
TEST_F(TestPlanDialog, AnAbortOrTheDialogClosedStopsTheHeater) {
    ASSERT_TRUE(dialog->LoadPlan(WritePlan(ShortPlan)));
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->StartButton()->isEnabled(); }, 2000));
    dialog->StartButton()->click();
    // Abort is pressed only once the heater has left stage 0, so there is something to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heater.Heater->Model().Stage() >= 1; }, 10000));
    dialog->AbortButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Run()->StopConfirmed(); }, 5000));
    EXPECT_EQ(dialog->StepLabel()->text(), "Останов по безопасности");
    // After the safety stop, the run ends with a FAIL verdict that names the start step, and start
    // becomes available again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->StartButton()->isEnabled(); }, 20000));
    EXPECT_TRUE(dialog->StepLabel()->text().startsWith("Вердикт: НЕ ГОДЕН (FAIL) — Пуск: "))
        << dialog->StepLabel()->text().toStdString();

    // The second run is started only once the heater is back at stage 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heater.Heater->Model().Stage() == 0; }, 20000))
        << "stage " << heater.Heater->Model().Stage() << " " << dialog->StepLabel()->text().toStdString();
    dialog->StartButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heater.Heater->Model().Stage() >= 1; }, 10000));
    // Destroying the dialog mid-run must itself stop the heater; reaching stage 4 or stage 0
    // within five seconds is accepted.
    dialog.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return heater.Heater->Model().Stage() == 4 || heater.Heater->Model().Stage() == 0; },
        5000))
        << "left running: stage " << heater.Heater->Model().Stage();
}

// A plan that cannot be run is refused with its line, and nothing can be started.
TEST_F(TestPlanDialog, RefusesAPlanWithItsLine) {
    QSignalSpy reports(dialog.get(), &TTestPlanDialog::StatusReported);
    // The unknown step name sits on the fourth line of the file, which is the line number the
    // message quotes after the path.
    const QString plan = WritePlan("name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"warm\"\n");
    EXPECT_FALSE(dialog->LoadPlan(plan));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0].toString(),
              "План не принят: " + plan +
                  ":4: шаг 1: неизвестный шаг «warm»; допустимо: wait-stream, start, hold, "
                  "pump-on, pump-off, stop");
    EXPECT_FALSE(dialog->StartButton()->isEnabled());
    // Every button of the dialog must carry a non-empty accessible name.
    for (QPushButton* button : {dialog->ChooseButton(), dialog->StartButton(),
                                dialog->AbortButton(), dialog->SaveButton()})
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
}
