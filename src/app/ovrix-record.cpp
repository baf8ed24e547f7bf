// Ovrix Record: records the heaters of a test bench, one log file per port, without a window.
#include "BenchPublisher.h"
#include "BenchRecorder.h"
#include "BenchView.h"
#include "CommandLine.h"
#include "OvrixVersion.h"
#include "Platform.h"
#include "Utilities.h"

#include "TestRecordPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <map>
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

// The bench folder of a server, as the server table names it, where this system reaches it.
QString ServerFolder(int AServer) {
    return Platform::ShareFolder(TUtils::GetCommonDirectory(AServer));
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

// How long an end asked for (Ctrl+C, TERM) waits for the heaters under test to show their stop.
constexpr int SafeStopWaitMs = 15000;

// Where the verdict of a heater goes: beside its log, or, for one that never sent a row, in the
// folder under its port's name.
QString VerdictBase(const TBenchRecorder& ARecorder, const QString& AFolder) {
    if (!ARecorder.Files().empty())
        return ARecorder.Files().back().Path;
    QString port = ARecorder.Port();
    port.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return AFolder + QStringLiteral("/") + port + QDateTime::currentDateTime().toString(
                                                      QStringLiteral(" yyyy-MM-dd hh-mm-ss"));
}

// How long the end waits for the broker to take the last messages.
constexpr int BrokerGoodbyeMs = 3000;

// The broker's settings from the command line; none without --mqtt. A wrong value is refused.
std::optional<TBenchPublisher::TSettings> BrokerSettings(TCommandLine& ACli,
                                                         const std::vector<TPortChoice>& APorts) {
    if (!ACli.IsSet(QStringLiteral("mqtt"))) {
        for (const char* option : {"mqtt-ca", "mqtt-password-file", "site", "bench"})
            if (ACli.IsSet(QString::fromLatin1(option)))
                ACli.Refuse(QString::fromLatin1(option),
                            QStringLiteral("действует только с --mqtt"));
        return std::nullopt;
    }
    TBenchPublisher::TSettings settings;
    QString error;
    const std::optional<TMqttAddress> address =
        TMqttAddress::Parse(ACli.Value(QStringLiteral("mqtt")), &error);
    if (!address) {
        ACli.Refuse(QStringLiteral("mqtt"), error);
        return std::nullopt;
    }
    settings.Mqtt.Address = *address;
    settings.Mqtt.CaFile = ACli.Value(QStringLiteral("mqtt-ca"));
    if (!settings.Mqtt.CaFile.isEmpty() && !QFileInfo(settings.Mqtt.CaFile).isReadable())
        ACli.Refuse(QStringLiteral("mqtt-ca"),
                    QStringLiteral("файл «%1» не читается").arg(settings.Mqtt.CaFile));
    settings.Mqtt.Password = qEnvironmentVariable("OVRIX_MQTT_PASSWORD");
    if (ACli.IsSet(QStringLiteral("mqtt-password-file"))) {
        QFile file(ACli.Value(QStringLiteral("mqtt-password-file")));
        if (file.open(QIODevice::ReadOnly))
            settings.Mqtt.Password = QString::fromUtf8(file.readLine()).trimmed();
        else
            ACli.Refuse(QStringLiteral("mqtt-password-file"),
                        QStringLiteral("файл «%1» не читается: %2")
                            .arg(file.fileName(), file.errorString()));
    }
    settings.Site = ACli.Value(QStringLiteral("site"), QStringLiteral("default"));
    settings.Bench = ACli.Value(QStringLiteral("bench"), QSysInfo::machineHostName());
    for (const auto& [option, name] :
         {std::pair{"site", settings.Site}, std::pair{"bench", settings.Bench}})
        if (!BenchMessages::IsValidName(name))
            ACli.Refuse(
                QString::fromLatin1(option),
                QStringLiteral("«%1» не подходит; допустимо: непустое имя без «/», «+», «#» "
                               "и управляющих символов")
                    .arg(name));
    settings.Host = QSysInfo::machineHostName();
    settings.Version = QStringLiteral(OVRIX_VERSION);
    for (const TPortChoice& port : APorts)
        settings.Ports << port.Port;
    settings.Mqtt.ClientId = QStringLiteral("ovrix-record-%1-%2-%3")
                                 .arg(settings.Site, settings.Bench)
                                 .arg(QCoreApplication::applicationPid());
    return settings;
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
             QStringLiteral("Порт изделия, при необходимости со скоростью: %1 или %1@9600. "
                            "Повторяется для каждого изделия.")
#ifdef Q_OS_WIN
                 .arg(QStringLiteral("COM3"))});
