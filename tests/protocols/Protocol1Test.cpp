/*
 * Tests the Protocol 1 request builders and the TProtocol1 answer decoder, checking frames as hex
 * text through ToHex and Hex. Each request builder can record its frame in the shared static
 * TProtocol::LastSendPacket, and the decoder reads that record to decide what an incoming answer
 * means. So each receive test builds a request before it feeds the answer, and the fixture clears
 * the record so no earlier test leaks into it. Answers go through either the UART or the LIN
 * handler, and the two handlers decode some headers, voltage scaling, the serial number and the
 * flags differently.
 */
#include "Protocol1.h"
#include "Hex.h"
#include "Protocol1.StandartCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using P1 = TProtocol1StandartCommands;

// A four-byte answer with its sum byte.
TBytes Answer(std::uint8_t AStatus, std::uint8_t AD1, std::uint8_t AD2) {
    // The sum byte wraps at 8 bits, so Answer(0x04, 0x00, 0x7C) gives 04 00 7C 80, and 0x04 + 0x7C
    // = 0x80.
    return {AStatus, AD1, AD2, static_cast<std::uint8_t>(AStatus + AD1 + AD2)};
}

// A status byte that the tests expect to set IsCommandUnderstand; with a status such as 0x00 or
// 0x03 the payload is not decoded.
constexpr std::uint8_t Understood = 0x04;

// Every field a Protocol 1 answer can write.
auto Decoded(const TParams& AParams) {
    // Puts the fields in one tuple so that a single EXPECT_EQ against a default TParams shows that
    // an answer wrote none of them.
    return std::make_tuple(AParams.Mode, AParams.Version, AParams.LiquidTemperature,
                           AParams.OverheatTemperature, AParams.Voltage, AParams.FlameTemperature,
                           AParams.FanSpeedSetPoint, AParams.FanSpeed, AParams.AssemblyDevice,
                           AParams.IdDevice);
}

enum class TWiring { UART, LIN };

// Returns the handler's result, which the tests treat as "a complete answer was found and
// handled".
bool Feed(TProtocol1& ACodec, TWiring AWiring, const TBytes& AChunk) {
    return AWiring == TWiring::UART ? ACodec.TryPackageHandleForUART(AChunk)
                                    : ACodec.TryPackageHandleForLIN(AChunk);
}

class Protocol1Receive : public testing::Test {
protected:
    // Without this, a request built by an earlier test would decide how this test's first answer
    // is decoded.
    void SetUp() override { TProtocol::LastSendPacket.clear(); }
};

} // namespace

TEST(Protocol1Requests, AreTheCommandByteTwiceAndRecordedAsLastSent) {
    const struct {
        // Each builder takes no arguments and has the side effect of recording its frame.
        TBytes (*build)();
        const char* frame;
    } cases[] = {
        {P1::StartRequest, "01 01"},
        {P1::StopRequest, "03 03"},
        {P1::GetVersionRequest, "04 04"},
        {P1::GetLiquidAndOverheatTemperature, "05 05"},
        {P1::GetVoltageRequest, "07 07"},
        {P1::GetError1Request, "0B 0B"},
        {P1::GetError2Request, "0C 0C"},
        {P1::GetFlameTemperatureRequest, "1A 1A"},
        {P1::GetFanSpeedParamsRequest, "1D 1D"},
        {P1::GetFirstPartOfSN, "38 38"},
        {P1::GetSecondPartOfSN, "39 39"},
        {P1::GetThirdPartOfSN, "3A 3A"},
        {P1::IsSupportProtocol3Request, "96 96"},
        {P1::CanSwitchToProtocol3Request, "97 97"},
        {P1::EnableTestingRequest, "9A 9A"},
        {P1::StartVentilationRequest, "9E 9E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // Clearing before each builder means the second check can pass only if this builder
        // records its own frame.
        TProtocol::LastSendPacket.clear();
        EXPECT_EQ(ToHex(c.build()), c.frame);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), c.frame);
    }
}

