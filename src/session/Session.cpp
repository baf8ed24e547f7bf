/*
 * Follows one source of heater data at a time: a serial connection through a TDataExchanger
 * (opened or adopted), or a watched stream fed record by record. The exchanger calls back into
 * ParametersReceived, UpdateProductInfo, UpdateCardValues and ConnectionChanged. Each decoded
 * packet becomes a TDeviceLogRecord, which feeds the summary and the event timeline and is
 * signalled to the UI. A one-second timer judges staleness from FSilence. A command goes through
 * Await, which keeps a baseline and a deadline and ends when a matching packet arrives or the
 * deadline fires. ClearData resets the per-source state whenever the source changes.
 */
#include "Session.h"

#include "Utilities.h"

#include <utility>

namespace {
// The heater's clock: staleness and a stopped stream are judged in real time, whatever the link's
// test time scale, since a heater sends one packet a second of its own.
constexpr int WatchIntervalMs = 1000;
// A stream asked to stop has stopped once no packet came for this long.
constexpr int StoppedStreamMs = 1500;
} // namespace

// The deadline is single-shot; when it fires, the pending command ends unconfirmed.
TSession::TSession(QObject* AParent) : QObject(AParent) {
    connect(&FWatch, &QTimer::timeout, this, &TSession::WatchTick);
    FConfirmDeadline.setSingleShot(true);
    // The engineer is told three seconds: a coarse timer could say it a tenth of a second early.
    FConfirmDeadline.setTimerType(Qt::PreciseTimer);
    connect(&FConfirmDeadline, &QTimer::timeout, this, [this] { EndAwaiting(false); });
}

// Supplies the names used in the CommandSent, CommandConfirmed and CommandUnconfirmed event
// details.
QString TSession::CommandName(TCommand ACommand) {
    switch (ACommand) {
    case TCommand::StartStop:
        return QStringLiteral("Пуск/Стоп изделия");
    case TCommand::Pump:
        return QStringLiteral("Пуск/Стоп помпы");
    case TCommand::RemoveLock:
        return QStringLiteral("Снять блокировку");
    case TCommand::Pause:
        return QStringLiteral("Остановить обмен данными");
    case TCommand::Resume:
        return QStringLiteral("Возобновить обмен данными");
    }
    return QString();
}

// The exchanger says goodbye to the device while the session can still hear it.
TSession::~TSession() {
    FExchanger.reset();
}

// Close runs before FTimeline.Clear, so the PortClosed event of the previous port is wiped and the
// new timeline starts empty. On failure the exchanger is kept, so LastError can still be read, and
// a later successful retry reaches SetConnected, which then records PortOpened.
bool TSession::Open(const QString& APort, std::int32_t ARate, const QString& AProtocol) {
    EndWatch();
    Close();
    FTimeline.Clear();
    emit TimelineChanged();
    FPort = APort;
    FRate = ARate;
    FFailureTold = false;
    FCoreVersion.clear();
    FCyclogramVersion.clear();
    FCoreAsked = false;
    FDecoding = false;
    SetPausedState(false);
    ClearData();
    FWatch.start(WatchIntervalMs);
    // While the exchanger is being built, SetConnected only records the state and tells nothing;
    // the state is read afterwards from connected().
    FOpening = true;
    FExchanger = std::make_unique<TDataExchanger>(APort, ARate, AProtocol, this);
    FOpening = false;
    FConnected = FExchanger->connected();
    if (!FConnected) {
        // Keeps UpdateProgramStatus silent, so status reports do not cover the failure just told.
        FFailureTold = true;
        const QString reason = LastError();
        AddEvent(TSessionEvent::TKind::PortFailed,
                 reason.isEmpty() ? QStringLiteral("причина не сообщена") : reason);
        emit OpenFailed(APort, reason);
        return false;
    }
    AddEvent(TSessionEvent::TKind::PortOpened, QStringLiteral("%1, %2 бод").arg(APort).arg(ARate));
    emit Opened(APort, ARate);
    emit ConnectedChanged(true);
    return true;
}

