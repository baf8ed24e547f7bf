/*
 * Tests the TProtocol3 codec. Frames are AA, a status byte, a length byte, two command bytes, the
 * data and two CRC bytes. PreparePackage builds requests from three status bits, two command bytes
 * and at most 50 data bytes, records each frame as TProtocol::LastSendPacket and asserts its
 * preconditions in a fixed order. BuildFrame accepts any status byte and up to 255 data bytes and
 * records nothing. The receive tests cover collecting a frame across chunks, skipping the echo of
 * the last request, dropping frames with a bad CRC, recovering after false starts, decoding
 * answers by command into TParams and TProtocol3Params, and calling OnFrameHandled once for each
 * frame.
 */
#include "Assertion.h"
#include "Hex.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a device answer; the status byte is whatever the device sent.
TBytes Answer(std::uint8_t AStatus, std::uint16_t ACommand, const TBytes& AData) {
    // Goes through BuildFrame rather than PreparePackage, so a test answer can carry any status
    // byte and more than 50 data bytes.
    return TProtocol3::BuildFrame(AStatus, ACommand, AData);
}

TBytes VersionAnswer(const TBytes& AVersion) {
    return Answer(0x03, 0x0006, AVersion);
}

// Returns the message of the assertion PreparePackage throws, or "no assertion" if it returns;
// what() must contain that message followed by the source file and line.
std::string AssertionText(const TBytes& AStatus, const TBytes& ACommands, const TBytes& AData) {
    try {
        TProtocol3::PreparePackage(AStatus, ACommands, AData);
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find(e.Message() + " (Protocol3.cpp, line "),
                  std::string::npos)
            << e.what();
        return e.Message();
    }
    return "no assertion";
}

class Protocol3Receive : public testing::Test {
protected:
    // Starts each test with no recorded request, so no earlier request can be taken as an echo to
    // skip.
    void SetUp() override { TProtocol::LastSendPacket.clear(); }
    TProtocol3 codec;
};

} // namespace

TEST(PreparePackage, BuildsStatusLengthCommandDataAndCrc) {
    // The status bits {0, 1, 1} give the byte 0x03, with the first element as the highest bit; {1,
    // 0, 0} gives 0x04.
    EXPECT_EQ(ToHex(TProtocol3::PreparePackage({0, 1, 1}, {0x00, 0x04}, {})),
              "AA 03 00 00 04 9F 3D");
    EXPECT_EQ(ToHex(TProtocol3::PreparePackage({1, 0, 0}, {0x12, 0x34}, {0x56})),
              ToHex(Answer(0x04, 0x1234, {0x56})));
    EXPECT_EQ(ToHex(TProtocol::LastSendPacket), ToHex(Answer(0x04, 0x1234, {0x56})));

    const TBytes fifty(50, 0x11);
    const TBytes frame = TProtocol3::PreparePackage({0, 1, 1}, {0, 1}, fifty);
    // Seven bytes of framing plus fifty data bytes; the length byte at index 2 counts only the
    // data.
    EXPECT_EQ(frame.size(), 57u);
    EXPECT_EQ(frame[2], 50);
}

TEST(PreparePackage, AssertsItsPreconditionsInOrder) {
    struct Case {
        TBytes status, commands, data;
        std::string message;
    };
    // Each case shows the order of the checks: a wrong status length is reported even when the
    // data is also too long, status values must be 0 or 1, the commands length is checked before
    // the data length, and 51 data bytes is the first length refused.
    const Case cases[] = {
        {{0, 1}, {0, 1}, {}, "Incorrect status length"},
        {{0, 1, 1, 0}, {0, 1}, TBytes(60), "Incorrect status length"},
        {{0, 2, 1}, {0, 1}, {}, "Incorrect status values"},
        {{0, 1, 1}, {1}, TBytes(60), "Incorrect commands length"},
        {{0, 1, 1}, {0, 1, 2}, {}, "Incorrect commands length"},
        {{0, 1, 1}, {0, 1}, TBytes(51), "Incorrect data length"},
    };
    for (const Case& c : cases) {
        TProtocol::LastSendPacket = {9};
        EXPECT_EQ(AssertionText(c.status, c.commands, c.data), c.message);
        // A failed precondition leaves the recorded request as it was.
        EXPECT_EQ(TProtocol::LastSendPacket, TBytes{9}) << "nothing is built on failure";
    }
}

