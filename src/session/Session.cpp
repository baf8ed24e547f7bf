#include "Session.h"

#include "Utilities.h"

#include <utility>

TSession::TSession(QObject* AParent) : QObject(AParent) {}

// The exchanger says goodbye to the device while the session can still hear it.
TSession::~TSession() {
    FExchanger.reset();
}

bool TSession::Open(const QString& APort, std::int32_t ARate, const QString& AProtocol) {
    Close();
    FPort = APort;
    FRate = ARate;
    FFailureTold = false;
    SetPausedState(false);
    FOpening = true;
    FExchanger = std::make_unique<TDataExchanger>(APort, ARate, AProtocol, this);
    FOpening = false;
    FConnected = FExchanger->connected();
    if (!FConnected) {
        FFailureTold = true;
        emit OpenFailed(APort, LastError());
        return false;
    }
    emit Opened(APort, ARate);
    emit ConnectedChanged(true);
    return true;
}

QString TSession::LastError() const {
    return FExchanger ? FExchanger->LastError() : QString();
}

void TSession::Close() {
    if (!FExchanger)
        return;
    FExchanger.reset();
    const bool wasConnected = std::exchange(FConnected, false);
    SetPausedState(false);
    emit Closed();
    if (wasConnected)
        emit ConnectedChanged(false);
}

void TSession::Adopt(std::unique_ptr<TDataExchanger> AExchanger) {
    Close();
    FExchanger = std::move(AExchanger);
    if (!FExchanger)
        return;
    FExchanger->SetOwnHost(this);
    FConnected = FExchanger->connected();
}

const TParams* TSession::Params() const {
    if (!FExchanger || !FExchanger->Protocol3)
        return nullptr;
    return &FExchanger->Protocol3->Params();
}

bool TSession::IsStreaming() const {
    return FExchanger && FExchanger->FCountPacks >= TDataExchanger::StartStream;
}

std::optional<TDeviceLogRecord> TSession::CurrentRecord() const {
    const TParams* params = Params();
    if (!params)
        return std::nullopt;
    return SessionRecord::Record(FProduct.Name, *params, FStates);
}

QString TSession::SerialNumber() const {
    const TParams* params = Params();
    return params ? SessionRecord::SerialNumberText(*params) : QString();
}

void TSession::StartStop() {
    const TParams* params = Params();
    if (!params)
        return;
    if (params->Stage == 0)
        FExchanger->Start();
    else
        FExchanger->Stop();
}

void TSession::PumpStartStop() {
    const TParams* params = Params();
    if (!params)
        return;
    if (params->Stage == 0)
        FExchanger->EnableWaterPump();
    else
        FExchanger->Stop();
}

void TSession::RemoveLock() {
    if (FExchanger)
        FExchanger->RemoveLock();
}

void TSession::SetPaused(bool APaused) {
    if (!FExchanger)
        return;
    FExchanger->FCountPacks = APaused ? TDataExchanger::PauseStream : TDataExchanger::ResumeStream;
    SetPausedState(APaused);
}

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

void TSession::UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) {
    if (FFailureTold)
        return;
    emit StatusReported(AStatusText, AStatusColor);
}

void TSession::UpdateProductInfo(TDataExchanger& AExchanger) {
    const QString version =
        TUtils::BytesToString(AExchanger.Protocol3->Params().Version, QStringLiteral("."));
    TProductInfo product = TProductVersion::GetProductInfo(version);
    // The codec decodes the payload by the product's layout.
    AExchanger.Protocol3->SetProductName(product.Name);
    const bool changed =
        product.Name != FProduct.Name || product.ProductType != FProduct.ProductType;
    FProduct = std::move(product);
    if (changed)
        emit ProductIdentified(FProduct);
}

void TSession::UpdateCardValues(TDataExchanger& AExchanger) {
    // The steps before have not read the version and the serial number yet.
    if (AExchanger.FCountPacks < TDataExchanger::StartStream || !AExchanger.Protocol3)
        return;
    const TParams& params = AExchanger.Protocol3->Params();
    FStates = SessionRecord::DeriveStates(params, FProduct);
    FVersion = SessionRecord::SoftwareVersion(params.Version);
    if (const std::optional<QString> date = SessionRecord::SoftwareDate(params.Version))
        FDateVersion = *date;
    emit PacketRefreshed(SessionRecord::Record(FProduct.Name, params, FStates));
}

void TSession::ConnectionChanged(TDataExchanger&, bool AConnected, const QString& AReason) {
    SetConnected(AConnected, AReason);
}

void TSession::SetConnected(bool AConnected, const QString& AReason) {
    if (std::exchange(FConnected, AConnected) == AConnected)
        return;
    if (FOpening)
        return;
    FFailureTold = !AConnected;
    if (AConnected)
        emit ConnectionRestored();
    else
        emit ConnectionLost(AReason);
    emit ConnectedChanged(AConnected);
}
