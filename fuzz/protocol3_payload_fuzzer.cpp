// The Protocol 3 parameter-packet decoders for liquid and air heaters. The input picks the
// decoder, the product name and the main, core and cyclogram versions from those the
// identification and the layout choices know (or makes a version of its own bytes); the rest is
// the payload.
#include "FuzzStream.h"
#include "KnownProducts.h"
#include "Protocol3.Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    const bool air = input.Byte() & 1;
    const QString name = KnownProductNames()[static_cast<qsizetype>(
        input.Pick(static_cast<std::size_t>(KnownProductNames().size())))];
    const QString main = PickVersion(input, KnownMainVersions());
    const QString core = PickVersion(input, KnownSubVersions());
    const QString cyclogram = PickVersion(input, KnownSubVersions());
    const TBytes payload = input.Rest();

    const TDebugLines log;
    const auto decode = air ? TProtocol3PacketExtractor::ExtractVentars
                            : TProtocol3PacketExtractor::ExtractLiquidProducts;
    TParams params;
    decode(params, payload, name, main, core, cyclogram);
    return 0;
}
