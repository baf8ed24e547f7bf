#pragma once

#include "DeviceCounters.h"
#include "SessionEvents.h"
#include "SessionSummary.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// What a diagnostic report says: facts the heater or its log gave, nothing more.
struct TReportContent {
    // The workshop's name for the header; empty: none.
    QString Workshop;
    QDateTime Made;
    // A report of a saved log: what a log cannot tell is left out, with one line saying so.
    bool FromLog{false};
    QString LogFile;
    // Where a log stops being one ("Строка 17: …"); empty when it was read whole.
    QString LogStopsAt;
    // "Изделие", "Версия ПО"…, in order; a value the heater did not tell is left out.
    std::vector<std::pair<QString, QString>> Identity;
    std::vector<DeviceCounters::TCounter> Counters;
    // Why there are no counters, said in their place.
    QString CountersNote;
    TSessionSummary Summary;
    // What happened, oldest first: the session's own events, or what a log's rows show.
    std::vector<TSessionEvent> Events;
    // Events older than the session keeps, counted.
    qint64 EventsDropped{0};
    QString Comment;
    // As the log's SerialNumber line writes it: "115.1234567".
    QString SerialNumber;
    QString ProgramVersion;
};

// The diagnostic report: a Russian A4 document of the heater's identity, counters, the
// session's summary and events, its faults with their remedies, its charts and the recording's
// comment, with page numbers and the program's version in the footer. It reads as a printed
// document: a heading never ends a page, a table that breaks repeats its header row, and a
// section with nothing to say is left out. Made with Qt's text document on any
// paged device: a PDF file or a printer. Stateless.
namespace DiagnosticReport {

// The document's text part as HTML (what the tests read back from the PDF).
QString Html(const TReportContent& AContent);

// Draws the charts into the given rectangle of the painter; empty: the report has no charts.
using TChartsPainter = std::function<void(QPainter& APainter, const QRectF& ATarget)>;

// Lays the report out on ADevice (A4, its margins set here) and paints it: the text pages, then
// a page of charts. False, with the reason, when the device cannot be painted on.
bool Paint(QPagedPaintDevice& ADevice, const TReportContent& AContent,
           const TChartsPainter& ACharts, QString* AError);

// Writes the report to the PDF file APath, making its missing folders; the reason when it could
// not be written, none when it was.
std::optional<QString> WritePdf(const QString& APath, const TReportContent& AContent,
                                const TChartsPainter& ACharts);

} // namespace DiagnosticReport
