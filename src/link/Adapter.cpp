/*
 * Wraps one serial line. The constructor resolves the device path, creates the line, and routes
 * its received bytes to the derived class and its failures into ReportError. ReportError prefixes
 * the path before calling the error handler.
 */
#include "Adapter.h"

#include "SerialLine.h"
#include "Utilities.h"

TAdapter::TAdapter(const QString& APortName, std::uint32_t ARate)
    : FPortPath(TUtils::ComPortDevicePath(APortName)),
      FComPort(std::make_unique<TSerialLine>(FPortPath, ARate)) {
    FComPort->SetOnReceived([this](const TBytes& AData) { ProcessReceivedData(AData); });
    FComPort->SetOnFailed([this](bool AWriting, const QString& AReason) {
        // The text reads "<path>: Error sending. Reason: <reason>" for a failed write, with "Error
        // reading" for a failed read.
        ReportError(QStringLiteral("%1. Reason: %2")
                        .arg(AWriting ? QStringLiteral("Error sending")
                                      : QStringLiteral("Error reading"),
                             AReason));
    });
}

TAdapter::~TAdapter() {
    Disconnect();
}

bool TAdapter::Connected() const {
    return FComPort->IsOpen();
}

void TAdapter::Connect() {
    // Returns early when the port is already open, so a second Connect neither reopens it nor
    // reports anything.
    if (FComPort->IsOpen())
        return;
    if (!FComPort->Open())
        ReportError(QStringLiteral("Error connecting. Reason: %1").arg(FComPort->ErrorString()));
}

void TAdapter::Disconnect() {
    FComPort->Close();
}

void TAdapter::WriteToPort(const TBytes& ARequest) {
    // A closed port or an empty request writes nothing and reports no error.
    if (!FComPort->IsOpen() || ARequest.empty())
        return;
    if (!FComPort->Write(ARequest, WriteTimeoutMs))
        ReportError(QStringLiteral("Too much data to send specified"));
}

void TAdapter::ReportError(const QString& AMessage) {
    // Without a handler, errors are dropped.
    if (FOnAdapterError)
        FOnAdapterError(QStringLiteral("%1: %2").arg(FPortPath, AMessage));
}
