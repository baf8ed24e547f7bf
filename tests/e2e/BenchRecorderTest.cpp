#include "LinkTestSupport.h"
#include "LogNames.h"
#include "LogReader.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {
// A bench of virtual heaters in this process and the recorder as a program of its own, at the
// real intervals of the request cycle.
class BenchRecorder : public testing::Test {
protected:
    TSimulatedPort& AddHeater(int AId, THeaterSimOptions AOptions = {}) {
        AOptions.Id = AId;
        auto& heater = FHeaters.emplace_back(std::make_unique<TSimulatedPort>(AOptions));
        EXPECT_TRUE(heater->Start());
        return *heater;
    }
    void StartRecorder(const QStringList& APorts) {
        QStringList arguments{"--out", Out.path()};
        for (const QString& port : APorts)
            arguments << "--port" << port;
        Recorder.setProcessChannelMode(QProcess::MergedChannels);
        Recorder.start(QStringLiteral(OVRIX_RECORD), arguments);
        ASSERT_TRUE(Recorder.waitForStarted());
    }
    // The files of the run, each as its lines (the byte order mark dropped).
    std::map<QString, QStringList> Files() const {
        std::map<QString, QStringList> files;
        for (const QString& name : QDir(Out.path()).entryList({"*.txt"}, QDir::Files)) {
            QFile file(Out.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
            EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString() << ": a line was cut";
            QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
            lines.removeLast();
            files[name] = lines;
        }
        return files;
    }
    // The name and lines of the one file of the heater with the serial number AId; the names
    // begin with the second each file was made, so their order says nothing of the heaters.
    std::pair<QString, QStringList> FileOf(int AId) const {
        const QString serial = QStringLiteral("[115_%1]").arg(AId);
        std::pair<QString, QStringList> found;
        int count = 0;
        for (const auto& [name, lines] : Files())
            if (name.contains(serial)) {
                found = {name, lines};
                ++count;
            }
        EXPECT_EQ(count, 1) << "files of " << serial.toStdString();
        return found;
    }
    static int Rows(const QStringList& ALines) {
        return static_cast<int>(std::count_if(ALines.begin(), ALines.end(), [](const QString& A) {
            return A.count(u';') == 21 && !A.startsWith(QStringLiteral("Режим работы"));
        }));
    }
    // Stops the recorder as Ctrl+C would; its output, once it ended with AExitCode.
    QString StopRecorder(int AExitCode) {
        Recorder.terminate();
        EXPECT_TRUE(Recorder.waitForFinished(10000));
        EXPECT_EQ(Recorder.exitCode(), AExitCode);
        return QString::fromUtf8(Recorder.readAll());
    }
    // The recorder's closing line of APort: "PORT: ROWS rows in FILE…; reconnects N; last error:
    // …".
    static QString SummaryOf(const QString& AOutput, const QString& APort) {
        for (const QString& line : AOutput.split(u'\n'))
            if (line.startsWith(APort + QStringLiteral(": ")))
                return line;
        return {};
    }
    int TotalRows() const {
        int rows = 0;
        for (const auto& [name, lines] : Files())
            rows += Rows(lines);
        return rows;
    }
    void TearDown() override {
        if (Recorder.state() != QProcess::NotRunning) {
            Recorder.kill();
            Recorder.waitForFinished();
        }
    }

    QTemporaryDir Out;
    QProcess Recorder;

private:
    std::vector<std::unique_ptr<TSimulatedPort>> FHeaters;
};
} // namespace

