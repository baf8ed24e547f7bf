/*
 * Shows and drives a test plan run on the session's heater. The constructor builds a plan row,
 * heater and step labels, a two-level tree of steps and their checks, and the buttons, then starts
 * a 250 ms timer whose only job is Refresh, so the dialog polls FRun and FSession rather than
 * waiting for their notices. LoadPlan fills FPlan and drops any earlier run; StartTest makes a
 * TPlanRun over the session and the plan, and its Ended signal reports the verdict. AbortTest,
 * reject and the destructor stop a run that is still going, and SaveRecord writes a run's record
 * as a PDF with a JSON verdict beside it.
 */
#include "TestPlanDialog.h"

#include "Session.h"
#include "TestRecordPdf.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace {

// Text for the Result column of a check row; a value outside the four listed cases gives an empty
// string.
QString ResultText(TCheckState AState) {
    switch (AState) {
    case TCheckState::Pending:
        return QStringLiteral("…");
    case TCheckState::Passed:
        return QStringLiteral("✔ годен");
    case TCheckState::Failed:
        return QStringLiteral("✘ не годен");
    case TCheckState::NotJudged:
        return QStringLiteral("не оценивается");
    }
    return {};
}

// Text for the Result column of a step row; as in ResultText, a value outside the listed cases
// gives an empty string.
QString StepStateText(TStepState AState) {
    switch (AState) {
    case TStepState::NotRun:
        return QStringLiteral("впереди");
    case TStepState::Running:
        return QStringLiteral("идёт");
    case TStepState::Passed:
        return QStringLiteral("✔ пройден");
    case TStepState::Failed:
        return QStringLiteral("✘ не пройден");
    case TStepState::NotJudged:
        return QStringLiteral("не оценивается");
    }
    return {};
}

} // namespace

