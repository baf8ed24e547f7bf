/*
 * Keeps recovery files in one folder: the override set through SetFolder, or a "recovery" folder
 * in the machine's local application data. Begin opens a fresh file there under a unique name and
 * writes a header of byte order mark and optional comment line. Append adds encoded lines and
 * forces them to disk. When either step fails, the bytes just added are removed: the whole new
 * file in Begin, only that call's lines in Append. Fail records the reason and closes the file, so
 * IsOpen() turns false and later Append calls return false until Begin is called again.
 */
#include "RecoveryFile.h"

#include "LogLines.h"
#include "LogNames.h"
#include "Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The function-local static is created on first use and shared by every TRecoveryFile; it stays
// empty until SetFolder stores a folder.
QString& FolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString TRecoveryFile::SetFolder(QString AFolder) {
    return std::exchange(FolderOverride(), std::move(AFolder));
}

QString TRecoveryFile::Folder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    // The machine's own data, never roamed (%LOCALAPPDATA% on Windows).
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

QStringList TRecoveryFile::Leftovers() {
    QStringList files;
    // QDir::Time sorts newest first and QDir::Reversed turns that round, giving oldest first; only
    // readable "*.txt" files are listed.
    const QFileInfoList entries = QDir(Folder()).entryInfoList(
        {QStringLiteral("*.txt")}, QDir::Files | QDir::Readable, QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries)
        files << entry.absoluteFilePath();
    return files;
}

TRecoveryFile::~TRecoveryFile() = default;

bool TRecoveryFile::Begin(const QString& ARecordingName, const QString& AComment) {
    // Any file from an earlier Begin is closed by dropping its QFile but stays on disk, as a
    // leftover for the next start.
    FFile.reset();
    FError.clear();
    const QDir folder(Folder());
    // mkpath(".") makes the folder and its parents, and also succeeds when the folder already
    // exists.
    if (!folder.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("Cannot create folder ") + folder.path());

    // A name already taken (two recordings in one second) gets a number.
    QString reason;
    const std::optional<QString> path = LogNames::Reserve(
        folder.path() + u'/', QFileInfo(ARecordingName).completeBaseName() + QStringLiteral(".txt"),
        &reason);
    if (!path)
        return Fail(reason);
    FFile = std::make_unique<QFile>(*path);
    // Unbuffered so every write goes straight to the device before the sync that follows it.
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(FFile->errorString());
    QByteArray head = LogLines::ByteOrderMark;
    if (!AComment.isEmpty())
        head += LogLines::Encode(QStringLiteral("// ") + AComment);
    // A file whose header did not reach the disk is deleted, so no leftover lacks its byte order
    // mark.
    if (!LogLines::WriteAll(*FFile, head) || !Platform::SyncToDisk(*FFile)) {
        const QString reason = FFile->errorString();
        FFile->remove();
        return Fail(reason);
    }
    return true;
}

bool TRecoveryFile::Append(const QStringList& ALines) {
    if (!IsOpen())
        return false;
    QByteArray bytes;
    for (const QString& line : ALines)
        bytes += LogLines::Encode(line);
    // The position before writing is kept so a failed write can be cut back to the last whole
    // line.
    const qint64 before = FFile->pos();
    if (LogLines::WriteAll(*FFile, bytes) && Platform::SyncToDisk(*FFile))
        return true;
    // Only whole lines stay in the file.
    const QString reason = FFile->errorString();
    // Truncating to the saved position drops any part-written line; lines from earlier calls stay.
    FFile->resize(before);
    FFile->close();
    return Fail(reason);
}

void TRecoveryFile::Discard() {
    if (!FFile)
        return;
    FFile->close();
    // The file is closed before it is removed.
    FFile->remove();
    FFile.reset();
}

bool TRecoveryFile::Fail(const QString& AReason) {
    // An empty reason becomes "Unknown error", so Error() is never empty after a failure.
    FError = AReason.isEmpty() ? QStringLiteral("Unknown error") : AReason;
    if (FFile && FFile->isOpen())
        FFile->close();
    return false;
}
