/*
 * Tests TLogging::SaveIntermediate and SaveIntermediateDialog: the bytes a snapshot file holds for
 * memory-only and file-backed logs, how snapshots are named and numbered, which folder they land
 * in, and how a failed save reports its error. A snapshot header carries the time, so each save
 * runs inside Timed, and the check accepts the bytes built for any second of that window. The
 * tests also check that a snapshot leaves the log's memory list, file, name and mode as they were.
 */
#include "LogFixture.h"

#include <QSaveFile>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Format of the time line inside a snapshot; generated file names use "HH-mm-ss" instead.
const QString StampFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace

// Adds a builder of every acceptable snapshot, so a test can match the real file bytes with
// Contains.
class IntermediateSaveTest : public LogTest {
protected:
    // The bytes a snapshot holds for each second the save may have run in: AHead, the time line,
    // the title, an empty line, then ABody.
    static QList<QByteArray> Snapshots(const TTimeWindow& AWindow, const QStringList& AHead,
                                       const QStringList& ABody) {
        QList<QByteArray> snapshots;
        // One candidate per whole second: a save from 10:00:00.900 to 10:00:01.100 gives stamps
        // 10:00:00 and 10:00:01, so two candidates.
        for (const QString& stamp : AWindow.Stamps(StampFormat))
            snapshots << LogBytes(AHead + QStringList({"// Время: " + stamp, Title, ""}) + ABody);
        return snapshots;
    }
};

TEST_F(IntermediateSaveTest, MemoryLogSnapshotListsPendingLinesAfterTheMemoryList) {
    const auto log = TLogging::CreateMemoryOnly(12, 345);
    log->SetComment("основной");
    log->SetHeader({"x", "y"});
    log->WriteParameters({1, 2});
    log->SetCommonParameters({"Name", "Serial"});
    // Only Serial of the two declared common parameters is written, so that block stays pending,
    // and the header and rows set after it wait behind it, as the snapshot's pending sections
    // show.
    log->WriteParameterCommon("Serial", "12.345");
    log->SetHeader({"p", "q"});
    log->WriteParameters({3, 4});
    log->WriteLine("свободная");

    bool saved = false;
    const TTimeWindow window =
        Timed([&] { saved = log->SaveIntermediate("snap.txt", "промежуточный"); });

    ASSERT_TRUE(saved);
    EXPECT_THAT(
        Snapshots(window,
                  {"// Основной комментарий: основной",
                   "// Промежуточный комментарий: промежуточный", "// Промежуточное сохранение №0"},
                  {Title, "", "x;y", "1;2", "", "// Незаписанные общие параметры:", "p;q",
                   "Serial: 12.345", "", "// Незаписанные основные данные:", "3;4", "свободная"}),
        Contains(FileBytes(ProgramFolder() + "snap.txt")));

    // An explicit file name leaves the counter at 0, matching the №0 in the snapshot header.
    EXPECT_EQ(log->IntermediateCounter(), 0);
    EXPECT_FALSE(log->IsSaved());
    EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
    // Writing the last common parameter releases the held lines: p;q, both parameters in write
    // order, an empty line, then the held rows.
    log->WriteParameterCommon("Name", "прибор");
    EXPECT_EQ(*log->MemoryLog(), QStringList({Title, "", "x;y", "1;2", "p;q", "Serial: 12.345",
                                              "Name: прибор", "", "3;4", "свободная"}));
}

TEST_F(IntermediateSaveTest, FileLogSnapshotCopiesTheLogFileAndPendingLines) {
    const auto log = TLogging::Create(0, 12, 345);
    log->SetHeader({"x"});
    log->WriteParameters({1});
    log->SetCommonParameters({"A", "B"});
    log->WriteParameterCommon("A", "a");
    // Row 2 follows an incomplete common block (B unwritten), so it stays out of the file and the
    // snapshot appends it from memory under its own heading.
    log->WriteParameters({2});

    bool saved = false;
    const TTimeWindow window = Timed([&] { saved = log->SaveIntermediate("snap.txt"); });

    ASSERT_TRUE(saved);
    EXPECT_THAT(Snapshots(window, {"// Промежуточное сохранение №0"},
                          {Title, "", "x", "1",
                           "// Данные в памяти (незаписанные общие параметры):", "A: a",
                           "// Данные в памяти (незаписанные основные данные):", "2"}),
                Contains(FileBytes(ProgramFolder() + "snap.txt")));
    // The live file gains none of the pending lines.
    EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()), LogBytes({Title, "", "x", "1"}));
}