TTestPlanDialog::TTestPlanDialog(QWidget* AParent, TSession& ASession)
    : QDialog(AParent), FSession(ASession) {
    setObjectName(QStringLiteral("TestPlanDialog"));
    setWindowTitle(QStringLiteral("Испытание по плану"));
    resize(760, 620);
    auto* column = new QVBoxLayout(this);

    auto* planRow = new QHBoxLayout;
    FPlanLabel = new QLabel(QStringLiteral("План не выбран"), this);
    FPlanLabel->setObjectName(QStringLiteral("FPlanLabel"));
    FPlanLabel->setWordWrap(true);
    FPlanLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FChoose = new QPushButton(QStringLiteral("📂 Выбрать план..."), this);
    FChoose->setObjectName(QStringLiteral("FChoosePlanButton"));
    FChoose->setAccessibleName(QStringLiteral("Выбрать план"));
    planRow->addWidget(FPlanLabel, 1);
    planRow->addWidget(FChoose);
    column->addLayout(planRow);

    FHeaterLabel = new QLabel(this);
    FHeaterLabel->setObjectName(QStringLiteral("FPlanHeaterLabel"));
    column->addWidget(FHeaterLabel);
    FStepLabel = new QLabel(QStringLiteral("Испытание не начато"), this);
    FStepLabel->setObjectName(QStringLiteral("FPlanStepLabel"));
    FStepLabel->setAccessibleName(QStringLiteral("Ход испытания"));
    FStepLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    column->addWidget(FStepLabel);

    FChecks = new QTreeWidget(this);
    FChecks->setObjectName(QStringLiteral("FPlanChecks"));
    FChecks->setAccessibleName(QStringLiteral("Шаги и проверки"));
    FChecks->setHeaderLabels({QStringLiteral("Шаг / проверка"), QStringLiteral("Пределы"),
                              QStringLiteral("Измерено"), QStringLiteral("Результат")});
    FChecks->setRootIsDecorated(true);
    FChecks->header()->setStretchLastSection(true);
    column->addWidget(FChecks, 1);

    auto* buttons = new QHBoxLayout;
    FStart = new QPushButton(QStringLiteral("▶ Начать испытание"), this);
    FStart->setObjectName(QStringLiteral("FStartPlanButton"));
    FStart->setAccessibleName(QStringLiteral("Начать испытание"));
    FAbort = new QPushButton(QStringLiteral("■ Прервать и остановить изделие"), this);
    FAbort->setObjectName(QStringLiteral("FAbortPlanButton"));
    FAbort->setAccessibleName(QStringLiteral("Прервать испытание и остановить изделие"));
    FSave = new QPushButton(QStringLiteral("💾 Сохранить протокол..."), this);
    FSave->setObjectName(QStringLiteral("FSaveRecordButton"));
    FSave->setAccessibleName(QStringLiteral("Сохранить протокол испытаний"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("FClosePlanButton"));
    buttons->addWidget(FStart);
    buttons->addWidget(FAbort);
    buttons->addStretch(1);
    buttons->addWidget(FSave);
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(FChoose, &QPushButton::clicked, this, &TTestPlanDialog::ChoosePlan);
    connect(FStart, &QPushButton::clicked, this, &TTestPlanDialog::StartTest);
    connect(FAbort, &QPushButton::clicked, this, &TTestPlanDialog::AbortTest);
    connect(FSave, &QPushButton::clicked, this, &TTestPlanDialog::ChooseRecordFile);
    connect(close, &QPushButton::clicked, this, &TTestPlanDialog::reject);
    // Refresh is polled four times a second, so the step label's countdown and the judged checks
    // move on without the run having to notify the dialog.
    FTicker.setInterval(250);
    connect(&FTicker, &QTimer::timeout, this, &TTestPlanDialog::Refresh);
    FTicker.start();
    // One call before the first tick, so the buttons and the heater label are right at once
    // instead of showing their defaults for 250 ms.
    Refresh();
}

// Whatever ends the dialog, the heater is not left running on the plan's account.
TTestPlanDialog::~TTestPlanDialog() {
    if (FRun && FRun->IsRunning())
        FRun->Abort(QStringLiteral("окно испытания закрыто"));
}

bool TTestPlanDialog::LoadPlan(const QString& AFile) {
    auto loaded = TTestPlan::Load(AFile);
    // A refused plan leaves FPlan and FRun as they were, so an earlier plan stays usable; only the
    // label shows the reason, escaped because the span makes the label render rich text.
    if (const auto* error = std::get_if<TPlanError>(&loaded)) {
        FPlanLabel->setText(QStringLiteral("<span style='color:#b00000'>План не принят: %1</span>")
                                .arg(error->Text().toHtmlEscaped()));
        emit StatusReported(QStringLiteral("План не принят: ") + error->Text(),
                            TStatusColors::Error);
        Refresh();
        return false;
    }
    // A new plan discards the previous run and its record, so Save stays disabled until the new
    // plan has been run.
    FPlan = std::get<TTestPlan>(std::move(loaded));
    FRun.reset();
    // The plan's name is escaped for the rich-text label, and only the first 16 characters of its
    // hash are shown.
    FPlanLabel->setText(QStringLiteral("План «%1» (%2), SHA-256 %3…")
                            .arg(FPlan->Name.toHtmlEscaped(), QFileInfo(AFile).fileName(),
                                 FPlan->Sha256.left(16)));
    Refresh();
    return true;
}

void TTestPlanDialog::ChoosePlan() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("План испытаний"), QString(),
        QStringLiteral("План испытаний (*.toml);;Все файлы (*)"));
    // An empty name means the file dialog was cancelled.
    if (!file.isEmpty())
        LoadPlan(file);
}

