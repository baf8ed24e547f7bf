#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the Protocol 2 requests; each returns the 10-byte frame with the state bytes 09 00.
class TProtocol2StandartCommands {
public:
    TProtocol2StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes GetVersionRequest();
    static TBytes StartContiniousDataSendingRequest();
    static TBytes StopContiniousDataSendingRequest();
    static TBytes ReadSNRequest();
    static TBytes WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID);
};
