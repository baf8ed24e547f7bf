// A saved log opened from the charts page or the command line, as raw bytes. Whatever it holds,
// reading it never fails hard, and a log written again from what was read reads back the same.
#include "FuzzCheck.h"
#include "LogReader.h"

#include <QByteArray>
#include <QStringList>

namespace {
// The records and common lines of ALog written the way the program writes a log.
QByteArray Rewrite(const TDeviceLog& ALog) {
    QByteArray bytes("\xEF\xBB\xBF");
    const auto line = [&](const QString& AText) { bytes += AText.toUtf8() + "\r\n"; };
    // As the log writes a comment typed over several lines: "// " before the first line only.
    if (!ALog.Comment.isEmpty())
        for (const QString& part : (QStringLiteral("// ") + ALog.Comment).split(u'\n'))
            line(part);
    line(ALog.Title);
    line(QString());
    for (const auto& [name, value] : ALog.CommonLines)
        line(name + QStringLiteral(": ") + value);
    line(TLogReader::DeviceHeader().join(u';'));
    for (const TDeviceLogRecord& record : ALog.Records) {
        QStringList values;
        for (const QVariant& value : record.LogValues())
            values << value.toString();
        line(values.join(u';'));
    }
    return bytes;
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
    // line; such a log is read, not rewritten.
    const auto oneLine = [](const QString& AText) {
        return !AText.contains(u'\r') && !AText.contains(u'\n');
    };
    // Nor a comment with an empty line in it: the empty line that ends the title would stand
    // inside the comment, and the head of such a log cannot be told apart.
    if (!oneLine(log.Title) || log.Comment.contains(u'\r') ||
        log.Comment.split(u'\n').contains(QString()))
        return 0;
    for (const auto& [name, value] : log.CommonLines)
        if (!oneLine(name) || !oneLine(value))
            return 0;
    const QByteArray once = Rewrite(log);
    const TDeviceLog again = TLogReader::Parse(once);
    Check(!again.Error, "a log written from what was read reads back");
    Check(again.Records.size() == log.Records.size(), "every row reads back");
    Check(Rewrite(again) == once, "a log written again from what was read is the same");
    return 0;
}