void TTestPlanDialog::StartTest() {
    // Does nothing without a plan, during a run or before the session has data; each start makes a
    // fresh TPlanRun, so the record of a finished run is replaced.
    if (!FPlan || (FRun && FRun->IsRunning()) || !FSession.HasData())
        return;
    FRun = std::make_unique<TPlanRun>(FSession, *FPlan);
    // Set before Start, so the run counts its seconds at the dialog's pace from the first step.
    FRun->SetSecondMs(FSecondMs);
    // The record is read from FRun when the run ends; the connection goes away with the run, since
    // FRun owns the sender.
    connect(FRun.get(), &TPlanRun::Ended, this, [this] {
        const TTestRecord record = FRun->Record();
        emit StatusReported(QStringLiteral("Испытание окончено: ") + record.SummaryText(),
                            record.Passed ? TStatusColors::Success : TStatusColors::Error);
        Refresh();
    });
    FRun->Start();
    emit StatusReported(QStringLiteral("Испытание по плану «%1» начато").arg(FPlan->Name),
                        TStatusColors::Progress);
    Refresh();
}

void TTestPlanDialog::AbortTest() {
    if (!FRun || !FRun->IsRunning())
        return;
    // Refreshes at once so the buttons change without waiting for the next tick.
    FRun->Abort(QStringLiteral("прервано оператором"));
    Refresh();
}

void TTestPlanDialog::reject() {
    // Covers the Close button as well as Escape and the window's close box, which QDialog routes
    // to reject(). Answering No keeps the dialog open and the run going, and No is the default so
    // a stray Enter does not stop the heater.
    if (FRun && FRun->IsRunning()) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Испытание идёт"),
            QStringLiteral("Испытание идёт. Прервать его и остановить изделие?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        AbortTest();
    }
    QDialog::reject();
}

std::optional<QString> TTestPlanDialog::SaveRecord(const QString& AFile) {
    // Without any run there is nothing to write; otherwise the run's current record is written.
    if (!FRun)
        return QStringLiteral("испытание не проводилось");
    TTestRecord record = FRun->Record();
    record.Bench = QStringLiteral("окно программы");
    QString problem;
    // The PDF goes first; when it fails the JSON verdict is not attempted, and problem holds the
    // reason from whichever writer failed. The JSON path is derived from the PDF's name by
    // TTestRecord::VerdictPath.
    if (!TestRecordPdf::Write(record, AFile, &problem) ||
        !record.WriteJson(TTestRecord::VerdictPath(AFile), &problem))
        return problem;
    return std::nullopt;
}

