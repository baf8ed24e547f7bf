#pragma once

#include "Logging.h"
#include "RecoveryFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class TSession;

// The recording of one session into a log: the log itself, one row of the latest values a
// second, and either a copy on disk that survives a crash (a recording kept in memory until the
// engineer saves it) or the log's own file in a folder (a bench, complete after every line).
// Owns the log (std::unique_ptr), the copy and the row timer; reads the session it is given,
// which must outlive it.
class TSessionRecording : public QObject {
    Q_OBJECT

public:
    explicit TSessionRecording(TSession& ASession, QObject* AParent = nullptr);
    ~TSessionRecording() override;

    // Starts a recording in memory, kept on disk as it grows, from the session's current
    // packet. False while there is no packet, or a recording is already there: a paused one is
    // never replaced, its rows would be lost.
    bool Start();
    // Starts a recording into its own file in AFolder, named after the session's heater. False
    // when the file cannot be made (Failed tells why) or there is no packet.
    bool StartInFolder(const QString& AFolder);
    // A second without the heater heard writes no row (a bench); otherwise every tick does.
    void SetRowsOnlyWhileConnected(bool AValue) { FRowsOnlyWhileConnected = AValue; }

    // Rows stop while the engineer saves, and go on when the save is cancelled.
    void Pause();
    void Resume();
    // Ends the recording: the copy on disk is removed and the log dropped.
    void Finish();
    // Saves the paused recording to the folder it was last saved to; the reason when it could
    // not (the log's own words), none on success.
    std::optional<QString> SaveToLastUsedPath();
    // Saves the paused recording to APath (a file, or a folder ending with "/" where the log's
    // own name is taken, numbered when a file has it; ".txt" is added to a name without an
    // extension) with AComment; the message that refuses it, none on success. A file of that
    // name is replaced only with AReplace, the engineer's answer to the question. Creates the
    // folder.
    std::optional<QString> SaveAs(const QString& APath, const QString& AComment,
                                  bool AReplace = false);
    // Where the save dialog starts: the folder last saved to, else the log's own, else "Logs" in
    // the user's documents, with the log's name (numbered when a file has it).
    QString SuggestedPath() const;

    // A recording exists (running or paused).
    bool Exists() const { return FLog != nullptr; }
    // Rows are being written.
    bool IsActive() const { return FActive; }
    // The log of the current recording; null between recordings.
    TLogging* Log() const { return FLog.get(); }
    // The rows written, on disk for a bench recording.
    qint64 Rows() const { return FRows; }
    // How long the recording has run, in ms; 0 between recordings.
    qint64 Elapsed() const { return FLog ? FStarted.elapsed() : 0; }
    // The file the last recording was saved to; empty until one was.
    QString LastSavedFile() const { return FLastSavedFile; }
    // The file a bench recording writes; empty for one in memory.
    QString FileName() const { return FFileName; }
    // The reason the last row could not be written; empty while rows are written.
    QString RowError() const { return FRowError; }
    QTimer& RowTimer() { return FRowTimer; }

signals:
    void Started();
    // Rows go on or stop (a save is under way, or the recording ended).
    void ActiveChanged(bool AActive);
    void RowWritten(qint64 ARows);
    // A row could not be written; said once until a row is written again.
    void RowFailed(const QString& AReason);
    // Rows are written again after a failure.
    void RowsResumed();
    // The copy on disk cannot be kept; the recording goes on in memory.
    void RecoveryCopyFailed(const QString& AReason);
    // The recording could not be started.
    void StartFailed(const QString& AReason);
    // The recording was saved and has ended.
    void Finished();

private:
    void WriteRow();
    void SetActive(bool AActive);
    // Starts the recording's copy on disk; false when it cannot be kept.
    bool BeginRecoveryCopy();
    // Adds the log's new lines to its copy on disk; false when the copy cannot be kept.
    bool KeepRecoveryCopy();
    void StartLog(TLogging& ALog);
    void TellSaved();

    TSession& FSession;
    std::unique_ptr<TLogging> FLog;
    TRecoveryFile FRecovery;
    qsizetype FRecoveredLines{0};
    QTimer FRowTimer;
    bool FActive{false};
    bool FRowsOnlyWhileConnected{false};
    qint64 FRows{0};
    // Rows the file refused, kept by the log to be written before the next one.
    qint64 FWaitingRows{0};
    QString FFileName;
    QString FRowError;
    QElapsedTimer FStarted;
    QString FLastSavedFile;
};
