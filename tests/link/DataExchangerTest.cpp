/*
 * Tests TDataExchanger: opening a port, stepping FCountPacks on each getDataTimer tick, arming
 * timeoutTimer after requests, reopening through tmrReconnecting and searching baud rates, with
 * every outcome reported to a host. The fixture's TRecordingHost captures reports with their
 * colours and the operating times the tiles were refreshed with. Speed scales every exchanger
 * timer through a program-wide setting that TearDown resets. Tests use either a port name that
 * cannot be opened or a TSimulatedPort whose heater records each request it reads, compared as hex
 * through Frames. Several tests write FCountPacks or stop timers directly to put the exchanger
 * into a chosen step.
 */
#include "Hex.h"
#include "LinkTestSupport.h"
#include "StandartCommands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr TAlphaColor Green = 0xFF008000;
constexpr TAlphaColor Orange = 0xFFFFA500;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Yellow = 0xFFFFFF00;

// Runs the exchanger's timers ADivisor times faster than in the program.
class Exchanger : public testing::Test {
protected:
    // The time scale is static, shared by every exchanger in the process, so TearDown puts it back
    // to 1 for the tests that follow.
    void Speed(int ADivisor) { TDataExchanger::SetTimeScale(ADivisor); }
    void TearDown() override { TDataExchanger::SetTimeScale(1); }

    // Opens the heater's port and waits until the cycle streams.
    std::unique_ptr<TDataExchanger> Streaming(TSimulatedPort& AHeater, int ATimeoutMs) {
        auto exchanger = std::make_unique<TDataExchanger>(AHeater.Path(), 9600, "Protocol_3");
        EXPECT_TRUE(WaitFor([&] { return exchanger->FCountPacks == TDataExchanger::KeepAlive; },
                            ATimeoutMs));
        return exchanger;
    }

    // Built per test; as AHostInstalledOverAnotherGivesItBack shows, constructing a recording host
    // installs it and destroying it restores the previous one.
    TRecordingHost Host;
};

// Hex of the requests from index AFrom on, so a test compares only what was sent after a point it
// noted.
std::vector<std::string> Frames(const std::vector<TBytes>& ARequests, std::size_t AFrom) {
    std::vector<std::string> frames;
    for (std::size_t i = AFrom; i < ARequests.size(); ++i)
        frames.push_back(ToHex(ARequests[i]));
    return frames;
}

} // namespace

// Bounds are the rate minus and plus 10 %, halves rounded to even: 5 gives 4.5 and 5.5, which
// become 4 and 6; 25 gives 22.5 and 27.5, which become 22 and 28; 9605 gives 8644.5 and 10565.5,
// which become 8644 and 10566.
TEST_F(Exchanger, SearchBoundsAreTenPercentRoundedHalfToEven) {
    struct Case {
        int rate, min, max;
    };
    const Case cases[] = {{9600, 8640, 10560}, {115200, 103680, 126720}, {5, 4, 6}, {15, 14, 16},
                          {25, 22, 28},        {9605, 8644, 10566}};
    for (const Case& c : cases) {
        // A port that cannot open, since the bounds need no device; the current rate starts at the
        // configured one.
        const TDataExchanger exchanger("ovrix-no-such-port", c.rate, "Protocol_3");
        EXPECT_EQ(exchanger.MinRate(), c.min) << c.rate;
        EXPECT_EQ(exchanger.MaxRate(), c.max) << c.rate;
        EXPECT_EQ(exchanger.FCurrentRate, c.rate);
    }
}

TEST_F(Exchanger, CreationOnAMissingPortReportsAndStartsReconnecting) {
    const TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
    // Three reports in this order: the adapter's own error with the /dev path, the failure to
    // connect, then the yellow reconnecting notice.
    ASSERT_EQ(Host.Reports.size(), 3u);
    EXPECT_TRUE(
        Host.Reports[0].Text.startsWith("/dev/ovrix-no-such-port: Error connecting. Reason: "));
    EXPECT_EQ(Host.Reports[0].Color, Red);
    EXPECT_EQ(Host.Reports[1], (TReport{"Не удалось подключиться к ovrix-no-such-port", Red}));
    EXPECT_EQ(Host.Reports[2], (TReport{"Подключение к ovrix-no-such-port (9600 бод)...", Yellow}));
    EXPECT_FALSE(exchanger.connected());
    EXPECT_TRUE(exchanger.tmrReconnecting.isActive());
    EXPECT_EQ(exchanger.FCountPacks, TDataExchanger::StopStream);
    EXPECT_EQ(exchanger.getDataTimer.interval(), 1000);
    EXPECT_EQ(exchanger.timeoutTimer.interval(), 5000);
    // No request has gone out, so no answer is awaited.
    EXPECT_FALSE(exchanger.timeoutTimer.isActive());
}

