#include "FileSizeLimit.h"
#include "LogFixture.h"
#include "LogNames.h"

#include <cerrno>
#include <functional>

namespace {

// Far below the size of the files the logs below write.
constexpr rlim_t SmallLimit = 100;

const QByteArray EarlierFile = "earlier file\r\n";

} // namespace

class WriteFailureTest : public LogTest {
protected:
    // A memory log whose file takes several hundred bytes.
    static std::unique_ptr<TLogging> LongMemoryLog() {
        auto log = TLogging::CreateWithOptions(12, 345, TSaveOption::soManual);
        log->SetComment("проверка");
        log->SetHeader({"Стадия", "Режим"});
        for (int row = 0; row < 20; ++row)
            log->WriteParameters({row, "работа"});
        return log;
    }
};

TEST_F(WriteFailureTest, SaveThatFailsMidWriteKeepsTheEarlierFile) {
    // The words of the system for a write past the limit, as every file operation reports them.
    const QString tooLarge = qt_error_string(EFBIG);
    ASSERT_FALSE(tooLarge.isEmpty());
    struct Case {
        const char* name;
        std::function<QString(const TLogging&)> target;
        // Runs the save and tells whether it reported success.
        std::function<bool(TLogging&)> save;
        // What the log tells about the failure afterwards.
        QString reason;
    };
    const Case cases[] = {
        {"save to a path", [this](const TLogging&) { return PathIn("logs/log.txt"); },
         [this](TLogging& log) { return log.SaveToFile(PathIn("logs/log.txt")); }, tooLarge},
        {"save with the dialog", [this](const TLogging&) { return PathIn("logs/asked.txt"); },
         [this](TLogging& log) {
             ScriptLocation(PathIn("logs/asked.txt"));
             return log.SaveWithDialog();
         },
         tooLarge},
        {"intermediate save", [this](const TLogging&) { return ProgramFolder() + "snap.txt"; },
         [](TLogging& log) { return log.SaveIntermediate("snap.txt", "промежуточный"); }, tooLarge},
        {"intermediate save with the dialog",
         [this](const TLogging&) { return PathIn("logs/asked snap.txt"); },
         [this](TLogging& log) {
             ScriptLocation(PathIn("logs/asked snap.txt"));
             return log.SaveIntermediateDialog(QString());
         },
         tooLarge},
        // Not a save: it raises, and leaves the saves' account alone.
        {"file log begun from memory",
         [this](const TLogging& log) { return ProgramFolder() + log.FileName(); },
         [](TLogging& log) {
             try {
                 log.BeginLogToFile(false);
                 return true;
             } catch (const ELogFileError&) {
                 return false;
             }
         },
         QString()},
    };
    MakeFolder("logs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful save below remembers its folder; every case starts without one.
        QFile::remove(SettingsFile());
        const auto log = LongMemoryLog();
        const QString target = c.target(*log);
        const QString folder = QFileInfo(target).absolutePath();
        WriteFile(target, EarlierFile);
        const QStringList filesBefore = FilesBelow(folder);
        const QStringList linesBefore = *log->MemoryLog();

        bool limited = false;
        bool saved = true;
        {
            const TFileSizeLimit limit(SmallLimit);
            limited = limit.Active();
            saved = c.save(*log);
        }

        ASSERT_TRUE(limited);
        EXPECT_FALSE(saved);
        EXPECT_EQ(log->LastSaveError(), c.reason);
        EXPECT_EQ(FileBytes(target), EarlierFile);
        EXPECT_EQ(FilesBelow(folder), filesBefore);
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_FALSE(log->IsSaved());
        ASSERT_NE(log->MemoryLog(), nullptr);
        EXPECT_EQ(*log->MemoryLog(), linesBefore);

        // Without the limit the same save goes through, so the limit alone made it fail. A file
        // log takes its own name beside the earlier file, never over it.
        EXPECT_TRUE(c.save(*log));
        EXPECT_EQ(log->LastSaveError(), "");
        if (log->LogMode() == TLogMode::lmFile) {
            EXPECT_EQ(FileBytes(target), EarlierFile);
            EXPECT_EQ(folder + u'/' + log->FileName(), LogNames::Numbered(target, 2));
            EXPECT_GT(FileBytes(folder + u'/' + log->FileName()).size(), qsizetype(SmallLimit));
            continue;
        }
        EXPECT_GT(FileBytes(target).size(), qsizetype(SmallLimit));
        ASSERT_TRUE(QFile::remove(target));
    }
}

// A line that could not be written leaves no fragment in the file and stays queued: it goes out
// once, in its place, before any later line or when the log is destroyed.
TEST_F(WriteFailureTest, LineThatFailsToWriteIsWrittenLaterOnceAndInOrder) {
    const auto openBlock = [](TLogging& log) {
        log.SetCommonParameters({"A", "B"});
        log.SetHeader({"x", "y"});
        log.WriteParameterCommon("A", "первый");
        log.WriteParameters({1, 2});
    };
    const auto closeBlock = [](TLogging& log) { log.WriteParameterCommon("B", "второй"); };
    const QStringList blockLines = {"x;y", "A: первый", "B: второй", "", "1;2"};
    struct Case {
        const char* name;
        std::function<void(TLogging&)> prepare;
        std::function<void(TLogging&)> failing;
        // The lines the failing call writes; the file runs out of room one byte into the line
        // that follows the first `written` of them.
        QStringList attempted;
        int written;
        std::function<void(TLogging&)> later;
        // Every line of the file after the title and its empty line, once the log is gone.
        QStringList finalLines;
    };
    const Case cases[] = {
        {"free line written at once", [](TLogging& log) { log.WriteLine("перед"); },
         [](TLogging& log) { log.WriteLine("не помещается"); }, QStringList({"не помещается"}), 0,
         [](TLogging& log) { log.WriteLine("после"); },
         QStringList({"перед", "не помещается", "после"})},
        {"common block cut in its middle, written at destruction", openBlock, closeBlock,
         blockLines, 2, [](TLogging&) {}, blockLines},
        {"rows behind the block cut", openBlock, closeBlock, blockLines, 4,
         [](TLogging& log) { log.WriteLine("после"); }, blockLines + QStringList({"после"})},
        {"block opened again after a cut at its closing empty line", openBlock, closeBlock,
         blockLines, 3,
         [](TLogging& log) {
             log.SetCommonParameters({"C"});
             log.WriteLine("строка");
             log.WriteParameterCommon("C", 3);
         },
         blockLines + QStringList({"C: 3", "", "строка"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = TLogging::Create(0, 1, 2);
        const QString path = ProgramFolder() + log->FileName();
        c.prepare(*log);
        const QByteArray before = FileBytes(path);
        const QByteArray written = LogBytes(c.attempted.mid(0, c.written)).mid(3);

        bool limited = false;
        QString raised;
        {
            const TFileSizeLimit limit(before.size() + written.size() + 1);
            limited = limit.Active();
            try {
                c.failing(*log);
            } catch (const ELogFileError& error) {
                raised = QString::fromStdString(error.what());
            }
        }

        ASSERT_TRUE(limited);
        EXPECT_EQ(raised, "Cannot write the log file " + path + ": " + qt_error_string(EFBIG));
        EXPECT_EQ(FileBytes(path), before + written);
        c.later(*log);
        log.reset();
        EXPECT_EQ(FileBytes(path), LogBytes(QStringList({Title, ""}) + c.finalLines));
        ASSERT_TRUE(QFile::remove(path));
    }
}
