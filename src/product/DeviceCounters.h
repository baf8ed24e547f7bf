#pragma once

#include "Bytes.h"
#include "Protocol.Params.h"

#include <QString>

#include <cstdint>
#include <vector>

// The heater's counters and fault bytes that its parameter packets carry. Which of them a packet
// carries depends on the layout its product, versions and length choose: only those are named,
// never a field the layout leaves at its initial value. Stateless.
namespace DeviceCounters {

struct TCounter {
    // "Общее время работы"
    QString Name;
    // As shown: a number, or hours and minutes for the operating time.
    QString Value;
};

// The counters and fault bytes that decoding APayload writes for AProductName with the versions
// AParams holds (as the codec decodes it, air or liquid by AIsAir), with their values.
std::vector<TCounter> Carried(const TParams& AParams, const TBytes& APayload,
                              const QString& AProductName, bool AIsAir);

// "1234 ч 05 мин" of a number of seconds.
QString OperatingTime(std::int64_t ASeconds);

} // namespace DeviceCounters
