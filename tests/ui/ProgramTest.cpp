/*
 * Runs the built monitor program as a child process on the offscreen platform with a throwaway
 * home, and checks its command line from outside: exit codes, messages on standard error, the
 * screenshots it writes and its help text. ProgramEnvironment builds the environment for each run.
 * RunProgram starts the binary named by OVRIX_MONITOR in a given working folder, waits for it,
 * captures standard error and returns the exit code. One test calls TConnectionSettings in-process
 * instead: it swaps the port source and the offered ports for its own and puts both back
 * afterwards.
 */
#include "ConnectionSettings.h"
#include "JournalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {
// The program's environment, offscreen, with a home of its own in AHome: what it keeps for the
// user (settings, recovery copies, logs) stays out of the real home.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& AHome) {
    // Starting from the system environment keeps the variables the binary needs to start; only the
    // inserted keys are overridden.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", AHome.path());
    // Each XDG variable gets its own folder under AHome, e.g. XDG_CONFIG_HOME becomes AHome.path()
    // + "/.config". The folders are created first so that the program finds them existing.
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},   {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_DOCUMENTS_DIR", "/Documents"}};
    for (const auto& [name, folder] : folders) {
        const QString path = AHome.path() + folder;
        QDir().mkpath(path);
        environment.insert(name, path);
    }
    // The XDG base directory rules expect the runtime folder to belong to the user alone, and Qt
    // warns when it does not, so the folder is narrowed to the owner.
    QFile::setPermissions(AHome.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

// Runs the program offscreen in AFolder with AArguments; its exit code, or -1 when it hung.
int RunProgram(const QString& AFolder, const QStringList& AArguments, QString* AErrors) {
    QProcess program;
    // The home lives only as long as this call; QTemporaryDir removes it on return, once the
    // program has finished or been killed.
    const QTemporaryDir home;
    program.setProcessEnvironment(ProgramEnvironment(home));
    program.setWorkingDirectory(AFolder);
    program.start(QStringLiteral(OVRIX_MONITOR), AArguments);
    // A run gets 60000 ms. A hung program is killed, -1 is returned, and AErrors is left as it
    // was.
    if (!program.waitForFinished(60000)) {
        program.kill();
        return -1;
    }
    *AErrors = QString::fromLocal8Bit(program.readAllStandardError());
    // A crash also yields -1, so -1 does not tell a hang from a crash.
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}
} // namespace

// --demo needs no device. The screenshot must be at least 1280×720, and no settings file may
// appear in the working folder the program started in.
TEST(Program, DemoOpensTheVirtualHeaterAndTakesAScreenshot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("main.png");
    QString errors;
    ASSERT_EQ(RunProgram(folder.path(),
                         {"--demo", "--page", "main", "--open", "--screenshot", file}, &errors),
              0)
        << errors.toStdString();
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 1280);
    EXPECT_GE(shot.height(), 720);
    EXPECT_FALSE(QFile::exists(folder.filePath("connection_settings.ini")))
        << "a demo does not write the user's settings";
}

// "--open FILE" opens a log, "--open" alone still opens the port, and --help tells both apart.
TEST(Program, OpensASavedLogGivenOnTheCommandLine) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each of the 600 rows has 22 semicolon-separated fields. The row index fills fields 4 and 5,
    // and field 17 rises by one every 20 rows: 40 at row 0, 69 at row 599 (599 / 20 = 29).
    QStringList lines = {"Ovrix Monitor", "", "Name: 30QZ", "SerialNumber: 115.1234567", LogHeader};
    for (int row = 0; row < 600; ++row)
        lines << QStringLiteral("Работа;3;10;%1;%1;1;1;0;0;90;88;0;1;1;0;650;%2;70;35;24,1;1;0")
                     .arg(row)
                     .arg(40 + row / 20);
    const QString log = folder.filePath("2024-03-05 14-07-09 [115_1234567].txt");
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LogFileBytes(lines));
    }
    // The three spellings of the option must each open the log and yield a screenshot.
    for (const QStringList& arguments : {QStringList{"--open", log}, QStringList{"--open-log", log},
                                         QStringList{"--open=" + log}}) {
        const QString file = folder.filePath("trends.png");
        // Removing the picture first keeps a screenshot left by the previous spelling from passing
        // the check.
        QFile::remove(file);
        QString errors;
        ASSERT_EQ(RunProgram(folder.path(), arguments + QStringList{"--screenshot", file}, &errors),
                  0)
            << arguments.join(' ').toStdString() << errors.toStdString();
        EXPECT_FALSE(QImage(file).isNull()) << arguments.join(' ').toStdString();
        // Standard error must carry no log-failure message for a log that exists.
        EXPECT_FALSE(errors.contains("лог")) << errors.toStdString();
    }
    QString errors;
    // A missing log does not end the program: it exits with 0 and reports the failure on standard
    // error.
    EXPECT_EQ(RunProgram(folder.path(),
                         {"--open", "нет такого.txt", "--screenshot", folder.filePath("x.png")},
                         &errors),
              0);
    EXPECT_TRUE(errors.contains("❌ Не удалось открыть лог «нет такого.txt»: файл не найден\n"))
        << errors.toStdString();

    // --help is run directly because RunProgram keeps only standard error, and the help text comes
    // on standard output.
    QProcess help;
    const QTemporaryDir home;
    help.setProcessEnvironment(ProgramEnvironment(home));
    help.start(QStringLiteral(OVRIX_MONITOR), {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    // "--open " with its trailing space tells the bare option apart from "--open-log".
    for (const char* option : {"--open-log <файл>", "--connect", "--open ", "trends", "ЛОГ"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(option))) << option;
}

// A log given as the one bare argument opens as with --open-log: a file manager's "open with".
TEST(Program, OpensALogGivenAsItsArgument) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString errors;
    // The bare argument fails with the same message that --open gives.
    EXPECT_EQ(RunProgram(folder.path(),
                         {"нет такого.txt", "--screenshot", folder.filePath("x.png")}, &errors),
              0);
    EXPECT_TRUE(errors.contains("❌ Не удалось открыть лог «нет такого.txt»: файл не найден\n"))
        << errors.toStdString();
}