TEST_F(BenchRecorder, RecordsThreeHeatersIntoAFileEachThroughRatesPullsAndFaults) {
    TSimulatedPort& plain = AddHeater(5001);
    THeaterSimOptions slow;
    slow.Rates = {9800};
    TSimulatedPort& other = AddHeater(5002, slow);
    THeaterSimOptions faulty;
    faulty.FaultCode = 13;
    TSimulatedPort& broken = AddHeater(5003, faulty);
    StartRecorder({plain.Path(), other.Path() + "@9800", broken.Path()});

    ASSERT_TRUE(WaitFor([&] { return Files().size() == 3 && TotalRows() >= 6; }, 30000))
        << Recorder.readAll().toStdString();
    // Pulled for 3 s: its rows go on once the link is back.
    const int before = Rows(FileOf(5001).second);
    plain.Heater->DropPort(3000);
    ASSERT_TRUE(WaitFor([&] { return Rows(FileOf(5001).second) >= before + 4; }, 20000));
    Recorder.terminate();
    ASSERT_TRUE(Recorder.waitForFinished(10000));
    EXPECT_EQ(Recorder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Recorder.exitCode(), 0);

    ASSERT_EQ(Files().size(), 3u);
    for (const int id : {5001, 5002, 5003}) {
        const auto [name, lines] = FileOf(id);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QString(" [115_%1].txt").arg(id)));
        ASSERT_GE(lines.size(), 9);
        EXPECT_EQ(lines[0],
                  QString("// Лог работы устройства 30QZ, сборка: 115, серийный: %1").arg(id));
        EXPECT_EQ(lines.mid(1, 6), QStringList({"Ovrix Record", "", "Name: 30QZ",
                                                "Version:  :22.3.5.7. Date: 14.11.2026",
                                                QString("SerialNumber: 115.%1").arg(id), ""}));
        EXPECT_TRUE(lines[7].startsWith("Режим работы;Стадия;Режим;"));
        // The log reads back as the trends page opens it, every value equal.
        const TDeviceLog log = TLogReader::ReadFile(Out.filePath(name));
        EXPECT_FALSE(log.Error) << log.Error->Text().toStdString();
        EXPECT_EQ(log.Common("SerialNumber"), QString("115.%1").arg(id));
        ASSERT_EQ(static_cast<qsizetype>(log.Records.size()), lines.size() - 8);
        for (std::size_t row = 0; row < log.Records.size(); ++row) {
            QStringList values;
            for (const QVariant& value : log.Records[row].LogValues())
                values << value.toString();
            EXPECT_EQ(values.join(u';'), lines[8 + static_cast<qsizetype>(row)]);
        }
        int lastTime = -1;
        for (const QString& row : lines.mid(8)) {
            const QStringList values = row.split(u';');
            ASSERT_EQ(values.size(), 22) << row.toStdString();
            EXPECT_GE(values[3].toInt(), lastTime) << "operating time never runs back";
            lastTime = values[3].toInt();
            EXPECT_EQ(values[21], id == 5003 ? "13" : "0");
        }
    }
}

TEST_F(BenchRecorder, StoppedItSaysGoodbyeToTheHeaterKilledItLeavesWholeLines) {
    TSimulatedPort& heater = AddHeater(6001);
    StartRecorder({heater.Path()});
    ASSERT_TRUE(WaitFor([&] { return TotalRows() >= 2; }, 30000))
        << Recorder.readAll().toStdString();
    const std::size_t requests = heater.Heater->Requests().size();
    Recorder.terminate();
    ASSERT_TRUE(Recorder.waitForFinished(10000));
    EXPECT_EQ(Recorder.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return heater.Heater->Requests().size() >= requests + 2; }, 3000));
    EXPECT_FALSE(heater.Heater->Streaming()) << "the two stop requests reached the heater";
    const int rows = TotalRows();

    StartRecorder({heater.Path()});
    ASSERT_TRUE(WaitFor([&] { return TotalRows() >= rows + 2; }, 30000));
    ::kill(static_cast<pid_t>(Recorder.processId()), SIGKILL);
    ASSERT_TRUE(Recorder.waitForFinished());
    EXPECT_EQ(Files().size(), 2u); // every line of both is whole (checked while reading)
}

