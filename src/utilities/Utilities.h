#pragma once

#include "Bytes.h"

#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

// Raised by StringToBytes for a part that is not a valid integer.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Raised by the four-byte readers when the array holds fewer than four bytes.
class EShortArray : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Stateless toolbox of byte, text and number conversions shared by the codecs and the UI.
class TUtils {
public:
    TUtils() = delete;

    static QString BytesToString(const TBytes& ABytes, const QString& ASeparator,
                                 bool AInHexFormat = false);
    static TBytes StringToBytes(const QString& AByteArrayString, QChar ADelimiter,
                                bool AIsHex = false);
    static bool CompareArrays(const TBytes& AFirstArray, const TBytes& ASecondArray);
    static QString BytesToMACAddress(const TBytes& Data);
    static QString ArrayToPostgresArray(const std::vector<QVariant>& Data);

    // The four-byte forms are little-endian, whatever the names say.
    static TBytes FloatToBytes(float AValue);
    static float BytesToFloat(const TBytes& ABytes);
    static TBytes Int64ToBytes(std::int32_t AValue);
    static std::int32_t BytesToInt64(const TBytes& ABytes);
    static TBytes UInt64ToBytes(std::uint64_t AValue);
    static std::uint64_t BytesToUInt64(const TBytes& ABytes);
};
