#pragma once

#include "DataExchanger.h"
#include "DeviceCounters.h"
#include "LogReader.h"
#include "ProductVersionInfo.h"
#include "SessionEvents.h"
#include "SessionRecord.h"
#include "SessionSummary.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

// A saved log shown in place of the live session.
struct TSessionReplay {
    QString FileName;
    // "лог «name» — product, серийный номер serial, строк: n"
    QString Caption;
    std::vector<TDeviceLogRecord> Records;
    // What else the log says: its comment and common lines, and where it stops being one.
    QString Comment;
    QList<QPair<QString, QString>> CommonLines;
    std::optional<TLogReadError> Error;
};

// One connection to one heater: makes and destroys the data exchanger and is its host, names
// the product, keeps the latest decoded values and the states derived from them, sends the
// device commands and says what happened through its signals. It also owns whether a saved log
// is shown in place of the live values. No widgets: the window and the bench recorder share it.
// Owns its exchanger (std::unique_ptr); owned by whoever shows or records the heater.
class TSession : public QObject, public IExchangerHost {
    Q_OBJECT

public:
    static inline const QString DefaultProtocol = QStringLiteral("Protocol_3");
    // Without a parameter packet for this long, what is shown is no longer current.
    static constexpr int StaleAfterMs = 3000;
    // A command the heater has not answered by this long is said to be unconfirmed.
    static constexpr int ConfirmWithinMs = 3000;

    // The commands whose effect the heater shows in its packets.
    enum class TCommand { StartStop, Pump, RemoveLock, Pause, Resume };
    // The command as its button names it.
    static QString CommandName(TCommand ACommand);

    explicit TSession(QObject* AParent = nullptr);
    ~TSession() override;

    // Replaces the exchanger by a new one that opens APort at once; true when the port opened.
    // The exchanger stays even when it did not: it reopens the port every second.
    bool Open(const QString& APort, std::int32_t ARate, const QString& AProtocol = DefaultProtocol);
    // Says goodbye to the device and drops the exchanger.
    void Close();
    // Takes AExchanger as the link and hears it; for tests that drive the codec by hand.
    void Adopt(std::unique_ptr<TDataExchanger> AExchanger);

    // The exchanger of the open link; null while closed.
    TDataExchanger* Exchanger() const { return FExchanger.get(); }
    bool IsOpen() const { return FExchanger != nullptr; }
    bool Connected() const { return FConnected; }
    QString Port() const { return FPort; }
    std::int32_t Rate() const { return FRate; }
    // Why the port last failed to open or was lost, in the system's words; empty while it works.
    QString LastError() const;

    // The decoded values of the open link; null while closed.
    const TParams* Params() const;
    // The request cycle has read the version and the serial number: packets now count. A watched
    // heater's packets always do.
    bool IsStreaming() const;
    const TProductInfo& Product() const { return FProduct; }
    // The firmware version and its date as shown, from the last refreshed packet.
    QString Version() const { return FVersion; }
    QString DateVersion() const { return FDateVersion; }
    const SessionRecord::TDerivedStates& States() const { return FStates; }
    // Asks the heater once for its core and cyclogram firmware versions (CoreVersionsRead when
    // it answers with them); asking never changes how its packets are decoded. Nothing while
    // no heater streams on the port.
    void RequestCoreVersions();
    // As the heater answered them ("1.2.3.4"); empty until it has, on this connection.
    QString CoreVersion() const { return FCoreVersion; }
    QString CyclogramVersion() const { return FCyclogramVersion; }
    // The counters and fault bytes the latest packet carries; none while closed or watched.
    std::vector<DeviceCounters::TCounter> Counters() const;
    // What the packets shown since the connection opened (or the watch began) came to, one a
    // second from the first; empty before the first.
    TSessionSummary Summary() const;
    // The values a log row and a journal row hold for the latest packet; none while closed.
    std::optional<TDeviceLogRecord> CurrentRecord() const;
    QString SerialNumber() const;

    // A parameter packet has come since the port was opened.
    bool HasData() const { return FHasData; }
    // The heater has sent data on this connection but none for StaleAfterMs.
    bool IsStale() const { return FStale; }

    // The device commands, each sent at once and then awaited in the packets (see
    // CommandConfirmed). Start and stop follow the decoded stage: a heater standing by (stage 0)
    // is started, any other is stopped; the pump is switched on only in stand-by. A start is
    // confirmed by a starting or running heater (stages 1 to 3), a stop by one blowing down or
    // standing by (4 or 0), at once when the heater already is.
    void StartStop();
    void PumpStartStop();
    // The same commands by their intent, for a test plan that knows what it wants: a start,
    // a stop (which also switches a pump off in stand-by) and the pump switched on. Nothing
    // while no heater streams on the port.
    void StartHeater();
    void StopHeater();
    void PumpOn();
    void RemoveLock();
    // Stops or resumes the device's stream. While paused on request the values shown stay as
    // they were and their silence is not told; it is counted from the resumption on.
    void SetPaused(bool APaused);
    bool IsPaused() const { return FPaused; }
    // The command sent and not yet confirmed, if any.
    std::optional<TCommand> PendingCommand() const { return FPending; }

    // A saved log shown instead of the live values, which go on meanwhile.
    void ShowReplay(TSessionReplay AReplay);
    void EndReplay();
    bool IsReplaying() const { return FReplay.has_value(); }
    const std::optional<TSessionReplay>& Replay() const { return FReplay; }

