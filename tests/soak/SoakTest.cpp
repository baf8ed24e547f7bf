#include "LinkTestSupport.h"
#include "Main.h"
#include "MainPage.h"
#include "RecoveryFile.h"
#include "TestGuards.h"
#include "TrendsPage.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// The address sanitizer keeps freed memory in quarantine, so the resident size says nothing about
// growth there; its leak checker watches memory instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

// How long the heater runs, in its seconds (one packet each), and how often its port is pulled.
int Setting(const char* AName, int ADefault) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(AName, &ok);
    return ok && value > 0 ? value : ADefault;
}

long ResidentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int OpenDescriptors() {
    return static_cast<int>(QDir("/proc/self/fd")
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                .size());
}

// Every packet the session hands to the pages is counted by its operating time.
class TPacketCounter {
public:
    // Room for every operating time of the run from the start, so counting takes no memory.
    TPacketCounter(TSession& ASession, int ASeconds)
        : FReceived(static_cast<std::size_t>(ASeconds) + 1000, 0) {
        FConnection = QObject::connect(
            &ASession, &TSession::PacketRefreshed,
            [this](const TDeviceLogRecord& ARecord) { Count(ARecord.WorkOperationTime); });
    }
    ~TPacketCounter() { QObject::disconnect(FConnection); }
    TPacketCounter(const TPacketCounter&) = delete;
    TPacketCounter& operator=(const TPacketCounter&) = delete;

    void Count(int ATime) {
        if (ATime >= 0 && static_cast<std::size_t>(ATime) < FReceived.size() && !FReceived[ATime]) {
            FReceived[ATime] = 1;
            ++Counted;
        }
    }
    bool Received(int ATime) const {
        return ATime >= 0 && static_cast<std::size_t>(ATime) < FReceived.size() && FReceived[ATime];
    }
    // The first operating time received after AAfter, or -1.
    int NextReceived(int AAfter) const {
        for (std::size_t time = static_cast<std::size_t>(std::max(0, AAfter + 1));
             time < FReceived.size(); ++time)
            if (FReceived[time])
                return static_cast<int>(time);
        return -1;
    }
    int Counted = 0;

private:
    QMetaObject::Connection FConnection;
    std::vector<char> FReceived;
};

} // namespace

