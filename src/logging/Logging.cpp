#include "Logging.h"

#include "LogLines.h"
#include "LogNames.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace {

using LogLines::ByteOrderMark;
using LogLines::LineEnd;
const QString SettingsFileName = QStringLiteral("LoggingSettings.ini");
const QString RememberLastPathKey = QStringLiteral("Settings/RememberLastPath");
const QString LastUsedPathKey = QStringLiteral("Settings/LastUsedPath");

const QString LogLocationTitle = QStringLiteral("Выберите место для сохранения лог-файла");
const QString FolderLocationTitle = QStringLiteral("Выберите папку для сохранения логов");
const QString IntermediateLocationTitle =
    QStringLiteral("Выберите место для промежуточного сохранения");
const QString LocationFilter = QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)");
const QString CommentCaption = QStringLiteral("Комментарий к лог-файлу");
const QString CommentPrompt =
    QStringLiteral("Введите комментарий для лог-файла (оставьте пустым, если не требуется):");

// Delphi-style "yyyy-mm-dd hh-nn-ss" and friends: nn is minutes, hours run 00 to 23.
const QString FileStampFormat = QStringLiteral("yyyy-MM-dd HH-mm-ss");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString FileTimeFormat = QStringLiteral("HH-mm-ss");
const QString TextStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A file operation that failed: the message names the file and ends with the system's own words
// for the failure, which a failed save hands on to the user.
class EFileOperationFailed : public ELogFileError {
public:
    EFileOperationFailed(const std::string& AWhat, const QString& AReason)
        : ELogFileError(AWhat + ": " + AReason.toStdString()), FReason(AReason) {}

    const QString& Reason() const { return FReason; }

private:
    QString FReason;
};

// What a failed save tells the user: the system's words where a file operation failed, otherwise
// the whole message.
QString FailureText(const std::exception& AError) {
    const auto* failed = dynamic_cast<const EFileOperationFailed*>(&AError);
    if (failed && !failed->Reason().isEmpty())
        return failed->Reason();
    return QString::fromStdString(AError.what());
}

QString& AppPathOverride() {
    static QString folder;
    return folder;
}

TLogging::TChooseLocationHook& ChooseLocationHook() {
    static TLogging::TChooseLocationHook hook;
    return hook;
}

TLogging::TAskCommentHook& AskCommentHook() {
    static TLogging::TAskCommentHook hook;
    return hook;
}

QString WithDelimiter(const QString& AFolder) {
    if (AFolder.isEmpty() || AFolder.endsWith(u'/'))
        return AFolder;
    return AFolder + u'/';
}

// The folder part of a path, delimiter included; empty when the path names no folder.
QString ExtractFilePath(const QString& APath) {
    return APath.left(APath.lastIndexOf(u'/') + 1);
}

QString ExtractFileName(const QString& APath) {
    return APath.mid(APath.lastIndexOf(u'/') + 1);
}

bool FolderExists(const QString& AFolder) {
    return !AFolder.isEmpty() && QFileInfo(AFolder).isDir();
}

