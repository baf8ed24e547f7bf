// Receive-side throughput: a long stream of valid answers with line noise between them, fed to
// the codec in random chunk sizes, against the CRC-16 alone over the same bytes.
#include "Protocol3.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct CrcProbe : TProtocol {
    using TProtocol::CalculateCRC16;
};

TBytes Frame(std::mt19937& ARandom) {
    TBytes data(ARandom() % 51);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(ARandom());
    return TProtocol3::PreparePackage({0, 1, 1}, {0x09, 0x0B}, data);
}

// About 1 MB of frames, each preceded by a few noise bytes that may contain false start bytes.
const TBytes& Stream() {
    static const TBytes stream = [] {
        std::mt19937 random(7);
        TBytes bytes;
        while (bytes.size() < (1u << 20)) {
            for (unsigned i = random() % 4; i > 0; --i)
                bytes.push_back(random() % 3 == 0 ? 0xAA : static_cast<std::uint8_t>(random()));
            const TBytes frame = Frame(random);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        TProtocol::LastSendPacket.clear();
        return bytes;
    }();
    return stream;
}

std::vector<TBytes> Chunks(std::size_t AMaxChunk) {
    std::mt19937 random(11);
    std::vector<TBytes> chunks;
    const TBytes& stream = Stream();
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t length =
            std::min<std::size_t>(1 + random() % AMaxChunk, stream.size() - at);
        chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return chunks;
}

void TryPackageHandle(benchmark::State& AState) {
    const std::vector<TBytes> chunks = Chunks(static_cast<std::size_t>(AState.range(0)));
    std::int64_t frames = 0;
    for (auto _ : AState) {
        TProtocol3 codec;
        for (const TBytes& chunk : chunks)
            frames += codec.TryPackageHandle(chunk);
        benchmark::DoNotOptimize(codec.Params().Values.data());
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * Stream().size()));
    AState.counters["chunks_with_frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(TryPackageHandle)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void CalculateCRC16(benchmark::State& AState) {
    for (auto _ : AState)
        benchmark::DoNotOptimize(CrcProbe::CalculateCRC16(Stream()));
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * Stream().size()));
}
BENCHMARK(CalculateCRC16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