QString TSession::LastError() const {
    return FExchanger ? FExchanger->LastError() : QString();
}

// With no exchanger, nothing happens: no event and no signal. ConnectedChanged is emitted only
// when the state was connected before.
void TSession::Close() {
    if (!FExchanger)
        return;
    FExchanger.reset();
    const bool wasConnected = std::exchange(FConnected, false);
    SetPausedState(false);
    FWatch.stop();
    ClearData();
    AddEvent(TSessionEvent::TKind::PortClosed, FPort);
    emit Closed();
    if (wasConnected)
        emit ConnectedChanged(false);
}

// Takes over an exchanger built elsewhere and makes this session its host. It records no
// PortOpened event and emits no Opened signal. A null argument leaves the session closed.
void TSession::Adopt(std::unique_ptr<TDataExchanger> AExchanger) {
    EndWatch();
    Close();
    FExchanger = std::move(AExchanger);
    if (!FExchanger)
        return;
    FExchanger->SetOwnHost(this);
    FConnected = FExchanger->connected();
    ClearData();
    FWatch.start(WatchIntervalMs);
}

// A new connection, or none: the values shown so far are no reading of it.
void TSession::ClearData() {
    FHasData = false;
    FSummary.reset();
    SetStale(false);
    FLastWorkTime.reset();
    FLastFault = 0;
    FIdentified = false;
    if (FPending) {
        FPending.reset();
        FConfirmDeadline.stop();
    }
    emit DataCleared();
}

// Does nothing when the state is unchanged. If staleness is noticed after 5200 ms of silence,
// FSilentSince is set 5.2 s back. On recovery, the Silent event is rewritten in place only while
// it is still the last Silent event and belongs to this stretch. Its length is rounded to the
// nearest second: 5400 ms gives (5400+500)/1000 = 5.
void TSession::SetStale(bool AStale) {
    if (std::exchange(FStale, AStale) == AStale)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (AStale) {
        // The silence began with the last packet, not when it was noticed.
        FSilentSince = now.addMSecs(-FSilence.elapsed());
        Tell({FSilentSince, TSessionEvent::TKind::Silent,
              TSessionTimeline::SilenceDetail(QDateTime(), 0)});
    } else if (FSilentSince.isValid()) {
        TSessionEvent* silence = FTimeline.Last(TSessionEvent::TKind::Silent);
        if (silence && silence->Time == FSilentSince) {
            silence->Detail =
                TSessionTimeline::SilenceDetail(now, (FSilentSince.msecsTo(now) + 500) / 1000);
            emit TimelineChanged();
        }
        FSilentSince = QDateTime();
    }
    emit StaleChanged(AStale);
}

void TSession::AddEvent(TSessionEvent::TKind AKind, const QString& ADetail) {
    Tell({QDateTime::currentDateTime(), AKind, ADetail});
}

// Adds the event to the timeline before signalling, so listeners see it in FTimeline.
void TSession::Tell(TSessionEvent AEvent) {
    FTimeline.Add(AEvent);
    emit EventAdded(AEvent);
    emit TimelineChanged();
}

// The first record after ClearData adds Identified, built from the non-blank parts only. A fall in
// work time, such as 3600 followed by 12, is told as a restart. A change of fault from 5 to 7
// tells FaultCleared for 5, then FaultRaised for 7. A change from 0 to 7 tells only the raise, and
// a change from 7 to 0 tells only the clear.
void TSession::Observe(const TDeviceLogRecord& ARecord) {
    using TKind = TSessionEvent::TKind;
    if (!std::exchange(FIdentified, true)) {
        QStringList identity;
        for (const auto& [caption, value] :
             {std::pair{QString(), FProduct.Name},
              std::pair{QStringLiteral("версия ПО "), FVersion},
              std::pair{QStringLiteral("серийный номер "), SerialNumber()}})
            if (!value.trimmed().isEmpty())
                identity << caption + value;
        AddEvent(TKind::Identified, identity.join(QStringLiteral(", ")));
    }
    if (FLastWorkTime && ARecord.WorkOperationTime < *FLastWorkTime)
        AddEvent(TKind::Restarted,
                 TSessionTimeline::RestartDetail(*FLastWorkTime, ARecord.WorkOperationTime));
    FLastWorkTime = ARecord.WorkOperationTime;
    if (ARecord.ErrorCode == FLastFault)
        return;
    if (FLastFault != 0)
        AddEvent(TKind::FaultCleared, QStringLiteral("код %1").arg(FLastFault));
    if (ARecord.ErrorCode != 0)
        AddEvent(TKind::FaultRaised, TSessionTimeline::FaultDetail(ARecord.ErrorCode));
    FLastFault = ARecord.ErrorCode;
}

