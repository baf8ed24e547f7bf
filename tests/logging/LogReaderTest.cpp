/*
 * Checks that the log reader turns the program's text logs back into records. Logs written through
 * TLogging, under each save option and under two locales, are read back with ReadFile and compared
 * field by field. Hand-built byte contents given to Parse cover both decimal separators, trailing
 * empty lines, unreadable paths and each fault the reader names with its line and reason.
 * Hand-built logs join Head, the six lines before the first row, with rows from Row, and LogBytes
 * from the fixture turns those lines into file bytes.
 */
#include "LogReader.h"
#include "LogFixture.h"

#include <QLocale>

namespace {

// The column-name line as a file holds it: the reader's own column names joined with the same
// semicolon that separates the values of every row.
const QString HeaderLine = TLogReader::DeviceHeader().join(u';');

// Two rows of a heater starting up: every field differs from its neighbours, negatives included.
std::vector<TDeviceLogRecord> SampleRecords() {
    // Fields not set here keep whatever TDeviceLogRecord defaults to, and the whole-record
    // comparison after reading covers them too.
    TDeviceLogRecord standing;
    standing.OperatingState = "Ожидание команды";
    standing.Mode = 1;
    standing.FanSpeed = -1;
    standing.LiquidTemperature = -12;
    standing.OverheatTemperature = -11;
    standing.PlateTemperature = 3;
    standing.FlameTemperature = -10;
    standing.Voltage = 24.3;

    // Both records carry a fractional voltage, so the ru_RU and en_US cases below each have to
    // write and read back a decimal value.
    TDeviceLogRecord igniting;
    igniting.OperatingState = "Розжиг №1";
    igniting.Stage = 2;
    igniting.Mode = 1;
    igniting.WorkOperationTime = 3671;
    igniting.ModeOperationTime = 4;
    igniting.KeyHeaterState = 1;
    igniting.KeyPumpState = 1;
    igniting.EconomyState = 1;
    igniting.EngineState = 1;
    igniting.FanSpeedSetPoint = 40;
    igniting.FanSpeed = 38;
    igniting.SparkPlugPercentage = 80;
    igniting.FuelValveState = 1;
    igniting.PumpState = 1;
    igniting.TEHState = 1;
    igniting.FlameTemperature = 312;
    igniting.LiquidTemperature = 21;
    igniting.OverheatTemperature = 23;
    igniting.PlateTemperature = 35;
    igniting.Voltage = 23.7;
    igniting.FlameExists = 1;
    igniting.ErrorCode = 13;
    return {standing, igniting};
}

// The common block and header as the main page writes them, then the rows.
void FillLikeTheMainPage(TLogging& ALog, const std::vector<TDeviceLogRecord>& ARecords) {
    // The version value starts with a space and holds a colon of its own, so reading it back
    // unchanged shows the reader neither trims values nor cuts them at that later colon.
    ALog.SetCommonParameters({"Name", "Version", "SerialNumber"});
    ALog.WriteParameterCommon("Name", "30QZ");
    ALog.WriteParameterCommon("Version", " :22.3.5.7. Date: 14.11.2026");
    ALog.WriteParameterCommon("SerialNumber", "115.1234567");
    // The header goes in after the common block, as on the main page, and each record's LogValues
    // gives its row in column order.
    ALog.SetHeader(TLogReader::DeviceHeader());
    for (const TDeviceLogRecord& record : ARecords)
        ALog.WriteParameters(record.LogValues());
}

// Builds a row of AValues semicolon-separated fields: the state, then 3 and 10, then each field's
// own index, so field 3 holds 3 and field 4 holds 4. Field 19, the voltage column, is replaced by
// AVoltage. Example: Row("Работа", "24,1", 21) gives 21 fields, one short of the 22 the reader
// expects.
QString Row(const QString& AState, const QString& AVoltage, int AValues = 22) {
    QStringList values{AState, "3", "10"};
    while (values.size() < AValues)
        values << QString::number(values.size());
    // A row of 19 fields or fewer has no voltage column, so AVoltage is dropped.
    if (AValues > 19)
        values[19] = AVoltage;
    return values.join(u';');
}

const QStringList Head = {"// Стенд 3", "Ovrix Monitor",     "",
                          "Name: 30QZ", "SerialNumber: 1.2", HeaderLine};

} // namespace

