/*
 * Tests TRecoveryFile, the on-disk copy of a memory log that is written line by line into a folder
 * the fixture points at a temporary directory. Begin creates a file named after the log and writes
 * its head, Append adds lines, Leftovers lists the copies still on disk, and Discard removes one.
 * The tests check that the copy equals what saving the log would write, that equal names get
 * separate files, that write and folder failures come back through Error and close the copy, and
 * that each append reaches the disk.
 */
#include "RecoveryFile.h"
#include "FileSizeLimit.h"
#include "Logging.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {
// Returns an empty array when the file cannot be opened.
QByteArray ReadBytes(const QString& APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Recovery files go to a folder of the test.
class RecoveryFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        // SetFolder hands back the folder it replaces; TearDown puts that folder back for other
        // tests.
        FPrevious = TRecoveryFile::SetFolder(Folder());
    }
    void TearDown() override { TRecoveryFile::SetFolder(FPrevious); }
    QString Folder() const { return FRoot.filePath("recovery"); }

    // QTemporaryDir removes its folder, with every recovery file in it, when the test object is
    // destroyed.
    QTemporaryDir FRoot;

private:
    QString FPrevious;
};
} // namespace

TEST_F(RecoveryFile, HoldsWhatTheLogWouldSaveAfterEveryLine) {
    // A memory log written line by line, with its copy kept beside it.
    auto log = TLogging::CreateMemoryOnly(115, 1234567);
    log->SetComment("первая строка\nвторая строка");
    TRecoveryFile copy;
    ASSERT_TRUE(copy.Begin(log->FileName(), log->GetComment())) << copy.Error().toStdString();
    EXPECT_EQ(QFileInfo(copy.FileName()).dir().path(), Folder());
    // copied counts the memory lines already appended, so each keep() appends only the lines added
    // since.
    qsizetype copied = 0;
    const auto keep = [&] {
        // An ASSERT inside a lambda returns only from the lambda; the test itself carries on.
        ASSERT_TRUE(copy.Append(log->MemoryLog()->mid(copied)));
        copied = log->MemoryLog()->size();
    };
    log->SetCommonParameters({"Name", "SerialNumber"});
    log->WriteParameterCommon("Name", "30QZ");
    log->WriteParameterCommon("SerialNumber", "115.1234567");
    log->SetHeader({"Стадия", "Напряжение"});
    keep();
    for (int row = 0; row < 3; ++row) {
        log->WriteParameters({row, "24.1"});
        keep();
        // What is on disk now is what saving the log now would write.
        const QString saved = FRoot.filePath(QString("saved-%1.txt").arg(row));
        ASSERT_TRUE(log->SaveToFile(saved));
        // Byte equality with a real save shows the copy holds the same head, line endings and
        // rows.
        EXPECT_EQ(ReadBytes(copy.FileName()), ReadBytes(saved)) << row;
    }

    EXPECT_EQ(TRecoveryFile::Leftovers(), QStringList{copy.FileName()});
    copy.Discard();
    EXPECT_TRUE(TRecoveryFile::Leftovers().isEmpty());
}

TEST_F(RecoveryFile, TwoRecordingsOfOneSecondGetTwoFiles) {
    TRecoveryFile first;
    TRecoveryFile second;
    ASSERT_TRUE(first.Begin("2026-12-12 10-00-00 [115_1].txt", QString()));
    ASSERT_TRUE(second.Begin("2026-12-12 10-00-00 [115_1].txt", QString()));
    EXPECT_NE(first.FileName(), second.FileName());
    // A copy begun without a comment holds only the UTF-8 byte order mark.
    EXPECT_EQ(ReadBytes(second.FileName()), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TRecoveryFile::Leftovers().size(), 2);
}

TEST_F(RecoveryFile, AFailedWriteLeavesWholeLinesAndSaysWhy) {
    TRecoveryFile copy;
    ASSERT_TRUE(copy.Begin("run.txt", "комментарий"));
    ASSERT_TRUE(copy.Append({"строка, что поместилась"}));
    const QByteArray before = ReadBytes(copy.FileName());
    {
        // TFileSizeLimit caps file size while it is in scope; the 10 bytes of room are less than
        // the next line needs.
        const TFileSizeLimit limit(before.size() + 10);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(copy.Append({"строка, что длиннее оставшегося места в файле"}));
    }
    // The reason is the system's text for a file grown too large.
    EXPECT_EQ(copy.Error(), qt_error_string(EFBIG));
    // No part of the line that did not fit is left in the file.
    EXPECT_EQ(ReadBytes(copy.FileName()), before);
    // A failed append closes the copy, and every append after it fails too.
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_FALSE(copy.Append({"после отказа"}));
}

TEST_F(RecoveryFile, AFolderThatCannotBeMadeIsAFailureWithItsReason) {
    // A plain file where the folder should be makes creating the folder fail.
    QFile blocker(Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    TRecoveryFile copy;
    EXPECT_FALSE(copy.Begin("run.txt", QString()));
    EXPECT_EQ(copy.Error(), "Cannot create folder " + Folder());
    EXPECT_FALSE(copy.IsOpen());
}

// The copy is for a crash or a flat battery: every line appended is pushed onto the disk before
// the next, not left in the system's cache.
TEST_F(RecoveryFile, EveryAppendedLineIsPushedOntoTheDisk) {
    std::vector<std::pair<QString, qint64>> syncs;
    // The observer records each sync with its file and the size written at that moment; the
    // previous observer is given back before the test ends.
    const Platform::TSyncObserver previous = Platform::SetSyncObserverForTests(
        [&](const QString& AFile, qint64 AWritten) { syncs.emplace_back(AFile, AWritten); });
    TRecoveryFile copy;
    ASSERT_TRUE(copy.Begin("2026-12-13 10-00-00 [115_7001].txt", "комментарий"));
    // Begin syncs once, after writing the head.
    ASSERT_EQ(syncs.size(), 1u) << "the head is on the disk before the first row";
    for (const QString& row : {QString("Работа;1"), QString("Работа;2")}) {
        ASSERT_TRUE(copy.Append({row}));
        ASSERT_FALSE(syncs.empty());
        EXPECT_EQ(syncs.back().first, copy.FileName());
        // The size at sync equals the file size after Append returns, so each sync came after its
        // whole row.
        EXPECT_EQ(syncs.back().second, QFileInfo(copy.FileName()).size())
            << "pushed before its row was whole";
    }
    // One sync for the head and one for each of the two rows.
    EXPECT_EQ(syncs.size(), 3u);
    Platform::SetSyncObserverForTests(previous);
    copy.Discard();
}
