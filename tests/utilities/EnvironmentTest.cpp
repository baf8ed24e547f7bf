/*
 * Checks environment helpers of TUtils: ShutdownPC, GetMyIP, and the bench-server helpers that map
 * a server number to its share folder and a name or address to a server number. ShutdownPC is
 * tested through its command hook, so no test powers the machine off. TRecordedCommands installs a
 * recording hook through TScopedHook for its lifetime and restores the previous hook when it is
 * destroyed.
 */
#include "TestGuards.h"
#include "Utilities.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

// Records the commands instead of starting them, for its lifetime.
class TRecordedCommands {
public:
    // Each program and its arguments, in the order of the calls.
    std::vector<std::pair<QString, QStringList>> Commands;

private:
    // FHook is declared after Commands, so it is destroyed first and the hook is gone before the
    // vector it writes to.
    TScopedHook<TUtils::TCommandHook> FHook{
        &TUtils::SetShutdownHook, [this](const QString& AProgram, const QStringList& AArguments) {
            Commands.emplace_back(AProgram, AArguments);
        }};
};

} // namespace

TEST(ShutdownPC, StartsThePowerOffAfterFiveSecondsThroughTheHook) {
    TRecordedCommands recorded;
    TUtils::ShutdownPC();
    // Exactly one command must be started, not one per step.
    ASSERT_EQ(recorded.Commands.size(), 1u);
    EXPECT_EQ(recorded.Commands[0].first, "/bin/sh");
    EXPECT_EQ(recorded.Commands[0].second, QStringList({"-c", "sleep 5 && /sbin/shutdown -P now"}));
}

TEST(ShutdownPC, DoesNothingWithoutAHook) {
    TRecordedCommands recorded;
    {
        // The empty hook nests over the recorder, and ShutdownPC must then do nothing.
        const TScopedHook none(&TUtils::SetShutdownHook, {});
        EXPECT_NO_THROW(TUtils::ShutdownPC());
    }
    EXPECT_TRUE(recorded.Commands.empty());
    // The recorder is back once the empty hook is gone.
    TUtils::ShutdownPC();
    // Only the call made after the empty hook was removed gets recorded.
    EXPECT_EQ(recorded.Commands.size(), 1u);
}

TEST(GetMyIP, GivesAnIPv4AddressOfThisComputerOtherThanLoopback) {
    // This collects the same set of addresses that GetMyIP may pick from: IPv4 addresses other
    // than loopback.
    std::vector<QString> addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            addresses.push_back(address.toString());

    const QString ip = TUtils::GetMyIP();
    // A machine with no such address gets an empty string.
    if (addresses.empty())
        EXPECT_EQ(ip, "");
    else
        EXPECT_THAT(addresses, testing::Contains(ip));
}

TEST(BenchServers, CommonDirectoryOfEachServerNumber) {
    // Servers 0 and 1 share one folder. Numbers beyond 6, negative numbers and the int extremes
    // give an empty path.
    const std::pair<int, QString> cases[] = {
        {0, R"(\\bench-fs1\Bench$\)"},
        {1, R"(\\bench-fs1\Bench$\)"},
        {2, R"(\\bench-fs2\Bench$\)"},
        {3, R"(\\bench-fs3\Bench$\)"},
        {4, R"(\\bench-fs4\Bench$\)"},
        {5, R"(\\10.20.30.5\Bench$\)"},
        {6, R"(\\10.20.30.6\Bench$\)"},
        {7, ""},
        {-1, ""},
        {INT_MAX, ""},
        {INT_MIN, ""},
    };
    for (const auto& [server, path] : cases)
        EXPECT_EQ(TUtils::GetCommonDirectory(server), path) << server;
}

TEST(BenchServers, ServerNumberOfEachNameOrAddress) {
    const std::pair<QString, int> cases[] = {
        {"bench-fs1", 1},           {"bench-fs1.ovrix.lan", 1},
        {"10.20.30.1", 1},          {"bench-fs2", 2},
        {"10.20.30.2", 2},          {"bench-fs3", 3},
        {"bench-fs3.ovrix.lan", 3}, {"10.20.30.3", 3},
        {"10.20.30.13", 3},         {"10.20.30.5", 5},
        {"10.20.30.6", 6},          {"bench-fs4", -1},
        {"10.20.30.4", -1},         {"10.20.30.50", -1},
        {"bench-fs", -1},           {"", -1},
    };
    for (const auto& [nameOrAddress, server] : cases)
        EXPECT_EQ(TUtils::IPToServer(nameOrAddress), server) << nameOrAddress.toStdString();
}
