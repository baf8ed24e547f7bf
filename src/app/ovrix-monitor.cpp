// Ovrix Monitor: the diagnostics window for fuel-fired heaters.
#include "CommandLine.h"
#include "TestRecordPdf.h"
#ifdef OVRIX_HAVE_HEATER_SIM
#include "HeaterSimulator.h"
#endif
#include "BenchMessages.h"
#include "BenchesPage.h"
#include "LogReader.h"
#include "Main.h"
#include "MqttClient.h"
#include "OvrixVersion.h"
#include "QtTexts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace {

// Parsed command line. An empty string means the option was not given, and an unset optional means
// the window's own default is kept.
struct TOptions {
    bool Demo = false;
    QStringList Ports;
    QString Screenshot;
    std::optional<TPage> Page;
    // Seconds before a screenshot or report. At 0 the single-shot timer fires as soon as the event
    // loop runs, which is the "until first paint" default the help describes.
    double AfterSeconds = 0;
    bool Connect = false;
    bool DemoStart = false;
    QString Log;
    std::optional<TDisplayMode> View;
    QString Watch;
    QString MqttCa;
    QString Report;
    // --plan: the plan a saved log is judged by.
    std::optional<TTestPlan> Plan;
    // SITE, BENCH and SERIAL of --heater.
    QStringList Heater;
};

// "--open" alone opens the selected port, as it always did; "--open FILE" opens a saved log, as
// engineers expect of a program that opens files.
QStringList ResolveOpen(QStringList AArguments) {
    // Starts at 1 to skip the program name. Everything after a bare "--" is left untouched.
    for (qsizetype i = 1; i < AArguments.size(); ++i) {
        if (AArguments[i] == QLatin1String("--"))
            break;
        if (AArguments[i].startsWith(QLatin1String("--open="))) {
            // Swaps the six characters of "--open" for "--open-log" and keeps the rest, so
            // "--open=a.log" becomes "--open-log=a.log".
            AArguments[i].replace(0, 6, QStringLiteral("--open-log"));
        } else if (AArguments[i] == QLatin1String("--open") && i + 1 < AArguments.size() &&
                   !AArguments[i + 1].startsWith(u'-')) {
            // The next argument counts as a file only when it does not start with '-': "--open
            // a.log" becomes "--open-log a.log", while "--open --page trends" stays a bare --open.
            AArguments[i] = QStringLiteral("--open-log");
        }
    }
    // The list was taken by value, so the caller's arguments are not changed.
    return AArguments;
}

// at() throws for a key that is not here, so every name in the --page choice list must have an
// entry.
const std::map<QString, TPage> Pages = {{QStringLiteral("main"), TPage::Main},
                                        {QStringLiteral("trends"), TPage::Trends},
                                        {QStringLiteral("settings"), TPage::Settings},
                                        {QStringLiteral("benches"), TPage::Benches},
                                        {QStringLiteral("about"), TPage::About}};

