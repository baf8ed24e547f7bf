/*
 * Runs the three built programs as child processes with every display setting taken away, and
 * checks their exit code, standard output and standard error exactly. RunWithoutDisplay starts a
 * program, waits up to 30 s and gathers the results into a TRun. The first test walks a table of
 * wrong calls, each expecting one error line plus the program's usage hint. It then asks each
 * program for --version, --help and -h. The second test looks for fixed fragments of each help
 * text and checks that the simulator's help has no Cyrillic at all.
 */
#include "OvrixVersion.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The result of one run; Exit stays -1 when the program timed out or did not end normally, so such
// a run never matches an expected exit code.
struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

// Runs APROGRAM as over SSH or in a container: no display, no platform chosen.
TRun RunWithoutDisplay(const QString& AProgram, const QStringList& AArguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that a platform set in the test runner's environment cannot steer the program to
    // offscreen and hide the no-display case.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An empty DISPLAY overrides any inherited value; with the two removals above, Qt has no
    // platform to open, which the monitor's exit-1 case depends on.
    environment.insert(QStringLiteral("DISPLAY"), QString());
    program.setProcessEnvironment(environment);
    program.start(AProgram, AArguments);
    TRun run;
    // A program that hangs is killed and reaped, and the run comes back with Exit -1 and empty
    // texts, so the test fails on the exit code instead of blocking.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    // A crash gives -1 whatever exitCode reports, so a crash is never taken for a wanted code.
    run.Exit = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    // Both streams are read only after the program has ended, so all their buffered output is
    // already there.
    run.Out = QString::fromUtf8(program.readAllStandardOutput());
    run.Err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// Paths of the programs under test, supplied by the build as macros.
const QString Monitor = QStringLiteral(OVRIX_MONITOR);
const QString Record = QStringLiteral(OVRIX_RECORD);
const QString Sim = QStringLiteral(HEATER_SIM);

// The exact line --version must print; for "heater-sim" it is "heater-sim " + OVRIX_VERSION + "
// (Qt " + the running Qt's version + ")\n", so all three programs share one version number.
QString VersionLine(const char* AProgram) {
    return QStringLiteral("%1 %2 (Qt %3)\n")
        .arg(QString::fromUtf8(AProgram), QStringLiteral(OVRIX_VERSION),
             QString::fromLatin1(qVersion()));
}

// Each wrong call's standard error ends with its program's hint, so the cases below append these.
const QString MonitorHint = QStringLiteral(
    "Использование: ovrix-monitor [параметры] [ЛОГ]; подробнее: ovrix-monitor --help\n");
const QString RecordHint =
    QStringLiteral("Использование: ovrix-record [параметры]; подробнее: ovrix-record --help\n");
const QString SimHint = QStringLiteral("Usage: heater-sim [options]; more: heater-sim --help\n");
} // namespace

