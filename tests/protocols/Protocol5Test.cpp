/*
 * Checks TProtocol5, whose frames are AA, a command byte, a little-endian 16-bit address, a length
 * byte, optional data and a CRC-8. The request builders must produce exact frames without writing
 * LastSendPacket, so receive cases set it by hand. TryPackageHandle must decode read answers by
 * address into TParams, skip the echo of the last request, reassemble chunks and drop bad CRCs.
 * Answer is built through PreparePackage itself, so the receive cases also depend on the frames
 * pinned down byte for byte in the request cases.
 */
#include "Protocol5.h"
#include "Hex.h"
#include "Protocol5.StandartCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using P5 = TProtocol5StandartCommands;

// A read answer of the device: command 3, the address, the data and its CRC-8.
TBytes Answer(std::uint16_t AAddress, const TBytes& AData) {
    // The length byte here equals the data size, because an answer's length counts the bytes that
    // follow it.
    return TProtocol5::PreparePackage(3, AAddress, static_cast<int>(AData.size()), AData);
}

// Fault answers come from address 2000, with one bit per fault spread over six data bytes.
TBytes FaultBits(const char* AHex) {
    return Answer(2000, Hex(AHex));
}

class Protocol5Receive : public testing::Test {
protected:
    void SetUp() override { TProtocol::LastSendPacket.clear(); }
    TProtocol5 codec;
};

} // namespace

// The CRC-8 with polynomial 0x07 and zero start value gives the well-known check value 0xF4 for
// "123456789", and 0 for empty input. The third line shows the CRC covers the whole frame from AA;
// its result, 46, ends the GetADCParamsRequest frame.
TEST(Protocol5Crc, IsCrc8WithPolynomial07) {
    EXPECT_EQ(TProtocol5::CalculateCRC8({}), 0x00);
    const char* check = "123456789";
    EXPECT_EQ(TProtocol5::CalculateCRC8(TBytes(check, check + std::strlen(check))), 0xF4);
    EXPECT_EQ(TProtocol5::CalculateCRC8(Hex("AA 02 64 00 0E")), 0x46);
}

// WriteSNRequest keeps only the low 16 bits of the assembly number and the low 24 bits of the ID,
// so both argument pairs give the same frame.
TEST(Protocol5Requests, ReadAndWriteFramesByteForByte) {
    const struct {
        std::function<TBytes()> build;
        const char* frame;
    } cases[] = {
        {P5::StartRequest, "AA 09 E8 03 01 01 CA"},
        {P5::StopRequest, "AA 09 E8 03 01 02 C3"},
        {P5::StartVentilationRequest, "AA 09 E8 03 07 04 FF FF 04 1E 01 09 2D"},
        {P5::StopVentilationRequest, "AA 09 E8 03 01 08 F5"},
        {[] { return P5::TestModeRequest(true); }, "AA 09 E8 03 01 10 BD"},
        {[] { return P5::TestModeRequest(false); }, "AA 09 E8 03 01 20 2D"},
        {[] { return P5::SetPowerRequest(0x32); }, "AA 09 EE 03 01 32 27"},
        {[] { return P5::SetFanRotationSpeedRequest(0x20); }, "AA 09 F4 01 01 20 74"},
        {P5::SetAvailableEEPROMReadRequest, "AA 09 DC 05 01 01 46"},
        {P5::SetAvailableEEPROMWriteRequest, "AA 09 DC 05 01 02 4F"},
        {[] { return P5::WriteSNRequest(0x0102, 0x030405); },
         "AA 09 DC 05 06 02 01 02 03 04 05 57"},
        {[] { return P5::WriteSNRequest(0xFFFF0102, 0xFF030405); },
         "AA 09 DC 05 06 02 01 02 03 04 05 57"},
        {P5::GetVersionRequest, "AA 02 00 00 0C 26"},
        {P5::GetADCParamsRequest, "AA 02 64 00 0E 46"},
        {P5::GetCurrentWorkParamsRequest, "AA 02 F4 01 19 9F"},
        {P5::GetSettingUpParamsRequest, "AA 02 E8 03 09 9D"},
        {P5::GetEEPROMRequest, "AA 02 DC 05 10 E6"},
        {P5::GetErrrors, "AA 02 D0 07 06 54"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        TProtocol::LastSendPacket = Hex("01 01");
        EXPECT_EQ(ToHex(c.build()), c.frame);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), "01 01") << "not recorded as the last request";
    }
}

