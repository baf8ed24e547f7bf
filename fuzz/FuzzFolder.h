#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The folder a settings target writes its files to, one for the whole run.
//
// Qt keeps what it read of an INI file by the file's name, size and modification time (to the
// millisecond) and reads the file again only when one of them changed. Every file written here
// therefore gets a modification time of its own, so that each input is read from the disk;
// and the names stay the same from input to input, so that Qt's cache does not grow with them.
class TFuzzFolder {
public:
    static QString FilePath(const QString& AName) { return Folder().filePath(AName); }

    // Replaces the file AName with the bytes as they are and returns its path.
    static QString Write(const QString& AName, const std::uint8_t* AData, std::size_t ASize) {
        QFile file(FilePath(AName));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(AData), static_cast<qint64>(ASize)) !=
                static_cast<qint64>(ASize))
            std::abort();
        file.close();
        Touch(file.fileName());
        return file.fileName();
    }

    // Gives the file a modification time that no file of this run had before.
    static void Touch(const QString& APath) {
        static qint64 stamp = QDateTime::currentMSecsSinceEpoch();
        QFile file(APath);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime::fromMSecsSinceEpoch(++stamp),
                              QFileDevice::FileModificationTime))
            std::abort();
    }

    static QString Path() { return Folder().path(); }

private:
    static QTemporaryDir& Folder() {
        static QTemporaryDir folder;
        if (!folder.isValid())
            std::abort();
        return folder;
    }
};
