/*
 * Tests where a log decides to save: a folder kept in the settings file under the RememberLastPath
 * and LastUsedPath keys, a place picked through the scripted location hook, or the program folder
 * as a fallback. Each test prepares the settings file or a scripted answer through the fixture,
 * creates a TLogging, and checks its path accessors, the settings written back and the bytes that
 * reach the disk. FLocationRequests collects every question the log puts to the hook, so its size
 * shows whether a dialog would have appeared. Folders come back from the log with a trailing '/'.
 */
#include "LogFixture.h"

#include <functional>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Title the log sends with its location request when it asks where to save a log file.
const QString LogLocationTitle = "Выберите место для сохранения лог-файла";

} // namespace

TEST_F(LogTest, FolderNamesInAnyScriptSurviveTheSettingsFile) {
    // Names that mix scripts and use characters an INI file treats specially (comma, equals sign,
    // semicolon, hash), and edge spaces where the platform keeps them; each must come back from
    // the settings file unchanged.
    const QString names[] = {"Логи испытаний", "日志 测试", "mixed Ölwärme, a=b; #1",
#ifndef Q_OS_WIN
                             // Windows cuts the spaces off a name's end.
                             "  leading and trailing  "
#endif
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = PathIn(name);
        {
            // The first log lives in its own scope and only sets the folder, so the second log can
            // know it only from the settings file; SetSavePath creates the folder and stores it
            // with a trailing '/'.
            const auto log = TLogging::CreateMemoryOnly(1, 2);
            log->SetSavePath(folder);
            EXPECT_EQ(log->CustomPath(), folder + '/');
            EXPECT_TRUE(log->UseCustomPath());
            EXPECT_TRUE(QFileInfo(folder).isDir());
        }
        // A new prompted log must find the folder in the settings and save there without asking,
        // writing the title and an empty line.
        const auto log = TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt);
        EXPECT_EQ(log->LastUsedPath(), folder + '/');
        EXPECT_TRUE(log->RememberLastPath());
        EXPECT_EQ(FileBytes(folder + '/' + log->FileName()), LogBytes({Title, ""}));
    }
}

