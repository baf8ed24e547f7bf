#include "Utilities.h"

#include <bit>
#include <cstring>

namespace {

TBytes LowFourBytes(std::uint32_t AValue) {
    return {static_cast<std::uint8_t>(AValue), static_cast<std::uint8_t>(AValue >> 8),
            static_cast<std::uint8_t>(AValue >> 16), static_cast<std::uint8_t>(AValue >> 24)};
}

std::uint32_t ReadFourBytes(const TBytes& ABytes) {
    if (ABytes.size() < 4)
        throw EShortArray("Four bytes expected, the array holds " + std::to_string(ABytes.size()));
    return std::uint32_t{ABytes[0]} | std::uint32_t{ABytes[1]} << 8 |
           std::uint32_t{ABytes[2]} << 16 | std::uint32_t{ABytes[3]} << 24;
}

// Trims blanks and control characters, as the device tools' text fields are typed by hand.
QString TrimControl(const QString& AText) {
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && AText[first].unicode() <= u' ')
        ++first;
    while (last > first && AText[last - 1].unicode() <= u' ')
        --last;
    return AText.mid(first, last - first);
}

} // namespace

QString TUtils::BytesToString(const TBytes& ABytes, const QString& ASeparator, bool AInHexFormat) {
    QString result;
    for (std::size_t i = 0; i < ABytes.size(); ++i) {
        if (i > 0)
            result += ASeparator;
        result += AInHexFormat ? QStringLiteral("%1").arg(ABytes[i], 2, 16, QChar(u'0')).toUpper()
                               : QString::number(ABytes[i]);
    }
    return result;
}

TBytes TUtils::StringToBytes(const QString& AByteArrayString, QChar ADelimiter, bool AIsHex) {
    TBytes result;
    for (const QString& rawPart : AByteArrayString.split(ADelimiter)) {
        const QString part = TrimControl(rawPart);
        if (part.isEmpty()) {
            result.push_back(0);
            continue;
        }
        bool ok = false;
        const qlonglong value = part.toLongLong(&ok, AIsHex ? 16 : 10);
        if (!ok)
            throw EConvertError("'" + part.toStdString() + "' is not a valid integer value");
        result.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return result;
}

bool TUtils::CompareArrays(const TBytes& AFirstArray, const TBytes& ASecondArray) {
    return AFirstArray == ASecondArray;
}

QString TUtils::BytesToMACAddress(const TBytes& Data) {
    return BytesToString(Data, {}, true);
}

QString TUtils::ArrayToPostgresArray(const std::vector<QVariant>& Data) {
    QString result;
    for (std::size_t i = 0; i < Data.size(); ++i) {
        if (Data[i].isNull())
            continue;
        result += Data[i].toString();
        if (i + 1 < Data.size())
            result += u',';
    }
    return result;
}

TBytes TUtils::FloatToBytes(float AValue) {
    return LowFourBytes(std::bit_cast<std::uint32_t>(AValue));
}

float TUtils::BytesToFloat(const TBytes& ABytes) {
    return std::bit_cast<float>(ReadFourBytes(ABytes));
}

TBytes TUtils::Int64ToBytes(std::int32_t AValue) {
    return LowFourBytes(static_cast<std::uint32_t>(AValue));
}

std::int32_t TUtils::BytesToInt64(const TBytes& ABytes) {
    return static_cast<std::int32_t>(ReadFourBytes(ABytes));
}

TBytes TUtils::UInt64ToBytes(std::uint64_t AValue) {
    return LowFourBytes(static_cast<std::uint32_t>(AValue));
}

std::uint64_t TUtils::BytesToUInt64(const TBytes& ABytes) {
    return ReadFourBytes(ABytes);
}