TEST_F(Exchanger, AHostInstalledOverAnotherGivesItBack) {
    {
        // Installed over the fixture's Host; all reports of this exchanger go to it, and once it
        // is destroyed the fixture's Host receives reports again.
        TRecordingHost inside;
        const TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
        EXPECT_EQ(inside.Reports.size(), 3u);
    }
    EXPECT_TRUE(Host.Reports.empty());
    const TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
    EXPECT_EQ(Host.Reports.size(), 3u);
}

TEST_F(Exchanger, CommandsSendTheirFramesAndSayWhatTheyDid) {
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    TDataExchanger exchanger(heater.Path(), 9600, "Protocol_3");
    // Stopped so that the cycle's own requests do not mix with the commands under test.
    exchanger.getDataTimer.stop();
    ASSERT_TRUE(exchanger.connected());
    EXPECT_EQ(Host.Reports.back(),
              (TReport{"Подключение к " + heater.Path() + " (9600 бод)...", Yellow}));

    struct Case {
        std::function<void(TDataExchanger&)> command;
        const char* frame;
        QString report; // empty: none
    };
    const Case cases[] = {
        {&TDataExchanger::Start, "AA 03 00 00 01 9C FD", "Команда START отправлена"},
        {&TDataExchanger::Stop, "AA 03 00 00 03 5D 7C", "Команда STOP отправлена"},
        {&TDataExchanger::GetSN, "AA 03 00 00 04 9F 3D", "Запрос серийного номера"},
        {&TDataExchanger::EnableWaterPump, "AA 03 02 00 21 01 00 63 39",
         "Команда включения водяного насоса отправлена"},
        {&TDataExchanger::RemoveLock, "AA 03 00 00 0D 99 FD", "Команда разблокировки отправлена"},
        {&TDataExchanger::GetVersion, "AA 03 01 00 06 FF 0D 1E", ""},
        {&TDataExchanger::StartContiniousDataSendingRequest, "AA 03 01 00 07 01 1D 9E", ""},
        {&TDataExchanger::StartContiniousDataSendingRequestLegacy, "AA 03 01 11 0A 01 88 CA", ""},
        {&TDataExchanger::StopContiniousDataSendingRequest, "AA 03 01 00 07 00 DD 5F", ""},
        {&TDataExchanger::StopContiniousDataSendingRequestLegacy, "AA 03 01 11 0A 00 48 0B", ""},
    };
    for (const Case& c : cases) {
        const std::size_t requests = heater.Heater->Requests().size();
        const std::size_t reports = Host.Reports.size();
        c.command(exchanger);
        // Every command arms the answer timeout.
        EXPECT_TRUE(exchanger.timeoutTimer.isActive());
        ASSERT_TRUE(WaitFor([&] { return heater.Heater->Requests().size() > requests; }, 2000));
        // Each command sends exactly one frame, as recorded by the heater.
        EXPECT_EQ(Frames(heater.Heater->Requests(), requests), std::vector<std::string>{c.frame});
        // An empty text means the command reports nothing to the host.
        if (c.report.isEmpty()) {
            EXPECT_EQ(Host.Reports.size(), reports) << c.frame;
        } else {
            EXPECT_EQ(Host.Reports.back(), (TReport{c.report, Yellow}));
        }
    }
}

