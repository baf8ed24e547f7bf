/*
 * Tests the TProtocol2 codec in both directions. The request builders must produce ten-byte frames
 * without touching TProtocol::LastSendPacket, and PreparePackage must refuse arrays of the wrong
 * length. On receive, the fixture collects every debug line the codec logs, so tests can check
 * which frames were taken. Frames are decoded into TParams by the identification bit of the first
 * state byte and the command byte; bytes before the AA start are skipped, a partial frame waits
 * for later chunks, and every complete frame of a burst is handled in one call.
 */
#include "Protocol2.h"
#include "DebugOutput.h"
#include "Hex.h"
#include "Protocol2.StandartCommands.h"
#include "TestGuards.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

using P2 = TProtocol2StandartCommands;

// A device frame; the sum byte is right unless a test says otherwise.
TBytes Frame(std::uint8_t AS0, std::uint8_t AC1, const TBytes& AData) {
    // Builds a frame with state {AS0, 0x00} and command {0x00, AC1}; the layout is AA, two state
    // bytes, two command bytes, four data bytes, then a sum byte that is the low byte of all the
    // bytes before it, e.g. AA + 09 + 01 = B4 for StartRequest.
    return TProtocol2::PreparePackage({AS0, 0x00}, {0x00, AC1}, AData);
}

class Protocol2Receive : public testing::Test {
protected:
    TProtocol2 codec;
    QStringList lines;

private:
    // Declared after codec and lines, so lines already exists when the hook starts appending every
    // debug line to it, and the hook is destroyed before either of them.
    TScopedHook<DebugOutput::THook> FCapture{&DebugOutput::SetHook,
                                             [this](const QString& line) { lines << line; }};
};

} // namespace

TEST(Protocol2Requests, AreTenByteFramesWithTheirSum) {
    // The expected frames show that WriteSNRequest keeps only the low byte of its first argument
    // and the low three bytes of its second, in big-endian order, so 0xFFABCDEF gives the same
    // frame as 0x00ABCDEF; the sum is AA+09+7A+78+AB+CD+EF = 0x40C, low byte 0C.
    const struct {
        std::function<TBytes()> build;
        const char* frame;
    } cases[] = {
        {P2::StartRequest, "AA 09 00 00 01 00 00 00 00 B4"},
        {P2::StopRequest, "AA 09 00 00 03 00 00 00 00 B6"},
        {P2::GetVersionRequest, "AA 09 00 00 68 00 00 00 00 1B"},
        {P2::StartContiniousDataSendingRequest, "AA 09 00 00 13 00 00 00 00 C6"},
        {P2::StopContiniousDataSendingRequest, "AA 09 00 00 14 00 00 00 00 C7"},
        {P2::ReadSNRequest, "AA 09 00 00 79 00 00 00 00 2C"},
        {[] { return P2::WriteSNRequest(0x12345678, 0x00ABCDEF); },
         "AA 09 00 00 7A 78 AB CD EF 0C"},
        {[] { return P2::WriteSNRequest(0x78, 0xFFABCDEF); }, "AA 09 00 00 7A 78 AB CD EF 0C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // A sentinel value, so the second check detects whether a builder recorded its frame as
        // the last request.
        TProtocol::LastSendPacket = Hex("01 01");
        EXPECT_EQ(ToHex(c.build()), c.frame);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), "01 01") << "not recorded as the last request";
    }
}