#else
                 .arg(QStringLiteral("/dev/ttyUSB0"))});
#endif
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
    cli.Add({{QStringLiteral("mqtt")},
             QStringLiteral("адрес"),
             QStringLiteral("Публиковать работу изделий на брокере MQTT завода: "
                            "mqtt://[ПОЛЬЗОВАТЕЛЬ@]ХОСТ[:ПОРТ] или mqtts://… (TLS, порт 8883). "
                            "Пароль — в переменной OVRIX_MQTT_PASSWORD или в --mqtt-password-file, "
                            "никогда в командной строке.")});
    cli.Add({{QStringLiteral("mqtt-ca")},
             QStringLiteral("файл"),
             QStringLiteral("Сертификат центра, подписавшего сертификат брокера (для mqtts://).")});
    cli.Add({{QStringLiteral("mqtt-password-file")},
             QStringLiteral("файл"),
             QStringLiteral("Файл, первая строка которого — пароль для брокера.")});
    cli.Add(
        {{QStringLiteral("site")},
         QStringLiteral("имя"),
         QStringLiteral("Площадка в темах брокера (по умолчанию default); без «/», «+», «#».")});
    cli.Add({{QStringLiteral("bench")},
             QStringLiteral("имя"),
             QStringLiteral("Стенд в темах брокера (по умолчанию имя компьютера); без «/», «+», "
                            "«#».")});
    cli.Add({{QStringLiteral("plan")},
             QStringLiteral("файл"),
             QStringLiteral("Испытать каждое изделие по плану (TOML, примеры в plans/): пуск, "
                            "работа с проверкой пределов, останов; вердикт PASS или FAIL пишется "
                            "рядом с логом в ЛОГ.verdict.json и протокол испытаний ЛОГ.verdict.pdf. "
                            "Изделие никогда не остаётся работать по вине плана.")});
    cli.SetEpilogue(QStringLiteral(
        "Имя файла: «ГГГГ-ММ-ДД чч-мм-сс [сборка_ID].txt»; если такой файл уже есть, к имени "
        "добавляется « (2)», « (3)» и так далее — файл никогда не записывается поверх другого.\n"
        "В конце для каждого порта выводится строка:\n"
        "  ПОРТ: N rows in ФАЙЛ[, ФАЙЛ…]; reconnects N; last error: ТЕКСТ\n"
        "С --plan к ней добавляется «; verdict PASS» или «; verdict FAIL (первая неудачная "
        "проверка)», а если изделие могло остаться в работе — «; heater may still be running».\n"
        "Коды завершения:\n"
        "  0  каждый порт записал строки в свой файл (с --plan: и каждое изделие прошло план);\n"
        "  1  порт не открылся, изделие не прислало данных или файл не удалось записать;\n"
        "  2  неверные параметры командной строки или план, который нельзя выполнить;\n"
        "  3  с --plan: хотя бы одно изделие не прошло испытание."));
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
    const std::optional<TBenchPublisher::TSettings> broker = BrokerSettings(cli, ports);
    // A plan that cannot be run as written is refused before any heater is touched.
    std::optional<TTestPlan> plan;
    if (cli.IsSet(QStringLiteral("plan"))) {
        auto loaded = TTestPlan::Load(cli.Value(QStringLiteral("plan")));
        if (const auto* error = std::get_if<TPlanError>(&loaded))
            cli.Refuse(QStringLiteral("plan"), error->Text());
        else
            plan = std::get<TTestPlan>(std::move(loaded));
    }
    if (const std::optional<int> refused = cli.Checked())
        return *refused;

    // The test record is drawn with the toolkit's fonts: a graphical application without a
    // window (off-screen where no display is needed).
