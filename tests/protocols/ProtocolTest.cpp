#include "Hex.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"

#include <gtest/gtest.h>

namespace {

struct CrcProbe : TProtocol {
    using TProtocol::CalculateCRC16;
};

TBytes Ascii(const char* AText) {
    return TBytes(AText, AText + std::strlen(AText));
}

} // namespace

TEST(CalculateCRC16, IsCrc16Modbus) {
    EXPECT_EQ(CrcProbe::CalculateCRC16({}), 0xFFFF);
    EXPECT_EQ(CrcProbe::CalculateCRC16(Ascii("123456789")), 0x4B37);
    EXPECT_EQ(CrcProbe::CalculateCRC16(Hex("AA 00 00 00 01")), 0xD8FD);
    EXPECT_EQ(CrcProbe::CalculateCRC16(Hex("AA 03 00 00 01")), 0x9CFD);
}

TEST(TProtocol3Creation, StartsWithTheInitialParameters) {
    const TProtocol3 codec;
    const TParams& p = codec.Params();
    EXPECT_EQ(p.LiquidTemperature, -127);
    EXPECT_EQ(p.RodTemperature, -127);
    EXPECT_EQ(p.Voltage, -1.0);
    EXPECT_EQ(p.ADCCurrent, -1.0f);
    EXPECT_EQ(p.Stage, -1);
    EXPECT_EQ(p.TotalOperationTime, -1);
    EXPECT_EQ(p.ErrorCode, 0);
    EXPECT_EQ(p.AssemblyDevice, 0);
    EXPECT_FALSE(p.ConnectFlag);
    EXPECT_TRUE(p.Version.empty());
    EXPECT_TRUE(p.StatusString.isEmpty());
    EXPECT_EQ(p.Value, QVariant(0));
    EXPECT_EQ(p.Value.typeId(), QMetaType::Int);
    EXPECT_TRUE(codec.ProductName().isEmpty());
    EXPECT_FALSE(codec.IsAir());
}

TEST(TProtocol3Creation, InitParamsRestoresEveryField) {
    TParams changed;
    changed.LiquidTemperature = 80;
    changed.Version = {1, 2};
    changed.Value = QStringLiteral("x");
    InitParams(changed);
    const TParams fresh;
    EXPECT_EQ(changed.LiquidTemperature, fresh.LiquidTemperature);
    EXPECT_EQ(changed.Version, fresh.Version);
    EXPECT_EQ(changed.Value, fresh.Value);
}

TEST(LastSendPacket, IsSharedAndEmptiedByANewCodec) {
    TProtocol3 first;
    const TBytes request = TProtocol3StandartCommands::StartRequest();
    EXPECT_EQ(TProtocol::LastSendPacket, request);

    // The echo of a request built for any codec is skipped by every codec.
    TProtocol3 second;
    EXPECT_TRUE(TProtocol::LastSendPacket.empty());
    TProtocol3StandartCommands::StopRequest();
    EXPECT_FALSE(first.TryPackageHandle(TProtocol3StandartCommands::StopRequest()));
    EXPECT_FALSE(second.TryPackageHandle(TProtocol::LastSendPacket));
}
