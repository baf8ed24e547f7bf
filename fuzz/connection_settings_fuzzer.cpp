// The connection settings file, as raw bytes. Whatever it holds, the settings read from it are
// usable, and saving them and reading them back gives the same settings.
#include "ConnectionSettings.h"
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    static QCoreApplication application(*AArgc, *AArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    const QString file =
        TFuzzFolder::Write(QStringLiteral("connection_settings.ini"), AData, ASize);
    TConnectionSettings loaded;
    try {
        loaded.LoadFromFile(file);
    } catch (const EConnectionSettingsError&) {
        return 0;
    }
    Check(!loaded.GetDeviceTypeName().isEmpty() && !loaded.GetDeviceTypeDisplayName().isEmpty(),
          "the device type has its texts");

    // Saved into a file of its own, then read from the disk again.
    const QString copy = TFuzzFolder::FilePath(QStringLiteral("copy.ini"));
    QFile::remove(copy);
    loaded.SaveToFile(copy);
    TFuzzFolder::Touch(copy);
    TConnectionSettings reread;
    reread.LoadFromFile(copy);
    Check(reread.COMPort() == loaded.COMPort(), "the port reads back as saved");
    Check(reread.GetBaudRateValue() == loaded.GetBaudRateValue(), "the rate reads back as saved");
    Check(reread.DeviceType() == loaded.DeviceType(), "the device type reads back as saved");
    Check(reread.AutoSearch() == loaded.AutoSearch(), "the auto-search reads back as saved");
    return 0;
}
