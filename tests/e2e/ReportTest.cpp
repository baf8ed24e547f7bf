#include "ErrorCodesDevice.h"
#include "LinkTestSupport.h"
#include "LogReader.h"
#include "OvrixVersion.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
struct TRun {
    int Exit = -1;
    QString Err;
};

// ovrix-monitor with AArguments on the offscreen platform, in a home of its own.
TRun Monitor(const QTemporaryDir& AHome, const QStringList& AArguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", AHome.path());
    environment.insert("XDG_CONFIG_HOME", AHome.filePath("config"));
    environment.insert("XDG_DATA_HOME", AHome.filePath("data"));
    environment.insert("XDG_RUNTIME_DIR", AHome.path());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(AHome.path());
    program.start(QStringLiteral(OVRIX_MONITOR), AArguments);
    TRun run;
    // Waited for with the event loop running: a virtual heater of this process answers it.
    if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000))
        return run;
    run.Exit = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.Err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// A log as the program writes one, with the rows given ("stage;flame;fault;liquid", and the
// operating time after them when it matters; 100 s when not).
QString WriteLog(const QTemporaryDir& AFolder, const QString& AName, const QStringList& ARows,
                 const QString& AExtra = {}) {
    QStringList lines = {"\xEF\xBB\xBF// Стенд 3, после замены свечи",
                         "Ovrix Monitor",
                         "",
                         "Name: 30QZ",
                         "Version:  :22.3.5.7. Date: 14.11.2026",
                         "SerialNumber: 115.7001",
                         "",
                         TLogReader::DeviceHeader().join(u';')};
    for (const QString& row : ARows) {
        const QStringList v = row.split(u';');
        lines << QStringLiteral("Работа;%1;1;%6;100;0;0;0;0;40;40;0;0;0;0;0;%4;%5;21;24.2;%2;%3")
                     .arg(v[0], v[1], v[2], v[3], QString::number(v[3].toInt() + 4),
                          v.size() > 4 ? v[4] : QStringLiteral("100"));
    }
    QFile file(AFolder.filePath(AName));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join("\r\n") + "\r\n" + AExtra).toUtf8());
    return file.fileName();
}

// The PDF's text with every blank removed: table cells wrap where they like.
QString PdfText(const QString& AFile) {
    QProcess reader;
    reader.start("pdftotext", {AFile, "-"});
    EXPECT_TRUE(reader.waitForFinished(30000));
    return QString::fromUtf8(reader.readAllStandardOutput()).remove(QRegularExpression("\\s"));
}

// Whether AText holds AWhat, blanks aside and read across page breaks (without the footers).
bool Contains(const QString& AText, const QString& AWhat) {
    static const QRegularExpression footer("OvrixMonitor[^·]*·Страница\\d+из\\d+");
    return QString(AText).remove(footer).contains(QString(AWhat).remove(QRegularExpression("\\s")));
}
} // namespace

// A saved log's report, written from the command line without a window: the heater, the run's
// length, each fault with its catalogue texts, the temperature extremes; what a log cannot tell
// is said to be missing rather than made up.
TEST(Report, OfASavedLogFromTheCommandLine) {
    QTemporaryDir home;
    const QString log = WriteLog(
        home, "2026-12-13 10-00-00 [115_7001].txt",
        {"0;0;0;-12", "2;0;0;10", "3;1;0;85", "3;1;0;80", "4;0;14;70", "4;0;14;60", "0;0;3;50"});
    const QString pdf = home.filePath("reports/december/report.pdf");
    const TRun run = Monitor(home, {"--open-log", log, "--report", pdf});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    ASSERT_TRUE(QFile::exists(pdf)) << "the missing folders are made";
    const QString text = PdfText(pdf);
    for (const QString& expected :
         {QString("Изделие30QZ"), QString("ВерсияПО22.3.5.7"), QString("Серийныйномер115.7001"),
          QString("Длительность00:00:07"), QString("Начало13.12.202610:00:00"),
          QString("Температуражидкости,°C-1249,085"), QString("Стенд3,послезаменысвечи"),
          QString("Выходыизработыпонеисправности1")})
        EXPECT_TRUE(Contains(text, expected)) << expected.toStdString();
    for (const int code : {14, 3}) {
        const TErrorInfo info = GetErrorInfo(code);
        EXPECT_TRUE(Contains(text, QStringLiteral("Код %1: ").arg(code) + info.Description))
            << code << " " << info.Description.toStdString();
        EXPECT_TRUE(Contains(text, "Устранение: " + info.Solution)) << code;
    }
    EXPECT_TRUE(Contains(text, "в лог не записываются: в отчёте по логу их нет"));
    EXPECT_FALSE(Contains(text, "Общее время работы")) << "a counter the log does not hold";
    EXPECT_TRUE(text.contains(QStringLiteral("OvrixMonitor" OVRIX_VERSION "·Страница1из")))
        << "the footer";
}

