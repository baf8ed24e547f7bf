/*
 * Implements TSerialLine off Windows through QSerialPort. The constructor fixes the line at 8N1
 * with no flow control and wires two signals: readyRead hands each chunk to Received, and
 * errorOccurred passes errors that mean a lost line on to Failed, which closes the port. Open must
 * succeed before Write. The Writing flag marks the span of a write, so that an error raised during
 * it counts as a write failure.
 */
#include "SerialLine.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QSerialPort>
#include <QSerialPortInfo>

struct TSerialLine::TImpl {
    QSerialPort Port;
    // Set only for the duration of Write, so that an unspecific error raised while writing,
    // flushing or waiting is reported with AWriting true.
    bool Writing = false;
};

TSerialLine::TSerialLine(const QString& ADevicePath, std::uint32_t ARate)
    : FImpl(std::make_unique<TImpl>()) {
    QSerialPort& port = FImpl->Port;
    port.setPortName(ADevicePath);
    port.setBaudRate(static_cast<qint32>(ARate));
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);

    // The port is the connection's context, so both lambdas are disconnected when the port, and
    // with it FImpl, is destroyed.
    QObject::connect(&port, &QSerialPort::readyRead, &port, [this] {
        const QByteArray bytes = FImpl->Port.readAll();
        if (!bytes.isEmpty())
            Received(TBytes(bytes.begin(), bytes.end()));
    });
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                     [this](QSerialPort::SerialPortError AError) {
                         switch (AError) {
                         case QSerialPort::NoError:
                         case QSerialPort::OpenError:
                         case QSerialPort::DeviceNotFoundError:
                         case QSerialPort::PermissionError:
                         case QSerialPort::TimeoutError:
                         case QSerialPort::NotOpenError:
                             // Opening reports its own failure; waiting is the writer's.
                             return;
                         case QSerialPort::UnsupportedOperationError:
                             // A port without modem lines (a pseudo-terminal) cannot take
                             // RTS and DTR; it still carries data.
                             return;
                         case QSerialPort::WriteError:
                             Failed(true);
                             return;
                         // Errors such as a vanished device land here; whether they count as
                         // reading or writing depends only on whether Write was running.
                         default:
                             // A pulled adapter fails the same way for reads and writes.
                             Failed(FImpl->Writing);
                             return;
                         }
                     });
}

TSerialLine::~TSerialLine() {
    Close();
}

bool TSerialLine::Open() {
    QSerialPort& port = FImpl->Port;
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // The modem lines can be set only on an open port; clear drops bytes queued before opening, so
    // they are not read as an answer to the first request.
    port.setRequestToSend(true);
    port.setDataTerminalReady(true);
    port.clear(QSerialPort::AllDirections);
    return true;
}

void TSerialLine::Close() {
    if (FImpl->Port.isOpen())
        FImpl->Port.close();
}

bool TSerialLine::IsOpen() const {
    return FImpl->Port.isOpen();
}

QString TSerialLine::ErrorString() const {
    return FImpl->Port.errorString();
}

bool TSerialLine::Write(const TBytes& AData, int ATimeoutMs) {
    QSerialPort& port = FImpl->Port;
    FImpl->Writing = true;
    port.write(reinterpret_cast<const char*>(AData.data()), static_cast<qint64>(AData.size()));
    port.flush();
    // The write counts as taken when nothing is left queued, when the wait succeeds, or when the
    // port closed meanwhile (that failure has already gone out through Failed). A last look at
    // bytesToWrite covers a wait that timed out just as the queue emptied.
    const bool taken = port.bytesToWrite() == 0 || port.waitForBytesWritten(ATimeoutMs) ||
                       !port.isOpen() || port.bytesToWrite() == 0;
    FImpl->Writing = false;
    return taken;
}

QStringList TSerialLine::PortNames() {
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names;
}

#endif
