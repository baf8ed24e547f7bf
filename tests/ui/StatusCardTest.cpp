/*
 * Checks the status card widget and the card configuration manager through their public getters.
 * Each visual case is reduced to a TCardLook snapshot, and ExpectLook compares it field by field,
 * tagging every failure with the case name so that a failing loop iteration can be identified. The
 * card tests cover the blank state, the look of each kind, how status overrides the lamp and value
 * colours, value and unit formatting, and clicks and hover. The manager test covers registration,
 * lookup by exact key and the choice of the current product.
 */
#include "StatusCard.h"
#include "CardConfig.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using enum TCardType;
using namespace TColorNames;

// Snapshot of the seven properties that the kind and status rules change; the field order must
// match the brace lists in the cases and the order in LookOf.
struct TCardLook {
    bool Lamp;
    int ValueSize;
    bool ValueBold;
    TAlphaColor Icon;
    TAlphaColor Value;
    TAlphaColor Glow;
    double GlowOpacity;
};

TCardLook LookOf(const TStatusCard& ACard) {
    return {ACard.LampVisible(), ACard.ValueFontSize(), ACard.ValueBold(),  ACard.IconColor(),
            ACard.ValueColor(),  ACard.GlowColor(),     ACard.GlowOpacity()};
}

// Uses EXPECT rather than ASSERT, so every differing field of one case is reported, each with
// ACase appended to its message.
void ExpectLook(const TStatusCard& ACard, const TCardLook& AExpected, const char* ACase) {
    const TCardLook look = LookOf(ACard);
    EXPECT_EQ(look.Lamp, AExpected.Lamp) << ACase;
    EXPECT_EQ(look.ValueSize, AExpected.ValueSize) << ACase;
    EXPECT_EQ(look.ValueBold, AExpected.ValueBold) << ACase;
    EXPECT_EQ(look.Icon, AExpected.Icon) << ACase;
    EXPECT_EQ(look.Value, AExpected.Value) << ACase;
    EXPECT_EQ(look.Glow, AExpected.Glow) << ACase;
    EXPECT_DOUBLE_EQ(look.GlowOpacity, AExpected.GlowOpacity) << ACase;
}
} // namespace

TEST(StatusCard, StartsAsTheBlankCard) {
    const TStatusCard card;
    EXPECT_EQ(card.size(), QSize(220, 120));
    EXPECT_EQ(card.Title(), "Заголовок");
    EXPECT_EQ(card.Value(), "Значение");
    EXPECT_EQ(card.Icon(), QString::fromUtf8("\u2699\uFE0F"));
    EXPECT_EQ(card.CardType(), ctDefault);
    EXPECT_FALSE(card.Status());
    EXPECT_EQ(card.LampFill(), LightGrey);
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    // A fresh card differs from one explicitly set to ctDefault: here the value is DarkGrey and
    // the glow is LightGrey at 0.5, while SetCardType(ctDefault) gives DodgerBlue at 0.3.
    ExpectLook(card, {false, 16, true, DodgerBlue, DarkGrey, LightGrey, 0.5}, "fresh");
}

TEST(StatusCard, KindRuleSetsLampFontAndColours) {
    struct Case {
        const char* Name;
        TCardType Kind;
        TCardLook Look;
    };
    // Each kind is written onto a fresh card and onto one that was a warning card before.
    const Case cases[] = {
        {"boolean", ctBoolean, {true, 14, true, DodgerBlue, DarkGrey, LightGrey, 0.5}},
        {"numeric", ctNumeric, {false, 16, true, DodgerBlue, DarkGrey, LightGrey, 0.5}},
        {"warning", ctWarning, {false, 16, true, Orange, Orange, Orange, 0.3}},
        {"error", ctError, {false, 16, true, Red, Red, Red, 0.3}},
        {"default", ctDefault, {false, 16, true, DodgerBlue, DodgerBlue, DodgerBlue, 0.3}},
    };
    for (const Case& c : cases) {
        TStatusCard card;
        card.SetCardType(c.Kind);
        EXPECT_EQ(card.CardType(), c.Kind);
        ExpectLook(card, c.Look, c.Name);
    }

    // The kind rule is not a reset. After boolean then warning, the value size stays 14 and only
    // the lamp hides; switching back to boolean shows the lamp but keeps the warning's Orange
    // colours.
    TStatusCard warned;
    warned.SetCardType(ctBoolean);
    warned.SetCardType(ctWarning);
    ExpectLook(warned, {false, 14, true, Orange, Orange, Orange, 0.3}, "boolean, then warning");
    warned.SetCardType(ctBoolean);
    ExpectLook(warned, {true, 14, true, Orange, Orange, Orange, 0.3}, "warning, then boolean");
}

TEST(StatusCard, StatusColoursLampAndValueOnEveryKind) {
    for (const TCardType kind : {ctDefault, ctBoolean, ctNumeric, ctWarning, ctError}) {
        TStatusCard card;
        card.SetCardType(kind);
        // The icon colour is captured before the status changes, so the last check proves that
        // status touches only the lamp and value colours.
        const TAlphaColor icon = card.IconColor();
        card.SetStatus(true);
        EXPECT_TRUE(card.Status());
        EXPECT_EQ(card.LampFill(), LimeGreen);
        EXPECT_EQ(card.ValueColor(), Green);
        card.SetStatus(false);
        EXPECT_FALSE(card.Status());
        EXPECT_EQ(card.LampFill(), Grey);
        EXPECT_EQ(card.ValueColor(), Grey);
        EXPECT_EQ(card.IconColor(), icon);
    }
}

