// The Protocol 2 receive side, fed in pieces: besides not failing, the pieces must decode and
// log exactly like the whole stream, since a frame is ten bytes from a start byte wherever the
// pieces end.
#include "FuzzStream.h"
#include "Protocol2.h"
#include "SameParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    const TChunkPlan plan(input);
    const TBytes stream = input.Rest();

    TDebugLines piecesLog;
    TProtocol2 pieces;
    for (const TChunk& chunk : plan.Split(stream))
        pieces.TryPackageHandle(chunk.Bytes);
    const QStringList piecesLines = piecesLog.Lines();

    TDebugLines wholeLog;
    TProtocol2 whole;
    whole.TryPackageHandle(stream);
    Check(SameParams(pieces.Params(), whole.Params()), "pieces decode like the whole stream");
    Check(piecesLines == wholeLog.Lines(), "pieces log the frames of the whole stream");
    return 0;
}
