/*
 * Defines the shared last-request buffer, the base reset and a table-driven CRC-16/MODBUS. The
 * table is built at compile time, and both CRC members forward to one free function.
 */
#include "Protocol.h"

#include <array>

// One buffer for the whole program: InitProtocol on any codec empties it for all of them.
TBytes TProtocol::LastSendPacket;

namespace {

// Each entry is the byte shifted right eight times, XORing 0xA001 whenever the dropped bit is 1,
// so the checksum handles a byte with one lookup.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t value = static_cast<std::uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001)
                                : static_cast<std::uint16_t>(value >> 1);
        table[byte] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CrcTable = MakeCrcTable();

} // namespace

TProtocol::TProtocol() {
    InitProtocol();
}

void TProtocol::SetProductName(const QString& AProductName) {
    FProductName = AProductName;
}

void TProtocol::InitProtocol() {
    FProductName.clear();
    LastSendPacket.clear();
    InitParams(FParams);
}

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> AData) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : AData)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ CrcTable[(crc ^ byte) & 0xFF]);
    // Empty input returns the initial 0xFFFF unchanged.
    return crc;
}

std::uint16_t TProtocol::CalculateCRC16(const TBytes& AData) {
    return Crc16Modbus(AData);
}

std::uint16_t TProtocol::CalculateCRC16Span(std::span<const std::uint8_t> AData) {
    return Crc16Modbus(AData);
}
