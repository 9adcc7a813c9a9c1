// Data buffers, the string hash map and the digests of the platform runtime.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/MD5.h"
#include "Process/PlatformLib/ZLibStream.h"
#include "base/random.h"

using PlatformLib::DataBuffer;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

namespace {

// Measures bulk writes and reads, short-lived buffer objects, map operations, MD5 and compression.
// benchFilledBuffer supplies the megabyte that the read, MD5 and compression runs take as input,
// and benchKeys the strings for the three map runs; both are called before the timed loop, so
// their cost is not measured. Results go to DoNotOptimize so that the work behind them is not
// dropped. Byte rates count 1,048,576 bytes a pass and map rates count 100,000 keys a pass.
constexpr int kMegabyte = 1 << 20;
// 262,144 words of 4 bytes fill the megabyte exactly; a size that is not a multiple of 4 would
// make the reported byte rates slightly wrong.
constexpr int kWords = kMegabyte / 4;

// Builds distinct keys that share a prefix and a suffix and differ only in the number between
// them: i = 2 gives "Table/Node_15838/Slot". The product is computed in int, so count must stay at
// or below 271,182; the 100,000 used here reach 791,892,081.
std::vector<Qv::String> benchKeys(int count)
{
    std::vector<Qv::String> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string s = "Table/Node_" + std::to_string(i * 7919) + "/Slot";
        keys.emplace_back(s.data(), static_cast<Qv::s32>(s.size()));
    }
    return keys;
}

// Returns a buffer holding the words 0 to 262,143 in order, exactly one megabyte long.
RCOReference<WriteBuffer> benchFilledBuffer()
{
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    for (int i = 0; i < kWords; ++i)
        writer->WriteUInt32(static_cast<Qv::u32>(i));
    return writer;
}