// A folder that takes no file is refused before the window opens; a picture that still cannot be
// written ends the program with 1.
TEST(Program, ScreenshotThatCannotBeWrittenFails) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString errors;
    // A missing folder is refused with exit 2, and the message begins with the program's name.
    EXPECT_EQ(RunProgram(folder.path(),
                         {"--screenshot", folder.filePath("no-such-folder/shot.png")}, &errors),
              2);
    EXPECT_TRUE(errors.startsWith("ovrix-monitor: --screenshot: в папку «" +
                                  folder.filePath("no-such-folder") + "» нельзя записать"))
        << errors.toStdString();
    // A folder named shot.png passes the folder check, since its parent can be written, but the
    // picture cannot be written over a directory, so the program ends with 1.
    ASSERT_TRUE(QDir(folder.path()).mkdir("shot.png"));
    EXPECT_EQ(RunProgram(folder.path(), {"--screenshot", folder.filePath("shot.png")}, &errors), 1);
    EXPECT_TRUE(errors.contains("ovrix-monitor: не удалось записать снимок окна в " +
                                folder.filePath("shot.png") + "\n"))
        << errors.toStdString();
}

TEST(Program, OfferedPortsJoinTheListInItsOrder) {
    // SetPortSourceForTests returns the source it replaced, which is put back at the end. Here the
    // system's ports are fixed to ttyS10 and ttyS2.
    const auto previousSource = TConnectionSettings::SetPortSourceForTests([] {
        return QStringList{"ttyS10", "ttyS2"};
    });
    const QStringList previous =
        TConnectionSettings::SetOfferedPorts({"/dev/serial/by-id/usb-adapter-port0", "ttyS2"});
    // The offered ports come first, in their own order. A system port already offered is not
    // repeated, so ttyS2 appears once, and ttyS10 follows.
    EXPECT_EQ(TConnectionSettings::GetAvailableCOMPorts(),
              QStringList({"/dev/serial/by-id/usb-adapter-port0", "ttyS2", "ttyS10"}));
    TConnectionSettings::SetOfferedPorts(previous);
    TConnectionSettings::SetPortSourceForTests(previousSource);
}

// --view picks the main page's view at start, as the settings switch does; anything else is a
// bad call.
TEST(Program, ViewIsChosenOnTheCommandLine) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct TCase {
        const char* View;
        int Exit;
        const char* Said;
    };
    // An empty Said means that no message is checked. An unknown view ends the program with 2.
    const TCase cases[] = {
        {"tiles", 0, ""},
        {"journal", 0, ""},
        {"cards", 2, "ovrix-monitor: --view: «cards» не подходит; допустимо: tiles, journal\n"},
    };
    for (const TCase& c : cases) {
        QString errors;
        EXPECT_EQ(RunProgram(folder.path(),
                             {"--view", c.View, "--page", "main", "--screenshot",
                              folder.filePath("shot.png")},
                             &errors),
                  c.Exit)
            << c.View;
        // The test looks only at the first character, so an empty Said skips the message check.
        if (*c.Said) {
            EXPECT_TRUE(errors.startsWith(QString::fromUtf8(c.Said))) << errors.toStdString();
        }
    }
}
