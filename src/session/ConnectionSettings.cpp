/*
 * Holds the serial connection choices (port, baud rate, device type and automatic search) and
 * loads and saves them in the [Connection] section of an INI file. It also offers the lists and
 * text forms the user picks from. Reading is forgiving: a missing, list-like or non-numeric value
 * falls back to its default, and an out-of-range device type becomes the unknown one. Each setter
 * that changes a value, each LoadFromIni and each Assign ends in Changed, which calls OnChange if
 * one is set. The port list merges the system's ports, or a test source, with offered ports, all
 * held in process-wide statics.
 */
#include "ConnectionSettings.h"

#include "Platform.h"
#include "SerialLine.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {
// The section LoadFromFile and SaveToFile use; only its four keys are set, so other sections of
// the same file stay as they are.
const QString SectionName = QStringLiteral("Connection");
const QString COMPortKey = QStringLiteral("COMPort");
const QString BaudRateKey = QStringLiteral("BaudRate");
const QString DeviceTypeKey = QStringLiteral("DeviceType");
const QString AutoSearchKey = QStringLiteral("AutoSearch");

const QString DefaultCOMPort = QStringLiteral("COM1");
// StringToBaudRate also returns this rate for any text it cannot take.
constexpr std::int32_t DefaultBaudRate = 2400;
constexpr TDeviceType DefaultDeviceType = TDeviceType::dt30QZ_GD_Driver;
constexpr bool DefaultAutoSearch = true;

// The three texts of a device type: the stored key name, a long description and a short display
// name.
struct TDeviceTypeTexts {
    const char* Name;
    const char* Description;
    const char* DisplayName;
};

// In the order of TDeviceType.
constexpr std::array<TDeviceTypeTexts, 7> DeviceTypeTexts{{
    {"Unknown", "Неизвестный тип изделия", "Неизвестно"},
    {"30QZ_PIC_Driver", "30QZ (впрысковый) на PIC, драйверы", "30QZ (драйверы)"},
    {"30QZ_GD_Driver", "30QZ (впрысковый) на GigaDevice, драйверы", "30QZ (драйверы)"},
    {"30QZ_GD_Transistor", "30QZ (впрысковый) на GigaDevice, транзисторы", "30QZ (транзисторы)"},
    {"35QZ_PIC_Driver", "35QZ (впрысковый) на PIC, драйверы", "35QZ (драйверы)"},
    {"35QZ_GD_Driver", "35QZ (впрысковый) на GigaDevice, драйверы", "35QZ (драйверы)"},
    {"35QZ_GD_Transistor", "35QZ (впрысковый) на GigaDevice, транзисторы", "35QZ (транзисторы)"},
}};

const TDeviceTypeTexts& TextsOf(TDeviceType ADeviceType) {
    const auto ordinal = static_cast<std::size_t>(ADeviceType);
    // An ordinal past the table falls back to the unknown row's texts.
    return ordinal < DeviceTypeTexts.size() ? DeviceTypeTexts[ordinal] : DeviceTypeTexts[0];
}

QString KeyOf(const QString& ASection, const QString& AKey) {
    // QSettings reads "Connection/COMPort" as the key COMPort in the section [Connection].
    return ASection + '/' + AKey;
}

// A value that the INI format reads as a list (an unquoted comma) is no plain value: it counts
// as absent, like a key that is missing.
bool IsPlainValue(const QVariant& AValue) {
    // An unquoted comma, as in a port "COM1,COM2", makes QSettings return a QStringList, which is
    // then treated as absent.
    return AValue.isValid() && AValue.typeId() != QMetaType::QStringList;
}

QString ReadString(const QSettings& AIni, const QString& AKey, const QString& ADefault) {
    const QVariant value = AIni.value(AKey);
    return IsPlainValue(value) ? value.toString() : ADefault;
}

// The value is taken as text and parsed, so both "2400" and a stored number read. Text such as
// "abc", or a number beyond 32 bits, gives the default.
std::int32_t ReadInteger(const QSettings& AIni, const QString& AKey, std::int32_t ADefault) {
    const QVariant value = AIni.value(AKey);
    if (!IsPlainValue(value))
        return ADefault;
    bool isNumber = false;
    const std::int32_t number = value.toString().toInt(&isNumber);
    return isNumber ? number : ADefault;
}

TDeviceType DeviceTypeOfOrdinal(std::int32_t AOrdinal) {
    // A stored number outside 0..6 becomes dtUnknown, not the default type, so ValidateSettings
    // then fails.
    if (AOrdinal < 0 || AOrdinal >= static_cast<std::int32_t>(DeviceTypeTexts.size()))
        return TDeviceType::dtUnknown;
    return static_cast<TDeviceType>(AOrdinal);
}

