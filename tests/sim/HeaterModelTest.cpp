/*
 * These tests step THeaterModel, a simulated heater, and decode its payload with the program's own
 * Protocol3 extractors, checking that every decoded field matches the model's state. Decode picks
 * the ventar extractor for the V4 layout and the liquid-product extractor for the others, then
 * derives the operating status from the decoded stage, mode and power. The tests cover a full
 * start, operation and stop for each simulated product, the fan and supply voltage, and the pump
 * with a fault lock-out and its removal.
 */
#include "HeaterModel.h"
#include "ProductVersionInfo.h"
#include "Protocol3.Packet.h"
#include "Protocol3.Status.h"
#include "Utilities.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// What the program makes of the heater's packet: decoded fields and the operating state.
struct TDecoded {
    TParams Params;
    TStatus Status;
};

TDecoded Decode(const THeaterModel& AModel, const TSimProduct& AProduct, const QString& AName) {
    TDecoded decoded{};
    // The firmware version bytes are joined with dots to form the version string the extractors
    // expect.
    const QString version = TUtils::BytesToString(AProduct.Version, QStringLiteral("."));
    if (AProduct.Layout == TSimLayout::V4)
        TProtocol3PacketExtractor::ExtractVentars(decoded.Params, AModel.Payload(), AName, version,
                                                  {}, {});
    else
        TProtocol3PacketExtractor::ExtractLiquidProducts(decoded.Params, AModel.Payload(), AName,
                                                         version, {}, {});
    decoded.Status = TProtocol3StatusExtractor::Extract(AName, decoded.Params.Stage,
                                                        decoded.Params.Mode, decoded.Params.Power);
    return decoded;
}

// The name the program gives the product: from its firmware version, as the main page does. The
// air heater's version names nothing the program knows, so it goes by an air heater's name.
QString ProgramName(const TSimProduct& AProduct) {
    if (AProduct.Layout == TSimLayout::V4)
        return QStringLiteral("Ventar 2R");
    return TProductVersion::GetProductInfo(
               TUtils::BytesToString(AProduct.Version, QStringLiteral(".")))
        .Name;
}

// A field that only the product's own layout writes, with the value the heater sent.
void ExpectOwnLayout(const TDecoded& ADecoded, const THeaterModel& AModel, TSimLayout ALayout) {
    // L4 carries the fan set point scaled by ten (a set point of 40 decodes as a FanPWM of 400)
    // and leaves TSetHeater at 0. L5 carries a TSetHeater of 80 and no fan PWM. V4 reports the
    // coolant temperature, rounded, as the air temperature.
    switch (ALayout) {
    case TSimLayout::L4:
        EXPECT_EQ(ADecoded.Params.FanPWM, AModel.FanSpeedSetPoint() * 10);
        EXPECT_EQ(ADecoded.Params.TSetHeater, 0);
        break;
    case TSimLayout::L5:
        EXPECT_EQ(ADecoded.Params.TSetHeater, 80);
        EXPECT_EQ(ADecoded.Params.FanPWM, 0);
        break;
    case TSimLayout::V4:
        EXPECT_EQ(ADecoded.Params.AirTemperature,
                  static_cast<int>(std::lround(AModel.CoolantTemperature())));
        break;
    }
}

} // namespace

