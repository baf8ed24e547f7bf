/*
 * Tests TConnectionSettings: its defaults, and that setters report through OnChange only on a real
 * change while Assign and any load that reads a file report once. Further tests cover validation,
 * the text conversions of baud rates and device types, the ordering of the port list, and reading
 * and writing its INI section. Shared helpers keep the tests short: TChangeCounter hooks OnChange,
 * and SetValues and ExpectValues move all four values through a TValues. Defaults and Others are
 * two sets that differ in every field. File tests run inside a fresh temporary current folder, so
 * the relative FileName lands there and is gone afterwards.
 */
#include "ConnectionSettings.h"
#include "FakeMainForm.h"

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Relative, so it resolves against whatever current folder TCurrentFolder has entered.
const QString FileName = QStringLiteral("connection_settings.ini");

// ASSERT_* in a void helper only returns from the helper, so a calling test goes on after a failed
// write and then fails on the file's content instead.
void WriteText(const QString& APath, const QByteArray& AText) {
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(AText), AText.size());
}

// EXPECT is used because ASSERT needs a void function; if the open fails, readAll gives nothing
// and the result is a list holding one empty string.
QStringList ReadLines(const QString& APath) {
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // Windows writes its INI files with CR LF.
    return QString::fromUtf8(file.readAll()).remove(u'\r').split('\n');
}

// Counts the notifications of a model from the moment it is attached.
struct TChangeCounter {
    int Count{0};
    TConnectionSettings* LastSender{nullptr};

    // Replaces any handler already set and captures this, so the counter must outlive every change
    // made to the settings after attaching.
    void Attach(TConnectionSettings& ASettings) {
        ASettings.OnChange = [this](TConnectionSettings* ASender) {
            ++Count;
            LastSender = ASender;
        };
    }
};

// The four stored values as one unit, so a whole state can be set or compared in one call.
struct TValues {
    QString COMPort;
    std::int32_t BaudRate;
    TDeviceType DeviceType;
    bool AutoSearch;
};

// Each setter may report on its own, which is why tests call this before Attach when only later
// reports should be counted.
void SetValues(TConnectionSettings& ASettings, const TValues& AValues) {
    ASettings.SetCOMPort(AValues.COMPort);
    ASettings.SetBaudRate(AValues.BaudRate);
    ASettings.SetDeviceType(AValues.DeviceType);
    ASettings.SetAutoSearch(AValues.AutoSearch);
}

// The rate is compared by its number, not by its display text.
void ExpectValues(const TConnectionSettings& ASettings, const TValues& AExpected) {
    EXPECT_EQ(ASettings.COMPort(), AExpected.COMPort);
    EXPECT_EQ(ASettings.GetBaudRateValue(), AExpected.BaudRate);
    EXPECT_EQ(ASettings.DeviceType(), AExpected.DeviceType);
    EXPECT_EQ(ASettings.AutoSearch(), AExpected.AutoSearch);
}

// Defaults must equal what a default-constructed TConnectionSettings holds; Others differs in
// every field, so a copy or load shows each field moved.
const TValues Defaults{"COM1", 2400, TDeviceType::dt30QZ_GD_Driver, true};
const TValues Others{"ttyUSB1", 115200, TDeviceType::dt35QZ_PIC_Driver, false};
} // namespace

TEST(ConnectionSettings, StartsWithTheDefaults) {
    const TConnectionSettings settings;
    ExpectValues(settings, Defaults);
    EXPECT_EQ(settings.GetBaudRateDisplayName(), "2400");
    EXPECT_EQ(settings.GetDeviceTypeName(), "30QZ_GD_Driver");
    EXPECT_TRUE(settings.ValidateSettings());
}

