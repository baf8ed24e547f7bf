#pragma once

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

// Builds a parameter-packet payload by placing values at the byte offsets of a layout table.
// Bytes that nothing is placed at keep the fill byte, so a layout that wrongly reads them
// stores something that stands out.
class TPayloadBuilder {
public:
    explicit TPayloadBuilder(std::size_t ALength, std::uint8_t AFill = 0xA5)
        : FBytes(ALength, AFill) {}

    TPayloadBuilder& Byte(std::size_t AAt, std::uint8_t AValue) { return Put(AAt, AValue, 1); }
    TPayloadBuilder& SignedByte(std::size_t AAt, std::int8_t AValue) {
        return Put(AAt, static_cast<std::uint8_t>(AValue), 1);
    }
    TPayloadBuilder& Word(std::size_t AAt, std::uint16_t AValue) { return Put(AAt, AValue, 2); }
    TPayloadBuilder& SignedWord(std::size_t AAt, std::int16_t AValue) {
        return Put(AAt, static_cast<std::uint16_t>(AValue), 2);
    }
    TPayloadBuilder& Number3(std::size_t AAt, std::uint32_t AValue) { return Put(AAt, AValue, 3); }
    TPayloadBuilder& Number4(std::size_t AAt, std::uint32_t AValue) { return Put(AAt, AValue, 4); }
    // Like values at consecutive positions from AAt on.
    TPayloadBuilder& ByteRun(std::size_t AAt, std::initializer_list<std::uint8_t> AValues) {
        for (const std::uint8_t value : AValues)
            Byte(AAt++, value);
        return *this;
    }
    TPayloadBuilder& WordRun(std::size_t AAt, std::initializer_list<std::uint16_t> AValues) {
        for (const std::uint16_t value : AValues) {
            Word(AAt, value);
            AAt += 2;
        }
        return *this;
    }

    const TBytes& Bytes() const { return FBytes; }
    operator TBytes() const { return FBytes; }

private:
    // Big-endian, most significant byte first.
    TPayloadBuilder& Put(std::size_t AAt, std::uint32_t AValue, std::size_t AWidth) {
        if (AAt + AWidth > FBytes.size())
            throw std::out_of_range("value placed past the end of the payload");
        for (std::size_t i = 0; i < AWidth; ++i)
            FBytes[AAt + i] = static_cast<std::uint8_t>(AValue >> (8 * (AWidth - 1 - i)));
        return *this;
    }

    TBytes FBytes;
};