// Does nothing before the first packet, or when there is neither an exchanger nor a watched
// stream. A pending Pause is confirmed only after 1500 ms of silence and at least one interval
// since it was sent. While paused, silence never marks the data stale. While stale, each tick
// reports the silence in whole seconds.
void TSession::WatchTick() {
    if (!FHasData || (!FExchanger && !FWatching))
        return;
    const qint64 silent = FSilence.elapsed();
    // A stream stopped on request shows it by its silence, which is then no news.
    if (FPending == TCommand::Pause && silent >= StoppedStreamMs &&
        FPendingSince.elapsed() >= WatchIntervalMs)
        EndAwaiting(true);
    if (FPaused || silent < StaleAfterMs)
        return;
    SetStale(true);
    emit SilenceLasts(static_cast<int>(silent / 1000));
}

// Each packet restarts the silence clock and clears staleness. Confirmation is checked only when
// the exchanger has a decoder.
void TSession::ParametersReceived(TDataExchanger& AExchanger) {
    FHasData = true;
    FSilence.start();
    SetStale(false);
    if (FPending && AExchanger.Protocol3 && Confirmed(AExchanger.Protocol3->Params()))
        EndAwaiting(true);
}

// The baseline is taken only when parameters exist; otherwise FWatched keeps its previous values.
// A new command replaces any pending one without ending it. The Starting flag matters only for
// StartStop.
void TSession::Await(TCommand ACommand, bool AStarting) {
    const TParams* params = Params();
    if (params)
        FWatched = {params->Stage, params->KeyPumpState, params->ErrorCode, AStarting};
    FPending = ACommand;
    FPendingSince.start();
    FConfirmDeadline.start(ConfirmWithinMs);
    AddEvent(TSessionEvent::TKind::CommandSent, QStringLiteral("«%1»").arg(CommandName(ACommand)));
    emit CommandSent(ACommand);
    // A stop pressed while the heater blows down asks for what it already does.
    if (ACommand == TCommand::StartStop && params && Confirmed(*params))
        EndAwaiting(true);
}

// Requires a pending command. A start is confirmed at stage 1 to 3, and a stop at stage 0 or 4.
// Pump and RemoveLock are confirmed by any change of stage or of their own watched field. Resume
// is confirmed by the first packet. Pause is never confirmed by a packet, only by the silence seen
// in WatchTick.
bool TSession::Confirmed(const TParams& AParams) const {
    switch (*FPending) {
    case TCommand::StartStop:
        if (FWatched.Starting)
            return AParams.Stage >= 1 && AParams.Stage <= 3;
        return AParams.Stage == 0 || AParams.Stage == 4;
    case TCommand::Pump:
        return AParams.Stage != FWatched.Stage || AParams.KeyPumpState != FWatched.KeyPumpState;
    case TCommand::RemoveLock:
        return AParams.Stage != FWatched.Stage || AParams.ErrorCode != FWatched.ErrorCode;
    case TCommand::Resume:
        return true;
    case TCommand::Pause:
        break;
    }
    return false;
}

