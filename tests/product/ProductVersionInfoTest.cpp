/*
 * Checks how a main version text becomes product details, and which product names count as air
 * heaters. The first test pairs version texts with the value every TProductInfo field must hold.
 * Its rows cover the edges of each third-part range, versions with fewer than four parts, and
 * parts that are not plain decimals. The air-heater tests set a name on a fresh TProtocol3 and
 * read IsAir. The last of them feeds IsAir the very names GetProductInfo returns.
 */
#include "ProductVersionInfo.h"
#include "Protocol3.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// One expected identification: the version text handed to GetProductInfo and the value each field
// of its result must hold.
struct IdentificationCase {
    QString version;
    QString name;
    QString productType;
    QString mcu;
    QString protocol;
    bool errorPacket1;
    bool errorPacket2;
};

// Expected texts shared by the rows below; a row that matches no product expects Unknown in all
// four text fields.
const QString Unknown = QStringLiteral("Неизвестно");
const QString Qz30 = QStringLiteral("30QZ (впрысковый)");
const QString Qz35 = QStringLiteral("35QZ (впрысковый)");
const QString Pic = QStringLiteral("драйверах PIC");
const QString GigaDrivers = QStringLiteral("драйверах GigaDevice");
const QString GigaTransistors = QStringLiteral("транзисторах GigaDevice");
const QString P3 = QStringLiteral("Protocol_3");
const QString P317 = QStringLiteral("Protocol_3_17");

// A row for a version that identifies nothing: every text field Unknown and both packet flags
// false.
IdentificationCase UnknownCase(const char* AVersion) {
    return {QString::fromLatin1(AVersion), Unknown, Unknown, Unknown, Unknown, false, false};
}

} // namespace

// The first part, 22 or 25, picks the product and the third part picks the variant. For 22, third
// parts 1 to 3 give Pic with neither flag, 4 to 7 give GigaDrivers with errorPacket_1, and 14 to
// 22 give GigaTransistors with both flags. The values just outside those ranges (0, 8, 13, 23)
// give Unknown, and so do first parts 21 and 23.
TEST(ProductVersion, NamesTheProductFromTheMainVersion) {
    const IdentificationCase cases[] = {
        {"22.1.2.9.7", "30QZ", Qz30, Pic, P3, false, false},
        {"22.0.1.0", "30QZ", Qz30, Pic, P3, false, false},
        {"22.0.3.0", "30QZ KOVA", Qz30, Pic, P3, false, false},
        {"22.5.4.1", "30QZ", Qz30, GigaDrivers, P3, true, false},
        {"22.5.7.1", "30QZ", Qz30, GigaDrivers, P3, true, false},
        {"22.1.14.3", "30QZ", Qz30, GigaTransistors, P317, true, true},
        {"22.1.22.3", "30QZ", Qz30, GigaTransistors, P317, true, true},
        // Parts are compared as numbers: 14 lies between 14 and 22 although "14" < "2" as text.
        {"22.3.14.0", "30QZ", Qz30, GigaTransistors, P317, true, true},
        {"25.0.1.0", "35QZ", Qz35, Pic, P3, false, false},
        {"25.7.2.200", "35QZ", Qz35, Pic, P3, false, false},
        {"25.0.4.0", "35QZ", Qz35, GigaDrivers, P3, true, false},
        {"25.9.10.255.10.5.24", "35QZ", Qz35, GigaDrivers, P3, true, false},
        {"25.0.17.0", "35QZ", Qz35, GigaTransistors, P317, true, true},
        {"25.0.27.0", "35QZ", Qz35, GigaTransistors, P317, true, true},
        UnknownCase("22.1.0.0"),
        UnknownCase("22.1.8.0"),
        UnknownCase("22.1.13.0"),
        UnknownCase("22.1.23.3"),
        UnknownCase("25.1.3.0"),
        UnknownCase("25.1.11.0"),
        UnknownCase("25.1.16.0"),
        UnknownCase("25.1.28.0"),
        UnknownCase("21.1.1.1"),
        UnknownCase("23.1.5.0"),
        // Fewer than four parts cannot be compared part by part.
        UnknownCase("22.1.4"),
        UnknownCase("22"),
        UnknownCase(""),
        // A part that is not a plain decimal number fails its row.
        UnknownCase("22.1.4a.0"),
        UnknownCase("22.1. 4.0"),
        UnknownCase("x22.1.4.0"),
    };
    // Every field is checked for every row, so an Unknown row also proves that both flags stay
    // false.
    for (const IdentificationCase& c : cases) {
        // The trace carries the version text, so a failing field names the row it came from.
        SCOPED_TRACE(c.version.toStdString());
        const TProductInfo info = TProductVersion::GetProductInfo(c.version);
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.ProductType, c.productType);
        EXPECT_EQ(info.MCU, c.mcu);
        EXPECT_EQ(info.protocol, c.protocol);
        EXPECT_EQ(info.errorPacket_1, c.errorPacket1);
        EXPECT_EQ(info.errorPacket_2, c.errorPacket2);
    }
}

// Only Name is checked: with first part 22 and third part 5, the table above expects the 30QZ
// name.
TEST(ProductVersion, WildcardPartsAreNotCompared) {
    // The second and fourth parts may hold anything, even text.
    EXPECT_EQ(TProductVersion::GetProductInfo(QStringLiteral("22.beta.5.rc1")).Name,
              QStringLiteral("30QZ"));
}

// Matching ignores case and accepts Cyrillic and Latin spellings, including a fragment inside a
// longer word. Latin letters that merely resemble Cyrillic ones do not match, and an empty name is
// not an air heater.
TEST(Protocol3IsAir, KnowsAirHeatersByNameFragmentsInAnyCase) {
    const struct {
        QString name;
        bool air;
    } cases[] = {
        {QStringLiteral("ВЕНТАР 44"), true},
        {QStringLiteral("Вентар-2"), true},
        {QStringLiteral("VENTAR 8"), true},
        {QStringLiteral("Planar Air 2D"), true},
        {QStringLiteral("AIRTRONIC"), true},
        {QStringLiteral("СТРАЖЕЦ"), true},
        {QStringLiteral("Калена 4"), true},
        {QStringLiteral("OB-5"), true},
        {QStringLiteral("ОВ-4"), true}, // Cyrillic capitals
        {QStringLiteral("Tork 3"), true},
        {QStringLiteral("ТОРК"), true},
        {QStringLiteral("Бродец"), true},
        {QStringLiteral("Cobra"), true}, // "ob" inside a word
        {QStringLiteral("30QZ"), false},
        {QStringLiteral("14КХ-10"), false},
        {QStringLiteral("Kivor"), false},
        {QStringLiteral("BEHTAP"), false}, // Latin letters that only look Cyrillic
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new codec for each case, so no name from an earlier case carries over.
        TProtocol3 codec;
        codec.SetProductName(c.name);
        EXPECT_EQ(codec.IsAir(), c.air);
    }
}

// Uses the names GetProductInfo gives for identified versions, and for one version it does not
// identify, so none of them may contain an air-heater fragment.
TEST(Protocol3IsAir, NoIdentifiedProductIsAnAirHeater) {
    for (const char* version : {"22.1.1.0", "22.1.3.0", "22.1.5.0", "22.1.14.0", "25.1.1.0",
                                "25.1.5.0", "25.1.20.0", "1.2.3.4"}) {
        const QString name = TProductVersion::GetProductInfo(QString::fromLatin1(version)).Name;
        SCOPED_TRACE(name.toStdString());
        TProtocol3 codec;
        codec.SetProductName(name);
        EXPECT_FALSE(codec.IsAir());
    }
}