// The decimal digits that end a port name, without leading zeros: "10" for ttyUSB10 and COM10,
// empty (zero) for a name without a number.
QStringView TrailingNumber(const QString& AName) {
    qsizetype start = AName.size();
    // Walks back over the final digits, then forward over leading zeros: "COM007" gives "7", while
    // "COM0" gives empty, like a name with no digits.
    while (start > 0 && AName[start - 1] >= '0' && AName[start - 1] <= '9')
        --start;
    while (start < AName.size() && AName[start] == '0')
        ++start;
    return QStringView(AName).mid(start);
}

// Compares the numbers as digit strings, so that no length of number can overflow.
bool NumberLess(QStringView A, QStringView B) {
    // With leading zeros gone, the longer digit string is the bigger number; at equal lengths,
    // character order is numeric order, so "9" < "10" and "12" < "13".
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

TConnectionSettings::TPortSource& PortSource() {
    // A function-local static, empty until SetPortSourceForTests sets it; while it is empty,
    // GetAvailableCOMPorts asks TSerialLine.
    static TConnectionSettings::TPortSource source;
    return source;
}

QStringList& OfferedPorts() {
    // Ports added to every list whatever the system reports, until SetOfferedPorts replaces them.
    static QStringList ports;
    return ports;
}
} // namespace

void TConnectionSettings::Assign(const TConnectionSettings& Source) {
    // Copies only the four settings, not OnChange, and notifies once after all four are set.
    FCOMPort = Source.FCOMPort;
    FBaudRate = Source.FBaudRate;
    FDeviceType = Source.FDeviceType;
    FAutoSearch = Source.FAutoSearch;
    Changed();
}

void TConnectionSettings::LoadFromFile(const QString& FileName) {
    // A missing file leaves every setting as it is and calls no Changed.
    if (!QFileInfo::exists(FileName))
        return;
    const QSettings ini(FileName, QSettings::IniFormat);
    // An unreadable file is an error here rather than a silent fall back to defaults.
    if (ini.status() == QSettings::AccessError)
        throw EConnectionSettingsError("Cannot read the settings file " + FileName.toStdString());
    LoadFromIni(ini, SectionName);
}

void TConnectionSettings::SaveToFile(const QString& FileName) const {
    QSettings ini(FileName, QSettings::IniFormat);
    // Writing over a file that could not be read would lose its other sections.
    if (ini.status() == QSettings::AccessError)
        throw EConnectionSettingsError("Cannot read the settings file " + FileName.toStdString());
    SaveToIni(ini, SectionName);
    // sync writes the file now, so the status check after it sees a failed write before returning.
    ini.sync();
    if (ini.status() == QSettings::AccessError)
        throw EConnectionSettingsError("Cannot write the settings file " + FileName.toStdString());
}

void TConnectionSettings::LoadFromIni(const QSettings& Ini, const QString& Section) {
    FCOMPort = ReadString(Ini, KeyOf(Section, COMPortKey), DefaultCOMPort);
    FBaudRate = ReadInteger(Ini, KeyOf(Section, BaudRateKey), DefaultBaudRate);
    FDeviceType = DeviceTypeOfOrdinal(ReadInteger(Ini, KeyOf(Section, DeviceTypeKey),
                                                  static_cast<std::int32_t>(DefaultDeviceType)));
    // Any non-zero integer counts as on; a non-number gives the default, which is on.
    FAutoSearch = ReadInteger(Ini, KeyOf(Section, AutoSearchKey), DefaultAutoSearch ? 1 : 0) != 0;
    // Changed runs once after all four fields are read, even when nothing differed.
    Changed();
}

void TConnectionSettings::SaveToIni(QSettings& Ini, const QString& Section) const {
    // The device type is stored as its ordinal and the flag as 1 or 0, which is what LoadFromIni
    // reads back.
    Ini.setValue(KeyOf(Section, COMPortKey), FCOMPort);
    Ini.setValue(KeyOf(Section, BaudRateKey), FBaudRate);
    Ini.setValue(KeyOf(Section, DeviceTypeKey), static_cast<std::int32_t>(FDeviceType));
    Ini.setValue(KeyOf(Section, AutoSearchKey), FAutoSearch ? 1 : 0);
}

