#include "ConnectionSettings.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Runs the program offscreen in AFolder with AArguments; its exit code, or -1 when it hung.
int RunProgram(const QString& AFolder, const QStringList& AArguments, QString* AErrors) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(AFolder);
    program.start(QStringLiteral(OVRIX_MONITOR), AArguments);
    if (!program.waitForFinished(60000)) {
        program.kill();
        return -1;
    }
    *AErrors = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}
} // namespace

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

TEST(Program, ScreenshotThatCannotBeWrittenFails) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString errors;
    EXPECT_EQ(RunProgram(folder.path(),
                         {"--screenshot", folder.filePath("no-such-folder/shot.png")}, &errors),
              1);
    EXPECT_TRUE(errors.contains("Cannot write the screenshot to ")) << errors.toStdString();
}

TEST(Program, OfferedPortsJoinTheListInItsOrder) {
    const auto previousSource = TConnectionSettings::SetPortSourceForTests([] {
        return QStringList{"ttyS10", "ttyS2"};
    });
    const QStringList previous =
        TConnectionSettings::SetOfferedPorts({"/dev/serial/by-id/usb-adapter-port0", "ttyS2"});
    EXPECT_EQ(TConnectionSettings::GetAvailableCOMPorts(),
              QStringList({"/dev/serial/by-id/usb-adapter-port0", "ttyS2", "ttyS10"}));
    TConnectionSettings::SetOfferedPorts(previous);
    TConnectionSettings::SetPortSourceForTests(previousSource);
}