// Each program reads its command line before it needs a display: help and version anywhere, a
// wrong call told in one line with the usage hint and exit code 2.
TEST(CommandLine, HelpVersionAndWrongCallsWithoutADisplay) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A regular file, so blocker + "/x.png" names a file inside a "folder" that is a file, which
    // is how the --screenshot case gets a folder it cannot write to.
    const QString blocker = folder.filePath(QStringLiteral("file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Program, arguments, expected exit code and expected standard error of one wrong call.
    struct TCase {
        QString Program;
        QStringList Arguments;
        int Exit;
        QString Err; // the whole standard error
    };
    // Every wrong call exits 2. The single exit-1 case is the monitor with no arguments: its
    // command line is fine, so it gets as far as opening a display and fails there without a usage
    // hint.
    const TCase cases[] = {
        {Monitor,
         {"--watch", "http://broker"},
         2,
         "ovrix-monitor: --watch: «http://broker»: схема должна быть mqtt:// или mqtts://\n" +
             MonitorHint},
        {Monitor,
         {"--heater", "plant/b1/115_1"},
         2,
         "ovrix-monitor: --heater: действует только с --watch\n" + MonitorHint},
        {Monitor,
         {"--watch", "mqtt://broker", "--heater", "plant/b1"},
         2,
         "ovrix-monitor: --heater: нужно ПЛОЩАДКА/СТЕНД/НОМЕР, без «+», «#» и пустых частей\n" +
             MonitorHint},
        {Monitor,
         {"--page", "bogus"},
         2,
         "ovrix-monitor: --page: «bogus» не подходит; допустимо: main, trends, benches, "
         "settings, about\n" +
             MonitorHint},
        {Monitor,
         {"--view", "cards"},
         2,
         "ovrix-monitor: --view: «cards» не подходит; допустимо: tiles, journal\n" + MonitorHint},
        {Monitor,
         {"--screenshot", "x.png", "--after", "abc"},
         2,
         "ovrix-monitor: --after: «abc» не подходит; допустимо: число от 0 до 3600\n" +
             MonitorHint},
        {Monitor,
         {"--screenshot", "x.png", "--after", "-1"},
         2,
         "ovrix-monitor: --after: «-1» не подходит; допустимо: число от 0 до 3600\n" + MonitorHint},
        {Monitor,
         {"--screenshot", blocker + "/x.png"},
         2,
         "ovrix-monitor: --screenshot: в папку «" + blocker +
             "» нельзя записать; допустимо: файл в существующей папке, доступной для записи\n" +
             MonitorHint},
        {Monitor,
         {"first.txt", "second.txt"},
         2,
         "ovrix-monitor: лишний аргумент «second.txt»: можно указать только один ЛОГ\n" +
             MonitorHint},
        {Monitor,
         {"--open-log", "a.txt", "b.txt"},
         2,
         "ovrix-monitor: лишний аргумент «b.txt»: лог уже указан в --open-log\n" + MonitorHint},
        {Monitor, {"--bogus"}, 2, "ovrix-monitor: неизвестный параметр «--bogus»\n" + MonitorHint},
        {Monitor,
         {"--page"},
         2,
         "ovrix-monitor: --page: нужно значение <страница>\n" + MonitorHint},
        {Monitor,
         {"--connect=yes"},
         2,
         "ovrix-monitor: --connect: параметр без значения\n" + MonitorHint},
        {Monitor,
         {},
         1,
         "ovrix-monitor: не удалось открыть дисплей; запустите программу на рабочем столе, через "
         "xvfb-run или с QT_QPA_PLATFORM=offscreen\n"},
        {Record,
         {"--port", "/dev/ttyUSB0", "--seconds", "abc"},
         2,
         "ovrix-record: --seconds: «abc» не подходит; допустимо: число от 0.001 до 10000000\n" +
             RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0", "--rate", "0"},
         2,
         "ovrix-record: --rate: «0» не подходит; допустимо: целое число от 1 до 4000000\n" +
             RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0@fast"},
         2,
         "ovrix-record: --port: «/dev/ttyUSB0@fast» не подходит; допустимо: ПОРТ или "
         "ПОРТ@СКОРОСТЬ, скорость — целое число больше нуля\n" +
             RecordHint},
        {Record, {}, 2, "ovrix-record: укажите хотя бы один --port\n" + RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0", "stray"},
         2,
         "ovrix-record: лишний аргумент «stray»: программа не принимает аргументов\n" + RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0", "--mqtt", "mqtt://broker", "--site", "a/b"},
         2,
         "ovrix-record: --site: «a/b» не подходит; допустимо: непустое имя без «/», «+», «#» и "
         "управляющих символов\n" +
             RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0", "--mqtt", "http://broker"},
         2,
         "ovrix-record: --mqtt: «http://broker»: схема должна быть mqtt:// или mqtts://\n" +
             RecordHint},
        {Record,
         {"--port", "/dev/ttyUSB0", "--bench", "b1"},
         2,
         "ovrix-record: --bench: действует только с --mqtt\n" + RecordHint},
        {Sim,
         {"--noise", "2"},
         2,
         "heater-sim: --noise: '2' is not allowed; use a number from 0 to 1\n" + SimHint},
        {Sim,
         {"--period", "abc"},
         2,
         "heater-sim: --period: 'abc' is not allowed; use a whole number from 1 to 60000\n" +
             SimHint},
        {Sim,
         {"--product", "40qz"},
         2,
         "heater-sim: --product: '40qz' is not allowed; use one of: 30qz, 35qz, 30qz-pic, "
         "ventar-2r\n" +
             SimHint},
        {Sim,
         {"--rates", "9600,x"},
         2,
         "heater-sim: --rates: 'x' is not allowed; use whole numbers from 1 to 4000000 joined by "
         "commas\n" +
             SimHint},
        {Sim, {"-x"}, 2, "heater-sim: unknown option '-x'\n" + SimHint},
    };
    for (const TCase& c : cases) {
        // Only for the failure trace; QFileInfo drops the directory, so a case reads like
        // "ovrix-monitor --page bogus".
        const QString call = QFileInfo(c.Program).fileName() + u' ' + c.Arguments.join(u' ');
        SCOPED_TRACE(call.toStdString());
        const TRun run = RunWithoutDisplay(c.Program, c.Arguments);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_EQ(run.Err, c.Err);
        // Standard output stays empty on a wrong call; everything goes to standard error.
        EXPECT_EQ(run.Out, QString());
    }

    // Each program's path with the name its version line must start with.
    for (const auto& [program, name] :
         {std::pair{Monitor, "ovrix-monitor"}, std::pair{Record, "ovrix-record"},
          std::pair{Sim, "heater-sim"}}) {
        SCOPED_TRACE(name);
        const TRun version = RunWithoutDisplay(program, {"--version"});
        EXPECT_EQ(version.Exit, 0);
        EXPECT_EQ(version.Out, VersionLine(name));
        EXPECT_EQ(version.Err, QString());
        // Both spellings of help must behave the same way.
        for (const char* help : {"--help", "-h"}) {
            const TRun run = RunWithoutDisplay(program, {help});
            EXPECT_EQ(run.Exit, 0);
            EXPECT_EQ(run.Err, QString());
            // Help must at least mention --version; the whole text is printed on failure.
            EXPECT_TRUE(run.Out.contains("--version")) << run.Out.toStdString();
            // No help line may exceed 80 characters; QString::size counts UTF-16 units, so each
            // Cyrillic letter counts as one.
            for (const QString& line : run.Out.split(u'\n'))
                EXPECT_LE(line.size(), 80) << line.toStdString();
        }
    }
}

// The engineers' programs explain themselves in Russian, exit codes included; the developers'
// heater in English throughout.
TEST(CommandLine, HelpSpeaksTheLanguageOfItsAudience) {
    // The fragment that ends in "с\nQT_QPA_PLATFORM=offscreen." also pins where the help wraps
    // that sentence.
    const TRun monitor = RunWithoutDisplay(Monitor, {"--help"});
    for (const char* text :
         {"Использование: ovrix-monitor [параметры] [ЛОГ]\n", "Параметры:\n", "Аргументы:\n",
          "  -h, --help                  Показать эту справку и выйти.\n",
          "      --open-log <файл>", "xvfb-run или с\nQT_QPA_PLATFORM=offscreen.\n",
          "Коды завершения:\n  0  окно закрыто, снимок или отчёт записан;\n"})
        EXPECT_TRUE(monitor.Out.contains(QString::fromUtf8(text))) << text;
    const TRun record = RunWithoutDisplay(Record, {"--help"});
    for (const char* text :
         {"Использование: ovrix-record [параметры]\n",
          "  ПОРТ: N rows in ФАЙЛ[, ФАЙЛ…]; reconnects N; last error: ТЕКСТ\n",
          "Коды завершения:\n  0  каждый порт записал строки в свой файл (с --plan: и каждое "
          "изделие прошло\n     план);\n  1  порт не открылся, изделие не прислало данных или "
          "файл не удалось записать;\n  2  неверные параметры командной строки или план, который "
          "нельзя выполнить;\n  3  с --plan: хотя бы одно изделие не прошло испытание.\n",
          "«; verdict PASS» или «; verdict FAIL (первая\nнеудачная проверка)»",
          "« (2)», « (3)»"})
        EXPECT_TRUE(record.Out.contains(QString::fromUtf8(text))) << text;
    // The simulator is for developers, so its help is checked for English fragments only.
    const TRun sim = RunWithoutDisplay(Sim, {"--help"});
    for (const char* text : {"Usage: heater-sim [options]\n", "Options:\n",
                             "  -h, --help                  Show this help and exit.\n",
                             "  -p, --port <path>", "Products:\n  30qz        30QZ"})
        EXPECT_TRUE(sim.Out.contains(QString::fromUtf8(text))) << text;
    // The Unicode Cyrillic block U+0400 to U+04FF; static, so it is compiled once.
    static const QRegularExpression Cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    EXPECT_FALSE(sim.Out.contains(Cyrillic)) << sim.Out.toStdString();
}
