/*
 * Checks the TProtocol4 frame codec from both sides. The standard request builders and
 * PreparePackage must produce exact frames, compared as hex text, and record them in the static
 * TProtocol::LastSendPacket. TryPackageHandle must turn device answers into TParams fields. Answer
 * builds a well-formed reply so each receive case varies only the field it is about. Receive cases
 * feed bytes in chunks of any size and check buffering across calls, skipping of the last
 * request's echo, CRC rejection and recovery after noise.
 */
#include "Protocol4.h"
#include "Assertion.h"
#include "Hex.h"
#include "Protocol4.StandartCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using P4 = TProtocol4StandartCommands;

// A device answer: AA, group, name, set-up byte, address, four value bytes, CRC low byte first.
TBytes Answer(const char* AName, std::uint8_t ASetup, const TBytes& AValue,
              std::uint8_t APosition = 0) {
    // The group is fixed at 'M', so every answer built here comes from that group. Exactly three
    // name bytes are copied, so AName needs at least three characters.
    TBytes frame{0xAA, 'M'};
    frame.insert(frame.end(), AName, AName + 3);
    frame.push_back(ASetup);
    // The position goes into the first of the three address bytes and the other two stay zero; the
    // serial-number cases rely on this to address one byte.
    frame.insert(frame.end(), {APosition, 0, 0});
    frame.insert(frame.end(), AValue.begin(), AValue.end());
    // The CRC covers every byte from the AA start byte through the last value byte and is appended
    // low byte first, which makes the frame fifteen bytes long.
    const std::uint16_t crc = Crc16Modbus(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// Value types in the low three bits of the set-up byte.
constexpr std::uint8_t U8 = 0x31, S8 = 0x32, U32 = 0x33, S32 = 0x34, Float = 0x37, None = 0x30;
// Types 5 and 6 read four bytes like types 3 and 4.
constexpr std::uint8_t U32Too = 0x35, S32Too = 0x36;

// Copies the host's in-memory float representation; on a little-endian host this is the same order
// PreparePackage writes, where 1.0 becomes 00 00 80 3F.
TBytes FloatBytes(float AValue) {
    TBytes bytes(4);
    std::memcpy(bytes.data(), &AValue, 4);
    return bytes;
}

// Returns the message of the EAssertionFailed that PreparePackage throws, or the marker "no
// assertion" when the frame is built; the table in AssertsNameAndSetupInOrder expects that marker
// for valid input.
std::string AssertionText(const QString& AName, const TBytes& ASetup) {
    try {
        TProtocol4::PreparePackage(u'M', AName, ASetup, {0, 0, 0}, 0);
    } catch (const EAssertionFailed& e) {
        return e.Message();
    }
    return "no assertion";
}

// LastSendPacket is static, so it is cleared before each test; otherwise a request left by an
// earlier test could be taken as an echo. codec keeps its buffered bytes across calls within one
// test.
class Protocol4Receive : public testing::Test {
protected:
    void SetUp() override { TProtocol::LastSendPacket.clear(); }
    TProtocol4 codec;
};

} // namespace

// Each argument-free builder must return the exact frame and leave that same frame in
// LastSendPacket. Clearing the record before each case proves it was written by this call and not
// left over.
TEST(Protocol4Requests, ReadAndCommandFramesByteForByte) {
    const struct {
        TBytes (*build)();
        const char* frame;
    } cases[] = {
        {P4::StartRequest, "AA 43 53 48 74 B0 00 00 00 FF 00 00 00 7F 62"},
        {P4::StopRequest, "AA 43 46 48 74 B0 00 00 00 FF 00 00 00 3A 6E"},
        {P4::VersionCoreRequest, "AA 4D 57 44 56 30 00 00 00 FF 00 00 00 CB 7B"},
        {P4::VersionCyclogramRequest, "AA 50 56 44 43 30 00 00 00 FF 00 00 00 11 3B"},
        {P4::GetTC1PurposeRequest, "AA 50 50 43 31 30 00 00 00 FF 00 00 00 C2 CB"},
        {P4::GetTC2PurposeRequest, "AA 50 50 43 32 30 00 00 00 FF 00 00 00 D6 3B"},
        {P4::GetTS1PurposeRequest, "AA 50 50 53 31 30 00 00 00 FF 00 00 00 C3 5E"},
        {P4::GetTS2PurposeRequest, "AA 50 50 53 32 30 00 00 00 FF 00 00 00 D7 AE"},
        {P4::GetTS3PurposeRequest, "AA 50 50 53 33 30 00 00 00 FF 00 00 00 DA 3E"},
        {P4::GetTC1ValueRequest, "AA 4D 54 43 31 30 00 00 00 FF 00 00 00 FB D7"},
        {P4::GetTC2ValueRequest, "AA 4D 54 43 32 30 00 00 00 FF 00 00 00 EF 27"},
        {P4::GetTS1ValueRequest, "AA 4D 54 53 31 30 00 00 00 FF 00 00 00 FA 42"},
        {P4::GetTS2ValueRequest, "AA 4D 54 53 32 30 00 00 00 FF 00 00 00 EE B2"},
        {P4::GetTS3ValueRequest, "AA 4D 54 53 33 30 00 00 00 FF 00 00 00 E3 22"},
        {P4::GetVoltageRequest, "AA 4D 56 48 74 30 00 00 00 FF 00 00 00 8F 19"},
        {P4::GetErrorRequest, "AA 4D 43 64 46 30 00 00 00 FF 00 00 00 46 21"},
        {P4::GetCurrentRequest, "AA 4D 43 75 54 30 00 00 00 FF 00 00 00 C2 D1"},
        {P4::GetFanSpeedSetPointRequest, "AA 4D 52 76 44 30 00 00 00 FF 00 00 00 AF 22"},
        {P4::GetFanSpeedRequest, "AA 4D 46 52 76 30 00 00 00 FF 00 00 00 E3 0C"},
        {P4::GetModeRequest, "AA 4D 50 68 73 30 00 00 00 FF 00 00 00 B6 CB"},
        {P4::GetStageRequest, "AA 4D 53 74 67 30 00 00 00 FF 00 00 00 87 25"},
        {P4::GetSignalInput1ValueRequest, "AA 4D 53 49 31 30 00 00 00 FF 00 00 00 C1 83"},
        {P4::GetSignalInput2ValueRequest, "AA 4D 53 49 32 30 00 00 00 FF 00 00 00 D5 73"},
        {P4::GetSignalInputCounterRequest, "AA 4D 53 49 43 30 00 00 00 FF 00 00 00 BD 21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        TProtocol::LastSendPacket.clear();
        EXPECT_EQ(ToHex(c.build()), c.frame);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), c.frame);
    }
}

