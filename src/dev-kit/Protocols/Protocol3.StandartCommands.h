/*
 * Declares the static builders of the base Protocol 3 requests: start and stop, serial number read
 * and write, versions, repeatable data receiving, ventilation and actuator control, test mode, and
 * getting and setting the fan and relay state.
 */
#pragma once

#include "Bytes.h"

#include <cstdint>

// Builders of every request a Protocol 3 device understands; each returns the complete frame
// and records it as the last request sent.
class TProtocol3StandartCommands {
public:
    // Deleted so the class is used only through its static builders.
    TProtocol3StandartCommands() = delete;

    static TBytes StartRequest();
    static TBytes StopRequest();
    static TBytes ReadSNRequest();
    static TBytes WriteSNRequest(std::uint32_t AAssembly, std::uint32_t AID);
    static TBytes GetVersionMainRequest();
    static TBytes GetVersionRequest();
    static TBytes StartRepeatableDataReceivingRequest();
    static TBytes StopRepeatableDataReceivingRequest();
    static TBytes SetVentilationSpeedWithEightCommandRequest(std::uint8_t ASpeed);
    static TBytes StartForCompactNorvel();
    static TBytes StopForCompactNorvel();
    static TBytes StartVentilationForAirRequest();
    static TBytes StopVentilationForAirRequest();
    static TBytes TestModeRequest(bool AEnable);
    static TBytes ActuatorActivationRequest(std::uint8_t AActuatorType, bool AEnable);
    static TBytes ActuatorParamChangeRequest(std::uint8_t AActuatorType, std::uint16_t AValue);
    // Its answer, command 0x0901, is what TProtocol3 decodes into TProtocol3Params.
    static TBytes GetStateRequest();
    static TBytes SetStateRequest(std::uint8_t AFanType, std::uint8_t AFanSpeedSetPoint,
                                  bool ARelay1State, bool ARelay2State);
};
