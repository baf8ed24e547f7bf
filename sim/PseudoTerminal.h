#pragma once

#include "Bytes.h"

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// How the program configured its end of the line.
struct TLineSettings {
    int Rate = 0;
    int DataBits = 0;
    bool Parity = false;
    int StopBits = 0;
    bool HardwareFlowControl = false;
    bool SoftwareFlowControl = false;
};

// The device end of a pseudo-terminal pair. The program opens the other end like a COM port,
// under a stable path (a symbolic link this class keeps pointing at the current slave device).
class TPseudoTerminal {
public:
    explicit TPseudoTerminal(QString ALinkPath);
    ~TPseudoTerminal();

    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    // Creates a new pair and points the link at it; a path that holds anything but a symbolic
    // link is left alone. Returns false with a reason on failure.
    bool Open(QString* AError = nullptr);
    // Closes the pair and removes the link, as when an adapter is pulled out.
    void Close();
    bool IsOpen() const { return FMaster >= 0; }

    QString LinkPath() const { return FLinkPath; }
    QString SlavePath() const { return FSlavePath; }

    TLineSettings LineSettings() const;
    // The baud rate the program set on its end of the line (0 when unknown).
    int LineRate() const { return LineSettings().Rate; }

    // Writes as much as the line takes without blocking; returns the number of bytes written.
    std::size_t Write(const TBytes& AData);

    std::function<void(const TBytes&)> OnReceived;

private:
    void ReadAvailable();

    QString FLinkPath;
    QString FSlavePath;
    int FMaster = -1;
    // Our own handle on the slave side keeps the line up while the program has it closed.
    int FSlaveKeeper = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
};
