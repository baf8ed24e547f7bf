#include "Protocol3.Packet.h"

#include <benchmark/benchmark.h>

// Parameter packets per second through the air-heater decoder for the 86-byte packet of
// sub-layout V7e: the packet runs through seven of the eight selection rules, and the exact
// length then picks the sub-layout.
static void BM_AirLayoutV7ePacket(benchmark::State& AState) {
    TBytes payload(86);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(0x80 + i);
    const QString name = QStringLiteral("Планар-44Д");
    const QString main = QStringLiteral("1.2.3.4");
    TParams params;
    for (auto _ : AState) {
        TProtocol3PacketExtractor::ExtractVentars(params, payload, name, main, QString(),
                                                  QString());
        benchmark::DoNotOptimize(params);
        benchmark::ClobberMemory();
    }
    AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_AirLayoutV7ePacket);

BENCHMARK_MAIN();
