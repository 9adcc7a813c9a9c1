// Events and protected buffers of the platform runtime.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ProtectedBuffer.h"
// Counts the allocations of the whole program, to show that firing an event
// allocates nothing once its thread's trigger stack has grown.
#include "tests/support/countingnew.h"

namespace {

// Times how fast an event reaches its handlers and how fast one megabyte is encrypted and
// decrypted. In the event run all handlers call On on a single sink, so firing the value 1 at 50
// handlers adds 50 to sum. The two buffer runs share the key from BenchKey and use equal payloads,
// and both rates count plain bytes, so they can be compared directly.
struct BenchEventSink {
    void On(int value) { sum += value; }
    long long sum = 0;
};

void BM_Event_Trigger(benchmark::State& state)
{
    const int handlerCount = static_cast<int>(state.range(0));
    PlatformLib::Event<void(int)> event;
    BenchEventSink sink;
    // The vector has its full size before any handler registers, so no handler moves afterwards.
    // Being declared last, the handlers are also destroyed before the sink and the event they
    // refer to.
    std::vector<PlatformLib::EventHandler<void(int)>> handlers(static_cast<size_t>(handlerCount));
    for (auto& h : handlers)
        h.Register(event, Qv::Delegate<void(int)>::create<&BenchEventSink::On>(&sink));
    event.Trigger(1); // grows the trigger stack once
    zztest::countAllocations = true;
    // The counter keeps running totals, so this reading is subtracted later; it comes after the
    // warm-up fire to leave that growth out.
    const long long before = zztest::allocationCount.load();
    for (auto _ : state)
        event.Trigger(1);
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations_per_fire"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(BM_Event_Trigger)->Arg(1)->Arg(50);

const PlatformLib::Key128Bit& BenchKey()
{
    static const PlatformLib::Key128Bit key(Qv::PureString("000102030405060708090A0B0C0D0E0F"));
    return key;
}

void BM_ProtectedBuffer_Encrypt_1MB(benchmark::State& state)
{
    const std::string payload(1 << 20, 'p');
    for (auto _ : state) {
        PlatformLib::RCOReference<PlatformLib::DataBuffer> block =
            PlatformLib::DataBuffer::Encrypt(payload.data(), static_cast<int>(payload.size()), BenchKey());
        benchmark::DoNotOptimize(block.Get());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(payload.size()));
}
BENCHMARK(BM_ProtectedBuffer_Encrypt_1MB)->Unit(benchmark::kMillisecond);

void BM_ProtectedBuffer_Decrypt_1MB(benchmark::State& state)
{
    const std::string payload(1 << 20, 'p');
    PlatformLib::RCOReference<PlatformLib::DataBuffer> block =
        PlatformLib::DataBuffer::Encrypt(payload.data(), static_cast<int>(payload.size()), BenchKey());
    const std::string encrypted(block->GetData(), static_cast<size_t>(block->GetLength()));
    std::string work;
    for (auto _ : state) {
        // Each pass must start from the same encrypted bytes, whatever the previous Decrypt left
        // in work, which it receives through a writable pointer. The pause keeps this copy out of
        // the measured time.
        state.PauseTiming();
        work = encrypted;
        state.ResumeTiming();
        PlatformLib::RCOReference<PlatformLib::DataBuffer> plain =
            PlatformLib::DataBuffer::Decrypt(work.data(), static_cast<int>(work.size()), BenchKey());
        benchmark::DoNotOptimize(plain.Get());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(payload.size()));
}
BENCHMARK(BM_ProtectedBuffer_Decrypt_1MB)->Unit(benchmark::kMillisecond);

} // namespace
