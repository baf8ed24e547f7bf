#include "BenchRecorder.h"

#include "SessionRecord.h"
#include "Utilities.h"

TBenchRecorder::TBenchRecorder(const QString& APort, std::int32_t ARate, const QString& AFolder,
                               TReportEvent AOnReport)
    : FPort(APort), FFolder(AFolder), FOnReport(std::move(AOnReport)) {
    FRowTimer.setInterval(1000);
    QObject::connect(&FRowTimer, &QTimer::timeout, [this] { WriteRow(); });
    FExchanger = std::make_unique<TDataExchanger>(APort, ARate, QStringLiteral("Protocol_3"), this);
}

TBenchRecorder::~TBenchRecorder() {
    FRowTimer.stop();
    FExchanger.reset();
}

void TBenchRecorder::UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) {
    if (AStatusColor == TStatusColors::Error)
        FLastError = AStatusText;
    if (FOnReport)
        FOnReport(*this, AStatusText, AStatusColor);
}

void TBenchRecorder::UpdateProductInfo(TDataExchanger& AExchanger) {
    const QString version =
        TUtils::BytesToString(AExchanger.Protocol3->Params().Version, QStringLiteral("."));
    FProduct = TProductVersion::GetProductInfo(version);
    AExchanger.Protocol3->SetProductName(FProduct.Name);
}

void TBenchRecorder::UpdateCardValues(TDataExchanger& AExchanger) {
    // Before the serial number is read, the packet belongs to nobody yet.
    if (AExchanger.FCountPacks < TDataExchanger::StartStream)
        return;
    const TParams& params = AExchanger.Protocol3->Params();
    FLastPacket = QDateTime::currentDateTime();
    FStateText = SessionRecord::OperatingStateText(FProduct.Name, params);
    const QString serial = SessionRecord::SerialNumberText(params);
    // Another heater on the same adapter gets a file of its own.
    if (!FLog || serial != FSerialNumber)
        StartLog(params);
}

void TBenchRecorder::StartLog(const TParams& AParams) {
    FLog.reset();
    FRows = 0;
    FSerialNumber = SessionRecord::SerialNumberText(AParams);
    try {
        auto log = TLogging::CreateMemoryOnly(AParams.AssemblyDevice, AParams.IdDevice);
        // The bench folder is given on the command line: nothing is remembered for the window.
        log->SetRememberLastPath(false);
        log->SetSavePath(FFolder);
        log->SetComment(SessionRecord::Comment(FProduct.Name, AParams));
        log->BeginLogToFile(false);
        log->SetCommonParameters(SessionRecord::CommonNames());
        log->WriteParameterCommon(QStringLiteral("Name"), FProduct.Name);
        log->WriteParameterCommon(
            QStringLiteral("Version"),
            SessionRecord::VersionLine(
                SessionRecord::SoftwareVersion(AParams.Version),
                SessionRecord::SoftwareDate(AParams.Version).value_or(QString())));
        log->WriteParameterCommon(QStringLiteral("SerialNumber"), FSerialNumber);
        log->SetHeader(SessionRecord::Header());
        FLogFile = FFolder + u'/' + log->FileName();
        FLog = std::move(log);
        FRowTimer.start();
        UpdateProgramStatus(QStringLiteral("Запись в ") + FLogFile, TStatusColors::Success);
    } catch (const std::exception& AError) {
        FRowTimer.stop();
        UpdateProgramStatus(QStringLiteral("Не удалось начать запись: ") +
                                QString::fromUtf8(AError.what()),
                            TStatusColors::Error);
    }
}

// A snapshot of the latest values once a second, while the link is up: no row stands for a
// second in which the heater could not be heard.
void TBenchRecorder::WriteRow() {
    if (!FLog || !Connected())
        return;
    const TParams& params = FExchanger->Protocol3->Params();
    try {
        FLog->WriteParameters(SessionRecord::Row(FProduct.Name, params,
                                                 SessionRecord::DeriveStates(params, FProduct)));
        ++FRows;
    } catch (const std::exception& AError) {
        UpdateProgramStatus(QStringLiteral("Строка лога не записана: ") +
                                QString::fromUtf8(AError.what()),
                            TStatusColors::Error);
    }
}
