/*
 * Drives one serial link to a heater with three Qt timers. getDataTimer steps FCountPacks through
 * a sequence: stop the stream (twice, plain and legacy), ask for the version and the serial
 * number, start the stream (twice), then keep it alive. Each request arms timeoutTimer. Only a
 * Protocol_3 codec decodes answers, and each decoded frame reaches AnswerHandled, which stops that
 * timer and pushes product info, parameters and card values to the host. A timeout with no answer
 * starts a search for a working rate within 10% of the configured one. An adapter error starts
 * tmrReconnecting, which reopens the port until it connects. Every interval is divided by a
 * process-wide time scale.
 */
#include "DataExchanger.h"

#include "StandartCommands.h"

#include <QThread>

#include <exception>
#include <utility>

namespace {

// This name is compared exactly. With any other protocol no codec exists, isAnswer stays false,
// and each answer timeout starts a rate search.
const QString Protocol3Name = QStringLiteral("Protocol_3");

// All intervals are in milliseconds before Scaled divides them.
constexpr int GetDataIntervalMs = 1000;
constexpr int StreamingIntervalMs = 10000;
constexpr int SearchTickMs = 50;
constexpr int AnswerTimeoutMs = 5000;
constexpr int SearchTimeoutMs = 200;
constexpr int RestoredTimeoutMs = 10000;
constexpr int ReconnectIntervalMs = 1000;
constexpr int DestroyPauseMs = 100;

// The process-wide host. An exchanger's own host, when given, takes its place in ActiveHost.
IExchangerHost* GHost = nullptr;
int GTimeScale = 1;

// With scale 4, 1000 becomes 250. The result never drops below 1 ms: 50 at scale 100 gives 1, not
// 0.
int Scaled(int AMs) {
    return std::max(1, AMs / GTimeScale);
}

// APercent of ARate, rounded to the nearest integer with halves to even.
std::int32_t PercentRoundedToEven(std::int32_t ARate, std::int64_t APercent) {
    // ARate is widened to 64 bits before the multiplication. 15 at 90% gives 1350, that is 13 with
    // remainder 50, and 13 is odd, so 14. 5 at 90% gives 4 with remainder 50 and stays 4.
    const std::int64_t scaled = ARate * APercent;
    std::int64_t quotient = scaled / 100;
    const std::int64_t remainder = scaled % 100;
    if (remainder > 50 || (remainder == 50 && quotient % 2 != 0))
        ++quotient;
    return static_cast<std::int32_t>(quotient);
}

// Runs AStep; an exception it raises becomes AOnFailure with the exception's message, so that no
// failure leaves a timer handler or the constructor.
template <typename TStep, typename TFailure> void Guarded(TStep AStep, TFailure AOnFailure) {
    // Catches everything, so an exception can never leave a Qt timer slot or the constructor.
    try {
        AStep();
    } catch (const std::exception& error) {
        AOnFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        AOnFailure(QStringLiteral("неизвестная ошибка"));
    }
}

} // namespace

// Returns the previous host so a caller can restore it.
IExchangerHost* TDataExchanger::SetHost(IExchangerHost* AHost) {
    return std::exchange(GHost, AHost);
}

IExchangerHost* TDataExchanger::ActiveHost() const {
    return FOwnHost ? FOwnHost : GHost;
}

IExchangerHost* TDataExchanger::Host() {
    return GHost;
}

void TDataExchanger::SetTimeScale(int ADivisor) {
    GTimeScale = std::max(1, ADivisor);
}

int TDataExchanger::TimeScale() {
    return GTimeScale;
}

int TDataExchanger::ScaledMs(int AMs) {
    return Scaled(AMs);
}

// Restarts the normal interval, then runs one step at once instead of waiting for the first tick.
void TDataExchanger::RunCycleNow() {
    Arm(getDataTimer, GetDataIntervalMs, true);
    GetDataTimerTick();
}

