/*
 * Turns log lines into bytes with CR LF endings and writes them out whole, retrying partial
 * writes.
 */
#include "LogLines.h"

namespace LogLines {

QByteArray Encode(const QString& ALine) {
    QByteArray bytes = ALine.toUtf8();
    // CR LF collapses first so it is not doubled: "a\r\nb" becomes "a\nb", then "a\r\nb".
    bytes.replace("\r\n", "\n").replace('\r', '\n').replace("\n", LineEnd);
    return bytes + LineEnd;
}

bool WriteAll(QFileDevice& AFile, const QByteArray& ABytes) {
    for (qsizetype done = 0; done < ABytes.size();) {
        const qint64 written = AFile.write(ABytes.constData() + done, ABytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace LogLines