// Builders that take an argument put the position in the first address byte and the value in the
// first value byte. Like the plain reads, they also record what they build in LastSendPacket.
TEST(Protocol4Requests, FramesWithAPositionOrAValue) {
    const struct {
        std::function<TBytes()> build;
        const char* frame;
    } cases[] = {
        {[] { return P4::GetByteFromProductSNArrayRequest(2); },
         "AA 50 49 44 48 30 02 00 00 FF 00 00 00 25 1F"},
        {[] { return P4::SetByteToProductSNArrayRequest(3, 0x7F); },
         "AA 50 49 44 48 B1 03 00 00 7F 00 00 00 D5 B3"},
        {[] { return P4::SetByteToProductSNArrayRequest(10, 0x01); },
         "AA 50 49 44 48 B1 0A 00 00 01 00 00 00 54 9B"},
        {[] { return P4::SetSuperChargerRotationSpeedRequest(0x20); },
         "AA 4D 52 76 44 B1 00 00 00 20 00 00 00 5D 5A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(ToHex(c.build()), c.frame);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), c.frame);
    }

    // Position 10 is the last one shown to work. Position 11 yields an empty frame and leaves the
    // seeded 01 01 in LastSendPacket, so a refused write is never recorded as the last request.
    TProtocol::LastSendPacket = Hex("01 01");
    EXPECT_TRUE(P4::SetByteToProductSNArrayRequest(11, 0x01).empty());
    EXPECT_EQ(ToHex(TProtocol::LastSendPacket), "01 01");
}

// The set-up is given as eight bits, most significant first. Its low three bits pick how the value
// is coded into four little-endian bytes. Type 0 writes FF 00 00 00 whatever the value.
// 0x100000005 keeps only its low 32 bits, 05 00 00 00. A double given for an integer type is
// truncated, so -2.5 becomes -2, FE FF FF FF. NaN has no integer form and gives zero.
TEST(Protocol4PreparePackage, CodesTheValueByTheTypeOfTheSetup) {
    const struct {
        const char* name;
        TBytes setup;
        QVariant value;
        const char* bytes;
    } cases[] = {
        {"placeholder whatever the value", {0, 0, 1, 1, 0, 0, 0, 0}, 1234, "FF 00 00 00"},
        {"unsigned", {0, 0, 1, 1, 0, 0, 0, 1}, -1, "FF FF FF FF"},
        {"unsigned, low 32 bits", {0, 0, 1, 1, 0, 0, 1, 1}, 0x100000005LL, "05 00 00 00"},
        {"signed", {0, 0, 1, 1, 0, 0, 1, 0}, -2, "FE FF FF FF"},
        {"signed four bytes", {0, 0, 1, 1, 0, 1, 0, 0}, 0x01020304, "04 03 02 01"},
        {"float", {0, 0, 1, 1, 0, 1, 1, 1}, 1.0, "00 00 80 3F"},
        {"type 5 like type 1", {0, 0, 1, 1, 0, 1, 0, 1}, -1, "FF FF FF FF"},
        {"type 6 like type 2", {0, 0, 1, 1, 0, 1, 1, 0}, -2, "FE FF FF FF"},
        {"a float for an integer type, truncated", {0, 0, 1, 1, 0, 1, 0, 0}, -2.5, "FE FF FF FF"},
        {"a float without an integer form",
         {0, 0, 1, 1, 0, 0, 0, 1},
         std::numeric_limits<double>::quiet_NaN(),
         "00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes frame =
            TProtocol4::PreparePackage(u'M', QStringLiteral("Abc"), c.setup, {1, 2, 3}, c.value);
        // Whatever the type, every frame is PackageLength bytes long, with the address at offsets
        // 6 to 8 and the value at offsets 9 to 12.
        ASSERT_EQ(frame.size(), TProtocol4::PackageLength);
        EXPECT_EQ(ToHex(TBytes(frame.begin() + 6, frame.begin() + 9)), "01 02 03");
        EXPECT_EQ(ToHex(TBytes(frame.begin() + 9, frame.begin() + 13)), c.bytes);
    }
}

// An address shorter than three bytes is padded with zeros: {} gives 00 00 00 and {2} gives 02 00
// 00. The second frame equals the one GetByteFromProductSNArrayRequest(2) produces.
TEST(Protocol4PreparePackage, MissingAddressBytesAreZero) {
    const TBytes setup{0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(ToHex(TProtocol4::PreparePackage(u'P', QStringLiteral("IDH"), setup, {}, 0)),
              "AA 50 49 44 48 30 00 00 00 FF 00 00 00 06 DF");
    EXPECT_EQ(ToHex(TProtocol4::PreparePackage(u'P', QStringLiteral("IDH"), setup, {2}, 0)),
              "AA 50 49 44 48 30 02 00 00 FF 00 00 00 25 1F");
}

// Name length is checked first, then set-up length, then set-up values. {"Ab", {1}} reports the
// name even though its set-up is also wrong. Bit values 2 and 5 in the lower set-up entries are
// refused, while {2, 3, ...} in the first two entries still builds.
TEST(Protocol4PreparePackage, AssertsNameAndSetupInOrder) {
    const TBytes good{0, 0, 1, 1, 0, 0, 0, 0};
    const struct {
        QString name;
        TBytes setup;
        std::string message;
    } cases[] = {
        {"Ab", {1}, "Incorrect name length"},
        {"Abcd", good, "Incorrect name length"},
        {"Abc", {0, 0, 1, 1, 0, 0, 0}, "Incorrect setup length"},
        {"Abc", {0, 0, 1, 1, 0, 0, 0, 0, 0}, "Incorrect setup length"},
        {"Abc", {0, 0, 1, 1, 2, 0, 0, 0}, "Incorrect setup values"},
        {"Abc", {0, 0, 1, 1, 0, 0, 0, 5}, "Incorrect setup values"},
        {"Abc", {2, 3, 1, 1, 0, 0, 0, 0}, "no assertion"},
    };
    for (const auto& c : cases) {
        // Seeding LastSendPacket with 9 shows that a failed build leaves the record untouched.
        TProtocol::LastSendPacket = {9};
        EXPECT_EQ(AssertionText(c.name, c.setup), c.message) << c.name.toStdString();
        if (c.message != "no assertion") {
            EXPECT_EQ(TProtocol::LastSendPacket, TBytes{9}) << "nothing is built on failure";
        }
    }
}

// Each answer is decoded by a fresh decoder, and the field chosen by the answer's name is checked.
// E8 03 00 00 read as signed 32-bit is 1000 and is stored as Current 1.0. U8 uses only the first
// byte, so 0F 12 gives 15. Type 0 reads as 0. Floats are truncated toward zero: -2.9 gives -2.
// NaN, infinity and 3e9 store nothing and leave the seeded 99. Purposes keep the low seven bits:
// 0x83 gives 3 and 0xFF gives 0x7F. Stage is a lookup over the full 32-bit value, so 0x150 gives
// 255 while 0x50 gives 1.
TEST_F(Protocol4Receive, StoresEachNamedValue) {
    using TCheck = std::function<void(const TParams&)>;
    const struct {
        const char* name;
        std::uint8_t setup;
        TBytes value;
        TCheck check;
    } cases[] = {
        {"CuT",
         S32,
         {0xE8, 0x03, 0x00, 0x00},
         [](const TParams& p) { EXPECT_DOUBLE_EQ(p.Current, 1.0); }},
        {"Stg", U8, {0x57, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Stage, 3); }},
        {"Stg", U8, {0x41, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Stage, 255); }},
        {"Stg", U32, {0x5A, 0x00, 0x01, 0x00}, [](const TParams& p) { EXPECT_EQ(p.Stage, 0); }},
        {"Stg", U32, {0x50, 0x01, 0x00, 0x00}, [](const TParams& p) { EXPECT_EQ(p.Stage, 255); }},
        {"Stg", U8, {'P', 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Stage, 1); }},
        {"Stg", U8, {'H', 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Stage, 2); }},
        {"Stg", U8, {'F', 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Stage, 4); }},
        {"VHt", Float, FloatBytes(12.5f),
         [](const TParams& p) { EXPECT_DOUBLE_EQ(p.Voltage, 12.5); }},
        {"WDV",
         U32,
         {1, 2, 3, 4},
         [](const TParams& p) {
             EXPECT_EQ(p.VersionCore, (TBytes{1, 2, 3, 4}));
         }},
        {"VDC",
         U32,
         {5, 6, 7, 8},
         [](const TParams& p) {
             EXPECT_EQ(p.VersionCyclogram, (TBytes{5, 6, 7, 8}));
         }},
        {"CdF", U8, {0x0F, 0x12, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 15); }},
        {"CdF", None, {0x05, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 0); }},
        {"CdF", Float, FloatBytes(2.5f), [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 2); }},
        {"CdF", Float, FloatBytes(-2.9f), [](const TParams& p) { EXPECT_EQ(p.ErrorCode, -2); }},
        {"CdF", Float, FloatBytes(std::numeric_limits<float>::quiet_NaN()),
         [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 99); }},
        {"CdF", Float, FloatBytes(std::numeric_limits<float>::infinity()),
         [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 99); }},
        {"CdF", Float, FloatBytes(3.0e9f), [](const TParams& p) { EXPECT_EQ(p.ErrorCode, 99); }},
        {"RvD", Float, FloatBytes(-std::numeric_limits<float>::infinity()),
         [](const TParams& p) { EXPECT_EQ(p.FanSpeedSetPoint, -1); }},
        {"VHt",
         U32Too,
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](const TParams& p) { EXPECT_DOUBLE_EQ(p.Voltage, 4294967295.0); }},
        {"VHt",
         S32Too,
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](const TParams& p) { EXPECT_DOUBLE_EQ(p.Voltage, -1.0); }},
        {"RvD", U8, {40, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.FanSpeedSetPoint, 40); }},
        {"FRv", U32, {0x10, 0x27, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.FanSpeed, 10000); }},
        {"Phs", S8, {0xFE, 0xFF, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.Mode, -2); }},
        {"SI1",
         S32,
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](const TParams& p) { EXPECT_EQ(p.SignalInput1Value, -1); }},
        {"SI2", U8, {7, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.SignalInput2Value, 7); }},
        {"SIC", U32, {0, 1, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.SignalInputCounter, 256); }},
        {"PC2", U8, {0x83, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.TC2Purpose, 3); }},
        {"PS1", U8, {0x01, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.TS1Purpose, 1); }},
        {"PS3", U8, {0xFF, 0, 0, 0}, [](const TParams& p) { EXPECT_EQ(p.TS3Purpose, 0x7F); }},
        {"XYZ",
         U8,
         {7, 0, 0, 0},
         [](const TParams& p) {
             // An unknown name like XYZ is still accepted as a frame, but it stores nothing:
             // ErrorCode keeps 99 and Mode keeps its -1 default.
             EXPECT_EQ(p.ErrorCode, 99);
             EXPECT_EQ(p.Mode, -1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + ToHex(c.value));
        TProtocol4 fresh;
        // A fault code that no answer carries, so that a stored 0 shows.
        fresh.ParamsRef().ErrorCode = 99;
        // A true result means a whole frame was handled, even one that stores nothing; Name takes
        // the frame's three name characters.
        EXPECT_TRUE(fresh.TryPackageHandle(Answer(c.name, c.setup, c.value)));
        EXPECT_EQ(fresh.Name, QString::fromLatin1(c.name));
        c.check(fresh.Params());
    }
}

