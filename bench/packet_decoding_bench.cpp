#include "Protocol3.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Parameter packets through the codec, each a whole frame: the product name and the main version
// stored first pick the layout, as on a live link.
void Run(benchmark::State& AState, const QString& AProductName, const TBytes& AVersion,
         std::size_t APayloadLength) {
    TProtocol::LastSendPacket.clear();
    TProtocol3 codec;
    codec.SetProductName(AProductName);
    codec.TryPackageHandle(TProtocol3::BuildFrame(0x03, 0x0006, AVersion));

    TBytes payload(APayloadLength);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    const TBytes frame = TProtocol3::BuildFrame(0x02, 0x0001, payload);

    for (auto _ : AState)
        benchmark::DoNotOptimize(codec.TryPackageHandle(frame));
    // Both layouts carry the fan speed in byte 12 of their header.
    if (codec.Params().FanSpeed != payload[12])
        AState.SkipWithError("the parameter packet was not decoded");
    AState.SetItemsProcessed(AState.iterations());
}

// An injection liquid heater's 68-byte packet.
void BM_LiquidParameterPacket(benchmark::State& AState) {
    Run(AState, QStringLiteral("30QZ"), {22, 1, 4, 9}, 68);
}

// An air heater's 86-byte packet: the name runs through most of the air selection rules and the
// exact length then picks the sub-layout.
void BM_AirParameterPacket(benchmark::State& AState) {
    Run(AState, QStringLiteral("Вентар 44"), {1, 2, 3, 4}, 86);
}

} // namespace

BENCHMARK(BM_LiquidParameterPacket);
BENCHMARK(BM_AirParameterPacket);

BENCHMARK_MAIN();
