#pragma once

#include "Protocol.h"

#include <cstddef>
#include <cstdint>

// One received extended CAN frame.
struct TCANFrame {
    std::uint32_t ID{0};
    std::uint8_t DLC{0};
    TBytes Data;
};

// Codec of the CAN-based protocol. The 29-bit identifier holds, from the top, the parameter
// group (9 bits), the receiver's device type (7) and address (3), and the sender's device type
// (7) and address (3); a frame carries up to eight data bytes.
class TProtocolOmni : public TProtocol {
public:
    static constexpr std::size_t MaxDataLength = 8;
    static constexpr std::size_t ImageLength = 12;

    // The 12-byte image of a request: the identifier most significant byte first, then the data
    // padded with zeros to eight bytes.
    static TBytes PreparePackage(std::uint32_t APGN, std::uint8_t AReceiverDeviceType,
                                 std::uint8_t AReceiverAddress, std::uint8_t ASenderDeviceType,
                                 std::uint8_t ASenderAddress, const TBytes& AData);

    // Decodes one received frame into the parameters; frames of other groups change nothing.
    // Always true.
    bool TryPackageHandle(const TCANFrame& ACANFrame);

private:
    // The group a received identifier names: bits 27 to 20.
    static std::uint32_t GetPGN(std::uint32_t AID);
};
