/*
 * Checks the basic pieces of the protocol-3 codec: the CRC-16/MODBUS checksum against fixed
 * vectors, the parameter defaults that a new TProtocol3 and InitParams give, and the shared record
 * of the last sent request. Building any request stores its bytes in the static
 * TProtocol::LastSendPacket, constructing a codec empties it, and TryPackageHandle refuses bytes
 * equal to it. The echo test therefore depends on building and constructing in the order written.
 */
#include "Hex.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"

#include <gtest/gtest.h>

namespace {

// Copies the characters without the terminating zero, so the CRC check below covers exactly nine
// bytes.
TBytes Ascii(const char* AText) {
    return TBytes(AText, AText + std::strlen(AText));
}

} // namespace

TEST(Crc16Modbus, MatchesTheCheckValues) {
    // An empty input returns the initial register value 0xFFFF unchanged, and 0x4B37 is the
    // standard check value for the ASCII digits one to nine.
    EXPECT_EQ(Crc16Modbus({}), 0xFFFF);
    EXPECT_EQ(Crc16Modbus(Ascii("123456789")), 0x4B37);
    EXPECT_EQ(Crc16Modbus(Hex("AA 00 00 00 01")), 0xD8FD);
    // These two vectors differ only in the second byte. 0x9CFD is the checksum that ends the start
    // request frame as 9C FD, high byte first.
    EXPECT_EQ(Crc16Modbus(Hex("AA 03 00 00 01")), 0x9CFD);
}

TEST(TProtocol3Creation, StartsWithTheInitialParameters) {
    // A new codec holds the InitParams values: temperatures start at -127, most other counters at
    // -1, and the error code and assembly device at 0.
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
    // Value must hold an int, not merely compare equal to one, so its type is checked on its own.
    EXPECT_EQ(p.Value.typeId(), QMetaType::Int);
    EXPECT_TRUE(codec.ProductName().isEmpty());
    EXPECT_FALSE(codec.IsAir());
}

TEST(TProtocol3Creation, InitParamsSetsTheInitialValues) {
    TParams p;
    // Every int field that must return to -127 after InitParams.
    const std::vector<std::int32_t*> temperatures{&p.AirTemperature,
                                                  &p.AirTemperatureSetPoint,
                                                  &p.CanTAir,
                                                  &p.CaseTemperature,
                                                  &p.ExternalTemperature,
                                                  &p.FlameTemperature,
                                                  &p.InletAirTemperature,
                                                  &p.LiquidTemperature,
                                                  &p.LiquidTemperature10sAgo,
                                                  &p.OutletAirTemperature,
                                                  &p.OutletTemperature,
                                                  &p.OverheatTemperature,
                                                  &p.OverheatTemperature10sAgo,
                                                  &p.PlateTemperature,
                                                  &p.RodTemperature};
    // Every int field that must return to -1 after InitParams.
    const std::vector<std::int32_t*> unknown{&p.ADCResult0,
                                             &p.ADCResult1,
                                             &p.ADCResult2,
                                             &p.ADCResult3,
                                             &p.ADCResult4,
                                             &p.ADCResult5,
                                             &p.ADCResult6,
                                             &p.ADCResult7,
                                             &p.ADCResult8,
                                             &p.ADCResult9,
                                             &p.ADCResultNDriverPlug,
                                             &p.Amplitude,
                                             &p.AssemblyCU,
                                             &p.ActuatorType,
                                             &p.AutoEngineState,
                                             &p.BlinkCode,
                                             &p.BlinkCodeNum,
                                             &p.ButtonPressed,
                                             &p.CaseOverheatBorder,
                                             &p.CPUTemperature,
                                             &p.FanSpeed,
                                             &p.FanSpeedMeasuredStand,
                                             &p.FanSpeedSetPoint,
                                             &p.FuelPumpFrequency,
                                             &p.IdCU,
                                             &p.Mode,
                                             &p.ModeOperationTime,
                                             &p.Power,
                                             &p.PowerSetpoint,
                                             &p.Stage,
                                             &p.StageOperationTime,
                                             &p.TestMode,
                                             &p.TotalOperationTime};
    // Spoil everything the table names, and a few of the rest, then restore.
    for (std::int32_t* field : temperatures)
        *field = 55;
    // Setting each field to 55 first means any field that InitParams leaves alone fails the checks
    // below.
    for (std::int32_t* field : unknown)
        *field = 55;
    p.Voltage = p.Current = p.Pressure = 5.0;
    p.ADCCurrent = 5.0f;
    // WorkOperationTime must come back as 0, not -1 like the other operation times.
    p.ErrorCode = p.AssemblyDevice = p.WorkOperationTime = 55;
    p.ConnectFlag = true;
    p.Version = p.Values = {1, 2};
    p.StatusString = QStringLiteral("x");
    p.Value = QStringLiteral("x");
    InitParams(p);

    for (const std::int32_t* field : temperatures)
        EXPECT_EQ(*field, -127);
    for (const std::int32_t* field : unknown)
        EXPECT_EQ(*field, -1);
    EXPECT_EQ(p.Voltage, -1.0);
    EXPECT_EQ(p.Current, -1.0);
    EXPECT_EQ(p.Pressure, -1.0);
    EXPECT_EQ(p.ADCCurrent, -1.0f);
    EXPECT_EQ(p.ErrorCode, 0);
    EXPECT_EQ(p.AssemblyDevice, 0);
    EXPECT_EQ(p.WorkOperationTime, 0);
    EXPECT_FALSE(p.ConnectFlag);
    EXPECT_TRUE(p.Version.empty());
    EXPECT_TRUE(p.Values.empty());
    EXPECT_TRUE(p.StatusString.isEmpty());
    EXPECT_EQ(p.Value, QVariant(0));
}

TEST(LastSendPacket, IsSharedAndEmptiedByANewCodec) {
    TProtocol3 first;
    // Building a request records it even though no codec is asked to send it.
    const TBytes request = TProtocol3StandartCommands::StartRequest();
    EXPECT_EQ(TProtocol::LastSendPacket, request);

    // The echo of a request built for any codec is skipped by every codec.
    TProtocol3 second;
    // Constructing the second codec clears the record that the first build left.
    EXPECT_TRUE(TProtocol::LastSendPacket.empty());
    // Rebuilding the stop request refills the shared record, so the next two calls each see an
    // echo.
    TProtocol3StandartCommands::StopRequest();
    // first existed before the record was set, yet it still rejects these bytes, so the record is
    // one static value and not kept per codec.
    EXPECT_FALSE(first.TryPackageHandle(TProtocol3StandartCommands::StopRequest()));
    EXPECT_FALSE(second.TryPackageHandle(TProtocol::LastSendPacket));
}
