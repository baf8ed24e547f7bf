#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the Protocol 5 requests: writes to the control block (1000), the power (1006), the
// fan (500) and the serial-number block (1500), and reads of the device's address blocks.
class TProtocol5StandartCommands {
public:
    TProtocol5StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes StartVentilationRequest();
    static TBytes StopVentilationRequest();
    static TBytes TestModeRequest(bool AEnable);
    static TBytes SetPowerRequest(std::uint8_t APower);
    static TBytes SetFanRotationSpeedRequest(std::uint8_t AValue);
    static TBytes SetAvailableEEPROMReadRequest();
    static TBytes SetAvailableEEPROMWriteRequest();
    static TBytes WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID);
    static TBytes GetVersionRequest();
    static TBytes GetADCParamsRequest();
    static TBytes GetCurrentWorkParamsRequest();
    static TBytes GetSettingUpParamsRequest();
    static TBytes GetEEPROMRequest();
    static TBytes GetErrrors();
};