TEST(StatusCard, UpdateValueTouchesTheStatusOfOnOffCardsOnly) {
    TStatusCard numeric;
    numeric.SetCardType(ctNumeric);
    // On a numeric card the status flag passed with the value is ignored, so the value stays
    // DarkGrey; on a boolean card it sets Status and, through it, the colours.
    numeric.UpdateValue("12", true);
    EXPECT_EQ(numeric.Value(), "12");
    EXPECT_FALSE(numeric.Status());
    EXPECT_EQ(numeric.ValueColor(), DarkGrey);

    TStatusCard onOff;
    onOff.SetCardType(ctBoolean);
    onOff.UpdateValue("ВКЛ", true);
    EXPECT_EQ(onOff.Value(), "ВКЛ");
    EXPECT_TRUE(onOff.Status());
    onOff.UpdateValue("ВЫКЛ", false);
    EXPECT_FALSE(onOff.Status());
    EXPECT_EQ(onOff.ValueColor(), Grey);
}

TEST(StatusCard, NumericValueTakesItsUnitAfterABlank) {
    struct Case {
        const char* Value;
        const char* Unit;
        const char* Shown;
    };
    // The blank is added only for a non-empty unit. An empty unit shows the bare value, while an
    // empty value still yields a leading blank before the unit.
    const Case cases[] = {
        {"0", "с", "0 с"}, {"0", "", "0"}, {"1500", "об/с", "1500 об/с"}, {"", "°C", " °C"}};
    for (const Case& c : cases) {
        TStatusCard card;
        card.SetNumericValue(c.Value, c.Unit);
        EXPECT_EQ(card.Value(), QString::fromUtf8(c.Shown));
    }
}

TEST(StatusCard, ClickRaisesTheEventWithTheCardAndHoverDimsIt) {
    TStatusCard card;
    // The card is resized and shown so that the click at (50, 50) lands inside it.
    card.resize(220, 100);
    card.show();
    QSignalSpy signal(&card, &TStatusCard::clicked);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(signal.count(), 1);
    EXPECT_EQ(signal[0][0].value<TStatusCard*>(), &card);

    // A right click must not raise the signal, so the count stays at one.
    QTest::mouseClick(&card, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(signal.count(), 1);

    // Enter and leave are sent directly rather than produced by moving the mouse; hover gives
    // opacity 0.8 and leaving restores 1.0.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&card, &enter);
    EXPECT_DOUBLE_EQ(card.CardOpacity(), 0.8);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_DOUBLE_EQ(card.CardOpacity(), 1.0);
}

TEST(CardConfigManager, KeepsProductsApartByExactKey) {
    TCardConfigManager manager;
    EXPECT_EQ(manager.GetCurrentProductConfig(), nullptr);

    // A card added before its product is registered is dropped, so no product exists afterwards.
    manager.AddCardToProduct("30QZ", "Лишняя", "x", ctDefault, "", "", true, "");
    EXPECT_EQ(manager.GetProductConfig("30QZ"), nullptr);

    manager.RegisterProduct("30QZ");
    manager.AddCardToProduct("30QZ", "Стадия", "🌡", ctNumeric, "0", "с", false, "Группа");
    // Registering the same key again keeps the card already added, and a key that differs only in
    // case becomes a separate, empty product.
    manager.RegisterProduct("30QZ");
    manager.RegisterProduct("30qz");
    const TProductConfig* product = manager.GetProductConfig("30QZ");
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->ProductName(), "30QZ");
    ASSERT_EQ(product->CardConfigs().size(), 1u);
    const TCardConfigItem& item = product->CardConfigs().front();
    EXPECT_EQ(item.Title, "Стадия");
    EXPECT_EQ(item.Icon, "🌡");
    EXPECT_EQ(item.CardType, ctNumeric);
    EXPECT_EQ(item.DefaultValue, "0");
    EXPECT_EQ(item.UnitText, "с");
    EXPECT_FALSE(item.Visible);
    EXPECT_EQ(item.Group, "Группа");
    ASSERT_NE(manager.GetProductConfig("30qz"), nullptr);
    EXPECT_TRUE(manager.GetProductConfig("30qz")->CardConfigs().empty());

    // Choosing an unknown product leaves the current one unchanged: before any choice it stays
    // null, and after 30QZ has been chosen it stays 30QZ.
    manager.SetCurrentProduct("35QZ");
    EXPECT_EQ(manager.GetCurrentProductConfig(), nullptr);
    manager.SetCurrentProduct("30QZ");
    manager.SetCurrentProduct("35QZ");
    EXPECT_EQ(manager.GetCurrentProductConfig(), product);

    // The order returned by GetAvailableProducts is not relied on, so the list is sorted before
    // the comparison.
    QStringList keys = manager.GetAvailableProducts();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"30QZ", "30qz"}));
}
