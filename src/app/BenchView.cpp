/*
 * Renders the bench as text for a terminal. BenchTable measures text in terminal columns (wide
 * scripts count two, combining marks none), shortens cells with an ellipsis, and lays the rows out
 * in aligned columns that fit the given width. TBenchConsole builds one row per recorder. In
 * terminal mode it redraws the whole table on the alternate screen; otherwise it prints
 * timestamped report lines. End restores the normal screen and cursor, and the destructor calls
 * it.
 */
#include "BenchView.h"

#include "BenchRecorder.h"
#include "Platform.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdio>

namespace BenchTable {

namespace {
// Columns a code point takes: none for a combining mark, two for the wide scripts and emoji.
int CodePointWidth(char32_t ACode) {
    // Combining marks and format characters draw on the previous cell, so they take no column.
    const QChar::Category category = QChar::category(ACode);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format)
        return 0;
    const bool wide =
        (ACode >= 0x1100 && ACode <= 0x115F) || (ACode >= 0x2E80 && ACode <= 0xA4CF) ||
        (ACode >= 0xAC00 && ACode <= 0xD7A3) || (ACode >= 0xF900 && ACode <= 0xFAFF) ||
        (ACode >= 0xFE30 && ACode <= 0xFE4F) || (ACode >= 0xFF00 && ACode <= 0xFF60) ||
        (ACode >= 0xFFE0 && ACode <= 0xFFE6) || (ACode >= 0x1F300 && ACode <= 0x1F64F) ||
        (ACode >= 0x1F900 && ACode <= 0x1F9FF) || (ACode >= 0x20000 && ACode <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The longest start of ACodes that takes at most AWidth columns.
QString Head(const QList<uint>& ACodes, int AWidth) {
    QList<uint> taken;
    int width = 0;
    for (const uint code : ACodes) {
        const int own = CodePointWidth(code);
        // Stops at the first code point that does not fit. For a width of 3, "日本語" gives "日": the
        // next character would make 4, so one column stays unused.
        if (width + own > AWidth)
            break;
        width += own;
        taken << code;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(taken.constData()), taken.size());
}

QString Tail(const QList<uint>& ACodes, int AWidth) {
    // The end is taken by reversing the code points, taking their head, and reversing the result
    // back.
    QList<uint> reversed(ACodes.rbegin(), ACodes.rend());
    const QString head = Head(reversed, AWidth);
    QList<uint> taken = head.toUcs4();
    std::reverse(taken.begin(), taken.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(taken.constData()), taken.size());
}

// Control characters would move the cursor: a report's line breaks become spaces.
QString Printable(const QString& AText) {
    QString text = AText;
    // Iterates UTF-16 units; control characters all lie in the basic plane, so surrogate pairs are
    // never touched.
    for (QChar& character : text)
        if (character.category() == QChar::Other_Control)
            character = u' ';
    return text;
}

QString Padded(const QString& AText, int AWidth, bool ARight) {
    // The fill is counted in columns, so wide text gets fewer spaces, and text already too wide
    // gets none.
    const QString fill(std::max(0, AWidth - Width(AText)), u' ');
    return ARight ? fill + AText : AText + fill;
}

const QString Ellipsis = QStringLiteral("…");
} // namespace

int Width(const QString& AText) {
    int width = 0;
    for (const uint code : AText.toUcs4())
        width += CodePointWidth(code);
    return width;
}

QString Elided(const QString& AText, int AWidth) {
    const QString text = Printable(AText);
    if (Width(text) <= AWidth)
        return text;
    if (AWidth <= 0)
        return {};
    const QList<uint> codes = text.toUcs4();
    // The ellipsis takes one column; the rest is split with the extra column on the left. For a
    // width of 7, "abcdefghij" becomes "abc…hij".
    const int left = AWidth / 2;
    const int right = AWidth - 1 - left;
    return Head(codes, left) + Ellipsis + Tail(codes, right);
}

QString Cut(const QString& AText, int AWidth) {
    const QString text = Printable(AText);
    if (Width(text) <= AWidth)
        return text;
    if (AWidth <= 0)
        return {};
    // Keeps the start, because the end of a line matters less than its beginning.
    return Head(text.toUcs4(), AWidth - 1) + Ellipsis;
}

QStringList Lines(const std::vector<TBenchRow>& ARows, int AWidth) {
    // The test column is there only while a plan runs.
    constexpr int AllColumns = 9;
    const bool withTest = std::any_of(ARows.begin(), ARows.end(),
                                      [](const TBenchRow& ARow) { return !ARow.Test.isEmpty(); });
    // The test column is last, so dropping it only shortens every row.
    const int ColumnCount = withTest ? AllColumns : AllColumns - 1;
    constexpr int Gap = 2;
    // Text columns are never narrowed below six columns.
    constexpr int NarrowestElided = 6;
    const std::array<QString, AllColumns> headers = {
        QStringLiteral("Порт"),     QStringLiteral("Бод"),       QStringLiteral("Изделие"),
        QStringLiteral("Серийный"), QStringLiteral("Состояние"), QStringLiteral("Строк"),
        QStringLiteral("Пакет"),    QStringLiteral("Файл"),      QStringLiteral("Испытание")};
    // The numbers stand at the right of their columns and are never cut.
    constexpr std::array<bool, AllColumns> number = {false, true, false, false, false,
                                                     true,  true, false, false};
    std::vector<std::array<QString, AllColumns>> cells;
    cells.push_back(headers);
    for (const TBenchRow& row : ARows)
        cells.push_back({Printable(row.Port), row.Rate, Printable(row.Product),
                         Printable(row.Serial), Printable(row.State), row.Rows, row.Since,
                         Printable(row.File), Printable(row.Test)});

    std::array<int, AllColumns> widths{};
    // The headers take part in the widths, so a column is never narrower than its title.
    for (const auto& line : cells)
        for (int column = 0; column < ColumnCount; ++column)
            widths[column] = std::max(widths[column], Width(line[column]));
    int total = Gap * (ColumnCount - 1);
    for (const int width : widths)
        total += width;
    // The widest text column gives up a column at a time.
    while (total > AWidth) {
        int widest = -1;
        for (int column = 0; column < ColumnCount; ++column)
            if (!number[column] && widths[column] > NarrowestElided &&
                (widest < 0 || widths[column] > widths[widest]))
                widest = column;
        if (widest < 0)
            break;
        --widths[widest];
        --total;
    }

    QStringList lines;
    for (const auto& line : cells) {
        QStringList parts;
        for (int column = 0; column < ColumnCount; ++column)
            parts << Padded(number[column] ? line[column] : Elided(line[column], widths[column]),
                            widths[column], number[column]);
        // A terminal too narrow for even the narrowed columns gets the lines cut at its edge.
        lines << Cut(parts.join(QString(Gap, u' ')).trimmed(), AWidth);
    }
    // The port is named once: a failure that names it already stands alone.
    for (const TBenchRow& row : ARows)
        if (!row.Trouble.isEmpty())
            lines << Cut(row.Trouble.contains(row.Port)
                             ? row.Trouble
                             : row.Port + QStringLiteral(": ") + row.Trouble,
                         AWidth);
    return lines;
}

} // namespace BenchTable

namespace {
QString Shown(const QString& AText) {
    return AText.isEmpty() ? QStringLiteral("—") : AText;
}
} // namespace

TBenchConsole::TBenchConsole(bool ATerminal, QString AFolder)
    : FTerminal(ATerminal), FFolder(std::move(AFolder)), FOut(stdout) {}

TBenchConsole::~TBenchConsole() {
    End();
}

TBenchRow TBenchConsole::RowOf(const TBenchRecorder& ARecorder) {
    TBenchRow row;
    row.Port = ARecorder.Port();
    const bool open = ARecorder.Session().Connected();
    // A rate is shown only while the port is connected and the rate is known.
    row.Rate = open && ARecorder.CurrentRate() > 0 ? QString::number(ARecorder.CurrentRate())
                                                   : QStringLiteral("—");
    row.Product = Shown(ARecorder.Session().Product().Name);
    row.Serial = Shown(ARecorder.LoggedSerialNumber());
    row.State = open ? Shown(ARecorder.StateText()) : QStringLiteral("порт закрыт");
    row.Rows = QString::number(ARecorder.TotalRows());
    // Seconds since the last packet, e.g. "5 с"; a dash before the first packet.
    row.Since = ARecorder.LastPacket().isValid()
                    ? QStringLiteral("%1 с").arg(
                          ARecorder.LastPacket().secsTo(QDateTime::currentDateTime()))
                    : QStringLiteral("—");
    row.File = ARecorder.Files().empty() ? QStringLiteral("—")
                                         : ARecorder.Files().back().Path.section(u'/', -1);
    row.Trouble = ARecorder.Trouble();
    if (const TPlanRun* run = ARecorder.PlanRun())
        row.Test = run->StepText();
    return row;
}

void TBenchConsole::Report(const TBenchRecorder& ARecorder, const QString& AText) {
    // In terminal mode, reports are not printed, so they cannot scroll the redrawn table.
    if (FTerminal)
        return;
    FOut << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << " ["
         << ARecorder.Port() << "] " << AText << Qt::endl;
}

void TBenchConsole::ReportBroker(const QString& AText) {
    if (FTerminal)
        return;
    FOut << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
         << " [broker] " << AText << Qt::endl;
}

void TBenchConsole::Draw(const std::vector<std::unique_ptr<TBenchRecorder>>& ARecorders) {
    if (!FTerminal)
        return;
    if (!FOnOwnScreen) {
        // A screen of its own, the cursor hidden, as full-screen terminal programs do.
        FOut << "\x1b[?1049h\x1b[?25l";
        FOnOwnScreen = true;
    }
    const Platform::TTerminalSize size = Platform::TerminalSize();
    std::vector<TBenchRow> rows;
    for (const auto& recorder : ARecorders)
        rows.push_back(RowOf(*recorder));
    QStringList lines;
    lines << BenchTable::Cut(
                 QStringLiteral("ovrix-record: запись в %1; Ctrl+C — остановить").arg(FFolder),
                 size.Columns)
          << (FBrokerState
                  ? BenchTable::Cut(QStringLiteral("Брокер: ") + FBrokerState(), size.Columns)
                  : QString())
          << BenchTable::Lines(rows, size.Columns);
    // Lines beyond the screen's height would scroll it.
    if (lines.size() > size.Rows) {
        const qsizetype hidden = lines.size() - size.Rows + 1;
        lines.resize(size.Rows - 1);
        lines << BenchTable::Cut(QStringLiteral("… и ещё строк: %1").arg(hidden), size.Columns);
    }
    // Draws from the top-left corner, clearing the rest of each line. No line break follows the
    // last line, so the screen does not scroll, and "\x1b[J" clears what an earlier, longer table
    // left below.
    FOut << "\x1b[H";
    for (qsizetype index = 0; index < lines.size(); ++index)
        FOut << lines[index] << "\x1b[K" << (index + 1 < lines.size() ? "\r\n" : "");
    FOut << "\x1b[J";
    FOut.flush();
}

void TBenchConsole::End() {
    if (!FOnOwnScreen)
        return;
    // The flag makes End run once, whether it is called directly or from the destructor.
    FOut << "\x1b[?25h\x1b[?1049l";
    FOut.flush();
    FOnOwnScreen = false;
}
