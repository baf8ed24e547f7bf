#include "FakeMainForm.h"
#include "Hex.h"
#include "LinkTestSupport.h"
#include "MainPage.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {
const std::string StartFrame = "AA 03 00 00 01 9C FD";
const std::string StopFrame = "AA 03 00 00 03 5D 7C";
const std::string PumpFrame = "AA 03 02 00 21 01 00 63 39";
const std::string RemoveLockFrame = "AA 03 00 00 0D 99 FD";

// The page drives the virtual heater through its own exchanger, ten times faster than real time.
class MainPageDevice : public testing::Test {
protected:
    void SetUp() override {
        TDataExchanger::SetTimeScale(10);
        ASSERT_TRUE(heater.Start());
        page.UpdateSourceRepository(heater.Path(), 9600, "Protocol_3");
        ASSERT_TRUE(WaitFor([&] { return Params().Stage == 0; }, 10000))
            << "no parameter packet decoded";
    }
    void TearDown() override {
        page.DeleteRepository();
        TDataExchanger::SetTimeScale(1);
    }

    const TParams& Params() { return page.Repository->Protocol3->Params(); }
    // Clicks AButton and waits until the heater has received AFrame after what it had before.
    bool Sends(QPushButton* AButton, const std::string& AFrame) {
        const std::size_t before = heater.Heater->Requests().size();
        AButton->click();
        return WaitFor(
            [&] {
                const auto& requests = heater.Heater->Requests();
                for (std::size_t i = before; i < requests.size(); ++i)
                    if (ToHex(requests[i]) == AFrame)
                        return true;
                return false;
            },
            3000);
    }

    TFakeMainForm form;
    TMainPage page{nullptr, QString(), 0};
    TPageHost host{form, page};
    TSimulatedPort heater{[] {
        THeaterSimOptions options;
        options.PacketPeriodMs = 100;
        return options;
    }()};
};
} // namespace

TEST_F(MainPageDevice, StartAndStopFollowTheDecodedStage) {
    ASSERT_TRUE(Sends(page.FStartStopButton, StartFrame));
    ASSERT_TRUE(WaitFor([&] { return Params().Stage != 0; }, 5000)) << "the heater did not start";

    ASSERT_TRUE(Sends(page.FStartStopWaterPumpButton, StopFrame)) << "running: the pump stops it";
    EXPECT_TRUE(WaitFor([&] { return Params().Stage == 4; }, 5000)) << "no blow-down decoded";

    ASSERT_TRUE(WaitFor([&] { return Params().Stage == 0; }, 30000)) << "no stand-by again";
    page.Repository->Protocol3->ParamsRef().Stage = -1;
    EXPECT_TRUE(Sends(page.FStartStopButton, StopFrame)) << "a negative stage counts as running";
}

TEST_F(MainPageDevice, PumpAndLockRemovalInStandBy) {
    ASSERT_TRUE(Sends(page.FStartStopWaterPumpButton, PumpFrame));
    EXPECT_TRUE(WaitFor([&] { return Params().KeyPumpState == 1; }, 5000)) << "pump not decoded on";
    EXPECT_EQ(Params().Stage, 0);
    EXPECT_TRUE(WaitFor([&] { return page.Cards()[9]->Value() == "ВКЛ"; }, 3000));
    EXPECT_TRUE(Sends(page.FRemoveLockButton, RemoveLockFrame));
}

TEST_F(MainPageDevice, PauseStopsTheStreamAndResumeRestartsIt) {
    page.FStartStopDataExchangerButton->click();
    ASSERT_TRUE(WaitFor([&] { return !heater.Heater->Streaming(); }, 3000));
    const std::size_t packets = heater.Heater->SentPackets().size();
    QTest::qWait(300);
    EXPECT_EQ(heater.Heater->SentPackets().size(), packets);

    page.FStartStopDataExchangerButton->click();
    EXPECT_TRUE(WaitFor([&] { return heater.Heater->SentPackets().size() > packets; }, 3000));
}
