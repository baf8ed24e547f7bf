#include "Protocol3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

// A device frame around AData with its checksum; data may be longer than a request may carry.
TBytes DeviceFrame(std::uint8_t AStatus, std::uint16_t ACommand, const TBytes& AData) {
    struct CrcAccess : TProtocol {
        using TProtocol::CalculateCRC16;
    };
    TBytes frame(5 + AData.size());
    frame[0] = 0xAA;
    frame[1] = AStatus;
    frame[2] = static_cast<std::uint8_t>(AData.size());
    frame[3] = static_cast<std::uint8_t>(ACommand >> 8);
    frame[4] = static_cast<std::uint8_t>(ACommand);
    std::copy(AData.begin(), AData.end(), frame.begin() + 5);
    const std::uint16_t crc = CrcAccess::CalculateCRC16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc));
    return frame;
}

// Parameter packets of an injection liquid heater (68-byte layout), each a whole frame.
void BM_LiquidParameterPacket(benchmark::State& AState) {
    TProtocol::LastSendPacket.clear();
    TProtocol3 codec;
    codec.SetProductName(QStringLiteral("30QZ"));
    codec.TryPackageHandle(DeviceFrame(0x03, 0x0006, {22, 1, 4, 9}));

    TBytes payload(68);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    const TBytes frame = DeviceFrame(0x02, 0x0001, payload);

    for (auto _ : AState)
        benchmark::DoNotOptimize(codec.TryPackageHandle(frame));
    if (codec.Params().FanSpeed != payload[12])
        AState.SkipWithError("the parameter packet was not decoded");
    AState.SetItemsProcessed(AState.iterations());
}

} // namespace

BENCHMARK(BM_LiquidParameterPacket);

BENCHMARK_MAIN();