TEST_F(LogTest, SettingsAreReadWithTheirDefaults) {
    const QString remembered = MakeFolder("remembered");
    // remember is the raw text written for RememberLastPath; a lastUsedPath of nullopt leaves that
    // key out of the file.
    struct Case {
        const char* name;
        QString remember;
        std::optional<QString> lastUsedPath;
        bool expectedRemember;
        QString expectedLastUsedPath;
    };
    // Any non-zero number counts as on, and text that is not a number falls back to on; a missing
    // key or a folder no longer on disk gives the program folder.
    const Case cases[] = {
        {"remember on", "1", remembered, true, remembered},
        {"remember off", "0", remembered, false, remembered},
        {"any non-zero number remembers", "-7", remembered, true, remembered},
        {"unreadable number takes the default", "yes", remembered, true, remembered},
        {"missing folder key takes the program folder", "1", std::nullopt, true, ProgramFolder()},
        {"deleted folder becomes the program folder", "1", PathIn("gone"), true, ProgramFolder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps one case's values from reaching the next.
        QFile::remove(SettingsFile());
        WriteSettings(c.remember, c.lastUsedPath);
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        EXPECT_EQ(log->RememberLastPath(), c.expectedRemember);
        EXPECT_EQ(log->LastUsedPath(), c.expectedLastUsedPath);
    }

    // With no settings file at all, remembering is still on but the last used path is empty,
    // unlike a file that only lacks the folder key, which gives the program folder.
    ASSERT_TRUE(QFile::remove(SettingsFile()));
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    EXPECT_TRUE(log->RememberLastPath());
    EXPECT_EQ(log->LastUsedPath(), "");
}

// An INI reader takes an unquoted value with a comma for a list of values, which is no folder.
TEST_F(LogTest, HandWrittenFolderWithACommaCountsOnlyWhenQuoted) {
    // The folder exists, so only the quoting decides whether the value is accepted.
    const QString folder = MakeFolder("a, b");
    struct Case {
        const char* name;
        QByteArray line;
        QString expected;
    };
    const Case cases[] = {
        {"unquoted value is unreadable", "LastUsedPath=" + folder.toUtf8(), ProgramFolder()},
        {"quoted value", "LastUsedPath=\"" + folder.toUtf8() + '"', folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written by hand with CRLF lines, not through QSettings, so the raw quoting
        // is what the reader sees.
        WriteFile(SettingsFile(), "[Settings]\r\nRememberLastPath=1\r\n" + c.line + "\r\n");
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        EXPECT_EQ(log->LastUsedPath(), c.expected);
        EXPECT_TRUE(log->RememberLastPath());
    }
}

TEST_F(LogTest, PromptedLogAsksForAPlaceWhenNoFolderIsRemembered) {
    // No settings are written, so nothing is remembered and the log has to ask; the answer points
    // into a folder that does not exist yet, which the log must create.
    ScriptLocation(PathIn("новая папка/журнал.txt"));
    std::unique_ptr<TLogging> log;
    // Timed records the span in which the log was created, since the suggested name carries the
    // creation time and may fall in any second of that span.
    const TTimeWindow window =
        Timed([&] { log = TLogging::CreateWithOptions(12, 345, TSaveOption::soPrompt); });
    QStringList birthNames;
    // Each stamp gives one candidate name in the form "<stamp> [12_345].txt", built from the
    // assembly and serial numbers passed above.
    for (const QString& stamp : window.Stamps("yyyy-MM-dd HH-mm-ss"))
        birthNames << stamp + " [12_345].txt";

    ASSERT_EQ(FLocationRequests.size(), 1u);
    EXPECT_EQ(FLocationRequests[0].Title, LogLocationTitle);
    EXPECT_EQ(FLocationRequests[0].DefaultExtension, "txt");
    EXPECT_EQ(FLocationRequests[0].Filter, "Текстовые файлы (*.txt);;Все файлы (*.*)");
    EXPECT_THAT(birthNames, Contains(FLocationRequests[0].FileName));
    EXPECT_EQ(FLocationRequests[0].InitialFolder, ProgramFolder());

    // Taking the answer switches the log to a file, takes its name, and stores its folder as both
    // the custom path and the remembered one, with remembering written as "1".
    EXPECT_EQ(log->LogMode(), TLogMode::lmFile);
    EXPECT_EQ(log->SaveOption(), TSaveOption::soPrompt);
    EXPECT_TRUE(log->IsSaved());
    EXPECT_EQ(log->FileName(), "журнал.txt");
    EXPECT_EQ(log->CustomPath(), PathIn("новая папка/"));
    EXPECT_EQ(log->LastUsedPath(), PathIn("новая папка/"));
    EXPECT_EQ(Setting("LastUsedPath").toString(), PathIn("новая папка/"));
    EXPECT_EQ(Setting("RememberLastPath").toString(), "1");
    EXPECT_EQ(FileBytes(PathIn("новая папка/журнал.txt")), LogBytes({Title, ""}));
}

TEST_F(LogTest, PromptedLogFallsBackToMemoryWhenTheDialogIsCancelledOrMissing) {
    // A cancelled dialog (a nullopt answer) and an empty hook must both leave the log in memory,
    // downgrade its option to soMemory and write no file.
    for (const bool withDialog : {true, false}) {
        SCOPED_TRACE(withDialog ? "cancelled" : "no dialog");
        if (withDialog)
            ScriptLocation(std::nullopt);
        else
            TLogging::SetChooseLocationHook({});
        const auto log = TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt);
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_EQ(log->SaveOption(), TSaveOption::soMemory);
        EXPECT_FALSE(log->IsSaved());
        EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
        EXPECT_THAT(FilesBelow(ProgramFolder()), ElementsAre());
    }
    // Only the cancelled pass reaches the hook; with no hook nothing is recorded, so the total is
    // one.
    EXPECT_EQ(FLocationRequests.size(), 1u);
}

TEST_F(LogTest, PromptedLogGoesToTheRememberedFolderWithoutAQuestion) {
    ScriptLocation(PathIn("asked/x.txt"));
    const QString remembered = MakeFolder("remembered");
    WriteSettings("1", remembered);
    {
        const auto log = TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt);
        EXPECT_EQ(FileBytes(remembered + log->FileName()), LogBytes({Title, ""}));
    }
    // Deleting the remembered folder makes the next log fall back to the program folder, still
    // without asking.
    ASSERT_TRUE(QDir(remembered).removeRecursively());
    {
        const auto log = TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt);
        EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()), LogBytes({Title, ""}));
    }
    EXPECT_TRUE(FLocationRequests.empty());

    // With remembering off the remembered folder is ignored: the log asks, starting from the
    // program folder.
    WriteSettings("0", MakeFolder("remembered"));
    const auto log = TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt);
    ASSERT_EQ(FLocationRequests.size(), 1u);
    EXPECT_EQ(FLocationRequests[0].InitialFolder, ProgramFolder());
    EXPECT_EQ(FileBytes(PathIn("asked/x.txt")), LogBytes({Title, ""}));
    // The answer's folder is not stored while remembering is off, so the setting keeps the earlier
    // folder.
    EXPECT_EQ(Setting("LastUsedPath").toString(), PathIn("remembered/"));
}

