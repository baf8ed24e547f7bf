// A saved log opened from the charts page or the command line, as raw bytes. Whatever it holds,
// reading it never fails hard, and what was read, recorded again through the program's own log
// (TLogging, as a session records it) and saved, reads back the same.
#include "FuzzCheck.h"
#include "LogReader.h"
#include "Logging.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// A folder of its own for the saved files and the log's settings file.
const QTemporaryDir& Folder() {
    static const QTemporaryDir folder;
    static const bool ready = [] {
        Check(folder.isValid(), "a temporary folder for the saved logs");
        TLogging::SetDefaultAppPathForTests(folder.path());
        return true;
    }();
    (void)ready;
    return folder;
}

// ALog recorded in a memory log the way a session records one, saved to a file and that file's
// bytes.
QByteArray Record(const TDeviceLog& ALog) {
    // The log takes its title from the program's name.
    QCoreApplication::setApplicationName(ALog.Title);
    std::unique_ptr<TLogging> log = TLogging::CreateMemoryOnly(115, 1);
    log->SetRememberLastPath(false);
    log->SetComment(ALog.Comment);
    QStringList names;
    for (const auto& line : ALog.CommonLines)
        names << line.first;
    log->SetCommonParameters(names);
    for (const auto& [name, value] : ALog.CommonLines)
        log->WriteParameterCommon(name, value);
    log->SetHeader(TLogReader::DeviceHeader());
    for (const TDeviceLogRecord& record : ALog.Records)
        log->WriteParameters(record.LogValues());
    const QString path = Folder().filePath(QStringLiteral("saved.txt"));
    Check(log->SaveToFile(path), "a recorded log is saved");
    QFile file(path);
    Check(file.open(QIODevice::ReadOnly), "a saved log can be opened");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    const TDeviceLog log =
        TLogReader::Parse(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    if (log.Error) {
        Check(!log.Error->Text().isEmpty(), "a fault says what it is");
        return 0;
    }
    // A title or a common line that holds a line break of its own cannot be written back as one
    // line; such a log is read, not recorded again. Nor one without a title: the log names a
    // program without a name "Undefined".
    const auto oneLine = [](const QString& AText) {
        return !AText.contains(u'\r') && !AText.contains(u'\n');
    };
    // Nor a comment with an empty line in it: the empty line that ends the title would stand
    // inside the comment, and the head of such a log cannot be told apart.
    if (log.Title.isEmpty() || !oneLine(log.Title) || log.Comment.contains(u'\r') ||
        log.Comment.split(u'\n').contains(QString()))
        return 0;
    for (const auto& [name, value] : log.CommonLines)
        if (!oneLine(name) || !oneLine(value))
            return 0;

    const QByteArray once = Record(log);
    const TDeviceLog again = TLogReader::Parse(once);
    Check(!again.Error, "a recorded log reads back");
    Check(again.Title == log.Title, "the title reads back");
    Check(again.Comment == log.Comment, "the comment reads back");
    Check(again.CommonLines == log.CommonLines, "the common lines read back in their order");
    Check(again.Records.size() == log.Records.size(), "every row reads back");
    // The voltage is recorded with one decimal: from the second time on, rows read back exactly.
    const QByteArray twice = Record(again);
    Check(twice == once, "a log recorded again from what was read is the same");
    Check(TLogReader::Parse(twice).Records == again.Records, "the rows read back as recorded");
    return 0;
}
