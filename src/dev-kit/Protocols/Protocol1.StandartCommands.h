#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the Protocol 1 requests; each returns the frame (the command byte twice) and
// records it as the last request sent. The serial-number write has a frame of its own.
class TProtocol1StandartCommands {
public:
    TProtocol1StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes GetVersionRequest();
    static TBytes GetLiquidAndOverheatTemperature();
    static TBytes GetVoltageRequest();
    static TBytes GetError1Request();
    static TBytes GetError2Request();
    static TBytes GetFlameTemperatureRequest();
    static TBytes GetFanSpeedParamsRequest();
    static TBytes GetFirstPartOfSN();
    static TBytes GetSecondPartOfSN();
    static TBytes GetThirdPartOfSN();
    static TBytes IsSupportProtocol3Request();
    static TBytes CanSwitchToProtocol3Request();
    static TBytes EnableTestingRequest();
    static TBytes StartVentilationRequest();
    // Seven bytes: 37, assembly low, ID high to low, 00, assembly high. Not recorded as the last
    // request.
    static TBytes WriteSN(std::uint32_t AAssembly, std::uint32_t AID);
};