TEST(Protocol1Requests, WriteSNSendsSixteenBitsOfAssemblyAndTwentyFourOfIdWithoutRecording) {
    TProtocol::LastSendPacket = Hex("04 04");
    // Assembly 0x0102 and id 0x030405 give the bytes 02 and 01 of the assembly around the 03 04 05
    // of the id.
    EXPECT_EQ(ToHex(P1::WriteSN(0x0102, 0x030405)), "37 02 03 04 05 00 01");
    // Bits above 16 in the assembly and above 24 in the id are dropped, so setting them does not
    // change the frame.
    EXPECT_EQ(ToHex(P1::WriteSN(0xFFFF0102, 0xAB030405)), "37 02 03 04 05 00 01");
    // The preset 04 04 survives, so WriteSN builds the frame without recording it as the last
    // request.
    EXPECT_EQ(ToHex(TProtocol::LastSendPacket), "04 04");
}

TEST(Protocol1Temperatures, ConvertSensorVoltageToCelsiusTruncatedTowardZero) {
    const struct {
        std::uint8_t reading;
        std::int32_t celsius;
    } bytes[] = {{0x9C, 32}, {0, -273}, {153, 27}, {100, -76}, {139, 0}, {255, 227}};
    for (const auto& c : bytes)
        EXPECT_EQ(TProtocol1::TemperatureFromByte(c.reading), c.celsius) << int(c.reading);

    const struct {
        std::uint8_t high, low;
        std::int32_t celsius;
    } words[] = {{0x00, 0x00, -273}, {0x02, 0x58, 20}, {0x03, 0xFF, 227}, {0x02, 0x2B, -1}};
    for (const auto& c : words)
        EXPECT_EQ(TProtocol1::TemperatureFromWord(c.high, c.low), c.celsius)
            << int(c.high) << " " << int(c.low);
}

