// The Protocol 4 receive side. Fed in pieces with the echo of any of its requests mixed in, it
// must not fail; fed in pieces under one request, it must decode like the whole stream,
// since every frame is fifteen bytes and checked by its CRC.
#include "FuzzStream.h"
#include "Protocol4.h"
#include "Requests.h"
#include "SameParams.h"

namespace {

TParams Decode(const std::vector<TChunk>& AChunks, std::size_t AFirstRequest) {
    TProtocol4 codec;
    Feed(AChunks, Protocol4Requests(), AFirstRequest,
         [&codec](const TBytes& AChunk) { codec.TryPackageHandle(AChunk); });
    return codec.Params();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    const std::size_t request = input.Pick(Protocol4Requests().size());
    const TChunkPlan plan(input);
    const TBytes stream = input.Rest();

    if (plan.ChangesRequest())
        Decode(plan.Cut(stream), request);
    Check(SameParams(Decode(plan.Split(stream), request), Decode({{stream}}, request)),
          "pieces decode like the whole stream");
    return 0;
}
