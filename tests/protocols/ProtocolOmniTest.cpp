/*
 * Checks TProtocolOmni, a CAN codec. PreparePackage packs a group and receiver and sender types
 * and addresses into a 32-bit identifier, then appends data padded to eight bytes, giving a
 * twelve-byte image. TryPackageHandle decodes received TCANFrame values by group into TParams. The
 * request builders must return exact images without writing LastSendPacket.
 */
#include "ProtocolOmni.h"
#include "Assertion.h"
#include "Hex.h"
#include "ProtocolOmni.StandartCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using POmni = TProtocolOmniStandartCommands;

// A received frame of the given group, from and to any device.
TCANFrame Frame(std::uint32_t AGroup, const TBytes& AData) {
    // The group is shifted up by 20 bits and the lower 20 bits are filled with 0xFFFFF, so
    // decoding must not depend on the receiver and sender fields.
    return {AGroup << 20 | 0xFFFFF, static_cast<std::uint8_t>(AData.size()), AData};
}

} // namespace

// The identifier fills the first four bytes, big-endian, ahead of the data. WriteAssemblyRequest
// keeps only the low 16 bits of 0xAB0102, giving 01 02, and WriteIDRequest keeps the low 24 bits
// of 0xFF030405, giving 03 04 05.
TEST(OmniRequests, AreTwelveByteImagesOfIdentifierAndData) {
    const struct {
        std::function<TBytes()> build;
        const char* image;
    } cases[] = {
        {POmni::SupportConnectionRequest, "00 0F FF FF FF FF FF FF FF FF FF FF"},
        {POmni::GetVersionRequest, "00 1F FF FF 00 00 FF FF FF FF FF FF"},
        {POmni::StartRequest, "00 1F FF FF 00 01 FF FF FF FF FF FF"},
        {POmni::StopRequest, "00 1F FF FF 00 03 FF FF FF FF FF FF"},
        {[] { return POmni::TestMode(true); }, "00 1F FF FF 00 43 F1 FF FF FF FF FF"},
        {[] { return POmni::TestMode(false); }, "00 1F FF FF 00 43 F0 FF FF FF FF FF"},
        {[] { return POmni::SetFanSpeedRequest(0x3C); }, "00 1F FF FF 00 44 FC 3C FF FF FF FF"},
        {POmni::ReadSNRequest, "00 6F FF FF 00 21 FF FF FF FF FF FF"},
        {POmni::SafeInFlashRequest, "00 7F FF FF 02 FF FF FF FF FF FF FF"},
        {[] { return POmni::WriteAssemblyRequest(0xAB0102); },
         "00 7F FF FF 01 FF 00 0C 00 00 01 02"},
        {[] { return POmni::WriteIDRequest(0xFF030405); }, "00 7F FF FF 01 FF 00 0D 00 03 04 05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        TProtocol::LastSendPacket = Hex("01 01");
        EXPECT_EQ(ToHex(c.build()), c.image);
        EXPECT_EQ(ToHex(TProtocol::LastSendPacket), "01 01") << "not recorded as the last request";
    }
}

// In the first case the fields become 0x21 << 20, 1 << 13, 2 << 10, 3 << 3 and 4, which sum to
// 0x0210281C. The group keeps nine bits, so 0xFFFF is cut to 0x1FF; all other fields cut to their
// widths fill the lower 20 bits. PreparePackage pads short data with zeros.
TEST(OmniPreparePackage, PacksTheIdentifierFieldsAndPadsTheData) {
    const struct {
        const char* name;
        std::uint32_t pgn;
        std::uint8_t receiverType, receiverAddress, senderType, senderAddress;
        TBytes data;
        const char* image;
    } cases[] = {
        {"every field", 0x21, 1, 2, 3, 4, {}, "02 10 28 1C 00 00 00 00 00 00 00 00"},
        {"nine group bits", 0x1FF, 0, 0, 0, 0, {}, "1F F0 00 00 00 00 00 00 00 00 00 00"},
        {"fields cut to their width",
         0xFFFF,
         0xFF,
         0xFF,
         0xFF,
         0xFF,
         {},
         "1F FF FF FF 00 00 00 00 00 00 00 00"},
        {"short data padded",
         0,
         0,
         0,
         0,
         0,
         {0x11, 0x22, 0x33},
         "00 00 00 00 11 22 33 00 00 00 00 00"},
        {"eight data bytes",
         2,
         0,
         0,
         0,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8},
         "00 20 00 01 01 02 03 04 05 06 07 08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToHex(TProtocolOmni::PreparePackage(c.pgn, c.receiverType, c.receiverAddress,
                                                      c.senderType, c.senderAddress, c.data)),
                  c.image);
    }
}

