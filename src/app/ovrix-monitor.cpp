// Ovrix Monitor: the diagnostics window for fuel-fired heaters.
#include "HeaterSimulator.h"
#include "Main.h"
#include "QtTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

struct TOptions {
    bool Demo = false;
    QStringList Ports;
    QString Screenshot;
    QString Page;
    double AfterSeconds = 0;
    bool Connect = false;
    bool DemoStart = false;
    QString Log;
    std::optional<TDisplayMode> View;
};

// Says what is wrong with the command line and ends the program as a bad call.
[[noreturn]] void Fail(const QString& AMessage) {
    QTextStream(stderr) << "ovrix-monitor: " << AMessage << Qt::endl;
    std::exit(2);
}

// "--open" alone opens the selected port, as it always did; "--open FILE" opens a saved log, as
// engineers expect of a program that opens files. The program takes no other bare argument, so
// one after "--open" can only be the file.
QStringList ResolveOpen(QStringList AArguments) {
    for (qsizetype i = 1; i < AArguments.size(); ++i) {
        if (AArguments[i].startsWith(QLatin1String("--open="))) {
            AArguments[i].replace(0, 6, QStringLiteral("--open-log"));
        } else if (AArguments[i] == QLatin1String("--open") && i + 1 < AArguments.size() &&
                   !AArguments[i + 1].startsWith(u'-')) {
            AArguments[i] = QStringLiteral("--open-log");
        }
    }
    return AArguments;
}

TOptions ParseOptions(const QApplication& AApp) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Diagnostics of fuel-fired heaters over a serial port."));
    parser.addHelpOption();
    const QCommandLineOption demo(
        "demo", "Start a virtual heater too and pick its port, so that \"Открыть\" shows it live.");
    const QCommandLineOption port("port",
                                  "Offer PATH in the port list even where the system does not "
                                  "list it (repeatable); the first is selected.",
                                  "path");
    const QCommandLineOption screenshot(
        "screenshot", "Save a picture of the whole window to FILE and quit.", "file");
    const QCommandLineOption page("page", "Page to show first: main, trends, settings or about.",
                                  "page");
    const QCommandLineOption after(
        "after", "With --screenshot: seconds to wait before the picture (default: first paint).",
        "seconds", "0");
    const QCommandLineOption connect("connect", "Open the selected port at start.");
    const QCommandLineOption openLog(
        "open-log",
        "Show the saved log FILE on the charts page and in the journal, without a device.", "file");
    const QCommandLineOption open(
        "open", "Followed by a file: the same as --open-log FILE; alone: the same as --connect.");
    const QCommandLineOption demoStart(
        "demo-start", "With --demo and --connect: start the virtual heater, to see a start-up.");
    const QCommandLineOption view("view", "The main page's view at start: tiles or journal.",
                                  "view");
    parser.addOptions(
        {demo, port, screenshot, page, after, connect, openLog, open, demoStart, view});
    parser.process(ResolveOpen(AApp.arguments()));

    TOptions options;
    options.Demo = parser.isSet(demo);
    options.Ports = parser.values(port);
    options.Screenshot = parser.value(screenshot);
    options.Page = parser.value(page);
    options.AfterSeconds = parser.value(after).toDouble();
    options.Connect = parser.isSet(connect) || parser.isSet(open);
    options.Log = parser.value(openLog);
    options.DemoStart = parser.isSet(demoStart);
    if (parser.isSet(view)) {
        const QString name = parser.value(view);
        if (name == QLatin1String("tiles"))
            options.View = TDisplayMode::dmTiles;
        else if (name == QLatin1String("journal"))
            options.View = TDisplayMode::dmJournal;
        else
            Fail(QStringLiteral("--view: \"%1\" is not a view; use tiles or journal").arg(name));
    }
    return options;
}

TPage PageNamed(const QString& APage) {
    if (APage == QLatin1String("main"))
        return TPage::Main;
    if (APage == QLatin1String("trends"))
        return TPage::Trends;
    if (APage == QLatin1String("about"))
        return TPage::About;
    return TPage::Settings;
}

// Saves a grab of the window to AFile and ends the program: 0 when written, 1 otherwise.
void SaveScreenshot(TFormMain& AWindow, const QString& AFile) {
    const bool written = AWindow.grab().save(AFile, "PNG");
    if (!written)
        QTextStream(stderr) << "Cannot write the screenshot to " << AFile << Qt::endl;
    QCoreApplication::exit(written ? 0 : 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovrix Monitor"));
    // Qt's own dialogs and buttons speak the program's language.
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);
    const TOptions options = ParseOptions(app);

    std::unique_ptr<THeaterSimulator> heater;
    QStringList offered = options.Ports;
    if (options.Demo) {
        THeaterSimOptions heaterOptions;
        heaterOptions.PortLink = QDir::temp().filePath(
            QStringLiteral("ovrix-demo-heater-%1").arg(QCoreApplication::applicationPid()));
        heater = std::make_unique<THeaterSimulator>(heaterOptions);
        QString error;
        if (heater->Start(&error)) {
            offered << heater->PortPath();
        } else {
            QTextStream(stderr) << "The virtual heater did not start: " << error << Qt::endl;
            heater.reset();
        }
    }
    TConnectionSettings::SetOfferedPorts(offered);

    TFormMain window;
    // A port named on the command line is the one the engineer means to open.
    if (!options.Ports.isEmpty())
        window.ConnectionSettings()->SetCOMPort(options.Ports.first());
    if (heater) {
        window.ConnectionSettings()->SetCOMPort(heater->PortPath());
        window.SetDisplayMode(TDisplayMode::dmTiles);
    }
    if (options.View)
        window.SetDisplayMode(*options.View);
    // Without a window manager to maximize it, the window takes the screen itself.
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    // A log opens on the charts page unless another page is asked for.
    if (!options.Log.isEmpty() && !window.OpenLog(options.Log))
        QTextStream(stderr) << window.ProgramStatusLabel()->text() << Qt::endl;
    if (!options.Page.isEmpty())
        window.ShowPage(PageNamed(options.Page));
    if (options.Connect)
        window.Connect();
    // Only the virtual heater is started from the command line: a real one waits for a person.
    if (options.DemoStart && heater)
        if (TDataExchanger* link = window.Session().Exchanger())
            link->Start();

    if (!options.Screenshot.isEmpty()) {
        const int delayMs = static_cast<int>(options.AfterSeconds * 1000);
        QTimer::singleShot(delayMs, &window,
                           [&window, file = options.Screenshot] { SaveScreenshot(window, file); });
    }
    return app.exec();
}