TEST_F(IntermediateSaveTest, FileLogWhoseFileIsMissingSaysSo) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows keeps the file a log writes into from being removed";
#endif
    const auto log = TLogging::Create(0, 12, 345);
    log->SetCommonParameters({"A"});
    log->WriteLine("ждёт");
    // With the log file gone, the snapshot holds a note where the file's contents would be.
    ASSERT_TRUE(QFile::remove(ProgramFolder() + log->FileName()));

    bool saved = false;
    // An empty name makes the log generate one and moves the counter to 1.
    const TTimeWindow window = Timed([&] { saved = log->SaveIntermediate("", "итог"); });

    ASSERT_TRUE(saved);
    QList<QByteArray> expected;
    // Names use their own stamps, so every name candidate is paired with every content candidate;
    // name and header may fall in different seconds.
    for (const QString& stamp : window.Stamps("yyyy-MM-dd HH-mm-ss")) {
        // stamp.left(10) is the date part and stamp.mid(11) the time part of the stamp.
        const QString name =
            QString("%1 [12_345]_intermediate_1_%2.txt").arg(stamp.left(10), stamp.mid(11));
        for (const QByteArray& bytes : Snapshots(
                 window, {"// Промежуточный комментарий: итог", "// Промежуточное сохранение №1"},
                 {"// Основной файл еще не создан или недоступен"}))
            expected << name.toUtf8() + ": " + bytes;
    }
    // The snapshot is the only file left in the program folder, so its name and bytes are checked
    // together as one string.
    const QStringList files = FilesBelow(ProgramFolder());
    ASSERT_EQ(files.size(), 1);
    EXPECT_THAT(expected,
                Contains(files[0].toUtf8() + ": " + FileBytes(ProgramFolder() + files[0])));
}

TEST_F(IntermediateSaveTest, AutomaticNamesAreNumberedOneAndTwo) {
    const QString remembered = MakeFolder("remembered");
    // Settings turn on remembering and point at an existing folder, so generated snapshots go
    // there.
    WriteSettings("1", remembered);
    const auto log = TLogging::CreateWithOptions(12, 345, TSaveOption::soManual);

    QStringList names;
    for (int number = 1; number <= 2; ++number) {
        SCOPED_TRACE(number);
        const QStringList before = FilesBelow(remembered);
        bool saved = false;
        const TTimeWindow window = Timed([&] { saved = log->SaveIntermediate(""); });
        ASSERT_TRUE(saved);
        EXPECT_EQ(log->IntermediateCounter(), number);

        QStringList candidates;
        for (const QString& stamp : window.Stamps("yyyy-MM-dd HH-mm-ss"))
            candidates << QString("%1 [12_345]_intermediate_%2_%3.txt")
                              .arg(stamp.left(10), QString::number(number), stamp.mid(11));
        const QStringList after = FilesBelow(remembered);
        // Each save adds exactly one file, which is found by difference with the listing taken
        // before.
        ASSERT_EQ(after.size(), before.size() + 1);
        QString name;
        for (const QString& file : after)
            if (!before.contains(file))
                name = file;
        EXPECT_THAT(candidates, Contains(name));
        EXPECT_THAT(Snapshots(window, {"// Промежуточное сохранение №" + QString::number(number)},
                              {Title, ""}),
                    Contains(FileBytes(remembered + name)));
        names << name;
    }
    EXPECT_NE(names[0], names[1]);
    // Nothing but the settings file lands in the program folder.
    EXPECT_THAT(FilesBelow(ProgramFolder()), ElementsAre("LoggingSettings.ini"));
}

TEST_F(IntermediateSaveTest, SnapshotFolderIsTheRememberedThenTheLogsThenTheProgramFolder) {
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // With no save path and nothing remembered, the program folder is used.
    ASSERT_TRUE(log->SaveIntermediate("a.txt"));
    EXPECT_TRUE(QFile::exists(ProgramFolder() + "a.txt"));

    log->SetRememberLastPath(false);
    // With remembering off, the log's own save path is used, and the folder "own" is created by
    // the save.
    log->SetSavePath(PathIn("own"));
    ASSERT_TRUE(log->SaveIntermediate("b.txt"));
    EXPECT_TRUE(QFile::exists(PathIn("own/b.txt")));

    log->SetRememberLastPath(true);
    log->SetLastUsedPath(MakeFolder("remembered"));
    ASSERT_TRUE(log->SaveIntermediate("c.txt"));
    EXPECT_TRUE(QFile::exists(PathIn("remembered/c.txt")));

    // A remembered folder that does not exist is passed over for the save path.
    log->SetLastUsedPath(PathIn("deleted"));
    ASSERT_TRUE(log->SaveIntermediate("d.txt"));
    EXPECT_TRUE(QFile::exists(PathIn("own/d.txt")));
}

TEST_F(IntermediateSaveTest, SnapshotNeverReplacesTheLiveLogFile) {
    const auto log = TLogging::Create(0, 1, 2);
    log->SetHeader({"x"});
    const QString path = ProgramFolder() + log->FileName();

    // A snapshot named after the log file in the same folder is refused, and the log keeps writing
    // rows to its file.
    EXPECT_FALSE(log->SaveIntermediate(log->FileName()));
    EXPECT_EQ(log->LastSaveError(), "Cannot save a snapshot over the log file " + path);
    log->WriteParameters({1});
    EXPECT_EQ(FileBytes(path), LogBytes({Title, "", "x", "1"}));
}

