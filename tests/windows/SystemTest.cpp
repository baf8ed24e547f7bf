/*
 * Tests what only Windows has. The COM port list comes from the registry, sorted by number, and
 * port names are reached under the "\\.\" device namespace. A bench share path is used as given,
 * the settings file location depends on whether the program counts as installed, and recovery
 * copies go under the local app data folder. TRegisteredPorts adds registry values and deletes
 * them in its destructor. SetRunsInstalledForTests returns the previous override, and each test
 * puts that override back.
 */
#include "ConnectionSettings.h"
#include "Platform.h"
#include "QStringPrinter.h"
#include "RecoveryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <windows.h>

// What only Windows has: the system's list of COM ports in the registry, its COM device names,
// the user's folders and the console.

namespace {
// Values of the system's port list (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM) that a test adds and
// takes away again.
class TRegisteredPorts {
public:
    // The result is not checked. If the key cannot be opened, FKey stays null and Add then returns
    // false, which the ASSERTs catch.
    TRegisteredPorts() {
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, 0,
                          KEY_READ | KEY_WRITE, nullptr, &FKey, nullptr);
    }
    ~TRegisteredPorts() {
        // Only values added through Add are deleted, so the system's own ports stay.
        for (const std::wstring& name : FNames)
            ::RegDeleteValueW(FKey, name.c_str());
        ::RegCloseKey(FKey);
    }
    bool Add(const std::wstring& ADevice, const std::wstring& APort) {
        // The name is recorded before the write, so the destructor also tries to delete a value
        // whose write failed.
        FNames.push_back(ADevice);
        // The size is in bytes and includes the terminating null: "COM10" is 6 wide characters, so
        // 12 bytes.
        return ::RegSetValueExW(FKey, ADevice.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(APort.c_str()),
                                static_cast<DWORD>((APort.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }

private:
    HKEY FKey = nullptr;
    std::vector<std::wstring> FNames;
};
} // namespace

TEST(WindowsPorts, TheSystemsListIsOfferedInTheOrderOfItsNumbers) {
    TRegisteredPorts registered;
    // Sorting by registry value name would give COM10, COM2, COM17, and sorting as text would give
    // COM10, COM17, COM2. Only numeric order gives COM2, COM10, COM17.
    ASSERT_TRUE(registered.Add(L"\\Device\\OvrixTest10", L"COM10"));
    ASSERT_TRUE(registered.Add(L"\\Device\\OvrixTest2", L"COM2"));
    ASSERT_TRUE(registered.Add(L"\\Device\\OvrixTestUsb", L"COM17"));
    const QStringList ports = TConnectionSettings::GetAvailableCOMPorts();
    const qsizetype two = ports.indexOf(QStringLiteral("COM2"));
    const qsizetype ten = ports.indexOf(QStringLiteral("COM10"));
    const qsizetype seventeen = ports.indexOf(QStringLiteral("COM17"));
    // If COM10 or COM17 is missing, indexOf gives -1 and the EXPECT_LT below fails.
    ASSERT_GE(two, 0) << ports.join(u' ').toStdString();
    EXPECT_LT(two, ten) << "COM2 before COM10";
    EXPECT_LT(ten, seventeen);
}

TEST(WindowsPorts, APortNameIsReachedUnderTheDeviceNamespace) {
    // A name that already carries the "\\.\" prefix is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"COM3", "\\\\.\\COM3"},
        {"COM12", "\\\\.\\COM12"},
        {"\\\\.\\COM4", "\\\\.\\COM4"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(Platform::PortDevicePath(QString::fromLatin1(name)), QString::fromLatin1(path));
    // No such port is registered, so it cannot be opened.
    EXPECT_FALSE(Platform::CanOpenPortAlone(QStringLiteral("\\\\.\\COM250"))) << "no such port";
}

TEST(WindowsFolders, ABenchShareIsWrittenToAsItIsNamed) {
    EXPECT_EQ(Platform::ShareFolder(QStringLiteral("\\\\bench-1\\Bench$\\")),
              "\\\\bench-1\\Bench$\\");
}

TEST(WindowsFolders, AnInstalledProgramKeepsItsSettingsInTheRoamingProfile) {
    // The previous override is kept so that it can be restored after each change.
    const auto previous = Platform::SetRunsInstalledForTests(true);
    const QString file = Platform::SettingsFile(QStringLiteral("connection_settings.ini"),
                                                QStringLiteral("C:/portable"));
    Platform::SetRunsInstalledForTests(previous);
    // Case and separators may differ between APPDATA and the returned path, so both are
    // lower-cased with forward slashes.
    const QString roaming =
        QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")).toLower();
    ASSERT_FALSE(roaming.isEmpty());
    EXPECT_TRUE(QDir::fromNativeSeparators(file).toLower().startsWith(roaming))
        << file.toStdString();

    // With the override false, the file lies beside the given folder.
    Platform::SetRunsInstalledForTests(false);
    EXPECT_EQ(Platform::SettingsFile(QStringLiteral("connection_settings.ini"),
                                     QStringLiteral("C:/portable")),
              "C:/portable/connection_settings.ini")
        << "a portable copy keeps it beside itself";
    Platform::SetRunsInstalledForTests(previous);
}

TEST(WindowsFolders, ProgramFilesCountsAsAnInstallation) {
    // nullopt clears the override, so RunsInstalled checks the real program folder.
    const auto previous = Platform::SetRunsInstalledForTests(std::nullopt);
    // The test runner itself stands in a build folder: not installed.
    EXPECT_FALSE(Platform::RunsInstalled()) << QCoreApplication::applicationDirPath().toStdString();
    Platform::SetRunsInstalledForTests(previous);
}

TEST(WindowsFolders, RecoveryCopiesStayOnThisComputer) {
    const QString local =
        QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")).toLower();
    ASSERT_FALSE(local.isEmpty());
    // The trailing '/' keeps a sibling folder whose name merely begins with the same text from
    // matching.
    EXPECT_TRUE(TRecoveryFile::Folder().toLower().startsWith(local + u'/'))
        << TRecoveryFile::Folder().toStdString();
}