TEST_F(Exchanger, TheSameReportTwiceReachesTheWindowOnce) {
    const TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
    // The exchanger was declared const; commands need a mutable reference. Reports are made even
    // though the port never opened.
    TDataExchanger& commands = const_cast<TDataExchanger&>(exchanger);
    commands.Start();
    commands.Start();
    // A report identical to the previous one is not repeated; the Stop report in between breaks
    // the run, so the next Start is shown again.
    EXPECT_EQ(Host.Count({"Команда START отправлена", Yellow}), 1);
    commands.Stop();
    commands.Start();
    EXPECT_EQ(Host.Count({"Команда START отправлена", Yellow}), 2);
}

// The tiles follow the heater's operating-time counter: a packet that repeats the counter
// refreshes nothing, except in the first seconds and after the counter went back.
TEST_F(Exchanger, TheTilesAreRefreshedOnANewOperatingTimeOnly) {
    TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
    // All three timers are stopped, so only the calls below drive the exchanger.
    for (QTimer* timer :
         {&exchanger.getDataTimer, &exchanger.timeoutTimer, &exchanger.tmrReconnecting})
        timer->stop();
    // Set directly to the streaming step that shows packets.
    exchanger.FCountPacks = TDataExchanger::KeepAlive;
    TParams& params = exchanger.Protocol3->ParamsRef();
    // Fills in the decoded fields and calls OnFrameHandled, as the decoder does for a real packet.
    const auto packet = [&](std::int32_t AStage, std::int32_t AWorkTime) {
        params.Stage = AStage;
        params.WorkOperationTime = AWorkTime;
        exchanger.Protocol3->OnFrameHandled();
    };
    packet(-1, 9);
    EXPECT_TRUE(Host.CardWorkTimes.empty()) << "a packet without a stage is not shown";
    for (const std::int32_t workTime : {3, 3, 5, 5, 5, 6, 6, 2, 2, 7, 7})
        packet(1, workTime);
    // Traced over the inputs 3,3,5,5,5,6,6,2,2,7,7: the first 3 and its repeat are shown, 5 once,
    // 6 once, 2 (the counter went back) and its repeat, then 7 once, giving 3,3,5,6,2,2,7.
    EXPECT_EQ(Host.CardWorkTimes, (std::vector<int>{3, 3, 5, 6, 2, 2, 7}));
}

// A pause rests at Idle and sends nothing more; a resume goes on keeping the link alive, so
// that a stream lost later is noticed and asked for again.
TEST_F(Exchanger, PauseAndResumeSendTheStreamRequestsOnTheNextTwoTicks) {
    // Timers run ten times faster for the whole test.
    Speed(10);
    // A packet every tenth of a second, as the heater's second at the test's time scale.
    THeaterSimOptions options;
    options.PacketPeriodMs = 100;
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    const auto exchanger = Streaming(heater, 5000);
    ASSERT_EQ(exchanger->FCountPacks, TDataExchanger::KeepAlive);
    // Every request so far has been answered, so the heater has read them all.
    ASSERT_TRUE(WaitFor([&] { return !exchanger->timeoutTimer.isActive(); }, 2000));

    const std::string version = ToHex(TStandartCommands::GetVersionMain("Protocol_3"));
    struct Case {
        std::int32_t step;
        std::vector<std::string> frames;
        TReport report;
        bool streaming;
        std::int32_t rests;
        std::vector<std::string> nextTick;
    };
    const Case cases[] = {
        {TDataExchanger::PauseStream,
         {"AA 03 01 00 07 00 DD 5F", "AA 03 01 11 0A 00 48 0B"},
         {"Остановлена непрерывная отправка данных", Yellow},
         false,
         TDataExchanger::Idle,
         {}},
        {TDataExchanger::ResumeStream,
         {"AA 03 01 00 07 01 1D 9E", "AA 03 01 11 0A 01 88 CA"},
         {"Запущена непрерывная отправка данных", Yellow},
         true,
         TDataExchanger::KeepAlive,
         {version}},
    };
    for (const Case& c : cases) {
        const std::size_t from = heater.Heater->Requests().size();
        // The step is written directly, as the window does for a pause or a resume.
        exchanger->FCountPacks = c.step;
        ASSERT_TRUE(WaitFor([&] { return exchanger->FCountPacks == c.rests; }, 5000));
        // Both frames of the step, the current one and the legacy one, must have reached the
        // heater before they are compared.
        ASSERT_TRUE(WaitFor([&] { return heater.Heater->Requests().size() >= from + 2; }, 2000));
        EXPECT_TRUE(Host.Reported(c.report));
        if (!c.streaming) {
            EXPECT_FALSE(exchanger->timeoutTimer.isActive()) << "a paused stream waits for nothing";
        }
        EXPECT_EQ(heater.Heater->Streaming(), c.streaming);
        EXPECT_EQ(Frames(heater.Heater->Requests(), from), c.frames);

        // The resting step stays, and its next tick sends what it is for.
        const std::size_t rested = heater.Heater->Requests().size();
        // Waits for the next tick of the request timer and checks what that tick sent, if
        // anything.
        QSignalSpy ticks(&exchanger->getDataTimer, &QTimer::timeout);
        ASSERT_TRUE(ticks.wait(5000));
        EXPECT_EQ(exchanger->FCountPacks, c.rests);
        if (c.nextTick.empty()) {
            // Waiting for nothing: the tick sends no request.
            QTest::qWait(50);
            EXPECT_EQ(heater.Heater->Requests().size(), rested);
        } else {
            ASSERT_TRUE(WaitFor([&] { return heater.Heater->Requests().size() > rested; }, 2000));
            // After a resume, the tick at KeepAlive sends the GetVersionMain frame.
            EXPECT_EQ(Frames(heater.Heater->Requests(), rested), c.nextTick);
        }
    }
}

