/*
 * Records a session's latest values into a log, one row per tick of a one-second timer. Start
 * keeps the log in memory and mirrors its new lines into a recovery copy after each row.
 * StartInFolder writes into the log's own file in a given folder. Pause and Resume stop and
 * restart the timer around a save. A successful save notes itself on the session's timeline and
 * calls Finish, which drops the copy and the log. Starting, pausing, resuming and saving each add
 * an event to the session.
 */
#include "SessionRecording.h"

#include "LogNames.h"
#include "SavePath.h"
#include "Session.h"
#include "SessionRecord.h"
#include "Utilities.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {
constexpr int RowIntervalMs = 1000;
} // namespace

TSessionRecording::TSessionRecording(TSession& ASession, QObject* AParent)
    : QObject(AParent), FSession(ASession) {
    FRowTimer.setObjectName(QStringLiteral("FSaveLogsTimer"));
    FRowTimer.setInterval(RowIntervalMs);
    connect(&FRowTimer, &QTimer::timeout, this, &TSessionRecording::WriteRow);
}

// An unsaved recording in memory is dropped: saving is the engineer's act. Its copy on disk
// stays for the next start to offer.
TSessionRecording::~TSessionRecording() {
    FRowTimer.stop();
}

bool TSessionRecording::Start() {
    const TParams* params = FSession.Params();
    // A log that already exists blocks a new one, even a paused one.
    if (FLog || !params)
        return false;
    FLog = TLogging::CreateWithOptions(params->AssemblyDevice, params->IdDevice,
                                       TSaveOption::soManual);
    // An empty file name marks a recording kept in memory.
    FFileName.clear();
    FRows = 0;
    FWaitingRows = 0;
    FRowError.clear();
    FStarted.start();
    StartLog(*FLog);
    // A copy that cannot be kept does not stop the recording: it starts anyway, and the failure is
    // signalled after Started.
    const bool recoverable = BeginRecoveryCopy();
    FRowTimer.start();
    SetActive(true);
    FSession.AddEvent(TSessionEvent::TKind::RecordingStarted);
    emit Started();
    if (!recoverable)
        emit RecoveryCopyFailed(FRecovery.Error());
    return true;
}

bool TSessionRecording::StartInFolder(const QString& AFolder) {
    const TParams* params = FSession.Params();
    if (!params)
        return false;
    // Unlike Start, this replaces any existing recording: its timer stops and its log is dropped
    // without saving.
    FRowTimer.stop();
    FLog.reset();
    FRows = 0;
    FWaitingRows = 0;
    FRowError.clear();
    // Any exception while making the file leaves FLog null and the recording inactive.
    try {
        auto log = TLogging::CreateMemoryOnly(params->AssemblyDevice, params->IdDevice);
        // The bench folder is given on the command line: nothing is remembered for the window.
        log->SetRememberLastPath(false);
        log->SetSavePath(AFolder);
        log->SetComment(SessionRecord::Comment(FSession.Product().Name, *params));
        log->BeginLogToFile(false);
        StartLog(*log);
        // Built from the log's own name before the log is moved into FLog.
        FFileName = AFolder + u'/' + log->FileName();
        // FLog is set only after every step above has succeeded.
        FLog = std::move(log);
        FStarted.start();
    } catch (const std::exception& AError) {
        SetActive(false);
        emit StartFailed(QString::fromUtf8(AError.what()));
        return false;
    }
    FRowTimer.start();
    SetActive(true);
    FSession.AddEvent(TSessionEvent::TKind::RecordingStarted, QDir::toNativeSeparators(FFileName));
    emit Started();
    return true;
}

// The comment, the common lines and the header, from what the session knows of the heater.
void TSessionRecording::StartLog(TLogging& ALog) {
    const TParams& params = *FSession.Params();
    // StartInFolder has already set a comment; a recording started by Start gets one here.
    if (ALog.GetComment().isEmpty())
        ALog.SetComment(SessionRecord::Comment(FSession.Product().Name, params));
    ALog.SetCommonParameters(SessionRecord::CommonNames());
    ALog.WriteParameterCommon(QStringLiteral("Name"), FSession.Product().Name);
    // The date comes from the packet's version when it carries one, and otherwise from the date
    // the session shows.
    ALog.WriteParameterCommon(
        QStringLiteral("Version"),
        SessionRecord::VersionLine(
            SessionRecord::SoftwareVersion(params.Version),
            SessionRecord::SoftwareDate(params.Version).value_or(FSession.DateVersion())));
    ALog.WriteParameterCommon(QStringLiteral("SerialNumber"),
                              SessionRecord::SerialNumberText(params));
    ALog.SetHeader(SessionRecord::Header());
}

void TSessionRecording::SetActive(bool AActive) {
    // ActiveChanged fires only on a real change.
    if (std::exchange(FActive, AActive) != AActive)
        emit ActiveChanged(AActive);
}

bool TSessionRecording::BeginRecoveryCopy() {
    FRecoveredLines = 0;
    // After opening the copy, the lines the log already holds are appended at once, so the copy
    // starts level with the log.
    return FRecovery.Begin(FLog->FileName(), FLog->GetComment()) && KeepRecoveryCopy();
}

bool TSessionRecording::KeepRecoveryCopy() {
    const QStringList* lines = FLog ? FLog->MemoryLog() : nullptr;
    if (!lines || !FRecovery.IsOpen())
        return false;
    // Only lines past FRecoveredLines are sent: with 10 held and 7 copied, mid(7) appends 3. A
    // failed append leaves the count as it was, so the next tick sends those lines again.
    if (lines->size() > FRecoveredLines && !FRecovery.Append(lines->mid(FRecoveredLines)))
        return false;
    FRecoveredLines = lines->size();
    return true;
}