// The search bounds are fixed here from the configured rate: 9600 gives 8640 to 10560.
TDataExchanger::TDataExchanger(const QString& port, std::int32_t rate, const QString& protocolLink,
                               IExchangerHost* AOwnHost)
    : lastPackageTime(QDateTime::currentDateTime()), FCurrentRate(rate), FOriginalRate(rate),
      FProtocol(protocolLink), FMinRate(PercentRoundedToEven(rate, 90)),
      FMaxRate(PercentRoundedToEven(rate, 110)), Fport(port), FOwnHost(AOwnHost) {
    // The timers are wired and given intervals first. A connection failure in CreateAdapter starts
    // tmrReconnecting, and the timer must already be set up.
    CreateTimers();
    Guarded(
        [&] {
            CreateAdapter();
            if (FProtocol == Protocol3Name)
                MakeCodec();
            ReportInfo(
                QStringLiteral("Подключение к %1 (%2 бод)...").arg(Fport, QString::number(rate)));
        },
        [&](const QString& AMessage) {
            // After a failure the exchanger has no device. ReconnectTimerTick then returns at once
            // and SendRequest writes nothing.
            ReportError(QStringLiteral("Ошибка подключения к %1: %2").arg(Fport, AMessage));
            FreeAdapter();
        });
}

TDataExchanger::~TDataExchanger() {
    // Nothing that arrives from now on may reach a half-destroyed exchanger.
    if (device)
        device->SetOnResponseReceived({});
    // Both stop requests are sent, with a blocking pause of DestroyPauseMs (scaled) between them.
    StopContiniousDataSendingRequest();
    QThread::msleep(static_cast<unsigned long>(Scaled(DestroyPauseMs)));
    StopContiniousDataSendingRequestLegacy();
    // The timers are stopped only after the stop requests, because SendRequest starts
    // timeoutTimer.
    timeoutTimer.stop();
    getDataTimer.stop();
    tmrReconnecting.stop();
    Protocol3.reset();
    FreeAdapter();
}

void TDataExchanger::CreateTimers() {
    // The timer itself is the context of each connection, so the connection ends when that member
    // is destroyed. Of the three timers, only getDataTimer starts running here.
    QObject::connect(&timeoutTimer, &QTimer::timeout, &timeoutTimer,
                     [this] { TimeoutTimerTick(); });
    QObject::connect(&getDataTimer, &QTimer::timeout, &getDataTimer,
                     [this] { GetDataTimerTick(); });
    QObject::connect(&tmrReconnecting, &QTimer::timeout, &tmrReconnecting,
                     [this] { ReconnectTimerTick(); });
    Arm(timeoutTimer, AnswerTimeoutMs, false);
    Arm(getDataTimer, GetDataIntervalMs, true);
    Arm(tmrReconnecting, ReconnectIntervalMs, false);
}

// setInterval alone does not start the timer. start() restarts the countdown even when the timer
// is already running.
void TDataExchanger::Arm(QTimer& ATimer, int AIntervalMs, bool ARunning) {
    ATimer.setInterval(Scaled(AIntervalMs));
    if (ARunning)
        ATimer.start();
    else
        ATimer.stop();
}

// Replaces any current device. Callers wrap this in Guarded, since nothing here catches what the
// adapter throws.
void TDataExchanger::CreateAdapter() {
    device = std::make_unique<TAdapterUART>(Fport, static_cast<std::uint32_t>(FCurrentRate));
    device->SetOnResponseReceived([this](const TBytes& ARawData) { ResponseReceived(ARawData); });
    device->SetOnAdapterError([this](const QString& AErrorText) { AdapterError(AErrorText); });
    device->Connect();
    SetConnected(device->Connected());
    if (FConnected)
        ReportSuccess(QStringLiteral("Изделие %1 подключено").arg(Fport));
    else
        ReportError(QStringLiteral("Не удалось подключиться к %1").arg(Fport));
}

void TDataExchanger::FreeAdapter() {
    device.reset();
    // FReportedConnected is left as it was, so the host is not told about this drop.
    FConnected = false;
}

