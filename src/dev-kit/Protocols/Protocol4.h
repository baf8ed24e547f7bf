#pragma once

#include "Protocol.h"

#include <QChar>
#include <QVariant>

#include <array>
#include <cstddef>
#include <span>

// Codec of the named-parameter protocol. Every frame, request or answer, is 15 bytes: AA, a group
// letter, a three-letter parameter name, a set-up byte whose low three bits give the value type,
// a 3-byte address, a 4-byte value and the CRC-16, all numbers least significant byte first.
class TProtocol4 : public TProtocol {
public:
    static constexpr std::size_t PackageLength = 15;
    static constexpr std::size_t SerialLength = 5;

    // Setup holds eight bits, element 0 becoming bit 7 of the set-up byte; elements 4 to 7 must be
    // 0 or 1. Address elements 0 to 2 become bytes 6 to 8 (missing ones are 0). Records the frame
    // as the last request sent.
    static TBytes PreparePackage(QChar Group, const QString& Name, const TBytes& Setup,
                                 const TBytes& Address, const QVariant& Value);

    // Takes one received chunk of any size. Every complete, valid frame it finishes is handled in
    // order; true when at least one was handled.
    bool TryPackageHandle(const TBytes& ARawData);

    // The parameter name of the last answer handled.
    QString Name;

private:
    using TByteSpan = std::span<const std::uint8_t>;

    // Returns the body (bytes 1 to 12) of the next valid frame of AData from APosition on and
    // moves APosition past it; the echo of our own request, frames with a wrong CRC and bytes
    // before a start byte are skipped. Returns an empty body when no complete frame is left;
    // APosition then points at the start of the incomplete one, or at the end.
    static TBytes ExtractPackage(TByteSpan AData, std::size_t& APosition);
    static bool IsPackageCRCValid(TByteSpan AFrame);
    static TBytes ValueToBytes(const QVariant& AValue, int AType);
    static QVariant BytesToValue(const TBytes& ABytes, int AType);
    static int ValueTypeFromSetup(const TBytes& ASetup);
    static std::int32_t StageFromCode(std::int64_t ACode);
    void SetTemperatureByPurpose(std::int32_t AValue, std::int32_t APurpose);

    void HandleBody(const TBytes& ABody);
    void HandleSerialByte(std::size_t APosition, std::uint8_t AByte);

    TBytes FBuffer;
    std::array<std::uint8_t, SerialLength> SerialBytes{};
    std::array<bool, SerialLength> SerialReceived{};
};