// Each case starts from a fresh default object, so "COM1" versus "com1" shows the port comparison
// is case-sensitive, and 300 counts as a change although the rate is not offered.
TEST(ConnectionSettings, SettersNotifyOnlyWhenTheValueChanges) {
    struct TCase {
        const char* Name;
        std::function<void(TConnectionSettings&)> Set;
        int Notifications;
    };
    const std::vector<TCase> cases{
        {"the same port", [](auto& s) { s.SetCOMPort("COM1"); }, 0},
        {"a port differing in case only", [](auto& s) { s.SetCOMPort("com1"); }, 1},
        {"the same rate", [](auto& s) { s.SetBaudRate(2400); }, 0},
        {"a rate that is not offered", [](auto& s) { s.SetBaudRate(300); }, 1},
        {"the same device type", [](auto& s) { s.SetDeviceType(TDeviceType::dt30QZ_GD_Driver); },
         0},
        {"another device type", [](auto& s) { s.SetDeviceType(TDeviceType::dtUnknown); }, 1},
        {"the same flag", [](auto& s) { s.SetAutoSearch(true); }, 0},
        {"the other flag", [](auto& s) { s.SetAutoSearch(false); }, 1},
    };
    // A fresh object and counter per case keep one case's reports out of the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionSettings settings;
        TChangeCounter counter;
        counter.Attach(settings);
        c.Set(settings);
        EXPECT_EQ(counter.Count, c.Notifications);
        // LastSender stays nullptr when nothing was reported, so it is only checked where a report
        // was expected.
        if (c.Notifications > 0) {
            EXPECT_EQ(counter.LastSender, &settings);
        }
    }
}

// The setters do not normalise: the lowercase port and the unoffered 300 are stored as given, and
// 300 is shown as "300".
TEST(ConnectionSettings, SettersStoreAnyValue) {
    TConnectionSettings settings;
    settings.SetCOMPort("com1");
    settings.SetBaudRate(300);
    EXPECT_EQ(settings.COMPort(), "com1");
    EXPECT_EQ(settings.GetBaudRateValue(), 300);
    EXPECT_EQ(settings.GetBaudRateDisplayName(), "300");
}

// Assign reports once for the whole copy rather than once per field, and again on the second call
// although no value differs.
TEST(ConnectionSettings, AssignCopiesEveryValueAndNotifiesOnceEvenWhenEqual) {
    TConnectionSettings source;
    SetValues(source, Others);
    TConnectionSettings target;
    TChangeCounter counter;
    counter.Attach(target);

    target.Assign(source);
    ExpectValues(target, Others);
    EXPECT_EQ(counter.Count, 1);

    target.Assign(source);
    EXPECT_EQ(counter.Count, 2);
}

// Valid needs a non-empty port and a type other than dtUnknown; missing either one, or both, makes
// the settings invalid.
TEST(ConnectionSettings, ValidSettingsNeedAPortAndAKnownDeviceType) {
    struct TCase {
        const char* Port;
        TDeviceType DeviceType;
        bool Valid;
    };
    const std::vector<TCase> cases{
        {"COM1", TDeviceType::dt30QZ_GD_Driver, true},
        {"ttyS0", TDeviceType::dt35QZ_GD_Transistor, true},
        {"", TDeviceType::dt30QZ_GD_Driver, false},
        {"ttyUSB0", TDeviceType::dtUnknown, false},
        {"", TDeviceType::dtUnknown, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Port);
        TConnectionSettings settings;
        settings.SetCOMPort(c.Port);
        settings.SetDeviceType(c.DeviceType);
        EXPECT_EQ(settings.ValidateSettings(), c.Valid);
    }
}

// Only the eight listed rates parse; an empty, negative, too large or trailing-text value falls
// back to 2400, unlike SetBaudRate, which keeps 300.
TEST(ConnectionSettings, TextToBaudRateAcceptsOnlyTheOfferedRates) {
    const std::vector<std::pair<QString, std::int32_t>> cases{
        {"1200", 1200},   {"2400", 2400},     {"4800", 4800},   {"9600", 9600},
        {"19200", 19200}, {"38400", 38400},   {"57600", 57600}, {"115200", 115200},
        {"300", 2400},    {"230400", 2400},   {"-9600", 2400},  {"", 2400},
        {"abc", 2400},    {"9600 бод", 2400},
    };
    for (const auto& [text, rate] : cases)
        EXPECT_EQ(TConnectionSettings::StringToBaudRate(text), rate) << text.toStdString();
}

