/*
 * Checks SessionRecord in two ways. The first test covers how the product's two quirk flags turn
 * raw state fields into derived economy, engine and heating-element states. The second checks that
 * a log row holds its raw numbers in the order of the header.
 */
#include "SessionRecord.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {
// Builds a product whose two quirk flags are the only inputs that vary; the name stays fixed.
TProductInfo Quirks(bool AInverted, bool AElementEnable) {
    TProductInfo product;
    product.Name = "30QZ";
    product.errorPacket_1 = AInverted;
    product.errorPacket_2 = AElementEnable;
    return product;
}
} // namespace

TEST(SessionRecord, ProductQuirksDecideTheDerivedStates) {
    struct Case {
        bool Inverted, ElementEnable;
        int Economy, Engine, ElementOn, ElementEnableF;
        SessionRecord::TDerivedStates Expected;
    };
    // Without the inverted quirk, raw economy and engine pass through, so 5 and 7 stay 5 and 7.
    // With it, economy 1 becomes 0 while 0 or 2 become 1, and engine 0 becomes 1 while 1, 3 or -1
    // become 0. The heating element follows ElementOn unless the element-enable quirk is set; then
    // it follows ElementEnableF.
    const Case cases[] = {
        {false, false, 1, 0, 1, 0, {1, 0, 1}}, {true, false, 0, 1, 1, 0, {1, 0, 1}},
        {true, false, 2, 3, 0, 1, {1, 0, 0}},  {true, false, 1, -1, 0, 0, {0, 0, 0}},
        {true, true, 1, 0, 0, 1, {0, 1, 1}},   {false, true, 5, 7, 1, 0, {5, 7, 0}},
    };
    for (const Case& c : cases) {
        TParams params;
        params.HeaterEconomyState_F = c.Economy;
        params.HeaterEngineStarted_F = c.Engine;
        params.ElementOn = c.ElementOn;
        params.ElementEnableF = c.ElementEnableF;
        const auto states =
            SessionRecord::DeriveStates(params, Quirks(c.Inverted, c.ElementEnable));
        EXPECT_EQ(states.Economy, c.Expected.Economy);
        EXPECT_EQ(states.Engine, c.Expected.Engine);
        EXPECT_EQ(states.HeatingElement, c.Expected.HeatingElement);
    }
}

TEST(SessionRecord, RowHoldsTheRawNumbersInHeaderOrder) {
    // The row is compared as text, so the default locale is switched to C to fix the decimal
    // point. It is restored at the end for later tests. Voltage 24.05 then prints as "24.1".
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    TParams p;
    p.Stage = 2, p.Mode = 1, p.WorkOperationTime = 12, p.ModeOperationTime = 7;
    p.KeyHeaterState_F = 1, p.KeyPumpState = 0, p.FanSpeedSetPoint = 45, p.FanSpeed = -1;
    p.SparkPlugPercentage = 30, p.FuelValveState = 2, p.PumpState = 1;
    p.FlameTemperature = 512, p.LiquidTemperature = -5, p.OverheatTemperature = -127;
    p.PlateTemperature = 31, p.Voltage = 24.05, p.FlameExistsF = 2, p.ErrorCode = 13;
    const QVariantList row = SessionRecord::Row("30QZ", p, {1, 0, 1});
    // Every header column needs a value; a size mismatch stops the test before the join.
    ASSERT_EQ(row.size(), SessionRecord::Header().size());
    QStringList texts;
    for (const QVariant& value : row)
        texts << value.toString();
    EXPECT_EQ(texts.join(';'),
              "Розжиг №1;2;1;12;7;1;0;1;0;45;-1;30;2;1;1;512;-5;-127;31;24.1;2;13");
    QLocale::setDefault(before);
}
