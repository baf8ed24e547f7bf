/*
 * Gathers report content either from a loaded log, when the session replays one, or from the live
 * session, and hands it to DiagnosticReport for a PDF file or a printer. Both ways of reporting
 * first go through PrepareReport. For a live heater whose core versions are unknown, it asks for
 * them and waits for the answer or a timeout before the content is built. The same live content
 * feeds the device-information window, which is made once and refreshed while shown. Results go
 * out as StatusReported messages.
 */
#include "ReportActions.h"

#include "ConnectionSettings.h"
#include "DeviceInfoDialog.h"
#include "TestPlanDialog.h"
#include "Logging.h"
#include "Session.h"
#include "SessionRecording.h"
#include "TrendsPage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
// One hook shared by every instance; empty means the real file dialog, see ReportClick.
TReportActions::TPathHook& PathHook() {
    static TReportActions::TPathHook hook;
    return hook;
}

void AddTold(TReportContent& AContent, const QString& AName, const QString& AValue) {
    // Blank or whitespace-only values are skipped; a kept value is stored untrimmed.
    if (!AValue.trimmed().isEmpty())
        AContent.Identity.emplace_back(AName, AValue);
}
} // namespace

TReportActions::TReportActions(QWidget* AWindow, TSession& ASession, TSessionRecording& ARecording,
                               TTrendsPage* ACharts)
    : QObject(AWindow), FWindow(AWindow), FSession(ASession), FRecording(ARecording),
      FCharts(ACharts) {}

TReportActions::TPathHook TReportActions::SetPathHook(TPathHook AHook) {
    return std::exchange(PathHook(), std::move(AHook));
}

QString TReportActions::Workshop() {
    QSettings ini(TConnectionSettings::FilePath(), QSettings::IniFormat);
    // An unset key reads as an empty string, which the report takes as no workshop.
    return ini.value(QStringLiteral("Report/Workshop")).toString();
}

