#pragma once

#include <QString>

#include <optional>

// Where the program keeps its files, and the calls that differ between operating systems: the
// one place a port to another system has to look at. QtCore only.
namespace Platform {

// The program runs from its installation: its folder is the installation's bin folder (known
// when it was built), a system folder, or one it cannot write. A build folder or a portable copy
// is not installed.
bool RunsInstalled();
// Has the program count as installed or not, whatever its folder; none restores the check.
// Returns what it replaces (tests).
std::optional<bool> SetRunsInstalledForTests(std::optional<bool> AInstalled);

// Where the settings file AName is read and written. Installed: the user's configuration folder,
// made when missing (also for root, so that nothing is written under /usr or the current
// folder). Otherwise: APortableFolder, where a build folder or a portable copy keeps it.
QString SettingsFile(const QString& AName, const QString& APortableFolder);

} // namespace Platform
