#include "LogNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace LogNames {

namespace {
// The files of the open logs of this process, as absolute clean paths.
QSet<QString>& HeldPaths() {
    static QSet<QString> paths;
    return paths;
}

QString Key(const QString& APath) {
    return QDir::cleanPath(QFileInfo(APath).absoluteFilePath());
}

bool Taken(const QString& APath) {
    return HeldPaths().contains(Key(APath)) || QFileInfo(APath).exists() ||
           QFileInfo(APath).isSymLink();
}
} // namespace

QString Numbered(const QString& AName, int ACopy) {
    if (ACopy < 2)
        return AName;
    const qsizetype dot = AName.lastIndexOf(u'.');
    // A name that is all extension (".txt") or has none gets the number at its end.
    if (dot <= 0)
        return QStringLiteral("%1 (%2)").arg(AName).arg(ACopy);
    return QStringLiteral("%1 (%2)%3").arg(AName.left(dot)).arg(ACopy).arg(AName.mid(dot));
}

QString Unused(const QString& AFolder, const QString& AName) {
    QString path = AFolder + AName;
    for (int copy = 2; Taken(path); ++copy)
        path = AFolder + Numbered(AName, copy);
    return path;
}

std::optional<QString> Reserve(const QString& AFolder, const QString& AName, QString* AError) {
    for (int copy = 1;; ++copy) {
        const QString path = AFolder + Numbered(AName, copy);
        if (Taken(path))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Another process took it just now: the next number.
        if (QFileInfo(path).exists())
            continue;
        if (AError)
            *AError = file.errorString();
        return std::nullopt;
    }
}

bool Held(const QString& APath) {
    return HeldPaths().contains(Key(APath));
}

void Hold(const QString& APath) {
    HeldPaths().insert(Key(APath));
}

void LetGo(const QString& APath) {
    HeldPaths().remove(Key(APath));
}

} // namespace LogNames