TEST_F(Protocol1Receive, DecodesEachAnswerByTheHeaderOfTheLastRequest) {
    using TCheck = std::function<void(const TParams&, const TProtocol1Params&)>;
    // Used where a header carries no field for that wiring, so every field must keep its default.
    const TCheck unchanged = [](const TParams& p, const TProtocol1Params&) {
        EXPECT_EQ(Decoded(p), Decoded(TParams{}));
    };
    const struct {
        const char* name;
        std::uint8_t header, d1, d2;
        // Separate checks per wiring. For 0x007C (124) the voltage is 12.4 over UART and 1.24 over
        // LIN. The ten-bit temperature headers 0x0F and 0x10 are decoded only over UART. The
        // protocol 3 flags are set only over UART and only when the second data byte repeats the
        // header, so 0x95 after 0x96 leaves the flag false.
        TCheck uart, lin;
    } cases[] = {
        {"start", 0x01, 5, 9,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.Mode, 5); },
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.Mode, 5); }},
        {"stop", 0x03, 2, 0,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.Mode, 2); },
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.Mode, 2); }},
        {"version", 0x04, 3, 17,
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.Version, (TBytes{3, 17}));
         },
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.Version, (TBytes{3, 17}));
         }},
        {"temperatures in one byte each", 0x05, 0x9C, 153,
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.LiquidTemperature, 32);
             EXPECT_EQ(p.OverheatTemperature, 27);
         },
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.LiquidTemperature, 32);
             EXPECT_EQ(p.OverheatTemperature, 27);
         }},
        {"voltage", 0x07, 0x00, 0x7C,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_DOUBLE_EQ(p.Voltage, 12.4); },
         [](const TParams& p, const TProtocol1Params&) { EXPECT_DOUBLE_EQ(p.Voltage, 1.24); }},
        {"liquid temperature in ten bits", 0x0F, 0x02, 0x58,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.LiquidTemperature, 20); },
         unchanged},
        {"overheat temperature in ten bits", 0x10, 0x02, 0x58,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.OverheatTemperature, 20); },
         unchanged},
        {"flame in kelvin", 0x1A, 0x01, 0x2C,
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.FlameTemperature, 27); },
         [](const TParams& p, const TProtocol1Params&) { EXPECT_EQ(p.FlameTemperature, 27); }},
        {"fan", 0x1D, 32, 31,
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.FanSpeedSetPoint, 32);
             EXPECT_EQ(p.FanSpeed, 31);
         },
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.FanSpeedSetPoint, 32);
             EXPECT_EQ(p.FanSpeed, 31);
         }},
        {"supports protocol 3", 0x96, 0xFF, 0x96,
         [](const TParams&, const TProtocol1Params& f) { EXPECT_TRUE(f.IsSupportProtocol3); },
         [](const TParams&, const TProtocol1Params& f) { EXPECT_FALSE(f.IsSupportProtocol3); }},
        {"does not support protocol 3", 0x96, 0xFF, 0x95,
         [](const TParams&, const TProtocol1Params& f) { EXPECT_FALSE(f.IsSupportProtocol3); },
         [](const TParams&, const TProtocol1Params& f) { EXPECT_FALSE(f.IsSupportProtocol3); }},
        {"switched to protocol 3", 0x97, 0xFF, 0x97,
         [](const TParams&, const TProtocol1Params& f) { EXPECT_TRUE(f.IsSwitchedToProtocol3); },
         [](const TParams&, const TProtocol1Params& f) { EXPECT_FALSE(f.IsSwitchedToProtocol3); }},
        {"ventilation", 0x9E, 51, 7,
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.FanSpeed, 51);
             EXPECT_EQ(p.FanSpeedSetPoint, 51);
         },
         [](const TParams& p, const TProtocol1Params&) {
             EXPECT_EQ(p.FanSpeed, 51);
             EXPECT_EQ(p.FanSpeedSetPoint, 51);
         }},
        {"error 1", 0x0B, 1, 2, unchanged, unchanged},
        {"testing", 0x9A, 1, 2, unchanged, unchanged},
    };
    for (const auto& c : cases) {
        for (const TWiring wiring : {TWiring::UART, TWiring::LIN}) {
            SCOPED_TRACE(std::string(c.name) +
                         (wiring == TWiring::UART ? " over UART" : " over LIN"));
            // A new codec for each case and wiring keeps the `unchanged` checks from seeing values
            // left by an earlier answer.
            TProtocol1 codec;
            // Records the header as the last request, which is what selects the decoding of the
            // answer below.
            TProtocol1::PreparePackage(c.header);
            EXPECT_TRUE(Feed(codec, wiring, Answer(Understood, c.d1, c.d2)));
            // The status byte is decoded whatever the header is, so this holds for every case.
            EXPECT_TRUE(codec.Protocol1Params().IsCommandUnderstand);
            (wiring == TWiring::UART ? c.uart : c.lin)(codec.Params(), codec.Protocol1Params());
        }
    }
}

TEST_F(Protocol1Receive, StatusBitsAloneWhenTheCommandWasNotUnderstood) {
    for (const TWiring wiring : {TWiring::UART, TWiring::LIN}) {
        TProtocol1 codec;
        P1::GetVoltageRequest();
        // The sum is correct (0x12 + 0x34 = 0x46), so the frame is accepted and handled, yet with
        // status 0x00 no flag is set and no field is written.
        EXPECT_TRUE(Feed(codec, wiring, Hex("00 12 34 46")));
        const TProtocol1Params flags = codec.Protocol1Params();
        EXPECT_FALSE(flags.IsCommandUnderstand);
        EXPECT_FALSE(flags.IsErrorFlagOccurred);
        EXPECT_FALSE(flags.IsInWorkState);
        EXPECT_EQ(Decoded(codec.Params()), Decoded(TParams{}));

        // Status 0x03 sets the error and work-state flags but not the understood flag, so the
        // voltage payload is skipped.
        EXPECT_TRUE(Feed(codec, wiring, Answer(0x03, 0x00, 0x7C)));
        EXPECT_FALSE(codec.Protocol1Params().IsCommandUnderstand);
        EXPECT_TRUE(codec.Protocol1Params().IsErrorFlagOccurred);
        EXPECT_TRUE(codec.Protocol1Params().IsInWorkState);
        // -1.0 is the voltage a new codec reports before any understood voltage answer.
        EXPECT_EQ(codec.Params().Voltage, -1.0);
    }
}