// A log the program saved reads back with every value, in every way the program saves one.
TEST_F(LogTest, SavedLogReadsBackWithEveryValue) {
    struct Case {
        const char* Name;
        TSaveOption Option;
        QString Comment;
        QString Locale;
    };
    const Case cases[] = {
        {"memory log with a comment", TSaveOption::soManual, "Стенд 3, после замены свечи",
         "ru_RU"},
        {"memory log without a comment", TSaveOption::soManual, "", "en_US"},
        {"comment over several lines", TSaveOption::soManual, "Стенд 3\nсвеча новая\n\nконец",
         "ru_RU"},
        {"file log, an empty line after the common block", TSaveOption::soAuto, "", "ru_RU"},
    };
    // setDefault changes the locale of the whole process; a default-constructed QLocale holds the
    // current default so it can be put back after the loop.
    const QLocale previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QLocale::setDefault(QLocale(c.Locale));
        QString path;
        {
            // The log is destroyed at the end of this scope, before its file is read.
            auto log = TLogging::CreateWithOptions(115, 1234567, c.Option);
            log->SetComment(c.Comment);
            FillLikeTheMainPage(*log, SampleRecords());
            path = PathIn(log->FileName());
            ASSERT_TRUE(log->SaveToFile(path));
            // An soAuto log already writes its own file in the program folder, and for such a log
            // SaveToFile copies nothing (see the save tests), so that file is read instead.
            if (c.Option == TSaveOption::soAuto)
                path = ProgramFolder() + log->FileName();
        }
        const TDeviceLog read = TLogReader::ReadFile(path);
        ASSERT_FALSE(read.Error) << read.Error->Text().toStdString();
        EXPECT_EQ(read.Comment, c.Option == TSaveOption::soAuto ? QString() : c.Comment);
        EXPECT_EQ(read.Title, Title);
        EXPECT_EQ(read.Common("Name"), "30QZ");
        EXPECT_EQ(read.Common("Version"), " :22.3.5.7. Date: 14.11.2026");
        EXPECT_EQ(read.Common("SerialNumber"), "115.1234567");
        // Whole-record equality checks every field of both rows, in order.
        EXPECT_EQ(read.Records, SampleRecords());
    }
    QLocale::setDefault(previous);
}

TEST_F(LogTest, VoltageReadsWithEitherDecimalSeparator) {
    // The same voltage written once with a comma and once with a dot; each must read as 24.1.
    for (const char* voltage : {"24,1", "24.1"}) {
        const TDeviceLog read =
            TLogReader::Parse(LogBytes(Head + QStringList{Row("Работа", voltage)}));
        ASSERT_FALSE(read.Error) << voltage;
        ASSERT_EQ(read.Records.size(), 1u);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so either parse of the text 24.1
        // matches the literal.
        EXPECT_DOUBLE_EQ(read.Records[0].Voltage, 24.1) << voltage;
    }
}

