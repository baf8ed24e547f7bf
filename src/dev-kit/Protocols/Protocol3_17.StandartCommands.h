/*
 * Declares the static builders for the requests of the 3-17 variant, each returning a ready frame.
 */
#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of the requests of the 3-17 device variant: the same frame, commands 0x11xx.
class TProtocol3_17StandartCommands {
public:
    // No instances: every builder is static.
    TProtocol3_17StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes GetVersionRequest();
    // Returns the base Protocol 3 version request rather than one with a 0x11xx command.
    static TBytes GetVersionRequestByProtocol3Request();
    static TBytes ReadSNRequest();
    static TBytes WriteSNRequest(std::uint32_t AAsembly, std::uint32_t AID);
    static TBytes StartRepeatableDataReceivingRequest();
    static TBytes StartRepeatableDataReceivingRequestLegacy();
    static TBytes StopRepeatableDataReceivingRequest();
    static TBytes ResetErrorsRequest();
    static TBytes TestModeRequest(bool AEnable);
    static TBytes SetActuatorValueRequest(std::uint8_t AActuatorType, std::uint16_t AValue);
    static TBytes GetActuatorStateRequest(std::uint8_t AActuatorType);
};