// Nine data bytes raise "Incorrect data length" instead of producing a longer image.
TEST(OmniPreparePackage, RefusesMoreThanEightDataBytes) {
    std::string message = "no assertion";
    try {
        TProtocolOmni::PreparePackage(1, 0, 0, 0, 0, TBytes(9, 0));
    } catch (const EAssertionFailed& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Incorrect data length");
}

TEST(OmniReceive, DecodesEachGroupIntoTheParameters) {
    using TCheck = std::function<void(const TParams&)>;
    // Compares a chosen set of fields with a default TParams, for frames that must change nothing.
    // Each of those frames still makes TryPackageHandle return true.
    const TCheck unchanged = [](const TParams& p) {
        const TParams fresh;
        EXPECT_EQ(p.Version, fresh.Version);
        EXPECT_EQ(p.Stage, fresh.Stage);
        EXPECT_EQ(p.Mode, fresh.Mode);
        EXPECT_EQ(p.ErrorCode, fresh.ErrorCode);
        EXPECT_EQ(p.Voltage, fresh.Voltage);
        EXPECT_EQ(p.FanSpeed, fresh.FanSpeed);
        EXPECT_EQ(p.LiquidTemperature, fresh.LiquidTemperature);
        EXPECT_EQ(p.AssemblyDevice, fresh.AssemblyDevice);
        EXPECT_EQ(p.IdDevice, fresh.IdDevice);
    };
    const struct {
        const char* name;
        TCANFrame frame;
        TCheck check;
    } cases[] = {
        {"version", Frame(2, Hex("00 00 01 02 03 04 05 06")),
         [](const TParams& p) { EXPECT_EQ(p.Version, Hex("01 02 03 04")); }},
        {"short version", Frame(2, Hex("00 00 07")),
         [](const TParams& p) { EXPECT_EQ(p.Version, Hex("07")); }},
        {"version with another selector", Frame(2, Hex("00 01 01 02 03 04")), unchanged},
        {"state", Frame(10, Hex("03 02 21")),
         [](const TParams& p) {
             // The state group reads three bytes in order; with only two, nothing is stored.
             // Setting bit 28 does not change the group read, so the group is decoded without that
             // bit.
             EXPECT_EQ(p.Stage, 3);
             EXPECT_EQ(p.Mode, 2);
             EXPECT_EQ(p.ErrorCode, 33);
         }},
        {"state too short", Frame(10, Hex("03 02")), unchanged},
        {"group bit 28 not read",
         {1u << 28 | 10u << 20, 3, Hex("04 05 06")},
         [](const TParams& p) { EXPECT_EQ(p.Stage, 4); }},
        {"voltage", Frame(11, Hex("00 7C")),
         [](const TParams& p) { EXPECT_DOUBLE_EQ(p.Voltage, 12.4); }},
        {"fan", Frame(12, Hex("28 27")),
         [](const TParams& p) {
             // Voltage is read big-endian, 00 7C = 124 giving 12.4, while the fan group takes one
             // byte for each field.
             EXPECT_EQ(p.FanSpeedSetPoint, 40);
             EXPECT_EQ(p.FanSpeed, 39);
         }},
        {"temperatures", Frame(13, Hex("00 00 5A 4B 00")),
         [](const TParams& p) {
             // Temperatures are bytes 2 to 4 minus 75: 5A is 90, giving 15; 4B gives 0 and 00
             // gives -75. All five bytes are needed.
             EXPECT_EQ(p.PlateTemperature, 15);
             EXPECT_EQ(p.LiquidTemperature, 0);
             EXPECT_EQ(p.OverheatTemperature, -75);
         }},
        {"temperatures too short", Frame(13, Hex("00 00 5A 4B")), unchanged},
        {"assembly", Frame(33, Hex("01 FF FF 12 34")),
         [](const TParams& p) {
             // Selector 01 reads the assembly number from bytes 3 and 4, and selector 02 reads the
             // ID from bytes 2 to 4, both big-endian. Each selector leaves the other number at 0.
             EXPECT_EQ(p.AssemblyDevice, 0x1234);
             EXPECT_EQ(p.IdDevice, 0);
         }},
        {"ID", Frame(33, Hex("02 FF AB CD EF")),
         [](const TParams& p) {
             EXPECT_EQ(p.IdDevice, 0xABCDEF);
             EXPECT_EQ(p.AssemblyDevice, 0);
         }},
        {"serial number with another selector", Frame(33, Hex("03 FF AB CD EF")), unchanged},
        {"serial number too short", Frame(33, Hex("01 FF FF 12")), unchanged},
        {"another group", Frame(99, Hex("01 02 03 04 05 06 07 08")), unchanged},
        {"no data", Frame(10, {}), unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProtocolOmni codec;
        EXPECT_TRUE(codec.TryPackageHandle(c.frame));
        c.check(codec.Params());
    }
}
