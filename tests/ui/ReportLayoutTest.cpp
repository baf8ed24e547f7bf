/*
 * Checks the layout of the diagnostic report. Content builds a TReportContent at a fixed time,
 * with an identity, a summary of 60 records, and a chosen number of events and comment lines.
 * Write renders it through DiagnosticReport::WritePdf. Pages turns the PDF into text with the
 * external pdftotext tool, split at form feeds into pages of cleaned lines. IsHeading recognises
 * section headings and fault headings, and the layout tests use it to make sure that no page ends
 * with one. One test reads the HTML from DiagnosticReport::Html instead, to check which sections
 * are left out.
 */
#include "DiagnosticReport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

namespace {
using TKind = TSessionEvent::TKind;

// A fixed moment keeps every time in the report the same from run to run.
const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0));

// A live session's report with AEvents events and a comment of ACommentLines lines.
TReportContent Content(int AEvents, int ACommentLines = 6) {
    TReportContent content;
    content.Made = Noon;
    content.ProgramVersion = QStringLiteral("0.2");
    content.Identity = {{QStringLiteral("Изделие"), QStringLiteral("30QZ")},
                        {QStringLiteral("Серийный номер"), QStringLiteral("115.1234567")}};
    content.CountersNote = QStringLiteral("Пакеты изделия не несут счётчиков.");
    TDeviceLogRecord record;
    record.Stage = 3;
    // The summary is made of 60 identical records at stage 3.
    content.Summary = TSessionSummary::Of(std::vector<TDeviceLogRecord>(60, record), Noon);
    // Events fall one second apart: even indices are confirmed commands, odd ones sent commands.
    for (int index = 0; index < AEvents; ++index)
        content.Events.push_back({Noon.addSecs(index),
                                  index % 2 ? TKind::CommandSent : TKind::CommandConfirmed,
                                  QStringLiteral("«Снять блокировку»"), -1});
    QStringList comment;
    for (int line = 0; line < ACommentLines; ++line)
        comment << QStringLiteral("Строка %1 комментария мастера о ремонте подогревателя.")
                       .arg(line + 1);
    // The comment lines are numbered from 1 and joined with newlines.
    content.Comment = comment.join(u'\n');
    return content;
}

// The text of each page of the PDF, its lines trimmed, without the footer and blank lines.
std::vector<QStringList> Pages(const QString& APdf) {
    QProcess reader;
    // -layout keeps the columns, and "-" sends the text to standard output; pdftotext must be
    // installed.
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    EXPECT_TRUE(reader.waitForFinished(30000));
    std::vector<QStringList> pages;
    // pdftotext ends each page with a form feed. The piece after the last one is empty and is
    // dropped by the emptiness check below.
    for (const QString& page : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\f')) {
        QStringList lines;
        // Footer lines are dropped. simplified() collapses the column spacing into single spaces,
        // which the header-row check "Время Событие Подробности" relies on.
        for (const QString& line : page.split(u'\n'))
            if (!line.trimmed().isEmpty() && !line.contains(QStringLiteral("· Страница")))
                lines << line.simplified();
        if (!lines.isEmpty())
            pages.push_back(lines);
    }
    return pages;
}

bool IsHeading(const QString& ALine) {
    static const QStringList headings = {"Отчёт о диагностике подогревателя",
                                         "Изделие",
                                         "Счётчики и байты неисправностей",
                                         "Сеанс",
                                         "Стадии",
                                         "Значения",
                                         "События сеанса",
                                         "Неисправности",
                                         "Комментарий"};
    // Fault headings begin with "Код", a number and a colon.
    static const QRegularExpression fault(QStringLiteral("^Код \\d+: "));
    return headings.contains(ALine) || fault.match(ALine).hasMatch();
}

QString Write(const QTemporaryDir& AFolder, const TReportContent& AContent) {
    const QString pdf = AFolder.filePath(QStringLiteral("report.pdf"));
    // WritePdf returns nullopt on success.
    EXPECT_EQ(DiagnosticReport::WritePdf(pdf, AContent, {}), std::nullopt);
    return pdf;
}
} // namespace

// Whatever falls at the foot of a page, a heading goes over with what it heads: the report is
// laid out with one more event at a time, so that every heading passes the page's foot.
TEST(ReportLayout, AHeadingNeverEndsAPage) {
    QTemporaryDir folder;
    int commentOpensAPage = 0;
    // There are 41 layouts, from 0 to 40 events. Each added event pushes everything after it down
    // by one row, so every later heading reaches a page's foot somewhere in the sweep.
    for (int events = 0; events <= 40; ++events) {
        const std::vector<QStringList> pages = Pages(Write(folder, Content(events)));
        ASSERT_GE(pages.size(), 1u);
        // The last page is left out, since a document may end anywhere.
        for (std::size_t page = 0; page + 1 < pages.size(); ++page)
            EXPECT_FALSE(IsHeading(pages[page].last()))
                << events << " events: page " << page + 1 << " ends with «"
                << pages[page].last().toStdString() << "»";
        // Counts the layouts whose comment heading opens a page. This shows that the sweep really
        // carried a heading across a page's foot.
        for (std::size_t page = 1; page < pages.size(); ++page)
            commentOpensAPage += pages[page].first() == "Комментарий";
    }
    EXPECT_GT(commentOpensAPage, 0) << "no layout brought the comment's heading to a page's foot";
}

