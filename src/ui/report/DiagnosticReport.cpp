/*
 * Turns a TReportContent into the report's HTML and then into printed pages. Html assembles the
 * sections from small helpers that escape every value. Paint lays that HTML out in a QTextDocument
 * cut into body-height pages, runs KeepHeadingsWithNext before counting the pages, and paints each
 * page's slice with a footer below it, then an optional page of charts. WritePdf makes the target
 * folder, paints into a QPdfWriter at 300 dpi and checks that a non-empty file was left behind.
 */
#include "DiagnosticReport.h"

#include "ErrorCodesDevice.h"
#include "TrendsPage.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace DiagnosticReport {

namespace {
// Markup characters are escaped first, then line breaks become <br>, so multi-line comments keep
// their lines.
QString Escaped(const QString& AText) {
    return AText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Every cell is escaped; th cells take the header style from the sheet in Html.
QString Row(const QStringList& ACells, bool AHeader = false) {
    const QString tag = AHeader ? QStringLiteral("th") : QStringLiteral("td");
    QString row = QStringLiteral("<tr>");
    for (const QString& cell : ACells)
        row += QStringLiteral("<%1>%2</%1>").arg(tag, Escaped(cell));
    return row + QStringLiteral("</tr>");
}

// AHeader, when given, is repeated at the top of every page the table reaches.
QString Table(const QString& ARows, const QString& AHeader = QString()) {
    // ARows and AHeader are inserted as they are, so they must already be markup built by Row.
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                          "width=\"100%\">") +
           (AHeader.isEmpty() ? QString()
                              : QStringLiteral("<thead>") + AHeader + QStringLiteral("</thead>")) +
           ARows + QStringLiteral("</table>");
}

QString Number(double AValue, int ADecimals) {
    // Russian locale: a decimal comma and grouped thousands, so 1234.5 with one decimal reads "1
    // 234,5".
    return QLocale(QLocale::Russian).toString(AValue, 'f', ADecimals);
}

QString Moment(const QDateTime& ATime) {
    return ATime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString RangeRow(const QString& AName, const std::optional<TSessionSummary::TRange>& ARange,
                 int ADecimals) {
    // A quantity never measured gets dashes in all three columns rather than zeros.
    if (!ARange)
        return Row({AName, QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")});
    // The mean always has one decimal whatever ADecimals is: a liquid temperature from 20 to 80
    // shows as 20, 45,3 and 80.
    return Row({AName, Number(ARange->Min, ADecimals), Number(ARange->Mean, 1),
                Number(ARange->Max, ADecimals)});
}

// What happened: the session's events, or what the rows of a log show and what they cannot.
QString EventsSection(const TReportContent& AContent) {
    // Left out for a live session with no events; a log report always has the section, because it
    // must say what a log cannot show.
    if (AContent.Events.empty() && !AContent.FromLog)
        return QString();
    QString html = QStringLiteral("<h2>События сеанса</h2>");
    if (AContent.FromLog)
        html += QStringLiteral("<p>По строкам лога: перезапуски изделия (время работы пошло "
                               "назад), пропуски в данных и появление и снятие неисправностей. "
                               "Команды и потери связи лог не хранит: по нему их не узнать.</p>");
    if (AContent.EventsDropped > 0)
        html += QStringLiteral("<p>Более ранних событий: %1 (сеанс хранит события за сутки).</p>")
                    .arg(AContent.EventsDropped);
    if (AContent.Events.empty())
        return html + QStringLiteral("<p>Ничего из этого в строках лога нет.</p>");
    QString rows;
    // Rows here run oldest first, as the events are stored; the window shows them the other way
    // round.
    for (const TSessionEvent& event : AContent.Events)
        rows += Row({Moment(event.Time), event.Text(), event.Detail});
    return html + Table(rows, Row({QStringLiteral("Время"), QStringLiteral("Событие"),
                                   QStringLiteral("Подробности")},
                                  true));
}

// Moves every heading that ends a page, away from what it heads, to the top of the next page;
// one at a time, since each move lays out what follows anew.
void KeepHeadingsWithNext(QTextDocument& ADocument, qreal APageHeight) {
    const auto pageOf = [APageHeight](qreal AY) { return static_cast<int>(AY / APageHeight); };
    QAbstractTextDocumentLayout* layout = ADocument.documentLayout();
    // Passes repeat until one finds nothing to move. Each heading moves at most once, because a
    // heading that already breaks before is skipped, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QTextBlock next = block.next();
            if (format.headingLevel() == 0 || !next.isValid() ||
                (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                continue;
            // Asking for a block's place lays the document out up to it.
            const qreal headingTop = layout->blockBoundingRect(block).top();
            const qreal nextTop = layout->blockBoundingRect(next).top();
            // A following block with no laid-out lines gives no line position to compare, and the
            // heading is left as it is.
            if (next.layout()->lineCount() == 0)
                continue;
            // The first line of the next block, not its bounding top, must share the heading's
            // page. Example: a heading at 980 and that line at 1010, with pages 1000 high, fall on
            // pages 0 and 1, so the heading moves.
            const qreal contentTop = nextTop + next.layout()->lineAt(0).y();
            if (pageOf(contentTop) == pageOf(headingTop))
                continue;
            QTextBlockFormat breaking = format;
            breaking.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(breaking);
            // Qt lays out only the changed block again, and what follows keeps its old pages;
            // the whole document is laid out anew.
            ADocument.markContentsDirty(0, ADocument.characterCount());
            moved = true;
            // Blocks after the moved heading have new places, so the scan restarts from the
            // beginning rather than going on with stale positions.
            break;
        }
    }
}

// Height of the footer band, in inches, cut from the bottom of every page's body.
constexpr qreal FooterInches = 0.45;
} // namespace

QString Html(const TReportContent& AContent) {
    QString html = QStringLiteral(
        "<html><head><style>h1 { font-size: 16pt; } h2 { font-size: 13pt; margin-top: 14px; } h3 { "
        "font-size: 11pt; } "
        "th { background-color: #E8EEF4; text-align: left; } td, th { font-size: 9pt; }"
        "</style></head><body>");
    html += QStringLiteral("<h1>Отчёт о диагностике подогревателя</h1><p>");
    if (!AContent.Workshop.isEmpty())
        html +=
            QStringLiteral("Мастерская: ") + Escaped(AContent.Workshop) + QStringLiteral("<br>");
    html += QStringLiteral("Дата отчёта: ") + Escaped(Moment(AContent.Made));
    if (AContent.FromLog)
        html += QStringLiteral("<br>Составлен по логу «%1»").arg(Escaped(AContent.LogFile));
    html += QStringLiteral("</p>");
    // A log that could not be read to the end is flagged in bold at the top, so every figure below
    // is read as covering only the rows before that point.
    if (!AContent.LogStopsAt.isEmpty())
        html += QStringLiteral("<p><b>Лог прочитан не до конца: %1. Отчёт — по строкам до этого "
                               "места.</b></p>")
                    .arg(Escaped(AContent.LogStopsAt));

    if (!AContent.Identity.empty()) {
        QString identity;
        for (const auto& [name, value] : AContent.Identity)
            identity += Row({name, value});
        html += QStringLiteral("<h2>Изделие</h2>") + Table(identity);
    }

    // Before the heater's first packet there is nothing to say of its counters, not even why.
    if (!AContent.Counters.empty() || !AContent.CountersNote.isEmpty())
        html += QStringLiteral("<h2>Счётчики и байты неисправностей</h2>");
    // With no counters, the note takes their place; when there are counters, the note is not shown
    // even if it is set.
    if (AContent.Counters.empty()) {
        if (!AContent.CountersNote.isEmpty())
            html += QStringLiteral("<p>") + Escaped(AContent.CountersNote) + QStringLiteral("</p>");
    } else {
        QString counters;
        for (const DeviceCounters::TCounter& counter : AContent.Counters)
            counters += Row({counter.Name, counter.Value});
        html += Table(counters);
    }

    const TSessionSummary& summary = AContent.Summary;
    html += QStringLiteral("<h2>Сеанс</h2>");
    // With no data rows there is no start, end, stage or value to show, so only one line is
    // written.
    if (summary.Rows == 0) {
        html += QStringLiteral("<p>Данных от изделия за сеанс не было.</p>");
    } else {
        html += Table(Row({QStringLiteral("Начало"), Moment(summary.Start)}) +
                      Row({QStringLiteral("Конец"), Moment(summary.End)}) +
                      Row({QStringLiteral("Длительность"), summary.Length()}) +
                      Row({QStringLiteral("Строк данных"), QString::number(summary.Rows)}) +
                      Row({QStringLiteral("Выходы из работы по неисправности"),
                           QString::number(summary.FlameOuts)}));
        QString stages;
        // Each stage row gives the stage's name with its number in brackets, then its total time.
        for (const TSessionSummary::TStageTime& stage : summary.Stages)
            stages += Row({QStringLiteral("%1 (%2)")
                               .arg(TTrendsPage::StageName(stage.Stage))
                               .arg(stage.Stage),
                           TSessionSummary::Duration(stage.Seconds)});
        html += QStringLiteral("<h2>Стадии</h2>") +
                Table(stages, Row({QStringLiteral("Стадия"), QStringLiteral("Время")}, true));
        html +=
            QStringLiteral("<h2>Значения</h2>") +
            Table(RangeRow(QStringLiteral("Температура жидкости, °C"), summary.Liquid, 0) +
                      RangeRow(QStringLiteral("Температура перегрева, °C"), summary.Overheat, 0) +
                      RangeRow(QStringLiteral("Температура платы, °C"), summary.Board, 0) +
                      RangeRow(QStringLiteral("Напряжение, В"), summary.Voltage, 1) +
                      RangeRow(QStringLiteral("Обороты вентилятора, об./с"), summary.FanSpeed, 0),
                  Row({QStringLiteral("Величина"), QStringLiteral("Минимум"),
                       QStringLiteral("Среднее"), QStringLiteral("Максимум")},
                      true));
    }
    html += EventsSection(AContent);

    // The faults heading is always there, so a session without faults says so in words.
    html += QStringLiteral("<h2>Неисправности</h2>");
    if (summary.Faults.empty()) {
        html += QStringLiteral("<p>Неисправностей за сеанс не было.</p>");
    } else {
        // A block for each fault: its remedy is read as a whole, on paper too.
        for (const TSessionSummary::TFault& fault : summary.Faults) {
            // Description, cause and remedy are looked up by the fault's code; the paragraph names
            // below are fixed text, so only their values are escaped.
            const TErrorInfo info = GetErrorInfo(fault.Code);
            html += QStringLiteral("<h3>Код %1: %2</h3>")
                        .arg(fault.Code)
                        .arg(Escaped(info.Description));
            // Paragraphs rather than a table: their lines go whole to the next page.
            for (const auto& [name, value] :
                 {std::pair{QStringLiteral("Причина"), info.Comment},
                  std::pair{QStringLiteral("Устранение"), info.Solution},
                  std::pair{QStringLiteral("Впервые"), Moment(fault.First)},
                  std::pair{QStringLiteral("В последний раз"), Moment(fault.Last)},
                  std::pair{QStringLiteral("Строк с этим кодом"), QString::number(fault.Rows)}})
                html += QStringLiteral("<p style=\"margin: 2px 0 2px 12px;\"><b>%1:</b> %2</p>")
                            .arg(name, Escaped(value));
        }
    }

    // A comment made only of spaces or line breaks counts as none.
    if (!AContent.Comment.trimmed().isEmpty())
        html += QStringLiteral("<h2>Комментарий</h2><p>") + Escaped(AContent.Comment) +
                QStringLiteral("</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

bool Paint(QPagedPaintDevice& ADevice, const TReportContent& AContent,
           const TChartsPainter& ACharts, QString* AError) {
    // The page layout is set here for every device, printers included: A4 portrait with 15 mm
    // margins.
    ADevice.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&ADevice)) {
        // AError may be null; the reason is then lost and only false is returned.
        if (AError)
            *AError = QStringLiteral("не удалось начать запись отчёта");
        return false;
    }
    // Sizes are in device pixels. At the PDF writer's 300 dpi, A4 less its margins is about 2126
    // by 3154 pixels; the 0.45 inch footer takes 135 of them, leaving a body about 3019 high.
    const QRectF page = ADevice.pageLayout().paintRectPixels(ADevice.logicalDpiX()).toRectF();
    const qreal footer = FooterInches * ADevice.logicalDpiY();
    const QSizeF body(page.width(), page.height() - footer);

    QTextDocument document;
    // Text is measured against the device, so the laid-out lines and pages match what is painted.
    document.documentLayout()->setPaintDevice(&ADevice);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setHtml(Html(AContent));
    // Each page's top margin keeps the line that ended the page before out of its clip.
    const qreal margin = 0.1 * ADevice.logicalDpiY();
    // At 300 dpi the margin is 30 pixels, so the clip in the page loop leaves out the top 15
    // pixels of every page's slice.
    document.setDocumentMargin(margin);
    // With a page size the document paginates into body-height pages, which pageCount counts;
    // headings are moved before the count, so it includes any pages they add.
    document.setPageSize(body);
    KeepHeadingsWithNext(document, body.height());
    const int textPages = document.pageCount();
    // One more page when charts are drawn, so the footer's total counts it.
    const int pages = textPages + (ACharts ? 1 : 0);

    QFont small = font;
    small.setPointSizeF(8);
    const auto footerLine = [&](int APage) {
        painter.setFont(small);
        painter.setPen(Qt::darkGray);
        // The footer sits bottom-centred in the band below the body, in 8 pt grey, giving the
        // program version and "Страница 2 из 5".
        painter.drawText(QRectF(0, body.height(), body.width(), footer),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Ovrix Monitor %1 · Страница %2 из %3")
                             .arg(AContent.ProgramVersion)
                             .arg(APage)
                             .arg(pages));
    };
    for (int index = 0; index < textPages; ++index) {
        if (index > 0)
            ADevice.newPage();
        painter.save();
        // Page index shows the document from index × body height down: the translation brings that
        // slice to the top, and the clip keeps the next page's lines off this one.
        painter.translate(0, -index * body.height());
        document.drawContents(&painter, QRectF(0, index * body.height() + margin / 2, body.width(),
                                               body.height() - margin / 2));
        // Restored before the footer, which is drawn in untranslated page coordinates.
        painter.restore();
        footerLine(index + 1);
    }
    if (ACharts) {
        ADevice.newPage();
        QFont heading = font;
        heading.setPointSizeF(13);
        heading.setBold(true);
        painter.setFont(heading);
        painter.setPen(Qt::black);
        // The heading band is 1.6 line heights of the bold 13 pt font; the charts get the rest of
        // the body.
        const qreal headingHeight = QFontMetricsF(heading, &ADevice).height() * 1.6;
        painter.drawText(QRectF(0, 0, body.width(), headingHeight), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Графики сеанса"));
        ACharts(painter, QRectF(0, headingHeight, body.width(), body.height() - headingHeight));
        footerLine(pages);
    }
    painter.end();
    return true;
}

std::optional<QString> WritePdf(const QString& APath, const TReportContent& AContent,
                                const TChartsPainter& ACharts) {
    const QFileInfo file(APath);
    // mkpath succeeds when the folder already exists, so only a folder that cannot be made stops
    // here.
    if (!QDir().mkpath(file.absolutePath()))
        return QStringLiteral("не удалось создать папку %1").arg(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("это папка, а не файл: %1").arg(APath);
    QString error;
    {
        // The writer lives only in this block, so it has released the file before the checks
        // below.
        QPdfWriter writer(APath);
        writer.setTitle(QStringLiteral("Отчёт о диагностике подогревателя"));
        writer.setCreator(QStringLiteral("Ovrix Monitor ") + AContent.ProgramVersion);
        // 300 dpi: every pixel size in Paint scales from this.
        writer.setResolution(300);
        if (!Paint(writer, AContent, ACharts, &error))
            return QStringLiteral("не удалось записать %1: %2").arg(APath, error);
    }
    // Success is judged by the file itself too: a missing or empty file counts as not written.
    if (!QFileInfo(APath).isFile() || QFileInfo(APath).size() == 0)
        return QStringLiteral("не удалось записать %1").arg(APath);
    return std::nullopt;
}

} // namespace DiagnosticReport
