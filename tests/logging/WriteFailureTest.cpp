#include "FileSizeLimit.h"
#include "LogFixture.h"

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
    struct Case {
        const char* name;
        std::function<QString(const TLogging&)> target;
        // Runs the save and tells whether it reported success.
        std::function<bool(TLogging&)> save;
    };
    const Case cases[] = {
        {"save to a path", [this](const TLogging&) { return PathIn("logs/log.txt"); },
         [this](TLogging& log) { return log.SaveToFile(PathIn("logs/log.txt")); }},
        {"intermediate save", [this](const TLogging&) { return ProgramFolder() + "snap.txt"; },
         [](TLogging& log) { return log.SaveIntermediate("snap.txt", "промежуточный"); }},
        {"file log begun from memory",
         [this](const TLogging& log) { return ProgramFolder() + log.FileName(); },
         [](TLogging& log) {
             try {
                 log.BeginLogToFile(false);
                 return true;
             } catch (const ELogFileError&) {
                 return false;
             }
         }},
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
        EXPECT_EQ(FileBytes(target), EarlierFile);
        EXPECT_EQ(FilesBelow(folder), filesBefore);
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_FALSE(log->IsSaved());
        ASSERT_NE(log->MemoryLog(), nullptr);
        EXPECT_EQ(*log->MemoryLog(), linesBefore);

        // Without the limit the same save goes through, so the limit alone made it fail.
        EXPECT_TRUE(c.save(*log));
        EXPECT_GT(FileBytes(target).size(), qsizetype(SmallLimit));
        ASSERT_TRUE(QFile::remove(target));
    }
}