// The options, or the exit code when the program ends here (help, version, a wrong call).
std::variant<TOptions, int> ReadCommandLine(const QStringList& AArguments) {
    TCommandLine cli(QStringLiteral("ovrix-monitor"), TCliLanguage::Russian,
                     QStringLiteral("Диагностика топливных подогревателей через последовательный "
                                    "порт: значения в реальном времени, журнал, коды "
                                    "неисправностей, запись лога."));
    cli.Add({{QStringLiteral("port")},
             QStringLiteral("путь"),
             QStringLiteral("Предложить ПУТЬ в списке портов, даже если система его не "
                            "показывает (можно повторять); первый выбирается.")});
    cli.Add(
        {{QStringLiteral("connect")}, {}, QStringLiteral("Открыть выбранный порт при запуске.")});
    cli.Add({{QStringLiteral("open")},
             {},
             QStringLiteral("С файлом — то же, что --open-log ФАЙЛ; без файла — то же, что "
                            "--connect.")});
    cli.Add({{QStringLiteral("open-log")},
             QStringLiteral("файл"),
             QStringLiteral("Показать сохранённый лог на странице графиков и в журнале, без "
                            "устройства.")});
    cli.Add({{QStringLiteral("page")},
             QStringLiteral("страница"),
             QStringLiteral("Страница при запуске: main, trends, benches, settings или about.")});
    cli.Add({{QStringLiteral("view")},
             QStringLiteral("вид"),
             QStringLiteral("Вид главной страницы при запуске: tiles (плитки) или journal "
                            "(журнал).")});
    cli.Add({{QStringLiteral("watch")},
             QStringLiteral("адрес"),
             QStringLiteral("Следить за стендами на брокере MQTT завода: mqtt://ХОСТ[:ПОРТ] или "
                            "mqtts://…; открывается страница «Стенды». Пароль — в переменной "
                            "OVRIX_MQTT_PASSWORD.")});
    cli.Add({{QStringLiteral("heater")},
             QStringLiteral("площадка/стенд/номер"),
             QStringLiteral("С --watch: показать это изделие, как только брокер о нём сообщит "
                            "(номер — как в теме: 115_1234567).")});
    cli.Add({{QStringLiteral("mqtt-ca")},
             QStringLiteral("файл"),
             QStringLiteral("С --watch: сертификат центра, подписавшего сертификат брокера.")});
    cli.Add({{QStringLiteral("demo")},
             {},
             QStringLiteral("Запустить также виртуальный нагреватель и выбрать его порт: «Открыть» "
                            "покажет его вживую.")});
    cli.Add({{QStringLiteral("demo-start")},
             {},
             QStringLiteral("С --demo и --connect: запустить виртуальный нагреватель, чтобы "
                            "увидеть пуск.")});
    cli.Add({{QStringLiteral("screenshot")},
             QStringLiteral("файл"),
             QStringLiteral("Сохранить снимок всего окна в ФАЙЛ (PNG) и выйти.")});
    cli.Add({{QStringLiteral("report")},
             QStringLiteral("файл"),
             QStringLiteral("Записать отчёт о диагностике в ФАЙЛ (PDF) и выйти, не показывая "
                            "окна: по логу из --open-log или, с --connect, по сеансу через "
                            "--after секунд.")});
    cli.Add({{QStringLiteral("plan")},
             QStringLiteral("файл"),
             QStringLiteral("С --open-log и --report: оценить сохранённый лог по плану испытаний "
                            "(TOML) и записать протокол испытаний вместо отчёта. Оцениваются "
                            "проверки, которым не нужна команда изделию (пределы, времена, коды "
                            "неисправностей); остальные названы неоценёнными. Код завершения 3, "
                            "если изделие не прошло план.")});
    cli.Add({{QStringLiteral("after")},
             QStringLiteral("секунды"),
             QStringLiteral("С --screenshot или --report: сколько секунд ждать (по умолчанию — "
                            "до первой отрисовки), от 0 до 3600.")});
    cli.SetPositional(QStringLiteral("ЛОГ"),
                      QStringLiteral("Сохранённый лог, как --open-log ЛОГ (так лог открывается "
                                     "из меню или файлового менеджера)."));
    // These Qt options are accepted here and stay in argv, where QApplication reads them later.
    cli.PassOn({QStringLiteral("platform"), QStringLiteral("platformtheme"),
                QStringLiteral("display"), QStringLiteral("style"), QStringLiteral("stylesheet"),
                QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle")},
               {QStringLiteral("reverse")});
    cli.SetEpilogue(QStringLiteral(
        "Принимаются и параметры Qt: -platform, -display, -style и другие.\n"
        "Программе нужен дисплей; без него — через xvfb-run или с QT_QPA_PLATFORM=offscreen.\n"
        "Коды завершения:\n"
        "  0  окно закрыто, снимок или отчёт записан;\n"
        "  1  дисплей не открылся, лог не прочитан, снимок или отчёт не удалось записать;\n"
        "  2  неверные параметры командной строки."));
    // Parse gets the rewritten list, so by now --open is either bare or already --open-log. A
    // returned code means help, version or a wrong call ended the run.
    if (const std::optional<int> done = cli.Parse(ResolveOpen(AArguments)))
        return *done;

    TOptions options;
    options.Demo = cli.IsSet(QStringLiteral("demo"));
    options.Ports = cli.Values(QStringLiteral("port"));
    // A path of only spaces is refused. The loop still checks every value, and all refusals are
    // collected and reported together by Checked at the end.
    for (const QString& port : options.Ports)
        if (port.trimmed().isEmpty())
            cli.Refuse(QStringLiteral("port"), QStringLiteral("нужен путь к порту"));
    // After ResolveOpen, a remaining --open has no file, so it means the same as --connect.
    options.Connect = cli.IsSet(QStringLiteral("connect")) || cli.IsSet(QStringLiteral("open"));
    options.DemoStart = cli.IsSet(QStringLiteral("demo-start"));
    options.Log = cli.Value(QStringLiteral("open-log"));
    // A log can come from --open-log or as the positional argument, not both. The positional value
    // is still stored so the later checks can run.
    if (!cli.Positional().isEmpty()) {
        if (!options.Log.isEmpty())
            cli.Refuse(QString(),
                       QStringLiteral("лишний аргумент «%1»: лог уже указан в --open-log")
                           .arg(cli.Positional()));
        options.Log = cli.Positional();
    }
    const QStringList pages = {QStringLiteral("main"), QStringLiteral("trends"),
                               QStringLiteral("benches"), QStringLiteral("settings"),
                               QStringLiteral("about")};
    // An empty default means "not given", so options.Page stays unset and the window keeps its
    // start page.
    const QString page = cli.Choice(QStringLiteral("page"), pages, QString());
    if (!page.isEmpty())
        options.Page = Pages.at(page);
    const QString view = cli.Choice(
        QStringLiteral("view"), {QStringLiteral("tiles"), QStringLiteral("journal")}, QString());
    if (view == QLatin1String("tiles"))
        options.View = TDisplayMode::dmTiles;
    else if (view == QLatin1String("journal"))
        options.View = TDisplayMode::dmJournal;
    options.Watch = cli.Value(QStringLiteral("watch"));
    // The address is checked only when --watch is present, because an absent option reads as an
    // empty Watch.
    if (cli.IsSet(QStringLiteral("watch"))) {
        QString error;
        if (!TMqttAddress::Parse(options.Watch, &error))
            cli.Refuse(QStringLiteral("watch"), error);
    }
    if (cli.IsSet(QStringLiteral("heater"))) {
        // "site1/b2/115_1234567" gives three parts. "site1/b2" gives two, and "a//c" has an empty
        // middle part; both are refused below, so three parts can be indexed safely later.
        options.Heater = cli.Value(QStringLiteral("heater")).split(u'/');
        const bool valid =
            options.Heater.size() == 3 &&
            std::all_of(options.Heater.begin(), options.Heater.end(), BenchMessages::IsValidName);
        // Missing --watch is reported first, whatever the value looks like.
        if (!cli.IsSet(QStringLiteral("watch")))
            cli.Refuse(QStringLiteral("heater"), QStringLiteral("действует только с --watch"));
        else if (!valid)
            cli.Refuse(QStringLiteral("heater"),
                       QStringLiteral("нужно ПЛОЩАДКА/СТЕНД/НОМЕР, без «+», «#» и пустых частей"));
    }
    options.MqttCa = cli.Value(QStringLiteral("mqtt-ca"));
    if (cli.IsSet(QStringLiteral("mqtt-ca"))) {
        // Depends on --watch, like --heater. The certificate file must also be readable now, not
        // when the broker connects.
        if (!cli.IsSet(QStringLiteral("watch")))
            cli.Refuse(QStringLiteral("mqtt-ca"), QStringLiteral("действует только с --watch"));
        else if (!QFileInfo(options.MqttCa).isReadable())
            cli.Refuse(QStringLiteral("mqtt-ca"),
                       QStringLiteral("файл «%1» не читается").arg(options.MqttCa));
    }
    options.Screenshot = cli.Value(QStringLiteral("screenshot"));
    if (cli.IsSet(QStringLiteral("screenshot"))) {
        // The folder is resolved from the current directory, so "shots/w.png" needs an existing,
        // writable "shots" there. The file itself may not exist yet.
        const QFileInfo folder(QFileInfo(options.Screenshot).absolutePath());
        if (options.Screenshot.isEmpty() || !folder.isDir() || !folder.isWritable())
            cli.Refuse(QStringLiteral("screenshot"),
                       QStringLiteral("в папку «%1» нельзя записать; допустимо: файл в "
                                      "существующей папке, доступной для записи")
                           .arg(folder.filePath()));
    }
    // Limited to 0–3600 seconds, so milliseconds stay within int when multiplied by 1000 later.
    options.AfterSeconds = cli.Number(QStringLiteral("after"), 0, 3600, 0);
    options.Report = cli.Value(QStringLiteral("report"));
    if (cli.IsSet(QStringLiteral("report"))) {
        // A report needs a file path (not a folder) and something to report on. It cannot be
        // combined with a screenshot, because each ends the program its own way.
        if (options.Report.isEmpty() || QFileInfo(options.Report).isDir())
            cli.Refuse(QStringLiteral("report"), QStringLiteral("нужен путь к файлу PDF"));
        else if (options.Log.isEmpty() && !options.Connect)
            cli.Refuse(QStringLiteral("report"),
                       QStringLiteral("нужен лог (--open-log ФАЙЛ) или сеанс (--connect)"));
        else if (cli.IsSet(QStringLiteral("screenshot")))
            cli.Refuse(QStringLiteral("report"), QStringLiteral("не вместе с --screenshot"));
    }
    // A plan is judged only on a saved log and written only as a PDF. The plan is loaded here, so
    // a broken TOML is refused with exit code 2 before any window exists.
    if (cli.IsSet(QStringLiteral("plan"))) {
        if (options.Log.isEmpty() || options.Report.isEmpty())
            cli.Refuse(QStringLiteral("plan"),
                       QStringLiteral("действует только с --open-log ЛОГ и --report ФАЙЛ"));
        // Loaded even after a refusal above, so the same run also reports plan errors.
        auto loaded = TTestPlan::Load(cli.Value(QStringLiteral("plan")));
        if (const auto* error = std::get_if<TPlanError>(&loaded))
            cli.Refuse(QStringLiteral("plan"), error->Text());
        else
            options.Plan = std::get<TTestPlan>(std::move(loaded));
    }
    // --after has no effect without an output that waits for it.
    if (cli.IsSet(QStringLiteral("after")) && !cli.IsSet(QStringLiteral("screenshot")) &&
        !cli.IsSet(QStringLiteral("report")))
        cli.Refuse(QStringLiteral("after"),
                   QStringLiteral("действует только с --screenshot или --report"));
    // Returns the wrong-call code when any Refuse happened during the checks above.
    if (const std::optional<int> refused = cli.Checked())
        return *refused;
    return options;
}

// Qt's messages while the application object is made: held back, so that a missing display is
// told in one line of ours instead of Qt's abort.
QStringList& HeldMessages() {
    // A function-local static, so the list exists before QApplication is made and lives until the
    // program ends.
    static QStringList messages;
    return messages;
}

// Only installed while QApplication is being constructed. In that window a fatal message means the
// platform could not start.
void HoldMessage(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
    if (AType == QtFatalMsg) {
        // _Exit ends the process at once, with no destructors or atexit handlers, so Qt's abort
        // and core dump never happen and the exit code is 1.
        std::fputs("ovrix-monitor: не удалось открыть дисплей; запустите программу на рабочем "
                   "столе, через xvfb-run или с QT_QPA_PLATFORM=offscreen\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Formatted now with the context the message came with, and printed after construction.
    HeldMessages() << qFormatLogMessage(AType, AContext, AText);
}

// The application, or none when no display can be opened (said, and the program ends with 1).
std::unique_ptr<QApplication> MakeApplication(int& argc, char* argv[]) {
    // Swapped in only around construction. The previous handler is restored right after, so later
    // messages go out as usual.
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    // exchange empties the list while the loop walks its old contents, so each held message is
    // printed once.
    for (const QString& message : std::exchange(HeldMessages(), {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    return app;
}

#ifdef OVRIX_HAVE_HEATER_SIM
using TDemoHeater = THeaterSimulator;

// The virtual heater of --demo on a port of its own; none (said) when it cannot start.
std::unique_ptr<TDemoHeater> StartDemoHeater() {
    THeaterSimOptions options;
    // The process id in the name lets several monitors with --demo run side by side without
    // sharing one port link.
    options.PortLink = QDir::temp().filePath(
        QStringLiteral("ovrix-demo-heater-%1").arg(QCoreApplication::applicationPid()));
    auto heater = std::make_unique<THeaterSimulator>(options);
    QString error;
    // On failure Start fills error, which is passed on to stderr.
    if (heater->Start(&error))
        return heater;
    QTextStream(stderr) << "ovrix-monitor: виртуальный нагреватель не запущен: " << error
                        << Qt::endl;
    return nullptr;
}
#else
// The virtual heater stands on a pseudo-terminal, which only POSIX systems have.
struct TDemoHeater {
    // Returns an empty path. In this build StartDemoHeater always returns null, so main never adds
    // this path.
    QString PortPath() const { return {}; }
};

std::unique_ptr<TDemoHeater> StartDemoHeater() {
    QTextStream(stderr) << "ovrix-monitor: виртуального нагревателя в этой сборке нет" << Qt::endl;
    return nullptr;
}
#endif

// Saves a grab of the window to AFile and ends the program: 0 when written, 1 otherwise.
void SaveScreenshot(TFormMain& AWindow, const QString& AFile) {
    // grab() paints the window into a pixmap, even one that is not yet painted on screen. save()
    // returns false when PNG writing fails.
    const bool written = AWindow.grab().save(AFile, "PNG");
    if (!written)
        QTextStream(stderr) << "ovrix-monitor: не удалось записать снимок окна в " << AFile
                            << Qt::endl;
    // Ends QApplication::exec in main with this code, so the screenshot decides the exit status.
    QCoreApplication::exit(written ? 0 : 1);
}

// The report of --report, the window unseen: of the log given, or of the session after --after
// seconds. 0 when written; 1, said on stderr, when the log is none or the file is not written.
int MakeReport(TFormMain& AWindow, const TOptions& AOptions) {
    QTextStream err(stderr);
    // Shared by both report paths. It prints the failure and turns it into the exit code.
    const auto write = [&AWindow, &AOptions, &err] {
        const std::optional<QString> failure = AWindow.Report().WriteReport(AOptions.Report);
        if (failure)
            err << "ovrix-monitor: отчёт не записан: " << *failure << Qt::endl;
        return failure ? 1 : 0;
    };
    if (!AOptions.Log.isEmpty()) {
        // Counts as unread only when OpenLog failed and no replay began. The file is then read
        // again only to say why: a reader error, or no data rows.
        if (!AWindow.OpenLog(AOptions.Log) && !AWindow.Session().IsReplaying()) {
            const TDeviceLog log = TLogReader::ReadFile(AOptions.Log);
            err << "ovrix-monitor: лог «" << QFileInfo(AOptions.Log).fileName() << "» не прочитан: "
                << (log.Error ? log.Error->Text()
                              : QStringLiteral("в нём нет ни одной строки данных"))
                << Qt::endl;
            return 1;
        }
        return write();
    }
    // The live path: connect, wait AfterSeconds (2.5 gives 2500 ms), then let the report prepare
    // its data before writing.
    AWindow.Connect();
    // Stays 1 if the event loop ends before the report callback runs.
    int code = 1;
    QTimer::singleShot(static_cast<int>(AOptions.AfterSeconds * 1000), &AWindow, [&] {
        // The writing happens in PrepareReport's callback, so it runs only once preparation is
        // complete. It then ends the event loop with the write's result.
        AWindow.Report().PrepareReport([&] {
            code = write();
            QCoreApplication::exit(code);
        });
    });
    // Returns when the callback calls exit. code is captured by reference, so it holds the write
    // result afterwards.
    QApplication::exec();
    return code;
}

// The test record of --plan: the saved log judged by the plan. 0 when the heater passed, 3 when
// it failed, 1 when the log could not be read or the record not written; each said on the
// standard streams.
int JudgeLog(const TOptions& AOptions) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Empty records is a failure. A log with records and a reader error is still judged, and the
    // partial read is mentioned after the summary.
    const TDeviceLog log = TLogReader::ReadFile(AOptions.Log);
    if (log.Records.empty()) {
        err << "ovrix-monitor: лог «" << QFileInfo(AOptions.Log).fileName() << "» не прочитан: "
            << (log.Error ? log.Error->Text() : QStringLiteral("в нём нет ни одной строки данных"))
            << Qt::endl;
        return 1;
    }
    // options.Plan is set here, because main calls this function only when it is.
    TTestRecord record = JudgeSavedLog(*AOptions.Plan, log, AOptions.Log);
    QString problem;
    // The summary goes to stdout only after the PDF is written, so a printed verdict always has
    // its record on disk.
    if (!TestRecordPdf::Write(record, AOptions.Report, &problem)) {
        err << "ovrix-monitor: протокол не записан: " << problem << Qt::endl;
        return 1;
    }
    out << record.SummaryText() << Qt::endl;
    if (log.Error)
        out << "Лог прочитан не до конца: " << log.Error->Text() << Qt::endl;
    // Lists every check the plan could not judge from the log alone, one line each, step title
    // first.
    for (const TStepResult& step : record.Steps)
        for (const TCheckResult& check : step.Checks)
            if (check.State == TCheckState::NotJudged)
                out << "Не оценено: " << step.Step.Title() << ": " << check.Name << " — "
                    << check.Note << Qt::endl;
    // A failed heater gives 3, which is kept separate from 1 (nothing written) and 2 (wrong call).
    return record.Passed ? 0 : 3;
}

} // namespace

int main(int argc, char* argv[]) {
    // The command line is checked before QApplication exists, so help, version and wrong calls
    // work without a display.
    const std::variant<TOptions, int> read = ReadCommandLine(TCommandLine::ArgumentsOf(argc, argv));
    if (const int* done = std::get_if<int>(&read))
        return *done;
    const TOptions& options = std::get<TOptions>(read);

    // argc is passed by reference to QApplication, which may take its own options (-style,
    // -platform) out of argc and argv.
    const std::unique_ptr<QApplication> app = MakeApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovrix Monitor"));
    QApplication::setApplicationVersion(QStringLiteral(OVRIX_VERSION));
    // Qt's own dialogs and buttons speak the program's language.
    QTranslator qtTexts;
    // The translator is a local in main, so it outlives the event loop that uses it.
    InstallRussianQtTexts(qtTexts);
    // Plan judging needs neither the window nor the demo heater, so it returns before either is
    // made.
    if (options.Plan)
        return JudgeLog(options);

    // Started before the window, so its port is already in the offered list.
    const std::unique_ptr<TDemoHeater> heater = options.Demo ? StartDemoHeater() : nullptr;
    QStringList offered = options.Ports;
    if (heater)
        offered << heater->PortPath();
    // Set before TFormMain is constructed, so the window's port list includes these paths.
    TConnectionSettings::SetOfferedPorts(offered);

    TFormMain window;
    // A port named on the command line is the one the engineer means to open.
    if (!options.Ports.isEmpty())
        window.ConnectionSettings()->SetCOMPort(options.Ports.first());
    // The demo heater's port replaces a --port choice, and the tiles view is chosen. An explicit
    // --view, applied next, still wins.
    if (heater) {
        window.ConnectionSettings()->SetCOMPort(heater->PortPath());
        window.SetDisplayMode(TDisplayMode::dmTiles);
    }
    if (options.View)
        window.SetDisplayMode(*options.View);
    // The report is made before show() and geometry, so the window is never displayed.
    if (!options.Report.isEmpty())
        return MakeReport(window, options);
    // Without a window manager to maximize it, the window takes the screen itself.
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    // A log opens on the charts page unless another page is asked for.
    if (!options.Log.isEmpty() && !window.OpenLog(options.Log))
        QTextStream(stderr) << window.ProgramStatusLabel()->text() << Qt::endl;
    // --watch switches to the benches page. A --page option, handled below, overrides this.
    if (!options.Watch.isEmpty()) {
        window.BenchesPage()->SetCaFile(options.MqttCa);
        window.BenchesPage()->Connect(options.Watch);
        window.ShowPage(TPage::Benches);
        // Three parts are guaranteed by the --heater check in ReadCommandLine.
        if (!options.Heater.isEmpty())
            window.BenchesPage()->ChooseWhenHeard(options.Heater[0], options.Heater[1],
                                                  options.Heater[2]);
    }
    if (options.Page)
        window.ShowPage(*options.Page);
    // Connecting comes after the log and page setup, so a failed log does not stop the live
    // session.
    if (options.Connect)
        window.Connect();
    // Only the virtual heater is started from the command line: a real one waits for a person.
    if (options.DemoStart && heater)
        if (TDataExchanger* link = window.Session().Exchanger())
            link->Start();

    if (!options.Screenshot.isEmpty()) {
        // AfterSeconds is at most 3600, so the product of 1000 stays within int.
        const int delayMs = static_cast<int>(options.AfterSeconds * 1000);
        // The file name is captured by copy and the window by reference. The window lives until
        // exec returns, and the timer is owned by the window.
        QTimer::singleShot(delayMs, &window,
                           [&window, file = options.Screenshot] { SaveScreenshot(window, file); });
    }
    // Returns 0 when the window is closed, or the code SaveScreenshot passed to exit.
    return QApplication::exec();
}