// For each of the seven types the name reads back to the same type; PIC and GigaDevice driver
// variants share one display name.
TEST(ConnectionSettings, EveryDeviceTypeHasItsTextsAndReadsBackFromItsName) {
    struct TCase {
        TDeviceType DeviceType;
        const char* Name;
        const char* Description;
        const char* DisplayName;
    };
    const std::vector<TCase> cases{
        {TDeviceType::dtUnknown, "Unknown", "Неизвестный тип изделия", "Неизвестно"},
        {TDeviceType::dt30QZ_PIC_Driver, "30QZ_PIC_Driver", "30QZ (впрысковый) на PIC, драйверы",
         "30QZ (драйверы)"},
        {TDeviceType::dt30QZ_GD_Driver, "30QZ_GD_Driver",
         "30QZ (впрысковый) на GigaDevice, драйверы", "30QZ (драйверы)"},
        {TDeviceType::dt30QZ_GD_Transistor, "30QZ_GD_Transistor",
         "30QZ (впрысковый) на GigaDevice, транзисторы", "30QZ (транзисторы)"},
        {TDeviceType::dt35QZ_PIC_Driver, "35QZ_PIC_Driver", "35QZ (впрысковый) на PIC, драйверы",
         "35QZ (драйверы)"},
        {TDeviceType::dt35QZ_GD_Driver, "35QZ_GD_Driver",
         "35QZ (впрысковый) на GigaDevice, драйверы", "35QZ (драйверы)"},
        {TDeviceType::dt35QZ_GD_Transistor, "35QZ_GD_Transistor",
         "35QZ (впрысковый) на GigaDevice, транзисторы", "35QZ (транзисторы)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionSettings settings;
        settings.SetDeviceType(c.DeviceType);
        EXPECT_EQ(TConnectionSettings::DeviceTypeToString(c.DeviceType), c.Name);
        EXPECT_EQ(settings.GetDeviceTypeName(), c.Name);
        EXPECT_EQ(settings.GetDeviceTypeDescription(), QString::fromUtf8(c.Description));
        EXPECT_EQ(settings.GetDeviceTypeDisplayName(), QString::fromUtf8(c.DisplayName));
        EXPECT_EQ(TConnectionSettings::StringToDeviceType(c.Name), c.DeviceType);
    }
}

// Text that is not an exact name is read by fragments, case-sensitively: 30QZ is found before 35QZ
// ("35QZ_30QZ_Transistor" gives the 30QZ type), PIC has only a driver type, other boards give
// GigaDevice, and text without a model number gives dtUnknown.
TEST(ConnectionSettings, TextToDeviceTypeLooksForFragmentsInOrder) {
    const std::vector<std::pair<const char*, TDeviceType>> cases{
        {"30QZ (впрысковый) на PIC, драйверы", TDeviceType::dt30QZ_PIC_Driver},
        {"35QZ (впрысковый) на GigaDevice, драйверы", TDeviceType::dt35QZ_GD_Driver},
        // The Cyrillic word is no "Transistor".
        {"30QZ (впрысковый) на GigaDevice, транзисторы", TDeviceType::dt30QZ_GD_Driver},
        {"35QZ (впрысковый) на GigaDevice, транзисторы", TDeviceType::dt35QZ_GD_Driver},
        {"30QZ_PIC_Transistor", TDeviceType::dt30QZ_PIC_Driver},
        {"35QZ_30QZ_Transistor", TDeviceType::dt30QZ_GD_Transistor},
        {"30qz_pic_driver", TDeviceType::dtUnknown},
        {"PIC_Transistor", TDeviceType::dtUnknown},
        {"Неизвестно", TDeviceType::dtUnknown},
        {"", TDeviceType::dtUnknown},
    };
    for (const auto& [text, deviceType] : cases)
        EXPECT_EQ(TConnectionSettings::StringToDeviceType(QString::fromUtf8(text)), deviceType)
            << text;
}

// Each test gets a port source that returns FPorts as it is at the call, so a test can change
// FPorts between queries. TearDown restores the previous source, so later tests see the real one.
class ConnectionSettingsPorts : public testing::Test {
protected:
    void SetUp() override {
        FPrevious = TConnectionSettings::SetPortSourceForTests([this] { return FPorts; });
    }
    void TearDown() override { TConnectionSettings::SetPortSourceForTests(FPrevious); }

    QStringList FPorts;

private:
    TConnectionSettings::TPortSource FPrevious;
};

// Ports are ordered by their trailing number alone with a stable sort. "ttyS010" reads as ten, so
// it comes after "ttyS9". A number past 64 bits still sorts last, a name without a number counts
// as zero, and empty names are dropped.
TEST_F(ConnectionSettingsPorts, ListsPortsInNaturalOrderOfTheirTrailingNumber) {
    struct TCase {
        const char* Name;
        QStringList Present;
        QStringList Listed;
    };
    const std::vector<TCase> cases{
        {"Windows names", {"COM1", "COM10", "COM2", "COM3"}, {"COM1", "COM2", "COM3", "COM10"}},
        {"Linux names of several kinds",
         {"ttyS10", "ttyUSB1", "ttyACM0", "ttyS2"},
         {"ttyACM0", "ttyUSB1", "ttyS2", "ttyS10"}},
        {"equal numbers keep their order",
         {"ttyUSB0", "ttyS0", "ttyACM0"},
         {"ttyUSB0", "ttyS0", "ttyACM0"}},
        {"a name without a number counts as zero",
         {"ttyS1", "rfcomm", "ttyUSB0"},
         {"rfcomm", "ttyUSB0", "ttyS1"}},
        {"leading zeros and numbers beyond 64 bits",
         {"ttyS100000000000000000000", "ttyS010", "ttyS9"},
         {"ttyS9", "ttyS010", "ttyS100000000000000000000"}},
        {"empty names are left out", {"", "ttyS1", ""}, {"ttyS1"}},
        {"no port at all", {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FPorts = c.Present;
        EXPECT_EQ(TConnectionSettings::GetAvailableCOMPorts(), c.Listed);
    }
}

// A fresh temporary folder per test; the ASSERT in SetUp stops the test before it touches files if
// the folder could not be entered.
class ConnectionSettingsFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFolder.Entered()); }

    TCurrentFolder FFolder;
};