TEST_F(Exchanger, DestructionSendsBothStopRequests) {
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    auto exchanger = std::make_unique<TDataExchanger>(heater.Path(), 9600, "Protocol_3");
    ASSERT_TRUE(exchanger->connected());
    exchanger.reset();
    // The heater reads asynchronously, so the frames are awaited after the exchanger is gone.
    ASSERT_TRUE(WaitFor([&] { return heater.Heater->Requests().size() >= 2; }, 2000));
    EXPECT_EQ(Frames(heater.Heater->Requests(), 0),
              (std::vector<std::string>{"AA 03 01 00 07 00 DD 5F", "AA 03 01 11 0A 00 48 0B"}));
}

// A heater that never answers: every rate in the search fails, and the exchanger goes back to
// 9600.
TEST_F(Exchanger, ASilentHeaterIsSearchedForThenTheConfiguredRateComesBack) {
    Speed(10);
    THeaterSimOptions options;
    options.Silent = true;
    TSimulatedPort heater(options);
    heater.RecordRates();
    ASSERT_TRUE(heater.Start());

    std::int32_t stepAtGiveUp = -1;
    int timeoutAtGiveUp = -1;
    TDataExchanger exchanger(heater.Path(), 9600, "Protocol_3");
    const TReport givenUp{
        "Не удалось найти подходящую скорость соединения. Проверены все варианты.", Red};
    ASSERT_TRUE(WaitFor(
        [&] {
            // The step and the timeout interval are sampled in the same poll in which the give-up
            // report is first seen.
            if (stepAtGiveUp < 0 && Host.Reported(givenUp)) {
                stepAtGiveUp = exchanger.FCountPacks;
                timeoutAtGiveUp = exchanger.timeoutTimer.interval();
            }
            return stepAtGiveUp >= 0;
        },
        10000));
    EXPECT_EQ(stepAtGiveUp, TDataExchanger::StopStream);
    // The answer timeout of 10000 ms divided by the time scale of 10.
    EXPECT_EQ(timeoutAtGiveUp, 10000 / 10);
    EXPECT_FALSE(exchanger.IsRateSearching());
    EXPECT_EQ(exchanger.FCurrentRate, 9600);

    EXPECT_TRUE(Host.Reported({"Поиск оптимальной скорости соединения...", Yellow}));
    EXPECT_TRUE(Host.Reported({"Поиск скорости: начало с 9640 бод", Yellow}));
    // The search goes up to the bound 10560, then down to 8640; 8600 lies below MinRate and is
    // never tried.
    EXPECT_TRUE(Host.Reported({"Проверка скорости 10560 бод...", Yellow}));
    EXPECT_TRUE(Host.Reported(
        {"Достигнута верхняя граница поиска, проверяем более низкие скорости...", Yellow}));
    EXPECT_TRUE(Host.Reported({"Проверка скорости 8640 бод...", Yellow}));
    EXPECT_FALSE(Host.Reported({"Проверка скорости 8600 бод...", Yellow}));
    EXPECT_TRUE(Host.Reported({"Возврат к исходной скорости соединения...", Yellow}));
    EXPECT_TRUE(Host.Reported({"Восстановлена исходная скорость соединения", Yellow}));

    // The restored link times out again, and the search starts over.
    ASSERT_TRUE(WaitFor(
        [&] {
            // A second "starting from 9640" report shows that the search started again on the
            // restored link.
            return Host.Count({"Поиск скорости: начало с 9640 бод", Yellow}) == 2;
        },
        5000));
}

