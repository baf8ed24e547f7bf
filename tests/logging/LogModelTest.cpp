/*
 * Tests what a TLogging writes and in what order: the title and empty line each log here begins
 * with, the optional comment line, the block of common parameters, the header and the rows, both
 * in memory and in a file. Each test builds a log through one of the Create forms, feeds it
 * through SetCommonParameters, WriteParameterCommon, SetHeader, WriteParameters and WriteLine, and
 * compares the memory list or the file bytes with LogBytes. While declared common names still lack
 * a value, rows and free lines are held back and come out after the block once it is complete.
 * Misuse raises ELogError with a fixed message and leaves the log text as it was.
 */
#include "LogFixture.h"

#include <functional>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Column names of a device journal; written as the header, they come out joined by ';'.
const QStringList JournalColumns = {
    "Режим работы", "Стадия",       "Режим",         "Вр. работы",     "Вр. на режиме",
    "Кн. пуск",     "Кн. помпа",    "Кн. эко. реж.", "Кн. реж. догр.", "Об. зад.",
    "Об. изм.",     "Блок розж.",   "Топл. кл.",     "Помпа",          "ТЭН",
    "Индик. плам.", "Темп. жидк.",  "Темп. перег.",  "Темп. платы",    "Напряжение",
    "Пламя",        "Неисправность"};

} // namespace

TEST_F(LogTest, NewMemoryLogHoldsTitleAndEmptyLine) {
    // A memory-only log writes no file until it is saved; its text joins lines with CRLF, so the
    // title and empty line end in two line breaks.
    const auto log = TLogging::CreateMemoryOnly(12, 345);

    EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
    EXPECT_EQ(log->SaveOption(), TSaveOption::soMemory);
    EXPECT_FALSE(log->IsSaved());
    ASSERT_NE(log->MemoryLog(), nullptr);
    EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
    EXPECT_EQ(log->GetLogAsString(), Title + "\r\n\r\n");
    EXPECT_THAT(FilesBelow(ProgramFolder()), ElementsAre());

    // Given a folder, SaveToFile writes under the log's own name; the file starts with the UTF-8
    // byte order mark EF BB BF.
    ASSERT_TRUE(log->SaveToFile(ProgramFolder()));
    EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()),
              QByteArray("\xEF\xBB\xBF") + Title.toUtf8() + "\r\n\r\n");
    EXPECT_TRUE(log->IsSaved());
}

TEST_F(LogTest, FileNameCarriesBirthTimeAssemblyAndSerial) {
    std::unique_ptr<TLogging> log;
    // The name has the form "<stamp> [<assembly>_<serial>].txt" and a negative serial keeps its
    // sign, so 12 and -345 give "<stamp> [12_-345].txt".
    const TTimeWindow window =
        Timed([&] { log = TLogging::CreateWithOptions(12, -345, TSaveOption::soManual); });

    QStringList names;
    for (const QString& stamp : window.Stamps("yyyy-MM-dd HH-mm-ss"))
        names << stamp + " [12_-345].txt";
    EXPECT_THAT(names, Contains(log->FileName()));
    EXPECT_EQ(log->AssemblyNumber(), 12);
    EXPECT_EQ(log->SerialNumber(), -345);
}