// 1 MB appended in 4-byte big-endian writes to a buffer that starts empty
// (all the doublings included).
void BM_WriteBuffer_WriteUInt32_1MB(benchmark::State& state)
{
    for (auto _ : state) {
        RCOReference<WriteBuffer> writer(new WriteBuffer());
        for (int i = 0; i < kWords; ++i)
            writer->WriteUInt32(static_cast<Qv::u32>(i));
        benchmark::DoNotOptimize(writer->GetData());
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(BM_WriteBuffer_WriteUInt32_1MB)->Unit(benchmark::kMicrosecond);

// The same into a buffer that already has the room (no allocation, no first
// touch of fresh pages, which dominates the case above on some machines).
void BM_WriteBuffer_WriteUInt32_1MB_Reused(benchmark::State& state)
{
    RCOReference<WriteBuffer> writer(new WriteBuffer(kMegabyte));
    for (auto _ : state) {
        // Both the length and the write position go back to zero, so each pass overwrites the same
        // megabyte instead of continuing behind it and forcing the buffer to grow.
        writer->SetLength(0);
        writer->SetWritePosition(0);
        for (int i = 0; i < kWords; ++i)
            writer->WriteUInt32(static_cast<Qv::u32>(i));
        benchmark::DoNotOptimize(writer->GetData());
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(BM_WriteBuffer_WriteUInt32_1MB_Reused)->Unit(benchmark::kMicrosecond);

void BM_ReadBuffer_ReadUInt32_1MB(benchmark::State& state)
{
    RCOReference<WriteBuffer> data = benchFilledBuffer();
    for (auto _ : state) {
        // A new reader each pass starts again at the first word, while the data itself is filled
        // only once.
        ReadBuffer reader{PlatformLib::PPtr<WriteBuffer>(data)};
        // The unsigned sum wraps around many times, which is harmless: it exists only to make
        // every read count.
        Qv::u32 sum = 0;
        for (int i = 0; i < kWords; ++i)
            sum += reader.ReadUInt32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(BM_ReadBuffer_ReadUInt32_1MB)->Unit(benchmark::kMicrosecond);

// Pooled buffer objects: create and release one small buffer.
void BM_DataBuffer_CreateRelease(benchmark::State& state)
{
    for (auto _ : state) {
        // The reference goes out of scope at the end of the pass, so the release is timed together
        // with the creation.
        RCOReference<DataBuffer> buffer(new DataBuffer(64));
        benchmark::DoNotOptimize(buffer.Get());
    }
}
BENCHMARK(BM_DataBuffer_CreateRelease);

// 100,000 string keys into a map made for 32: the total and the worst
// single insertion (growth is spread over the inserts, so no insertion
// pays for a whole rehash).
void BM_HashMap_Insert100k(benchmark::State& state)
{
    const std::vector<Qv::String> keys = benchKeys(100000);
    // worstNs is the slowest insertion of all passes, while sumWorstNs adds up the slowest one of
    // each pass. Two passes with worst cases of 900 and 700 ns report 900 as the worst and 800 as
    // the mean, which is less sensitive to a single interruption by the system.
    double worstNs = 0;
    double sumWorstNs = 0;
    for (auto _ : state) {
        PlatformLib::HashMap<Qv::String, int> map(32);
        double worst = 0;
        for (int i = 0; i < 100000; ++i) {
            // Every insertion is bracketed by two clock readings inside the timed loop, so the
            // total time includes 200,000 readings a pass and is not comparable with the insertion
            // half of the insert and remove run. The assignment of the value falls inside the
            // bracket too.
            const auto start = std::chrono::steady_clock::now();
            map.InsertElement(keys[static_cast<size_t>(i)]) = i;
            const auto end = std::chrono::steady_clock::now();
            const double ns = std::chrono::duration<double, std::nano>(end - start).count();
            if (ns > worst)
                worst = ns;
        }
        benchmark::DoNotOptimize(map.GetCount());
        sumWorstNs += worst;
        if (worst > worstNs)
            worstNs = worst;
    }
    state.counters["worst_insert_ns"] = worstNs;
    state.counters["mean_worst_insert_ns"] = sumWorstNs / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HashMap_Insert100k)->Unit(benchmark::kMillisecond);

void BM_HashMap_Find100k(benchmark::State& state)
{
    const std::vector<Qv::String> keys = benchKeys(100000);
    PlatformLib::HashMap<Qv::String, int> map(32);
    // The map is filled once before the loop, so growth is over and only lookups of keys that are
    // present are timed.
    for (int i = 0; i < 100000; ++i)
        map.InsertElement(keys[static_cast<size_t>(i)]) = i;
    for (auto _ : state) {
        int sum = 0;
        for (const Qv::String& key : keys) {
            int value = 0;
            map.Find(key, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HashMap_Find100k)->Unit(benchmark::kMillisecond);

// An item here is one key inserted and later removed, so a pass does 200,000 map operations but
// reports 100,000 items. Removal starts only after the last insertion and follows the same order,
// so the map reaches its full size first.
void BM_HashMap_InsertRemove100k(benchmark::State& state)
{
    const std::vector<Qv::String> keys = benchKeys(100000);
    for (auto _ : state) {
        PlatformLib::HashMap<Qv::String, int> map(32);
        for (int i = 0; i < 100000; ++i)
            map.InsertElement(keys[static_cast<size_t>(i)]) = i;
        for (const Qv::String& key : keys)
            map.Remove(key);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HashMap_InsertRemove100k)->Unit(benchmark::kMillisecond);

void BM_MD5_1MB(benchmark::State& state)
{
    RCOReference<WriteBuffer> data = benchFilledBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(data->GetMD5Hash());
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(BM_MD5_1MB)->Unit(benchmark::kMicrosecond);

// The ball-trace use: one buffer compressed at level 9 in one step.
void BM_ZLibCompress_1MB_Level9(benchmark::State& state)
{
    RCOReference<WriteBuffer> data = benchFilledBuffer();
    RCOReference<WriteBuffer> out(new WriteBuffer());
    for (auto _ : state) {
        // Each pass needs its own stream, because SetLastInput declares the input complete. The
        // input is added before that call, and the stream's setup and teardown are part of the
        // measured time.
        RCOReference<PlatformLib::ZLibCompressStream> stream(new PlatformLib::ZLibCompressStream(9));
        stream->AddInputBuffer(data);
        stream->SetLastInput(true);
        benchmark::DoNotOptimize(stream->Process(out, false));
    }
    // The rate is per byte of input, not per byte of compressed output.
    state.SetBytesProcessed(state.iterations() * kMegabyte);
}
BENCHMARK(BM_ZLibCompress_1MB_Level9)->Unit(benchmark::kMillisecond);

} // namespace
