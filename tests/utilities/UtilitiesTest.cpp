/*
 * Table tests for TUtils conversions: Russian plural forms, byte arrays to and from text, array
 * comparison, MAC text, Postgres array text, and the four-byte little-endian forms of float and
 * integers. ToHex and Hex from Hex.h write and read bytes as space-separated hex. Readers of the
 * four-byte forms throw EShortArray when given fewer than four bytes.
 */
#include "Utilities.h"
#include "Hex.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RussianCount, TakesTheFormOfItsNumber) {
    // 11 to 14 take the third form whatever their last digit. Otherwise a last digit of 1 takes
    // the first form and 2 to 4 the second, so 21 becomes "строка", 111 "строк" and 1001 "строка".
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 строк"},   {1, "1 строка"},    {2, "2 строки"},   {4, "4 строки"},
        {5, "5 строк"},   {11, "11 строк"},   {12, "12 строк"},  {14, "14 строк"},
        {21, "21 строка"}, {22, "22 строки"}, {111, "111 строк"}, {1001, "1001 строка"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(TUtils::RussianCount(count, "строка", "строки", "строк"), QString::fromUtf8(text))
            << count;
}

TEST(BytesToString, WritesDecimalOrHexWithSeparator) {
    struct Case {
        TBytes bytes;
        QString separator;
        bool hex;
        QString expected;
    };
    // Decimal bytes have no padding, so with no separator {0, 255} runs together as "0255". Hex is
    // written as two upper-case digits per byte.
    const Case cases[] = {
        {{1, 2, 3}, ".", false, "1.2.3"},
        {{22, 1, 4, 9}, ".", false, "22.1.4.9"},
        {{0x0A, 0xFF}, " ", true, "0A FF"},
        {{0, 255}, "", false, "0255"},
        {{}, ".", false, ""},
        {{}, "", true, ""},
        {{7}, ", ", false, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtils::BytesToString(c.bytes, c.separator, c.hex), c.expected)
            << c.expected.toStdString();
}

TEST(StringToBytes, SplitsAtTheDelimiterOnly) {
    struct Case {
        QString text;
        QChar delimiter;
        bool hex;
        TBytes expected;
    };
    // "300" wraps to 300 - 256 = 44, and "-1" becomes 255. Blanks around a part are trimmed, and
    // an empty part reads as 0, so "" gives one zero byte.
    const Case cases[] = {
        {"1,,3", u',', false, {1, 0, 3}}, {"FF;0a", u';', true, {255, 10}},
        {"300", u',', false, {44}},       {" 12 \t, 7\r\n", u',', false, {12, 7}},
        {"", u',', false, {0}},           {"-1", u',', false, {255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtils::StringToBytes(c.text, c.delimiter, c.hex), c.expected)
            << c.text.toStdString();
}

TEST(StringToBytes, RejectsAPartThatIsNoNumber) {
    // Only the delimiter splits, so "1 2" is one part with a blank inside it. 'G' is not a hex
    // digit.
    EXPECT_THROW(TUtils::StringToBytes("1 2", u',', false), EConvertError);
    EXPECT_THROW(TUtils::StringToBytes("1,x", u',', false), EConvertError);
    EXPECT_THROW(TUtils::StringToBytes("G1", u',', true), EConvertError);
}

TEST(CompareArrays, NeedsSameLengthAndBytes) {
    EXPECT_TRUE(TUtils::CompareArrays({}, {}));
    EXPECT_TRUE(TUtils::CompareArrays({1, 2}, {1, 2}));
    EXPECT_FALSE(TUtils::CompareArrays({1, 2}, {1, 2, 3}));
    EXPECT_FALSE(TUtils::CompareArrays({1, 2}, {1, 3}));
}

TEST(BytesToMACAddress, ConcatenatesUpperCaseHex) {
    EXPECT_EQ(TUtils::BytesToMACAddress({0x00, 0x1A, 0x2B}), "001A2B");
    EXPECT_EQ(TUtils::BytesToMACAddress({}), "");
}

TEST(ArrayToPostgresArray, JoinsNonNullElementsWithoutBraces) {
    // Null variants are skipped. The rest are joined with commas, and no braces are added.
    EXPECT_EQ(TUtils::ArrayToPostgresArray({QVariant("a"), QVariant(5), QVariant(1.5)}), "a,5,1.5");
    EXPECT_EQ(TUtils::ArrayToPostgresArray({QVariant("a"), QVariant(), QVariant("b")}), "a,b");
    EXPECT_EQ(TUtils::ArrayToPostgresArray({}), "");
}

TEST(FourByteForms, AreLittleEndian) {
    // Int64ToBytes keeps only the low four bytes, so -2 becomes FE FF FF FF and the upper half of
    // 0x100000001 is dropped. BytesToUInt64 reads the first four bytes and ignores the fifth.
    EXPECT_EQ(ToHex(TUtils::FloatToBytes(1.0f)), "00 00 80 3F");
    EXPECT_EQ(TUtils::BytesToFloat(Hex("00 00 80 3F")), 1.0f);
    EXPECT_EQ(ToHex(TUtils::Int64ToBytes(-2)), "FE FF FF FF");
    EXPECT_EQ(TUtils::BytesToInt64(Hex("FE FF FF FF")), -2);
    EXPECT_EQ(ToHex(TUtils::UInt64ToBytes(0x100000001ULL)), "01 00 00 00");
    EXPECT_EQ(TUtils::BytesToUInt64(Hex("FF FF FF FF 12")), 0xFFFFFFFFULL);
}

TEST(FourByteForms, RoundTripIncludingSpecialFloats) {
    // 1e-40f is below the smallest normal float, so subnormals must survive as well.
    for (const float value : {0.0f, -0.0f, 3.25f, -1e30f, 1e-40f})
        EXPECT_EQ(TUtils::BytesToFloat(TUtils::FloatToBytes(value)), value);
    // NaN never equals itself, so it is checked with isnan.
    EXPECT_TRUE(std::isnan(TUtils::BytesToFloat(TUtils::FloatToBytes(NAN))));
    // Every int32 value, the extremes included, must come back from its four bytes.
    for (const std::int32_t value : {0, 1, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(TUtils::BytesToInt64(TUtils::Int64ToBytes(value)), value);
}

TEST(FourByteForms, ReadersRefuseShortArrays) {
    // Zero, one and three bytes are all too short for each of the three readers.
    for (const TBytes& bytes : {TBytes{}, TBytes{1}, TBytes{1, 2, 3}}) {
        EXPECT_THROW(TUtils::BytesToFloat(bytes), EShortArray);
        EXPECT_THROW(TUtils::BytesToInt64(bytes), EShortArray);
        EXPECT_THROW(TUtils::BytesToUInt64(bytes), EShortArray);
    }
}