// A snapshot of the latest values, however many packets came since the last tick. The log holds
// the raw numbers of the on/off fields, not their texts.
void TSessionRecording::WriteRow() {
    const std::optional<TDeviceLogRecord> record = FSession.CurrentRecord();
    // No row is written without a record, or in bench mode while disconnected, and FRows stays as
    // it was.
    if (!FLog || !record || (FRowsOnlyWhileConnected && !FSession.Connected()))
        return;
    try {
        FLog->WriteParameters(record->LogValues());
    } catch (const std::exception& AError) {
        // A row the file refused waits in the log and goes out before the next one.
        if (dynamic_cast<const ELogFileError*>(&AError))
            ++FWaitingRows;
        const QString reason = QString::fromUtf8(AError.what());
        // RowFailed fires only when the reason differs from the last one, so a repeated failure is
        // told once.
        if (std::exchange(FRowError, reason) != reason)
            emit RowFailed(reason);
        return;
    }
    // Any stored failure reason means this write ends a failing streak.
    const bool resumed = !std::exchange(FRowError, QString()).isEmpty();
    // A write that also flushes two waiting rows adds 3.
    FRows += 1 + std::exchange(FWaitingRows, 0);
    // The copy failure is signalled again on every tick it fails.
    if (FRecovery.IsOpen() && !KeepRecoveryCopy())
        emit RecoveryCopyFailed(FRecovery.Error());
    if (resumed)
        emit RowsResumed();
    emit RowWritten(FRows);
}

void TSessionRecording::Pause() {
    FRowTimer.stop();
    // The event is added only on the change from active, so repeated pauses add one event.
    if (FActive)
        FSession.AddEvent(TSessionEvent::TKind::RecordingPaused);
    SetActive(false);
}

void TSessionRecording::Resume() {
    // Without a recording there is nothing to resume.
    if (!FLog)
        return;
    FRowTimer.start();
    if (!FActive)
        FSession.AddEvent(TSessionEvent::TKind::RecordingResumed);
    SetActive(true);
}

void TSessionRecording::TellSaved() {
    FSession.AddEvent(TSessionEvent::TKind::RecordingSaved,
                      QDir::toNativeSeparators(FLastSavedFile));
}

void TSessionRecording::Finish() {
    FRowTimer.stop();
    // The recovery copy is removed only here, after a save or an explicit finish.
    FRecovery.Discard();
    FLog.reset();
    FFileName.clear();
    FRowError.clear();
    SetActive(false);
    emit Finished();
}

std::optional<QString> TSessionRecording::SaveToLastUsedPath() {
    if (!FLog)
        return QStringLiteral("нет записи");
    if (FLog->SaveToLastUsedPath()) {
        FLastSavedFile = FLog->SavedFilePath();
        TellSaved();
        // Only success ends the recording. On failure the log is kept, paused, so the save can be
        // tried again.
        Finish();
        return std::nullopt;
    }
    return FLog->LastSaveError();
}

QString TSessionRecording::SuggestedPath() const {
    if (!FLog)
        return SavePath::DocumentsLogsFolder() + SavePath::NewLogFileName();
    // The last folder saved to wins, then the log's own path, then the documents folder.
    QString folder = FLog->LastUsedPath();
    if (folder.isEmpty())
        folder = FLog->CustomPath();
    // Never the program's folder: an installed program may not write there, and nobody looks.
    folder = folder.isEmpty() ? SavePath::DocumentsLogsFolder() : SavePath::WithDelimiter(folder);
    return LogNames::Unused(folder, FLog->FileName());
}

std::optional<QString> TSessionRecording::SaveAs(const QString& APath, const QString& AComment,
                                                 bool AReplace) {
    // An empty path is refused before anything is touched.
    if (APath.isEmpty())
        return QStringLiteral("Пожалуйста, укажите путь для сохранения файла.");
    try {
        const QString path = SavePath::Resolved(TUtils::TrimControl(APath));
        // A name without a folder would land wherever the program happens to run.
        const QString folder = SavePath::FolderOf(path);
        // This is caught below and returned as a save error message.
        if (folder.isEmpty())
            throw std::runtime_error("в пути не указана папка");
        if (!QDir().mkpath(folder))
            return QStringLiteral("Не удалось создать директорию: ") + folder;
        if (!FLog)
            return QStringLiteral("Ошибка: лог не инициализирован");
        // A folder alone takes the log's own name, numbered when taken; a named file is replaced
        // only when the engineer said so.
        const bool named = !SavePath::FileNameOf(path).isEmpty();
        // A path that names an existing folder is refused.
        if (named && QFileInfo(path).isDir())
            return QStringLiteral("Это папка, а не файл: ") + path;
        if (named && !AReplace && QFileInfo::exists(path))
            return QStringLiteral("Файл уже существует: ") + path;

        // The comment is replaced before saving and stays replaced even if the save fails.
        FLog->SetComment(TUtils::TrimControl(AComment));
        if (!FLog->SaveToFile(path)) {
            const QString reason = FLog->LastSaveError();
            return QStringLiteral("Не удалось сохранить файл: ") + path +
                   (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
        }
        // The remembered folder feeds SuggestedPath and SaveToLastUsedPath.
        FLog->SetLastUsedPath(folder);
        FLastSavedFile = FLog->SavedFilePath();
        TellSaved();
        Finish();
        return std::nullopt;
    } catch (const std::exception& error) {
        return QStringLiteral("Ошибка при сохранении файла: ") + QString::fromUtf8(error.what());
    }
}
