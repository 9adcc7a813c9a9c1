// Decompression throughput of every mode through the decompressing stream
// (output bytes per second), read in 16 KiB pieces and in one piece, next to
// copying the same bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/memoryinputstream.h"
#include "base/qvzinputstream.h"
#include "qvzcompressor.h"

namespace {

using QvzBenchBytes = std::vector<Qv::u8>;

// 8 MiB of table-configuration-like text with some binary data.
const QvzBenchBytes& qvzBenchInput()
{
    // Generated once and shared by all the benchmarks below, so each mode and the memcpy baseline
    // work on the same bytes.
    static const QvzBenchBytes data = [] {
        static const char* const words[] = {"flipper", "bumper", "ramp",  "spinner", "target", "magnet",
                                            "lamp",    "ball",   "score", "mode",    "jackpot", "multiball"};
        std::mt19937 rng(42);
        QvzBenchBytes d;
        char line[128];
        while (d.size() < 8u << 20) {
            const int n = std::snprintf(line, sizeof line, "%s_%u.%s = %u  # %s\n", words[rng() % 12],
                                        unsigned(rng() % 40), words[rng() % 12], unsigned(rng() % 1000),
                                        words[rng() % 12]);
            // Appends the n characters without the terminator. The longest possible line is well
            // under the 128 bytes of the buffer, so n is the length really written.
            d.insert(d.end(), line, line + n);
            // On average one line in 64 is followed by 256 random bytes, which hardly compress and
            // so break up the repetitive text.
            if (rng() % 64 == 0)
                for (int i = 0; i < 256; ++i)
                    d.push_back(Qv::u8(rng()));
        }
        // The last line or block can run past the limit, so the data is cut to exactly 8388608
        // bytes.
        d.resize(8u << 20);
        return d;
    }();
    return data;
}

// Compresses the input for a mode on first use and keeps the result, since a benchmark function
// may be called several times. A size of 0 marks an entry not yet filled. The mode is the index,
// so it must lie within 0 to 4.
const QvzTool::Member& qvzBenchMember(int mode)
{
    static QvzTool::Member members[5];
    QvzTool::Member& m = members[mode];
    if (m.size == 0) {
        QvzTool::Options options;
        options.mode = mode;
        options.level = 2;
        const QvzBenchBytes& input = qvzBenchInput();
        QvzTool::compress(input.data(), input.size(), options, m);
    }
    return m;
}

// range(0): mode; range(1): read size, 0 for the whole member at once.
void BM_Qvz_Decompress(benchmark::State& state)
{
    const QvzTool::Member& m = qvzBenchMember(int(state.range(0)));
    const Qv::s32 size = Qv::s32(m.size);
    // A read size of 0 stands for the whole member, which makes the inner loop run once.
    const Qv::s32 piece = state.range(1) > 0 ? Qv::s32(state.range(1)) : size;
    QvzBenchBytes out(size_t(size) + size_t(piece));
    // One stream serves all passes. setStream points it at a new source each time, so
    // decompression starts again from the first byte.
    Qv::QvzInputStream stream;
    for (auto _ : state) {
        Qv::MemoryInputStream source(m.data.data(), Qv::s32(m.data.size()));
        stream.setStream(&source, size, m.flags);
        for (Qv::s32 done = 0; done < size;) {
            // The last read is limited to what is left. With 8 MiB and 16384-byte pieces that
            // makes 512 full reads.
            const Qv::s32 n = piece < size - done ? piece : size - done;
            // A short read counts as a failure, because n never asks for more than the member
            // still holds. Leaving the loop early is allowed after SkipWithError.
            if (stream.read(out.data() + done, n) != n) {
                state.SkipWithError("decompression failed");
                return;
            }
            done += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
    // Compressed size over original size, so smaller is better: 0.25 would mean a quarter of the
    // input.
    state.counters["ratio"] = double(m.data.size()) / double(size);
}
BENCHMARK(BM_Qvz_Decompress)
    ->ArgNames({"mode", "read"})
    ->ArgsProduct({{1, 2, 3, 4}, {16384, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Qvz_MemcpyBaseline(benchmark::State& state)
{
    const QvzBenchBytes& input = qvzBenchInput();
    const size_t size = input.size();
    const size_t piece = state.range(0) > 0 ? size_t(state.range(0)) : size;
    QvzBenchBytes out(size);
    for (auto _ : state) {
        // Split into the same piece sizes as the decompression runs, so the figures can be
        // compared like for like.
        for (size_t done = 0; done < size; done += piece)
            std::memcpy(out.data() + done, input.data() + done, std::min(piece, size - done));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * Qv::s64(size));
}
BENCHMARK(BM_Qvz_MemcpyBaseline)->ArgName("read")->Arg(16384)->Arg(0)->Unit(benchmark::kMillisecond);

// Compression speed of our tool (not on any hot path; for the packer's users).
void BM_Qvz_Compress(benchmark::State& state)
{
    const QvzBenchBytes& input = qvzBenchInput();
    // Only the first 1 MiB of the shared input is compressed, which keeps each pass short.
    const size_t size = 1u << 20;
    QvzTool::Options options;
    options.mode = int(state.range(0));
    options.level = int(state.range(1));
    for (auto _ : state) {
        // A new member in each pass, so growing its output buffer is timed along with the
        // compression.
        QvzTool::Member m;
        QvzTool::compress(input.data(), size, options, m);
        benchmark::DoNotOptimize(m.data.data());
    }
    state.SetBytesProcessed(state.iterations() * Qv::s64(size));
}
// Four modes at two levels, eight runs in all.
BENCHMARK(BM_Qvz_Compress)
    ->ArgNames({"mode", "level"})
    ->ArgsProduct({{1, 2, 3, 4}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
