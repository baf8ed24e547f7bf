#include "Adapter.h"

#include "Utilities.h"

#include <QSerialPort>

TAdapter::TAdapter(const QString& APortName, std::uint32_t ARate)
    : FPortPath(TUtils::ComPortDevicePath(APortName)), FComPort(std::make_unique<QSerialPort>()) {
    FComPort->setPortName(FPortPath);
    FComPort->setBaudRate(static_cast<qint32>(ARate));
    FComPort->setDataBits(QSerialPort::Data8);
    FComPort->setParity(QSerialPort::NoParity);
    FComPort->setStopBits(QSerialPort::OneStop);
    FComPort->setFlowControl(QSerialPort::NoFlowControl);

    QObject::connect(FComPort.get(), &QSerialPort::readyRead, FComPort.get(),
                     [this] { ReadAvailable(); });
    QObject::connect(FComPort.get(), &QSerialPort::errorOccurred, FComPort.get(),
                     [this](QSerialPort::SerialPortError AError) {
                         switch (AError) {
                         case QSerialPort::NoError:
                         case QSerialPort::OpenError:
                         case QSerialPort::DeviceNotFoundError:
                         case QSerialPort::PermissionError:
                         case QSerialPort::TimeoutError:
                         case QSerialPort::NotOpenError:
                             // Opening reports its own failure; waiting is handled by the writer.
                             return;
                         case QSerialPort::UnsupportedOperationError:
                             // A port without modem lines (a pseudo-terminal) cannot take
                             // RTS and DTR; it still carries data.
                             return;
                         case QSerialPort::WriteError:
                             PortFailed(QStringLiteral("Error sending"));
                             return;
                         default:
                             // A pulled adapter fails the same way for reads and writes.
                             PortFailed(FWriting ? QStringLiteral("Error sending")
                                                 : QStringLiteral("Error reading"));
                             return;
                         }
                     });
}

TAdapter::~TAdapter() {
    Disconnect();
}

bool TAdapter::Connected() const {
    return FComPort->isOpen();
}

void TAdapter::Connect() {
    if (FComPort->isOpen())
        return;
    if (!FComPort->open(QIODevice::ReadWrite)) {
        ReportError(QStringLiteral("Error connecting. Reason: %1").arg(FComPort->errorString()));
        return;
    }
    FComPort->setRequestToSend(true);
    FComPort->setDataTerminalReady(true);
    FComPort->clear(QSerialPort::AllDirections);
}

void TAdapter::Disconnect() {
    if (FComPort->isOpen())
        FComPort->close();
}

void TAdapter::WriteToPort(const TBytes& ARequest) {
    if (!FComPort->isOpen() || ARequest.empty())
        return;
    FWriting = true;
    FComPort->write(reinterpret_cast<const char*>(ARequest.data()),
                    static_cast<qint64>(ARequest.size()));
    FComPort->flush();
    if (FComPort->bytesToWrite() > 0 && !FComPort->waitForBytesWritten(WriteTimeoutMs) &&
        FComPort->isOpen() && FComPort->bytesToWrite() > 0)
        ReportError(QStringLiteral("Too much data to send specified"));
    FWriting = false;
}

void TAdapter::ReadAvailable() {
    const QByteArray bytes = FComPort->readAll();
    if (bytes.isEmpty())
        return;
    ProcessReceivedData(TBytes(bytes.begin(), bytes.end()));
}

void TAdapter::PortFailed(const QString& AAction) {
    // A pulled adapter keeps failing on every poll: report the first failure and close the
    // port, so that reopening is left to the owner.
    if (!FComPort->isOpen())
        return;
    const QString reason = FComPort->errorString();
    FComPort->close();
    ReportError(QStringLiteral("%1. Reason: %2").arg(AAction, reason));
}

void TAdapter::ReportError(const QString& AMessage) {
    if (FOnAdapterError)
        FOnAdapterError(QStringLiteral("%1: %2").arg(FPortPath, AMessage));
}
