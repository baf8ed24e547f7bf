// The Omni receive side: the input is a run of CAN frames as an adapter hands them over, each an
// identifier (four bytes, most significant first), a length code and its data. The data length
// is the input's choice up to 15 bytes, beyond the eight a frame can carry, as a faulty adapter
// might deliver.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ProtocolOmni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    TProtocolOmni codec;
    while (!input.Empty()) {
        TCANFrame frame;
        for (int i = 0; i < 4; ++i)
            frame.ID = frame.ID << 8 | input.Byte();
        frame.DLC = input.Byte();
        frame.Data = input.Take(frame.DLC & 0x0F);
        Check(codec.TryPackageHandle(frame), "every frame is taken");
    }
    return 0;
}