bool SameFile(const QString& AFirst, const QString& ASecond) {
    const QFileInfo first(AFirst);
    const QFileInfo second(ASecond);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

QString ApplicationTitle() {
    return QCoreApplication::applicationName();
}

QString ValueText(const QVariant& AValue) {
    return AValue.toString();
}

// Writes the whole file through a temporary file in the same folder that replaces the target
// only once every byte is on disk, so a failure never leaves a partial file behind. Unbuffered,
// so that the write that fails is the one that says why. The flush is checked before the commit
// because a commit does not notice that its own flush failed.
void WriteWholeFile(const QString& AFileName, const QStringList& ALines) {
    QByteArray content = ByteOrderMark;
    for (const QString& line : ALines)
        content += LogLines::Encode(line);
    QSaveFile file(AFileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        LogLines::WriteAll(file, content) && file.flush() && file.commit())
        return;
    const QString reason = file.errorString();
    file.cancelWriting();
    throw EFileOperationFailed("Cannot write file " + AFileName.toStdString(), reason);
}

// Writes ALines as a new file named AName in AFolder, or under the next free number when that
// name is taken, and returns its path. The file appears whole or not at all (it is written beside
// and renamed into place) and never replaces another: the rename refuses a name that exists.
QString WriteNewFile(const QString& AFolder, const QString& AName, const QStringList& ALines) {
    QByteArray content = ByteOrderMark;
    for (const QString& line : ALines)
        content += LogLines::Encode(line);
    const QString wanted = AFolder + AName;
    // A file of its own beside the target, really closed before it is renamed: Windows renames
    // no file that is still open (a temporary file of Qt's stays open until it is destroyed).
    QFile file;
    while (!file.isOpen()) {
        file.setFileName(AFolder + QStringLiteral(".ovrix-new-") +
                         QString::number(QRandomGenerator::global()->generate(), 16));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists())
            throw EFileOperationFailed("Cannot write file " + wanted.toStdString(),
                                       file.errorString());
    }
    // By name: a file whose last write failed also fails to close, and would not be removed.
    auto removeLeftover = qScopeGuard([&file] {
        file.close();
        QFile::remove(file.fileName());
    });
    if (!LogLines::WriteAll(file, content) || !file.flush() || !Platform::SyncToDisk(file))
        throw EFileOperationFailed("Cannot write file " + wanted.toStdString(), file.errorString());
    file.close();
    for (int copy = 1;; ++copy) {
        const QString path = AFolder + LogNames::Numbered(AName, copy);
        if (LogNames::Held(path))
            continue;
        // Qt's rename refuses a name that exists, atomically where the system can.
        QFile moved(file.fileName());
        if (moved.rename(path)) {
            removeLeftover.dismiss();
            return path;
        }
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            throw EFileOperationFailed("Cannot write file " + path.toStdString(),
                                       moved.errorString());
    }
}

// Lines as a text list reads them: CR, LF or CR LF end a line; the last end adds no line.
QStringList SplitLines(const QString& AText) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (AText[i] != u'\r' && AText[i] != u'\n')
            continue;
        lines << AText.mid(start, i - start);
        if (AText[i] == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < AText.size())
        lines << AText.mid(start);
    return lines;
}

QStringList ReadUtf8Lines(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileOperationFailed("Cannot read file " + AFileName.toStdString(),
                                   file.errorString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileOperationFailed("Cannot read file " + AFileName.toStdString(),
                                   file.errorString());
    if (content.startsWith(ByteOrderMark))
        content.remove(0, ByteOrderMark.size());
    return SplitLines(QString::fromUtf8(content));
}

} // namespace

TLogging::TChooseLocationHook TLogging::SetChooseLocationHook(TChooseLocationHook AHook) {
    return std::exchange(ChooseLocationHook(), std::move(AHook));
}

TLogging::TAskCommentHook TLogging::SetAskCommentHook(TAskCommentHook AHook) {
    return std::exchange(AskCommentHook(), std::move(AHook));
}

void TLogging::SetDefaultAppPathForTests(const QString& AFolder) {
    AppPathOverride() = AFolder;
}

std::unique_ptr<TLogging> TLogging::CreateWithOptions(std::int32_t AAssembly,
                                                      std::int32_t ASerialNumber,
                                                      TSaveOption ASaveOption) {
    return std::unique_ptr<TLogging>(new TLogging(AAssembly, ASerialNumber, ASaveOption));
}

std::unique_ptr<TLogging> TLogging::Create(std::int32_t, std::int32_t AAssembly,
                                           std::int32_t ASerialNumber) {
    return CreateWithOptions(AAssembly, ASerialNumber, TSaveOption::soAuto);
}

std::unique_ptr<TLogging> TLogging::Create(const QString&, std::int32_t AAssembly,
                                           std::int32_t ASerialNumber) {
    return CreateWithOptions(AAssembly, ASerialNumber, TSaveOption::soAuto);
}