bool TReportActions::SetWorkshop(const QString& AName) {
    QSettings ini(TConnectionSettings::FilePath(), QSettings::IniFormat);
    // Stored trimmed; sync writes it at once, so status tells whether the write worked.
    ini.setValue(QStringLiteral("Report/Workshop"), AName.trimmed());
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// Who made the report, when, and with which version of the program.
TReportContent TReportActions::Header() const {
    TReportContent content;
    content.Workshop = Workshop();
    content.Made = QDateTime::currentDateTime();
    content.ProgramVersion = QCoreApplication::applicationVersion();
    return content;
}

TReportContent TReportActions::ReportContent() const {
    const std::optional<TSessionReplay>& replay = FSession.Replay();
    // With no replay loaded, the report is the live one, the same content the device-information
    // window shows.
    if (!replay)
        return DeviceInfo();
    TReportContent content = Header();
    content.FromLog = true;
    content.CountersNote =
        QStringLiteral("Счётчики, байты неисправностей, тип изделия, вариант платы и версии "
                       "ядра и циклограммы в лог не записываются: в отчёте по логу их нет.");
    content.LogFile = QFileInfo(replay->FileName).fileName();
    if (replay->Error)
        content.LogStopsAt = replay->Error->Text();
    // The value of the first common line of the log with that name; a missing line gives an empty
    // string, which AddTold then leaves out.
    const auto common = [&replay](const QString& AName) {
        for (const auto& [name, value] : replay->CommonLines)
            if (name == AName)
                return value;
        return QString();
    };
    const auto [version, date] = SessionRecord::VersionAndDate(common(QStringLiteral("Version")));
    AddTold(content, QStringLiteral("Изделие"), common(QStringLiteral("Name")));
    AddTold(content, QStringLiteral("Версия ПО"), version);
    AddTold(content, QStringLiteral("Дата ввода ПО"), date);
    content.SerialNumber = common(QStringLiteral("SerialNumber"));
    AddTold(content, QStringLiteral("Серийный номер"), content.SerialNumber);
    content.Comment = replay->Comment;
    // The summary and the events both take the start ReplayStart gives for the file, in
    // milliseconds since the epoch.
    const QDateTime start =
        QDateTime::fromMSecsSinceEpoch(TTrendsPage::ReplayStart(replay->FileName));
    content.Summary = TSessionSummary::Of(replay->Records, start);
    content.Events = TSessionTimeline::FromLog(replay->Records, start);
    // EventsDropped stays 0, so a log report never says that events were dropped.
    return content;
}

TReportContent TReportActions::DeviceInfo() const {
    TReportContent content = Header();
    const TSessionTimeline& timeline = FSession.Timeline();
    // Events are copied even before the first packet, so the window and the report can show
    // session events without any identity.
    content.Events.assign(timeline.Events().begin(), timeline.Events().end());
    content.EventsDropped = timeline.Dropped();
    if (!FSession.HasData())
        return content;
    const TProductInfo& product = FSession.Product();
    AddTold(content, QStringLiteral("Изделие"), product.Name);
    // While watching, product type, board and protocol are left out, and the watched caption is
    // added instead.
    if (!FSession.IsWatching()) {
        AddTold(content, QStringLiteral("Тип изделия"), product.ProductType);
        AddTold(content, QStringLiteral("Вариант платы"), product.MCU);
        AddTold(content, QStringLiteral("Протокол"), product.protocol);
    }
    AddTold(content, QStringLiteral("Версия ПО"), FSession.Version());
    AddTold(content, QStringLiteral("Дата ввода ПО"), FSession.DateVersion());
    AddTold(content, QStringLiteral("Версия ядра"), FSession.CoreVersion());
    AddTold(content, QStringLiteral("Версия циклограммы"), FSession.CyclogramVersion());
    content.SerialNumber = FSession.SerialNumber();
    AddTold(content, QStringLiteral("Серийный номер"), content.SerialNumber);
    if (FSession.IsWatching())
        AddTold(content, QStringLiteral("Наблюдается"), FSession.WatchCaption());
    content.Counters = FSession.Counters();
    content.CountersNote = FSession.IsWatching()
                               ? QStringLiteral("Стенд не публикует счётчики и байты "
                                                "неисправностей: здесь их нет.")
                               : QStringLiteral("Пакеты изделия не несут счётчиков.");
    if (const TLogging* log = FRecording.Log())
        content.Comment = log->GetComment();
    content.Summary = FSession.Summary();
    return content;
}

std::optional<QString> TReportActions::WriteReport(const QString& APath) const {
    // Content is built at the time of writing, after PrepareReport's wait, so versions that
    // arrived during it are included.
    return DiagnosticReport::WritePdf(APath, ReportContent(), ChartsPainter());
}

DiagnosticReport::TChartsPainter TReportActions::ChartsPainter() const {
#ifdef OVRIX_HAVE_CHARTS
    // An empty painter means the report has no chart page; the same holds when the program is
    // built without OVRIX_HAVE_CHARTS.
    if (!FCharts)
        return {};
    return [charts = FCharts](QPainter& APainter, const QRectF& ATarget) {
        charts->RenderCharts(APainter, ATarget);
    };
#else
    return {};
#endif
}

void TReportActions::PrepareReport(std::function<void()> ADone) {
    // No wait when there is nothing to ask or nothing would answer: a replayed log, a closed port,
    // no data yet, or a core version already known. ADone then runs before this returns.
    if (FSession.IsReplaying() || !FSession.IsOpen() || !FSession.HasData() ||
        !FSession.CoreVersion().isEmpty()) {
        ADone();
        return;
    }
    // Whichever comes first: the answer or the end of the wait.
    auto done = std::make_shared<std::function<void()>>(std::move(ADone));
    auto* wait = new QTimer(this);
    wait->setSingleShot(true);
    const auto finish = [done, wait] {
        // The signal connection has the timer as its context, so deleting the timer also ends that
        // connection.
        wait->deleteLater();
        if (*done)
            std::exchange(*done, nullptr)();
    };
    connect(wait, &QTimer::timeout, this, finish);
    connect(&FSession, &TSession::CoreVersionsRead, wait, finish);
    wait->start(CoreVersionsWaitMs);
    // Both connections exist before the request, so even an answer given during
    // RequestCoreVersions is caught.
    FSession.RequestCoreVersions();
}

void TReportActions::ShowDeviceInfo() {
    // Made once, with three refresh sources: the dialog's own tick, core versions arriving and
    // timeline changes.
    if (!FDeviceInfo) {
        FDeviceInfo = new TDeviceInfoDialog(FWindow);
        connect(FDeviceInfo, &TDeviceInfoDialog::RefreshWanted, this,
                &TReportActions::RefreshDeviceInfo);
        connect(&FSession, &TSession::CoreVersionsRead, this, &TReportActions::RefreshDeviceInfo);
        connect(&FSession, &TSession::TimelineChanged, this, &TReportActions::RefreshDeviceInfo);
    }
    // A window that is already open is raised and activated rather than made again.
    FDeviceInfo->show();
    FDeviceInfo->raise();
    FDeviceInfo->activateWindow();
    // The core and cyclogram versions are asked for once, when they are wanted.
    if (FSession.CoreVersion().isEmpty())
        FSession.RequestCoreVersions();
}

void TReportActions::ShowTestPlan() {
    if (!FTestPlan) {
        // Made once on the window; its status messages go out as this object's own.
        FTestPlan = new TTestPlanDialog(FWindow, FSession);
        connect(FTestPlan, &TTestPlanDialog::StatusReported, this,
                &TReportActions::StatusReported);
    }
    FTestPlan->show();
    FTestPlan->raise();
    FTestPlan->activateWindow();
}

void TReportActions::RefreshDeviceInfo() {
    // Session signals arrive whether or not the window is open; only a shown window is refilled.
    if (FDeviceInfo && !FDeviceInfo->isHidden())
        FDeviceInfo->SetContent(DeviceInfo());
}

void TReportActions::ReportClick() {
    // The whole content is built just for its serial number, which goes into the suggested file
    // name.
    const QString serial = ReportContent().SerialNumber;
    // Named like "Отчёт 115.1234567 …" followed by the time with minutes written HH-mm, in the
    // default log folder; with no serial the name says "изделия".
    const QString suggested =
        QDir(TLogging::DefaultLogFolder())
            .filePath(QStringLiteral("Отчёт %1 %2.pdf")
                          .arg(serial.isEmpty() ? QStringLiteral("изделия") : serial,
                               QDateTime::currentDateTime().toString(
                                   QStringLiteral("yyyy-MM-dd HH-mm"))));
    std::optional<QString> path;
    if (PathHook()) {
        // A path from the hook is used as returned, with no .pdf added.
        path = PathHook()(FWindow, suggested);
    } else {
        const QString chosen =
            QFileDialog::getSaveFileName(FWindow, QStringLiteral("Отчёт о диагностике"), suggested,
                                         QStringLiteral("Документ PDF (*.pdf)"));
        // An empty name means the dialog was cancelled; a name without the extension, in any
        // letter case, gets ".pdf", so "отчёт" becomes "отчёт.pdf" and "A.PDF" stays as it is.
        if (!chosen.isEmpty())
            path = chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                       ? chosen
                       : chosen + QStringLiteral(".pdf");
    }
    if (!path)
        return;
    emit StatusReported(QStringLiteral("Отчёт готовится..."), TStatusColors::Progress);
    // The path is copied into the callback, which may run later, once the wait ends.
    PrepareReport([this, file = *path] {
        if (const std::optional<QString> failure = WriteReport(file))
            emit StatusReported(QStringLiteral("Отчёт не записан: ") + *failure,
                                TStatusColors::Error);
        else
            emit StatusReported(QStringLiteral("Отчёт записан: ") + QDir::toNativeSeparators(file),
                                TStatusColors::Success);
    });
}

void TReportActions::PrintClick() {
    // The print dialog opens only after the wait, and the content is built only once the dialog is
    // accepted.
    PrepareReport([this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, FWindow);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
        // Cancelling the print dialog reports nothing.
        if (dialog.exec() != QDialog::Accepted)
            return;
        QString error;
        const bool printed =
            DiagnosticReport::Paint(printer, ReportContent(), ChartsPainter(), &error);
        emit StatusReported(printed ? QStringLiteral("Отчёт отправлен на печать")
                                    : QStringLiteral("Отчёт не напечатан: ") + error,
                            printed ? TStatusColors::Success : TStatusColors::Error);
    });
}