TEST_F(Protocol1Receive, AssemblesTheSerialNumberFromThreeParts) {
    const TBytes parts[] = {Answer(Understood, 0x11, 0x22), Answer(Understood, 0x33, 0x44),
                            Answer(Understood, 0x55, 0x66)};
    TBytes (*const requests[])() = {P1::GetFirstPartOfSN, P1::GetSecondPartOfSN,
                                    P1::GetThirdPartOfSN};
    const struct {
        TWiring wiring;
        // From parts 11 22, 33 44 and 55 66: LIN joins the six bytes in order, giving assembly
        // 0x112233 and id 0x445566. UART builds the assembly from the third part and the first
        // byte (0x556611) and the id from the second byte and the second part (0x223344).
        std::int32_t assembly, id;
    } cases[] = {{TWiring::UART, 0x556611, 0x223344}, {TWiring::LIN, 0x112233, 0x445566}};
    for (const auto& c : cases) {
        TProtocol1 codec;
        // The first part replaces whatever an earlier reading left.
        codec.ParamsRef().AssemblyDevice = 0x7F7F7F;
        // 0x7F7F7F has bits set across all three bytes, so any part merged into an old value
        // instead of replacing it would show up in the result.
        codec.ParamsRef().IdDevice = 0x7F7F7F;
        for (int i = 0; i < 3; ++i) {
            // Each part is decoded by the request recorded just before it, so each request must
            // come before its own answer.
            requests[i]();
            EXPECT_TRUE(Feed(codec, c.wiring, parts[i]));
        }
        EXPECT_EQ(codec.Params().AssemblyDevice, c.assembly);
        EXPECT_EQ(codec.Params().IdDevice, c.id);
    }
}

TEST_F(Protocol1Receive, LinClearsTheFlagsBeforeEveryAnswerAndReportsWriteAccess) {
    TProtocol1 codec;
    // Every flag starts true, so a flag that reads false afterwards must have been cleared by the
    // LIN handler.
    codec.SetProtocol1Params({true, true, true, true, true, true});
    // Sets the recorded request to the WriteSN header by hand, because WriteSN itself does not
    // record.
    TProtocol::LastSendPacket = Hex("37 02");
    EXPECT_TRUE(codec.TryPackageHandleForLIN(Answer(Understood, 0, 0)));
    EXPECT_TRUE(codec.Protocol1Params().IsWriteSNAccessGranted);
    EXPECT_FALSE(codec.Protocol1Params().IsSupportProtocol3);
    EXPECT_FALSE(codec.Protocol1Params().IsSwitchedToProtocol3);

    // Status 0x01 with no understood bit clears the write access granted by the answer before and
    // sets only the work state.
    EXPECT_TRUE(codec.TryPackageHandleForLIN(Answer(0x01, 0, 0)));
    EXPECT_FALSE(codec.Protocol1Params().IsWriteSNAccessGranted);
    EXPECT_TRUE(codec.Protocol1Params().IsInWorkState);
}

