/*
 * Checks how the bench table fits text into a column count, then runs the recorder program with
 * its standard output on a pseudo-terminal whose size the test sets. The BenchTable helpers
 * Elided, Cut, Width and Lines are tested directly on fixed rows and widths. TTerminal owns the
 * master end of the terminal and keeps every byte read from it, and Frames splits those bytes at
 * each cursor-home sequence, stripping control sequences, so each redraw can be checked line by
 * line. After a resize only the bytes written since then are read, so older wide frames are not
 * held to the narrower limit.
 */
#include "BenchView.h"
#include "LinkTestSupport.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Each case gives the text, the column count and the expected results. Elided keeps both ends
// around "…", while Cut keeps only the start. For example, "abcdefghij" at 7 keeps three
// characters on each side of the ellipsis. A width of 1 leaves just "…", a width of 0 leaves
// nothing, and a newline turns into a space.
TEST(BenchTable, ElisionKeepsBothEndsAndTheWidth) {
    const struct {
        const char* Text;
        int Width;
        const char* Elided;
        const char* Cut;
    } cases[] = {
        {"abcdefghij", 7, "abc…hij", "abcdef…"},
        {"abc", 3, "abc", "abc"},
        {"abcd", 1, "…", "…"},
        {"abcd", 0, "", ""},
        {"Работа на режиме", 9, "Рабо…жиме", "Работа н…"},
        {"日本語テキスト", 5, "日…ト", "日本…"},
        {"две\nстроки", 20, "две строки", "две строки"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(BenchTable::Elided(QString::fromUtf8(c.Text), c.Width),
                  QString::fromUtf8(c.Elided));
        EXPECT_EQ(BenchTable::Cut(QString::fromUtf8(c.Text), c.Width), QString::fromUtf8(c.Cut));
        // Width counts terminal columns, not characters. "日…ト" is three characters but only fits
        // five columns if each of the two outer characters takes two.
        EXPECT_LE(BenchTable::Width(QString::fromUtf8(c.Elided)), c.Width);
    }
}

// The table narrows its text columns until it fits, the numbers whole; a port's failure goes on
// a line of its own below, cut at the edge.
TEST(BenchTable, FitsEveryWidth) {
    // The port and file names are far wider than 80 columns, so the narrower widths must elide
    // them, while the serial number and the count must stay whole.
    const QString port =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
    const QString file = QStringLiteral("2026-12-13 09-27-13 [115_1234567] (2).txt");
    const QString trouble = QStringLiteral(
        "Ошибка подключения к /dev/ttyUSB1: адаптер не найден; проверьте кабель USB и питание "
        "стенда");
    // The ninth field is the failure text, printed on its own line below the table, and the tenth
    // is the test column, which is left empty here.
    const std::vector<TBenchRow> rows = {
        {port, "9600", "30QZ", "115.1234567", "Работа", "12345", "2 с", file, {}, {}},
        {"/dev/ttyUSB1", "—", "—", "—", "порт закрыт", "0", "—", "—", trouble, {}},
        {"/dev/ttyUSB2", "9600", "30QZ", "115.7", "Работа", "3", "12 с", "x.txt", "Нет ответа", {}},
    };
    for (const int width : {200, 120, 80, 60, 30, 10}) {
        SCOPED_TRACE(width);
        const QStringList lines = BenchTable::Lines(rows, width);
        // There are six lines at every width: the header, one line for each of the three rows, and
        // one line for each of the two rows with a failure.
        ASSERT_EQ(lines.size(), 6);
        for (const QString& line : lines)
            EXPECT_LE(BenchTable::Width(line), width) << line.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Порт"))) << lines[0].toStdString();
        if (width >= 200) {
            EXPECT_TRUE(lines[1].contains(port) && lines[1].contains(file));
            // The first failure already names its port, so it is printed as it is. The ttyUSB2
            // failure does not, so it gets a "port: " prefix.
            EXPECT_EQ(lines[4], trouble) << "the port is named once";
            EXPECT_EQ(lines[5], QStringLiteral("/dev/ttyUSB2: Нет ответа"));
        }
        // At 80 columns the long text cells are elided from the middle, so they start with "/dev/"
        // and end with ").txt". The failure line is instead cut at its end to exactly 80 columns.
        if (width == 80) {
            // Both ends of a long name stay readable.
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/dev/"))) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(QStringLiteral("…port0 "))) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral(").txt"))) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(QStringLiteral(" 115.1234567 ")));
            EXPECT_TRUE(lines[1].contains(QStringLiteral(" 12345 "))) << lines[1].toStdString();
            EXPECT_TRUE(lines[4].endsWith(QStringLiteral("…")));
            EXPECT_EQ(BenchTable::Width(lines[4]), 80);
        }
    }
}