std::unique_ptr<TLogging> TLogging::CreateMemoryOnly(std::int32_t AAssembly,
                                                     std::int32_t ASerialNumber) {
    return CreateWithOptions(AAssembly, ASerialNumber, TSaveOption::soMemory);
}

TLogging::TLogging(std::int32_t AAssembly, std::int32_t ASerialNumber, TSaveOption ASaveOption)
    : FSaveOption(ASaveOption), FAssembly(AAssembly), FSerial(ASerialNumber) {
    FFileName = QStringLiteral("%1 [%2_%3].txt")
                    .arg(QDateTime::currentDateTime().toString(FileStampFormat),
                         QString::number(AAssembly), QString::number(ASerialNumber));
    LoadPathSettings();
    switch (ASaveOption) {
    case TSaveOption::soPrompt:
        OpenPrompted();
        break;
    case TSaveOption::soAuto:
        FLogMode = TLogMode::lmFile;
        FCustomPath = DefaultLogFolder();
        FUseCustomPath = true;
        OpenLogFile(LogFolder());
        FIsSaved = true;
        break;
    case TSaveOption::soMemory:
    case TSaveOption::soManual:
        FLogMode = TLogMode::lmMemory;
        FMemoryLog.emplace();
        break;
    }
    const QString title = ApplicationTitle();
    EmitLine(title.isEmpty() ? QStringLiteral("Undefined") : title);
    EmitLine(QString());
    FAllCommonSet = true;
}

// The remembered folder takes the log without a question; otherwise the user picks a place, and
// a cancelled dialog leaves the log in memory.
void TLogging::OpenPrompted() {
    if (FRememberLastPath && !FLastUsedPath.isEmpty()) {
        FCustomPath = FLastUsedPath;
        FUseCustomPath = true;
        EnsureDirectory(FCustomPath);
    } else if (!ChooseSaveLocation(LogLocationTitle, true)) {
        FLogMode = TLogMode::lmMemory;
        FSaveOption = TSaveOption::soMemory;
        FMemoryLog.emplace();
        return;
    }
    FLogMode = TLogMode::lmFile;
    OpenLogFile(LogFolder());
    FIsSaved = true;
}

TLogging::~TLogging() {
    try {
        // An open block is closed by the end of the log like by its last common value.
        if (!FAllCommonSet && (!FDataCommon.isEmpty() || !FData.isEmpty()))
            FBlockEndPending = true;
        if (HasUnwrittenLines())
            FlushPending();
    } catch (const std::exception&) {
        // The file is closed below whatever happened; a destructor must not throw.
    }
    if (FLogWriter) {
        FLogWriter->flush();
        LogNames::LetGo(FLogFilePath);
    }
}

void TLogging::SetCommonParameters(const QStringList& ANames) {
    // Lines left behind by a failed write belong in front of the new block.
    if (FAllCommonSet && HasUnwrittenLines())
        FlushPending();
    FCommonParameters += ANames;
    FCommonParameters.sort(Qt::CaseSensitive);
    // Declaring no names must not open a block that nothing could ever close.
    if (!FCommonParameters.isEmpty())
        FAllCommonSet = false;
}

void TLogging::WriteParameterCommon(const QString& AName, const QVariant& AValue) {
    if (FCommonParameters.isEmpty())
        throw ELogError("List of common parameters is not set");
    if (!FCommonParameters.contains(AName))
        throw ELogError("Parameter name is not present in a common parameters list");
    FDataCommon << QStringLiteral("%1: %2").arg(AName, ValueText(AValue));
    FCommonParameters.removeOne(AName);
    if (FCommonParameters.isEmpty()) {
        FAllCommonSet = true;
        FBlockEndPending = true;
        FlushPending();
    }
}

void TLogging::SetHeader(const QStringList& Header) {
    FHeader = Header;
    if (Header.isEmpty())
        return;
    const QString line = Header.join(u';');
    if (FAllCommonSet)
        WriteLine(line);
    else
        FDataCommon.prepend(line);
}

