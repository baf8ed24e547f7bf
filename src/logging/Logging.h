#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

enum class TLogMode { lmMemory, lmFile };

enum class TSaveOption { soPrompt, soAuto, soMemory, soManual };

// Misuse of the log model: a common parameter that is not awaited, a row of the wrong length.
class ELogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A log file or its folder cannot be created or written.
class ELogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the location dialog is asked to show; the dialog answers with the chosen full file name.
struct TSaveLocationRequest {
    QString Title;
    QString DefaultExtension;
    QString Filter;
    QString FileName;
    QString InitialFolder;
};

// One diagnostic run of one device as lines of text: title, common parameters, header and rows,
// kept in memory or written line by line to a file, and saved on request. The main page owns it
// through std::unique_ptr; the log owns its file writer and its memory list.
class TLogging {
public:
    // Installed by the user interface; each setter returns the hook it replaces. An absent
    // location hook counts as a cancelled dialog; an absent comment hook as a cancelled comment
    // box.
    using TChooseLocationHook =
        std::function<std::optional<QString>(const TSaveLocationRequest& ARequest)>;
    using TAskCommentHook = std::function<std::optional<QString>(
        const QString& ACaption, const QString& APrompt, const QString& ADefault)>;

    static TChooseLocationHook SetChooseLocationHook(TChooseLocationHook AHook);
    static TAskCommentHook SetAskCommentHook(TAskCommentHook AHook);
    // Points the program folder somewhere else; an empty folder restores the executable's one.
    static void SetDefaultAppPathForTests(const QString& AFolder);

    // A file that cannot be created raises ELogFileError from every factory that opens one.
    static std::unique_ptr<TLogging>
    CreateWithOptions(std::int32_t AAssembly, std::int32_t ASerialNumber, TSaveOption ASaveOption);
    // The server number or address plays no part in the log.
    static std::unique_ptr<TLogging> Create(std::int32_t AServer, std::int32_t AAssembly,
                                            std::int32_t ASerialNumber);
    static std::unique_ptr<TLogging> Create(const QString& AIP, std::int32_t AAssembly,
                                            std::int32_t ASerialNumber);
    static std::unique_ptr<TLogging> CreateMemoryOnly(std::int32_t AAssembly,
                                                      std::int32_t ASerialNumber);

    // Writes what is pending, then closes the file or drops the memory list unsaved.
    ~TLogging();

    TLogging(const TLogging&) = delete;
    TLogging& operator=(const TLogging&) = delete;

    // In file mode a line that cannot be written raises ELogFileError; the file keeps only whole
    // lines, and the line stays queued to go out, in its place, with the next line or at the
    // log's destruction.
    void SetCommonParameters(const QStringList& ANames);
    void WriteParameterCommon(const QString& AName, const QVariant& AValue);
    void SetHeader(const QStringList& Header);
    void WriteParameters(const QVariantList& AValues);
    void WriteLine(const QString& Line);

    void BeginLogToFile(bool AskForPath);
    void EndLogToFile();
    QString GetLogAsString() const;
    // The memory list itself, owned by the log; null in file mode.
    const QStringList* GetLogAsStringList() const;
    void ClearLog();

    void SetComment(const QString& AComment) { FComment = AComment; }
    QString GetComment() const { return FComment; }

    // The folder of the running executable, ending with a path delimiter.
    static QString GetDefaultAppPath();
    // Where logs go when no folder was chosen: the program's folder, or "Logs" in the user's
    // documents when the program runs installed (its folder is not the user's to write).
    static QString DefaultLogFolder();
    // LoggingSettings.ini: beside the program, or in the user's configuration folder when the
    // program runs installed.
    static QString SettingsFilePath();