// A search for the rate frees and makes the adapter at every step; the host hears only what
// the step ends in, from CreateAdapter.
void TDataExchanger::SetConnected(bool AConnected) {
    // Change is measured against the last state the host was told. Reporting true twice calls the
    // host once, but clears FLastError both times.
    const bool changed = AConnected != FReportedConnected;
    FConnected = AConnected;
    FReportedConnected = AConnected;
    // AdapterError sets FLastError before it calls this, so a drop reaches the host with its
    // reason. A successful connect clears the reason.
    if (AConnected)
        FLastError.clear();
    if (!changed)
        return;
    if (IExchangerHost* host = ActiveHost())
        host->ConnectionChanged(*this, AConnected, FLastError);
}

void TDataExchanger::RenewCodec() {
    if (FProtocol == Protocol3Name)
        MakeCodec();
}

void TDataExchanger::MakeCodec() {
    // The new codec starts with empty parameters. FParameterPackets is reset with it, because
    // AnswerHandled compares it with the codec's own counter.
    Protocol3 = std::make_unique<TProtocol3>();
    FParameterPackets = 0;
    Protocol3->OnFrameHandled = [this] { AnswerHandled(); };
}

// False both with no codec and before any version has been decoded.
bool TDataExchanger::VersionKnown() const {
    return Protocol3 && !Protocol3->Params().Version.empty();
}

void TDataExchanger::ReportStatus(const QString& AText, TAlphaColor AColor) {
    // An identical text and colour are not sent again. A warning repeated on every timeout reaches
    // the host only once in a row.
    if (AText == FLastStatusMessage && AColor == FLastStatusColor)
        return;
    FLastStatusMessage = AText;
    FLastStatusColor = AColor;
    if (IExchangerHost* host = ActiveHost())
        host->UpdateProgramStatus(AText, AColor);
}

void TDataExchanger::ReportSuccess(const QString& AText) {
    ReportStatus(AText, TStatusColors::Success);
}

void TDataExchanger::ReportWarning(const QString& AText) {
    ReportStatus(AText, TStatusColors::Warning);
}

void TDataExchanger::ReportError(const QString& AText) {
    ReportStatus(AText, TStatusColors::Error);
}

void TDataExchanger::ReportInfo(const QString& AText) {
    ReportStatus(AText, TStatusColors::Progress);
}

void TDataExchanger::AdapterError(const QString& AErrorText) {
    FLastError = AErrorText;
    ReportError(AErrorText);
    SetConnected(device && device->Connected());
    // A timer that is already running is not restarted, so repeated errors do not push back the
    // next reconnect attempt.
    if (!tmrReconnecting.isActive())
        tmrReconnecting.start();
}

void TDataExchanger::ReconnectTimerTick() {
    // Without a device nothing is tried, but the timer keeps firing.
    if (!device)
        return;
    ReportInfo(QStringLiteral("Переподключение к устройству..."));
    device->Disconnect();
    device->Connect();
    SetConnected(device->Connected());
    // On failure the timer keeps firing each interval until a reconnect succeeds.
    if (!FConnected)
        return;
    ReportSuccess(QStringLiteral("Переподключение выполнено успешно"));
    tmrReconnecting.stop();
    // The heater behind a reopened port may have restarted, or be another one: the cycle starts
    // again from its first step.
    FCountPacks = StopStream;
    Arm(getDataTimer, GetDataIntervalMs, true);
}

void TDataExchanger::SendRequest(const TBytes& ARequest) {
    // Cleared so that TimeoutTimerTick can tell whether anything was decoded after this request.
    isAnswer = false;
    // Armed before the write: a write that has to wait may already deliver the answer.
    if (!timeoutTimer.isActive())
        timeoutTimer.start();
    // An empty frame from TStandartCommands writes nothing, but the timeout is still armed.
    if (device)
        device->Send(ARequest);
}

void TDataExchanger::GetVersion() {
    SendRequest(TStandartCommands::GetVersionMain(FProtocol));
}

void TDataExchanger::GetVersionCore() {
    SendRequest(TStandartCommands::GetVersionCore(FProtocol));
}

void TDataExchanger::GetSN() {
    SendRequest(TStandartCommands::ReadSN(FProtocol));
    ReportInfo(QStringLiteral("Запрос серийного номера"));
}

void TDataExchanger::Start() {
    SendRequest(TStandartCommands::Start(FProtocol));
    ReportInfo(QStringLiteral("Команда START отправлена"));
}