TEST_F(Exchanger, ASearchOverAPortThatDoesNotOpenKeepsItsShortSteps) {
    Speed(10);
    const TDataExchanger exchanger("ovrix-no-such-port", 9600, "Protocol_3");
    const TReport givenUp{
        "Не удалось найти подходящую скорость соединения. Проверены все варианты.", Red};
    // 48 steps of 20 ms; at the answer time-out of 500 ms they would take 24 s.
    ASSERT_TRUE(WaitFor([&] { return Host.Reported(givenUp); }, 5000));
    // Each step's connection failure is reported in orange, at rates on both sides of 9600.
    EXPECT_TRUE(Host.Reported({"Не удалось подключиться с новой скоростью", Orange}));
    // For 9600 the rates 9640 to 10560 and 9560 down to 8640 make 24 each, the 48 steps counted
    // above.
    EXPECT_TRUE(Host.Reported({"Не удалось подключиться на скорости 9680 бод", Orange}));
    EXPECT_TRUE(Host.Reported({"Не удалось подключиться на скорости 8640 бод", Orange}));
}

TEST_F(Exchanger, ARateTooLowForASearchStepGoesBackAtOnce) {
    Speed(10);
    // 300 baud: the search range 270 to 330 holds no rate 40 baud away.
    const TDataExchanger exchanger("ovrix-no-such-port", 300, "Protocol_3");
    const TReport givenUp{
        "Не удалось найти подходящую скорость соединения. Проверены все варианты.", Red};
    ASSERT_TRUE(WaitFor([&] { return Host.Reported(givenUp); }, 5000));
    for (const TReport& report : Host.Reports)
        EXPECT_FALSE(report.Text.startsWith("Поиск скорости: начало") ||
                     report.Text.startsWith("Проверка скорости"))
            << report;
    // The exchanger stays at its configured rate.
    EXPECT_EQ(exchanger.FCurrentRate, 300);
}

TEST_F(Exchanger, APulledPortIsReopenedWithoutAnErrorStorm) {
    Speed(2);
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    const auto exchanger = Streaming(heater, 15000);
    ASSERT_EQ(exchanger->FCountPacks, TDataExchanger::KeepAlive);

    const std::size_t before = Host.Reports.size();
    // Closes the heater's side of the port for a while; the exchanger must notice and reopen.
    heater.Heater->DropPort(1200);
    const TReport reconnected{"Переподключение выполнено успешно", Green};
    ASSERT_TRUE(WaitFor([&] { return Host.Reported(reconnected); }, 5000));
    EXPECT_TRUE(exchanger->connected());
    EXPECT_FALSE(exchanger->tmrReconnecting.isActive());

    // Only the reports made since the port was pulled.
    const std::vector<TReport> during(Host.Reports.begin() + static_cast<std::ptrdiff_t>(before),
                                      Host.Reports.end());
    ASSERT_FALSE(during.empty());
    EXPECT_TRUE(during.front().Text.startsWith(heater.Path() + ": Error reading. Reason: "))
        << during.front();
    EXPECT_EQ(during.front().Color, Red);
    const auto reds = std::count_if(during.begin(), during.end(),
                                    [](const TReport& r) { return r.Color == Red; });
    const auto ticks = std::count(during.begin(), during.end(),
                                  TReport{"Переподключение к устройству...", Yellow});
    EXPECT_GE(ticks, 1);
    // At most one red report for the pull plus one for each failed reopening tick, with no burst
    // of repeated errors.
    EXPECT_LE(reds, ticks + 1) << "one error for the pull and one for each failed reopening";
    for (const TReport& report : during) {
        // Every red report after the first is a connecting error, not a repeated reading error.
        if (report.Color == Red && report != during.front()) {
            EXPECT_TRUE(report.Text.startsWith(heater.Path() + ": Error connecting. Reason: "))
                << report;
        }
    }

    // The heater kept streaming; its packets arrive again.
    const std::size_t cards = Host.CardWorkTimes.size();
    // More than one new tile refresh shows that packets are decoded again after reopening.
    ASSERT_TRUE(WaitFor([&] { return Host.CardWorkTimes.size() > cards + 1; }, 5000));
}

