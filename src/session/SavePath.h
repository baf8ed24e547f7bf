#pragma once

#include <QString>

// The path rules of saving a recording, shared by the recording and the save dialog. A folder
// may be written with either delimiter; a path that ends with one names a folder.
namespace SavePath {

bool IsDelimiter(QChar AChar);
// The folder part of a path, delimiter included; empty when the path names no folder.
QString FolderOf(const QString& APath);
QString FileNameOf(const QString& APath);
QString WithDelimiter(const QString& AFolder);
// "Logs/" in the user's documents folder.
QString DocumentsLogsFolder();
// A typed path as it is saved: one that ends with a delimiter names a folder (the log's own name
// is added when saving); a file name without an extension gets ".txt".
QString Resolved(const QString& APath);
// "log_YYYY-MM-DD_hh-mm-ss.txt" for the present moment.
QString NewLogFileName();

} // namespace SavePath
