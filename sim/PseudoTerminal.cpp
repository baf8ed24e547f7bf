/*
 * Creates a pseudo-terminal pair. The simulator reads and writes the master end, and the slave end
 * is exposed under a fixed symbolic link. Incoming bytes are read when a QSocketNotifier fires and
 * are passed to OnReceived. Open calls Close first, so reopening replaces both the pair and the
 * link. Close removes the link only while it still points at this pair's slave. The settings the
 * program sets on the slave are read back through the master with termios2, whose speed field
 * holds any baud rate.
 */
#include "PseudoTerminal.h"

#include <QFile>
#include <QSocketNotifier>

#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raw 8N1 without echo, so that nothing the program writes comes back unless we send it.
void MakeRaw(int ADescriptor) {
    // termios2 is used so that c_ospeed holds the actual rate. If reading the settings fails, the
    // line is left as it is.
    struct termios2 settings {};
    if (ioctl(ADescriptor, TCGETS2, &settings) != 0)
        return;
    settings.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    ioctl(ADescriptor, TCSETS2, &settings);
}

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The target of the symbolic link at APath, or an empty text when APath is no symbolic link.
QByteArray LinkTarget(const QByteArray& APath) {
    char target[4096];
    // readlink does not terminate the text, so the returned length is used as it is. A failure
    // gives -1 and yields an empty text.
    const ssize_t length = ::readlink(APath.constData(), target, sizeof target - 1);
    return length > 0 ? QByteArray(target, static_cast<qsizetype>(length)) : QByteArray();
}

} // namespace

TPseudoTerminal::TPseudoTerminal(QString ALinkPath) : FLinkPath(std::move(ALinkPath)) {}

TPseudoTerminal::~TPseudoTerminal() {
    Close();
}

bool TPseudoTerminal::Open(QString* AError) {
    Close();
    // The master is non-blocking, so the read loop in ReadAvailable ends once the data is used up.
    // O_NOCTTY keeps it from becoming this process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (AError)
            *AError = QStringLiteral("cannot create a pseudo-terminal: %1").arg(SystemError());
        // On any failure a created descriptor is closed and no member is changed.
        if (master >= 0)
            ::close(master);
        return false;
    }
    FMaster = master;
    FSlavePath = QString::fromLocal8Bit(ptsname(master));
    FSlaveKeeper = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Settings applied through the master act on the slave side, so the program's end starts out
    // raw.
    MakeRaw(FMaster);

    // Only a symbolic link may be replaced: the path could name a real device or a file.
    const QByteArray link = QFile::encodeName(FLinkPath);
    struct stat existing {};
    // lstat looks at the link itself, not its target. A leftover link that points at a vanished
    // device therefore still counts as existing and is replaced.
    const bool exists = ::lstat(link.constData(), &existing) == 0;
    if (exists && !S_ISLNK(existing.st_mode)) {
        if (AError)
            *AError = QStringLiteral("%1 exists and is not a symbolic link").arg(FLinkPath);
        Close();
        return false;
    }
    if (exists)
        ::unlink(link.constData());
    // symlink does not overwrite, which is why an existing link is unlinked first.
    if (::symlink(ptsname(master), link.constData()) != 0) {
        if (AError)
            *AError = QStringLiteral("cannot create the link %1: %2").arg(FLinkPath, SystemError());
        Close();
        return false;
    }

    // The notifier is created last, after the link exists. Because the notifier is the lambda's
    // context, resetting it in Close also drops the connection.
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { ReadAvailable(); });
    return true;
}

void TPseudoTerminal::Close() {
    // The notifier goes first, so no read is attempted on a descriptor that is being closed.
    FNotifier.reset();
    if (FMaster >= 0) {
        // Another heater may have taken the path over since.
        const QByteArray link = QFile::encodeName(FLinkPath);
        // Example: if another simulator has pointed the same path at its own slave in the
        // meantime, the targets differ and its link is left in place.
        if (LinkTarget(link) == QFile::encodeName(FSlavePath))
            ::unlink(link.constData());
        ::close(FMaster);
        FMaster = -1;
    }
    if (FSlaveKeeper >= 0) {
        ::close(FSlaveKeeper);
        FSlaveKeeper = -1;
    }
}

TLineSettings TPseudoTerminal::LineSettings() const {
    // On a pseudo-terminal master the terminal settings are those of the slave side.
    struct termios2 settings {};
    // When closed, or when the query fails, all fields are zero, which makes LineRate 0.
    if (FMaster < 0 || ioctl(FMaster, TCGETS2, &settings) != 0)
        return {};
    const tcflag_t size = settings.c_cflag & CSIZE;
    // Any character size other than CS8, CS7 or CS6 is reported as 5 data bits.
    return {static_cast<int>(settings.c_ospeed),
            size == CS8 ? 8 : size == CS7 ? 7 : size == CS6 ? 6 : 5,
            (settings.c_cflag & PARENB) != 0,
            (settings.c_cflag & CSTOPB) != 0 ? 2 : 1,
            (settings.c_cflag & CRTSCTS) != 0,
            (settings.c_iflag & (IXON | IXOFF)) != 0};
}

std::size_t TPseudoTerminal::Write(const TBytes& AData) {
    if (FMaster < 0 || AData.empty())
        return 0;
    // A write that fails or would block yields 0. A partial write returns the number of bytes
    // actually taken.
    const ssize_t written = ::write(FMaster, AData.data(), AData.size());
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

void TPseudoTerminal::ReadAvailable() {
    TBytes received;
    std::uint8_t buffer[4096];
    for (;;) {
        // The loop reads until read returns 0 or -1, so everything available in one notifier event
        // is passed on as a single chunk.
        const ssize_t count = ::read(FMaster, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.insert(received.end(), buffer, buffer + count);
    }
    if (!received.empty() && OnReceived)
        OnReceived(received);
}
