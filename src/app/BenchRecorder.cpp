/*
 * Runs one port's session and recording, and keeps what the console and the summaries show. Before
 * the port is opened, the constructor routes the session's reports and packets and the recording's
 * outcomes into the failure fields and the list of files, so nothing from the opening is missed.
 * FollowPacket starts a new log whenever the serial heard differs from the file's, closing the
 * previous file first. CloseFile emits FileClosed for the last entry of FFiles. Close stops the
 * row timer, then the session, then the file.
 */
#include "BenchRecorder.h"

#include "SessionRecord.h"

TBenchRecorder::TBenchRecorder(const QString& APort, std::int32_t ARate, const QString& AFolder,
                               TReportEvent AOnReport)
    : FPort(APort), FFolder(AFolder), FOnReport(std::move(AOnReport)) {
    FRecording.SetRowsOnlyWhileConnected(true);
    connect(&FSession, &TSession::StatusReported, this, &TBenchRecorder::Report);
    connect(&FSession, &TSession::PacketRefreshed, this, &TBenchRecorder::FollowPacket);
    connect(&FSession, &TSession::ConnectionRestored, this, [this] { ++FReconnects; });
    connect(&FRecording, &TSessionRecording::Started, this, [this] {
        FStartFailed = false;
        // Each start adds an entry holding the serial key that FollowPacket set just before
        // StartInFolder; its rows start at 0.
        FFiles.push_back({FRecording.FileName(), 0, FSerialKey});
        Report(QStringLiteral("Запись в ") + FRecording.FileName(), TStatusColors::Success);
    });
    connect(&FRecording, &TSessionRecording::StartFailed, this, [this](const QString& AReason) {
        FStartFailed = true;
        Report(QStringLiteral("Не удалось начать запись: ") + AReason, TStatusColors::Error);
    });
    connect(&FRecording, &TSessionRecording::RowFailed, this, [this](const QString& AReason) {
        FWriteFailing = true;
        Report(QStringLiteral("Строка лога не записана: ") + AReason, TStatusColors::Error);
    });
    connect(&FRecording, &TSessionRecording::RowsResumed, this, [this] { FWriteFailing = false; });
    connect(&FRecording, &TSessionRecording::RowWritten, this, [this](qint64 ARows) {
        // The count from RowWritten replaces the entry's rows rather than adding to them.
        if (!FFiles.empty())
            FFiles.back().Rows = ARows;
        FTrouble.clear();
    });
    connect(&FSession, &TSession::OpenFailed, this, [this](const QString&, const QString& AReason) {
        FLastFailure = AReason;
        FTrouble = AReason;
    });
    // Opened last, so every signal above is already connected.
    FSession.Open(APort, ARate);
}

// The session's exchanger says goodbye to the heater while the reports can still be heard.
TBenchRecorder::~TBenchRecorder() {
    Close();
}

void TBenchRecorder::Close() {
    // The timer stops first, so no row is attempted while the session goes down.
    FRecording.RowTimer().stop();
    FSession.Close();
    CloseFile();
}

void TBenchRecorder::CloseFile() {
    if (!FRecording.Exists())
        return;
    FRecording.Finish();
    // The last entry is the file just finished, because each successful start pushes one.
    if (!FFiles.empty())
        emit FileClosed(FFiles.back());
}

std::int32_t TBenchRecorder::CurrentRate() const {
    const TDataExchanger* link = FSession.Exchanger();
    return link ? link->FCurrentRate : 0;
}

qint64 TBenchRecorder::TotalRows() const {
    qint64 rows = 0;
    for (const TLogFile& file : FFiles)
        rows += file.Rows;
    return rows;
}

bool TBenchRecorder::Recorded() const {
    // A failed start makes this false even if earlier files have rows, until a later start
    // succeeds; a refused row keeps it false until RowsResumed.
    return TotalRows() > 0 && !FStartFailed && !FWriteFailing;
}

QString TBenchRecorder::Summary() const {
    QStringList files;
    for (const TLogFile& file : FFiles)
        files << file.Path;
    QString error = FLastFailure.simplified();
    // With no failure ever reported, this is "none" when rows were written and "нет данных от
    // изделия" otherwise.
    if (error.isEmpty())
        error = Recorded() ? QStringLiteral("none") : QStringLiteral("нет данных от изделия");
    return QStringLiteral("%1: %2 rows in %3; reconnects %4; last error: %5")
        .arg(FPort, QString::number(TotalRows()),
             files.isEmpty() ? QStringLiteral("no file") : files.join(QStringLiteral(", ")),
             QString::number(FReconnects), error);
}

void TBenchRecorder::Report(const QString& AText, TAlphaColor AColor) {
    // Only error-coloured reports become the last failure and the current trouble.
    if (AColor == TStatusColors::Error) {
        FLastFailure = AText;
        FTrouble = AText;
    }
    if (FOnReport)
        FOnReport(*this, AText, AColor);
}

void TBenchRecorder::FollowPacket(const TDeviceLogRecord& ARecord) {
    FLastPacket = QDateTime::currentDateTime();
    // The heater is heard again; a row that cannot be written stays a trouble until one is.
    if (FRecording.RowError().isEmpty() && !FStartFailed)
        FTrouble.clear();
    FStateText = ARecord.OperatingState;
    const QString serial = FSession.SerialNumber();
    // Another heater on the same adapter gets a file of its own.
    if (FRecording.Exists() && serial == FSerialNumber)
        return;
    CloseFile();
    FSerialNumber = serial;
    const TParams* params = FSession.Params();
    FSerialKey = params ? SessionRecord::SerialKey(*params) : QString();
    FRecording.StartInFolder(FFolder);
}