// A table that goes on over the page repeats its header row on every page it reaches.
TEST(ReportLayout, ATableThatBreaksRepeatsItsHeader) {
    QTemporaryDir folder;
    // 200 events and no comment make the events table run over several pages.
    const std::vector<QStringList> pages = Pages(Write(folder, Content(200, 0)));
    int pagesWithEvents = 0;
    for (const QStringList& page : pages) {
        const bool events = page.join(u'\n').contains(QStringLiteral("«Снять блокировку»"));
        if (!events)
            continue;
        ++pagesWithEvents;
        EXPECT_TRUE(page.contains(QStringLiteral("Время Событие Подробности")))
            << page.join(u'\n').toStdString();
    }
    EXPECT_GE(pagesWithEvents, 3);
}

// A section with nothing to say is left out; one that says why there is nothing stays.
TEST(ReportLayout, AnEmptySectionIsLeftOut) {
    struct TCase {
        const char* Name;
        std::function<void(TReportContent&)> Change;
        QStringList Present;
        QStringList Absent;
    };
    // In each case, every Present string must appear in the HTML and no Absent string may appear.
    const TCase cases[] = {
        {"everything told",
         [](TReportContent&) {},
         {"<h2>Изделие</h2>", "<h2>События сеанса</h2>", "<h2>Комментарий</h2>",
          "<thead><tr><th>Время</th><th>Событие</th><th>Подробности</th></tr></thead>"},
         {}},
        {"before the heater told anything",
         [](TReportContent& AContent) {
             AContent.Identity.clear();
             AContent.CountersNote.clear();
         },
         {},
         {"<h2>Изделие</h2>", "<h2>Счётчики и байты неисправностей</h2>"}},
        {"a heater whose packets carry no counters",
         [](TReportContent&) {},
         {"<h2>Счётчики и байты неисправностей</h2><p>Пакеты изделия не несут счётчиков.</p>"},
         {}},
        {"no comment",
         [](TReportContent& AContent) { AContent.Comment = QStringLiteral(" \n "); },
         {},
         {"<h2>Комментарий</h2>", "Комментария нет"}},
        {"a live session without events",
         [](TReportContent& AContent) { AContent.Events.clear(); },
         {},
         {"<h2>События сеанса</h2>"}},
        {"a log whose rows show nothing",
         [](TReportContent& AContent) {
             // A log with no events keeps its section with the explanations, but drops the table.
             AContent.FromLog = true;
             AContent.Events.clear();
         },
         {"<h2>События сеанса</h2>", "Команды и потери связи лог не хранит: по нему их не узнать.",
          "<p>Ничего из этого в строках лога нет.</p>"},
         {"<thead><tr><th>Время</th>"}},
        {"events older than a day dropped",
         [](TReportContent& AContent) { AContent.EventsDropped = 12; },
         {"<p>Более ранних событий: 12 (сеанс хранит события за сутки).</p>"},
         {}},
    };
    for (const TCase& c : cases) {
        // Each case starts from fresh content with 3 events.
        TReportContent content = Content(3);
        c.Change(content);
        const QString html = DiagnosticReport::Html(content);
        for (const QString& present : c.Present)
            EXPECT_TRUE(html.contains(present)) << c.Name << ": " << present.toStdString();
        for (const QString& absent : c.Absent)
            EXPECT_FALSE(html.contains(absent)) << c.Name << ": " << absent.toStdString();
    }
}

// A day of a heater that faults every hour: many pages, and the last of them still ends with
// the last fault's remedy and the comment.
TEST(ReportLayout, ALongReportLosesNothingAtItsEnd) {
    std::vector<TDeviceLogRecord> rows;
    const std::int32_t codes[] = {14, 3, 5, 1, 7, 12, 13, 20};
    // One record per minute over a day gives 1440 records. The first five minutes of every hour
    // carry a fault, with the code cycling through the 8 codes: hour 0 gets 14, hour 7 gets 20,
    // and hour 8 gets 14 again.
    for (int second = 0; second < 24 * 3600; second += 60) {
        TDeviceLogRecord record;
        record.Stage = 3;
        record.WorkOperationTime = second;
        if (second % 3600 < 300)
            record.ErrorCode = codes[(second / 3600) % std::size(codes)];
        rows.push_back(record);
    }
    TReportContent content = Content(0, 3);
    content.FromLog = true;
    content.Summary = TSessionSummary::Of(rows, Noon);
    // The events are derived from the same rows the summary uses.
    content.Events = TSessionTimeline::FromLog(rows, Noon);
    QTemporaryDir folder;
    const std::vector<QStringList> pages = Pages(Write(folder, content));
    ASSERT_GE(pages.size(), 3u);
    const QString last = pages.back().join(u'\n');
    EXPECT_TRUE(last.contains("Строка 3 комментария мастера о ремонте подогревателя."))
        << last.toStdString();
    const QString all = [&pages] {
        QStringList text;
        for (const QStringList& page : pages)
            text << page.join(u'\n');
        return text.join(u'\n');
    }();
    EXPECT_TRUE(all.contains("Код 20: ")) << "the last fault";
    // The phrase appears once for each distinct code, 8 in all, even though every code recurs
    // during the day.
    EXPECT_EQ(all.count("Строк с этим кодом: "), static_cast<qsizetype>(std::size(codes)));
}
