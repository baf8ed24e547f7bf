/*
 * Splits and completes the paths a recording is saved to, treating both '/' and the platform
 * separator as delimiters. FolderOf and FileNameOf both split at the last delimiter. Resolved
 * decides whether ".txt" is appended.
 */
#include "SavePath.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

namespace SavePath {

bool IsDelimiter(QChar AChar) {
    return AChar == u'/' || AChar == QDir::separator();
}

namespace {
// Gives -1 when there is no delimiter. FolderOf then takes left(0), an empty string, and
// FileNameOf takes mid(0), the whole path.
qsizetype LastDelimiter(const QString& APath) {
    for (qsizetype i = APath.size() - 1; i >= 0; --i)
        if (IsDelimiter(APath[i]))
            return i;
    return -1;
}
} // namespace

QString FolderOf(const QString& APath) {
    return APath.left(LastDelimiter(APath) + 1);
}

QString FileNameOf(const QString& APath) {
    return APath.mid(LastDelimiter(APath) + 1);
}

QString WithDelimiter(const QString& AFolder) {
    return !AFolder.isEmpty() && IsDelimiter(AFolder.back()) ? AFolder : AFolder + u'/';
}

QString DocumentsLogsFolder() {
    return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
           QStringLiteral("Logs/");
}

QString Resolved(const QString& APath) {
    // Only the file-name part is checked for a dot. "a/b.log" and "a/" stay as they are, "a/b"
    // becomes "a/b.txt", and "v1.2/run" becomes "v1.2/run.txt".
    if (APath.isEmpty() || IsDelimiter(APath.back()) || FileNameOf(APath).contains(u'.'))
        return APath;
    return APath + QStringLiteral(".txt");
}

QString NewLogFileName() {
    return QStringLiteral("log_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".txt");
}

} // namespace SavePath