void TDataExchanger::Stop() {
    SendRequest(TStandartCommands::Stop(FProtocol));
    ReportInfo(QStringLiteral("Команда STOP отправлена"));
}

void TDataExchanger::StartContiniousDataSendingRequest() {
    SendRequest(TStandartCommands::StartContiniousDataSendingRequest(FProtocol));
}

void TDataExchanger::StartContiniousDataSendingRequestLegacy() {
    SendRequest(TStandartCommands::StartContiniousDataSendingRequestLegacy(FProtocol));
}

void TDataExchanger::StopContiniousDataSendingRequest() {
    SendRequest(TStandartCommands::StopContiniousDataSendingRequest(FProtocol));
}

void TDataExchanger::StopContiniousDataSendingRequestLegacy() {
    SendRequest(TStandartCommands::StopContiniousDataSendingRequestLegacy(FProtocol));
}

void TDataExchanger::EnableWaterPump() {
    SendRequest(TStandartCommands::EnableWaterPump(FProtocol));
    ReportInfo(QStringLiteral("Команда включения водяного насоса отправлена"));
}

void TDataExchanger::RemoveLock() {
    SendRequest(TStandartCommands::RemoveLock(FProtocol));
    ReportInfo(QStringLiteral("Команда разблокировки отправлена"));
}

void TDataExchanger::ResponseReceived(const TBytes& ARawData) {
    // Only Protocol_3 with a codec decodes anything; every other chunk is dropped.
    if (FProtocol != Protocol3Name || !Protocol3)
        return;
    // Every answer of the chunk is followed up on its own (AnswerHandled).
    isAnswer = Protocol3->TryPackageHandle(ARawData);
}

// Called for each frame the codec completes.
void TDataExchanger::AnswerHandled() {
    timeoutTimer.stop();

    // The first answer during a search keeps the rate it came at. Both timers get their normal
    // intervals back, and the sequence jumps to the version step. GetVersion then restarts the
    // stopped timeoutTimer.
    if (FIsRateSearching) {
        FIsRateSearching = false;
        Arm(getDataTimer, GetDataIntervalMs, true);
        Arm(timeoutTimer, AnswerTimeoutMs, false);
        ReportSuccess(
            QStringLiteral("Соединение установлено на скорости: %1 бод").arg(FCurrentRate));
        FCountPacks = RequestVersion;
        GetVersion();
    }

    IExchangerHost* host = ActiveHost();
    if (host && VersionKnown())
        host->UpdateProductInfo(*this);

    // A change in the codec's packet count means new parameters, whatever the frame was.
    const bool parameters = Protocol3 && Protocol3->ParameterPackets() != FParameterPackets;
    if (parameters) {
        FParameterPackets = Protocol3->ParameterPackets();
        FLastParameterPacket = QDateTime::currentDateTime();
        if (host)
            host->ParametersReceived(*this);
    }

    // The display follows the device's operating-time counter, not every packet; a counter that
    // went back (a restarted heater, another one) is followed at once.
    if (host && Protocol3 && Protocol3->Params().Stage != -1) {
        const std::int32_t workTime = Protocol3->Params().WorkOperationTime;
        // A counter below 5 updates the host on every packet, even when it has not moved.
        if (workTime != OldWorkOperationTime || workTime < 5) {
            host->UpdateCardValues(*this);
            OldWorkOperationTime = workTime;
        }
    }
    lastPackageTime = QDateTime::currentDateTime();
}

void TDataExchanger::TimeoutTimerTick() {
    timeoutTimer.stop();
    // No decoded answer outside a search starts a search. During a search the next rate is tried.
    if (!isAnswer && !FIsRateSearching) {
        ReportInfo(QStringLiteral("Поиск оптимальной скорости соединения..."));
        StartRateSearch();
        return;
    }
    if (FIsRateSearching) {
        NextRateStep();
        return;
    }
    // A timeout with isAnswer set restarts the sequence from its first step with a fresh codec.
    ReportWarning(QStringLiteral("Таймаут получения ответа от устройства"));
    FCountPacks = StopStream;
    getDataTimer.setInterval(Scaled(GetDataIntervalMs));
    RenewCodec();
}

