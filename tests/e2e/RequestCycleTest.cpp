// Whole-link runs with the program's real timer intervals against the virtual heater.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Colours that the expected reports are compared against.
constexpr TAlphaColor Green = 0xFF008000;
constexpr TAlphaColor Yellow = 0xFFFFFF00;

// The cycle step after every tick of the request timer.
class TStepRecorder {
public:
    // Records FCountPacks on every timeout of the request timer; the timer is also the
    // connection's context object, so the connection ends when the exchanger's timer is destroyed.
    explicit TStepRecorder(TDataExchanger& AExchanger) {
        QObject::connect(&AExchanger.getDataTimer, &QTimer::timeout, &AExchanger.getDataTimer,
                         [this, &AExchanger] { Steps.push_back(AExchanger.FCountPacks); });
    }
    std::vector<int> Steps;
};

} // namespace

// Runs the full cycle at the program's real timer intervals, from the first tick until the
// exchanger reaches KeepAlive.
TEST(RealTimeLink, RunsTheRequestCycleUntilTheHeaterStreams) {
    TRecordingHost host;
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    TDataExchanger exchanger(heater.Path(), 9600, "Protocol_3");
    TStepRecorder recorder(exchanger);

    bool sawVersionBeforePackets = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Catches the moment when the cycle is at RequestSerialNumber, the product info has
            // already reached the host and no tile has been refreshed yet.
            if (exchanger.FCountPacks == TDataExchanger::RequestSerialNumber &&
                host.ProductInfoCalls > 0 && host.CardWorkTimes.empty())
                sawVersionBeforePackets = true;
            return exchanger.FCountPacks == TDataExchanger::KeepAlive;
        },
        20000));

    // The first pass falls back to the start: the version answer comes after the tick looked.
    using E = TDataExchanger;
    EXPECT_EQ(recorder.Steps,
              (std::vector<int>{E::StopStreamLegacy, E::RequestVersion, E::StopStream,
                                E::StopStreamLegacy, E::RequestVersion, E::RequestSerialNumber,
                                E::StartStream, E::StartStreamLegacy, E::KeepAlive}));
    EXPECT_TRUE(sawVersionBeforePackets) << "an answer before the first packet names the product "
                                            "but leaves the tiles alone";
    EXPECT_EQ(host.Reports.back(), (TReport{"Соединение с изделием установлено...", Green}));
    EXPECT_TRUE(host.Reported({"Запрос версии устройства", Yellow}));
    EXPECT_TRUE(host.Reported({"Запрос серийного номера", Yellow}));
    // Once streaming, the request timer ticks every 10 s instead of every 1 s.
    EXPECT_EQ(exchanger.getDataTimer.interval(), 10000);

    const TParams& params = exchanger.Protocol3->Params();
    EXPECT_EQ(params.Version, heater.Heater->Version());
    EXPECT_EQ(params.AssemblyDevice, 115);
    EXPECT_EQ(params.IdDevice, 1234567);
    EXPECT_EQ(exchanger.Protocol3->ProductName(), "30QZ");

    // The live values are the heater's own, decoded from its packets.
    const THeaterModel& model = heater.Heater->Model();
    // Live values are compared only after the counters match, so that the parameters and the model
    // describe the same packet.
    ASSERT_TRUE(
        WaitFor([&] { return params.WorkOperationTime == model.WorkOperationTime(); }, 3000));
    EXPECT_EQ(params.Stage, model.Stage());
    EXPECT_EQ(params.Mode, model.Mode());
    // Voltage is checked to within 0.051, and the coolant temperature as the model's value rounded
    // to a whole degree.
    EXPECT_NEAR(params.Voltage, model.Voltage(), 0.051);
    EXPECT_EQ(params.LiquidTemperature, static_cast<int>(std::lround(model.CoolantTemperature())));
    EXPECT_FALSE(host.CardWorkTimes.empty());
}

// The heater listens at 9800 while the exchanger is configured for 9600; the search goes up in
// 40-baud steps, 9640, 9680, 9720, 9760, 9800, after the first try at 9600.
TEST(RealTimeLink, FindsTheHeatersBaudRateAndGoesOnThere) {
    TRecordingHost host;
    THeaterSimOptions options;
    options.Rates = {9800};
    TSimulatedPort heater(options);
    heater.RecordRates();
    ASSERT_TRUE(heater.Start());
    TDataExchanger exchanger(heater.Path(), 9600, "Protocol_3");

    const TReport found{"Соединение установлено на скорости: 9800 бод", Green};
    ASSERT_TRUE(WaitFor([&] { return host.Reported(found); }, 15000));
    EXPECT_EQ(heater.RatesTried(), (std::vector<int>{9600, 9640, 9680, 9720, 9760, 9800}));
    EXPECT_EQ(exchanger.FCurrentRate, 9800);
    EXPECT_FALSE(exchanger.IsRateSearching());
    // After a successful search the timers are back at their ordinary 1 s and 5 s.
    EXPECT_EQ(exchanger.getDataTimer.interval(), 1000);
    EXPECT_EQ(exchanger.timeoutTimer.interval(), 5000);
    EXPECT_TRUE(host.Reported({"Поиск оптимальной скорости соединения...", Yellow}));
    EXPECT_TRUE(host.Reported({"Поиск скорости: начало с 9640 бод", Yellow}));
    EXPECT_TRUE(host.Reported({"Проверка скорости 9800 бод...", Yellow}));

    // The test request's answer already named the version: the cycle goes on to the serial number.
    TStepRecorder recorder(exchanger);
    ASSERT_TRUE(WaitFor([&] { return exchanger.FCountPacks == TDataExchanger::KeepAlive; }, 10000));
    ASSERT_FALSE(recorder.Steps.empty());
    EXPECT_EQ(recorder.Steps.front(), TDataExchanger::RequestSerialNumber);
    EXPECT_EQ(heater.Heater->LineRate(), 9800);
}
