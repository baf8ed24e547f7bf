/*
 * Builds, for each of four protocols, a list of request packets from that protocol's command
 * builders, made once on the first call and returned as the same object afterwards. Feed in
 * FuzzStream.h sets TProtocol::LastSendPacket from one of these lists by index modulo the list's
 * size, so a chunk plan that asks for new requests walks through the entries and wraps round.
 */
#pragma once

#include "Protocol1.StandartCommands.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3_17.StandartCommands.h"
#include "Protocol4.StandartCommands.h"
#include "Protocol5.StandartCommands.h"

#include <vector>

// The requests whose echo or answer a receive side may meet, per protocol; the first entry of
// each list is no request at all. An input picks one by its position in the list.

// Every request whose answer the Protocol 1 decoders read. The serial-number write is not
// recorded by its builder, but a caller may record it.
inline const std::vector<TBytes>& Protocol1Requests() {
    using C = TProtocol1StandartCommands;
    // An entry's position is what an input's choice means: inserting, removing or reordering
    // entries changes which request each stored input meets.
    static const std::vector<TBytes> requests{
        {},
        C::StartRequest(),
        C::StopRequest(),
        C::GetVersionRequest(),
        C::GetLiquidAndOverheatTemperature(),
        C::GetVoltageRequest(),
        C::GetError1Request(),
        C::GetError2Request(),
        C::GetFlameTemperatureRequest(),
        C::GetFanSpeedParamsRequest(),
        C::GetFirstPartOfSN(),
        C::GetSecondPartOfSN(),
        C::GetThirdPartOfSN(),
        C::IsSupportProtocol3Request(),
        C::CanSwitchToProtocol3Request(),
        C::EnableTestingRequest(),
        C::StartVentilationRequest(),
        C::WriteSN(115, 1234567),
    };
    // The list is a function-local static, so the reference returned stays valid for the whole
    // run.
    return requests;
}

inline const std::vector<TBytes>& Protocol3Requests() {
    using C = TProtocol3StandartCommands;
    using C17 = TProtocol3_17StandartCommands;
    // One list holds the requests of both Protocol 3 command sets, so a single index space covers
    // the plain and the 17 variants.
    static const std::vector<TBytes> requests{
        {},
        C::StartRequest(),
        C::StopRequest(),
        C::ReadSNRequest(),
        C::GetVersionMainRequest(),
        C::GetVersionRequest(),
        C::StartRepeatableDataReceivingRequest(),
        C::StopRepeatableDataReceivingRequest(),
        C::TestModeRequest(true),
        C::GetStateRequest(),
        C::SetStateRequest(1, 50, true, false),
        C17::GetVersionRequest(),
        C17::ReadSNRequest(),
        C17::StartRepeatableDataReceivingRequest(),
        C17::ResetErrorsRequest(),
    };
    return requests;
}

inline const std::vector<TBytes>& Protocol4Requests() {
    using C = TProtocol4StandartCommands;
    // The serial-number byte is read at two positions, 0 and 4, so the decoder meets two different
    // requests of the same kind.
    static const std::vector<TBytes> requests{
        {},
        C::StartRequest(),
        C::StopRequest(),
        C::VersionCoreRequest(),
        C::VersionCyclogramRequest(),
        C::GetTC1PurposeRequest(),
        C::GetTC1ValueRequest(),
        C::GetTS3ValueRequest(),
        C::GetVoltageRequest(),
        C::GetErrorRequest(),
        C::GetCurrentRequest(),
        C::GetFanSpeedRequest(),
        C::GetModeRequest(),
        C::GetStageRequest(),
        C::GetSignalInputCounterRequest(),
        C::GetByteFromProductSNArrayRequest(0),
        C::GetByteFromProductSNArrayRequest(4),
        C::SetByteToProductSNArrayRequest(1, 0x55),
        C::SetSuperChargerRotationSpeedRequest(80),
    };
    return requests;
}

inline const std::vector<TBytes>& Protocol5Requests() {
    using C = TProtocol5StandartCommands;
    // Writes with fixed arguments sit beside the reads, so a receive side meets the echo of a
    // write as well as the answer to a read.
    static const std::vector<TBytes> requests{
        {},
        C::StartRequest(),
        C::StopRequest(),
        C::StartVentilationRequest(),
        C::TestModeRequest(true),
        C::SetPowerRequest(50),
        C::SetFanRotationSpeedRequest(70),
        C::SetAvailableEEPROMReadRequest(),
        C::WriteSNRequest(115, 1234567),
        C::GetVersionRequest(),
        C::GetADCParamsRequest(),
        C::GetCurrentWorkParamsRequest(),
        C::GetSettingUpParamsRequest(),
        C::GetEEPROMRequest(),
        C::GetErrrors(),
    };
    return requests;
}
