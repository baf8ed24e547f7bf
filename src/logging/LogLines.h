#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// How the lines of a log file are written: UTF-8 after a byte order mark, each ended by CR LF.
namespace LogLines {

inline const QByteArray ByteOrderMark("\xEF\xBB\xBF");
inline const QByteArray LineEnd("\r\n");

// A line that holds a break of its own (a comment typed over several lines) has every LF, CR or
// CR LF in it written as CR LF, so that every line of the file ends with CR LF.
QByteArray Encode(const QString& ALine);

// Writes every byte of ABytes to an unbuffered file. The system may take only a part of a write,
// which comes back without a reason, so the rest is offered again until it is taken or refused
// outright, with the reason (a full disk, a file too large).
bool WriteAll(QFileDevice& AFile, const QByteArray& ABytes);

} // namespace LogLines
