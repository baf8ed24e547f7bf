#pragma once

#include "Bytes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TSerialLine;

// The one place that touches a serial port: opens it at any baud rate (8N1, no handshake, RTS
// on, DTR raised), writes request frames and reports port failures as texts. Owns its port.
// Derived classes decide what happens to received bytes.
class TAdapter {
public:
    using TAdapterErrorEvent = std::function<void(const QString& AErrorText)>;

    // How long a write may block before it is reported as failed.
    static constexpr int WriteTimeoutMs = 500;

    TAdapter(const QString& APortName, std::uint32_t ARate);
    virtual ~TAdapter();

    TAdapter(const TAdapter&) = delete;
    TAdapter& operator=(const TAdapter&) = delete;

    virtual void ProcessReceivedData(const TBytes& ARawData) = 0;
    virtual void Send(const TBytes& ARequest) = 0;
    // Opens the port unless it is open, then purges both queues.
    virtual void Connect();
    virtual void Disconnect();
    bool Connected() const;

    const TAdapterErrorEvent& OnAdapterError() const { return FOnAdapterError; }
    void SetOnAdapterError(TAdapterErrorEvent AHandler) { FOnAdapterError = std::move(AHandler); }

    // The device path the port was opened under.
    QString PortPath() const { return FPortPath; }

protected:
    // Writes the whole request, waiting at most WriteTimeoutMs for the driver to take it.
    void WriteToPort(const TBytes& ARequest);

private:
    void ReportError(const QString& AMessage);

    QString FPortPath;
    std::unique_ptr<TSerialLine> FComPort;
    TAdapterErrorEvent FOnAdapterError;
};
