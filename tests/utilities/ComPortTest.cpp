/*
 * Tests TUtils::IsComPortAvailiable and TUtils::ComPortDevicePath, using the slave side of a fresh
 * pseudo-terminal as the port. The held-port tests are parameterized over the THolder table. Each
 * holder opens the slave in its own way and returns a shared_ptr; releasing that pointer frees the
 * port again. The checks use both the full path and the name without "/dev/". Availability must
 * come back once the holder goes out of scope. Further tests check that missing paths, plain files
 * and /dev/null are refused, and that bare names are placed under /dev.
 */
#include "Utilities.h"

#include <QSerialPort>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// A pseudo-terminal whose slave side stands in for a COM port.
class TPseudoTerminal {
public:
    // posix_openpt, grantpt and unlockpt must all succeed, in this order, before ptsname can name
    // the slave. On any failure FSlavePath stays empty, and the tests stop on their ASSERT.
    TPseudoTerminal() : FMaster(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (FMaster >= 0 && ::grantpt(FMaster) == 0 && ::unlockpt(FMaster) == 0)
            FSlavePath = QString::fromLocal8Bit(::ptsname(FMaster));
    }
    // The master is closed only when posix_openpt gave a descriptor.
    ~TPseudoTerminal() {
        if (FMaster >= 0)
            ::close(FMaster);
    }
    // Copying is deleted, so the master descriptor is closed exactly once.
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    const QString& SlavePath() const { return FSlavePath; }

private:
    // Master descriptor, negative when posix_openpt failed.
    int FMaster;
    QString FSlavePath;
};

int OpenPort(const QString& APath) {
    // O_NOCTTY keeps the port from becoming the test's controlling terminal. O_NONBLOCK keeps open
    // from waiting on the line.
    return ::open(QFile::encodeName(APath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

// The ways another program (or this one) holds a port; the port is free again once the returned
// handle is released.
struct THolder {
    const char* name;
    std::function<std::shared_ptr<void>(const QString& APath)> hold;
};

void PrintTo(const THolder& AHolder, std::ostream* AStream) {
    *AStream << AHolder.name;
}

// Each entry holds the port in a different way, and every one must make the port unavailable.
const THolder Holders[] = {
    {"QSerialPort",
     [](const QString& APath) -> std::shared_ptr<void> {
         auto port = std::make_shared<QSerialPort>(APath);
         // The QSerialPort closes the port when the last shared_ptr to it is destroyed.
         EXPECT_TRUE(port->open(QIODevice::ReadWrite)) << port->errorString().toStdString();
         return port;
     }},
    {"ExclusiveTerminal",
     [](const QString& APath) -> std::shared_ptr<void> {
         const int descriptor = OpenPort(APath);
         EXPECT_GE(descriptor, 0);
         // TIOCEXCL puts the terminal in exclusive mode, so further opens of it fail while this
         // descriptor holds it.
         EXPECT_EQ(::ioctl(descriptor, TIOCEXCL), 0);
         // A shared_ptr to nullptr with a deleter still runs the deleter on release. That deleter
         // clears exclusive mode and closes the descriptor.
         return std::shared_ptr<void>(nullptr, [descriptor](void*) {
             ::ioctl(descriptor, TIOCNXCL);
             ::close(descriptor);
         });
     }},
    {"LockedDescriptor",
     [](const QString& APath) -> std::shared_ptr<void> {
         const int descriptor = OpenPort(APath);
         EXPECT_GE(descriptor, 0);
         // LOCK_NB makes flock fail at once instead of waiting if the descriptor cannot be locked.
         EXPECT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
         return std::shared_ptr<void>(nullptr, [descriptor](void*) { ::close(descriptor); });
     }},
};

class ComPortHeldTest : public testing::TestWithParam<THolder> {};

} // namespace

TEST(IsComPortAvailiable, FreePortIsAvailableAndStaysFree) {
    TPseudoTerminal terminal;
    ASSERT_TRUE(terminal.SlavePath().startsWith("/dev/")) << terminal.SlavePath().toStdString();
    // mid(5) drops the five characters of "/dev/", so "/dev/pts/3" becomes "pts/3".
    const QString name = terminal.SlavePath().mid(5);

    EXPECT_TRUE(TUtils::IsComPortAvailiable(terminal.SlavePath()));
    EXPECT_TRUE(TUtils::IsComPortAvailiable(name)) << "a bare name lives in /dev";
    // The third check proves that the earlier checks left the port free.
    EXPECT_TRUE(TUtils::IsComPortAvailiable(terminal.SlavePath()));

    // Opening the port for real confirms that no check kept it open.
    QSerialPort port(terminal.SlavePath());
    EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
}

TEST_P(ComPortHeldTest, HeldPortIsNotAvailableUntilReleased) {
    TPseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().isEmpty());
    {
        // The holder lives only until the closing brace, so the check after the block sees a
        // released port.
        const auto holder = GetParam().hold(terminal.SlavePath());
        EXPECT_FALSE(TUtils::IsComPortAvailiable(terminal.SlavePath()));
        EXPECT_FALSE(TUtils::IsComPortAvailiable(terminal.SlavePath().mid(5)));
    }
    EXPECT_TRUE(TUtils::IsComPortAvailiable(terminal.SlavePath()));
}

// The name generator turns each holder's name into its test name, such as
// Holders/ComPortHeldTest.QSerialPort/0.
INSTANTIATE_TEST_SUITE_P(Holders, ComPortHeldTest, testing::ValuesIn(Holders),
                         [](const testing::TestParamInfo<THolder>& AInfo) {
                             return AInfo.param.name;
                         });

TEST(IsComPortAvailiable, MissingPortOrNoTerminalIsNotAvailable) {
    QTemporaryFile plainFile;
    ASSERT_TRUE(plainFile.open());
    // Each of these fails for its own reason: no such absolute path, no such bare name, an empty
    // name, a device that is not a terminal, and a regular file.
    for (const QString& port : {QString("/dev/ovrix-no-such-port"), QString("ttyOVRIX99"),
                                QString(""), QString("/dev/null"), plainFile.fileName()})
        EXPECT_FALSE(TUtils::IsComPortAvailiable(port)) << port.toStdString();
}

TEST(ComPortDevicePath, BareNamesLiveInDev) {
    // Only a name that is not absolute gets the "/dev/" prefix. "pts/3" keeps its subfolder, and
    // "/tmp/ttyV0" stays unchanged.
    EXPECT_EQ(TUtils::ComPortDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(TUtils::ComPortDevicePath("pts/3"), "/dev/pts/3");
    EXPECT_EQ(TUtils::ComPortDevicePath("/tmp/ttyV0"), "/tmp/ttyV0");
}
