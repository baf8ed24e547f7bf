// The Protocol 1 receive side over the serial line, fed in pieces while the requests change.
#include "FuzzStream.h"
#include "Protocol1.h"
#include "Requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    const std::size_t request = input.Pick(Protocol1Requests().size());
    const TChunkPlan plan(input);
    const TBytes stream = input.Rest();

    TProtocol1 codec;
    Feed(plan.Cut(stream), Protocol1Requests(), request,
         [&codec](const TBytes& AChunk) { codec.TryPackageHandleForUART(AChunk); });
    return 0;
}
