#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QSettings;

// The kind of device electronics; the ordinal is what the settings file stores.
enum class TDeviceType {
    dtUnknown,
    dt30QZ_PIC_Driver,
    dt30QZ_GD_Driver,
    dt30QZ_GD_Transistor,
    dt35QZ_PIC_Driver,
    dt35QZ_GD_Driver,
    dt35QZ_GD_Transistor
};

// The baud rates the program offers, in the order the user sees them.
inline constexpr std::array<std::int32_t, 8> OfferedBaudRates{1200,  2400,  4800,  9600,
                                                              19200, 38400, 57600, 115200};

// The settings file exists but cannot be read, or cannot be written.
class EConnectionSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's choice of connection (port, baud rate, device type, auto-search) and its INI file.
// The connection settings panel owns one by value; copying goes through Assign, which keeps the
// owner's notification.
class TConnectionSettings {
public:
    using TChangeEvent = std::function<void(TConnectionSettings* Sender)>;
    using TPortSource = std::function<QStringList()>;

    // Called after every change; set once by the owner right after creation.
    TChangeEvent OnChange;

    TConnectionSettings() = default;
    TConnectionSettings(const TConnectionSettings&) = delete;
    TConnectionSettings& operator=(const TConnectionSettings&) = delete;

    // Copies the port, the baud rate, the device type and the flag, then notifies once.
    void Assign(const TConnectionSettings& Source);

    // A missing file changes nothing and notifies nobody; a file that exists but cannot be read
    // raises EConnectionSettingsError and leaves the settings as they were.
    void LoadFromFile(const QString& FileName);
    // Rewrites the file with this section replaced and every other section and key kept; a file
    // that cannot be written raises EConnectionSettingsError.
    void SaveToFile(const QString& FileName) const;
    // Reads the four keys of Section (absent or unreadable values take their defaults) and
    // notifies once, whether or not anything changed.
    void LoadFromIni(const QSettings& Ini, const QString& Section);
    void SaveToIni(QSettings& Ini, const QString& Section) const;

    QString COMPort() const { return FCOMPort; }
    void SetCOMPort(const QString& AValue);
    std::int32_t GetBaudRateValue() const { return FBaudRate; }
    void SetBaudRate(std::int32_t AValue);
    TDeviceType DeviceType() const { return FDeviceType; }
    void SetDeviceType(TDeviceType AValue);
    bool AutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool AValue);

    QString GetBaudRateDisplayName() const { return BaudRateToString(FBaudRate); }
    QString GetDeviceTypeName() const { return DeviceTypeToString(FDeviceType); }
    QString GetDeviceTypeDescription() const;
    QString GetDeviceTypeDisplayName() const;
    bool ValidateSettings() const;

    // The serial ports present, in natural order of their trailing number.
    static QStringList GetAvailableCOMPorts();
    // connection_settings.ini: in the current folder, or in the user's configuration folder when
    // the program runs installed.
    static QString FilePath();
    // Replaces where the port names come from (empty: the serial ports of the machine) and
    // returns the source it replaces.
    static TPortSource SetPortSourceForTests(TPortSource ASource);
    // Ports named on the command line: listed with the others even where the system's
    // enumeration misses them (a stable by-id link, a pseudo-terminal). Returns the ones replaced.
    static QStringList SetOfferedPorts(const QStringList& APorts);

    static QString BaudRateToString(std::int32_t ABaudRate);
    // Text that is not one of the offered rates gives 2400.
    static std::int32_t StringToBaudRate(const QString& Value);
    static QString DeviceTypeToString(TDeviceType ADeviceType);
    static TDeviceType StringToDeviceType(const QString& Value);

private:
    void Changed();

    QString FCOMPort{QStringLiteral("COM1")};
    std::int32_t FBaudRate{2400};
    TDeviceType FDeviceType{TDeviceType::dt30QZ_GD_Driver};
    bool FAutoSearch{true};
};