TEST(BuildFrame, BuildsAnyFrameAndLeavesTheLastSentPacketAlone) {
    TProtocol::LastSendPacket = {9};
    EXPECT_EQ(ToHex(TProtocol3::BuildFrame(0x03, 0x0004, {})), "AA 03 00 00 04 9F 3D");
    EXPECT_EQ(ToHex(TProtocol3::BuildFrame(0x04, 0x1234, {0x56})),
              ToHex(TProtocol3::PreparePackage({1, 0, 0}, {0x12, 0x34}, {0x56})));
    // The PreparePackage call just above recorded its frame, so the sentinel is set again before
    // checking BuildFrame alone.
    TProtocol::LastSendPacket = {9};

    // A status byte beyond the three request bits and more data than a request may carry.
    const TBytes frame = TProtocol3::BuildFrame(0xFF, 0x0001, TBytes(255, 0x11));
    EXPECT_EQ(frame.size(), 7u + 255u);
    EXPECT_EQ(frame[1], 0xFF);
    EXPECT_EQ(frame[2], 255);
    EXPECT_EQ(TProtocol::LastSendPacket, TBytes{9});

    // The length byte cannot announce more.
    EXPECT_THROW(TProtocol3::BuildFrame(0x03, 0x0001, TBytes(256)), EAssertionFailed);
    EXPECT_EQ(TProtocol::LastSendPacket, TBytes{9});
}

TEST_F(Protocol3Receive, CollectsAFrameDeliveredOneBytePerChunk) {
    const TBytes frame = VersionAnswer({1, 2, 3, 4});
    // Every byte but the last returns false, so the codec keeps what it has gathered between
    // calls.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        EXPECT_FALSE(codec.TryPackageHandle({frame[i]})) << "byte " << i;
    EXPECT_TRUE(codec.TryPackageHandle({frame.back()}));
    EXPECT_EQ(codec.Params().Version, (TBytes{1, 2, 3, 4}));
}

TEST_F(Protocol3Receive, HandlesEveryFrameOfAChunkInOrder) {
    // Noise, a test-mode answer, a version answer, a stray byte, a serial-number answer and a
    // second version answer, all in one chunk.
    const TBytes chunk = Hex("00 13 37") + Answer(0x03, 0x0400, {7}) + VersionAnswer({1, 1}) +
                         Hex("55") + Answer(0x03, 0x0004, {0x01, 0x02, 0x03, 0x04, 0x05}) +
                         VersionAnswer({2, 2});
    EXPECT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(codec.Params().TestMode, 7);
    EXPECT_EQ(codec.Params().Version, (TBytes{2, 2})) << "the later version answer wins";
    EXPECT_EQ(codec.Params().AssemblyDevice, 0x0102);
    EXPECT_EQ(codec.Params().IdDevice, 0x030405);

    // Nothing was left in the buffer: the tail of a frame alone completes nothing.
    const TBytes next = VersionAnswer({3, 3});
    // The rest of a frame without its AA start completes nothing, which shows that no bytes of the
    // earlier chunk were left waiting.
    EXPECT_FALSE(codec.TryPackageHandle(TBytes(next.begin() + 1, next.end())));
    EXPECT_EQ(codec.Params().Version, (TBytes{2, 2}));
}

TEST_F(Protocol3Receive, KeepsTheBeginningOfTheNextFrameAfterAHandledOne) {
    const TBytes second = VersionAnswer({7, 7, 7});
    // One complete frame followed by the first four bytes of the next; the second call supplies
    // the rest.
    const TBytes chunk = VersionAnswer({1}) + TBytes(second.begin(), second.begin() + 4);
    EXPECT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(codec.Params().Version, TBytes{1});
    EXPECT_TRUE(codec.TryPackageHandle(TBytes(second.begin() + 4, second.end())));
    EXPECT_EQ(codec.Params().Version, (TBytes{7, 7, 7}));
}

TEST_F(Protocol3Receive, SkipsTheEchoOfTheLastRequest) {
    const TBytes request = TProtocol3StandartCommands::GetVersionRequest();
    // The builder's frame is what the codec treats as the echo; alone it completes no answer, but
    // an answer right behind it is still found.
    EXPECT_FALSE(codec.TryPackageHandle(request)) << "an echo alone is no answer";
    EXPECT_TRUE(codec.TryPackageHandle(request + VersionAnswer({3, 4})));
    EXPECT_EQ(codec.Params().Version, (TBytes{3, 4}));
}