// A working day of one heater in minutes: the window records it in the journal view while the
// port is pulled out and put back again and again.
TEST(Soak, ADayOfRecordingWithPulledPortsCostsNothing) {
    const int seconds = Setting("OVRIX_SOAK_SECONDS", 7200);
    const int pulls = Setting("OVRIX_SOAK_PULLS", 100);
    const int hour = std::min(3600, seconds / 4);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const TScopedHook<QString> recovery(&TRecoveryFile::SetFolder, folder.filePath("recovery"));
    TDataExchanger::SetTimeScale(100);

    THeaterSimOptions options;
    options.PacketPeriodMs = 2;
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    const auto previousPorts =
        TConnectionSettings::SetPortSourceForTests([&] { return QStringList{heater.Path()}; });

    {
        TFormMain window;
        window.show();
        TPacketCounter counter(window.Session(),
                               heater.Heater->Model().WorkOperationTime() + seconds);
        window.Connect();
        ASSERT_TRUE(window.Session().Connected());
        const auto* journal = window.MainPage()->findChild<QTableView*>("FTableGrid")->model();

        // The operating time at every pull, and when packets came again afterwards.
        std::vector<int> pulledAt;
        const auto heaterTime = [&] { return heater.Heater->Model().WorkOperationTime(); };
        const int start = heaterTime();
        long memoryAfterHour = -1;
        // The charts keep a day of samples: a store that grows to its bound over the run.
        const auto Charts = [&]() -> const TTrendSeries& { return window.TrendsPage()->Samples(); };
        std::size_t chartsAfterHour = 0;
        int descriptorsBefore = -1;
        int maxRows = 0;
        for (int pull = 0; pull <= pulls; ++pull) {
            const int until =
                start + static_cast<int>(static_cast<long>(seconds) * (pull + 1) / (pulls + 1));
            while (heaterTime() < until) {
                // An event loop of its own: waiting helpers sleep between their rounds.
                QEventLoop loop;
                QTimer::singleShot(20, &loop, &QEventLoop::quit);
                loop.exec();
                maxRows = std::max(maxRows, journal->rowCount());
                if (memoryAfterHour < 0 && heaterTime() - start >= hour) {
                    memoryAfterHour = ResidentKilobytes();
                    chartsAfterHour = Charts().MemoryBytes();
                }
            }
            if (pull == pulls)
                break;
            if (descriptorsBefore < 0)
                descriptorsBefore = OpenDescriptors();
            pulledAt.push_back(heaterTime());
            heater.Heater->DropPort(20);
            ASSERT_TRUE(WaitFor(
                [&] { return window.Session().Connected() && counter.Received(heaterTime() - 1); },
                10000))
                << "no packets after pull " << pull;
        }
        const long memoryAtEnd = ResidentKilobytes();
        // The last packets may still be on their way.
        const int inFlight = heaterTime() - 2;
        const int descriptorsAfter = OpenDescriptors();

        // Every packet reached the page but those sent around a pull, before the link was back.
        int missed = 0;
        for (const TSentPacket& packet : heater.Heater->SentPackets()) {
            if (counter.Received(packet.WorkOperationTime) || packet.WorkOperationTime >= inFlight)
                continue;
            const auto around = std::find_if(pulledAt.begin(), pulledAt.end(), [&](int AAt) {
                const int back = counter.NextReceived(AAt);
                return packet.WorkOperationTime >= AAt - 1 &&
                       (back < 0 || packet.WorkOperationTime < back);
            });
            if (around == pulledAt.end()) {
                ++missed;
                const auto next =
                    std::lower_bound(pulledAt.begin(), pulledAt.end(), packet.WorkOperationTime);
                ADD_FAILURE() << "packet " << packet.WorkOperationTime << " never shown; the next "
                              << "pull at " << (next == pulledAt.end() ? -1 : *next)
                              << ", the packet after it shown at "
                              << counter.NextReceived(packet.WorkOperationTime);
            }
        }
        EXPECT_EQ(missed, 0) << "of " << heater.Heater->SentPackets().size() << " packets";
        EXPECT_LE(maxRows, 1000);
        EXPECT_EQ(journal->rowCount(), 1000);
        EXPECT_EQ(descriptorsAfter, descriptorsBefore);

        // The recording in memory grows by its rows, the charts' store fills up to its day, and
        // the virtual heater keeps every request and packet it saw (at most twice their size, as
        // vectors grow); everything else must stay put.
        qint64 recording = 0;
        if (const TLogging* log = window.Recording().Log())
            for (const QString& line : *log->MemoryLog())
                recording += line.size() * 2 + 64;
        const qint64 heaterRecords =
            2 * static_cast<qint64>(heater.Heater->SentPackets().size() * sizeof(TSentPacket) +
                                    heater.Heater->Requests().size() * (sizeof(TBytes) + 32));
        recording += heaterRecords;
        const auto charts = static_cast<qint64>(Charts().MemoryBytes() - chartsAfterHour);
        recording += charts;
        const double growth =
            static_cast<double>(memoryAtEnd - memoryAfterHour - recording / 1024) / memoryAfterHour;
        if (!AddressSanitized) {
            EXPECT_LT(growth, 0.05) << memoryAfterHour << " kB after an hour, " << memoryAtEnd
                                    << " kB at the end, recording " << recording / 1024 << " kB";
        }
        std::printf("soak: %d heater seconds, %zu packets sent, %d refreshes, %d pulls, "
                    "memory %ld kB after an hour, %ld kB at the end (recordings and bounded "
                    "stores %lld kB, of which charts %lld kB), "
                    "descriptors %d before, %d after\n",
                    seconds, heater.Heater->SentPackets().size(), counter.Counted,
                    static_cast<int>(pulledAt.size()), memoryAfterHour, memoryAtEnd,
                    static_cast<long long>(recording / 1024), static_cast<long long>(charts / 1024),
                    descriptorsBefore, descriptorsAfter);
    }
    TConnectionSettings::SetPortSourceForTests(previousPorts);
    TDataExchanger::SetTimeScale(1);
    QDir::setCurrent(previousFolder);
}