TEST(HeaterModel, RunsThroughAStartOperationAndStopThatTheProgramCanName) {
    for (const TSimProduct& product : THeaterModel::Products()) {
        SCOPED_TRACE(product.Key.toStdString());
        const QString name = ProgramName(product);
        // Every product must resolve to a real name rather than "Неизвестно".
        EXPECT_NE(name, "Неизвестно");
        THeaterModel model(product);
        std::vector<TStatus> seen;
        // Each step advances the model one tick, decodes and checks its packet, and appends the
        // status only when it changes. As a result, seen holds the sequence of distinct
        // consecutive statuses.
        auto step = [&] {
            model.Step();
            const TDecoded decoded = Decode(model, product, name);
            ExpectOwnLayout(decoded, model, product.Layout);
            EXPECT_EQ(decoded.Params.Stage, model.Stage());
            EXPECT_EQ(decoded.Params.WorkOperationTime, model.WorkOperationTime());
            // What the tiles and the log show of a liquid heater, as the model has it.
            if (product.Layout != TSimLayout::V4) {
                EXPECT_EQ(decoded.Params.FlameExistsF, model.FlameOn() ? 1 : 0);
                EXPECT_EQ(decoded.Params.PumpState, model.PumpOn() ? 1 : 0);
                EXPECT_EQ(decoded.Params.ErrorCode, model.ErrorCode());
                EXPECT_EQ(decoded.Params.LiquidTemperature,
                          static_cast<int>(std::lround(model.CoolantTemperature())));
            }
            EXPECT_NE(decoded.Status, TStatus::Undefined)
                << "stage " << model.Stage() << " mode " << model.Mode();
            if (seen.empty() || seen.back() != decoded.Status)
                seen.push_back(decoded.Status);
        };

        // Before StartHeater, three idle steps must begin in StandBy; the coolant reading here is
        // the baseline for the warming check.
        for (int i = 0; i < 3; ++i)
            step();
        EXPECT_EQ(seen.front(), TStatus::StandBy);
        const double cold = model.CoolantTemperature();

        model.StartHeater();
        // Within 60 steps the flame must be lit, the coolant more than 10 degrees above its idle
        // value, spark ignition passed exactly once and full-power operation reached.
        for (int i = 0; i < 60; ++i)
            step();
        EXPECT_TRUE(model.FlameOn());
        EXPECT_GT(model.CoolantTemperature(), cold + 10) << "the coolant warms under load";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), TStatus::IgnitionSpark), 1);
        EXPECT_NE(std::find(seen.begin(), seen.end(), TStatus::OperationP100), seen.end());

        model.StopHeater();
        // Within 40 steps after StopHeater the heater must pass through Blowdown and settle in
        // StandBy, with the flame out and the fan stopped.
        for (int i = 0; i < 40; ++i)
            step();
        EXPECT_NE(std::find(seen.begin(), seen.end(), TStatus::Blowdown), seen.end());
        EXPECT_EQ(seen.back(), TStatus::StandBy);
        EXPECT_FALSE(model.FlameOn());
        EXPECT_EQ(model.FanSpeed(), 0);
    }
}

TEST(HeaterModel, FanFollowsItsSetPointAndVoltageStaysNearTwentyFour) {
    THeaterModel model(*THeaterModel::FindProduct("30qz"), 7);
    model.StartHeater();
    std::set<int> voltages;
    for (int i = 0; i < 40; ++i) {
        model.Step();
        // Every step must stay within 0.6 V of 24 V. The value is then bucketed by hundredths of a
        // volt, so more than five distinct buckets show noise.
        EXPECT_NEAR(model.Voltage(), 24.0, 0.6);
        voltages.insert(static_cast<int>(model.Voltage() * 100));
    }
    // After 40 steps the fan has reached its set point.
    EXPECT_EQ(model.FanSpeed(), model.FanSpeedSetPoint());
    EXPECT_GT(model.FanSpeed(), 0);
    EXPECT_GT(voltages.size(), 5u) << "the supply voltage carries a little noise";
}

TEST(HeaterModel, PumpFaultAndLockOut) {
    const TSimProduct& product = *THeaterModel::FindProduct("30qz");
    THeaterModel model(product);
    model.Step();
    // The pump reads off until StartWaterPump is called and a step has passed.
    EXPECT_EQ(Decode(model, product, "30QZ").Params.PumpState, 0);
    model.StartWaterPump();
    model.Step();
    EXPECT_EQ(Decode(model, product, "30QZ").Params.PumpState, 1);

    // After fault 13 the heater is locked: StartHeater has no effect, the code stays 13 and the
    // status becomes BlowdownFault.
    model.RaiseFault(13);
    model.Step();
    model.StartHeater();
    model.Step();
    const TDecoded locked = Decode(model, product, "30QZ");
    EXPECT_EQ(locked.Params.ErrorCode, 13);
    EXPECT_EQ(locked.Status, TStatus::BlowdownFault);
    EXPECT_FALSE(model.FlameOn()) << "a locked heater does not start";

    // Removing the lock clears the code to 0 on the next step and returns the heater to StandBy.
    model.RemoveLock();
    model.Step();
    EXPECT_EQ(Decode(model, product, "30QZ").Params.ErrorCode, 0);
    EXPECT_EQ(Decode(model, product, "30QZ").Status, TStatus::StandBy);
}
