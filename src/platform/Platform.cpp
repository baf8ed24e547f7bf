#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

namespace {
std::optional<bool>& InstalledOverride() {
    static std::optional<bool> installed;
    return installed;
}

QString Clean(const QString& AFolder) {
    return QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
}
} // namespace

bool RunsInstalled() {
    if (InstalledOverride())
        return *InstalledOverride();
    const QString folder = Clean(QCoreApplication::applicationDirPath());
    const QFileInfo info(folder);
    return folder == Clean(QStringLiteral(OVRIX_INSTALL_BINDIR)) ||
           folder.startsWith(QStringLiteral("/usr/")) || !info.isWritable();
}

std::optional<bool> SetRunsInstalledForTests(std::optional<bool> AInstalled) {
    return std::exchange(InstalledOverride(), AInstalled);
}

QString SettingsFile(const QString& AName, const QString& APortableFolder) {
    if (!RunsInstalled())
        return APortableFolder.isEmpty() ? AName : QDir(APortableFolder).filePath(AName);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(AName);
}

} // namespace Platform
