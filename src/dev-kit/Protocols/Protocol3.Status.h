#pragma once

#include "Protocol.Status.h"

#include <QString>

#include <cstdint>

// Turns the stage, mode and power a device reports into one product-independent operating
// state. Every product family numbers its stages and modes its own way, so the product name
// picks the mapping. Stateless.
class TProtocol3StatusExtractor {
public:
    TProtocol3StatusExtractor() = delete;

    // A name no family matches, a stage outside 0 to 5 or a pair the family does not use gives
    // Undefined. Only the 2R/2N air heaters read APower.
    static TStatus Extract(const QString& AProductName, std::int32_t AStage, std::int32_t AMode,
                           std::int32_t APower);
};
