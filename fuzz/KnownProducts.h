#pragma once

#include "FuzzInput.h"
#include "Utilities.h"

#include <QString>
#include <QStringList>

// Product names as identification and the layout choice know them: every name of the version
// table, and names that hold each fragment the liquid and air layout choices look for.
inline const QStringList& KnownProductNames() {
    static const QStringList names{
        QString(),
        QStringLiteral("30QZ"),
        QStringLiteral("30QZ KOVA"),
        QStringLiteral("35QZ"),
        QStringLiteral("Неизвестно"),
        QStringLiteral("14КХ-10"),
        QStringLiteral("14KX-10"),
        QStringLiteral("14КХ-Mini"),
        QStringLiteral("14kx-mini"),
        QStringLiteral("Kivor"),
        QStringLiteral("Ventar 2N"),
        QStringLiteral("Вентар 2П"),
        QStringLiteral("Ventar 2R"),
        QStringLiteral("ВЕНТАР 2Г"),
        QStringLiteral("Ventar 8"),
        QStringLiteral("Ventar 9"),
        QStringLiteral("ВЕНТАР 44"),
        QStringLiteral("Ventar 44-8"),
        QStringLiteral("Ventar 4"),
        QStringLiteral("Ventar 3"),
        QStringLiteral("Air"),
        QStringLiteral("Стражец"),
        QStringLiteral("Калена"),
        QStringLiteral("Tork"),
        QStringLiteral("Бродец"),
        QStringLiteral("OB"),
    };
    return names;
}

// Main versions from every row of the identification table, its gaps and the layout choices.
inline const QStringList& KnownMainVersions() {
    static const QStringList versions{
        QString(),
        QStringLiteral("21.1.1.1"),
        QStringLiteral("21.4.3.0"),
        QStringLiteral("22.1.1.1"),
        QStringLiteral("22.1.2.9.7"),
        QStringLiteral("22.0.3.0"),
        QStringLiteral("22.5.7.1"),
        QStringLiteral("22.1.8.0"),
        QStringLiteral("22.1.14.3"),
        QStringLiteral("22.1.22.3"),
        QStringLiteral("22.1.23.3"),
        QStringLiteral("25.1.1.1"),
        QStringLiteral("25.1.3.0"),
        QStringLiteral("25.9.10.255.10.5.24"),
        QStringLiteral("25.0.17.0"),
        QStringLiteral("8.1.2.3"),
    };
    return versions;
}

inline const QStringList& KnownSubVersions() {
    static const QStringList versions{QString(), QStringLiteral("1.0.2.3"),
                                      QStringLiteral("1.0.2.3.4")};
    return versions;
}

// A version the input picks from AKnown, or, past the end of the list, one made of up to eight
// input bytes as the program writes a version the device sent.
inline QString PickVersion(TFuzzInput& AInput, const QStringList& AKnown) {
    const std::size_t choice = AInput.Byte();
    if (choice < static_cast<std::size_t>(AKnown.size()))
        return AKnown[static_cast<qsizetype>(choice)];
    return TUtils::BytesToString(AInput.Take(choice % 9), QStringLiteral("."));
}
