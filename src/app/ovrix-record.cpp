// Ovrix Record: records the heaters of a test bench, one log file per port, without a window.
#include "BenchRecorder.h"
#include "BenchView.h"
#include "CommandLine.h"
#include "Platform.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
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

} // namespace

int main(int argc, char* argv[]) {
    TCommandLine cli(
        QStringLiteral("ovrix-record"), TCliLanguage::Russian,
        QStringLiteral("Записывает работу изделий испытательного стенда без окна: по файлу лога на "
                       "каждый порт, строка в секунду, в том же виде, что и лог, сохранённый из "
                       "окна программы."));
    cli.Add({{QStringLiteral("port")},
             QStringLiteral("порт[@скорость]"),
             QStringLiteral("Порт изделия, при необходимости со скоростью: /dev/ttyUSB0 или "
                            "/dev/ttyUSB0@9600. Повторяется для каждого изделия.")});
    cli.Add({{QStringLiteral("rate")},
             QStringLiteral("скорость"),
             QStringLiteral("Скорость портов, для которых она не указана (по умолчанию 9600).")});
    cli.Add({{QStringLiteral("out")},
             QStringLiteral("папка"),
             QStringLiteral("Папка для файлов лога (по умолчанию текущая).")});
    cli.Add({{QStringLiteral("seconds")},
             QStringLiteral("n"),
             QStringLiteral("Завершить запись через столько секунд (без него — по Ctrl+C или "
                            "сигналу TERM).")});
    cli.Add({{QStringLiteral("server")},
             QStringLiteral("n"),
             QStringLiteral("Писать в папку стенда сервера N из таблицы серверов вместо --out.")});
    cli.SetEpilogue(QStringLiteral(
        "Имя файла: «ГГГГ-ММ-ДД чч-мм-сс [сборка_ID].txt»; если такой файл уже есть, к имени "
        "добавляется « (2)», « (3)» и так далее — файл никогда не записывается поверх другого.\n"
        "В конце для каждого порта выводится строка:\n"
        "  ПОРТ: N rows in ФАЙЛ[, ФАЙЛ…]; reconnects N; last error: ТЕКСТ\n"
        "Коды завершения:\n"
        "  0  каждый порт записал строки в свой файл;\n"
        "  1  порт не открылся, изделие не прислало данных или файл не удалось записать;\n"
        "  2  неверные параметры командной строки."));
    if (const std::optional<int> done = cli.Parse(TCommandLine::ArgumentsOf(argc, argv)))
        return *done;
    const auto defaultRate =
        static_cast<std::int32_t>(cli.Integer(QStringLiteral("rate"), 1, 4000000, 9600));
    std::vector<TPortChoice> ports;
    for (const QString& text : cli.Values(QStringLiteral("port"))) {
        const std::optional<TPortChoice> choice = ParsePort(text, defaultRate);
        if (!choice || choice->Port.isEmpty())
            cli.Refuse(QStringLiteral("port"),
                       QStringLiteral("«%1» не подходит; допустимо: ПОРТ или ПОРТ@СКОРОСТЬ, "
                                      "скорость — целое число больше нуля")
                           .arg(text));
        else
            ports.push_back(*choice);
    }
    const double seconds = cli.Number(QStringLiteral("seconds"), 0.001, 1e7, 0);
    QString folder = QDir(cli.Value(QStringLiteral("out"), QStringLiteral("."))).absolutePath();
    if (cli.IsSet(QStringLiteral("server"))) {
        const qint64 server = cli.Integer(QStringLiteral("server"), 0, 1000000, -1);
        folder = server >= 0 ? ServerFolder(static_cast<int>(server)) : QString();
        if (server >= 0 && folder.isEmpty())
            cli.Refuse(QStringLiteral("server"),
                       QStringLiteral("нет сервера с номером %1 в таблице серверов").arg(server));
    }
    if (ports.empty() && cli.Values(QStringLiteral("port")).isEmpty())
        cli.Refuse(QString(), QStringLiteral("укажите хотя бы один --port"));
    if (const std::optional<int> refused = cli.Checked())
        return *refused;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ovrix Record"));
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (const std::optional<QString> problem = FolderProblem(folder)) {
        err << "ovrix-record: " << *problem << Qt::endl;
        return 1;
    }

    Platform::OnStopRequest(&app, [] { QCoreApplication::quit(); });
    TBenchConsole console(Platform::StandardOutputIsTerminal(), folder);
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
    if (anyOpen) {
        QTimer redraw;
        QObject::connect(&redraw, &QTimer::timeout, [&] { console.Draw(recorders); });
        redraw.start(1000);
        Platform::OnTerminalResize(&app, [&] { console.Draw(recorders); });
        console.Draw(recorders);
        if (cli.IsSet(QStringLiteral("seconds")))
            QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
        app.exec();
        console.Draw(recorders);
        console.End();
    } else {
        err << "ovrix-record: не удалось открыть ни один порт" << Qt::endl;
    }
    bool everyPortRecorded = true;
    QStringList summary;
    for (const auto& recorder : recorders) {
        everyPortRecorded = everyPortRecorded && recorder->Recorded();
        summary << recorder->Summary();
    }
    // Each recorder stops its heater's stream and closes its file whole.
    recorders.clear();
    for (const QString& line : summary)
        out << line << Qt::endl;
    return everyPortRecorded ? 0 : 1;
}