// What a saved log's rows show of the session, in order, a row of the report each: the heater
// restarted (its operating time went back), seconds missing, a fault appearing and clearing;
// and that a log cannot tell commands and link losses.
TEST(Report, OfASavedLogTellsTheRestartsGapsAndFaultsItsRowsShow) {
    QTemporaryDir home;
    const QString log = WriteLog(home, "2026-12-13 10-00-00 [115_7001].txt",
                                 {"3;1;0;60;55", "3;1;0;61;56", "0;0;0;20;4", "0;0;0;20;5",
                                  "0;0;0;20;15", "4;0;14;20;16", "0;0;0;20;17"});
    const QString pdf = home.filePath("log.pdf");
    const TRun run = Monitor(home, {"--open-log", log, "--report", pdf});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QString text =
        QString(PdfText(pdf)).remove(QRegularExpression("OvrixMonitor[^·]*·Страница\\d+из\\d+"));
    const QString events[] = {
        "Командыипотерисвязилогнехранит:понемуихнеузнать.",
        "13.12.202610:00:02Изделиеперезапущеновремяработы56с→4с",
        "13.12.202610:00:04Пропусквданныхвремяработы5с→15с:нетданныхза9с",
        "13.12.202610:00:05Неисправностькод14:" +
            GetErrorInfo(14).Description.remove(QRegularExpression("\\s")),
        "13.12.202610:00:06Неисправностьснятакод14",
    };
    qsizetype from = 0;
    for (const QString& event : events) {
        const qsizetype at = text.indexOf(event, from);
        EXPECT_GE(at, from) << event.toStdString() << "\n" << text.toStdString();
        from = std::max(from, at);
    }
}

TEST(Report, ALogThatIsNoneGivesNoPdfAndOneThatStopsSaysWhere) {
    QTemporaryDir home;
    QFile notes(home.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list\r\n");
    notes.close();
    const QString none = home.filePath("none.pdf");
    const TRun refused = Monitor(home, {"--open-log", notes.fileName(), "--report", none});
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_EQ(refused.Err, "ovrix-monitor: лог «notes.txt» не прочитан: строка 2: файл обрывается "
                           "после заголовка\n")
        << refused.Err.toStdString();
    EXPECT_FALSE(QFile::exists(none));

    const QString broken = WriteLog(home, "2026-12-13 11-00-00 [115_7001].txt",
                                    {"0;0;0;20", "3;1;0;40"}, "this is no row\r\n");
    const QString pdf = home.filePath("broken.pdf");
    const TRun run = Monitor(home, {broken, "--report", pdf});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(Contains(text, "Лог прочитан не до конца: строка 11")) << text.toStdString();
    EXPECT_TRUE(Contains(text, "Длительность00:00:02"));
}

// A live session's report from the command line: after the seconds asked for, with the heater's
// counters; a version the heater did not tell is not in it.
TEST(Report, OfALiveSessionFromTheCommandLine) {
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    QTemporaryDir home;
    const QString pdf = home.filePath("live.pdf");
    const TRun run =
        Monitor(home, {"--port", heater.Path(), "--connect", "--after", "12", "--report", pdf});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QString text = PdfText(pdf);
    for (const char* expected : {"Изделие30QZ", "Серийныйномер115.1234567", "Общеевремяработы",
                                 "Срывыпламени", "Графикисеанса"})
        EXPECT_TRUE(Contains(text, QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(Contains(text, "Версия ядра")) << "this heater has no core version to tell";
    EXPECT_FALSE(Contains(text, "Данных от изделия за сеанс не было"));
}
