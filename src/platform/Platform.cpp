#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {
std::optional<bool>& InstalledOverride() {
    static std::optional<bool> installed;
    return installed;
}

TSyncObserver& SyncObserver() {
    static TSyncObserver observer;
    return observer;
}

QString Clean(const QString& AFolder) {
    return QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
}
} // namespace

// The folder is one a system installs programs into.
bool IsSystemProgramFolder(const QString& AFolder);

bool RunsInstalled() {
    if (InstalledOverride())
        return *InstalledOverride();
    const QString folder = Clean(QCoreApplication::applicationDirPath());
    return folder == Clean(QStringLiteral(OVRIX_INSTALL_BINDIR)) || IsSystemProgramFolder(folder) ||
           !QFileInfo(folder).isWritable();
}

// The system's own sync of AFile, for each system below.
bool SyncFile(QFileDevice& AFile);

std::optional<bool> SetRunsInstalledForTests(std::optional<bool> AInstalled) {
    return std::exchange(InstalledOverride(), AInstalled);
}

TSyncObserver SetSyncObserverForTests(TSyncObserver AObserver) {
    return std::exchange(SyncObserver(), std::move(AObserver));
}

bool SyncToDisk(QFileDevice& AFile) {
    if (SyncObserver())
        SyncObserver()(AFile.fileName(), AFile.pos());
    return SyncFile(AFile);
}

QString SettingsFile(const QString& AName, const QString& APortableFolder) {
    if (!RunsInstalled())
        return APortableFolder.isEmpty() ? AName : QDir(APortableFolder).filePath(AName);
#ifdef Q_OS_WIN
    // %APPDATA%, which follows the user from one computer to the next.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
    QDir().mkpath(folder);
    return QDir(folder).filePath(AName);
}

#ifdef Q_OS_WIN

QString ShareFolder(const QString& APath) {
    return APath;
}

bool IsSystemProgramFolder(const QString& AFolder) {
    for (const char* variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        const QString programs = qEnvironmentVariable(variable);
        if (!programs.isEmpty() &&
            (AFolder + u'/').startsWith(Clean(programs) + u'/', Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString PortDevicePath(const QString& APortName) {
    return APortName.startsWith(QStringLiteral("\\\\")) ? APortName
                                                        : QStringLiteral("\\\\.\\") + APortName;
}

bool CanOpenPortAlone(const QString& ADevicePath) {
    // A COM port opened without sharing fails while any other program has it.
    const HANDLE port =
        ::CreateFileW(reinterpret_cast<LPCWSTR>(ADevicePath.utf16()), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(port);
    return true;
}

bool SyncFile(QFileDevice& AFile) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(AFile.handle()));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

// The first IPv4 address of an adapter that is up, loopback aside.
QString AdapterAddress() {
    ULONG size = 16 * 1024;
    std::vector<char> buffer(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    if (::GetAdaptersAddresses(AF_INET, flags, nullptr, adapters, &size) == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
        if (::GetAdaptersAddresses(AF_INET, flags, nullptr, adapters, &size) != NO_ERROR)
            return {};
    }
    for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
            if (address->sin_family != AF_INET || ntohl(address->sin_addr.s_addr) >> 24 == 127)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                return QString::fromLatin1(text);
        }
    }
    return {};
}

QString OwnAddress() {
    WSADATA winsock{};
    if (::WSAStartup(MAKEWORD(2, 2), &winsock) != 0)
        return {};
    QString result;
    char host[256] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::gethostname(host, sizeof host - 1) == 0 &&
        ::getaddrinfo(host, nullptr, &hints, &list) == 0) {
        for (const addrinfo* entry = list; entry && result.isEmpty(); entry = entry->ai_next) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            if (ntohl(address->sin_addr.s_addr) >> 24 == 127)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                result = QString::fromLatin1(text);
        }
        ::freeaddrinfo(list);
    }
    ::WSACleanup();
    // The host name may name loopback only (a Wine prefix on Debian does): the adapters tell.
    return result.isEmpty() ? AdapterAddress() : result;
}

bool StandardOutputIsTerminal() {
    return ::_isatty(::_fileno(stdout)) != 0;
}

void PrepareStandardStreams() {
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) &&
        ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    ::SetConsoleOutputCP(CP_UTF8);
}