    // Every save returns true when the log was saved or there was nothing to save, false when
    // the user cancelled or writing failed; a failed save leaves any earlier file intact and
    // LastSaveError tells why. A whole path is written as given, replacing a file there; a
    // folder (ending with "/") or nothing (the log's folder) takes the log's own name, numbered
    // when that is taken, as every save that names no file does.
    bool SaveToFile(const QString& AFilePath);
    // Only a real bool selects this form, so that a string literal never means "ask".
    template <std::same_as<bool> TBool> bool SaveToFile(TBool AskForPath) {
        return SaveAsking(AskForPath);
    }
    bool SaveWithDialog();
    bool SaveWithDialogAndComment();
    bool SaveToLastUsedPath();
    bool QuickSave() { return SaveToLastUsedPath(); }
    bool SaveIntermediate(const QString& AIntermediateName);
    bool SaveIntermediate(const QString& AIntermediateName, const QString& AComment);
    bool SaveIntermediateDialog(const QString& ADefaultName);
    bool SelectSavePath();
    // Why the last save or folder choice failed: the system's own words where a file could not
    // be written, read or flushed ("No space left on device"), otherwise what could not be done
    // ("Cannot create folder …"). Empty after one that went through, found nothing to save, or
    // was cancelled by the user: a false result with no text is a cancel.
    QString LastSaveError() const { return FLastSaveError; }
    // Raises ELogFileError when the folder cannot be made; the log is then unchanged.
    void SetSavePath(const QString& APath);

    TLogMode LogMode() const { return FLogMode; }
    QString LogText() const { return GetLogAsString(); }
    const QStringList* MemoryLog() const { return GetLogAsStringList(); }
    QString FileName() const { return FFileName; }
    TSaveOption SaveOption() const { return FSaveOption; }
    QString CustomPath() const { return FCustomPath; }
    bool UseCustomPath() const { return FUseCustomPath; }
    std::int32_t AssemblyNumber() const { return FAssembly; }
    std::int32_t SerialNumber() const { return FSerial; }
    bool IsSaved() const { return FIsSaved; }
    QString Comment() const { return GetComment(); }
    bool RememberLastPath() const { return FRememberLastPath; }
    void SetRememberLastPath(bool AValue) { FRememberLastPath = AValue; }
    QString LastUsedPath() const { return FLastUsedPath; }
    // The file the last successful save wrote; empty before one.
    QString SavedFilePath() const { return FSavedFilePath; }
    void SetLastUsedPath(const QString& AValue) { FLastUsedPath = AValue; }
    std::int32_t IntermediateCounter() const { return FIntermediateCounter; }

private:
    TLogging(std::int32_t AAssembly, std::int32_t ASerialNumber, TSaveOption ASaveOption);

    void OpenPrompted();
    void EmitLine(const QString& ALine);
    void FlushPending();
    bool HasUnwrittenLines() const;
    // Writes the byte order mark and AFirstLines to the log's file in AFolder and keeps it open
    // for the lines that follow. The log's own name never replaces another file: a taken one is
    // numbered (and FileName() says so); a name picked in the location dialog replaces.
    void OpenLogFile(const QString& AFolder, const QStringList& AFirstLines = {});
    static void EnsureDirectory(const QString& AFolder);
    void LoadPathSettings();
    void SavePathSettings();

    bool ChooseSaveLocation(const QString& ATitle, bool ATakeOverFileName);
    // The location dialog proposing AProposedName: on confirmation the chosen folder becomes the
    // log's folder (and the remembered one) and the chosen full file name is returned.
    std::optional<QString> PickLocation(const QString& ATitle, const QString& AProposedName);
    QString AskComment(const QString& ADefault) const;

    bool SaveAsking(bool AskForPath);
    // Keeps AReason as the last save's failure and returns false.
    bool SaveFailed(const QString& AReason);
    bool RememberedFolderExists() const;
    std::optional<QString> EarlierFileIn(const QString& AFolder) const;
    QString LogFolder() const;
    QStringList IntermediateBody() const;

    std::unique_ptr<QFile> FLogWriter;
    // The file FLogWriter writes; the log's folder and name may change after it was opened.
    QString FLogFilePath;
    std::optional<QStringList> FMemoryLog;
    bool FAllCommonSet{true};
    // The empty line that closes the common block is still to be written.
    bool FBlockEndPending{false};
    QStringList FCommonParameters;
    QStringList FDataCommon;
    QStringList FData;
    QStringList FHeader;
    TLogMode FLogMode{TLogMode::lmMemory};
    QString FFileName;
    // The engineer picked FFileName in the location dialog.
    bool FNameChosen{false};
    QString FSavedFilePath;
    // The file the last save under the log's own name wrote.
    QString FOwnNameSaved;
    TSaveOption FSaveOption;
    QString FCustomPath;
    bool FUseCustomPath{false};
    std::int32_t FAssembly;
    std::int32_t FSerial;
    bool FIsSaved{false};
    QString FComment;
    bool FRememberLastPath{true};
    QString FLastUsedPath;
    std::int32_t FIntermediateCounter{0};
    QString FLastSaveError;
};