// A temperature value goes to the field named by the purpose last set for its channel. Here 0x85
// keeps the low seven bits, giving purpose 5, so the TC1 value lands in LiquidTemperature.
TEST_F(Protocol4Receive, TemperatureChannelsGoWhereTheirPurposeSays) {
    EXPECT_TRUE(codec.TryPackageHandle(Answer("PC1", U8, {0x85, 0, 0, 0})));
    EXPECT_EQ(codec.Params().TC1Purpose, 5);
    EXPECT_TRUE(codec.TryPackageHandle(Answer("TC1", U8, {80, 0, 0, 0})));
    EXPECT_EQ(codec.Params().LiquidTemperature, 80);

    const struct {
        std::int32_t purpose;
        std::int32_t TParams::*field;
    } purposes[] = {
        {1, &TParams::InletAirTemperature}, {2, &TParams::OutletAirTemperature},
        {3, &TParams::CaseTemperature},     {4, &TParams::OverheatTemperature},
        {5, &TParams::LiquidTemperature},   {6, &TParams::FlameTemperature},
    };
    for (const auto& c : purposes) {
        TProtocol4 fresh;
        fresh.ParamsRef().TS2Purpose = c.purpose;
        // F6 FF FF FF read as signed 32-bit is -10. Purposes 1 to 6 each send it to a different
        // one of the six listed fields.
        EXPECT_TRUE(fresh.TryPackageHandle(Answer("TS2", S32, {0xF6, 0xFF, 0xFF, 0xFF})));
        EXPECT_EQ(fresh.Params().*c.field, -10) << "purpose " << c.purpose;
    }
    for (const std::int32_t purpose : {0, 7}) {
        TProtocol4 fresh;
        fresh.ParamsRef().TS3Purpose = purpose;
        // Purposes 0 and 7 route the value nowhere, so all six fields keep their -127 default.
        EXPECT_TRUE(fresh.TryPackageHandle(Answer("TS3", U8, {50, 0, 0, 0})));
        for (const auto& c : purposes)
            EXPECT_EQ(fresh.Params().*c.field, -127) << "purpose " << purpose;
    }
}

