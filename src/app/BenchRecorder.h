#pragma once

#include "PlanRun.h"
#include "Session.h"
#include "SessionRecording.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Records one heater of a test bench: a session of its own drives the link exactly as the
// window's does (request cycle, rate search, reconnection), and its recording writes into a log
// file of its own, one row a second while the heater is heard, in the same lines as a recording
// saved from the window. The file is complete on disk after every line. Owns its session and its
// recording; owned by the recorder program.
class TBenchRecorder : public QObject {
    Q_OBJECT

public:
    // Called with every status report of this port.
    using TReportEvent =
        std::function<void(TBenchRecorder& ARecorder, const QString& AText, TAlphaColor AColor)>;

    TBenchRecorder(const QString& APort, std::int32_t ARate, const QString& AFolder,
                   TReportEvent AOnReport);
    // Stops the stream with the two stop requests, then closes the log whole.
    ~TBenchRecorder() override;

    QString Port() const { return FPort; }
    const TSession& Session() const { return FSession; }
    TSession& Session() { return FSession; }
    // The test plan run on this port's heater, if any; shown in the bench table.
    void SetPlanRun(const TPlanRun* ARun) { FPlanRun = ARun; }
    const TPlanRun* PlanRun() const { return FPlanRun; }
    const TSessionRecording& Recording() const { return FRecording; }
    // The rate the link runs at, the searched one included; 0 while closed.
    std::int32_t CurrentRate() const;
    // The heater the log is of; empty until the device has sent a parameter packet.
    QString LoggedSerialNumber() const { return FSerialNumber; }
    QString StateText() const { return FStateText; }
    // Invalid until the first packet.
    QDateTime LastPacket() const { return FLastPacket; }
    // The last failure said of this port; empty while none was.
    QString LastFailure() const { return FLastFailure; }
    // The failure that still holds (the port is away, a row cannot be written); empty once the
    // port is back and rows go out.
    QString Trouble() const { return FTrouble; }

    // A log file of this port and the rows written into it.
    struct TLogFile {
        QString Path;
        qint64 Rows{0};
        // The heater the file is of: "ASSEMBLY_ID", as in its name.
        QString Serial;
    };
    // Every file of this run, in order: a heater that replaces another on the adapter starts one.
    const std::vector<TLogFile>& Files() const { return FFiles; }
    qint64 TotalRows() const;
    // How often the link came back after it was lost.
    int Reconnects() const { return FReconnects; }
    // The port recorded: rows were written and none is waiting for a disk that refuses them.
    bool Recorded() const;
    // "PORT: ROWS rows in FILE[, FILE…]; reconnects N; last error: TEXT", for scripts.
    QString Summary() const;
    // Stops the heater's stream and closes the log file whole; the recorder records no more.
    void Close();

signals:
    // A log file is closed whole: another heater took the adapter, or the recording ended.
    void FileClosed(const TBenchRecorder::TLogFile& AFile);

private:
    void Report(const QString& AText, TAlphaColor AColor);
    void FollowPacket(const TDeviceLogRecord& ARecord);
    void CloseFile();

    QString FPort;
    QString FFolder;
    TReportEvent FOnReport;
    QString FSerialNumber;
    QString FSerialKey;
    QString FStateText;
    QDateTime FLastPacket;
    QString FLastFailure;
    QString FTrouble;
    std::vector<TLogFile> FFiles;
    int FReconnects{0};
    bool FStartFailed{false};
    // A row waits for a disk that refuses it.
    bool FWriteFailing{false};
    const TPlanRun* FPlanRun{nullptr};
    TSession FSession;
    TSessionRecording FRecording{FSession};
};