TEST(Protocol5Requests, LengthByteIsWrittenAsGiven) {
    // The length is written as given, not taken from the data: 14 with no data for a read request,
    // and 5 with a single data byte.
    EXPECT_EQ(ToHex(TProtocol5::PreparePackage(2, 100, 14, {})), "AA 02 64 00 0E 46");
    EXPECT_EQ(ToHex(TProtocol5::PreparePackage(9, 1000, 5, {0x01})), "AA 09 E8 03 05 01 9E");
}

// Each answer is decoded by a fresh decoder according to its address. Data shorter than an address
// needs, unknown addresses, command 8 and write frames are all accepted but store nothing.
TEST_F(Protocol5Receive, StoresWhatEachAddressCarries) {
    using TCheck = std::function<void(const TParams&)>;
    const struct {
        const char* name;
        TBytes answer;
        TCheck check;
    } cases[] = {
        {"version", Answer(0, Hex("00 00 01 04 0C 03 07 00 00 00 00 05")),
         [](const TParams& p) { EXPECT_EQ(p.Version, Hex("01 04 0C 03 07 05")); }},
        {"measured values", Answer(100, Hex("14 1E 00 2C 01 90 01 E8 00 2A")),
         [](const TParams& p) {
             // At address 100, 2C 01 little-endian is 300 and E8 00 is 232, stored as Voltage
             // 23.2; 2A, which is 42, becomes Current 4.2.
             EXPECT_EQ(p.InletAirTemperature, 20);
             EXPECT_EQ(p.OutletAirTemperature, 30);
             EXPECT_EQ(p.CaseTemperature, 300);
             EXPECT_EQ(p.FlameTemperature, 400);
             EXPECT_DOUBLE_EQ(p.Voltage, 23.2);
             EXPECT_DOUBLE_EQ(p.Current, 4.2);
         }},
        {"work parameters", Answer(500, Hex("28 00 00 27 1E 02 00 50 03 00 00 00 65 00 00 00 07")),
         [](const TParams& p) {
             EXPECT_EQ(p.FanSpeedSetPoint, 40);
             EXPECT_EQ(p.FanSpeed, 39);
             EXPECT_EQ(p.TotalOperationTime, 150);
             EXPECT_EQ(p.Power, 80);
             EXPECT_EQ(p.Mode, 3);
             EXPECT_EQ(p.Pressure, 101.0);
             EXPECT_EQ(p.Stage, 7);
         }},
        {"setting-up parameters", Answer(1000, Hex("00 00 00 00 00 00 5A 00 00")),
         [](const TParams& p) { EXPECT_EQ(p.PowerSetpoint, 90); }},
        {"serial number", Answer(1500, Hex("01 12 34 AB CD EF 00 00 00 00 00 00 00 00 00 00")),
         [](const TParams& p) {
             // The serial number is read big-endian, unlike the other fields: 12 34 gives 0x1234
             // and AB CD EF gives 0xABCDEF.
             EXPECT_EQ(p.AssemblyDevice, 0x1234);
             EXPECT_EQ(p.IdDevice, 0xABCDEF);
         }},
        {"version too short", Answer(0, Hex("00 00 01 04 0C 03 07 00 00 00 00")),
         [](const TParams& p) { EXPECT_TRUE(p.Version.empty()); }},
        {"work parameters too short", Answer(500, TBytes(16, 0x01)),
         [](const TParams& p) { EXPECT_EQ(p.Stage, -1); }},
        {"another address", Answer(300, TBytes(20, 0x01)),
         [](const TParams& p) { EXPECT_EQ(p.Stage, -1); }},
        {"command 8", TProtocol5::PreparePackage(8, 0, 12, TBytes(12, 0x01)),
         [](const TParams& p) { EXPECT_TRUE(p.Version.empty()); }},
        {"a write request", P5::StartRequest(),
         [](const TParams& p) { EXPECT_EQ(p.PowerSetpoint, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProtocol5 fresh;
        EXPECT_TRUE(fresh.TryPackageHandle(c.answer));
        c.check(fresh.Params());
    }
}

// Bytes are scanned in order. A byte's lowest set bit decides only if that bit has a code;
// otherwise the next byte is tried. So 04 ... 01 gives 35 from byte 5. No coded bit gives 0, which
// overwrites the seeded 99.
TEST_F(Protocol5Receive, FaultCodeComesFromTheFirstByteWithACodedLowestBit) {
    const struct {
        const char* bits;
        std::int32_t code;
    } cases[] = {
        {"00 01 00 00 00 00", 90}, {"04 00 00 00 00 01", 35}, {"0C 00 00 00 00 00", 0},
        {"03 00 00 00 00 00", 11}, {"00 00 00 80 00 00", 2},  {"00 00 00 00 08 00", 30},
        {"00 00 00 00 00 04", 16}, {"00 00 30 00 00 00", 27}, {"00 00 00 00 00 00", 0},
        {"00 00 00 00 00 80", 0},
    };
    for (const auto& c : cases) {
        TProtocol5 fresh;
        fresh.ParamsRef().ErrorCode = 99;
        EXPECT_TRUE(fresh.TryPackageHandle(FaultBits(c.bits)));
        EXPECT_EQ(fresh.Params().ErrorCode, c.code) << c.bits;
    }
}

TEST_F(Protocol5Receive, EveryFaultBitAloneGivesItsCode) {
    // Bit n of the six fault bytes is bit n % 8 of byte n / 8; 0 is a bit without a code.
    const std::int32_t codes[48] = {
        11, 11, 0,  0,  7,  7,  22, 22, // byte 0
        90, 90, 32, 32, 15, 12, 6,  6,  // byte 1
        17, 17, 9,  9,  27, 28, 10, 0,  // byte 2
        90, 17, 90, 90, 78, 13, 0,  2,  // byte 3
        22, 7,  2,  30, 16, 0,  0,  0,  // byte 4
        35, 0,  16, 0,  0,  0,  0,  0,  // byte 5
    };
    for (int bit = 0; bit < 48; ++bit) {
        TBytes bits(6, 0x00);
        // Sets exactly one bit; bit 29, for example, is 0x20 in byte 3.
        bits[static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(1u << (bit % 8));
        TProtocol5 fresh;
        fresh.ParamsRef().ErrorCode = 99;
        EXPECT_TRUE(fresh.TryPackageHandle(Answer(2000, bits)));
        EXPECT_EQ(fresh.Params().ErrorCode, codes[bit]) << "bit " << bit;
    }
}

// The chunks are three bytes, five bytes and the rest. Partial data is kept between calls, and
// only the call that completes the frame returns true.
TEST_F(Protocol5Receive, CollectsAFrameSplitOverThreeChunks) {
    const TBytes frame = Answer(2000, Hex("00 01 00 00 00 00"));
    EXPECT_FALSE(codec.TryPackageHandle(TBytes(frame.begin(), frame.begin() + 3)));
    EXPECT_FALSE(codec.TryPackageHandle(TBytes(frame.begin() + 3, frame.begin() + 8)));
    EXPECT_TRUE(codec.TryPackageHandle(TBytes(frame.begin() + 8, frame.end())));
    EXPECT_EQ(codec.Params().ErrorCode, 90);
}

// The two requests differ in what their length byte counts, so the echo can only be recognised by
// comparing it with LastSendPacket. Each request is tried three ways: with the answer in the same
// call, with the answer split after the echo, and with the echo itself split.
TEST_F(Protocol5Receive, SkipsTheEchoOfTheLastRequest) {
    const TBytes serial = Answer(1500, Hex("01 00 07 00 00 2A 00 00 00 00 00 00 00 00 00 00"));
    const struct {
        const char* name;
        TBytes request;
    } cases[] = {
        {"a write request", P5::StartRequest()},
        // A read request's length byte counts the bytes asked for, not bytes that follow.
        {"a read request", P5::GetEEPROMRequest()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProtocol5 fresh;
        TProtocol::LastSendPacket = c.request;
        EXPECT_FALSE(fresh.TryPackageHandle(c.request)) << "an echo alone is no answer";
        EXPECT_TRUE(fresh.TryPackageHandle(c.request + serial));
        // Serial data 01 00 07 00 00 2A gives assembly 00 07 = 7 and ID 00 00 2A = 42.
        EXPECT_EQ(fresh.Params().AssemblyDevice, 7);
        EXPECT_EQ(fresh.Params().IdDevice, 42);

        TProtocol5 split;
        TProtocol::LastSendPacket = c.request;
        EXPECT_FALSE(
            split.TryPackageHandle(c.request + TBytes(serial.begin(), serial.begin() + 4)));
        EXPECT_TRUE(split.TryPackageHandle(TBytes(serial.begin() + 4, serial.end())));
        EXPECT_EQ(split.Params().IdDevice, 42);

        TProtocol5 splitEcho;
        EXPECT_FALSE(splitEcho.TryPackageHandle(TBytes(c.request.begin(), c.request.begin() + 3)));
        EXPECT_TRUE(
            splitEcho.TryPackageHandle(TBytes(c.request.begin() + 3, c.request.end()) + serial));
        EXPECT_EQ(splitEcho.Params().IdDevice, 42);
    }
}

// A LastSendPacket that only matches the start of the answer must not be taken as an echo, so the
// answer is still decoded whole and PowerSetpoint becomes 90.
TEST_F(Protocol5Receive, AnAnswerThatOnlyBeginsLikeTheLastRequestIsNoEcho) {
    const TBytes answer = Answer(1000, Hex("00 00 00 00 00 00 5A"));
    const struct {
        const char* name;
        TBytes request;
    } cases[] = {
        // The last request of another protocol, shorter than any frame here.
        {"a frame of another protocol", Hex("AA 03 E8 03 07")},
        {"six bytes that are no read request", Hex("AA 03 E8 03 07 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProtocol5 fresh;
        TProtocol::LastSendPacket = c.request;
        EXPECT_TRUE(fresh.TryPackageHandle(answer));
        EXPECT_EQ(fresh.Params().PowerSetpoint, 90);
    }
}

TEST_F(Protocol5Receive, EchoOfAReadRequestNeverSwallowsTheAnswer) {
    // Read as a frame of 6 + 16 bytes, the echo and the first bytes of the answer would end in
    // a matching CRC when data byte 10 is chosen so.
    const TBytes request = P5::GetEEPROMRequest();
    TBytes data = Hex("01 00 07 00 00 2A 00 00 00 00 00 00 00 00 00 00");
    const TBytes head = request + TBytes{0xAA, 0x03, 0xDC, 0x05, 0x10};
    // Data byte 10 is set to the CRC of that misreading. A decoder that parsed the echo as a frame
    // by its length byte would then see a valid CRC, so the echo must be skipped by matching
    // LastSendPacket.
    data[10] = TProtocol5::CalculateCRC8(head + TBytes(data.begin(), data.begin() + 10));
    TProtocol::LastSendPacket = request;
    EXPECT_TRUE(codec.TryPackageHandle(request + Answer(1500, data)));
    EXPECT_EQ(codec.Params().AssemblyDevice, 7);
    EXPECT_EQ(codec.Params().IdDevice, 42);
}

TEST_F(Protocol5Receive, DropsAFrameWithAWrongCrc) {
    TBytes frame = Answer(1000, Hex("00 00 00 00 00 00 5A"));
    // Flipping the last bit breaks the CRC, so nothing is stored. The next good frame still
    // decodes, and 5B gives 91.
    frame.back() ^= 0x01;
    EXPECT_FALSE(codec.TryPackageHandle(frame));
    EXPECT_EQ(codec.Params().PowerSetpoint, -1);
    EXPECT_TRUE(codec.TryPackageHandle(Answer(1000, Hex("00 00 00 00 00 00 5B"))));
    EXPECT_EQ(codec.Params().PowerSetpoint, 91);
}

TEST_F(Protocol5Receive, HandlesEveryAnswerOfAChunkAfterAFalseStartByte) {
    // AA 01 02 03 04 looks like the start of a frame with four data bytes; its CRC cannot match.
    const TBytes last = Answer(1000, Hex("00 00 00 00 00 00 5B"));
    const TBytes chunk = Hex("AA 01 02 03 04") + Answer(1000, Hex("00 00 00 00 00 00 5A")) +
                         FaultBits("03 00 00 00 00 00") + TBytes(last.begin(), last.begin() + 2);
    // Both full answers are handled in one call after skipping the false start, and ErrorCode 11
    // comes from the fault bits 03.
    EXPECT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(codec.Params().PowerSetpoint, 90);
    EXPECT_EQ(codec.Params().ErrorCode, 11);

    // The beginning of the last answer is kept for the next chunk.
    EXPECT_TRUE(codec.TryPackageHandle(TBytes(last.begin() + 2, last.end())));
    EXPECT_EQ(codec.Params().PowerSetpoint, 91);
}