// Each IDH answer carries one serial byte at the position held in the first address byte. Both
// numbers stay 0 until positions 0 to 4 have all arrived, in any order. Then bytes 0 and 1 form
// AssemblyDevice big-endian, 1 * 256 + 2, and bytes 2 to 4 form IdDevice, 3 * 65536 + 4 * 256 + 5.
TEST_F(Protocol4Receive, SerialNumberIsBuiltWhenAllFiveBytesArrived) {
    const struct {
        std::uint8_t position, byte;
    } answers[] = {{4, 5}, {2, 3}, {0, 1}, {3, 4}, {1, 2}};
    for (const auto& a : answers) {
        EXPECT_EQ(codec.Params().AssemblyDevice, 0);
        EXPECT_EQ(codec.Params().IdDevice, 0);
        EXPECT_TRUE(codec.TryPackageHandle(Answer("IDH", U8, {a.byte, 0, 0, 0}, a.position)));
    }
    EXPECT_EQ(codec.Params().AssemblyDevice, 1 * 256 + 2);
    EXPECT_EQ(codec.Params().IdDevice, 3 * 65536 + 4 * 256 + 5);

    // Every later byte rebuilds both numbers at once.
    EXPECT_TRUE(codec.TryPackageHandle(Answer("IDH", U8, {9, 0, 0, 0}, 1)));
    EXPECT_EQ(codec.Params().AssemblyDevice, 1 * 256 + 9);

    // Positions the write request allows beyond the first five do not belong to the number.
    for (const std::uint8_t position : {5, 10, 255})
        EXPECT_TRUE(codec.TryPackageHandle(Answer("IDH", U8, {7, 0, 0, 0}, position)));
    // The frames at positions 5, 10 and 255 are accepted but change neither number.
    EXPECT_EQ(codec.Params().AssemblyDevice, 1 * 256 + 9);
    EXPECT_EQ(codec.Params().IdDevice, 3 * 65536 + 4 * 256 + 5);
}

