#pragma once

#include "Protocol.h"

#include <cstddef>
#include <span>

// Codec of the addressed read/write protocol. Frame: AA, command, address (low, high), length N,
// N data bytes, CRC-8. A read request carries no data: its N is the number of bytes asked for.
class TProtocol5 : public TProtocol {
public:
    static constexpr std::size_t MinPackageLength = 6;

    // DataLength is written as it is and need not match the length of Data. Unlike the other
    // builders, this one does not record the frame as the last request sent.
    static TBytes PreparePackage(std::uint8_t Command, std::uint16_t Address, int DataLength,
                                 const TBytes& Data);

    // Takes one received chunk of any size. Every complete, valid frame it finishes is handled in
    // order; true when at least one was handled.
    bool TryPackageHandle(const TBytes& ARawData);

    // CRC-8: polynomial 0x07, initial value 0, most significant bit first, no final XOR.
    static std::uint8_t CalculateCRC8(const TBytes& AData);

private:
    using TByteSpan = std::span<const std::uint8_t>;

    // Returns the body (command, address, N, data) of the next valid frame of AData from
    // APosition on and moves APosition past it; the echo of the last request, frames with a wrong
    // CRC and bytes before a start byte are skipped. Returns an empty body when no complete frame
    // is left; APosition then points at the start of the incomplete one, or at the end.
    static TBytes ExtractPackage(TByteSpan AData, std::size_t& APosition);
    // The length of the echo of the last request that starts at AAt, or 0 when none does.
    static std::size_t EchoLengthAt(TByteSpan AData, std::size_t AAt);
    static bool IsPackageCRCValid(TByteSpan AFrame);
    static std::int32_t ErrorBitToCode(int ABit);

    void HandleBody(const TBytes& ABody);
    void ExtractErrorCode(const TBytes& AFaultBits);

    TBytes FBuffer;
};