TEST_F(Protocol3Receive, EchoAndAnAnswerSplitAcrossChunks) {
    // The answer holds the two-byte assembly number 00 2A and the three-byte id 00 00 07.
    const TBytes stream = TProtocol3StandartCommands::ReadSNRequest() +
                          Answer(0x03, 0x0004, {0, 42, 0, 0, 7}) + TBytes{};
    // Cut in the middle of the echo and in the middle of the answer.
    const std::size_t cuts[] = {0, 3, 10, 12, stream.size()};
    bool handled = false;
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        handled =
            codec.TryPackageHandle(TBytes(stream.begin() + cuts[i], stream.begin() + cuts[i + 1]));
        // Only the last slice completes the answer; each earlier slice, including the one that
        // ends the echo, returns false.
        EXPECT_EQ(handled, i + 2 == std::size(cuts));
    }
    EXPECT_EQ(codec.Params().AssemblyDevice, 42);
    EXPECT_EQ(codec.Params().IdDevice, 7);
}

TEST_F(Protocol3Receive, DropsAFrameWithAWrongCrc) {
    TBytes frame = VersionAnswer({5, 5});
    // Flipping the lowest bit of the last CRC byte is enough for the frame to be dropped.
    frame.back() ^= 0x01;
    EXPECT_FALSE(codec.TryPackageHandle(frame));
    EXPECT_TRUE(codec.Params().Version.empty());
    // Nothing of the bad frame stays behind to spoil the next one.
    EXPECT_TRUE(codec.TryPackageHandle(VersionAnswer({6})));
    EXPECT_EQ(codec.Params().Version, TBytes{6});
}

TEST_F(Protocol3Receive, FindsAValidFrameAfterAFalseStartByteInNoise) {
    // AA 03 04 looks like the start of a frame with four data bytes; its CRC cannot match.
    const TBytes noise = Hex("AA 03 04 00 06 AA");
    EXPECT_TRUE(codec.TryPackageHandle(noise + VersionAnswer({9, 8, 7})));
    EXPECT_EQ(codec.Params().Version, (TBytes{9, 8, 7}));

    TProtocol3 other;
    // The noise alone completes nothing, and none of it stays behind to block the next frame.
    EXPECT_FALSE(other.TryPackageHandle(noise));
    EXPECT_TRUE(other.TryPackageHandle(VersionAnswer({1, 2})));
    EXPECT_EQ(other.Params().Version, (TBytes{1, 2}));
}

TEST_F(Protocol3Receive, OnlyStatus2MakesCommand1AParameterPacket) {
    // A 30QZ whose packets the decoder reads (68 data bytes, more than a request may carry).
    codec.SetProductName("30QZ");
    ASSERT_TRUE(codec.TryPackageHandle(VersionAnswer({22, 1, 4, 9})));
    const TBytes data(68, 0x05);
    auto framed = [&](std::uint8_t AStatus) { return Answer(AStatus, 0x0001, data); };

    const TParams before = codec.Params();
    // With status 0x03, command 1 is handled but changes no parameter; only status 0x02 decodes
    // it, and every data byte being 5 makes Stage and FanSpeed 5.
    EXPECT_TRUE(codec.TryPackageHandle(framed(0x03))) << "handled, though not decoded";
    EXPECT_TRUE(codec.Params() == before);
    EXPECT_TRUE(codec.TryPackageHandle(framed(0x02)));
    EXPECT_EQ(codec.Params().Stage, 5);
    EXPECT_EQ(codec.Params().FanSpeed, 5);
}

