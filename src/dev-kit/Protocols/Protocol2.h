#pragma once

#include "Protocol.h"

#include <cstddef>
#include <optional>

// Codec of the fixed-length protocol: every frame is ten bytes, AA, two state bytes, two command
// bytes, four data bytes and the sum of the nine bytes before it.
class TProtocol2 : public TProtocol {
public:
    static constexpr std::size_t FrameLength = 10;

    // Returns the frame, or an empty array when the arrays are not 2, 2 and 4 bytes long.
    static TBytes PreparePackage(const TBytes& AStateArray, const TBytes& ACommandArray,
                                 const TBytes& ADataArray);

    // Takes one received chunk of any size. Every complete frame it finishes is written to the
    // debug output and decoded in order; true when at least one frame was taken.
    bool TryPackageHandle(const TBytes& ARawData);

private:
    // Takes the next ten bytes from a start byte on out of the buffer; bytes before a start byte
    // are dropped.
    std::optional<TBytes> TakeFrame();
    void HandleFrame(const TBytes& AFrame);

    TBytes FBuffer;
};