// Each case breaks exactly one of the required lengths: two state bytes, two command bytes and
// four data bytes.
TEST(Protocol2Requests, WrongArrayLengthsGiveNoFrame) {
    const struct {
        TBytes state, command, data;
    } cases[] = {
        {{9}, {0, 1}, {0, 0, 0, 0}}, {{9, 0, 0}, {0, 1}, {0, 0, 0, 0}}, {{9, 0}, {1}, {0, 0, 0, 0}},
        {{9, 0}, {0, 1}, {0, 0, 0}}, {{9, 0}, {0, 1}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(TProtocol2::PreparePackage(c.state, c.command, c.data).empty());
}

TEST_F(Protocol2Receive, DecodesByIdentificationBitAndCommand) {
    using TCheck = std::function<void(const TParams&)>;
    // Used for frames that must not change anything; it compares five fields with a
    // default-constructed TParams.
    const TCheck unchanged = [](const TParams& p) {
        const TParams fresh;
        EXPECT_EQ(p.Version, fresh.Version);
        EXPECT_EQ(p.AssemblyDevice, fresh.AssemblyDevice);
        EXPECT_EQ(p.IdDevice, fresh.IdDevice);
        EXPECT_EQ(p.WorkOperationTime, fresh.WorkOperationTime);
        EXPECT_EQ(p.LiquidTemperature, fresh.LiquidTemperature);
    };
    const struct {
        const char* name;
        std::uint8_t s0, c1;
        TBytes data;
        TCheck check;
    } cases[] = {
        {"version",
         0x19,
         0x68,
         {1, 4, 12, 99},
         [](const TParams& p) {
             // With the identification bit set (0x19), command 0x68 is a version answer, and only
             // the first three data bytes are kept; the fourth, 99, is dropped.
             EXPECT_EQ(p.Version, (TBytes{1, 4, 12}));
         }},
        {"serial number",
         0x10,
         0x79,
         {0x42, 0xAB, 0xCD, 0xEF},
         [](const TParams& p) {
             // The first data byte is the assembly number and the next three form the id in
             // big-endian order, 0xAB CD EF.
             EXPECT_EQ(p.AssemblyDevice, 0x42);
             EXPECT_EQ(p.IdDevice, 0xABCDEF);
         }},
        {"times and fault",
         0x09,
         0x65,
         {0x01, 0x2C, 0x0A, 0x07},
         [](const TParams& p) {
             // The first two data bytes read big-endian give 0x012C = 300, the third gives 10 and
             // the fourth gives the fault code.
             EXPECT_EQ(p.WorkOperationTime, 300);
             EXPECT_EQ(p.ModeOperationTime, 10);
             EXPECT_EQ(p.ErrorCode, 7);
         }},
        {"fan",
         0x09,
         0x66,
         {0xFF, 0x28, 0x27, 0xFF},
         [](const TParams& p) {
             EXPECT_EQ(p.FanSpeedSetPoint, 40);
             EXPECT_EQ(p.FanSpeed, 39);
         }},
        {"voltage unscaled and mode",
         0x09,
         0x67,
         {0xFF, 0xFF, 0x7C, 0x03},
         [](const TParams& p) {
             EXPECT_EQ(p.Voltage, 124.0);
             EXPECT_EQ(p.Mode, 3);
         }},
        {"temperatures",
         0x09,
         0x68,
         {0x50, 0x60, 0x01, 0x2C},
         [](const TParams& p) {
             // The same command 0x68 without the identification bit reads temperatures instead of
             // a version, so Version stays empty; the flame value comes from 01 2C and is expected
             // as 27, not as the raw 300.
             EXPECT_EQ(p.LiquidTemperature, 80);
             EXPECT_EQ(p.OverheatTemperature, 96);
             EXPECT_EQ(p.FlameTemperature, 27);
             EXPECT_TRUE(p.Version.empty());
         }},
        {"plate",
         0x09,
         0x69,
         {0xFF, 0xFF, 0xC8, 0xFF},
         [](const TParams& p) { EXPECT_EQ(p.PlateTemperature, 200); }},
        {"identification of another command", 0x19, 0x65, {1, 2, 3, 4}, unchanged},
        {"serial number without the identification bit", 0x09, 0x79, {1, 2, 3, 4}, unchanged},
        {"unknown command", 0x09, 0x70, {1, 2, 3, 4}, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProtocol2 fresh;
        // Every case, including the three that change nothing, must still report the frame as
        // handled; a fresh codec keeps the values of one case from leaking into the next.
        EXPECT_TRUE(fresh.TryPackageHandle(Frame(c.s0, c.c1, c.data)));
        c.check(fresh.Params());
    }
}

TEST_F(Protocol2Receive, SkipsBytesBeforeTheStartAndDoesNotCheckTheSum) {
    // The two leading bytes are skipped, and the final 00 is accepted although it is not the sum
    // of the frame.
    EXPECT_TRUE(codec.TryPackageHandle(Hex("11 22 AA 19 00 00 68 01 04 0C 00 00")));
    EXPECT_EQ(codec.Params().Version, (TBytes{1, 4, 12}));
    // The log holds only the frame from its AA start, written as decimal bytes.
    EXPECT_EQ(lines, QStringList{QStringLiteral("170 25 0 0 104 1 4 12 0 0")});
}

TEST_F(Protocol2Receive, CollectsAFrameAcrossChunks) {
    const TBytes frame = Frame(0x09, 0x69, {0, 0, 55, 0});
    // Nine of the ten bytes complete nothing and log nothing; the tenth byte alone completes the
    // frame.
    EXPECT_FALSE(codec.TryPackageHandle(TBytes(frame.begin(), frame.begin() + 9)));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(codec.TryPackageHandle({frame.back()}));
    EXPECT_EQ(codec.Params().PlateTemperature, 55);
}

TEST_F(Protocol2Receive, DecodesEveryFrameOfABurstAtOnce) {
    const TBytes second = Frame(0x09, 0x69, {0, 0, 21, 0});
    // Two complete frames followed by the first three bytes of a third.
    const TBytes chunk = Frame(0x09, 0x66, {0, 30, 29, 0}) + second + Hex("AA 09 00");
    EXPECT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(codec.Params().FanSpeed, 29);
    EXPECT_EQ(codec.Params().PlateTemperature, 21);
    // The logged sums follow the rule of the builder, e.g. B3 + 66 + 1E + 1D = 0x154, logged as
    // 84.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("170 9 0 0 102 0 30 29 0 84"),
                                  QStringLiteral("170 9 0 0 105 0 0 21 0 49")}));

    // The beginning of the next frame waits for the rest.
    EXPECT_FALSE(codec.TryPackageHandle({}));
    // These seven bytes complete the kept AA 09 00 with command 00 67, data 00 00 64 02 and sum
    // 80, giving voltage 0x64 = 100 and mode 2.
    EXPECT_TRUE(codec.TryPackageHandle(Hex("00 67 00 00 64 02 80")));
    EXPECT_EQ(codec.Params().Voltage, 100.0);
    EXPECT_EQ(codec.Params().Mode, 2);
}
