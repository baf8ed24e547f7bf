#pragma once

#include <QString>

#include <optional>

// Log file names that are never reused: when the name a new log would get is taken, on disk or by
// an open log of this process, " (2)", " (3)", … go before the extension.
namespace LogNames {

// "NAME (ACopy).EXT" for "NAME.EXT"; the name itself for the first copy.
QString Numbered(const QString& AName, int ACopy);
// AFolder (ending with a delimiter, or empty for the current folder) joined with the first of
// AName, AName (2), … that no file and no open log of this process holds.
QString Unused(const QString& AFolder, const QString& AName);
// Creates the first unused one as an empty file of its own, so that no other process can take the
// name between the choice and the writing; its path, or none with the system's reason.
std::optional<QString> Reserve(const QString& AFolder, const QString& AName, QString* AError);

// An open log writes APath: no other log of this process is given that name until it is let go.
bool Held(const QString& APath);
void Hold(const QString& APath);
void LetGo(const QString& APath);

} // namespace LogNames
