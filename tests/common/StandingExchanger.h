#pragma once

#include "DataExchanger.h"
#include "Session.h"

#include <QTimer>

#include <memory>

// Gives ASession an exchanger that stands still on a port that does not exist, its timers
// stopped and its request cycle at AStep, so that the caller alone decides what the codec holds
// and when a packet arrives. For tests and benchmarks.
inline void ConnectStandingStill(TSession& ASession,
                                 std::int32_t AStep = TDataExchanger::StartStream) {
    auto exchanger = std::make_unique<TDataExchanger>("ovrix-no-such-port", 9600, "Protocol_3");
    for (QTimer* timer :
         {&exchanger->getDataTimer, &exchanger->timeoutTimer, &exchanger->tmrReconnecting})
        timer->stop();
    exchanger->FCountPacks = AStep;
    ASession.Adopt(std::move(exchanger));
}

// True while none of AExchanger's timers runs: no request cycle, answer timeout or reconnection
// of its port.
inline bool StandsStill(const TDataExchanger& AExchanger) {
    return !AExchanger.getDataTimer.isActive() && !AExchanger.timeoutTimer.isActive() &&
           !AExchanger.tmrReconnecting.isActive();
}
