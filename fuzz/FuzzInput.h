#pragma once

#include "Bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads a fuzzer's input from the front: single bytes for the choices a target makes, runs of
// bytes for what arrives from outside. Past the end every choice is 0 and every run is empty.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* AData, std::size_t ASize) : FData(AData, ASize) {}

    bool Empty() const { return FAt >= FData.size(); }
    std::size_t Remaining() const { return FData.size() - std::min(FAt, FData.size()); }

    std::uint8_t Byte() { return Empty() ? 0 : FData[FAt++]; }
    // One of ACount choices; ACount must not be 0.
    std::size_t Pick(std::size_t ACount) { return Byte() % ACount; }

    TBytes Take(std::size_t ACount) {
        const std::size_t count = std::min(ACount, Remaining());
        TBytes bytes(FData.begin() + static_cast<std::ptrdiff_t>(FAt),
                     FData.begin() + static_cast<std::ptrdiff_t>(FAt + count));
        FAt += count;
        return bytes;
    }
    TBytes Rest() { return Take(Remaining()); }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FAt = 0;
};

// One piece of the received stream, as one read of the serial port hands it over.
struct TChunk {
    TBytes Bytes;
    // A new request went out before this piece arrived.
    bool NewRequest = false;
};

// How a stream arrives: a count (0 to 15) and that many size bytes, repeated over the stream.
class TChunkPlan {
public:
    // The largest piece Split() makes: a Protocol 3 frame or a run of shorter frames spans
    // several pieces.
    static constexpr std::size_t MaxPiece = 64;

    explicit TChunkPlan(TFuzzInput& AInput) : FSizes(AInput.Take(AInput.Byte() % 16)) {}

    // Cut() only: a size byte with its high bit set says a new request went out first.
    bool ChangesRequest() const {
        return std::any_of(FSizes.begin(), FSizes.end(), [](std::uint8_t s) { return s & 0x80; });
    }

    // The stream as it arrives while the requests change: a size byte gives 0 to 127 bytes, and
    // its high bit says a new request went out first. No sizes: the stream arrives in one piece.
    std::vector<TChunk> Cut(const TBytes& AStream) const {
        if (FSizes.empty())
            return {{AStream, false}};
        std::vector<TChunk> chunks;
        std::size_t at = 0;
        std::size_t emptyInARow = 0;
        for (std::size_t i = 0; at < AStream.size(); ++i) {
            const std::uint8_t size = FSizes[i % FSizes.size()];
            std::size_t length = std::min<std::size_t>(size & 0x7F, AStream.size() - at);
            // Sizes that are all zero would never get through the stream.
            emptyInARow = length == 0 ? emptyInARow + 1 : 0;
            if (emptyInARow > FSizes.size())
                length = AStream.size() - at;
            chunks.push_back({Piece(AStream, at, length), (size & 0x80) != 0});
            at += length;
        }
        return chunks;
    }

    // The stream in pieces under one request, for comparing with the whole stream: every size
    // byte gives 1 to MaxPiece bytes, so a stream longer than MaxPiece always arrives in several
    // pieces. No sizes: the stream arrives in two halves.
    std::vector<TChunk> Split(const TBytes& AStream) const {
        if (FSizes.empty()) {
            const std::size_t half = AStream.size() / 2;
            return {{Piece(AStream, 0, half)}, {Piece(AStream, half, AStream.size() - half)}};
        }
        std::vector<TChunk> chunks;
        for (std::size_t at = 0, i = 0; at < AStream.size(); ++i) {
            const std::size_t size = 1 + FSizes[i % FSizes.size()] % MaxPiece;
            const std::size_t length = std::min(size, AStream.size() - at);
            chunks.push_back({Piece(AStream, at, length)});
            at += length;
        }
        return chunks;
    }

private:
    static TBytes Piece(const TBytes& AStream, std::size_t AAt, std::size_t ALength) {
        return TBytes(AStream.begin() + static_cast<std::ptrdiff_t>(AAt),
                      AStream.begin() + static_cast<std::ptrdiff_t>(AAt + ALength));
    }

    TBytes FSizes;
};