void TTestPlanDialog::ChooseRecordFile() {
    if (!FRun)
        return;
    // Suggests a file in the user's Documents folder named from the run's serial number and the
    // current time as "yyyy-MM-dd hh-mm"; the time uses hyphens because colons are not allowed in
    // Windows file names.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("Протокол испытаний %1 %2.pdf")
            .arg(FRun->Record().SerialNumber,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm"))));
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Протокол испытаний"),
                                                      suggested, QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    // A failed save only reports; the run is kept so another file can be tried.
    if (const std::optional<QString> failure = SaveRecord(file))
        emit StatusReported(QStringLiteral("Протокол не записан: ") + *failure,
                            TStatusColors::Error);
    else
        emit StatusReported(QStringLiteral("Протокол испытаний записан: ") +
                                QDir::toNativeSeparators(file),
                            TStatusColors::Success);
}

void TTestPlanDialog::Refresh() {
    const bool running = FRun && FRun->IsRunning();
    // Counts as a connected heater only a local one with data: a watched bench or a replay does
    // not enable Start.
    const bool heard = FSession.HasData() && !FSession.IsWatching() && !FSession.IsReplaying();
    if (heard)
        FHeaterLabel->setText(QStringLiteral("Изделие: %1, серийный номер %2")
                                  .arg(FSession.Product().Name, FSession.SerialNumber()));
    else
        FHeaterLabel->setText(QStringLiteral("Изделие не подключено: откройте порт и дождитесь "
                                             "данных"));
    // Choosing a plan is locked during a run, and Save waits until the run has finished.
    FChoose->setEnabled(!running);
    FStart->setEnabled(FPlan.has_value() && !running && heard);
    FAbort->setEnabled(running);
    FSave->setEnabled(FRun && FRun->Finished());
    if (!FRun) {
        FStepLabel->setText(FPlan ? QStringLiteral("Испытание не начато")
                                  : QStringLiteral("Выберите план испытаний"));
    } else if (FRun->Finished()) {
        const TTestRecord record = FRun->Record();
        // For a failed record the label keeps what follows the first '(' of the summary and drops
        // its last character: a summary "A (B)" shows "B".
        FStepLabel->setText(record.Passed
                                ? QStringLiteral("Вердикт: ГОДЕН (PASS)")
                                : QStringLiteral("Вердикт: НЕ ГОДЕН (FAIL) — %1")
                                      .arg(record.SummaryText().section(u'(', 1).chopped(1)));
        // The colour is set on every refresh because the running branch below puts the plain style
        // back.
        FStepLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: %1;")
                                      .arg(record.Passed ? QStringLiteral("#1b7a1b")
                                                         : QStringLiteral("#b00000")));
    } else {
        FStepLabel->setText(FRun->StepText());
        FStepLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    }

    // The steps and their checks, filled in place as they are judged.
    std::vector<TStepResult> steps;
    // With a run the steps come from its judge; with only a plan, a fresh live judge lists the
    // plan's steps before anything runs; with neither, the list is empty and the tree gets
    // cleared.
    if (FRun)
        steps = FRun->Judge().Steps();
    else if (FPlan)
        steps = TPlanJudge(*FPlan, TPlanJudge::TMode::Live).Steps();
    // The tree is rebuilt only when the number of steps changes, which keeps expansion, scroll
    // position and selection between ticks; otherwise the rows are updated in place.
    if (FChecks->topLevelItemCount() != static_cast<int>(steps.size())) {
        FChecks->clear();
        for (const TStepResult& step : steps) {
            auto* item = new QTreeWidgetItem(FChecks);
            for (std::size_t index = 0; index < step.Checks.size(); ++index)
                new QTreeWidgetItem(item);
            item->setExpanded(true);
        }
    }
    for (int row = 0; row < static_cast<int>(steps.size()); ++row) {
        const TStepResult& step = steps[static_cast<std::size_t>(row)];
        QTreeWidgetItem* item = FChecks->topLevelItem(row);
        // Step rows carry only the title and the step's state; their Limits and Measured columns
        // stay blank.
        const QStringList texts{step.Step.Title(), QString(), QString(), StepStateText(step.State)};
        // Text is set only where it differs, so a tick with nothing new touches no item.
        for (int columnIndex = 0; columnIndex < texts.size(); ++columnIndex)
            if (item->text(columnIndex) != texts[columnIndex])
                item->setText(columnIndex, texts[columnIndex]);
        // Children are walked by the tree's own count, which was made from step.Checks when the
        // tree was built.
        for (int index = 0; index < item->childCount(); ++index) {
            const TCheckResult& check = step.Checks[static_cast<std::size_t>(index)];
            QTreeWidgetItem* child = item->child(index);
            // The Result column holds the check's verdict, followed by ": " and its note when
            // there is one.
            const QStringList values{check.Name, check.Limits, check.MeasuredText(),
                                     ResultText(check.State) +
                                         (check.Note.isEmpty() ? QString()
                                                               : QStringLiteral(": ") + check.Note)};
            for (int columnIndex = 0; columnIndex < values.size(); ++columnIndex)
                if (child->text(columnIndex) != values[columnIndex])
                    child->setText(columnIndex, values[columnIndex]);
            // A failed check's result is dark red; every other state is set back to black because
            // rows are reused from tick to tick.
            child->setForeground(3, check.State == TCheckState::Failed ? QColor(0xB0, 0, 0)
                                                                       : QColor(Qt::black));
        }
    }
    // The first three columns fit their text; the Result column stretches as the header's last
    // section.
    for (int columnIndex = 0; columnIndex < 3; ++columnIndex)
        FChecks->resizeColumnToContents(columnIndex);
}
