/*
 * Runs two bench recorders in this process against two simulated heaters, with the exchanger's
 * time scale set to 10 and a packet every 100 ms. The test then pulls only the second heater's
 * port. Kinds flattens a recorder's session timeline into its event kinds, and Told looks for one
 * kind. The test compares each whole sequence of kinds and the details of the first three events.
 */
#include "BenchRecorder.h"
#include "LinkTestSupport.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {
using TKind = TSessionEvent::TKind;

std::vector<TKind> Kinds(const TBenchRecorder& ARecorder) {
    std::vector<TKind> kinds;
    for (const TSessionEvent& event : ARecorder.Session().Timeline().Events())
        kinds.push_back(event.Kind);
    return kinds;
}

bool Told(const TBenchRecorder& ARecorder, TKind AKind) {
    const std::vector<TKind> kinds = Kinds(ARecorder);
    return std::find(kinds.begin(), kinds.end(), AKind) != kinds.end();
}
} // namespace

// Each port of a bench keeps its own story: the port, the heater, the file it records into, and
// a pulled port told only by the port that was pulled.
TEST(BenchTimeline, EachPortKeepsItsOwnStory) {
    // The guard puts the scale back to 1 even when an assertion returns early, so later tests run
    // at the normal scale.
    TDataExchanger::SetTimeScale(10);
    const auto restore = qScopeGuard([] { TDataExchanger::SetTimeScale(1); });
    QTemporaryDir folder;
    const auto heater = [](int AId) {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        options.Id = AId;
        return std::make_unique<TSimulatedPort>(options);
    };
    const std::array<std::unique_ptr<TSimulatedPort>, 2> heaters{heater(1234567), heater(7654321)};
    std::vector<std::unique_ptr<TBenchRecorder>> recorders;
    for (const auto& port : heaters) {
        ASSERT_TRUE(port->Start());
        recorders.push_back(
            std::make_unique<TBenchRecorder>(port->Path(), 2400, folder.path(), nullptr));
    }
    // Both recorders must have started recording before the pull, so that the lost and back events
    // come after RecordingStarted.
    for (const auto& recorder : recorders)
        ASSERT_TRUE(WaitFor([&] { return Told(*recorder, TKind::RecordingStarted); }, 10000));
    // Only the second port is dropped, for 1500 ms. The first recorder's timeline must stay at the
    // three opening events.
    heaters[1]->Heater->DropPort(1500);
    ASSERT_TRUE(WaitFor([&] { return Told(*recorders[1], TKind::PortBack); }, 10000));

    const std::vector<TKind> opened{TKind::PortOpened, TKind::Identified, TKind::RecordingStarted};
    EXPECT_EQ(Kinds(*recorders[0]), opened);
    std::vector<TKind> pulled = opened;
    pulled.insert(pulled.end(), {TKind::PortLost, TKind::PortBack});
    EXPECT_EQ(Kinds(*recorders[1]), pulled);
    const std::array<QString, 2> serials{"115.1234567", "115.7654321"};
    for (std::size_t index = 0; index < recorders.size(); ++index) {
        const auto& events = recorders[index]->Session().Timeline().Events();
        EXPECT_EQ(events[0].Detail, heaters[index]->Path() + ", 2400 бод");
        EXPECT_TRUE(events[1].Detail.endsWith("серийный номер " + serials[index]))
            << events[1].Detail.toStdString();
        // The third event names the recorder's first file, written with native separators.
        EXPECT_EQ(events[2].Detail, QDir::toNativeSeparators(recorders[index]->Files()[0].Path));
    }
}