// The test column is there only while a plan runs, with each heater's step and countdown.
TEST(BenchTable, ShowsTheTestColumnOnlyWhileAPlanRuns) {
    std::vector<TBenchRow> rows = {
        {"/dev/ttyUSB0", "9600", "30QZ", "115.1", "Работа", "75", "0 с", "a.txt", {}, {}},
        {"/dev/ttyUSB1", "9600", "30QZ", "115.2", "Продувка", "80", "0 с", "b.txt", {}, {}},
    };
    // With no row carrying a test text, the header has no test column.
    EXPECT_FALSE(BenchTable::Lines(rows, 200)[0].contains(QStringLiteral("Испытание")));
    rows[0].Test = QStringLiteral("Работа 2:05");
    rows[1].Test = QStringLiteral("FAIL");
    const QStringList lines = BenchTable::Lines(rows, 200);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Испытание"))) << lines[0].toStdString();
    // Columns are separated by two spaces, and the test column comes last.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("a.txt  Работа 2:05"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("b.txt  FAIL"))) << lines[2].toStdString();
}

namespace {
// A terminal of a set size: the recorder writes to its slave end, the test reads the master.
class TTerminal {
public:
    // If opening, granting or unlocking the master fails, FSlave stays empty and IsOpen reports
    // false. The non-blocking flag lets Screen drain what is waiting and return, instead of
    // blocking on an idle terminal.
    TTerminal() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            return;
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        FSlave = QString::fromLocal8Bit(::ptsname(FMaster));
    }
    ~TTerminal() {
        if (FMaster >= 0)
            ::close(FMaster);
    }
    bool IsOpen() const { return !FSlave.isEmpty(); }
    QString SlavePath() const { return FSlave; }
    // TIOCSWINSZ sets the size the slave end reports. The recorder has to notice it on its own, so
    // the test waits for later frames after a resize.
    void Resize(int AColumns, int ARows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(AColumns);
        size.ws_row = static_cast<unsigned short>(ARows);
        ::ioctl(FMaster, TIOCSWINSZ, &size);
    }
    // Everything written so far.
    const QByteArray& Screen() {
        char buffer[4096];
        ssize_t count = 0;
        // Reading stops at the first read that returns 0 or fails, which in non-blocking mode
        // includes having nothing left. FBytes only grows, so a size taken from it can later be
        // used as an offset.
        while ((count = ::read(FMaster, buffer, sizeof buffer)) > 0)
            FBytes.append(buffer, count);
        return FBytes;
    }

private:
    int FMaster = -1;
    QString FSlave;
    QByteArray FBytes;
};

// The frames drawn from AFrom on, each as its lines without the terminal's control sequences; the
// last, maybe unfinished, frame is left out.
std::vector<QStringList> Frames(const QByteArray& ABytes, qsizetype AFrom = 0) {
    // This matches CSI sequences such as "\x1b[2K" or "\x1b[?1049h", including the "?" private
    // forms.
    static const QRegularExpression Control(QStringLiteral("\\x1b\\[[0-9;?]*[A-Za-z]"));
    std::vector<QStringList> frames;
    QString text = QString::fromUtf8(ABytes.mid(AFrom));
    QStringList drawn = text.split(QStringLiteral("\x1b[H"));
    // The piece before the first "\x1b[H" precedes any frame, and the last piece may still be in
    // the middle of being drawn. So only the pieces in between count: three homes give four pieces
    // and two frames.
    for (qsizetype index = 1; index + 1 < drawn.size(); ++index) {
        QString frame = drawn[index];
        frame.remove(Control).remove(u'\r');
        frames.push_back(frame.split(u'\n'));
    }
    return frames;
}