// A file that does not exist is no error: nothing throws, nothing changes and no report is sent.
TEST_F(ConnectionSettingsFile, AMissingFileChangesNothingAndNotifiesNobody) {
    TConnectionSettings settings;
    SetValues(settings, Others);
    TChangeCounter counter;
    counter.Attach(settings);

    settings.LoadFromFile(FileName);
    ExpectValues(settings, Others);
    EXPECT_EQ(counter.Count, 0);
}

// DeviceType is stored as the enumerator's index, 2 being dt30QZ_GD_Driver; the file holds exactly
// the defaults, yet one report is still sent.
TEST_F(ConnectionSettingsFile, LoadingNotifiesOnceEvenWhenNothingChanges) {
    WriteText(FFolder.FilePath(FileName),
              "[Connection]\nCOMPort=COM1\nBaudRate=2400\nDeviceType=2\nAutoSearch=1\n");
    TConnectionSettings settings;
    TChangeCounter counter;
    counter.Attach(settings);

    settings.LoadFromFile(FileName);
    ExpectValues(settings, Defaults);
    EXPECT_EQ(counter.Count, 1);
}

// The save rewrites only its four keys: the other section and the unknown Extra key in Connection
// survive, and COM7 is overwritten.
TEST_F(ConnectionSettingsFile, SavingRewritesItsSectionAndKeepsEverythingElse) {
    WriteText(FFolder.FilePath(FileName), "[Other]\nKey=Value with spaces\n"
                                          "[Connection]\nCOMPort=COM7\nExtra=kept\n");
    TConnectionSettings saved;
    SetValues(saved, Others);
    saved.SaveToFile(FileName);

    // The raw lines check the exact spelling written: DeviceType=4 for dt35QZ_PIC_Driver and
    // AutoSearch as 0 or 1.
    const QStringList lines = ReadLines(FFolder.FilePath(FileName));
    for (const char* line : {"COMPort=ttyUSB1", "BaudRate=115200", "DeviceType=4", "AutoSearch=0"})
        EXPECT_TRUE(lines.contains(line)) << line;
    const QSettings ini(FFolder.FilePath(FileName), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Other/Key").toString(), "Value with spaces");
    EXPECT_EQ(ini.value("Connection/Extra").toString(), "kept");

    TConnectionSettings loaded;
    loaded.LoadFromFile(FileName);
    ExpectValues(loaded, Others);
}

// Loading a section that was never written ("Connection" here) resets every value to its default
// rather than keeping what was there, unlike a missing file.
TEST_F(ConnectionSettingsFile, ASectionOfOneIniReadsBackWhatWasWrittenIntoIt) {
    QSettings ini(FFolder.FilePath("several.ini"), QSettings::IniFormat);
    TConnectionSettings saved;
    SetValues(saved, Others);
    saved.SaveToIni(ini, "Backup");

    TConnectionSettings loaded;
    loaded.LoadFromIni(ini, "Backup");
    ExpectValues(loaded, Others);
    loaded.LoadFromIni(ini, "Connection");
    ExpectValues(loaded, Defaults);
}

// The starting values differ from the defaults in every field, so a default in the result shows
// the field was reset and not left alone; every case sends exactly one report.
TEST_F(ConnectionSettingsFile, ValuesThatCannotBeUsedTakeTheirDefaults) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        TValues Expected;
    };
    const std::vector<TCase> cases{
        {"an empty section", "[Connection]\n", Defaults},
        {"keys of another section only", "[Other]\nCOMPort=ttyS1\nBaudRate=9600\n", Defaults},
        {"words where numbers belong",
         "[Connection]\nCOMPort=ttyS1\nBaudRate=abc\nDeviceType=x\nAutoSearch=yes\n",
         {"ttyS1", 2400, TDeviceType::dt30QZ_GD_Driver, true}},
        {"a rate that is not offered is kept",
         "[Connection]\nBaudRate=300\n",
         {"COM1", 300, TDeviceType::dt30QZ_GD_Driver, true}},
        {"a device type beyond the last",
         "[Connection]\nDeviceType=7\n",
         {"COM1", 2400, TDeviceType::dtUnknown, true}},
        {"a negative device type",
         "[Connection]\nDeviceType=-1\n",
         {"COM1", 2400, TDeviceType::dtUnknown, true}},
        {"the last device type",
         "[Connection]\nDeviceType=6\n",
         {"COM1", 2400, TDeviceType::dt35QZ_GD_Transistor, true}},
        {"auto-search zero",
         "[Connection]\nAutoSearch=0\n",
         {"COM1", 2400, TDeviceType::dt30QZ_GD_Driver, false}},
        {"auto-search any other number",
         "[Connection]\nAutoSearch=-5\n",
         {"COM1", 2400, TDeviceType::dt30QZ_GD_Driver, true}},
        {"a port that reads as a list", "[Connection]\nCOMPort=ttyS1,ttyS2\n", Defaults},
        {"an empty port stays empty",
         "[Connection]\nCOMPort=\n",
         {"", 2400, TDeviceType::dt30QZ_GD_Driver, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder of its own per case keeps one case's file out of the next; leaving it at the
        // end of the iteration returns to the fixture's folder.
        TCurrentFolder folder;
        ASSERT_TRUE(folder.Entered());
        // Texts that cannot be read reset the field to its default, 300 is kept, indexes outside 0
        // to 6 give dtUnknown, any non-zero AutoSearch is true, a comma value read as a list gives
        // the default port, and an empty port stays empty.
        WriteText(folder.FilePath(FileName), c.Text);
        TConnectionSettings settings;
        SetValues(settings, {"ttyS9", 57600, TDeviceType::dt35QZ_GD_Transistor, false});
        TChangeCounter counter;
        counter.Attach(settings);

        settings.LoadFromFile(FileName);
        ExpectValues(settings, c.Expected);
        EXPECT_EQ(counter.Count, 1);
    }
}

TEST_F(ConnectionSettingsFile, ASaveThatCannotBeWrittenReachesTheCaller) {
    // A folder cannot be made under a file, whatever the rights of the user.
    WriteText(FFolder.FilePath("blocker"), "a file");
    // A folder cannot be made under an existing file, so the save cannot create the path.
    const QString target = QStringLiteral("blocker/") + FileName;
    const TConnectionSettings settings;
    try {
        settings.SaveToFile(target);
        // Only reached if SaveToFile returned normally; an exception of another type leaves the
        // test and fails it.
        ADD_FAILURE() << "the save reported success";
    } catch (const EConnectionSettingsError& error) {
        // The message carries the path exactly as it was passed in.
        EXPECT_EQ(QString::fromStdString(error.what()), "Cannot write the settings file " + target);
    }
}

TEST_F(ConnectionSettingsFile, AFileThatCannotBeReadRaisesAndChangesNothing) {
    // A folder under the file's name exists but cannot be read or written as a file.
    ASSERT_TRUE(QDir().mkdir(FileName));
    TConnectionSettings settings;
    SetValues(settings, Others);
    TChangeCounter counter;
    counter.Attach(settings);

    // The failed load throws before touching any value, so the values stay as they were and no
    // report is sent.
    EXPECT_THROW(settings.LoadFromFile(FileName), EConnectionSettingsError);
    ExpectValues(settings, Others);
    EXPECT_EQ(counter.Count, 0);
    EXPECT_THROW(settings.SaveToFile(FileName), EConnectionSettingsError);
}
