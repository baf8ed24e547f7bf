#pragma once

#include "Bytes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// One serial port as the adapter needs it: 8N1 at any rate, no handshake, RTS and DTR raised,
// bytes in and out, and its failures in the system's own words. Linux drives it through Qt's
// serial port; Windows through its COM port calls. Owned by its adapter.
class TSerialLine {
public:
    using TReceivedEvent = std::function<void(const TBytes& AData)>;
    // The open port failed, while taking bytes to send (AWriting) or while reading; it is
    // closed by then and AReason says why in the system's words.
    using TFailedEvent = std::function<void(bool AWriting, const QString& AReason)>;

    TSerialLine(const QString& ADevicePath, std::uint32_t ARate);
    ~TSerialLine();

    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    // Opens the port and purges both of its queues; false with ErrorString() when it did not.
    bool Open();
    void Close();
    bool IsOpen() const;
    QString ErrorString() const;
    // Hands the bytes to the driver and waits at most ATimeoutMs until it has taken them all;
    // false when it has not (a port that failed meanwhile is told through the failed event).
    bool Write(const TBytes& AData, int ATimeoutMs);

    void SetOnReceived(TReceivedEvent AHandler) { FOnReceived = std::move(AHandler); }
    void SetOnFailed(TFailedEvent AHandler) { FOnFailed = std::move(AHandler); }

    // The serial ports this computer has, by name ("ttyUSB0", "COM3"), in no particular order.
    static QStringList PortNames();

private:
    struct TImpl;
    void Received(const TBytes& AData);
    void Failed(bool AWriting);

    std::unique_ptr<TImpl> FImpl;
    TReceivedEvent FOnReceived;
    TFailedEvent FOnFailed;
};