int Columns(const QString& ALine) {
    return BenchTable::Width(ALine);
}
} // namespace

// On a terminal the recorder draws its table in place, never wider than the terminal, and
// follows a change of its size; at the end the normal screen comes back with the summary.
TEST(BenchTerminal, TheTableFitsTheTerminalAndFollowsItsSize) {
    TTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    terminal.Resize(200, 40);
    QTemporaryDir out;
    THeaterSimOptions options;
    options.Id = 7201;
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    const QString missing =
        out.filePath(QStringLiteral("an-adapter-that-was-never-plugged-in-on-this-bench-port0"));

    QProcess recorder;
    // Only standard output goes to the terminal. The recorder decides on the table from that
    // stream and its size.
    recorder.setStandardOutputFile(terminal.SlavePath());
    recorder.start(QStringLiteral(OVRIX_RECORD),
                   {"--out", out.path(), "--port", heater.Path(), "--port", missing});
    ASSERT_TRUE(recorder.waitForStarted());
    // The guard ends the recorder if an assertion returns early. Otherwise a running child would
    // outlive the test.
    const auto cleanup = qScopeGuard([&] {
        recorder.kill();
        recorder.waitForFinished();
    });
    // Wide: the whole file name and the whole failure of the missing port.
    QString fileName;
    // Waits until a log file exists and the latest complete frame shows that file's name whole,
    // which at 200 columns it has room for.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QStringList files = QDir(out.path()).entryList({"*.txt"}, QDir::Files);
            if (files.isEmpty())
                return false;
            fileName = files.first();
            const auto frames = Frames(terminal.Screen());
            return !frames.empty() && frames.back().join(u'\n').contains(fileName);
        },
        30000))
        << terminal.Screen().toStdString();
    for (const QStringList& frame : Frames(terminal.Screen()))
        for (const QString& line : frame)
            EXPECT_LE(Columns(line), 200) << line.toStdString();
    const QStringList wide = Frames(terminal.Screen()).back();
    EXPECT_TRUE(wide.contains(
        missing + QStringLiteral(": Error connecting. Reason: No such file or directory")))
        << wide.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(wide.begin(), wide.end(), [&](const QString& ALine) {
        return ALine.startsWith(heater.Path()) && ALine.contains(QStringLiteral("115.7201")) &&
               ALine.endsWith(fileName);
    })) << wide.join(u'\n').toStdString();

    // Narrow: from the next redraw on, every line fits in 80 columns.
    terminal.Resize(80, 24);
    // Frames counted from this offset skip everything drawn at the old size.
    const qsizetype resized = terminal.Screen().size();
    ASSERT_TRUE(WaitFor([&] { return Frames(terminal.Screen(), resized).size() >= 3; }, 10000));
    const auto narrow = Frames(terminal.Screen(), resized);
    // The first complete frame after the offset may have been drawn before the recorder read the
    // new size, so checking starts at the second.
    for (std::size_t index = 1; index < narrow.size(); ++index) {
        for (const QString& line : narrow[index])
            EXPECT_LE(Columns(line), 80) << line.toStdString();
        EXPECT_TRUE(std::any_of(narrow[index].begin(), narrow[index].end(), [&](const QString& A) {
            // The missing port's failure is wider than 80 columns. Its line must keep the path's
            // start, end in "…" and fill the width exactly.
            return A.startsWith(missing.left(20)) && A.endsWith(QStringLiteral("…")) &&
                   Columns(A) == 80;
        })) << narrow[index].join(u'\n').toStdString();
    }

    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_EQ(recorder.exitCode(), 1) << "a port never opened";
    const QByteArray screen = terminal.Screen();
    // "\x1b[?1049l" leaves the alternate screen, and its eight bytes are skipped so that only the
    // summary text after it remains.
    const qsizetype back = screen.lastIndexOf("\x1b[?1049l");
    ASSERT_GE(back, 0) << "the normal screen comes back";
    const QString summary = QString::fromUtf8(screen.mid(back + 8)).remove(u'\r');
    EXPECT_TRUE(summary.startsWith(heater.Path() + QStringLiteral(": "))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(u'\n' + missing + QStringLiteral(": 0 rows in no file; ")))
        << summary.toStdString();
}
