/*
 * Renders a test record as a printable PDF protocol. Html builds the record as HTML: a header
 * table, the verdict, a table of steps and their checks, and image tags whose sources are "chart:"
 * plus a chart's name. Charts picks five plotted values and takes the green limit bands from the
 * plan's first hold step. Write draws each chart into an image with DrawChart and registers it
 * under that same URL, so the name is the only link between a chart's tag and its picture. It then
 * lays out the HTML on A4 pages with a numbered footer and writes the file through QSaveFile.
 */
#include "TestRecordPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString Escaped(const QString& AText) {
    return AText.toHtmlEscaped();
}

QString Num(double AValue) {
    return PlanNumber(AValue);
}

// A Pending check was never reached, so it falls through to the "not performed" wording below.
QString CheckResult(TCheckState AState) {
    switch (AState) {
    case TCheckState::Passed:
        return QStringLiteral("<span style='color:#1b7a1b'>годен</span>");
    case TCheckState::Failed:
        return QStringLiteral("<b style='color:#b00000'>не годен</b>");
    case TCheckState::NotJudged:
        return QStringLiteral("не оценивается");
    case TCheckState::Pending:
        break;
    }
    return QStringLiteral("не выполнена");
}

// A step still Running when the protocol is written was cut short, so it falls through to the
// "interrupted" wording below.
QString StepResult(TStepState AState) {
    switch (AState) {
    case TStepState::Passed:
        return QStringLiteral("пройден");
    case TStepState::Failed:
        return QStringLiteral("не пройден");
    case TStepState::NotJudged:
        return QStringLiteral("не оценивается");
    case TStepState::NotRun:
        return QStringLiteral("не выполнялся");
    case TStepState::Running:
        break;
    }
    return QStringLiteral("прерван");
}

// A chart of one value over the run, with its limits as a band.
struct TChart {
    QString Name;
    QString Title;
    // Reads the plotted number from one row; Second, when set, is drawn as a second line on the
    // same axes.
    std::function<double(const TDeviceLogRecord&)> Value;
    std::optional<TPlanRange> Band;
    // A second line (the fan's set point), drawn dashed.
    std::function<double(const TDeviceLogRecord&)> Second;
};

