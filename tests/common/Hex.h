/*
 * Converts between byte vectors and the space-separated hex text used for test frames, and joins
 * frames with +.
 */
#pragma once

#include "Bytes.h"

#include <QString>
#include <QStringList>

#include <string>

// Test helpers: frames are written the way they are read off a line analyser, "AA 03 00 ...".
inline TBytes Hex(const char* AText) {
    TBytes bytes;
    // Each part is read as base 16; a part that is not hex reads as 0.
    for (const QString& part : QString::fromLatin1(AText).split(u' ', Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const TBytes& ABytes) {
    std::string text;
    static const char* digits = "0123456789ABCDEF";
    for (const std::uint8_t byte : ABytes) {
        if (!text.empty())
            text += ' ';
        // High nibble first, then low: 0xA5 gives "A5".
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

inline TBytes operator+(TBytes ALeft, const TBytes& ARight) {
    ALeft.insert(ALeft.end(), ARight.begin(), ARight.end());
    return ALeft;
}