// Returns at once when nothing is pending, so whichever of the deadline and a confirming packet
// comes second does nothing. The unconfirmed detail states the deadline in whole seconds.
void TSession::EndAwaiting(bool AConfirmed) {
    if (!FPending)
        return;
    const TCommand command = *FPending;
    FPending.reset();
    FConfirmDeadline.stop();
    if (AConfirmed) {
        AddEvent(TSessionEvent::TKind::CommandConfirmed,
                 QStringLiteral("«%1»").arg(CommandName(command)));
        emit CommandConfirmed(command);
        return;
    }
    AddEvent(TSessionEvent::TKind::CommandUnconfirmed,
             QStringLiteral("«%1» за %2 с").arg(CommandName(command)).arg(ConfirmWithinMs / 1000));
    emit CommandUnconfirmed(command);
}

// Null without an exchanger or without its decoder. The pointer points into the decoder and is
// valid while that exchanger lives.
const TParams* TSession::Params() const {
    if (!FExchanger || !FExchanger->Protocol3)
        return nullptr;
    return &FExchanger->Protocol3->Params();
}

// A watched stream always counts as streaming. For the exchanger, its packet counter must have
// reached StartStream.
bool TSession::IsStreaming() const {
    return FWatching || (FExchanger && FExchanger->FCountPacks >= TDataExchanger::StartStream);
}

std::optional<TDeviceLogRecord> TSession::CurrentRecord() const {
    const TParams* params = Params();
    if (!params)
        return std::nullopt;
    return SessionRecord::Record(FProduct.Name, *params, FStates);
}

// A watched stream gives the serial number passed to Feed; otherwise it is derived from the
// decoded parameters.
QString TSession::SerialNumber() const {
    if (FWatching)
        return FWatchedSerial;
    const TParams* params = Params();
    return params ? SessionRecord::SerialNumberText(*params) : QString();
}

// Stage 0 means the heater stands, so the press starts it; any other stage stops it. Await runs
// before the command is sent, so the baseline is from before the command.
void TSession::StartStop() {
    const TParams* params = Params();
    if (!params)
        return;
    const bool start = params->Stage == 0;
    Await(TCommand::StartStop, start);
    if (start)
        FExchanger->Start();
    else
        FExchanger->Stop();
}

// At stage 0 the pump is enabled; at any other stage the press sends Stop.
void TSession::PumpStartStop() {
    const TParams* params = Params();
    if (!params)
        return;
    Await(TCommand::Pump);
    if (params->Stage == 0)
        FExchanger->EnableWaterPump();
    else
        FExchanger->Stop();
}

void TSession::StartHeater() {
    if (!Params())
        return;
    Await(TCommand::StartStop, true);
    FExchanger->Start();
}

void TSession::StopHeater() {
    if (!Params())
        return;
    Await(TCommand::StartStop, false);
    FExchanger->Stop();
}

void TSession::PumpOn() {
    if (!Params())
        return;
    Await(TCommand::Pump);
    FExchanger->EnableWaterPump();
}

// Needs only an exchanger and not parameters, so without parameters the baseline is the one left
// by the previous Await.
void TSession::RemoveLock() {
    if (!FExchanger)
        return;
    Await(TCommand::RemoveLock);
    FExchanger->RemoveLock();
}

// The packet counter is set to the pause or resume marker, then the exchanger is asked to run its
// cycle now. The silence clock restarts before Await.
void TSession::SetPaused(bool APaused) {
    if (!FExchanger)
        return;
    FExchanger->FCountPacks = APaused ? TDataExchanger::PauseStream : TDataExchanger::ResumeStream;
    SetPausedState(APaused);
    // The heater's silence from now on is its own, no longer the pause's.
    if (!APaused)
        FSilence.start();
    Await(APaused ? TCommand::Pause : TCommand::Resume);
    FExchanger->RunCycleNow();
}

// Emits PausedChanged only on an actual change.
void TSession::SetPausedState(bool APaused) {
    if (std::exchange(FPaused, APaused) != APaused)
        emit PausedChanged(APaused);
}

