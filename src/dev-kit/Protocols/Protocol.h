#pragma once

#include "Bytes.h"
#include "Protocol.Params.h"
#include "Protocol.Status.h"

#include <QString>

#include <span>

// Base of every protocol codec: owns the product name and the decoded parameters by value.
class TProtocol {
public:
    TProtocol();
    virtual ~TProtocol() = default;

    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    const QString& ProductName() const { return FProductName; }
    virtual void SetProductName(const QString& AProductName);

    const TParams& Params() const { return FParams; }
    // Write access for decoders and tests that prepare a state.
    TParams& ParamsRef() { return FParams; }

    // The last request frame that any codec built; one per program, read to recognise echoes.
    static TBytes LastSendPacket;

protected:
    // Empties the product name and LastSendPacket and resets the parameters.
    void InitProtocol();

    // CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
    static std::uint16_t CalculateCRC16(const TBytes& AData);
    // The same over a part of a larger buffer, without copying it.
    static std::uint16_t CalculateCRC16Span(std::span<const std::uint8_t> AData);

    QString FProductName;
    TParams FParams;
};
