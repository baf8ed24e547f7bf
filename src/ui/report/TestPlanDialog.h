#pragma once

#include "PlanRun.h"
#include "TestPlan.h"
#include "AlphaColors.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TSession;

// "Испытание по плану": runs a test plan on the heater of the window's session. The engineer
// chooses a plan (a plan that cannot be run is refused with its line), starts it, follows the
// step running with its countdown and each check as it passes or fails, may abort it (which
// stops the heater), and saves the test record at the end. Closing the dialog while a plan runs
// aborts it. Owned by its Qt parent; the session outlives it.
class TTestPlanDialog : public QDialog {
    Q_OBJECT

public:
    TTestPlanDialog(QWidget* AParent, TSession& ASession);
    ~TTestPlanDialog() override;

    // Reads the plan AFile; false, with the reason shown, when it cannot be run.
    bool LoadPlan(const QString& AFile);
    // How long a second of the plan lasts (a fast virtual heater's second, for tests).
    void SetSecondMs(int AMilliseconds) { FSecondMs = AMilliseconds; }
    // Starts the plan on the connected heater.
    void StartTest();
    // Ends the plan, stopping the heater.
    void AbortTest();
    // Writes the test record; the reason when it could not.
    std::optional<QString> SaveRecord(const QString& AFile);
    const TPlanRun* Run() const { return FRun.get(); }

    QPushButton* ChooseButton() const { return FChoose; }
    QPushButton* StartButton() const { return FStart; }
    QPushButton* AbortButton() const { return FAbort; }
    QPushButton* SaveButton() const { return FSave; }
    QLabel* PlanLabel() const { return FPlanLabel; }
    QLabel* StepLabel() const { return FStepLabel; }
    QTreeWidget* Checks() const { return FChecks; }

signals:
    // A report for the window's status line.
    void StatusReported(const QString& AText, TAlphaColor AColor);

protected:
    void reject() override;

private:
    void ChoosePlan();
    void ChooseRecordFile();
    void Refresh();

    TSession& FSession;
    std::optional<TTestPlan> FPlan;
    std::unique_ptr<TPlanRun> FRun;
    int FSecondMs{1000};
    QLabel* FPlanLabel;
    QLabel* FHeaterLabel;
    QLabel* FStepLabel;
    QTreeWidget* FChecks;
    QPushButton* FChoose;
    QPushButton* FStart;
    QPushButton* FAbort;
    QPushButton* FSave;
    QTimer FTicker;
};