void TSession::ShowReplay(TSessionReplay AReplay) {
    FReplay = std::move(AReplay);
    emit ReplayStarted(*FReplay);
}

void TSession::EndReplay() {
    if (!FReplay)
        return;
    FReplay.reset();
    emit ReplayEnded();
}

// Close runs before the timeline is cleared, so its PortClosed event is discarded. The device
// identity is reset, so the first Feed re-identifies the product.
void TSession::Watch(const QString& ACaption) {
    Close();
    EndReplay();
    FTimeline.Clear();
    emit TimelineChanged();
    FWatching = ACaption;
    FWatchedSerial.clear();
    FProduct = {};
    FVersion.clear();
    FDateVersion.clear();
    FStates = {};
    ClearData();
    FWatch.start(WatchIntervalMs);
    emit WatchStarted(ACaption);
}

// Ignored unless a stream is being watched. A new product name resets the product info to that
// name alone and announces it.
void TSession::Feed(const QString& AProductName, const QString& AVersion,
                    const QString& ASerialNumber, const TDeviceLogRecord& ARecord) {
    if (!FWatching)
        return;
    FHasData = true;
    FSilence.start();
    SetStale(false);
    FVersion = AVersion;
    FWatchedSerial = ASerialNumber;
    FStates = {ARecord.EconomyState, ARecord.EngineState, ARecord.TEHState};
    if (AProductName != FProduct.Name) {
        FProduct = {};
        FProduct.Name = AProductName;
        emit ProductIdentified(FProduct);
    }
    Summarize(ARecord);
    emit PacketRefreshed(ARecord);
}

void TSession::EndWatch() {
    if (!FWatching)
        return;
    FWatching.reset();
    FWatchedSerial.clear();
    FWatch.stop();
    ClearData();
    emit WatchEnded();
}

// Suppressed once a port failure has been told, until SetConnected reports a reconnection.
void TSession::UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) {
    if (FFailureTold)
        return;
    emit StatusReported(AStatusText, AStatusColor);
}

// The versions from before the request are kept, so UpdateProductInfo can tell the answer by a
// change.
void TSession::RequestCoreVersions() {
    if (!FExchanger || !FExchanger->Protocol3 || !IsStreaming())
        return;
    const TParams& params = FExchanger->Protocol3->Params();
    FCoreBefore = params.VersionCore;
    FCyclogramBefore = params.VersionCyclogram;
    // Already known to the codec (the heater gave them with its version): nothing to ask.
    if (!FCoreBefore.empty() || !FCyclogramBefore.empty()) {
        FCoreVersion = TUtils::BytesToString(FCoreBefore, QStringLiteral("."));
        FCyclogramVersion = TUtils::BytesToString(FCyclogramBefore, QStringLiteral("."));
        emit CoreVersionsRead();
        return;
    }
    FCoreAsked = true;
    FExchanger->GetVersionCore();
}

// The summary's start time is when the first record after a reset arrives.
void TSession::Summarize(const TDeviceLogRecord& ARecord) {
    if (!FSummary)
        FSummary.emplace(QDateTime::currentDateTime());
    FSummary->Add(ARecord);
    Observe(ARecord);
}

TSessionSummary TSession::Summary() const {
    return FSummary ? FSummary->Result() : TSessionSummary{};
}

// Empty unless data is streaming and the exchanger has a decoder.
std::vector<DeviceCounters::TCounter> TSession::Counters() const {
    if (!FExchanger || !FExchanger->Protocol3 || !IsStreaming())
        return {};
    const TProtocol3& codec = *FExchanger->Protocol3;
    return DeviceCounters::Carried(codec.Params(), codec.LastParameterPayload(), FProduct.Name,
                                   codec.IsAir());
}