TEST_F(IntermediateSaveTest, SnapshotOfAFileLogReadsTheFileItWritesAfterTheFolderChanged) {
    const auto log = TLogging::Create(0, 1, 2);
    log->SetHeader({"x"});
    // The save folder changes after the log file was opened: the snapshot goes to the new folder,
    // but its content comes from the file still being written.
    log->SetSavePath(PathIn("moved"));

    bool saved = false;
    const TTimeWindow window = Timed([&] { saved = log->SaveIntermediate("snap.txt"); });

    ASSERT_TRUE(saved);
    EXPECT_THAT(Snapshots(window, {"// Промежуточное сохранение №0"}, {Title, "", "x"}),
                Contains(FileBytes(PathIn("moved/snap.txt"))));
}

TEST_F(IntermediateSaveTest, SnapshotThatCannotBeWrittenFails) {
    WriteFile(PathIn("plain.txt"), "a file, not a folder");
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // A folder under the target name makes QSaveFile fail to open; the expected error text comes
    // from a QSaveFile trying the same thing, so it matches whatever Qt reports.
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "taken.txt"));
    QSaveFile ontoAFolder(ProgramFolder() + "taken.txt");
    ASSERT_FALSE(ontoAFolder.open(QIODevice::WriteOnly));
    EXPECT_FALSE(log->SaveIntermediate("taken.txt"));
    EXPECT_EQ(log->LastSaveError(), ontoAFolder.errorString());
    EXPECT_FALSE(log->LastSaveError().isEmpty());

    // The program folder would sit under a regular file, so it cannot be created and nothing is
    // written.
    TLogging::SetDefaultAppPathForTests(PathIn("plain.txt/program"));
    EXPECT_FALSE(log->SaveIntermediate("snap.txt"));
    EXPECT_EQ(log->LastSaveError(), "Cannot create folder " + PathIn("plain.txt/program/"));
    // Empty folders add no entries to FilesBelow, so only the plain file shows; the memory list is
    // unchanged.
    EXPECT_EQ(FilesBelow(PathIn("")), QStringList({"plain.txt"}));
    EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
}

TEST_F(IntermediateSaveTest, DialogNamesTheSnapshotAndLeavesTheLogsName) {
    const auto log = TLogging::CreateWithOptions(12, 345, TSaveOption::soManual);
    log->SetHeader({"x"});
    const QString logName = log->FileName();

    // A cancelled location dialog returns false, yet uses up counter number 1 and leaves the
    // custom path off.
    ScriptLocation(std::nullopt);
    EXPECT_FALSE(log->SaveIntermediateDialog(""));
    EXPECT_EQ(log->IntermediateCounter(), 1);
    EXPECT_EQ(log->UseCustomPath(), false);

    ScriptLocation(PathIn("снимки/мой снимок.txt"));
    // With the comment box cancelled, the snapshot carries the default comment it offered.
    ScriptComment(std::nullopt);
    bool saved = false;
    const TTimeWindow window = Timed([&] { saved = log->SaveIntermediateDialog(""); });

    ASSERT_TRUE(saved);
    EXPECT_EQ(log->IntermediateCounter(), 2);
    // The first request is the cancelled one, the second belongs to this save.
    ASSERT_EQ(FLocationRequests.size(), 2u);
    EXPECT_EQ(FLocationRequests[1].Title, "Выберите место для промежуточного сохранения");
    QStringList proposedNames;
    QStringList defaultComments;
    for (const QString& stamp : window.Stamps(StampFormat)) {
        // Proposed name: Intermediate_, the counter, the date part of the stamp, then _12_345.txt.
        proposedNames << "Intermediate_2_" + stamp.left(10) + "_12_345.txt";
        defaultComments << "Промежуточное сохранение №2 - " + stamp;
    }
    EXPECT_THAT(proposedNames, Contains(FLocationRequests[1].FileName));
    ASSERT_EQ(FCommentQuestions.size(), 1u);
    EXPECT_THAT(defaultComments, Contains(FCommentQuestions[0].Default));

    QList<QByteArray> expected;
    for (const QString& comment : defaultComments)
        expected << Snapshots(
            window, {"// Промежуточный комментарий: " + comment, "// Промежуточное сохранение №2"},
            {Title, "", "x"});
    EXPECT_THAT(expected, Contains(FileBytes(PathIn("снимки/мой снимок.txt"))));
    // The chosen folder becomes both the custom and the last used path, while the log keeps its
    // file name.
    EXPECT_EQ(log->FileName(), logName);
    EXPECT_EQ(log->CustomPath(), PathIn("снимки/"));
    EXPECT_EQ(log->LastUsedPath(), PathIn("снимки/"));

    ScriptComment("свой комментарий");
    // A given name is offered as-is and leaves the counter at 2; answering with the same location
    // overwrites the earlier snapshot, now with the typed comment.
    const TTimeWindow second = Timed([&] { saved = log->SaveIntermediateDialog("given.txt"); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(log->IntermediateCounter(), 2);
    ASSERT_EQ(FLocationRequests.size(), 3u);
    EXPECT_EQ(FLocationRequests[2].FileName, "given.txt");
    EXPECT_THAT(Snapshots(second,
                          {"// Промежуточный комментарий: свой комментарий",
                           "// Промежуточное сохранение №2"},
                          {Title, "", "x"}),
                Contains(FileBytes(PathIn("снимки/мой снимок.txt"))));
}