// Draws one chart as a 1400×430 image. The vertical range covers every plotted value and the band,
// padded by 8% of its span, and the horizontal range runs from the first row's seconds to the
// last's.
QImage DrawChart(const TChart& AChart, const std::vector<TTimedRecord>& ARows) {
    constexpr int Width = 1400;
    constexpr int Height = 430;
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    // The title is drawn into the picture, so that it never stands apart from its chart.
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(26);
    painter.setFont(bold);
    painter.drawText(QRectF(0, 0, Width, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     AChart.Band ? AChart.Title + QStringLiteral(" (зелёным — пределы плана)")
                                 : AChart.Title);
    painter.setFont(font);
    const QRectF plot(110, 60, Width - 140, Height - 120);
    // Opposite extremes, so the first value seen sets both bounds.
    double low = 1e300;
    double high = -1e300;
    for (const TTimedRecord& row : ARows) {
        low = std::min(low, AChart.Value(row.Record));
        high = std::max(high, AChart.Value(row.Record));
        if (AChart.Second) {
            low = std::min(low, AChart.Second(row.Record));
            high = std::max(high, AChart.Second(row.Record));
        }
    }
    // The band is folded into the range so the limits stay visible even when every reading lies
    // inside them.
    if (AChart.Band) {
        low = std::min(low, AChart.Band->Min);
        high = std::max(high, AChart.Band->Max);
    }
    // With no rows, a fixed 0 to 1 scale is used; a band alone would otherwise set the range.
    if (ARows.empty())
        low = 0, high = 1;
    // A flat series would make high − low zero and divide by it in y. Widening by 1 avoids that:
    // readings all at 12 become 12 to 13 before padding.
    if (high - low < 1e-6)
        high = low + 1;
    // For example, readings from 20 to 70 with a band of 40 to 90 give 20 to 90; padding by 5.6
    // then gives 14.4 to 95.6.
    const double pad = (high - low) * 0.08;
    low -= pad;
    high += pad;
    const double start = ARows.empty() ? 0 : ARows.front().Seconds;
    // The span is at least one second, so a single row at 0 s plots against 0 to 1 rather than
    // dividing by zero.
    const double end = ARows.empty() ? 1 : std::max(ARows.back().Seconds, start + 1);
    const auto x = [&](double ASeconds) {
        return plot.left() + (ASeconds - start) / (end - start) * plot.width();
    };
    const auto y = [&](double AValue) {
        return plot.bottom() - (AValue - low) / (high - low) * plot.height();
    };
    if (AChart.Band) {
        const QRectF band(plot.left(), y(AChart.Band->Max), plot.width(),
                          y(AChart.Band->Min) - y(AChart.Band->Max));
        painter.fillRect(band.intersected(plot), QColor(0xd8, 0xf0, 0xd8));
    }
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(plot);
    painter.setPen(Qt::black);
    // Five labels on each axis, at 0, ¼, ½, ¾ and all of the range; time labels are clamped so
    // that the first and last stay inside the image.
    for (int tick = 0; tick <= 4; ++tick) {
        const double value = low + (high - low) * tick / 4;
        painter.drawText(QRectF(0, y(value) - 14, plot.left() - 10, 28),
                         Qt::AlignRight | Qt::AlignVCenter, Num(value));
        const double seconds = start + (end - start) * tick / 4;
        const double left = std::clamp(x(seconds) - 80, 0.0, double(Width) - 160);
        painter.drawText(QRectF(left, plot.bottom() + 6, 160, 28), Qt::AlignCenter,
                         Num(seconds) + QStringLiteral(" с"));
    }
    const auto line = [&](const std::function<double(const TDeviceLogRecord&)>& AValue,
                          const QPen& APen) {
        QPainterPath path;
        for (std::size_t index = 0; index < ARows.size(); ++index) {
            const QPointF point(x(ARows[index].Seconds), y(AValue(ARows[index].Record)));
            if (index == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.setPen(APen);
        painter.drawPath(path);
    };
    // The set point is drawn first so that the measured line lies on top of it where they meet.
    if (AChart.Second)
        line(AChart.Second, QPen(QColor(0x80, 0x80, 0x80), 2, Qt::DashLine));
    line(AChart.Value, QPen(QColor(0x1f, 0x4e, 0xa8), 3));
    return image;
}

// Every record gets the same five charts in the same order. The bands come from the first hold
// step only, and a chart has no band when there is no hold step or the step has no such limit.
std::vector<TChart> Charts(const TTestRecord& ARecord) {
    const TPlanStep* hold = nullptr;
    for (const TStepResult& step : ARecord.Steps)
        if (step.Step.Kind == TPlanStepKind::Hold && !hold)
            hold = &step.Step;
    std::vector<TChart> charts;
    charts.push_back({QStringLiteral("coolant"), QStringLiteral("Температура ОЖ, °C"),
                      [](const TDeviceLogRecord& A) { return double(A.LiquidTemperature); },
                      hold ? hold->Coolant : std::nullopt,
                      {}});
    charts.push_back({QStringLiteral("voltage"), QStringLiteral("Напряжение питания, В"),
                      [](const TDeviceLogRecord& A) { return A.Voltage; },
                      hold ? hold->Voltage : std::nullopt,
                      {}});
    charts.push_back({QStringLiteral("fan"),
                      QStringLiteral("Обороты вентилятора (пунктир — заданные)"),
                      [](const TDeviceLogRecord& A) { return double(A.FanSpeed); },
                      std::nullopt,
                      [](const TDeviceLogRecord& A) { return double(A.FanSpeedSetPoint); }});
    std::optional<TPlanRange> flame;
    // A flame limit has only a lower bound, so the band runs from the limit up to the highest
    // reading. With a limit of 50 and a peak of 120 it is 50 to 120; if no reading passes 50 it is
    // empty.
    if (hold && hold->FlameAbove) {
        // Above the limit, as far as the flame went.
        double highest = *hold->FlameAbove;
        for (const TTimedRecord& row : ARecord.Rows)
            highest = std::max(highest, double(row.Record.FlameTemperature));
        flame = TPlanRange{*hold->FlameAbove, highest};
    }
    charts.push_back({QStringLiteral("flame"), QStringLiteral("Индикатор пламени, °C"),
                      [](const TDeviceLogRecord& A) { return double(A.FlameTemperature); },
                      flame,
                      {}});
    charts.push_back({QStringLiteral("stage"), QStringLiteral("Стадия"),
                      [](const TDeviceLogRecord& A) { return double(A.Stage); },
                      std::nullopt,
                      {}});
    return charts;
}

// Empty fields show as a dash, and every other value is HTML-escaped before it enters the
// protocol.
QString Shown(const QString& AText) {
    return AText.isEmpty() ? QStringLiteral("—") : Escaped(AText);
}

} // namespace

namespace TestRecordPdf {

// Builds the protocol as HTML for QTextDocument. Chart images appear only as "chart:NAME"
// references, which Write must register as resources before this HTML is set.
QString Html(const TTestRecord& ARecord) {
    const QString time = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    QString html = QStringLiteral(
        "<html><body style='font-family:\"DejaVu Sans\"; font-size:9pt'>"
        "<h1 style='font-size:16pt'>Протокол испытаний</h1>");
    html += QStringLiteral("<table cellpadding='2' cellspacing='0'>");
    const auto row = [&](const QString& AName, const QString& AValue) {
        html += QStringLiteral("<tr><td style='color:#555'>%1</td><td>%2</td></tr>")
                    .arg(AName, AValue);
    };
    row(QStringLiteral("Изделие"), Shown(ARecord.Product));
    row(QStringLiteral("Серийный номер"), Shown(ARecord.SerialNumber));
    row(QStringLiteral("Версия ПО"), Shown(ARecord.Version));
    row(QStringLiteral("План"), Shown(ARecord.Plan.Name));
    row(QStringLiteral("Файл плана"), Shown(QFileInfo(ARecord.Plan.FileName).fileName()));
    row(QStringLiteral("SHA-256 плана"),
        QStringLiteral("<span style='font-family:monospace'>%1</span>").arg(ARecord.Plan.Sha256));
    // Bench and port are shown only for live runs; a judged log has neither.
    if (!ARecord.FromLog) {
        row(QStringLiteral("Стенд"),
            Shown(ARecord.Site.isEmpty() ? ARecord.Bench : ARecord.Site + u'/' + ARecord.Bench));
        row(QStringLiteral("Порт"), Shown(ARecord.Port));
    }
    row(QStringLiteral("Лог"), Shown(QFileInfo(ARecord.LogFile).fileName()));
    if (ARecord.Started.isValid())
        row(QStringLiteral("Начало"), ARecord.Started.toString(time));
    if (ARecord.Ended.isValid())
        row(QStringLiteral("Окончание"), ARecord.Ended.toString(time));
    html += QStringLiteral("</table>");

    html += ARecord.Passed
                ? QStringLiteral("<h2 style='color:#1b7a1b; font-size:14pt'>Вердикт: ГОДЕН "
                                 "(PASS)</h2>")
                : QStringLiteral("<h2 style='color:#b00000; font-size:14pt'>Вердикт: НЕ ГОДЕН "
                                 "(FAIL)</h2>");
    if (!ARecord.Passed) {
        // FailedChecks puts a refusal first, so for a refused product the refusal is what this
        // line shows.
        const QStringList failed = ARecord.FailedChecks();
        if (!failed.isEmpty())
            html += QStringLiteral("<p>Первая неудачная проверка: <b>%1</b></p>")
                        .arg(Escaped(failed.front()));
    }
    if (!ARecord.SafetyStop.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(Escaped(ARecord.SafetyStop));
    if (ARecord.MayStillRun)
        html += QStringLiteral("<p style='color:#b00000'><b>Изделие могло остаться в работе: "
                               "связь потеряна до его останова.</b></p>");
    if (ARecord.FromLog)
        html += QStringLiteral("<p>Оценено по сохранённому логу: проверки, которым нужна команда "
                               "изделию, не оцениваются.</p>");

    html += QStringLiteral(
        "<h3 style='font-size:11pt'>Шаги и проверки</h3>"
        "<table border='1' cellpadding='3' cellspacing='0' width='100%' "
        "style='border-collapse:collapse'>"
        "<thead><tr style='background:#eeeeee'><th>Проверка</th><th>Пределы</th>"
        "<th>Измерено (мин … макс)</th><th>Первое нарушение</th><th>Результат</th></tr></thead>");
    for (const TStepResult& step : ARecord.Steps) {
        QString span;
        // The time span is shown only when the step both started and ended; a step that was cut
        // short shows its result alone.
        if (step.Started && step.Ended)
            span = QStringLiteral(", %1–%2 с").arg(Num(*step.Started), Num(*step.Ended));
        html += QStringLiteral("<tr style='background:#f6f6f6'><td colspan='5'><b>%1</b> — %2%3"
                               "</td></tr>")
                    .arg(Escaped(step.Step.Title()), StepResult(step.State), span);
        for (const TCheckResult& check : step.Checks) {
            const QString measured = Escaped(check.MeasuredText());
            QString violation = QStringLiteral("—");
            // The violation column shows the time and note when there is a violation time, the
            // note alone when there is only a note, and a dash otherwise.
            if (check.FirstViolation)
                violation = QStringLiteral("%1 с: %2").arg(Num(*check.FirstViolation),
                                                          Escaped(check.Note));
            else if (!check.Note.isEmpty())
                violation = Escaped(check.Note);
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                                   "</tr>")
                        .arg(Escaped(check.Name), Escaped(check.Limits), measured, violation,
                             CheckResult(check.State));
        }
    }
    html += QStringLiteral("</table>");

    // Charts are left out when the record has no rows, as with a refused product, so an empty
    // chart is never printed.
    if (!ARecord.Rows.empty()) {
        for (const TChart& chart : Charts(ARecord))
            html += QStringLiteral("<p><img src='chart:%1' width='640' alt='%2'></p>")
                        .arg(chart.Name, Escaped(chart.Title));
    }
    html += QStringLiteral(
        "<p style='page-break-inside:avoid'><br><br>"
        "Испытания провёл: ______________________ / ______________________ /<br><br><br>"
        "Контролёр ОТК: ________________________ / ______________________ /<br><br><br>"
        "Дата: «____» ______________ 20____ г.</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

// Writes the protocol as an A4 PDF at APath. The file is replaced only on commit, so a failure
// leaves any earlier file in place; AError may be null.
bool Write(const TTestRecord& ARecord, const QString& APath, QString* AError) {
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (AError)
            *AError = file.errorString();
        return false;
    }
    {
        // The writer and the painter live in this block so that both are destroyed, and the PDF
        // finished, before the file is committed.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Протокол испытаний %1").arg(ARecord.SerialNumber));
        writer.setCreator(QStringLiteral("Ovrix Monitor"));

        QTextDocument document;
        document.setDocumentMargin(0);
        // Each chart image is registered under the same "chart:" name that Html puts in its image
        // tags.
        for (const TChart& chart : Charts(ARecord))
            document.addResource(QTextDocument::ImageResource,
                                 QUrl(QStringLiteral("chart:") + chart.Name),
                                 DrawChart(chart, ARecord.Rows));
        QPainter painter(&writer);
        const QRect page = painter.viewport();
        // The document is laid out in points, and drawn scaled to the writer's dots.
        const double scale = writer.resolution() / 72.0;
        // The page size in points leaves 24 points at the bottom for the footer, so body text
        // never runs under it.
        const QSizeF pageSize(page.width() / scale, page.height() / scale - 24);
        document.setPageSize(pageSize);
        document.setHtml(Html(ARecord));
        const int pages = document.pageCount();
        QFont footer = painter.font();
        footer.setPointSizeF(8);
        for (int index = 0; index < pages; ++index) {
            if (index > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            // Page N is the slice of the continuous layout from N × page height down, moved to the
            // top of the sheet; with a 760-point page, page 2 shows points 760 to 1520.
            painter.translate(0, -index * pageSize.height());
            // Both the clip and the paint context stop layout that belongs to the next page from
            // being drawn on this one.
            const QRectF clip(0, index * pageSize.height(), pageSize.width(), pageSize.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            painter.setClipRect(clip);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
            painter.setFont(footer);
            // The footer is drawn after restore, in device dots, so its 18-point strip is scaled
            // by hand to sit at the sheet's bottom.
            painter.drawText(QRectF(0, page.height() - 18 * scale, page.width(), 18 * scale),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Протокол испытаний %1 · Страница %2 из %3")
                                 .arg(ARecord.SerialNumber)
                                 .arg(index + 1)
                                 .arg(pages));
        }
    }
    // Commit runs only after the writer has finished the PDF at the end of the block above; until
    // then nothing at APath is replaced.
    if (!file.commit()) {
        if (AError)
            *AError = file.errorString();
        return false;
    }
    return true;
}

} // namespace TestRecordPdf
