#pragma once

#include "AlphaColors.h"
#include "DiagnosticReport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TDeviceInfoDialog;
class TTestPlanDialog;
class TSession;
class TSessionRecording;
class TTrendsPage;

// What the window does with a diagnostic report: gathers what it says (the shown log's, else
// the session's), asks where it goes, writes it as PDF or prints it, and opens "Сведения об
// изделии" and "Испытание по плану". Reads the session, its recording and the charts page (none without Qt Charts), which
// must outlive it; its dialogs are children of AWindow. Owned by the window (Qt parent).
class TReportActions : public QObject {
    Q_OBJECT

public:
    TReportActions(QWidget* AWindow, TSession& ASession, TSessionRecording& ARecording,
                   TTrendsPage* ACharts);

    // What a diagnostic report of what the window shows says: the shown log's, else the
    // session's (a local heater or one watched on a bench).
    TReportContent ReportContent() const;
    // What the heater of the session (local or watched) has told: identity and counters, the
    // summary of its packets and the session's events; empty before its first packet.
    TReportContent DeviceInfo() const;
    // Writes the report to the PDF file APath; the reason when it could not be written.
    std::optional<QString> WriteReport(const QString& APath) const;
    // Asks a streaming heater for its core and cyclogram versions once (waiting at most
    // CoreVersionsWaitMs for the answer), then calls ADone; at once when there is nothing to ask.
    void PrepareReport(std::function<void()> ADone);
    static constexpr int CoreVersionsWaitMs = 2000;

    // "📄 Отчёт...": asks for a file (the hook, or the file dialog) and writes the report there.
    void ReportClick();
    // "🖨 Печать...": the printer dialog, then the same document on the printer.
    void PrintClick();
    // "Сведения об изделии", opened from the information panel.
    void ShowDeviceInfo();
    TDeviceInfoDialog* DeviceInfoDialog() const { return FDeviceInfo; }
    // "Испытание по плану" of the session's heater: one dialog, kept while the window lives.
    void ShowTestPlan();
    TTestPlanDialog* TestPlanDialog() const { return FTestPlan; }

    // Asks where a report goes, over AParent; none when cancelled. Empty: the file dialog.
    using TPathHook =
        std::function<std::optional<QString>(QWidget* AParent, const QString& ASuggested)>;
    static TPathHook SetPathHook(TPathHook AHook);

    // The workshop's name in the report's header, kept in the settings file.
    static QString Workshop();
    // False when the settings file could not keep it.
    static bool SetWorkshop(const QString& AName);

signals:
    // A report for the status line: the report is being made, written, printed, or why not.
    void StatusReported(const QString& AText, TAlphaColor AColor);

private:
    TReportContent Header() const;
    // Draws the charts into a report; none without Qt Charts.
    DiagnosticReport::TChartsPainter ChartsPainter() const;
    void RefreshDeviceInfo();

    QWidget* FWindow;
    TSession& FSession;
    TSessionRecording& FRecording;
    TTrendsPage* FCharts;
    TDeviceInfoDialog* FDeviceInfo{nullptr};
    TTestPlanDialog* FTestPlan{nullptr};
};
