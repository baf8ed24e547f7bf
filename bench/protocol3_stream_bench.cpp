// Receive-side throughput: a long stream of valid answers with line noise between them, fed to
// the codec in random chunk sizes, against the CRC-16 alone over the same bytes.
#include "Protocol3.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

// About 1 MB of answers, each preceded by up to AMaxNoise noise bytes of which a third are start
// bytes. Light noise is a good line; heavy noise keeps the resynchronisation busy.
struct TStream {
    TBytes Bytes;
    TBytes LastValues;
};

const TStream& Stream(std::size_t AMaxNoise) {
    static std::map<std::size_t, TStream> streams;
    TStream& stream = streams[AMaxNoise];
    if (!stream.Bytes.empty())
        return stream;
    std::mt19937 random(7);
    while (stream.Bytes.size() < (1u << 20)) {
        for (std::size_t i = random() % (AMaxNoise + 1); i > 0; --i)
            stream.Bytes.push_back(random() % 3 == 0 ? 0xAA : static_cast<std::uint8_t>(random()));
        TBytes data(random() % 51);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(random());
        const TBytes frame = TProtocol3::PreparePackage({0, 1, 1}, {0x09, 0x0B}, data);
        stream.Bytes.insert(stream.Bytes.end(), frame.begin(), frame.end());
        stream.LastValues = data;
    }
    TProtocol::LastSendPacket.clear();
    return stream;
}

std::vector<TBytes> Chunks(const TBytes& AStream, std::size_t AMaxChunk) {
    std::mt19937 random(11);
    std::vector<TBytes> chunks;
    for (std::size_t at = 0; at < AStream.size();) {
        const std::size_t length =
            std::min<std::size_t>(1 + random() % AMaxChunk, AStream.size() - at);
        chunks.emplace_back(AStream.begin() + static_cast<std::ptrdiff_t>(at),
                            AStream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return chunks;
}

// Arguments: the largest chunk, the most noise bytes before an answer.
void TryPackageHandle(benchmark::State& AState) {
    const TStream& stream = Stream(static_cast<std::size_t>(AState.range(1)));
    const std::vector<TBytes> chunks =
        Chunks(stream.Bytes, static_cast<std::size_t>(AState.range(0)));
    {
        TProtocol3 codec;
        for (const TBytes& chunk : chunks)
            codec.TryPackageHandle(chunk);
        if (codec.Params().Values != stream.LastValues)
            AState.SkipWithError("the last answer of the stream was not found");
    }
    for (auto _ : AState) {
        TProtocol3 codec;
        for (const TBytes& chunk : chunks)
            codec.TryPackageHandle(chunk);
        benchmark::DoNotOptimize(codec.Params().Values.data());
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * stream.Bytes.size()));
}
BENCHMARK(TryPackageHandle)
    ->ArgNames({"chunk", "noise"})
    ->Args({1, 3})
    ->Args({64, 3})
    ->Args({4096, 3})
    ->Args({1, 40})
    ->Args({64, 40})
    ->Unit(benchmark::kMillisecond);

void CalculateCRC16(benchmark::State& AState) {
    const TBytes& bytes = Stream(3).Bytes;
    for (auto _ : AState)
        benchmark::DoNotOptimize(Crc16Modbus(bytes));
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * bytes.size()));
}
BENCHMARK(CalculateCRC16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
