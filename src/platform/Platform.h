#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDevice;
class QObject;

// Where the program keeps its files, and every call that differs between operating systems: the
// one place a port to another system has to look at. QtCore only. Linux and Windows (cross-built
// with MinGW-w64 and tested under Wine) each have their side below.
namespace Platform {

// The program runs from its installation: its folder is the installation's bin folder (known
// when it was built), a system folder (/usr, Program Files), or one it cannot write. A build folder or a portable copy
// is not installed.
bool RunsInstalled();
// Has the program count as installed or not, whatever its folder; none restores the check.
// Returns what it replaces (tests).
std::optional<bool> SetRunsInstalledForTests(std::optional<bool> AInstalled);

// Where the settings file AName is read and written. Installed: the user's configuration folder
// (%APPDATA% on Windows), made when missing (also for root, so that nothing is written under /usr
// or the current folder). Otherwise: APortableFolder, where a build folder or a portable copy
// keeps it.
QString SettingsFile(const QString& AName, const QString& APortableFolder);

// The device a port name stands for: a path as it is, otherwise "/dev/NAME" ("\\.\\NAME" on
// Windows).
QString PortDevicePath(const QString& APortName);
// The port can be opened now and no other program holds it (a lock file, an exclusive lock).
bool CanOpenPortAlone(const QString& ADevicePath);

// Where a Windows share (\\\\host\\share\\…) is reached: on Windows the path itself; elsewhere
// where it is mounted, under OVRIX_BENCH_MOUNT (default /mnt) as host/share/…. Any other path is
// returned as it is.
QString ShareFolder(const QString& APath);

// Pushes what was written to AFile onto the disk; false when the system refused.
bool SyncToDisk(QFileDevice& AFile);
// Hears every SyncToDisk call (the file and how much was written to it by then); empty: none.
// Returns what it replaces (tests: a sync cannot be seen otherwise).
using TSyncObserver = std::function<void(const QString& AFileName, qint64 AWritten)>;
TSyncObserver SetSyncObserverForTests(TSyncObserver AObserver);

// This computer's own network address: the name service's for its host name, else the first of
// an interface that is up; empty when it has none.
QString OwnAddress();

struct TTerminalSize {
    int Columns = 80;
    int Rows = 24;
};
bool StandardOutputIsTerminal();
// Gives a program without a console of its own (the window's, on Windows) the console it was
// started from for its standard output and error, where they lead nowhere, and has the console
// take UTF-8 text.
void PrepareStandardStreams();
// Makes standard output take UTF-8 text and a terminal's escape sequences (the Windows console's
// virtual-terminal mode); false where the console refused.
bool PrepareTerminal();
// The size of the terminal standard output goes to; 80 x 24 when it cannot be told.
TTerminalSize TerminalSize();

// Runs AAction in AContext's event loop when the user or the system asks the program to stop
// (Ctrl+C, SIGTERM; Ctrl+C or closing the console on Windows). Call once, after the application
// object exists.
bool OnStopRequest(QObject* AContext, std::function<void()> AAction);
// Runs AAction when the terminal changes its size (SIGWINCH); false where the system does not
// tell (Windows), and a caller then notices the size on its next look.
bool OnTerminalResize(QObject* AContext, std::function<void()> AAction);

} // namespace Platform
