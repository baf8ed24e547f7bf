#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <vector>

class TBenchRecorder;

// What the bench table shows of one port.
struct TBenchRow {
    QString Port;
    QString Rate;
    QString Product;
    QString Serial;
    QString State;
    QString Rows;
    // Seconds since the last packet.
    QString Since;
    QString File;
    // The failure that holds now; empty while none does.
    QString Trouble;
    // The test plan's step with its countdown, or its verdict; empty without a plan.
    QString Test;
};

// The bench table as lines of text for a terminal of a given width.
namespace BenchTable {

// The width AText takes on a terminal, in columns.
int Width(const QString& AText);
// AText in at most AWidth columns, its middle replaced by "…" when it is longer.
QString Elided(const QString& AText, int AWidth);
// AText in at most AWidth columns, its end replaced by "…" when it is longer.
QString Cut(const QString& AText, int AWidth);
// A header line and a line a port, the columns narrowed (long texts elided in the middle) until
// they fit; then a line for each port whose failure holds. No line is wider than AWidth.
QStringList Lines(const std::vector<TBenchRow>& ARows, int AWidth);

} // namespace BenchTable

// What the recorder's console shows. On a terminal: the table, redrawn in place on a screen of
// its own every second and whenever the terminal changes its size, never wider than the
// terminal; the normal screen comes back at the end. Elsewhere: one timestamped line per status
// report. Owned by the recorder program.
class TBenchConsole {
public:
    // ATerminal: standard output is a terminal.
    TBenchConsole(bool ATerminal, QString AFolder);
    ~TBenchConsole();

    TBenchConsole(const TBenchConsole&) = delete;
    TBenchConsole& operator=(const TBenchConsole&) = delete;

    void Report(const TBenchRecorder& ARecorder, const QString& AText);
    // A line of the broker's (not on a terminal, where the table shows its state).
    void ReportBroker(const QString& AText);
    // Where the table finds the broker's state; none: no broker.
    void SetBrokerState(std::function<QString()> AState) { FBrokerState = std::move(AState); }
    void Draw(const std::vector<std::unique_ptr<TBenchRecorder>>& ARecorders);
    // Leaves the table's screen, so that what follows goes to the normal one.
    void End();

    static TBenchRow RowOf(const TBenchRecorder& ARecorder);

private:
    bool FTerminal;
    bool FOnOwnScreen{false};
    QString FFolder;
    std::function<QString()> FBrokerState;
    QTextStream FOut;
};
