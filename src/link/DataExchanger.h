#pragma once

#include "Adapter.UART.h"
#include "AlphaColors.h"
#include "Protocol3.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <memory>

class TDataExchanger;

// What the exchanger reports upward: status texts to the main window, and refreshes of the main
// page. The UI implements it; while no host is installed these calls are skipped.
class IExchangerHost {
public:
    virtual ~IExchangerHost() = default;
    virtual void UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) = 0;
    // The device's version is known: name the product and hand the name to the codec.
    virtual void UpdateProductInfo(TDataExchanger& AExchanger) = 0;
    // The device's operating-time counter advanced: refresh the live values.
    virtual void UpdateCardValues(TDataExchanger& AExchanger) = 0;
    // A parameter packet was decoded (whether or not the display follows it).
    virtual void ParametersReceived(TDataExchanger& AExchanger) { Q_UNUSED(AExchanger); }
    // The port opened or failed; AReason is the system's words for a failure, empty otherwise.
    virtual void ConnectionChanged(TDataExchanger& AExchanger, bool AConnected,
                                   const QString& AReason) {
        Q_UNUSED(AExchanger);
        Q_UNUSED(AConnected);
        Q_UNUSED(AReason);
    }
};

// Drives one connection to one device: the request cycle from an open port to a steady stream
// of parameter packets, the baud-rate search when the device is silent, reopening the port after
// errors, and routing every answer to the codec. Owns the adapter, the codec and its timers; owned
// by the main page while a port is open. Everything runs on the event-loop thread.
class TDataExchanger {
public:
    // AOwnHost, when given, hears this exchanger's reports instead of the program-wide host, so
    // that several exchangers in one program each report to their own (one per port).
    TDataExchanger(const QString& port, std::int32_t rate, const QString& protocolLink,
                   IExchangerHost* AOwnHost = nullptr);
    ~TDataExchanger();

    TDataExchanger(const TDataExchanger&) = delete;
    TDataExchanger& operator=(const TDataExchanger&) = delete;

    void GetVersion();
    // The same request as GetVersion: a heater with core and cyclogram firmware answers it with
    // their versions once it streams.
    void GetVersionCore();
    void GetSN();
    void Start();
    void Stop();
    void StartContiniousDataSendingRequest();
    void StartContiniousDataSendingRequestLegacy();
    void StopContiniousDataSendingRequest();
    void StopContiniousDataSendingRequestLegacy();
    void EnableWaterPump();
    void RemoveLock();

    bool connected() const { return FConnected; }
    // The adapter's last error as the system put it ("…: No such file or directory"); empty
    // until one happens.
    QString LastError() const { return FLastError; }
    // Has AHost hear this exchanger's reports instead of the program-wide host.
    void SetOwnHost(IExchangerHost* AHost) { FOwnHost = AHost; }
    bool IsRateSearching() const { return FIsRateSearching; }
    std::int32_t MinRate() const { return FMinRate; }
    std::int32_t MaxRate() const { return FMaxRate; }

    // The main window that receives reports; one per program. Returns the host it replaces.
    static IExchangerHost* SetHost(IExchangerHost* AHost);
    static IExchangerHost* Host();

    // Test hook: every timer interval and the pause on destruction are divided by ADivisor.
    static void SetTimeScale(int ADivisor);
    static int TimeScale();
    // AMs as the test hook has it: divided by the time scale, at least 1.
    static int ScaledMs(int AMs);

    // Runs the request cycle's step now instead of at the next tick, and ticks at the short
    // interval from here on, so that a written step (a pause, a resume) is sent at once.
    void RunCycleNow();

    // The steps of the request cycle, kept in FCountPacks: every tick of getDataTimer sends the
    // request of the step and moves on. From an open port: stop a stream the device may still
    // send, read the version (from StopStream again until it is known) and the serial number,
    // start the stream (again until the device reports a voltage), then keep the link alive.
    static constexpr std::int32_t StopStream = 0;
    static constexpr std::int32_t StopStreamLegacy = 1;
    static constexpr std::int32_t RequestVersion = 2;
    static constexpr std::int32_t RequestSerialNumber = 3;
    static constexpr std::int32_t StartStream = 4;
    static constexpr std::int32_t StartStreamLegacy = 5;
    // Streaming: a version request on every (slow) tick; when no parameter packet came for
    // StreamLostMs, the stream is asked for again.
    static constexpr std::int32_t KeepAlive = 6;
    static constexpr int StreamLostMs = 5000;
    // Written to pause or resume the stream: two ticks send the request of both generations;
    // a pause then rests at Idle, sending nothing until a step is written, and a resume goes
    // on keeping the link alive.
    static constexpr std::int32_t PauseStream = 100;
    static constexpr std::int32_t PauseStreamLegacy = 101;
    static constexpr std::int32_t ResumeStream = 102;
    static constexpr std::int32_t ResumeStreamLegacy = 103;
    static constexpr std::int32_t Idle = 255;

    bool isAnswer = false;
    QDateTime lastPackageTime;
    std::unique_ptr<TProtocol3> Protocol3;
    QTimer timeoutTimer;
    QTimer getDataTimer;
    QTimer tmrReconnecting;
    std::int32_t FCountPacks = StopStream;
    std::int32_t FCurrentRate = 0;

private:
    IExchangerHost* ActiveHost() const;
    void CreateTimers();
    void CreateAdapter();
    void FreeAdapter();
    void SendTestRequest();
    void ReportStatus(const QString& AText, TAlphaColor AColor);
    void ReportSuccess(const QString& AText);
    void ReportWarning(const QString& AText);
    void ReportError(const QString& AText);
    void ReportInfo(const QString& AText);
    void AdapterError(const QString& AErrorText);
    void ReconnectTimerTick();
    void SendRequest(const TBytes& ARequest);
    void ResponseReceived(const TBytes& ARawData);
    // What follows every checked answer: the time-out stops, a search ends, the host refreshes.
    void AnswerHandled();
    void TimeoutTimerTick();
    void StartRateSearch();
    void NextRateStep();
    // Moves FCurrentRate one step on: up to FMaxRate, then down from the configured rate to
    // FMinRate. Returns false when every rate was tried; the configured rate is then restored.
    bool AdvanceRate();
    void RestoreInitialRate();
    void GetDataTimerTick();
    // At the keep-alive step: no parameter packet for StreamLostMs.
    bool StreamLost() const;

    void Arm(QTimer& ATimer, int AIntervalMs, bool ARunning);
    // Records the adapter's state and tells the host when it changed.
    void SetConnected(bool AConnected);
    void RenewCodec();
    void MakeCodec();
    bool VersionKnown() const;

    std::unique_ptr<TAdapterUART> device;
    std::int32_t FOriginalRate = 0;
    QString FProtocol;
    bool FIsRateSearching = false;
    std::int32_t FRateSearchDirection = 1;
    std::int32_t FRateSearchStep = 40;
    std::int32_t FMinRate = 0;
    std::int32_t FMaxRate = 0;
    QString Fport;
    bool FConnected = false;
    // What the host last heard of the connection.
    bool FReportedConnected = false;
    std::int32_t OldWorkOperationTime = 0;
    // The parameter packets the codec had decoded at the last answer, and when the last came.
    std::uint64_t FParameterPackets = 0;
    QDateTime FLastParameterPacket;
    QString FLastError;
    QString FLastStatusMessage;
    TAlphaColor FLastStatusColor = 0;
    IExchangerHost* FOwnHost = nullptr;
};
