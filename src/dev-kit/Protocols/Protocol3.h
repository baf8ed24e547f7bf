#pragma once

#include "Protocol.h"

#include <cstddef>
#include <functional>
#include <span>

// The values of the last answer to the state request (command 0x0901).
struct TProtocol3Params {
    std::int32_t EType{0};
    double Current{0.0};
    double Voltage{0.0};
    std::int32_t FanSpeed{0};
    std::int32_t FanSpeedSetPoint{0};
    std::int32_t ButtonsState{0};
    std::int32_t Relay1{0};
    std::int32_t Relay2{0};
    std::int32_t Angle{0};
    std::int32_t Overweight{0};
    std::int32_t Fault{0};
};

// Codec of the live serial protocol: builds request frames and cuts checked answers out of the
// received byte stream. Owned by the data exchanger, which feeds it every received chunk.
//
// Frame: AA, status, N, command high, command low, N data bytes, CRC-16 high, CRC-16 low.
class TProtocol3 : public TProtocol {
public:
    static constexpr std::size_t MinPackageLength = 7;
    static constexpr std::size_t MaxDataLength = 50;

    // A request frame; AStatus holds the three status bits, high first. Records the frame as
    // LastSendPacket, so that its echo is recognised.
    static TBytes PreparePackage(const TBytes& AStatus, const TBytes& ACommands,
                                 const TBytes& AData);
    // Any frame of this protocol, with the status byte as it goes on the line and up to 255 data
    // bytes (a device may answer with more than a request may carry). Unlike PreparePackage it
    // leaves LastSendPacket alone: for the other end of the line and for tests.
    static TBytes BuildFrame(std::uint8_t AStatus, std::uint16_t ACommand, const TBytes& AData);

    // Takes one received chunk of any size. Every complete frame it finishes is checked and
    // handled in order; returns true when at least one frame was handled.
    bool TryPackageHandle(const TBytes& ARawData);
    // Called after each checked frame is handled, so that a listener sees every answer of a
    // chunk that held several, each with the parameters as that answer left them.
    std::function<void()> OnFrameHandled;

    TProtocol3Params GetProtocol3Params() const { return FProtocol3Params; }
    // How many parameter packets were decoded so far.
    std::uint64_t ParameterPackets() const { return FParameterPackets; }
    // The payload of the last parameter packet; empty before the first.
    const TBytes& LastParameterPayload() const { return FLastParameterPayload; }

    // True when the product name names an air heater.
    bool IsAir() const;

private:
    using TByteSpan = std::span<const std::uint8_t>;

    // Returns the body (status, N, command, data) of the next checked frame of AData from
    // APosition on and moves APosition past it; echoes of our own request, frames with a wrong
    // CRC and bytes before a start byte are skipped. Returns an empty body when no complete
    // frame is left; APosition then points at the start of the incomplete one, or at the end.
    TBytes ExtractPackage(TByteSpan AData, std::size_t& APosition);
    // The position of the first start byte from AFrom on that begins a complete frame which is
    // our echo or has a valid CRC; size_t(-1) when there is none.
    std::size_t FindCompleteFrame(TByteSpan AData, std::size_t AFrom);
    static bool IsEcho(TByteSpan AFrame);
    static bool IsPackageCRCValid(TByteSpan AFrame);

    void HandleBody(const TBytes& ABody);
    void HandleParameterPacket(const TBytes& APayload);

    TBytes FBuffer;
    // Offset in the pending bytes below which no complete frame can start any more.
    std::size_t FSettledUpTo = 0;
    TProtocol3Params FProtocol3Params;
    std::uint64_t FParameterPackets = 0;
    TBytes FLastParameterPayload;
};