TEST_F(BenchRecorder, RefusesWhenNoPortOpensOrTheFolderCannotBeWritten) {
    StartRecorder({"/dev/ovrix-no-such-port"});
    ASSERT_TRUE(Recorder.waitForFinished(10000));
    EXPECT_EQ(Recorder.exitCode(), 1);
    EXPECT_TRUE(Recorder.readAll().contains("не удалось открыть ни один порт"));

    QFile blocker(Out.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(OVRIX_RECORD),
                 {"--out", Out.filePath("file/logs"), "--port", "/dev/ovrix-no-such-port"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAll().contains("не удалось создать папку"));
}

// Two heaters that carry one serial number (boards with a default serial, or one heater moved to
// a second adapter) each get a file of their own, every row of each in it.
TEST_F(BenchRecorder, TwoHeatersWithOneSerialNumberGetAFileEach) {
    TSimulatedPort& first = AddHeater(7001);
    TSimulatedPort& second = AddHeater(7001);
    StartRecorder({first.Path(), second.Path()});
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto files = Files();
            return files.size() == 2 && Rows(files.begin()->second) >= 3 &&
                   Rows(files.rbegin()->second) >= 3;
        },
        30000))
        << Recorder.readAll().toStdString();
    const QString output = StopRecorder(0);

    const auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    // Both files carry the heater's serial number; made in the same second, the second one
    // takes the first one's name with " (2)".
    QStringList names;
    for (const auto& [fileName, lines] : files) {
        EXPECT_TRUE(fileName.contains("[115_7001]")) << fileName.toStdString();
        names << fileName;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.size() < B.size(); });
    const qsizetype stamp = QStringLiteral("2026-12-12 20-43-41").size();
    if (names.first().left(stamp) == names.last().left(stamp)) {
        EXPECT_EQ(names.last(), LogNames::Numbered(names.first(), 2));
    }
    // Each port's file holds as many rows as the recorder wrote for it.
    QStringList written;
    for (const TSimulatedPort* heater : {&first, &second}) {
        const QString summary = SummaryOf(output, heater->Path());
        static const QRegularExpression Form(
            QStringLiteral("^(.+): (\\d+) rows in (.+); reconnects 0; last error: none$"));
        const QRegularExpressionMatch match = Form.match(summary);
        ASSERT_TRUE(match.hasMatch()) << output.toStdString();
        const QString file = match.captured(3);
        ASSERT_TRUE(file.startsWith(Out.path() + u'/')) << file.toStdString();
        const QString fileName = file.mid(Out.path().size() + 1);
        ASSERT_TRUE(files.contains(fileName)) << fileName.toStdString();
        EXPECT_EQ(Rows(files.at(fileName)), match.captured(2).toInt()) << fileName.toStdString();
        written << fileName;
    }
    written.sort();
    names.sort();
    EXPECT_EQ(written, names) << "one file a port";
}

// A port that never opens does not stop the others, and the run then ends with 1: the good
// port's file is whole, the summary names the missing port and why.
TEST_F(BenchRecorder, AMissingPortBesideAGoodOneEndsWithOne) {
    TSimulatedPort& heater = AddHeater(7101);
    const QString missing = Out.filePath(QStringLiteral("no-such-port"));
    StartRecorder({heater.Path(), missing});
    ASSERT_TRUE(WaitFor([&] { return TotalRows() >= 2; }, 30000))
        << Recorder.readAll().toStdString();
    const QString output = StopRecorder(1);

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(SummaryOf(output, heater.Path()),
              QStringLiteral("%1: %2 rows in %3; reconnects 0; last error: none")
                  .arg(heater.Path())
                  .arg(Rows(files.begin()->second))
                  .arg(Out.filePath(files.begin()->first)));
    EXPECT_EQ(SummaryOf(output, missing),
              QStringLiteral("%1: 0 rows in no file; reconnects 0; last error: %1: Error "
                             "connecting. Reason: No such file or directory")
                  .arg(missing));
}

// A disk that stops taking the file (full, or a quota) is a failure of the run: the rows before it
// are whole, and the summary says why.
TEST_F(BenchRecorder, AFileTheDiskStopsTakingEndsWithOne) {
    TSimulatedPort& heater = AddHeater(7301);
    // The recorder may write files of a few hundred bytes: its header and a couple of rows.
    constexpr rlim_t Limit = 900;
    Recorder.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    StartRecorder({heater.Path()});
    ASSERT_TRUE(
        WaitFor([&] { return Recorder.readAll().contains("Строка лога не записана"); }, 40000));
    const QString output = StopRecorder(1);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const QString file = Out.filePath(files.begin()->first);
    EXPECT_EQ(SummaryOf(output, heater.Path()),
              QStringLiteral("%1: %2 rows in %3; reconnects 0; last error: Строка лога не "
                             "записана: Cannot write the log file %3: %4")
                  .arg(heater.Path())
                  .arg(Rows(files.begin()->second))
                  .arg(file, qt_error_string(EFBIG)));
}