void TLogging::WriteParameters(const QVariantList& AValues) {
    if (AValues.size() != FHeader.size())
        throw ELogError("Count of parameters is not equal to count of header parameters");
    QStringList texts;
    for (const QVariant& value : AValues)
        texts << ValueText(value);
    WriteLine(texts.join(u';'));
}

// A line goes out through the data queue, so that it never overtakes a line that a failed write
// left there.
void TLogging::WriteLine(const QString& Line) {
    FData << Line;
    if (FAllCommonSet)
        FlushPending();
}

void TLogging::EmitLine(const QString& ALine) {
    if (FLogMode == TLogMode::lmMemory) {
        if (FMemoryLog)
            FMemoryLog->append(ALine);
        return;
    }
    if (!FLogWriter)
        return;
    // The writer is unbuffered: a line is on disk once written, and a failed write leaves nothing
    // behind to come out later. A line cut short is cut off again, so the file holds whole lines.
    const QByteArray bytes = LogLines::Encode(ALine);
    const qint64 sizeBefore = FLogWriter->size();
    if (LogLines::WriteAll(*FLogWriter, bytes))
        return;
    const QString reason = FLogWriter->errorString();
    FLogWriter->resize(sizeBefore);
    throw EFileOperationFailed("Cannot write the log file " + FLogFilePath.toStdString(), reason);
}

bool TLogging::HasUnwrittenLines() const {
    return FBlockEndPending || !FDataCommon.isEmpty() || !FData.isEmpty();
}

// The empty line that closes the common block is always written to a file; a memory log gets it
// only when rows were waiting behind the block. Each line leaves its queue only once written, so
// after a failed write the rest goes out, in order, with the next line or at destruction.
void TLogging::FlushPending() {
    while (!FDataCommon.isEmpty()) {
        EmitLine(FDataCommon.constFirst());
        FDataCommon.removeFirst();
    }
    if (FBlockEndPending) {
        if (!FData.isEmpty() || FLogMode == TLogMode::lmFile)
            EmitLine(QString());
        FBlockEndPending = false;
    }
    while (!FData.isEmpty()) {
        EmitLine(FData.constFirst());
        FData.removeFirst();
    }
}