    // A heater heard through another program's link (a bench recorder publishing on the plant's
    // broker), named by ACaption: the port is closed, the packets Feed hands in are shown as a
    // live heater's are (stale after StaleAfterMs without one), and no command reaches it.
    void Watch(const QString& ACaption);
    // One packet of the watched heater: its product, firmware version and serial number as
    // shown, and the values of its row. Ignored while nothing is watched.
    void Feed(const QString& AProductName, const QString& AVersion, const QString& ASerialNumber,
              const TDeviceLogRecord& ARecord);
    void EndWatch();
    bool IsWatching() const { return FWatching.has_value(); }
    // "стенд SITE/BENCH, изделие …": what is watched; empty while nothing is.
    QString WatchCaption() const { return FWatching.value_or(QString()); }

    // What happened since the port was opened (or the watch began), oldest first; kept after
    // the port is closed, until the next session begins.
    const TSessionTimeline& Timeline() const { return FTimeline; }
    // Adds what happened to the session's heater outside the session itself (its recording).
    void AddEvent(TSessionEvent::TKind AKind, const QString& ADetail = QString());

    // IExchangerHost
    void UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) override;
    void UpdateProductInfo(TDataExchanger& AExchanger) override;
    void UpdateCardValues(TDataExchanger& AExchanger) override;
    void ConnectionChanged(TDataExchanger& AExchanger, bool AConnected,
                           const QString& AReason) override;
    void ParametersReceived(TDataExchanger& AExchanger) override;

signals:
    // A report of the link in the system's own words, coloured by its kind.
    void StatusReported(const QString& AText, TAlphaColor AColor);
    void Opened(const QString& APort, std::int32_t ARate);
    // The port did not open; the exchanger keeps trying, and its reports rest until it opens.
    void OpenFailed(const QString& APort, const QString& AReason);
    void Closed();
    // The open port failed (AReason in the system's words) or came back; in between the
    // exchanger's reports rest.
    void ConnectionLost(const QString& AReason);
    void ConnectionRestored();
    void ConnectedChanged(bool AConnected);
    void ProductIdentified(const TProductInfo& AProduct);
    // A packet the display follows: the record the journal, the charts and the log all use.
    void PacketRefreshed(const TDeviceLogRecord& ARecord);
    void PausedChanged(bool APaused);
    void ReplayStarted(const TSessionReplay& AReplay);
    void ReplayEnded();
    void CoreVersionsRead();
    void WatchStarted(const QString& ACaption);
    void WatchEnded();
    // Nothing the heater sent is current any more: a connection opened, failed or closed.
    void DataCleared();
    void StaleChanged(bool AStale);
    // Every second while stale: how long the heater has been silent, in its seconds.
    void SilenceLasts(int ASeconds);
    void CommandSent(TCommand ACommand);
    void CommandConfirmed(TCommand ACommand);
    // The heater did not show the command's effect within ConfirmWithinMs.
    void CommandUnconfirmed(TCommand ACommand);
    // An event joined the timeline.
    void EventAdded(const TSessionEvent& AEvent);
    // The timeline changed: an event was added, a silence ended, a new session began.
    void TimelineChanged();

private:
    // What a command's effect is looked for in.
    struct TCommandWatch {
        std::int32_t Stage{0};
        std::int32_t KeyPumpState{0};
        std::int32_t ErrorCode{0};
        // Start and stop share a button: which of the two was sent.
        bool Starting{false};
    };

    void SetConnected(bool AConnected, const QString& AReason);
    void SetPausedState(bool APaused);
    void ClearData();
    void WatchTick();
    void SetStale(bool AStale);
    void Summarize(const TDeviceLogRecord& ARecord);
    void Await(TCommand ACommand, bool AStarting = false);
    void EndAwaiting(bool AConfirmed);
    bool Confirmed(const TParams& AParams) const;
    void Tell(TSessionEvent AEvent);
    // Restarts, faults and the heater's identity, as its records show them.
    void Observe(const TDeviceLogRecord& ARecord);

    std::unique_ptr<TDataExchanger> FExchanger;
    QString FPort;
    std::int32_t FRate{0};
    bool FConnected{false};
    // Inside Open: the outcome is told once the exchanger stands.
    bool FOpening{false};
    // The port has failed and the engineer has been told why: until it is open again, the
    // exchanger's attempts to reopen it (and to find a rate on it) tell nothing new.
    bool FFailureTold{false};
    bool FPaused{false};
    TProductInfo FProduct;
    QString FVersion;
    QString FDateVersion;
    QString FCoreVersion;
    QString FCyclogramVersion;
    // Asked for and not answered yet: what the codec held before the question.
    bool FCoreAsked{false};
    TBytes FCoreBefore;
    TBytes FCyclogramBefore;
    // The versions the packets shown are decoded by, once one is.
    bool FDecoding{false};
    TBytes FDecodedCore;
    TBytes FDecodedCyclogram;
    SessionRecord::TDerivedStates FStates;
    std::optional<TSummaryBuilder> FSummary;
    std::optional<TSessionReplay> FReplay;
    // The caption of the heater watched; none while the session is a port's.
    std::optional<QString> FWatching;
    QString FWatchedSerial;
    bool FHasData{false};
    bool FStale{false};
    // Since the last parameter packet.
    QElapsedTimer FSilence;
    // Every second while open: staleness and paused streams are told by the clock.
    QTimer FWatch;
    std::optional<TCommand> FPending;
    TCommandWatch FWatched;
    TSessionTimeline FTimeline;
    // Of the last record on this connection; none before its first.
    std::optional<std::int32_t> FLastWorkTime;
    std::int32_t FLastFault{0};
    bool FIdentified{false};
    // When the heater last fell silent; invalid while it is heard.
    QDateTime FSilentSince;
    QElapsedTimer FPendingSince;
    QTimer FConfirmDeadline;
};