TEST_F(LogTest, JournalLogSavedFromMemoryHasCommentTitleCommonBlockHeaderAndRows) {
    auto log = TLogging::CreateWithOptions(12, 345, TSaveOption::soManual);
    log->SetCommonParameters({"Name", "Version", "SerialNumber"});
    log->WriteParameterCommon("Name", "ОВ-5 Жидкостный");
    log->WriteParameterCommon("Version", " :22.1.4.9. Date: 14.03.2024");
    log->WriteParameterCommon("SerialNumber", "12.345");
    log->SetHeader(JournalColumns);
    const QVariantList first = {"Ожидание", 0, 0, 0, 0, 0,  0,  0,  0,      0, 0,
                                0,          0, 0, 0, 0, 21, 22, 23, "12,5", 0, 0};
    const QVariantList second = {"Продувка", 1, 2, 35, 10, 1,  0,  0,  0,      40, 38,
                                 0,          0, 1, 0,  -5, 21, 22, 24, "12,4", 0,  17};
    log->WriteParameters(first);
    log->WriteParameters(second);
    // The comment is set last yet is written first, with "// " in front of it, ahead of the title.
    log->SetComment("Лог работы устройства ОВ-5 Жидкостный, сборка: 12, серийный: 345");

    ASSERT_TRUE(log->SaveToFile(PathIn("journal/")));

    // Common values come out as "name: value" with the value's own leading spaces kept, and "12,5"
    // passed as text is written unchanged. All three values are written before the header, so, as
    // in memory, no empty line follows the block.
    EXPECT_EQ(FileBytes(PathIn("journal/") + log->FileName()),
              LogBytes({"// Лог работы устройства ОВ-5 Жидкостный, сборка: 12, серийный: 345",
                        Title, "", "Name: ОВ-5 Жидкостный", "Version:  :22.1.4.9. Date: 14.03.2024",
                        "SerialNumber: 12.345", JournalColumns.join(';'),
                        "Ожидание;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;21;22;23;12,5;0;0",
                        "Продувка;1;2;35;10;1;0;0;0;40;38;0;0;1;0;-5;21;22;24;12,4;0;17"}));
}

TEST_F(LogTest, FileLogIsCompleteOnDiskAfterEveryLine) {
    // Create opens a file in the program folder at once, with soAuto, and the title and empty line
    // are on disk already.
    auto log = TLogging::Create(7, 12, 345);
    const QString path = ProgramFolder() + log->FileName();
    EXPECT_EQ(log->LogMode(), TLogMode::lmFile);
    EXPECT_EQ(log->SaveOption(), TSaveOption::soAuto);
    EXPECT_TRUE(log->IsSaved());
    EXPECT_EQ(log->CustomPath(), ProgramFolder());
    EXPECT_EQ(FileBytes(path), LogBytes({Title, ""}));

    // The header and the first row are held back, so nothing more reaches the file while Name
    // still lacks its value.
    log->SetCommonParameters({"Name", "SerialNumber"});
    log->WriteParameterCommon("SerialNumber", 345);
    log->SetHeader({"Стадия", "Режим"});
    log->WriteParameters({1, 2});
    EXPECT_EQ(FileBytes(path), LogBytes({Title, ""}));

    // The last value flushes the block: the header set while it was open goes in front, the common
    // lines follow in the order written (SerialNumber before Name, not as declared), then an empty
    // line and the held row.
    log->WriteParameterCommon("Name", "Прибор");
    EXPECT_EQ(FileBytes(path), LogBytes({Title, "", "Стадия;Режим", "SerialNumber: 345",
                                         "Name: Прибор", "", "1;2"}));
    // Once the block is closed, a free line goes straight to the file.
    log->WriteLine("свободная строка");
    EXPECT_EQ(FileBytes(path), LogBytes({Title, "", "Стадия;Режим", "SerialNumber: 345",
                                         "Name: Прибор", "", "1;2", "свободная строка"}));

    // A file log keeps no memory text, so the string is empty and the list is null; ClearLog and
    // EndLogToFile leave the file bytes unchanged and the mode stays lmFile.
    EXPECT_EQ(log->GetLogAsString(), "");
    EXPECT_EQ(log->GetLogAsStringList(), nullptr);
    log->ClearLog();
    log->EndLogToFile();
    EXPECT_EQ(log->LogMode(), TLogMode::lmFile);
    EXPECT_EQ(FileBytes(path), LogBytes({Title, "", "Стадия;Режим", "SerialNumber: 345",
                                         "Name: Прибор", "", "1;2", "свободная строка"}));
}

