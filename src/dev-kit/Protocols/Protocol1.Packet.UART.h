#pragma once

#include "Protocol1.h"

// Decodes a Protocol 1 answer received over the serial line into TParams. Stateless.
class TProtocol1PacketExtractorForUART {
public:
    TProtocol1PacketExtractorForUART() = delete;

    // AData is the four-byte answer; ALastSendPacketHeader the command byte of the last request.
    static void Extract(TProtocol1Params& AProtocol1Params, TParams& AParams, const TBytes& AData,
                        std::uint8_t ALastSendPacketHeader);
};