// When the start of the buffer equals LastSendPacket, those bytes are dropped as the echo of the
// request. GetErrorRequest both builds that request and records it, so an echo alone returns
// false.
TEST_F(Protocol4Receive, SkipsTheEchoOfTheLastRequest) {
    TProtocol4 other;
    const TBytes request = P4::GetErrorRequest();
    const TBytes answer = Answer("CdF", U8, {33, 0, 0, 0});
    EXPECT_FALSE(codec.TryPackageHandle(request)) << "an echo alone is no answer";
    EXPECT_TRUE(codec.TryPackageHandle(request + answer));
    EXPECT_EQ(codec.Params().ErrorCode, 33);

    // The answer may arrive in pieces after the echo.
    EXPECT_FALSE(other.TryPackageHandle(request + TBytes(answer.begin(), answer.begin() + 6)));
    EXPECT_TRUE(other.TryPackageHandle(TBytes(answer.begin() + 6, answer.end())));
    EXPECT_EQ(other.Params().ErrorCode, 33);

    // So may the echo itself.
    TProtocol4 splitEcho;
    // The first seven echo bytes alone return false. The remaining eight, arriving with the
    // answer, complete both the echo and the answer in one call.
    EXPECT_FALSE(splitEcho.TryPackageHandle(TBytes(request.begin(), request.begin() + 7)));
    EXPECT_TRUE(splitEcho.TryPackageHandle(TBytes(request.begin() + 7, request.end()) + answer));
    EXPECT_EQ(splitEcho.Params().ErrorCode, 33);
}

