#pragma once

#include "Bytes.h"
#include "Protocol.Params.h"
#include "Protocol.Status.h"

#include <QString>

#include <span>

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR. The checksum of
// the framed protocols, open to anything that has to check or build their frames.
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> AData);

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

    // The receive loop of the framed protocols: AExtract(pending, position) cuts the next checked
    // frame body out of the pending bytes (the buffer completed by the chunk, or the chunk where
    // it lies when nothing is pending) and moves position past it; every body goes to AHandle in
    // order; the unfinished rest stays in ABuffer. Returns true when at least one frame was
    // handled; AConsumed, when given, receives how many bytes left the front of the pending ones.
    template <typename TExtract, typename THandle>
    static bool HandleFrames(TBytes& ABuffer, const TBytes& AChunk, TExtract AExtract,
                             THandle AHandle, std::size_t* AConsumed = nullptr) {
        if (!ABuffer.empty())
            ABuffer.insert(ABuffer.end(), AChunk.begin(), AChunk.end());
        const TBytes& pending = ABuffer.empty() ? AChunk : ABuffer;

        bool handled = false;
        std::size_t position = 0;
        for (TBytes body = AExtract(pending, position); !body.empty();
             body = AExtract(pending, position)) {
            AHandle(body);
            handled = true;
        }

        const auto rest = pending.begin() + static_cast<std::ptrdiff_t>(position);
        if (&pending == &ABuffer)
            ABuffer.erase(ABuffer.begin(), rest);
        else
            ABuffer.assign(rest, pending.end());
        if (AConsumed)
            *AConsumed = position;
        return handled;
    }

    // Crc16Modbus, as the codecs call it.
    static std::uint16_t CalculateCRC16(const TBytes& AData);
    // The same over a part of a larger buffer, without copying it.
    static std::uint16_t CalculateCRC16Span(std::span<const std::uint8_t> AData);

    QString FProductName;
    TParams FParams;
};