TEST_F(LogTest, SelectSavePathChangesTheFolderButNotTheName) {
    const QString remembered = MakeFolder("remembered");
    WriteSettings("1", remembered);
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    const QString name = log->FileName();

    // A cancelled answer returns false and leaves no custom path and the remembered folder as it
    // was.
    ScriptLocation(std::nullopt);
    EXPECT_FALSE(log->SelectSavePath());
    EXPECT_FALSE(log->UseCustomPath());
    EXPECT_EQ(log->LastUsedPath(), remembered);

    ScriptLocation(PathIn("picked/другое имя.txt"));
    EXPECT_TRUE(log->SelectSavePath());
    ASSERT_EQ(FLocationRequests.size(), 2u);
    EXPECT_EQ(FLocationRequests[1].Title, "Выберите папку для сохранения логов");
    // The question offers the log's current name and starts in the remembered folder; only the
    // folder of the answer is taken, the name in it is dropped.
    EXPECT_EQ(FLocationRequests[1].FileName, name);
    EXPECT_EQ(FLocationRequests[1].InitialFolder, remembered);
    EXPECT_EQ(log->FileName(), name);
    EXPECT_EQ(log->CustomPath(), PathIn("picked/"));
    EXPECT_TRUE(log->UseCustomPath());
    EXPECT_EQ(Setting("LastUsedPath").toString(), PathIn("picked/"));

    // An answer without a folder part is refused and the previous custom path stays.
    ScriptLocation("без папки.txt");
    EXPECT_FALSE(log->SelectSavePath());
    EXPECT_EQ(log->CustomPath(), PathIn("picked/"));
}

// A name without a folder is no place to save to: the log keeps its name, folder and mode.
TEST_F(LogTest, LocationAnsweredWithoutAFolderSavesNothing) {
    struct Case {
        const char* name;
        // Asks for a place and tells whether the log went to a file.
        std::function<bool(TLogging&)> save;
    };
    const Case cases[] = {
        {"save asking for a place", [](TLogging& log) { return log.SaveToFile(true); }},
        {"file log asking for a place",
         [](TLogging& log) {
             log.BeginLogToFile(true);
             return log.LogMode() == TLogMode::lmFile;
         }},
    };
    // One folderless answer serves both cases; the request list is cleared per case so each counts
    // only its own question.
    ScriptLocation("без папки.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FLocationRequests.clear();
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        const QString name = log->FileName();
        EXPECT_FALSE(c.save(*log));
        EXPECT_EQ(FLocationRequests.size(), 1u);
        EXPECT_EQ(log->FileName(), name);
        EXPECT_FALSE(log->IsSaved());
        EXPECT_FALSE(log->UseCustomPath());
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
        // Nothing may appear under the test folder, nor as a bare file name relative to the
        // working folder.
        EXPECT_THAT(FilesBelow(PathIn("")), ElementsAre());
        EXPECT_FALSE(QFileInfo::exists("без папки.txt"));
    }
}

TEST_F(LogTest, SetSavePathRemembersOnlyWhenRememberingIsOn) {
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // An empty path neither sets a custom path nor creates the settings file.
    log->SetSavePath("");
    EXPECT_FALSE(log->UseCustomPath());
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    // With remembering off the folder is still created and used, but neither LastUsedPath nor the
    // settings file is touched.
    log->SetRememberLastPath(false);
    log->SetSavePath(PathIn("a/b"));
    EXPECT_EQ(log->CustomPath(), PathIn("a/b/"));
    EXPECT_TRUE(QFileInfo(PathIn("a/b")).isDir());
    EXPECT_EQ(log->LastUsedPath(), "");
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    log->SetRememberLastPath(true);
    // A path that already ends with '/' keeps a single one; remembering on writes both keys.
    log->SetSavePath(PathIn("c/"));
    EXPECT_EQ(log->CustomPath(), PathIn("c/"));
    EXPECT_EQ(Setting("LastUsedPath").toString(), PathIn("c/"));
    EXPECT_EQ(Setting("RememberLastPath").toString(), "1");
}

TEST_F(LogTest, SettingsFileKeepsKeysItDoesNotKnow) {
    {
        // One foreign key in the log's own Settings group and one in another group, written before
        // the log touches the file.
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("Settings/Other", "keep me");
        settings.setValue("Elsewhere/Key", 5);
    }
    TLogging::CreateMemoryOnly(1, 2)->SetSavePath(PathIn("y"));
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    // After the log saves its two keys, exactly these four keys remain and the foreign value is
    // unchanged.
    EXPECT_EQ(settings.allKeys(), QStringList({"Elsewhere/Key", "Settings/LastUsedPath",
                                               "Settings/Other", "Settings/RememberLastPath"}));
    EXPECT_EQ(settings.value("Settings/Other").toString(), "keep me");
}