bool PrepareTerminal() {
    // The table is drawn with the escape sequences of a terminal, in UTF-8.
    ::SetConsoleOutputCP(CP_UTF8);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return ::GetConsoleMode(output, &mode) != 0 &&
           ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TTerminalSize TerminalSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return {};
    return {info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
}

namespace {
QPointer<QObject> GStopContext;
std::function<void()> GStopAction;

// Runs on a thread of its own: the action is queued to the event loop.
BOOL WINAPI ConsoleEvent(DWORD AEvent) {
    if (GStopContext)
        QMetaObject::invokeMethod(GStopContext.data(), GStopAction, Qt::QueuedConnection);
    // A closed console, a logoff or a shutdown ends the process as soon as this returns: it
    // waits here until the program has ended by itself (the system gives it a few seconds).
    if (AEvent == CTRL_CLOSE_EVENT || AEvent == CTRL_LOGOFF_EVENT || AEvent == CTRL_SHUTDOWN_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}
} // namespace

bool OnStopRequest(QObject* AContext, std::function<void()> AAction) {
    GStopContext = AContext;
    GStopAction = std::move(AAction);
    return ::SetConsoleCtrlHandler(ConsoleEvent, TRUE) != 0;
}

bool OnTerminalResize(QObject*, std::function<void()>) {
    return false;
}

#else

namespace {
// Qt's serial port keeps a lock file per open port in the first usable of these folders (the
// uucp convention that other serial programs follow as well).
constexpr std::array<const char*, 8> LockDirectories = {
    "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
    "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock",
};

// The lock file is named after the port's path below /dev, with '/' turned into '_'.
QString LockFileName(const QString& ADevicePath) {
    QString name = ADevicePath.startsWith(u"/dev/") ? ADevicePath.mid(5) : ADevicePath;
    return QStringLiteral("LCK..") + name.replace(u'/', u'_');
}

bool IsProcessAlive(qint64 APid) {
    return APid > 0 && (::kill(static_cast<pid_t>(APid), 0) == 0 || errno == EPERM);
}

// A lock file holds the port while its owner keeps the file locked (Qt does) or while the
// process named on its first line runs (the uucp convention). An unreadable one cannot be judged
// and holds the port, as it does for Qt.
bool IsLockFileHeld(const QString& APath) {
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists();
    if (::flock(file.handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return true;
    return IsProcessAlive(file.readLine(32).trimmed().toLongLong());
}

bool IsHeldByLockFile(const QString& ADevicePath) {
    const QString name = LockFileName(ADevicePath);
    for (const char* directory : LockDirectories)
        if (IsLockFileHeld(QString::fromLatin1(directory) + u'/' + name))
            return true;
    return false;
}

// Root may open a terminal that another program has made exclusive, so the mode is asked too.
bool IsExclusiveTerminal(int ADescriptor) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    return ::ioctl(ADescriptor, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#else
    Q_UNUSED(ADescriptor);
    return false;
#endif
}

bool IsLoopback(const in_addr& AAddress) {
    return ntohl(AAddress.s_addr) >> 24 == 127;
}

QString AddressText(const sockaddr* AAddress) {
    sockaddr_in address{};
    std::memcpy(&address, AAddress, sizeof address);
    if (IsLoopback(address.sin_addr))
        return {};
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? QString::fromLatin1(text)
                                                                      : QString();
}

// The first address the name service gives for this computer's own name.
QString NamedAddress() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0)
        return {};
    QString result;
    for (const addrinfo* entry = list; entry && result.isEmpty(); entry = entry->ai_next)
        result = AddressText(entry->ai_addr);
    ::freeaddrinfo(list);
    return result;
}

// The first address of a network interface that is up.
QString InterfaceAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QString result;
    for (const ifaddrs* entry = list; entry && result.isEmpty(); entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && entry->ifa_flags & IFF_UP)
            result = AddressText(entry->ifa_addr);
    ::freeifaddrs(list);
    return result;
}

// The pipe of each signal listened to: [read end, write end]. A signal handler may only write to
// a pipe; the event loop reads it.
std::array<std::array<int, 2>, NSIG> GSignalPipes = [] {
    std::array<std::array<int, 2>, NSIG> pipes{};
    for (auto& pipe : pipes)
        pipe = {-1, -1};
    return pipes;
}();

void WriteToPipe(int ASignal) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(GSignalPipes[ASignal][1], &byte, 1);
}

bool OnSignal(int ASignal, QObject* AContext, std::function<void()> AAction) {
    int* ends = GSignalPipes[ASignal].data();
    if (ends[0] < 0 && ::pipe(ends) != 0)
        return false;
    for (const int end : {ends[0], ends[1]})
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, AContext);
    QObject::connect(notifier, &QSocketNotifier::activated, AContext,
                     [reader = ends[0], action = std::move(AAction)] {
                         char bytes[64];
                         while (::read(reader, bytes, sizeof bytes) > 0) {
                         }
                         action();
                     });
    struct sigaction handler {};
    handler.sa_handler = WriteToPipe;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    return ::sigaction(ASignal, &handler, nullptr) == 0;
}
} // namespace

bool IsSystemProgramFolder(const QString& AFolder) {
    return AFolder.startsWith(QStringLiteral("/usr/"));
}

QString ShareFolder(const QString& APath) {
    if (!APath.startsWith(QStringLiteral("\\\\")))
        return APath;
    const QString mount = qEnvironmentVariable("OVRIX_BENCH_MOUNT", QStringLiteral("/mnt"));
    return mount + u'/' + APath.mid(2).replace(u'\\', u'/');
}

QString PortDevicePath(const QString& APortName) {
    return APortName.startsWith(u'/') ? APortName : QStringLiteral("/dev/") + APortName;
}

bool CanOpenPortAlone(const QString& ADevicePath) {
    if (IsHeldByLockFile(ADevicePath))
        return false;
    const int descriptor = ::open(QFile::encodeName(ADevicePath).constData(),
                                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool alone = ::isatty(descriptor) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                       !IsExclusiveTerminal(descriptor);
    ::close(descriptor);
    return alone;
}

bool SyncFile(QFileDevice& AFile) {
    return ::fdatasync(AFile.handle()) == 0;
}

QString OwnAddress() {
    // The own host name often resolves to loopback only (Debian maps it to 127.0.1.1); the
    // interfaces then tell the address.
    const QString named = NamedAddress();
    return named.isEmpty() ? InterfaceAddress() : named;
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void PrepareStandardStreams() {}

bool PrepareTerminal() {
    return true;
}

TTerminalSize TerminalSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {};
    return {size.ws_col, size.ws_row};
}

bool OnStopRequest(QObject* AContext, std::function<void()> AAction) {
    return OnSignal(SIGINT, AContext, AAction) && OnSignal(SIGTERM, AContext, std::move(AAction));
}

bool OnTerminalResize(QObject* AContext, std::function<void()> AAction) {
    return OnSignal(SIGWINCH, AContext, std::move(AAction));
}

#endif

} // namespace Platform