#ifndef Q_OS_WIN
    if (plan && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    std::unique_ptr<QCoreApplication> application =
        plan ? std::make_unique<QGuiApplication>(argc, argv)
             : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Ovrix Record"));
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (const std::optional<QString> problem = FolderProblem(folder)) {
        err << "ovrix-record: " << *problem << Qt::endl;
        return 1;
    }

    std::vector<std::unique_ptr<TPlanRun>> runs;
    bool stopAsked = false;
    // With heaters under test, an end asked for stops them first and waits for them to show it;
    // asked again, it ends at once.
    // So does the end of --seconds.
    const auto requestEnd = [&runs, &stopAsked](const QString& AReason) {
        const bool running = std::any_of(runs.begin(), runs.end(),
                                         [](const auto& ARun) { return ARun->IsRunning(); });
        if (stopAsked || !running) {
            QCoreApplication::quit();
            return;
        }
        stopAsked = true;
        for (const auto& run : runs)
            run->Abort(AReason);
        QTimer::singleShot(SafeStopWaitMs, &QCoreApplication::quit);
    };
    Platform::OnStopRequest(&app, [&requestEnd] {
        requestEnd(QStringLiteral("запись прервана (Ctrl+C или сигнал TERM)"));
    });
    // A console that cannot draw the table (no virtual-terminal mode) gets timestamped lines.
    TBenchConsole console(Platform::StandardOutputIsTerminal() && Platform::PrepareTerminal(),
                          folder);
    std::vector<std::unique_ptr<TBenchRecorder>> recorders;
    for (const TPortChoice& choice : ports)
        recorders.push_back(std::make_unique<TBenchRecorder>(
            choice.Port, choice.Rate, folder,
            [&console](TBenchRecorder& ARecorder, const QString& AText, TAlphaColor) {
                console.Report(ARecorder, AText);
            }));
    std::unique_ptr<TBenchPublisher> publisher;
    if (broker) {
        publisher = std::make_unique<TBenchPublisher>(*broker);
        for (const auto& recorder : recorders)
            publisher->Follow(*recorder);
        QObject::connect(publisher.get(), &TBenchPublisher::StateChanged,
                         [&console](const QString& AText) {
                             console.ReportBroker(QStringLiteral("Брокер: ") + AText);
                         });
        console.SetBrokerState([&publisher] { return publisher->StateText(); });
    }
    // The last step said of each heater, where no table is drawn.
    std::map<const TBenchRecorder*, QString> toldSteps;
    if (plan) {
        bool secondOk = false;
        const int secondMs = qEnvironmentVariableIntValue("OVRIX_PLAN_SECOND_MS", &secondOk);
        for (const auto& recorder : recorders) {
            auto& run = runs.emplace_back(std::make_unique<TPlanRun>(recorder->Session(), *plan));
            if (secondOk && secondMs > 0)
                run->SetSecondMs(secondMs);
            recorder->SetPlanRun(run.get());
            TBenchRecorder* owner = recorder.get();
            QObject::connect(run.get(), &TPlanRun::Ended, &app, [&, owner] {
                console.Report(*owner, QStringLiteral("Испытание окончено: ") +
                                           owner->PlanRun()->StepText());
                // Every heater judged and at rest (or stopping): the bench is done.
                const bool allEnded = std::all_of(runs.begin(), runs.end(), [](const auto& ARun) {
                    return ARun->Finished();
                });
                if (allEnded)
                    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
            });
            // Where no table is drawn, each step and a safety stop get a line of their own.
            QObject::connect(run.get(), &TPlanRun::Changed, &app, [&console, &toldSteps, owner] {
                const TPlanRun& plan = *owner->PlanRun();
                const TPlanJudge& judge = plan.Judge();
                QString text;
                if (!judge.SafetyStopReason().isEmpty())
                    text = judge.SafetyStopReason();
                else if (const std::optional<std::size_t> current = judge.Current())
                    text = QStringLiteral("Шаг испытания: ") + judge.Steps()[*current].Step.Title();
                if (!plan.Finished() && !text.isEmpty() && toldSteps[owner] != text) {
                    toldSteps[owner] = text;
                    console.Report(*owner, text);
                }
            });
            if (stopAsked)
                continue;
            run->Start();
        }
        // Each heater stopped by an end asked for: the bench need not wait any longer.
        QTimer* stopWatch = new QTimer(&app);
        QObject::connect(stopWatch, &QTimer::timeout, &app, [&] {
            if (stopAsked && std::all_of(runs.begin(), runs.end(), [](const auto& ARun) {
                    return ARun->Finished() || ARun->StopConfirmed() || !ARun->MayStillRun();
                }))
                QCoreApplication::quit();
        });
        stopWatch->start(200);
    }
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
            QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&requestEnd] {
                requestEnd(QStringLiteral("время записи (--seconds) вышло"));
            });
        app.exec();
        console.Draw(recorders);
        console.End();
    } else {
        err << "ovrix-record: не удалось открыть ни один порт" << Qt::endl;
    }
    // The verdicts, while the sessions still know their heaters: beside each log, and on the
    // broker.
    bool everyHeaterPassed = true;
    std::vector<QString> verdicts(recorders.size());
    for (std::size_t index = 0; index < runs.size(); ++index) {
        TBenchRecorder& recorder = *recorders[index];
        TPlanRun& run = *runs[index];
        if (run.IsRunning())
            run.Abort(QStringLiteral("запись окончена"));
        TTestRecord record = run.Record();
        record.Site = broker ? broker->Site : QString();
        record.Bench = broker ? broker->Bench : QSysInfo::machineHostName();
        record.Port = recorder.Port();
        record.LogFile = recorder.Files().empty() ? QString() : recorder.Files().back().Path;
        everyHeaterPassed = everyHeaterPassed && record.Passed;
        QString line = QStringLiteral("; ") + record.SummaryText();
        if (record.MayStillRun) {
            line += QStringLiteral("; heater may still be running");
            const bool colour = Platform::StandardOutputIsTerminal();
            err << (colour ? "\x1b[31m" : "") << "ovrix-record: " << recorder.Port()
                << ": изделие может продолжать работать — остановите его вручную"
                << (colour ? "\x1b[0m" : "") << Qt::endl;
        }
        const QString base = VerdictBase(recorder, folder);
        QString problem;
        if (!record.WriteJson(TTestRecord::VerdictPath(base), &problem) ||
            !TestRecordPdf::Write(record, base + QStringLiteral(".verdict.pdf"), &problem)) {
            err << "ovrix-record: " << recorder.Port() << ": вердикт не записан: " << problem
                << Qt::endl;
            everyHeaterPassed = false;
        }
        if (publisher) {
            BenchMessages::TVerdict verdict{record.Plan.Name, record.Plan.Sha256,
                                            record.VerdictText(), record.FailedChecks(),
                                            QDateTime::currentDateTimeUtc()};
            publisher->PublishVerdict(recorder, verdict);
        }
        verdicts[index] = line;
    }
    // Each recorder stops its heater's stream and closes its file whole; the broker hears of it.
    bool everyPortRecorded = true;
    QStringList summary;
    for (std::size_t index = 0; index < recorders.size(); ++index) {
        TBenchRecorder& recorder = *recorders[index];
        recorder.Close();
        everyPortRecorded = everyPortRecorded && recorder.Recorded();
        summary << recorder.Summary() + verdicts[index];
    }
    if (publisher) {
        publisher->Finish(BrokerGoodbyeMs);
        summary << publisher->Summary();
    }
    runs.clear();
    recorders.clear();
    for (const QString& line : summary)
        out << line << Qt::endl;
    if (!everyPortRecorded)
        return 1;
    return everyHeaterPassed ? 0 : 3;
}