void TLogging::OpenLogFile(const QString& AFolder, const QStringList& AFirstLines) {
    EnsureDirectory(AFolder);
    // A name the engineer picked in the location dialog is theirs to replace; the log's own name
    // never goes over another file.
    QString path = AFolder + FFileName;
    if (FNameChosen)
        WriteWholeFile(path, AFirstLines);
    else
        path = WriteNewFile(AFolder, FFileName, AFirstLines);
    auto writer = std::make_unique<QFile>(path);
    if (!writer->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw EFileOperationFailed("Cannot open the log file " + path.toStdString(),
                                   writer->errorString());
    FLogWriter = std::move(writer);
    FLogFilePath = path;
    FFileName = ExtractFileName(path);
    LogNames::Hold(path);
}

void TLogging::EnsureDirectory(const QString& AFolder) {
    if (AFolder.isEmpty() || QFileInfo(AFolder).isDir())
        return;
    if (!QDir().mkpath(AFolder))
        throw ELogFileError("Cannot create folder " + AFolder.toStdString());
}

void TLogging::BeginLogToFile(bool AskForPath) {
    if (FLogMode == TLogMode::lmFile)
        return;
    if (AskForPath) {
        if (RememberedFolderExists()) {
            FCustomPath = FLastUsedPath;
            FUseCustomPath = true;
        } else if (!ChooseSaveLocation(LogLocationTitle, true)) {
            return;
        }
    }
    QStringList lines;
    if (!FComment.isEmpty())
        lines << "// " + FComment;
    if (FMemoryLog)
        lines += *FMemoryLog;
    OpenLogFile(LogFolder(), lines);
    FMemoryLog.reset();
    FLogMode = TLogMode::lmFile;
    FIsSaved = true;
}

void TLogging::EndLogToFile() {
    if (FLogMode == TLogMode::lmFile && FLogWriter)
        FLogWriter->flush();
}

QString TLogging::GetLogAsString() const {
    if (FLogMode != TLogMode::lmMemory || !FMemoryLog)
        return QString();
    QString text;
    for (const QString& line : *FMemoryLog)
        text += line + QStringLiteral("\r\n");
    return text;
}

const QStringList* TLogging::GetLogAsStringList() const {
    if (FLogMode != TLogMode::lmMemory || !FMemoryLog)
        return nullptr;
    return &*FMemoryLog;
}

void TLogging::ClearLog() {
    if (FLogMode == TLogMode::lmMemory && FMemoryLog)
        FMemoryLog->clear();
}

QString TLogging::GetDefaultAppPath() {
    const QString& folder = AppPathOverride();
    return WithDelimiter(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
}

QString TLogging::DefaultLogFolder() {
    if (!Platform::RunsInstalled())
        return GetDefaultAppPath();
    return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
           QStringLiteral("Logs/");
}

QString TLogging::SettingsFilePath() {
    return Platform::SettingsFile(SettingsFileName, GetDefaultAppPath());
}

void TLogging::LoadPathSettings() {
    const QString fileName = SettingsFilePath();
    if (!QFileInfo::exists(fileName))
        return;
    const QSettings settings(fileName, QSettings::IniFormat);
    bool isNumber = false;
    const int remember = settings.value(RememberLastPathKey).toInt(&isNumber);
    FRememberLastPath = isNumber ? remember != 0 : true;
    // A missing key and a value that is no plain text (a hand-edited folder with an unquoted
    // comma reads as a list) both take the program folder.
    const QVariant lastUsedPath = settings.value(LastUsedPathKey);
    FLastUsedPath =
        lastUsedPath.typeId() == QMetaType::QString ? lastUsedPath.toString() : DefaultLogFolder();
    if (!FLastUsedPath.isEmpty() && !FolderExists(FLastUsedPath))
        FLastUsedPath = DefaultLogFolder();
}

void TLogging::SavePathSettings() {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(RememberLastPathKey, FRememberLastPath ? 1 : 0);
    if (!FLastUsedPath.isEmpty())
        settings.setValue(LastUsedPathKey, FLastUsedPath);
    settings.sync();
}

bool TLogging::ChooseSaveLocation(const QString& ATitle, bool ATakeOverFileName) {
    const std::optional<QString> chosen = PickLocation(ATitle, FFileName);
    if (!chosen)
        return false;
    const QString name = ExtractFileName(*chosen);
    if (ATakeOverFileName && !name.isEmpty()) {
        FFileName = name;
        FNameChosen = true;
    }
    return true;
}

std::optional<QString> TLogging::PickLocation(const QString& ATitle, const QString& AProposedName) {
    if (!ChooseLocationHook())
        return std::nullopt;
    const TSaveLocationRequest request{ATitle, QStringLiteral("txt"), LocationFilter, AProposedName,
                                       RememberedFolderExists() ? FLastUsedPath
                                                                : DefaultLogFolder()};
    const std::optional<QString> chosen = ChooseLocationHook()(request);
    if (!chosen)
        return std::nullopt;
    const QString folder = ExtractFilePath(*chosen);
    if (folder.isEmpty())
        return std::nullopt;
    EnsureDirectory(folder);
    FCustomPath = folder;
    FUseCustomPath = true;
    if (FRememberLastPath) {
        FLastUsedPath = FCustomPath;
        SavePathSettings();
    }
    return chosen;
}

QString TLogging::AskComment(const QString& ADefault) const {
    if (!AskCommentHook())
        return ADefault;
    return AskCommentHook()(CommentCaption, CommentPrompt, ADefault).value_or(ADefault);
}

bool TLogging::RememberedFolderExists() const {
    return FRememberLastPath && FolderExists(FLastUsedPath);
}

QString TLogging::LogFolder() const {
    if (FUseCustomPath && !FCustomPath.isEmpty())
        return WithDelimiter(FCustomPath);
    return DefaultLogFolder();
}

bool TLogging::SaveFailed(const QString& AReason) {
    FLastSaveError = AReason;
    return false;
}

bool TLogging::SaveToFile(const QString& AFilePath) {
    FLastSaveError.clear();
    if (FLogMode == TLogMode::lmFile)
        return true;
    if (!FMemoryLog || FMemoryLog->isEmpty())
        return true;
    // A folder alone (or nothing: the log's folder) takes the log's own name, in a new file
    // unless it replaces the file this log saved there before or a name the engineer picked; a
    // whole path is the caller's choice.
    QString target = AFilePath;
    const bool ownName = target.isEmpty() || ExtractFileName(target).isEmpty();
    const QString ownFolder = target.isEmpty() ? LogFolder() : target;
    const std::optional<QString> replaced = ownName ? EarlierFileIn(ownFolder) : target;
    QStringList lines;
    if (!FComment.isEmpty())
        lines << "// " + FComment;
    lines += *FMemoryLog;
    try {
        if (replaced) {
            target = *replaced;
            EnsureDirectory(ExtractFilePath(target));
            WriteWholeFile(target, lines);
        } else {
            EnsureDirectory(ownFolder);
            target = WriteNewFile(ownFolder, FFileName, lines);
        }
    } catch (const std::exception& error) {
        return SaveFailed(FailureText(error));
    }
    const QString folder = ExtractFilePath(target);
    if (FRememberLastPath && folder != DefaultLogFolder()) {
        FLastUsedPath = folder;
        SavePathSettings();
    }
    FIsSaved = true;
    FSavedFilePath = target;
    if (ownName || ExtractFileName(target) == FFileName)
        FOwnNameSaved = target;
    return true;
}

// A save again into the same folder replaces the file this log saved there under its name, and a
// name the engineer picked in the location dialog is theirs; none when a new file is due.
std::optional<QString> TLogging::EarlierFileIn(const QString& AFolder) const {
    if (FNameChosen)
        return AFolder + FFileName;
    if (!FOwnNameSaved.isEmpty() && SameFile(ExtractFilePath(FOwnNameSaved), AFolder))
        return FOwnNameSaved;
    return std::nullopt;
}

// A file log is on disk already, so there is nothing to ask.
bool TLogging::SaveAsking(bool AskForPath) {
    FLastSaveError.clear();
    if (!AskForPath || FLogMode == TLogMode::lmFile)
        return SaveToFile(QString());
    if (RememberedFolderExists())
        return SaveToFile(WithDelimiter(FLastUsedPath));
    try {
        if (!ChooseSaveLocation(LogLocationTitle, true))
            return false;
    } catch (const std::exception& error) {
        return SaveFailed(FailureText(error));
    }
    return SaveToFile(FCustomPath + FFileName);
}

bool TLogging::SaveWithDialog() {
    return SaveToFile(true);
}

bool TLogging::SaveWithDialogAndComment() {
    const QString comment = AskComment(FComment);
    if (!comment.isEmpty())
        FComment = comment;
    if (RememberedFolderExists())
        return SaveToFile(WithDelimiter(FLastUsedPath));
    return SaveToFile(true);
}

bool TLogging::SaveToLastUsedPath() {
    if (RememberedFolderExists())
        return SaveToFile(WithDelimiter(FLastUsedPath));
    return SaveToFile(QString());
}

bool TLogging::SaveIntermediate(const QString& AIntermediateName) {
    return SaveIntermediate(AIntermediateName, QString());
}

bool TLogging::SaveIntermediate(const QString& AIntermediateName, const QString& AComment) {
    FLastSaveError.clear();
    const QDateTime now = QDateTime::currentDateTime();
    QString name = AIntermediateName;
    if (name.isEmpty()) {
        ++FIntermediateCounter;
        name =
            QStringLiteral("%1 [%2_%3]_intermediate_%4_%5.txt")
                .arg(now.toString(DateFormat), QString::number(FAssembly), QString::number(FSerial),
                     QString::number(FIntermediateCounter), now.toString(FileTimeFormat));
    }
    const QString folder = RememberedFolderExists() ? WithDelimiter(FLastUsedPath) : LogFolder();
    // A snapshot named by the log goes beside any earlier one; a name picked in the dialog is
    // the engineer's to replace.
    const QString target =
        AIntermediateName.isEmpty() ? LogNames::Unused(folder, name) : folder + name;
    // A snapshot never replaces the file that a file log is writing.
    if (FLogMode == TLogMode::lmFile && SameFile(target, FLogFilePath))
        return SaveFailed("Cannot save a snapshot over the log file " + FLogFilePath);

    QStringList lines;
    if (!FComment.isEmpty())
        lines << "// Основной комментарий: " + FComment;
    if (!AComment.isEmpty())
        lines << "// Промежуточный комментарий: " + AComment;
    lines << "// Промежуточное сохранение №" + QString::number(FIntermediateCounter);
    lines << "// Время: " + now.toString(TextStampFormat);
    lines << ApplicationTitle();
    lines << QString();
    try {
        lines += IntermediateBody();
        EnsureDirectory(folder);
        WriteWholeFile(target, lines);
    } catch (const std::exception& error) {
        return SaveFailed(FailureText(error));
    }
    return true;
}

QStringList TLogging::IntermediateBody() const {
    QStringList lines;
    if (FLogMode == TLogMode::lmMemory) {
        if (FMemoryLog)
            lines += *FMemoryLog;
        if (!FDataCommon.isEmpty())
            lines << QString() << QStringLiteral("// Незаписанные общие параметры:") << FDataCommon;
        if (!FData.isEmpty())
            lines << QString() << QStringLiteral("// Незаписанные основные данные:") << FData;
        return lines;
    }
    if (FLogWriter && !FLogWriter->flush())
        throw EFileOperationFailed("Cannot flush the log file " + FLogFilePath.toStdString(),
                                   FLogWriter->errorString());
    if (FLogFilePath.isEmpty() || !QFileInfo::exists(FLogFilePath))
        return {QStringLiteral("// Основной файл еще не создан или недоступен")};
    lines += ReadUtf8Lines(FLogFilePath);
    if (!FDataCommon.isEmpty())
        lines << QStringLiteral("// Данные в памяти (незаписанные общие параметры):")
              << FDataCommon;
    if (!FData.isEmpty())
        lines << QStringLiteral("// Данные в памяти (незаписанные основные данные):") << FData;
    return lines;
}

bool TLogging::SaveIntermediateDialog(const QString& ADefaultName) {
    FLastSaveError.clear();
    if (ADefaultName.isEmpty())
        ++FIntermediateCounter;
    const QString proposedName =
        !ADefaultName.isEmpty() ? ADefaultName
                                : QStringLiteral("Intermediate_%1_%2_%3_%4.txt")
                                      .arg(QString::number(FIntermediateCounter),
                                           QDateTime::currentDateTime().toString(DateFormat),
                                           QString::number(FAssembly), QString::number(FSerial));
    std::optional<QString> chosen;
    try {
        chosen = PickLocation(IntermediateLocationTitle, proposedName);
    } catch (const std::exception& error) {
        return SaveFailed(FailureText(error));
    }
    if (!chosen)
        return false;
    const QString comment =
        AskComment(QStringLiteral("Промежуточное сохранение №%1 - %2")
                       .arg(QString::number(FIntermediateCounter),
                            QDateTime::currentDateTime().toString(TextStampFormat)));
    // The chosen name names the snapshot only: the log keeps its own name, so that its next save
    // does not replace the snapshot.
    return SaveIntermediate(ExtractFileName(*chosen), comment);
}

bool TLogging::SelectSavePath() {
    FLastSaveError.clear();
    try {
        return PickLocation(FolderLocationTitle, FFileName).has_value();
    } catch (const std::exception& error) {
        return SaveFailed(FailureText(error));
    }
}

void TLogging::SetSavePath(const QString& APath) {
    if (APath.isEmpty())
        return;
    const QString folder = WithDelimiter(APath);
    EnsureDirectory(folder);
    FCustomPath = folder;
    FUseCustomPath = true;
    if (FRememberLastPath) {
        FLastUsedPath = folder;
        SavePathSettings();
    }
}