TEST_F(Protocol4Receive, CollectsAFrameDeliveredOneBytePerChunk) {
    // The two noise bytes before the frame are skipped. Every single-byte call returns false until
    // the final CRC byte completes the frame.
    const TBytes frame = Hex("13 37") + Answer("Phs", U8, {4, 0, 0, 0});
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        EXPECT_FALSE(codec.TryPackageHandle({frame[i]})) << "byte " << i;
    EXPECT_TRUE(codec.TryPackageHandle({frame.back()}));
    EXPECT_EQ(codec.Params().Mode, 4);
}

TEST_F(Protocol4Receive, DropsAFrameWithAWrongCrc) {
    TBytes frame = Answer("Phs", U8, {4, 0, 0, 0});
    // Flipping one bit of the CRC's low byte makes the frame fail its check, so Mode keeps its -1
    // default. The following good frame is still decoded, so a bad frame does not stall the
    // decoder.
    frame[13] ^= 0x01;
    EXPECT_FALSE(codec.TryPackageHandle(frame));
    EXPECT_EQ(codec.Params().Mode, -1);
    EXPECT_TRUE(codec.TryPackageHandle(Answer("Phs", U8, {6, 0, 0, 0})));
    EXPECT_EQ(codec.Params().Mode, 6);
}

// AA 4D 01 starts like a frame but cannot complete one. The decoder must move past it and handle
// both full answers in the same call; Name ends as FRv, the last one handled. It also keeps the
// first two bytes of the third answer for the next call.
TEST_F(Protocol4Receive, HandlesEveryAnswerOfAChunkAfterAFalseStartByte) {
    const TBytes last = Answer("SIC", U8, {9, 0, 0, 0});
    const TBytes chunk = Hex("AA 4D 01") + Answer("Phs", U8, {4, 0, 0, 0}) +
                         Answer("FRv", U8, {55, 0, 0, 0}) + TBytes(last.begin(), last.begin() + 2);
    EXPECT_TRUE(codec.TryPackageHandle(chunk));
    EXPECT_EQ(codec.Params().Mode, 4);
    EXPECT_EQ(codec.Params().FanSpeed, 55);
    EXPECT_EQ(codec.Name, QStringLiteral("FRv"));

    // The beginning of the last answer is kept for the next chunk.
    EXPECT_TRUE(codec.TryPackageHandle(TBytes(last.begin() + 2, last.end())));
    EXPECT_EQ(codec.Params().SignalInputCounter, 9);
}

TEST_F(Protocol4Receive, AFalseStartByteKeptFromOneChunkDoesNotHoldTheNextAnswer) {
    const TBytes answer = Answer("Phs", U8, {4, 0, 0, 0});
    // The noise is either three bytes or fourteen, one short of a frame. Kept as a possible frame
    // start when the chunk ends, it must not swallow the real answer that follows.
    for (const char* noise : {"AA 4D 01", "AA 4D 01 02 03 04 05 06 07 08 09 0A 0B 0C"}) {
        SCOPED_TRACE(noise);
        TProtocol4 fresh;
        EXPECT_FALSE(fresh.TryPackageHandle(Hex(noise)));
        EXPECT_TRUE(fresh.TryPackageHandle(answer));
        EXPECT_EQ(fresh.Params().Mode, 4);
    }
}
