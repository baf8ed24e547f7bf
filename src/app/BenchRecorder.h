#pragma once

#include "Session.h"
#include "SessionRecording.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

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

private:
    void Report(const QString& AText, TAlphaColor AColor);
    void FollowPacket(const TDeviceLogRecord& ARecord);

    QString FPort;
    QString FFolder;
    TReportEvent FOnReport;
    QString FSerialNumber;
    QString FStateText;
    QDateTime FLastPacket;
    QString FLastFailure;
    TSession FSession;
    TSessionRecording FRecording{FSession};
};
