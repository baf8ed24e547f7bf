#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the Protocol 4 requests; each returns the 15-byte frame and records it as the last
// request sent. Read requests carry a placeholder value, the device answers with the value.
class TProtocol4StandartCommands {
public:
    TProtocol4StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes VersionCoreRequest();
    static TBytes VersionCyclogramRequest();
    static TBytes GetTC1PurposeRequest();
    static TBytes GetTC2PurposeRequest();
    static TBytes GetTS1PurposeRequest();
    static TBytes GetTS2PurposeRequest();
    static TBytes GetTS3PurposeRequest();
    static TBytes GetTC1ValueRequest();
    static TBytes GetTC2ValueRequest();
    static TBytes GetTS1ValueRequest();
    static TBytes GetTS2ValueRequest();
    static TBytes GetTS3ValueRequest();
    static TBytes GetVoltageRequest();
    static TBytes GetErrorRequest();
    static TBytes GetCurrentRequest();
    static TBytes GetFanSpeedSetPointRequest();
    static TBytes GetFanSpeedRequest();
    static TBytes GetModeRequest();
    static TBytes GetStageRequest();
    static TBytes GetSignalInput1ValueRequest();
    static TBytes GetSignalInput2ValueRequest();
    static TBytes GetSignalInputCounterRequest();
    static TBytes GetByteFromProductSNArrayRequest(std::uint8_t APos);
    // Positions 0 to 10 only; any other gives an empty array.
    static TBytes SetByteToProductSNArrayRequest(std::uint8_t APos, std::uint8_t AByte);
    static TBytes SetSuperChargerRotationSpeedRequest(std::uint8_t ASpeed);
};
