/*
 * Tests how a serial number is split and how assembly codes are converted. GetAssembly and GetID
 * split a serial into everything before its last seven characters and those seven. A two-character
 * assembly in QR short form becomes the three-digit normal form, and NormAssemblyToQRAssembly
 * converts back. FormatProductID pads IDs with zeros. Malformed assemblies raise EAssemblyError,
 * whose messages must equal the constants below, or EConvertError.
 */
#include "Utilities.h"

#include <gtest/gtest.h>

namespace {

// The exact message text that EAssemblyError must carry when a letter has no digit after it.
const QString MissingDigit = QStringLiteral("Отсутствует цифра в конце сборки");
// The exact message text that EAssemblyError must carry when a normal assembly is not three
// characters long.
const QString WrongLength = QStringLiteral("Длинна сборки должна равняться 3");

// Runs AAction and returns the message of the assembly error it raises, or an empty text.
template <typename TAction> QString AssemblyErrorOf(TAction AAction) {
    // Only EAssemblyError is caught. Any other exception escapes and fails the test, and an empty
    // result means nothing was thrown.
    try {
        AAction();
    } catch (const EAssemblyError& error) {
        // what() read as UTF-8 must give the same text as Message().
        EXPECT_EQ(QString::fromUtf8(error.what()), error.Message());
        return error.Message();
    }
    return {};
}

} // namespace

TEST(SerialNumber, SplitsIntoAssemblyAndSevenCharacterID) {
    struct Case {
        QString serial;
        QString assembly;
        QString id;
    };
    // "B51234567" keeps its last seven characters as the ID. The rest, "B5", gives 'B' (66) minus
    // 55 = 11, followed by '5', so "115". In the same way, 'b' (98) gives 43, so "435". A serial
    // of seven characters or fewer is entirely ID.
    const Case cases[] = {
        {"B51234567", "115", "1234567"},  // short (QR) assembly
        {"1151234567", "115", "1234567"}, // normal assembly
        {"b51234567", "435", "1234567"},  // lower-case letters count from 42
        {"151234567", "15", "1234567"},   // two characters that are no QR form stay as they are
        {"AB11234567", "AB1", "1234567"}, // only a two-character assembly is converted
        {"12345671234567", "1234567", "1234567"},
        {"1234567", "", "1234567"},
        {"12345", "", "12345"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TUtils::GetAssembly(c.serial), c.assembly) << c.serial.toStdString();
        EXPECT_EQ(TUtils::GetID(c.serial), c.id) << c.serial.toStdString();
    }
}

TEST(SerialNumber, AssemblyWithALetterButNoDigitIsRefused) {
    // GetAssembly raises the same error as the QR conversion it relies on.
    EXPECT_EQ(AssemblyErrorOf([] { TUtils::GetAssembly("BX1234567"); }), MissingDigit);
}

TEST(SerialNumber, FormatProductIDPadsWithZerosToSeven) {
    // IDs already seven characters or longer pass unchanged.
    const std::pair<QString, QString> cases[] = {
        {"42", "0000042"},
        {"", "0000000"},
        {"1234567", "1234567"},
        {"123456789", "123456789"},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(TUtils::FormatProductID(id), expected) << id.toStdString();
}

TEST(QRAssembly, LetterBecomesItsCodeLess55FollowedByTheDigit) {
    // 'Z' (90) gives 35 and 'z' (122) gives 67. '@', '[', '`' and '{' sit just outside the two
    // ASCII letter ranges, and a Cyrillic letter does not count.
    const std::pair<QString, QString> cases[] = {
        {"B5", "115"},
        {"A0", "100"},
        {"Z9", "359"},
        {"a1", "421"},
        {"z0", "670"},
        // no letter first: no short form
        {"15", ""},
        {"@5", ""},
        {"[5", ""},
        {"`5", ""},
        {"{5", ""},
        {"Й5", ""},
        {"", ""},
    };
    for (const auto& [qr, expected] : cases)
        EXPECT_EQ(TUtils::QRAssemblyToNormAssembly(qr), expected) << qr.toStdString();
}

TEST(QRAssembly, LetterWithoutADigitIsRefused) {
    // '/' and ':' lie just before and after '0' to '9'. A lone letter has no digit at all, and a
    // digit from another script is refused too.
    for (const QString qr : {"BX", "B/", "B:", "B", "B٣"})
        EXPECT_EQ(AssemblyErrorOf([&] { TUtils::QRAssemblyToNormAssembly(qr); }), MissingDigit)
            << qr.toStdString();
}

TEST(QRAssembly, NormalAssemblyBecomesShortForm) {
    const std::pair<QString, QString> cases[] = {
        {"115", "B5"}, {"100", "A0"}, {"359", "Z9"}, {"421", "a1"}, {"670", "z0"},
    };
    for (const auto& [normal, qr] : cases) {
        // Each pair must convert both ways, so the two conversions invert each other on these
        // values.
        EXPECT_EQ(TUtils::NormAssemblyToQRAssembly(normal), qr) << normal.toStdString();
        EXPECT_EQ(TUtils::QRAssemblyToNormAssembly(qr), normal) << qr.toStdString();
    }
}

TEST(QRAssembly, NormalAssemblyMustHaveThreeCharacters) {
    // "B5" is refused even though it is a valid short form, because only the length is checked
    // here.
    for (const QString normal : {"", "11", "1151", "B5"})
        EXPECT_EQ(AssemblyErrorOf([&] { TUtils::NormAssemblyToQRAssembly(normal); }), WrongLength)
            << normal.toStdString();
}

TEST(QRAssembly, NormalAssemblyNeedsANumberFirst) {
    // These pass the length check but fail as a number, and the failure is EConvertError rather
    // than EAssemblyError.
    for (const QString normal : {"X15", "1X5", "..5"})
        EXPECT_THROW(TUtils::NormAssemblyToQRAssembly(normal), EConvertError)
            << normal.toStdString();
}
