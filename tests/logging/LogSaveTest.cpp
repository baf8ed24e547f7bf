/*
 * Exercises how TLogging puts a log on disk: where SaveToFile writes for a folder, a file name or
 * no path, how saving again replaces the same file, and when a save moves the folder remembered in
 * the settings. It also checks how LastSaveError tells a failed save from a cancelled dialog, how
 * line breaks become CR LF, and how LogNames::Numbered names copies so that no log overwrites
 * another file. Dialogs go through fixture hooks: ScriptLocation and ScriptComment queue answers,
 * and FLocationRequests and FCommentQuestions record what was asked. SampleLog gives a memory log
 * whose expected file is SampleLines.
 */
#include "LogFixture.h"
#include "LogNames.h"

#include <QSaveFile>

#include <functional>

using testing::ElementsAre;

namespace {

// The caption the location dialog must show when a save asks where to write.
const QString LogLocationTitle = "Выберите место для сохранения лог-файла";

// A memory log with a comment, a header and one row.
std::unique_ptr<TLogging> SampleLog() {
    // soManual keeps the log in memory. The comment is set after the row, yet SampleLines expects
    // it on the file's first line.
    auto log = TLogging::CreateWithOptions(12, 345, TSaveOption::soManual);
    log->SetHeader({"Стадия", "Режим"});
    log->WriteParameters({1, 2});
    log->SetComment("проверка");
    return log;
}

} // namespace

class LogSaveTest : public LogTest {
protected:
    // The file holds the comment line, the title, an empty line, the header and the row. The
    // memory log holds all of these except the comment, which is why the tests compare it with
    // mid(1).
    QStringList SampleLines() const { return {"// проверка", Title, "", "Стадия;Режим", "1;2"}; }
};