void TConnectionSettings::SetCOMPort(const QString& AValue) {
    // Setting an equal value calls no Changed, so OnChange fires only on a real change.
    if (FCOMPort == AValue)
        return;
    FCOMPort = AValue;
    Changed();
}

void TConnectionSettings::SetBaudRate(std::int32_t AValue) {
    if (FBaudRate == AValue)
        return;
    FBaudRate = AValue;
    Changed();
}

void TConnectionSettings::SetDeviceType(TDeviceType AValue) {
    if (FDeviceType == AValue)
        return;
    FDeviceType = AValue;
    Changed();
}

void TConnectionSettings::SetAutoSearch(bool AValue) {
    if (FAutoSearch == AValue)
        return;
    FAutoSearch = AValue;
    Changed();
}

QString TConnectionSettings::GetDeviceTypeDescription() const {
    return QString::fromUtf8(TextsOf(FDeviceType).Description);
}

QString TConnectionSettings::GetDeviceTypeDisplayName() const {
    return QString::fromUtf8(TextsOf(FDeviceType).DisplayName);
}

bool TConnectionSettings::ValidateSettings() const {
    // Only the port and the type are checked; any baud rate passes.
    return !FCOMPort.isEmpty() && FDeviceType != TDeviceType::dtUnknown;
}

QStringList TConnectionSettings::GetAvailableCOMPorts() {
    const TPortSource& source = PortSource();
    // With no test source set, the system's port names are used.
    QStringList ports = source ? source() : TSerialLine::PortNames();
    for (const QString& offered : OfferedPorts())
        if (!ports.contains(offered))
            ports.append(offered);
    // Empty names are removed after the merge, so a blank offered entry never shows.
    ports.removeAll(QString());
    // stable_sort keeps the incoming order among names with the same number, so ttyS1 and ttyUSB1
    // stay as listed; names without a number come first.
    std::stable_sort(ports.begin(), ports.end(), [](const QString& A, const QString& B) {
        return NumberLess(TrailingNumber(A), TrailingNumber(B));
    });
    return ports;
}

QStringList TConnectionSettings::SetOfferedPorts(const QStringList& APorts) {
    return std::exchange(OfferedPorts(), APorts);
}

TConnectionSettings::TPortSource TConnectionSettings::SetPortSourceForTests(TPortSource ASource) {
    return std::exchange(PortSource(), std::move(ASource));
}

QString TConnectionSettings::BaudRateToString(std::int32_t ABaudRate) {
    return QString::number(ABaudRate);
}

std::int32_t TConnectionSettings::StringToBaudRate(const QString& Value) {
    bool isNumber = false;
    const std::int32_t rate = Value.toInt(&isNumber);
    // Only a rate from OfferedBaudRates is accepted; any other rate, such as 1234, becomes 2400.
    if (!isNumber ||
        std::find(OfferedBaudRates.begin(), OfferedBaudRates.end(), rate) == OfferedBaudRates.end())
        return DefaultBaudRate;
    return rate;
}

QString TConnectionSettings::DeviceTypeToString(TDeviceType ADeviceType) {
    return QString::fromUtf8(TextsOf(ADeviceType).Name);
}

TDeviceType TConnectionSettings::StringToDeviceType(const QString& Value) {
    // Matching is by substring, so key names like "30QZ_PIC_Driver" and longer texts both parse.
    // PIC wins over Transistor, a text with neither gives the GigaDevice driver type, and 30QZ is
    // tested before 35QZ.
    const bool isPIC = Value.contains(QStringLiteral("PIC"));
    const bool isTransistor = Value.contains(QStringLiteral("Transistor"));
    if (Value.contains(QStringLiteral("30QZ"))) {
        if (isPIC)
            return TDeviceType::dt30QZ_PIC_Driver;
        return isTransistor ? TDeviceType::dt30QZ_GD_Transistor : TDeviceType::dt30QZ_GD_Driver;
    }
    if (Value.contains(QStringLiteral("35QZ"))) {
        if (isPIC)
            return TDeviceType::dt35QZ_PIC_Driver;
        return isTransistor ? TDeviceType::dt35QZ_GD_Transistor : TDeviceType::dt35QZ_GD_Driver;
    }
    return TDeviceType::dtUnknown;
}

void TConnectionSettings::Changed() {
    // OnChange receives the settings object itself.
    if (OnChange)
        OnChange(this);
}

QString TConnectionSettings::FilePath() {
    // An empty portable folder is passed, so where a non-installed program keeps this file is left
    // to Platform::SettingsFile.
    return Platform::SettingsFile(QStringLiteral("connection_settings.ini"), QString());
}