void TSession::UpdateProductInfo(TDataExchanger& AExchanger) {
    // The heater's core and cyclogram versions, once its packets are decoded, are told and not
    // taken into the decoding: whether they were asked for, or came as the answer to the
    // connection check, the packets go on being decoded by the layout they were decoded by
    // (a 30QZ's packets under core versions would decode nothing, and the values would stand
    // still while the packets come).
    TParams& params = AExchanger.Protocol3->ParamsRef();
    // An answer to a request is recognised by a change from the versions kept at request time.
    // Unasked versions are recognised by a change from those recorded at the last decoded packet.
    // In both cases the parameters are restored afterwards.
    const bool asked =
        FCoreAsked && (params.VersionCore != FCoreBefore || params.VersionCyclogram != FCyclogramBefore);
    const bool unasked = !FCoreAsked && FDecoding &&
                         (params.VersionCore != FDecodedCore ||
                          params.VersionCyclogram != FDecodedCyclogram);
    if (asked || unasked) {
        FCoreAsked = false;
        FCoreVersion = TUtils::BytesToString(params.VersionCore, QStringLiteral("."));
        FCyclogramVersion = TUtils::BytesToString(params.VersionCyclogram, QStringLiteral("."));
        params.VersionCore = asked ? FCoreBefore : FDecodedCore;
        params.VersionCyclogram = asked ? FCyclogramBefore : FDecodedCyclogram;
        emit CoreVersionsRead();
    }
    const QString version =
        TUtils::BytesToString(AExchanger.Protocol3->Params().Version, QStringLiteral("."));
    TProductInfo product = TProductVersion::GetProductInfo(version);
    // The codec decodes the payload by the product's layout.
    AExchanger.Protocol3->SetProductName(product.Name);
    // ProductIdentified is emitted only when the name or the type differs, although FProduct is
    // replaced on every call.
    const bool changed =
        product.Name != FProduct.Name || product.ProductType != FProduct.ProductType;
    FProduct = std::move(product);
    if (changed)
        emit ProductIdentified(FProduct);
}

// Each packet records its versions as the decoded ones, which UpdateProductInfo compares against.
// When the version carries no date, the previous date is kept.
void TSession::UpdateCardValues(TDataExchanger& AExchanger) {
    // The steps before have not read the version and the serial number yet.
    if (AExchanger.FCountPacks < TDataExchanger::StartStream || !AExchanger.Protocol3)
        return;
    const TParams& params = AExchanger.Protocol3->Params();
    FDecoding = true;
    FDecodedCore = params.VersionCore;
    FDecodedCyclogram = params.VersionCyclogram;
    FStates = SessionRecord::DeriveStates(params, FProduct);
    FVersion = SessionRecord::SoftwareVersion(params.Version);
    if (const std::optional<QString> date = SessionRecord::SoftwareDate(params.Version))
        FDateVersion = *date;
    const TDeviceLogRecord record = SessionRecord::Record(FProduct.Name, params, FStates);
    Summarize(record);
    emit PacketRefreshed(record);
}

void TSession::ConnectionChanged(TDataExchanger&, bool AConnected, const QString& AReason) {
    SetConnected(AConnected, AReason);
}

// Does nothing on an unchanged state. During construction, the new state is recorded but nothing
// is told. A reconnection after the port was once open is told as PortBack; a port that never
// opened before is told as PortOpened.
void TSession::SetConnected(bool AConnected, const QString& AReason) {
    if (std::exchange(FConnected, AConnected) == AConnected)
        return;
    if (FOpening)
        return;
    FFailureTold = !AConnected;
    if (AConnected) {
        // A port that did not open at first and opens on a later try opens for the first time.
        if (FTimeline.Last(TSessionEvent::TKind::PortOpened))
            AddEvent(TSessionEvent::TKind::PortBack, FPort);
        else
            AddEvent(TSessionEvent::TKind::PortOpened,
                     QStringLiteral("%1, %2 бод").arg(FPort).arg(FRate));
        emit ConnectionRestored();
    } else {
        AddEvent(TSessionEvent::TKind::PortLost,
                 AReason.isEmpty() ? QStringLiteral("причина не сообщена") : AReason);
        emit ConnectionLost(AReason);
    }
    emit ConnectedChanged(AConnected);
}
