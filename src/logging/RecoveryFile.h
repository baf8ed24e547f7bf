#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// A copy of a recording kept on disk while the recording lives only in memory, so that a crash,
// a killed process or a flat battery loses nothing: the same lines as the log the engineer would
// save, complete on disk after every line. Removed once the engineer saves or ends the
// recording; left over otherwise, for the next start to offer. Owned by whoever records.
class TRecoveryFile {
public:
    // Where recovery files live; an empty folder restores the program's data folder. Returns the
    // folder it replaces.
    static QString SetFolder(QString AFolder);
    static QString Folder();
    // The recovery files left over, oldest first.
    static QStringList Leftovers();

    TRecoveryFile() = default;
    ~TRecoveryFile();

    TRecoveryFile(const TRecoveryFile&) = delete;
    TRecoveryFile& operator=(const TRecoveryFile&) = delete;

    // Starts a new file named after the recording, with its comment line when there is one.
    // False, with the reason in Error(), when it cannot be made.
    bool Begin(const QString& ARecordingName, const QString& AComment);
    // Writes the lines and pushes them to the disk. False, with the reason, when that failed:
    // the file is then closed and left as it was before the call.
    bool Append(const QStringList& ALines);
    // Closes and removes the file: the recording was saved or ended by the engineer.
    void Discard();

    bool IsOpen() const { return FFile && FFile->isOpen(); }
    QString FileName() const { return FFile ? FFile->fileName() : QString(); }
    QString Error() const { return FError; }

private:
    bool Fail(const QString& AReason);

    std::unique_ptr<QFile> FFile;
    QString FError;
};
