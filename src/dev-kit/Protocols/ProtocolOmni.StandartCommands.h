#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the Omni requests as 12-byte CAN frame images. Every request goes from device type
// 127, address 7, to device type 127, address 7, with eight data bytes.
class TProtocolOmniStandartCommands {
public:
    TProtocolOmniStandartCommands() = delete;

    static TBytes SupportConnectionRequest();
    static TBytes GetVersionRequest();
    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes TestMode(bool AEnable);
    static TBytes SetFanSpeedRequest(std::uint8_t ASpeed);
    static TBytes ReadSNRequest();
    static TBytes SafeInFlashRequest();
    static TBytes WriteAssemblyRequest(std::uint32_t AAssembly);
    static TBytes WriteIDRequest(std::uint32_t AID);
};
