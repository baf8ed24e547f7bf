#pragma once

#include "DebugOutput.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Protocol.h"

#include <QStringList>

#include <utility>
#include <vector>

// Collects what the code writes to the debug output while it lives, instead of the debug log.
class TDebugLines {
public:
    TDebugLines()
        : FPrevious(DebugOutput::SetHook([this](const QString& ALine) { FLines.append(ALine); })) {}
    ~TDebugLines() { DebugOutput::SetHook(std::move(FPrevious)); }

    TDebugLines(const TDebugLines&) = delete;
    TDebugLines& operator=(const TDebugLines&) = delete;

    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
    DebugOutput::THook FPrevious;
};

// Hands every chunk to AHandle as the data exchanger does, with the last request sent taken from
// ARequests: the one at AFirst, then the next one wherever a chunk says that a new one went out.
template <typename THandle>
void Feed(const std::vector<TChunk>& AChunks, const std::vector<TBytes>& ARequests,
          std::size_t AFirst, THandle AHandle) {
    std::size_t request = AFirst;
    TProtocol::LastSendPacket = ARequests[request % ARequests.size()];
    for (const TChunk& chunk : AChunks) {
        if (chunk.NewRequest)
            TProtocol::LastSendPacket = ARequests[++request % ARequests.size()];
        AHandle(chunk.Bytes);
    }
}