TEST_F(LogTest, BothCreateFormsAndEveryOptionChooseTheirMode) {
    // Each case has its own assembly number, so that no two logs share a file name.
    struct Case {
        std::function<std::unique_ptr<TLogging>()> create;
        TLogMode mode;
        TSaveOption option;
    };
    // Create also accepts a string as its first argument; both Create forms give a file with
    // soAuto, while CreateWithOptions with soManual stays in memory like CreateMemoryOnly.
    const Case cases[] = {
        {[] { return TLogging::Create(1, 10, 3); }, TLogMode::lmFile, TSaveOption::soAuto},
        {[] { return TLogging::Create("10.0.0.5", 11, 3); }, TLogMode::lmFile, TSaveOption::soAuto},
        {[] { return TLogging::CreateMemoryOnly(12, 3); }, TLogMode::lmMemory,
         TSaveOption::soMemory},
        {[] { return TLogging::CreateWithOptions(13, 3, TSaveOption::soManual); },
         TLogMode::lmMemory, TSaveOption::soManual},
    };
    for (const Case& c : cases) {
        const auto log = c.create();
        EXPECT_EQ(log->LogMode(), c.mode);
        EXPECT_EQ(log->SaveOption(), c.option);
        // A memory log must leave no file, which FileBytes reports as "<no file>".
        EXPECT_EQ(FileBytes(ProgramFolder() + log->FileName()),
                  c.mode == TLogMode::lmFile ? LogBytes({Title, ""}) : QByteArray("<no file>"));
        EXPECT_EQ(log->IsSaved(), c.mode == TLogMode::lmFile);
    }
}

