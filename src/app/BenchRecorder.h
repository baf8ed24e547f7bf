#pragma once

#include "DataExchanger.h"
#include "Logging.h"
#include "ProductVersionInfo.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Records one heater of a test bench: drives its link exactly as the window does (request cycle,
// rate search, reconnection) and writes its session into a log file of its own, one row a
// second, in the same lines as a recording saved from the window. The file is complete on disk
// after every line. Owns its exchanger and its log; owned by the recorder program.
class TBenchRecorder : public IExchangerHost {
public:
    // Called with every status report of this port.
    using TReportEvent =
        std::function<void(TBenchRecorder& ARecorder, const QString& AText, TAlphaColor AColor)>;

    TBenchRecorder(const QString& APort, std::int32_t ARate, const QString& AFolder,
                   TReportEvent AOnReport);
    // Stops the stream with the two stop requests, then closes the log whole.
    ~TBenchRecorder() override;

    TBenchRecorder(const TBenchRecorder&) = delete;
    TBenchRecorder& operator=(const TBenchRecorder&) = delete;

    void UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) override;
    void UpdateProductInfo(TDataExchanger& AExchanger) override;
    void UpdateCardValues(TDataExchanger& AExchanger) override;

    QString Port() const { return FPort; }
    bool Connected() const { return FExchanger && FExchanger->connected(); }
    std::int32_t Rate() const { return FExchanger ? FExchanger->FCurrentRate : 0; }
    QString ProductName() const { return FProduct.Name; }
    // Empty until the device has sent a parameter packet.
    QString SerialNumber() const { return FSerialNumber; }
    QString StateText() const { return FStateText; }
    qint64 RowsWritten() const { return FRows; }
    // Invalid until the first packet.
    QDateTime LastPacket() const { return FLastPacket; }
    QString LastError() const { return FLastError; }
    QString LogFileName() const { return FLogFile; }

private:
    void StartLog(const TParams& AParams);
    void WriteRow();

    QString FPort;
    QString FFolder;
    TReportEvent FOnReport;
    TProductInfo FProduct;
    QString FSerialNumber;
    QString FStateText;
    qint64 FRows{0};
    QDateTime FLastPacket;
    QString FLastError;
    QString FLogFile;
    QTimer FRowTimer;
    std::unique_ptr<TLogging> FLog;
    // Declared last: destroyed first, while the log and the report event are still there.
    std::unique_ptr<TDataExchanger> FExchanger;
};