TEST_F(LogSaveTest, SaveToFileChoosesTheTargetFromThePath) {
    struct Case {
        const char* name;
        std::function<QString(const TLogging&)> path;
        std::function<QString(const TLogging&)> target;
    };
    // A path ending in a slash is a folder and gets the log's own name. Any other path is the file
    // name as given, even without an extension. An empty path means the program folder.
    const Case cases[] = {
        {"path ending in a folder", [this](const TLogging&) { return PathIn("logs/2024/"); },
         [this](const TLogging& log) { return PathIn("logs/2024/") + log.FileName(); }},
        {"full file name", [this](const TLogging&) { return PathIn("logs/мой лог.txt"); },
         [this](const TLogging&) { return PathIn("logs/мой лог.txt"); }},
        {"file name without extension", [this](const TLogging&) { return PathIn("logs/plain"); },
         [this](const TLogging&) { return PathIn("logs/plain"); }},
        {"no path", [](const TLogging&) { return QString(); },
         [this](const TLogging& log) { return ProgramFolder() + log.FileName(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = SampleLog();
        // The target is worked out before the save, since a save to a chosen name can change
        // FileName, as the dialog test below shows.
        const QString target = c.target(*log);
        ASSERT_TRUE(log->SaveToFile(c.path(*log)));
        EXPECT_EQ(FileBytes(target), LogBytes(SampleLines()));
        EXPECT_TRUE(log->IsSaved());
        // Saving does not turn the memory log into a file log, and its lines stay in memory
        // without the comment.
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_EQ(*log->MemoryLog(), SampleLines().mid(1));
        // The file is removed so the next case, whose log may have the same name, starts without
        // it.
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_F(LogSaveTest, SaveWithoutPathUsesTheLogsOwnFolder) {
    const auto log = SampleLog();
    // With remembering off, a save without a path goes to the folder set by SetSavePath;
    // SaveToFile(false) is the save that does not ask for a location.
    log->SetRememberLastPath(false);
    log->SetSavePath(PathIn("own"));
    ASSERT_TRUE(log->SaveToFile(false));
    EXPECT_EQ(FileBytes(PathIn("own/") + log->FileName()), LogBytes(SampleLines()));
}

TEST_F(LogSaveTest, SavingAgainReplacesTheFile) {
    const auto log = SampleLog();
    const QString target = PathIn("logs/") + log->FileName();
    ASSERT_TRUE(log->SaveToFile(PathIn("logs/")));
    log->WriteParameters({3, 4});
    log->SetComment("");
    // The second save, after a new row and with the comment emptied, overwrites the first file
    // rather than making a numbered copy; without a comment the file starts at the title.
    ASSERT_TRUE(log->SaveToFile(PathIn("logs/")));
    EXPECT_EQ(FileBytes(target), LogBytes({Title, "", "Стадия;Режим", "1;2", "3;4"}));
    EXPECT_THAT(FilesBelow(PathIn("logs")), ElementsAre(log->FileName()));
}

TEST_F(LogSaveTest, ClearedLogWritesNothing) {
    const auto log = SampleLog();
    const QString target = PathIn("logs/") + log->FileName();
    ASSERT_TRUE(log->SaveToFile(target));
    // A cleared log's save reports success but writes nothing, so the earlier file keeps its
    // content.
    log->ClearLog();
    EXPECT_TRUE(log->SaveToFile(target));
    EXPECT_EQ(FileBytes(target), LogBytes(SampleLines()));

    // A log cleared before it was ever saved: the save succeeds, yet the log is not marked saved
    // and the folder is not even created.
    const auto fresh = TLogging::CreateMemoryOnly(1, 2);
    fresh->ClearLog();
    EXPECT_TRUE(fresh->SaveToFile(PathIn("other/")));
    EXPECT_FALSE(fresh->IsSaved());
    EXPECT_FALSE(QFileInfo::exists(PathIn("other")));
}

TEST_F(LogSaveTest, PendingLinesAreNotSaved) {
    const auto log = SampleLog();
    // Block A is opened and its value never written, so the row 5;6 stays pending and the save
    // holds only the lines before it.
    log->SetCommonParameters({"A"});
    log->WriteParameters({5, 6});
    ASSERT_TRUE(log->SaveToFile(PathIn("x.txt")));
    EXPECT_EQ(FileBytes(PathIn("x.txt")), LogBytes(SampleLines()));
}

TEST_F(LogSaveTest, OnlyASaveOutsideTheProgramFolderMovesTheRememberedFolder) {
    const QString remembered = MakeFolder("remembered");
    WriteSettings("1", remembered);
    const QByteArray settingsBefore = FileBytes(SettingsFile());
    const auto log = SampleLog();

    // Neither a save into the program folder nor one without a path changes a byte of the settings
    // file or the remembered folder.
    ASSERT_TRUE(log->SaveToFile(ProgramFolder() + "in program folder.txt"));
    ASSERT_TRUE(log->SaveToFile(QString()));
    EXPECT_EQ(FileBytes(SettingsFile()), settingsBefore);
    EXPECT_EQ(log->LastUsedPath(), remembered);

    // A save elsewhere moves LastUsedPath, both on the log and in the settings, to the folder with
    // its trailing slash.
    ASSERT_TRUE(log->SaveToFile(PathIn("elsewhere/log.txt")));
    EXPECT_EQ(log->LastUsedPath(), PathIn("elsewhere/"));
    EXPECT_EQ(Setting("LastUsedPath").toString(), PathIn("elsewhere/"));

    // With remembering off, a save elsewhere changes neither the settings file nor LastUsedPath.
    log->SetRememberLastPath(false);
    const QByteArray settingsNow = FileBytes(SettingsFile());
    ASSERT_TRUE(log->SaveToFile(PathIn("third/log.txt")));
    EXPECT_EQ(FileBytes(SettingsFile()), settingsNow);
    EXPECT_EQ(log->LastUsedPath(), PathIn("elsewhere/"));
}

TEST_F(LogSaveTest, TargetThatCannotBeWrittenFailsAndKeepsEverything) {
    WriteFile(PathIn("plain.txt"), "a file, not a folder");
    ASSERT_TRUE(QDir().mkpath(PathIn("taken/by a folder.txt")));
    // QSaveFile cannot open a target that is an existing folder; its error text is what the log
    // must report for that target, however the platform words it.
    QSaveFile ontoAFolder(PathIn("taken/by a folder.txt"));
    ASSERT_FALSE(ontoAFolder.open(QIODevice::WriteOnly));
    ASSERT_FALSE(ontoAFolder.errorString().isEmpty());
    struct Case {
        QString target;
        QString reason;
    };
    // The first two targets need a folder below a plain file, which cannot be created; the reason
    // names that folder with a trailing slash.
    const Case cases[] = {
        {PathIn("plain.txt/log.txt"), "Cannot create folder " + PathIn("plain.txt/")},
        {PathIn("plain.txt/sub/"), "Cannot create folder " + PathIn("plain.txt/sub/")},
        {PathIn("taken/by a folder.txt"), ontoAFolder.errorString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const auto log = SampleLog();
        // Snapshot of every file under the test folder, so the failed save can be shown to have
        // created nothing.
        const QStringList filesBefore = FilesBelow(PathIn(""));
        EXPECT_FALSE(log->SaveToFile(c.target));
        EXPECT_EQ(log->LastSaveError(), c.reason);
        EXPECT_FALSE(log->IsSaved());
        // A failed save leaves the memory lines, the remembered path and the saved flag as they
        // were.
        EXPECT_EQ(*log->MemoryLog(), SampleLines().mid(1));
        EXPECT_EQ(log->LastUsedPath(), "");
        EXPECT_EQ(FilesBelow(PathIn("")), filesBefore);
        EXPECT_EQ(FileBytes(PathIn("plain.txt")), "a file, not a folder");
    }
}

// A false result with a text is a failure, without one a cancel; a save that goes through
// forgets the failure before it.
TEST_F(LogSaveTest, AskingSavesTellAFailureFromACancel) {
    // A plain file in the way makes any folder below it impossible to create.
    WriteFile(PathIn("plain.txt"), "a file, not a folder");
    const QString blocked = PathIn("plain.txt/sub/");
    struct Case {
        const char* name;
        std::function<bool(TLogging&)> save;
    };
    const Case cases[] = {
        {"save with the dialog", [](TLogging& log) { return log.SaveWithDialog(); }},
        {"save with a comment", [](TLogging& log) { return log.SaveWithDialogAndComment(); }},
        {"snapshot with the dialog",
         [](TLogging& log) { return log.SaveIntermediateDialog(QString()); }},
        {"folder choice", [](TLogging& log) { return log.SelectSavePath(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A save that goes through remembers its folder; every case starts without one.
        QFile::remove(SettingsFile());
        const auto log = SampleLog();

        // A chosen location that cannot be written is a failure, and the reason is kept.
        ScriptLocation(blocked + "log.txt");
        EXPECT_FALSE(c.save(*log));
        EXPECT_EQ(log->LastSaveError(), "Cannot create folder " + blocked);

        // A cancelled dialog (nullopt) is false with an empty reason, which also clears the
        // failure before it.
        ScriptLocation(std::nullopt);
        EXPECT_FALSE(c.save(*log));
        EXPECT_EQ(log->LastSaveError(), "");

        // A failure and then a good save: the success leaves the reason empty.
        ScriptLocation(blocked + "log.txt");
        EXPECT_FALSE(c.save(*log));
        ScriptLocation(PathIn("chosen/log.txt"));
        EXPECT_TRUE(c.save(*log));
        EXPECT_EQ(log->LastSaveError(), "");
        // The chosen folder is removed so the next case saves into a folder that does not exist
        // yet.
        ASSERT_TRUE(QDir(PathIn("chosen")).removeRecursively());
    }
}

// A file log is on disk from its creation. Each kind of save then reports success without asking
// for a location and without copying, so only the program-folder file exists, holding the title
// and its empty line.
TEST_F(LogSaveTest, FileLogIsAlreadySaved) {
    ScriptLocation(PathIn("asked/x.txt"));
    const auto log = TLogging::Create(0, 1, 2);
    const QString path = ProgramFolder() + log->FileName();
    EXPECT_TRUE(log->SaveToFile(PathIn("copy.txt")));
    EXPECT_TRUE(log->SaveWithDialog());
    EXPECT_TRUE(log->QuickSave());
    EXPECT_TRUE(FLocationRequests.empty());
    EXPECT_EQ(FilesBelow(PathIn("")), QStringList({"program/" + log->FileName()}));
    EXPECT_EQ(FileBytes(path), LogBytes({Title, ""}));
}

// QuickSave writes into the remembered folder while that folder exists. Once it is gone,
// SaveToLastUsedPath falls back to the program folder. With remembering off, the log's own save
// path wins even after the remembered folder is back.
TEST_F(LogSaveTest, QuickSaveUsesTheRememberedFolderWhileItExists) {
    const QString remembered = MakeFolder("remembered");
    WriteSettings("1", remembered);
    const auto log = SampleLog();
    EXPECT_TRUE(log->QuickSave());
    EXPECT_EQ(FileBytes(remembered + log->FileName()), LogBytes(SampleLines()));

    ASSERT_TRUE(QDir(remembered).removeRecursively());
    EXPECT_TRUE(log->SaveToLastUsedPath());
    EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()), LogBytes(SampleLines()));

    log->SetRememberLastPath(false);
    log->SetSavePath(PathIn("own"));
    ASSERT_TRUE(QDir().mkpath(remembered));
    EXPECT_TRUE(log->SaveToLastUsedPath());
    EXPECT_EQ(FileBytes(PathIn("own/") + log->FileName()), LogBytes(SampleLines()));
    EXPECT_THAT(FilesBelow(remembered), ElementsAre());
}

TEST_F(LogSaveTest, SaveWithDialogAsksOnlyWithoutARememberedFolder) {
    ScriptLocation(std::nullopt);
    const auto log = SampleLog();
    // Without a remembered folder the save asks, and the scripted cancel leaves no file behind.
    EXPECT_FALSE(log->SaveWithDialog());
    EXPECT_FALSE(log->IsSaved());
    EXPECT_THAT(FilesBelow(PathIn("")), ElementsAre());

    ScriptLocation(PathIn("выбор/имя.txt"));
    // SaveToFile(true) asks again, and the name the user chose becomes the log's FileName.
    EXPECT_TRUE(log->SaveToFile(true));
    ASSERT_EQ(FLocationRequests.size(), 2u);
    EXPECT_EQ(FLocationRequests[1].Title, LogLocationTitle);
    EXPECT_EQ(log->FileName(), "имя.txt");
    EXPECT_EQ(FileBytes(PathIn("выбор/имя.txt")), LogBytes(SampleLines()));
    EXPECT_TRUE(log->IsSaved());

    log->WriteParameters({3, 4});
    // Once saved, SaveWithDialog does not ask again: the request count stays at two and the chosen
    // file is rewritten with the new row.
    EXPECT_TRUE(log->SaveWithDialog());
    EXPECT_EQ(FLocationRequests.size(), 2u);
    EXPECT_EQ(FileBytes(PathIn("выбор/имя.txt")), LogBytes(SampleLines() + QStringList({"3;4"})));
}

TEST_F(LogSaveTest, SaveWithCommentKeepsTheOldCommentUnlessANewOneIsGiven) {
    const QString remembered = MakeFolder("remembered");
    WriteSettings("1", remembered);
    struct Case {
        const char* name;
        bool withBox;
        std::optional<QString> answer;
        QString firstLine;
    };
    // The comment box offers the current comment. Only a non-empty answer replaces it; a cancel,
    // an empty answer or no box at all keeps the old one.
    const Case cases[] = {
        {"new comment", true, "новый комментарий", "// новый комментарий"},
        {"cancelled", true, std::nullopt, "// проверка"},
        {"confirmed empty", true, "", "// проверка"},
        {"no comment box", false, std::nullopt, "// проверка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCommentQuestions.clear();
        if (c.withBox)
            ScriptComment(c.answer);
        else
            TLogging::SetAskCommentHook({});
        const auto log = SampleLog();
        ASSERT_TRUE(log->SaveWithDialogAndComment());
        // Each case's log has the same name: each takes a file of its own.
        EXPECT_EQ(FileBytes(log->SavedFilePath()),
                  LogBytes(QStringList({c.firstLine}) + SampleLines().mid(1)));
        if (c.withBox) {
            ASSERT_EQ(FCommentQuestions.size(), 1u);
            EXPECT_EQ(FCommentQuestions[0].Caption, "Комментарий к лог-файлу");
            EXPECT_EQ(FCommentQuestions[0].Prompt, "Введите комментарий для лог-файла (оставьте "
                                                   "пустым, если не требуется):");
            EXPECT_EQ(FCommentQuestions[0].Default, "проверка");
        }
    }

    // Without the settings file there is no remembered folder, so this save asks for a location as
    // well as a comment. The answer ends in a slash and names a folder, so the log keeps its own
    // name.
    ASSERT_TRUE(QFile::remove(SettingsFile()));
    ScriptComment("через диалог");
    ScriptLocation(PathIn("dialog/"));
    const auto log = SampleLog();
    EXPECT_TRUE(log->SaveWithDialogAndComment());
    EXPECT_EQ(FileBytes(PathIn("dialog/") + log->FileName()),
              LogBytes(QStringList({"// через диалог"}) + SampleLines().mid(1)));
}

// A comment typed over several lines, or a value holding a line break, still gives a file whose
// every line ends with CR LF, whether the break was LF, CR or CR LF.
TEST_F(LogSaveTest, HooksInstalledOverOthersGiveThemBack) {
    // The fixture's own hooks are installed first; the scoped hooks below replace them and must
    // hand them back.
    ScriptLocation(std::nullopt);
    ScriptComment(std::nullopt);
    const auto log = SampleLog();
    int askedInside = 0;
    {
        // For as long as it lives, TScopedHook installs its hook through the given setter; the
        // lines after the scope show the fixture's hooks answering again.
        const TScopedHook location(&TLogging::SetChooseLocationHook,
                                   [&](const TSaveLocationRequest&) {
                                       ++askedInside;
                                       return std::optional<QString>();
                                   });
        const TScopedHook comment(&TLogging::SetAskCommentHook,
                                  [&](const QString&, const QString&, const QString&) {
                                      ++askedInside;
                                      return std::optional<QString>();
                                  });
        // Both scoped hooks answer nullopt; each is asked once and the save is cancelled, while
        // the fixture's records stay empty.
        EXPECT_FALSE(log->SaveWithDialogAndComment());
    }
    EXPECT_EQ(askedInside, 2);
    EXPECT_TRUE(FLocationRequests.empty());
    EXPECT_TRUE(FCommentQuestions.empty());

    // After the scope, the same save reaches the fixture's hooks again, and the scoped counter no
    // longer moves.
    EXPECT_FALSE(log->SaveWithDialogAndComment());
    EXPECT_EQ(askedInside, 2);
    EXPECT_EQ(FLocationRequests.size(), 1u);
    EXPECT_EQ(FCommentQuestions.size(), 1u);
}

TEST_F(LogSaveTest, LineBreaksInsideALineBecomeCrLf) {
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // LF, CR and CR LF in a comment or in a written line all become CR LF in the file.
    log->SetComment("первая\nвторая\rтретья\r\nчетвёртая");
    log->WriteLine("строка\nс переносом");
    // After the byte order mark, only the first comment line gets the "// " prefix; the following
    // lines of the comment are written bare.
    const QByteArray saved = "\xEF\xBB\xBF// первая\r\nвторая\r\nтретья\r\nчетвёртая\r\n" +
                             Title.toUtf8() + "\r\n\r\nстрока\r\nс переносом\r\n";

    ASSERT_TRUE(log->SaveToFile(PathIn("saved.txt")));
    EXPECT_EQ(FileBytes(PathIn("saved.txt")), saved);

    // BeginLogToFile turns the log into a file log in the program folder with the same content,
    // and later lines are appended with CR LF too.
    log->BeginLogToFile(false);
    log->WriteLine("до\rпосле");
    EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()), saved + "до\r\nпосле\r\n");
}

// Numbered puts " (N)" before the last extension, and copy 1 leaves the name as it is. Example:
// "run.v2.txt" with 12 gives "run.v2 (12).txt". A name with no dot, or one that is only ".txt",
// gets the suffix at its end.
TEST(LogNames, TheNumberGoesBeforeTheExtension) {
    const struct {
        const char* Name;
        int Copy;
        const char* Numbered;
    } cases[] = {
        {"2026-12-13 09-10-15 [115_1234567].txt", 1, "2026-12-13 09-10-15 [115_1234567].txt"},
        {"2026-12-13 09-10-15 [115_1234567].txt", 2, "2026-12-13 09-10-15 [115_1234567] (2).txt"},
        {"run.v2.txt", 12, "run.v2 (12).txt"},
        {"без расширения", 3, "без расширения (3)"},
        {".txt", 2, ".txt (2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogNames::Numbered(QString::fromUtf8(c.Name), c.Copy),
                  QString::fromUtf8(c.Numbered))
            << c.Name << " " << c.Copy;
}

// Logs of the same heater begun in the same second, and saves that name no file, never write over
// another file: the name is taken on disk, or held by a log whose file is open, even when that
// file was removed meanwhile.
TEST_F(LogSaveTest, ALogsOwnNameNeverGoesOverAnotherFile) {
    const QString folder = MakeFolder("bench");
    std::vector<std::unique_ptr<TLogging>> logs;
    // Three memory logs of one heater, given the same folder, each turn into a file log; the
    // second and third take numbered names beside the first.
    for (int index = 0; index < 3; ++index) {
        auto& log = logs.emplace_back(TLogging::CreateMemoryOnly(115, 1234567));
        log->SetRememberLastPath(false);
        log->SetSavePath(folder);
        log->SetHeader({"Стадия"});
        log->BeginLogToFile(false);
        log->WriteParameters({index});
    }
    const QString name = logs[0]->FileName();
    // The name ends with the two numbers given to CreateMemoryOnly, in brackets.
    ASSERT_TRUE(name.endsWith(" [115_1234567].txt")) << name.toStdString();
    EXPECT_EQ(logs[1]->FileName(), name.chopped(4) + " (2).txt") << "the first copy is (2)";
    EXPECT_EQ(logs[1]->FileName(), LogNames::Numbered(name, 2));
    EXPECT_EQ(logs[2]->FileName(), LogNames::Numbered(name, 3));
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(FileBytes(folder + u'/' + logs[index]->FileName()),
                  LogBytes({Title, "", "Стадия", QString::number(index)}));

#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows keeps the file a log writes into from being removed";
#endif
    // The second log's file is removed, yet its open log still holds the name, so a fourth log
    // gets copy 4 and not 2.
    ASSERT_TRUE(QFile::remove(folder + u'/' + logs[1]->FileName()));
    auto fourth = TLogging::CreateMemoryOnly(115, 1234567);
    fourth->SetRememberLastPath(false);
    fourth->SetSavePath(folder);
    fourth->BeginLogToFile(false);
    EXPECT_EQ(fourth->FileName(), LogNames::Numbered(name, 4)) << "the second log holds its name";

    // A memory log saved into the folder takes the next free name, and saved again replaces only
    // its own file.
    logs.clear();
    // Clearing the vector and resetting the fourth log destroys every file log, which frees their
    // names.
    fourth.reset();
    const auto memory = SampleLog();
    // Another file under the memory log's own name makes the save into the folder take copy (2)
    // and leave that file untouched.
    WriteFile(folder + u'/' + memory->FileName(), "earlier file");
    ASSERT_TRUE(memory->SaveToFile(folder + u'/'));
    const QString saved = memory->SavedFilePath();
    EXPECT_EQ(saved, folder + u'/' + LogNames::Numbered(memory->FileName(), 2));
    EXPECT_EQ(FileBytes(folder + u'/' + memory->FileName()), "earlier file");
    const QStringList before = FilesBelow(folder);
    memory->WriteParameters({3, 4});
    // Saving again rewrites the file at SavedFilePath and adds no new one.
    ASSERT_TRUE(memory->SaveToFile(folder + u'/'));
    EXPECT_EQ(memory->SavedFilePath(), saved);
    EXPECT_EQ(FilesBelow(folder), before);
    EXPECT_EQ(FileBytes(saved), LogBytes(SampleLines() + QStringList{"3;4"}));
}