// The same feed gives the same lines in both modes, except for the empty line that closes the
// common block: always in a file, in memory only when rows were waiting behind the block.
TEST_F(LogTest, CommonBlockOrdersHeaderAndRows) {
    // feed drives the log; memoryLines and fileLines are what must follow the title and empty
    // line.
    struct Case {
        const char* name;
        std::function<void(TLogging&)> feed;
        QStringList memoryLines;
        QStringList fileLines;
    };
    const Case cases[] = {
        {"header set while the block is open goes in front of it",
         [](TLogging& log) {
             log.SetCommonParameters({"B", "A"});
             log.SetHeader({"x", "y"});
             log.WriteParameterCommon("B", 2);
             log.WriteParameterCommon("A", "один");
             log.WriteParameters({3, 4});
         },
         {"x;y", "B: 2", "A: один", "3;4"},
         {"x;y", "B: 2", "A: один", "", "3;4"}},
        {"rows and free lines written before the last common value follow the block",
         [](TLogging& log) {
             log.SetHeader({"x", "y"});
             log.SetCommonParameters({"A", "B"});
             log.WriteParameterCommon("A", 1);
             log.WriteParameters({5, 6});
             log.WriteLine("free");
             log.WriteParameterCommon("B", 2);
             log.WriteParameters({7, 8});
         },
         {"x;y", "A: 1", "B: 2", "", "5;6", "free", "7;8"},
         {"x;y", "A: 1", "B: 2", "", "5;6", "free", "7;8"}},
        {"header after the closed block",
         [](TLogging& log) {
             log.SetCommonParameters({"A"});
             log.WriteParameterCommon("A", 1);
             log.SetHeader({"x", "y"});
             log.WriteParameters({5, 6});
         },
         {"A: 1", "x;y", "5;6"},
         {"A: 1", "", "x;y", "5;6"}},
        {"a name declared twice is written twice",
         [](TLogging& log) {
             log.SetCommonParameters({"A", "A"});
             log.WriteParameterCommon("A", 1);
             log.WriteLine("waits");
             log.WriteParameterCommon("A", 2);
         },
         {"A: 1", "A: 2", "", "waits"},
         {"A: 1", "A: 2", "", "waits"}},
        {"declaring again opens the block again",
         [](TLogging& log) {
             log.SetCommonParameters({"A"});
             log.WriteParameterCommon("A", 1);
             log.SetHeader({"x"});
             log.WriteParameters({1});
             // Declaring names again reopens the block: row 2 is held until B arrives, then
             // follows B's line and an empty line.
             log.SetCommonParameters({"B"});
             log.WriteParameters({2});
             log.WriteParameterCommon("B", 9);
         },
         {"A: 1", "x", "1", "B: 9", "", "2"},
         {"A: 1", "", "x", "1", "B: 9", "", "2"}},
        {"declaring no names keeps rows flowing",
         [](TLogging& log) {
             log.SetCommonParameters({});
             log.SetHeader({"x"});
             log.WriteParameters({1});
         },
         {"x", "1"},
         {"x", "1"}},
        {"values become text unquoted",
         [](TLogging& log) {
             log.SetHeader({"a;b", "c", "d", "e", "f"});
             // Fields are joined with ';' and never quoted, so a ';' inside a column name or a
             // text value passes through as is, a null QVariant becomes an empty field and
             // 2147483647 is printed in full.
             log.WriteParameters({-15, 0, "текст; с точкой с запятой", QVariant(), 2147483647});
         },
         {"a;b;c;d;e;f", "-15;0;текст; с точкой с запятой;;2147483647"},
         {"a;b;c;d;e;f", "-15;0;текст; с точкой с запятой;;2147483647"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memory log and the file log get the same feed, so their lines can be compared.
        const auto memoryLog = TLogging::CreateMemoryOnly(1, 2);
        c.feed(*memoryLog);
        EXPECT_EQ(*memoryLog->MemoryLog(), QStringList({Title, ""}) + c.memoryLines);

        auto fileLog = TLogging::Create(0, 1, 2);
        const QString path = ProgramFolder() + fileLog->FileName();
        c.feed(*fileLog);
        EXPECT_EQ(FileBytes(path), LogBytes(QStringList({Title, ""}) + c.fileLines));
        // The log is destroyed before its file is removed, and the removal keeps the next case,
        // which may get the same time-stamped name, from finding this case's file.
        fileLog.reset();
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(LogTest, MisuseFailsWithItsMessageAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(TLogging&)> prepare;
        std::function<void(TLogging&)> misuse;
        const char* message;
    };
    // Once every declared name has a value the list counts as not set; a name written twice or
    // spelled in another case counts as not declared; the row count must equal the header's, which
    // is zero with no header or an emptied one.
    const Case cases[] = {
        {"nothing declared", [](TLogging&) {},
         [](TLogging& log) { log.WriteParameterCommon("Name", 1); },
         "List of common parameters is not set"},
        {"every declared name already written",
         [](TLogging& log) {
             log.SetCommonParameters({"Name"});
             log.WriteParameterCommon("Name", 1);
         },
         [](TLogging& log) { log.WriteParameterCommon("Name", 2); },
         "List of common parameters is not set"},
        {"name not declared",
         [](TLogging& log) {
             log.SetCommonParameters({"Name", "Version"});
         },
         [](TLogging& log) { log.WriteParameterCommon("Serial", 1); },
         "Parameter name is not present in a common parameters list"},
        {"names compare case-sensitively",
         [](TLogging& log) {
             log.SetCommonParameters({"Name", "Version"});
         },
         [](TLogging& log) { log.WriteParameterCommon("name", 1); },
         "Parameter name is not present in a common parameters list"},
        {"same name written twice",
         [](TLogging& log) {
             log.SetCommonParameters({"Name", "Version"});
             log.WriteParameterCommon("Name", 1);
         },
         [](TLogging& log) { log.WriteParameterCommon("Name", 2); },
         "Parameter name is not present in a common parameters list"},
        {"one value too many",
         [](TLogging& log) {
             log.SetHeader({"a", "b"});
         },
         [](TLogging& log) {
             log.WriteParameters({1, 2, 3});
         },
         "Count of parameters is not equal to count of header parameters"},
        {"one value too few",
         [](TLogging& log) {
             log.SetHeader({"a", "b"});
         },
         [](TLogging& log) { log.WriteParameters({1}); },
         "Count of parameters is not equal to count of header parameters"},
        {"no header set", [](TLogging&) {}, [](TLogging& log) { log.WriteParameters({1}); },
         "Count of parameters is not equal to count of header parameters"},
        {"empty header",
         [](TLogging& log) {
             log.SetHeader({"a"});
             log.SetHeader({});
         },
         [](TLogging& log) { log.WriteParameters({1}); },
         "Count of parameters is not equal to count of header parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        c.prepare(*log);
        // The text before the wrong call, to check that a failed call leaves no partial line.
        const QString before = log->GetLogAsString();
        try {
            c.misuse(*log);
            // Reached only when the wrong call did not throw.
            ADD_FAILURE() << "no error raised";
        } catch (const ELogError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(log->GetLogAsString(), before);
    }
}

TEST_F(LogTest, EmptyHeaderWritesNothing) {
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // An empty header adds no line, not even an empty one.
    log->SetHeader({});
    EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
}

TEST_F(LogTest, ClearLogEmptiesTheMemoryListButKeepsPendingLines) {
    const auto log = TLogging::CreateMemoryOnly(1, 2);
    log->SetHeader({"x"});
    log->SetCommonParameters({"A"});
    // The header line was written before the block was declared, while row 1 is held behind it.
    log->WriteParameters({1});
    // ClearLog empties the memory list, title included, but the held row stays pending.
    log->ClearLog();
    EXPECT_EQ(log->GetLogAsString(), "");

    log->WriteParameterCommon("A", 5);
    // Closing the block writes into the emptied list: the common line, the empty line, then the
    // held row.
    EXPECT_EQ(*log->MemoryLog(), QStringList({"A: 5", "", "1"}));
}

TEST_F(LogTest, BeginLogToFileMovesCommentAndLinesIntoTheFile) {
    auto log = TLogging::CreateMemoryOnly(12, 345);
    log->SetHeader({"x"});
    // Row 1 goes out at once; row 2 is held because A has no value yet.
    log->WriteParameters({1});
    log->SetCommonParameters({"A"});
    log->WriteParameters({2});
    log->SetComment("начало");

    // Moving to a file writes the comment line and every memory line to a file in the program
    // folder and drops the memory list; the held row still waits.
    log->BeginLogToFile(false);

    const QString path = ProgramFolder() + log->FileName();
    EXPECT_EQ(log->LogMode(), TLogMode::lmFile);
    EXPECT_TRUE(log->IsSaved());
    EXPECT_EQ(log->MemoryLog(), nullptr);
    EXPECT_EQ(FileBytes(path), LogBytes({"// начало", Title, "", "x", "1"}));

    // When the block closes in the file, an empty line follows it, then held row 2 and the new row
    // 3.
    log->WriteParameterCommon("A", "a");
    log->WriteParameters({3});
    EXPECT_EQ(FileBytes(path), LogBytes({"// начало", Title, "", "x", "1", "A: a", "", "2", "3"}));

    // A second call on a log already in a file leaves the file as it was.
    log->BeginLogToFile(false);
    EXPECT_EQ(FileBytes(path), LogBytes({"// начало", Title, "", "x", "1", "A: a", "", "2", "3"}));
}

TEST_F(LogTest, BeginLogToFileAskingUsesTheRememberedFolderOrTheDialog) {
    const QString remembered = MakeFolder("remembered");
    {
        WriteSettings("1", remembered);
        ScriptLocation(PathIn("unused/x.txt"));
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        // The remembered folder is used without asking.
        log->BeginLogToFile(true);
        EXPECT_TRUE(FLocationRequests.empty());
        EXPECT_EQ(FileBytes(remembered + log->FileName()), LogBytes({Title, ""}));
    }
    {
        // Without a settings file nothing is remembered, so the log asks; a cancelled answer keeps
        // it in memory.
        ASSERT_TRUE(QFile::remove(SettingsFile()));
        ScriptLocation(std::nullopt);
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        log->BeginLogToFile(true);
        ASSERT_EQ(FLocationRequests.size(), 1u);
        EXPECT_EQ(FLocationRequests[0].Title, "Выберите место для сохранения лог-файла");
        EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
        EXPECT_FALSE(log->IsSaved());
        EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));
    }
    {
        ScriptLocation(PathIn("chosen/выбранный.txt"));
        const auto log = TLogging::CreateMemoryOnly(1, 2);
        // A chosen place sets the file name as well as the folder.
        log->BeginLogToFile(true);
        EXPECT_EQ(log->FileName(), "выбранный.txt");
        EXPECT_EQ(FileBytes(PathIn("chosen/выбранный.txt")), LogBytes({Title, ""}));
    }
}

TEST_F(LogTest, FileThatCannotBeCreatedRaisesAnInputOutputError) {
    // A plain file stands where a folder would have to be, so no file beneath it can be created.
    WriteFile(PathIn("plain"), "not a folder");
    ScriptLocation(PathIn("plain/sub/x.txt"));
    EXPECT_THROW(TLogging::CreateWithOptions(1, 2, TSaveOption::soPrompt), ELogFileError);

    const auto log = TLogging::CreateMemoryOnly(1, 2);
    // A failed switch to a file throws ELogFileError and leaves the log in memory with its lines.
    EXPECT_THROW(log->BeginLogToFile(true), ELogFileError);
    EXPECT_EQ(log->LogMode(), TLogMode::lmMemory);
    EXPECT_EQ(*log->MemoryLog(), QStringList({Title, ""}));

    // The log's folder became a file after it was chosen.
    const auto blocked = TLogging::CreateMemoryOnly(3, 4);
    blocked->SetHeader({"x"});
    blocked->WriteParameters({1});
    blocked->SetRememberLastPath(false);
    blocked->SetSavePath(PathIn("gone"));
    ASSERT_TRUE(QDir(PathIn("gone")).removeRecursively());
    // A plain file replaces the folder after it was chosen: the switch throws, the lines stay in
    // memory and no file appears in the program folder.
    WriteFile(PathIn("gone"), "not a folder");
    EXPECT_THROW(blocked->BeginLogToFile(false), ELogFileError);
    EXPECT_EQ(blocked->LogMode(), TLogMode::lmMemory);
    EXPECT_FALSE(blocked->IsSaved());
    ASSERT_NE(blocked->MemoryLog(), nullptr);
    EXPECT_EQ(*blocked->MemoryLog(), QStringList({Title, "", "x", "1"}));
    EXPECT_THAT(FilesBelow(ProgramFolder()), ElementsAre());

    // The program folder is placed beneath the plain file, so Create cannot make its file, and the
    // plain file's content is left unchanged.
    TLogging::SetDefaultAppPathForTests(PathIn("plain/program"));
    EXPECT_THROW(TLogging::Create(0, 1, 2), ELogFileError);
    EXPECT_EQ(FileBytes(PathIn("plain")), "not a folder");
}

TEST_F(LogTest, DestructionWritesPendingLinesToTheFile) {
    QString path;
    {
        const auto log = TLogging::Create(0, 1, 2);
        path = ProgramFolder() + log->FileName();
        log->SetCommonParameters({"A"});
        // The declared but unwritten block holds the free line back from the file.
        log->WriteLine("ждёт");
        EXPECT_EQ(FileBytes(path), LogBytes({Title, ""}));
    }
    // Destroying the log writes what was held: an empty line closing the valueless block, then the
    // free line.
    EXPECT_EQ(FileBytes(path), LogBytes({Title, "", "", "ждёт"}));
}