TEST_F(Exchanger, EchoSplitAnswersNoiseAndDamageLoseNoGoodPacket) {
    Speed(4);
    // Echoed requests, split answers, noise bytes and damaged packets together; the fixed seed
    // makes the run repeatable.
    THeaterSimOptions options;
    options.Echo = true;
    options.Chunked = true;
    options.NoiseRate = 0.3;
    options.CorruptRate = 0.1;
    options.PacketPeriodMs = 200;
    options.Seed = 42;
    TSimulatedPort heater(options);
    ASSERT_TRUE(heater.Start());
    const auto exchanger = Streaming(heater, 15000);
    ASSERT_EQ(exchanger->FCountPacks, TDataExchanger::KeepAlive);
    // The version was read correctly despite the noise.
    EXPECT_EQ(exchanger->Protocol3->Params().Version, heater.Heater->Version());

    const auto& sent = heater.Heater->SentPackets();
    const std::size_t first = sent.size();
    // At least 25 packets sent after this point are checked.
    ASSERT_TRUE(WaitFor([&] { return sent.size() >= first + 25; }, 15000));
    // Packets are decoded in order: once one sent at or after the last of these was refreshed,
    // every good one before it was decoded too.
    const std::size_t upTo = sent.size();
    const int last = sent[upTo - 1].WorkOperationTime;
    ASSERT_TRUE(WaitFor(
        [&] { return !Host.CardWorkTimes.empty() && Host.CardWorkTimes.back() >= last; }, 15000));
    int good = 0;
    int damaged = 0;
    // Every undamaged packet's operating time must have reached the tiles; damaged ones are only
    // counted.
    for (std::size_t i = first; i + 1 < upTo; ++i) {
        const bool seen = std::find(Host.CardWorkTimes.begin(), Host.CardWorkTimes.end(),
                                    sent[i].WorkOperationTime) != Host.CardWorkTimes.end();
        if (sent[i].Corrupted) {
            ++damaged;
            continue;
        }
        ++good;
        EXPECT_TRUE(seen) << "packet at " << sent[i].WorkOperationTime << " s was lost";
    }
    EXPECT_GT(good, 15);
    // Noise and damage must never look like a silent heater.
    EXPECT_EQ(Host.Count({"Таймаут получения ответа от устройства", Orange}), 0);
    // Printed for information only; nothing is asserted on the damaged count.
    std::cout << good << " good and " << damaged << " damaged packets\n";
}

TEST_F(Exchanger, AnOwnHostHearsItsExchangerAloneAndTheWindowKeepsTheRest) {
    TRecordingHost ownHost;
    TDataExchanger::SetHost(&Host); // installing itself, ownHost took the program-wide place
    // Given its own host, this exchanger reports only there, while the one without a host reports
    // to the program-wide Host.
    const TDataExchanger own("ovrix-no-such-port-1", 9600, "Protocol_3", &ownHost);
    const TDataExchanger shared("ovrix-no-such-port-2", 9600, "Protocol_3");
    ASSERT_FALSE(ownHost.Reports.empty());
    for (const TReport& report : ownHost.Reports)
        EXPECT_FALSE(report.Text.contains("ovrix-no-such-port-2")) << report;
    // The bare port name shows up as its resolved /dev path.
    EXPECT_TRUE(ownHost.Reports[0].Text.startsWith("/dev/ovrix-no-such-port-1: "));
    ASSERT_FALSE(Host.Reports.empty());
    for (const TReport& report : Host.Reports)
        EXPECT_FALSE(report.Text.contains("ovrix-no-such-port-1")) << report;
}