// The configured rate itself is not tried again: AdvanceRate moves off it first. For a step of 100
// at 9600 the search tries 9700 to 10500, then 9500 to 8700, then gives up.
void TDataExchanger::StartRateSearch() {
    FIsRateSearching = true;
    FCurrentRate = FOriginalRate;
    FRateSearchDirection = 1;
    // When no rate is in range, AdvanceRate has already restored the original rate.
    if (!AdvanceRate())
        return;
    ReportInfo(QStringLiteral("Поиск скорости: начало с %1 бод").arg(FCurrentRate));
    // The search keeps its short intervals also while the port does not open (a pulled
    // adapter), or 48 rates would take minutes instead of seconds.
    Arm(getDataTimer, SearchTickMs, true);
    // The short timeout is set here but runs only once a port is open.
    timeoutTimer.setInterval(Scaled(SearchTimeoutMs));
    Guarded(
        [&] {
            FreeAdapter();
            CreateAdapter();
            if (FConnected) {
                timeoutTimer.start();
                SendTestRequest();
            } else {
                ReportWarning(QStringLiteral("Не удалось подключиться с новой скоростью"));
                // A port that fails to open moves straight to the next rate. NextRateStep itself
                // waits for the timeout after such a failure.
                NextRateStep();
            }
        },
        [&](const QString& AMessage) {
            ReportWarning(QStringLiteral("Ошибка при установке скорости %1 бод: %2")
                              .arg(QString::number(FCurrentRate), AMessage));
            NextRateStep();
        });
}

void TDataExchanger::SendTestRequest() {
    // Skipped without an open port. During a search getDataTimer also calls this every 50 ms
    // (scaled), so test requests repeat until an answer or a timeout.
    if (!device || !device->Connected())
        return;
    GetVersion();
    ReportInfo(QStringLiteral("Тестовый запрос на скорости %1 бод").arg(FCurrentRate));
}

// Returns true when FCurrentRate is the next rate to try. Passing the upper bound jumps to one
// step below the original rate and turns downward.
bool TDataExchanger::AdvanceRate() {
    if (FRateSearchDirection > 0) {
        FCurrentRate += FRateSearchStep;
        if (FCurrentRate <= FMaxRate)
            return true;
        FCurrentRate = FOriginalRate - FRateSearchStep;
        FRateSearchDirection = -1;
        ReportInfo(QStringLiteral(
            "Достигнута верхняя граница поиска, проверяем более низкие скорости..."));
    } else {
        FCurrentRate -= FRateSearchStep;
    }
    // Very low configured rates leave less than one step below them.
    if (FCurrentRate >= FMinRate && FCurrentRate > 0)
        return true;
    // The range is exhausted in both directions.
    RestoreInitialRate();
    ReportError(
        QStringLiteral("Не удалось найти подходящую скорость соединения. Проверены все варианты."));
    return false;
}

void TDataExchanger::NextRateStep() {
    if (!FIsRateSearching || !AdvanceRate())
        return;
    ReportInfo(QStringLiteral("Проверка скорости %1 бод...").arg(FCurrentRate));
    Guarded(
        [&] {
            FreeAdapter();
            CreateAdapter();
            if (FConnected) {
                SendTestRequest();
                return;
            }
            ReportWarning(
                QStringLiteral("Не удалось подключиться на скорости %1 бод").arg(FCurrentRate));
            // A failed open waits one short timeout before trying the next rate, instead of
            // recursing.
            timeoutTimer.start();
        },
        [&](const QString& AMessage) {
            ReportWarning(QStringLiteral("Ошибка при установке скорости %1 бод: %2")
                              .arg(QString::number(FCurrentRate), AMessage));
            timeoutTimer.start();
        });
}