TEST_F(Protocol3Receive, StoresIdentificationAnswers) {
    TBytes longValues(100);
    for (std::size_t i = 0; i < longValues.size(); ++i)
        longValues[i] = static_cast<std::uint8_t>(i);
    TBytes longValuesCut(longValues.begin(), longValues.begin() + 50);

    struct Case {
        const char* name;
        TBytes answer;
        std::function<void(const TParams&, const TProtocol3Params&)> check;
    };
    const Case cases[] = {
        {"serial number 0x0004", Answer(3, 0x0004, {0x12, 0x34, 0xAB, 0xCD, 0xEF}),
         [](const TParams& p, const TProtocol3Params&) {
             // Command 0x0004 takes the first two bytes as the assembly number, 0x1234, and the
             // next three as the id, 0xABCDEF.
             EXPECT_EQ(p.AssemblyDevice, 0x1234);
             EXPECT_EQ(p.IdDevice, 0xABCDEF);
         }},
        {"serial number 0x0005", Answer(3, 0x0005, {0x00, 0x73, 0x00, 0x01, 0x00, 0xFF}),
         [](const TParams& p, const TProtocol3Params&) {
             EXPECT_EQ(p.AssemblyDevice, 115);
             // Command 0x0005 gives 115 from 00 73 and 256 for the id; the final FF does not enter
             // the id.
             EXPECT_EQ(p.IdDevice, 256);
         }},
        {"serial number too short", Answer(3, 0x0004, {1, 2, 3, 4}),
         [](const TParams& p, const TProtocol3Params&) {
             // Four bytes are too few for command 0x0004, so both fields keep their defaults.
             EXPECT_EQ(p.AssemblyDevice, 0);
             EXPECT_EQ(p.IdDevice, 0);
         }},
        {"main version of 8 bytes", VersionAnswer({1, 2, 3, 4, 5, 6, 7, 8}),
         [](const TParams& p, const TProtocol3Params&) {
             EXPECT_EQ(p.Version, (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));
             EXPECT_TRUE(p.VersionCore.empty());
         }},
        {"empty main version", VersionAnswer({}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_TRUE(p.Version.empty()); }},
        {"cyclogram ending in FF and core", VersionAnswer({1, 2, 3, 4, 255, 5, 6, 7, 8}),
         [](const TParams& p, const TProtocol3Params&) {
             // A 255 after the first four bytes splits the answer into cyclogram and core
             // versions; the 255 belongs to neither, and Version stays empty.
             EXPECT_EQ(p.VersionCyclogram, (TBytes{1, 2, 3, 4}));
             EXPECT_EQ(p.VersionCore, (TBytes{5, 6, 7, 8}));
             EXPECT_TRUE(p.Version.empty());
         }},
        {"five-part cyclogram and core", VersionAnswer({1, 2, 3, 4, 9, 5, 6, 7, 8, 10}),
         [](const TParams& p, const TProtocol3Params&) {
             // Here the fifth byte, 9, becomes a fifth cyclogram part and the next four bytes form
             // the core.
             EXPECT_EQ(p.VersionCyclogram, (TBytes{1, 2, 3, 4, 9}));
             EXPECT_EQ(p.VersionCore, (TBytes{5, 6, 7, 8}));
         }},
        {"test mode", Answer(3, 0x0400, {2}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_EQ(p.TestMode, 2); }},
        {"test mode without payload", Answer(3, 0x0400, {}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_EQ(p.TestMode, -1); }},
        {"connect flag needs two bytes", Answer(3, 0x08A0, {0}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_FALSE(p.ConnectFlag); }},
        {"connect flag needs p0 = 0", Answer(3, 0x08A0, {1, 0}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_FALSE(p.ConnectFlag); }},
        {"connect flag", Answer(3, 0x08A0, {0, 0}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_TRUE(p.ConnectFlag); }},
        {"state", Answer(3, 0x0901, {1, 2, 3, 4, 0x04, 0xD2, 9, 7, 1, 0, 0x00, 0xF8}),
         [](const TParams&, const TProtocol3Params& s) {
             EXPECT_EQ(s.ButtonsState, 1);
             EXPECT_EQ(s.EType, 2);
             EXPECT_EQ(s.FanSpeedSetPoint, 3);
             EXPECT_EQ(s.FanSpeed, 4);
             // 04 D2 = 1234 is read as 1.234, and further on 00 F8 = 248 is read as 24.8.
             EXPECT_DOUBLE_EQ(s.Current, 1.234);
             EXPECT_EQ(s.Fault, 7);
             EXPECT_EQ(s.Relay1, 1);
             EXPECT_EQ(s.Relay2, 0);
             EXPECT_DOUBLE_EQ(s.Voltage, 24.8);
             EXPECT_EQ(s.Angle, 0);
             EXPECT_EQ(s.Overweight, 0);
         }},
        {"state too short", Answer(3, 0x0901, TBytes(11, 9)),
         [](const TParams&, const TProtocol3Params& s) { EXPECT_EQ(s.EType, 0); }},
        {"values", Answer(3, 0x090B, longValuesCut),
         [&](const TParams& p, const TProtocol3Params&) { EXPECT_EQ(p.Values, longValuesCut); }},
        {"empty values", Answer(3, 0x090B, {}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_TRUE(p.Values.empty()); }},
        {"unknown command", Answer(3, 0x0777, {1, 2, 3}),
         [](const TParams& p, const TProtocol3Params&) { EXPECT_TRUE(p.Values.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh codec per case, so fields set by one answer cannot satisfy the checks of
        // another.
        TProtocol3 fresh;
        EXPECT_TRUE(fresh.TryPackageHandle(c.answer));
        c.check(fresh.Params(), fresh.GetProtocol3Params());
    }
}

TEST_F(Protocol3Receive, AcceptsAnyDataLengthOnReceive) {
    // Devices may send more than the 50 data bytes a request may carry.
    TBytes values(200);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint8_t>(i);
    // The length byte announces 200 data bytes, and all of them reach Values.
    EXPECT_TRUE(codec.TryPackageHandle(Answer(0x03, 0x090B, values)));
    EXPECT_EQ(codec.Params().Values.size(), 200u);
}

TEST_F(Protocol3Receive, AFalseStartWithALongLengthDoesNotHoldBackTheFramesAfterIt) {
    // AA 00 FF announces 255 data bytes; the frames behind it must not wait for them.
    const TBytes first = Answer(0x03, 0x0004, {0, 1, 0, 0, 1});
    // AA 00 FF announces 255 data bytes, yet the frame behind it is recognised on its own last
    // byte.
    const TBytes stream = Hex("AA 00 FF 13") + first;
    for (std::size_t i = 0; i + 1 < stream.size(); ++i)
        EXPECT_FALSE(codec.TryPackageHandle({stream[i]}));
    EXPECT_TRUE(codec.TryPackageHandle({stream.back()}));
    EXPECT_EQ(codec.Params().AssemblyDevice, 1);

    // Frames that follow in the same chunks are all found, in order.
    TBytes rest = Hex("AA 03 F0");
    for (std::uint8_t i = 2; i <= 30; ++i)
        rest = rest + Answer(0x03, 0x0004, {0, i, 0, 0, i});
    rest = rest + VersionAnswer({4, 3, 2, 1});
    EXPECT_TRUE(codec.TryPackageHandle(rest));
    EXPECT_EQ(codec.Params().AssemblyDevice, 30);
    EXPECT_EQ(codec.Params().Version, (TBytes{4, 3, 2, 1}));
}

TEST_F(Protocol3Receive, AnIncompleteFrameIsNotMistakenForNoise) {
    // The data of a genuine frame may hold start bytes; they must not cut the frame short.
    const TBytes frame = Answer(0x03, 0x090B, Hex("AA 03 00 AA 00 00 AA AA 01 02 03 04 05 06"));
    for (const std::uint8_t byte : frame)
        codec.TryPackageHandle({byte});
    EXPECT_EQ(ToHex(codec.Params().Values), "AA 03 00 AA 00 00 AA AA 01 02 03 04 05 06");
}

TEST(Protocol3Listener, HearsEveryFrameOfAChunkWithItsOwnValues) {
    // This test has no fixture, so it clears the recorded request itself.
    TProtocol::LastSendPacket.clear();
    TProtocol3 codec;
    codec.SetProductName("30QZ");
    codec.TryPackageHandle(TProtocol3::BuildFrame(0x03, 0x0006, {22, 1, 4, 9}));
    std::vector<int> fanSpeeds;
    // Called once for each handled frame; it reads FanSpeed at that moment, so each frame's own
    // value is seen even though all three frames arrive in one chunk.
    codec.OnFrameHandled = [&] { fanSpeeds.push_back(codec.Params().FanSpeed); };
    TBytes chunk;
    for (const std::uint8_t speed : {10, 20, 30}) {
        TBytes payload(68, 0);
        payload[12] = speed; // the fan speed of the liquid layouts' header
        const TBytes frame = TProtocol3::BuildFrame(0x02, 0x0001, payload);
        chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    // One call handles all three frames, and the listener sees their fan speeds in order.
    ASSERT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(fanSpeeds, (std::vector<int>{10, 20, 30}));
}
