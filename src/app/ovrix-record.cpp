// Ovrix Record: records the heaters of a test bench, one log file per port, without a window.
#include "BenchRecorder.h"
#include "QuitOnSignal.h"
#include "Utilities.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct TPortChoice {
    QString Port;
    std::int32_t Rate;
};

// "PORT" or "PORT@RATE"; a port name may itself hold an "@", so the last one counts.
std::optional<TPortChoice> ParsePort(const QString& AText, std::int32_t ADefaultRate) {
    const qsizetype at = AText.lastIndexOf(u'@');
    if (at < 0)
        return TPortChoice{AText, ADefaultRate};
    bool ok = false;
    const int rate = AText.mid(at + 1).toInt(&ok);
    if (!ok || rate <= 0 || at == 0)
        return std::nullopt;
    return TPortChoice{AText.left(at), rate};
}

// The bench folder of a server, as the server table names it. A Windows share (\\host\share\)
// is reached where it is mounted: under OVRIX_BENCH_MOUNT (default /mnt) as host/share/.
QString ServerFolder(int AServer) {
    QString folder = TUtils::GetCommonDirectory(AServer);
    if (folder.startsWith(QStringLiteral("\\\\"))) {
        const QString mount = qEnvironmentVariable("OVRIX_BENCH_MOUNT", QStringLiteral("/mnt"));
        folder = mount + u'/' + folder.mid(2).replace(u'\\', u'/');
    }
    return folder;
}

// A folder the files can be written into; otherwise the reason.
std::optional<QString> FolderProblem(const QString& AFolder) {
    if (!QDir().mkpath(AFolder))
        return QStringLiteral("не удалось создать папку ") + AFolder;
    QTemporaryFile probe(AFolder + QStringLiteral("/.ovrix-record-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("в папку ") + AFolder + QStringLiteral(" нельзя записать: ") +
               probe.errorString();
    return std::nullopt;
}

// What the console shows: on a terminal one line per port, renewed in place every second;
// elsewhere one timestamped line per status report.
class TConsole {
public:
    explicit TConsole(bool ATerminal) : FTerminal(ATerminal) {}

    void Report(const TBenchRecorder& ARecorder, const QString& AText) {
        if (FTerminal)
            return;
        FOut << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << " ["
             << ARecorder.Port() << "] " << AText << Qt::endl;
    }

    void Draw(const std::vector<std::unique_ptr<TBenchRecorder>>& ARecorders) {
        if (!FTerminal)
            return;
        if (FDrawn > 0)
            FOut << "\x1b[" << FDrawn << 'A';
        for (const auto& recorder : ARecorders)
            FOut << "\r\x1b[2K" << Line(*recorder) << '\n';
        FOut.flush();
        FDrawn = static_cast<int>(ARecorders.size());
    }

private:
    static QString Shown(const QString& AText) {
        return AText.isEmpty() ? QStringLiteral("-") : AText;
    }
    static QString Line(const TBenchRecorder& ARecorder) {
        const QString since =
            ARecorder.LastPacket().isValid()
                ? QStringLiteral("%1 с назад")
                      .arg(ARecorder.LastPacket().secsTo(QDateTime::currentDateTime()))
                : QStringLiteral("нет пакетов");
        return QStringLiteral("%1  %2 бод  %3  %4  %5  строк: %6  %7%8")
            .arg(ARecorder.Port(), QString::number(ARecorder.CurrentRate()),
                 Shown(ARecorder.Session().Product().Name), Shown(ARecorder.LoggedSerialNumber()),
                 Shown(ARecorder.StateText()), QString::number(ARecorder.Recording().Rows()), since,
                 ARecorder.LastFailure().isEmpty()
                     ? QString()
                     : QStringLiteral("  ошибка: ") + ARecorder.LastFailure());
    }

    bool FTerminal;
    QTextStream FOut{stdout};
    int FDrawn{0};
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ovrix Record"));
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Записывает работу изделий испытательного стенда: по файлу лога на каждый порт, "
        "строка в секунду, в том же виде, что и лог, сохранённый из окна программы."));
    parser.addHelpOption();
    const QCommandLineOption port("port",
                                  "Порт изделия, при необходимости со скоростью: PORT или "
                                  "PORT@RATE. Повторяется для каждого изделия.",
                                  "port[@rate]");
    const QCommandLineOption rate("rate", "Скорость портов, для которых она не указана.", "rate",
                                  QStringLiteral("9600"));
    const QCommandLineOption out("out", "Папка для файлов лога (по умолчанию текущая).", "dir",
                                 QStringLiteral("."));
    const QCommandLineOption seconds("seconds", "Завершить запись через столько секунд.", "n");
    const QCommandLineOption server("server",
                                    "Писать в папку стенда сервера N из таблицы серверов "
                                    "вместо --out.",
                                    "n");
    parser.addOptions({port, rate, out, seconds, server});
    parser.process(app);

    bool ok = false;
    const int defaultRate = parser.value(rate).toInt(&ok);
    if (!ok || defaultRate <= 0) {
        err << "ovrix-record: неверная скорость: " << parser.value(rate) << Qt::endl;
        return 2;
    }
    std::vector<TPortChoice> ports;
    for (const QString& text : parser.values(port)) {
        const std::optional<TPortChoice> choice = ParsePort(text, defaultRate);
        if (!choice) {
            err << "ovrix-record: неверный порт: " << text << Qt::endl;
            return 2;
        }
        ports.push_back(*choice);
    }
    if (ports.empty()) {
        err << "ovrix-record: укажите хотя бы один --port (см. --help)" << Qt::endl;
        return 2;
    }
    QString folder = QDir(parser.value(out)).absolutePath();
    if (parser.isSet(server)) {
        folder = ServerFolder(parser.value(server).toInt(&ok));
        if (!ok || folder.isEmpty()) {
            err << "ovrix-record: нет сервера с номером " << parser.value(server) << Qt::endl;
            return 2;
        }
    }
    if (const std::optional<QString> problem = FolderProblem(folder)) {
        err << "ovrix-record: " << *problem << Qt::endl;
        return 1;
    }

    QuitOnSignals(&app);
    TConsole console(::isatty(STDOUT_FILENO) == 1);
    std::vector<std::unique_ptr<TBenchRecorder>> recorders;
    for (const TPortChoice& choice : ports)
        recorders.push_back(std::make_unique<TBenchRecorder>(
            choice.Port, choice.Rate, folder,
            [&console](TBenchRecorder& ARecorder, const QString& AText, TAlphaColor) {
                console.Report(ARecorder, AText);
            }));
    const bool anyOpen = std::any_of(recorders.begin(), recorders.end(), [](const auto& ARecorder) {
        return ARecorder->Session().Connected();
    });
    if (!anyOpen) {
        err << "ovrix-record: не удалось открыть ни один порт" << Qt::endl;
        for (const auto& recorder : recorders)
            err << "  " << recorder->Port() << ": " << recorder->LastFailure() << Qt::endl;
        return 1;
    }

    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&] { console.Draw(recorders); });
    redraw.start(1000);
    console.Draw(recorders);
    if (parser.isSet(seconds))
        QTimer::singleShot(static_cast<int>(parser.value(seconds).toDouble() * 1000), &app,
                           &QCoreApplication::quit);
    const int status = app.exec();
    console.Draw(recorders);
    // Each recorder stops its heater's stream and closes its file whole.
    recorders.clear();
    return status;
}