void TDataExchanger::RestoreInitialRate() {
    // Ends the search at the configured rate with a new codec, and restarts the sequence from its
    // first step. timeoutTimer gets the longer restored interval but stays stopped until
    // GetVersion arms it. With no answer, the next timeout starts a new search.
    FIsRateSearching = false;
    FCurrentRate = FOriginalRate;
    ReportInfo(QStringLiteral("Возврат к исходной скорости соединения..."));
    Guarded(
        [&] {
            FreeAdapter();
            CreateAdapter();
            FCountPacks = StopStream;
            RenewCodec();
            Arm(getDataTimer, GetDataIntervalMs, true);
            Arm(timeoutTimer, RestoredTimeoutMs, false);
            ReportInfo(QStringLiteral("Восстановлена исходная скорость соединения"));
            if (FConnected)
                GetVersion();
        },
        [&](const QString& AMessage) {
            ReportError(QStringLiteral("Критическая ошибка: не удалось восстановить соединение: %1")
                            .arg(AMessage));
        });
}

bool TDataExchanger::StreamLost() const {
    // No parameter packet yet, shown by an invalid time, counts as a lost stream.
    return !FLastParameterPacket.isValid() ||
           FLastParameterPacket.msecsTo(QDateTime::currentDateTime()) >= Scaled(StreamLostMs);
}

void TDataExchanger::GetDataTimerTick() {
    // During a search each tick is only a test request.
    if (FIsRateSearching) {
        SendTestRequest();
        return;
    }
    switch (FCountPacks) {
    case StopStream:
        StopContiniousDataSendingRequest();
        FCountPacks = StopStreamLegacy;
        break;
    case StopStreamLegacy:
        StopContiniousDataSendingRequestLegacy();
        FCountPacks = RequestVersion;
        break;
    case RequestVersion:
        GetVersion();
        ReportInfo(QStringLiteral("Запрос версии устройства"));
        // This checks right after sending, so it sees only answers to earlier requests. A first
        // visit with no version decoded yet goes back to the stop steps.
        FCountPacks = VersionKnown() ? RequestSerialNumber : StopStream;
        break;
    case RequestSerialNumber:
        GetSN();
        FCountPacks = StartStream;
        break;
    case StartStream:
        StartContiniousDataSendingRequest();
        FCountPacks = StartStreamLegacy;
        break;
    case StartStreamLegacy:
        StartContiniousDataSendingRequestLegacy();
        // A positive voltage is taken as the stream running. Otherwise the start requests are sent
        // again.
        if (Protocol3 && Protocol3->Params().Voltage > 0) {
            FCountPacks = KeepAlive;
            FLastParameterPacket = QDateTime::currentDateTime();
            getDataTimer.setInterval(Scaled(StreamingIntervalMs));
            ReportSuccess(QStringLiteral("Соединение с изделием установлено..."));
        } else {
            FCountPacks = StartStream;
        }
        break;
    case KeepAlive:
        // A lost stream restarts from StartStream in this same tick, by calling the handler again.
        if (StreamLost()) {
            ReportInfo(QStringLiteral("Нет пакетов данных: поток запрошен снова"));
            FCountPacks = StartStream;
            getDataTimer.setInterval(Scaled(GetDataIntervalMs));
            GetDataTimerTick();
            break;
        }
        // While the stream runs, a version request on each long interval keeps the link checked.
        GetVersion();
        break;
    case PauseStream:
        StopContiniousDataSendingRequest();
        // Stopped after the request, because SendRequest started it. A pause must not end in a
        // timeout.
        timeoutTimer.stop();
        ReportInfo(QStringLiteral("Остановлена непрерывная отправка данных"));
        FCountPacks = PauseStreamLegacy;
        break;
    case PauseStreamLegacy:
        StopContiniousDataSendingRequestLegacy();
        timeoutTimer.stop();
        FCountPacks = Idle;
        break;
    case ResumeStream:
        StartContiniousDataSendingRequest();
        timeoutTimer.start();
        ReportInfo(QStringLiteral("Запущена непрерывная отправка данных"));
        FCountPacks = ResumeStreamLegacy;
        break;
    case ResumeStreamLegacy:
        StartContiniousDataSendingRequestLegacy();
        timeoutTimer.start();
        FLastParameterPacket = QDateTime::currentDateTime();
        FCountPacks = KeepAlive;
        getDataTimer.setInterval(Scaled(StreamingIntervalMs));
        break;
    // Idle and any other state do nothing, but the timer keeps ticking.
    default:
        break;
    }
}