TEST_F(Protocol1Receive, UartKeepsTheFlagsOfEarlierAnswers) {
    TProtocol1 codec;
    P1::IsSupportProtocol3Request();
    EXPECT_TRUE(codec.TryPackageHandleForUART(Answer(Understood, 0xFF, 0x96)));
    // After a WriteSN header the UART handler does not report write access, and it keeps the
    // protocol 3 flag from the earlier answer.
    TProtocol::LastSendPacket = Hex("37 02");
    EXPECT_TRUE(codec.TryPackageHandleForUART(Answer(Understood, 0, 0)));
    EXPECT_TRUE(codec.Protocol1Params().IsSupportProtocol3);
    EXPECT_FALSE(codec.Protocol1Params().IsWriteSNAccessGranted);
}

TEST_F(Protocol1Receive, FindsTheAnswerInAStreamOfAnySize) {
    {
        SCOPED_TRACE("a stray byte before the answer");
        TProtocol1 codec;
        P1::GetVoltageRequest();
        // The window 00 04 00 7C fails the sum check (0x04 is not 0x7C), and 04 00 7C 80 is the
        // first window that passes.
        EXPECT_TRUE(codec.TryPackageHandleForUART(Hex("00 04 00 7C 80")));
        EXPECT_DOUBLE_EQ(codec.Params().Voltage, 12.4);
    }
    {
        SCOPED_TRACE("an answer split over two chunks");
        TProtocol1 codec;
        P1::GetVoltageRequest();
        // Three bytes are not a whole answer, so the handler returns false and keeps them for the
        // next chunk.
        EXPECT_FALSE(codec.TryPackageHandleForUART(Hex("04 00 7C")));
        EXPECT_TRUE(codec.TryPackageHandleForUART(Hex("80")));
        EXPECT_DOUBLE_EQ(codec.Params().Voltage, 12.4);
    }
    {
        SCOPED_TRACE("one byte per chunk after noise");
        TProtocol1 codec;
        P1::GetVoltageRequest();
        // None of the windows that start at 13, FF or 00 sums to its fourth byte, so only 04 00 7C
        // 80 is accepted, and only when its last byte arrives.
        const TBytes stream = Hex("13 FF 00 04 00 7C 80");
        for (std::size_t i = 0; i + 1 < stream.size(); ++i)
            EXPECT_FALSE(codec.TryPackageHandleForUART({stream[i]})) << "byte " << i;
        EXPECT_TRUE(codec.TryPackageHandleForUART({stream.back()}));
        EXPECT_DOUBLE_EQ(codec.Params().Voltage, 12.4);
    }
}

TEST_F(Protocol1Receive, DropsWhatFollowsAnAnswer) {
    TProtocol1 codec;
    P1::GetVoltageRequest();
    // The bytes after the first valid answer are not decoded, and the voltage stays 12.4.
    EXPECT_TRUE(codec.TryPackageHandleForUART(Hex("04 00 7C 80 04 00 7D")));
    EXPECT_DOUBLE_EQ(codec.Params().Voltage, 12.4);
    // 04 00 7D 81 would be a valid answer (0x04 + 0x7D = 0x81), so returning false shows that the
    // trailing 04 00 7D was discarded, not kept.
    EXPECT_FALSE(codec.TryPackageHandleForUART(Hex("81")));
    EXPECT_DOUBLE_EQ(codec.Params().Voltage, 12.4);
}

TEST_F(Protocol1Receive, IgnoresChunksBeforeAnyRequestWasBuilt) {
    TProtocol1 codec;
    // With no recorded request, both handlers reject the chunks, even the complete LIN frame.
    EXPECT_FALSE(codec.TryPackageHandleForUART(Hex("04 00 7C")));
    EXPECT_FALSE(codec.TryPackageHandleForLIN(Hex("04 00 7C 80")));
    P1::GetVoltageRequest();
    // 04 00 7C followed by 80 would make a valid answer, so false here shows that the earlier
    // bytes were not buffered.
    EXPECT_FALSE(codec.TryPackageHandleForUART(Hex("80"))) << "the early bytes were not kept";
    EXPECT_EQ(codec.Params().Voltage, -1.0);
}
