/*
 * Loads Qt's Russian qtbase translations from Qt's translation directory and installs them; false
 * when loading or installing fails.
 */
#include "QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallRussianQtTexts(QTranslator& ATranslator) {
    if (!ATranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&ATranslator);
}
