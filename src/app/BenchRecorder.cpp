#include "BenchRecorder.h"

TBenchRecorder::TBenchRecorder(const QString& APort, std::int32_t ARate, const QString& AFolder,
                               TReportEvent AOnReport)
    : FPort(APort), FFolder(AFolder), FOnReport(std::move(AOnReport)) {
    FRecording.SetRowsOnlyWhileConnected(true);
    connect(&FSession, &TSession::StatusReported, this, &TBenchRecorder::Report);
    connect(&FSession, &TSession::PacketRefreshed, this, &TBenchRecorder::FollowPacket);
    connect(&FRecording, &TSessionRecording::Started, this, [this] {
        Report(QStringLiteral("Запись в ") + FRecording.FileName(), TStatusColors::Success);
    });
    connect(&FRecording, &TSessionRecording::StartFailed, this, [this](const QString& AReason) {
        Report(QStringLiteral("Не удалось начать запись: ") + AReason, TStatusColors::Error);
    });
    connect(&FRecording, &TSessionRecording::RowFailed, this, [this](const QString& AReason) {
        Report(QStringLiteral("Строка лога не записана: ") + AReason, TStatusColors::Error);
    });
    connect(&FSession, &TSession::OpenFailed, this,
            [this](const QString&, const QString& AReason) { FLastFailure = AReason; });
    FSession.Open(APort, ARate);
}

// The session's exchanger says goodbye to the heater while the reports can still be heard.
TBenchRecorder::~TBenchRecorder() {
    FRecording.RowTimer().stop();
    FSession.Close();
}

std::int32_t TBenchRecorder::CurrentRate() const {
    const TDataExchanger* link = FSession.Exchanger();
    return link ? link->FCurrentRate : 0;
}

void TBenchRecorder::Report(const QString& AText, TAlphaColor AColor) {
    if (AColor == TStatusColors::Error)
        FLastFailure = AText;
    if (FOnReport)
        FOnReport(*this, AText, AColor);
}

void TBenchRecorder::FollowPacket(const TDeviceLogRecord& ARecord) {
    FLastPacket = QDateTime::currentDateTime();
    FStateText = ARecord.OperatingState;
    const QString serial = FSession.SerialNumber();
    // Another heater on the same adapter gets a file of its own.
    if (FRecording.Exists() && serial == FSerialNumber)
        return;
    FSerialNumber = serial;
    FRecording.StartInFolder(FFolder);
}