// A fault names its line and keeps the rows before it.
TEST_F(LogTest, FaultyLogNamesTheLineAndKeepsTheRowsBefore) {
    const QByteArray good =
        LogBytes(Head + QStringList{Row("Работа", "24,1"), Row("Работа", "24,2")});
    const QByteArray cyrillicCut = LogBytes(Head) + QString("Работа").toUtf8().left(3);
    // Line is the 1-based line the fault is reported at; Rows is how many records the reader keeps
    // from before it.
    struct Case {
        const char* Name;
        QByteArray Content;
        qsizetype Line;
        QString Reason;
        std::size_t Rows;
    };
    const Case cases[] = {
        {"empty file", "", 1, "файл пуст", 0},
        {"only the byte order mark", "\xEF\xBB\xBF", 1, "файл пуст", 0},
        {"binary file", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1,
         "не текст — файл не является логом программы", 0},
        {"bytes that are not UTF-8 in a row", LogBytes(Head) + "\xC0\xC1;3\r\n", 7,
         "не текст — файл не является логом программы", 0},
        {"plain text", "привет\r\nмир\r\n", 2,
         "после заголовка нет пустой строки — файл не является логом программы", 0},
        {"cut inside a row", good.left(good.size() - 6), 8, "строка оборвана: файл обрезан", 1},
        {"cut inside a character", cyrillicCut, 7, "строка оборвана: файл обрезан", 0},
        {"cut before the header", LogBytes(Head.mid(0, 5)), 6,
         "файл обрывается до строки с названиями столбцов", 0},
        {"cut after the title", LogBytes({"Ovrix Monitor"}), 2, "файл обрывается после заголовка",
         0},
        {"a row of 21 values",
         LogBytes(Head + QStringList{Row("Работа", "24,1"), Row("Работа", "24,1", 21)}), 8,
         "21 значение вместо 22", 1},
        {"a row of 23 values", LogBytes(Head + QStringList{Row("Работа", "24,1", 23)}), 7,
         "23 значения вместо 22", 0},
        {"an empty line among the rows",
         LogBytes(Head + QStringList{Row("Работа", "24,1"), "", Row("Работа", "24,1")}), 8,
         "пустая строка среди строк данных", 1},
        {"a word for a number",
         LogBytes(Head + QStringList{Row("Работа", "24,1").replace(";3;", ";три;")}), 7,
         "в столбце «Стадия» не целое число: «три»", 0},
        {"a voltage that is no number", LogBytes(Head + QStringList{Row("Работа", "24,1,5")}), 7,
         "в столбце «Напряжение» не число: «24,1,5»", 0},
        {"another program's columns",
         LogBytes(Head.mid(0, 5) + QStringList{QString(HeaderLine).replace("Стадия", "Этап")}), 6,
         "столбец 2 называется «Этап» вместо «Стадия» — файл не является логом программы", 0},
        {"a comment and no title", LogBytes({"// комментарий", "", HeaderLine}), 2,
         "нет строки заголовка после комментария — файл не является логом программы", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Parse takes raw bytes, so each case goes through decoding as well as parsing.
        const TDeviceLog read = TLogReader::Parse(c.Content);
        ASSERT_TRUE(read.Error);
        EXPECT_EQ(read.Error->Line, c.Line);
        EXPECT_EQ(read.Error->Reason, c.Reason);
        EXPECT_EQ(read.Error->Text(), QString("строка %1: %2").arg(c.Line).arg(c.Reason));
        // Records read before the faulty line are kept, not thrown away.
        EXPECT_EQ(read.Records.size(), c.Rows);
    }
}

// Empty lines after the last row end the data; only an empty line with a row after it is the fault
// shown above.
TEST_F(LogTest, EmptyLinesAfterTheLastRowAreNoFault) {
    const TDeviceLog read =
        TLogReader::Parse(LogBytes(Head + QStringList{Row("Работа", "24,1"), "", ""}));
    EXPECT_FALSE(read.Error);
    EXPECT_EQ(read.Records.size(), 1u);
}

TEST_F(LogTest, FileThatCannotBeReadIsRefusedWithoutALine) {
    struct Case {
        const char* Name;
        QString Path;
        QString Reason;
    };
    const Case cases[] = {{"missing file", PathIn("нет такого.txt"), "файл не найден"},
                          {"folder", MakeFolder("папка"), "это не обычный файл"},
#ifndef Q_OS_WIN
                          {"device without an end", "/dev/zero", "это не обычный файл"}
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDeviceLog read = TLogReader::ReadFile(c.Path);
        ASSERT_TRUE(read.Error);
        EXPECT_EQ(read.Error->Line, 0);
        EXPECT_EQ(read.Error->Text(), c.Reason);
    }
}

// A row of the wrong width is told with its count in words a Russian reader expects: one, a few
// and many, the teens always many.
TEST_F(LogTest, AWrongRowWidthIsCountedInRussian) {
    // Last digit 1 takes "значение", last digits 2 to 4 take "значения", and every other count
    // takes "значений", with 11 to 14 as the exception. 101, 111 and 122 show that only the last
    // two digits decide.
    const std::pair<int, const char*> cases[] = {
        {1, "1 значение"},     {2, "2 значения"},     {4, "4 значения"},     {5, "5 значений"},
        {11, "11 значений"},   {12, "12 значений"},   {14, "14 значений"},   {15, "15 значений"},
        {21, "21 значение"},   {23, "23 значения"},   {25, "25 значений"},   {101, "101 значение"},
        {111, "111 значений"}, {112, "112 значений"}, {114, "114 значений"}, {122, "122 значения"}};
    for (const auto& [count, words] : cases) {
        // count fields of "1" joined by semicolons: a count of 3 gives "1;1;1". A count of 22
        // would be a valid row, so it is not among the cases.
        const QString row = QString("1;").repeated(count - 1) + "1";
        const TDeviceLog read = TLogReader::Parse(LogBytes(Head + QStringList{row}));
        ASSERT_TRUE(read.Error) << count;
        EXPECT_EQ(read.Error->Reason, QString::fromUtf8(words) + " вместо 22") << count;
    }
}
