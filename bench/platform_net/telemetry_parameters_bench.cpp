// Applying a title configuration to the server parameters on the main
// thread: 150 parameters, 30 of them with pseudo-random forms, every value
// changing with every application (so each one is evaluated, fires its
// events and sends its "ParamChanged"). Measured: the time of one
// application, and meanwhile, on a second thread sending telemetry events,
// the longest single send (the longest the telemetry lock kept it waiting).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace {

using namespace PlatformLib;

constexpr int kParameters = 150;
constexpr int kRandomForms = 30;

std::string ParameterName(int i)
{
    return "BenchParameter" + std::to_string(i);
}

// The catalogue of the benchmark: made once, kept for the run.
void DeclareParameters()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    for (int i = 0; i < kParameters; ++i) {
        const std::string name = ParameterName(i);
        const Qv::PureString view(name.c_str());
        switch (i % 4) {
        case 0:
            new GameServerIntParameter(view, 20000 + i, GameServerParameterBase::kNoDim, 0);
            break;
        case 1:
            new GameServerFloatParameter(view, 20000 + i, GameServerParameterBase::kNoDim, 0.0f);
            break;
        case 2:
            new GameServerStrParameter(view, 20000 + i, GameServerParameterBase::kNoDim, Qv::String());
            break;
        default:
            new GameServerBoolParameter(view, 20000 + i, GameServerParameterBase::kNoDim, false);
            break;
        }
    }
}

// The configured text of parameter i in configuration "flip" (0 or 1): the
// two configurations give every parameter another value.
std::string ConfiguredText(int i, int flip)
{
    if (i < kRandomForms) {
        switch (i % 4) {
        case 0:
            return flip ? "$RandomRange(1000,2000,3)" : "$RandomRange(1,100,3)";
        case 1:
            return flip ? "$RandomRange(10.5,20.5,1)" : "$RandomRange(0.5,1.5,1)";
        case 2:
            return flip ? "$WeightedRandomList(x:1,y:3,z:2)" : "$RandomList('a,b',c,d)";
        default:
            return flip ? "$RandomList(yes,1,True)" : "$RandomList(no,0,False)";
        }
    }
    switch (i % 4) {
    case 0:
        return std::to_string(i + 1 + flip * 1000);
    case 1:
        return flip ? "2.25" : "0.75";
    case 2:
        return flip ? "text-b-" + std::to_string(i) : "text-a-" + std::to_string(i);
    default:
        return flip ? "True" : "False";
    }
}

Serializer Configuration(int flip)
{
    std::string text = "TelemetryClient:TelemetryClient = {\n  GameParameters = [\n";
    for (int i = 0; i < kParameters; ++i)
        text += "    " + ParameterName(i) + " = \"" + ConfiguredText(i, flip) + "\"\n";
    text += "  ]\n}\n";
    RCOReference<DataBuffer> data = DataBuffer::Copy(text.data(), static_cast<int>(text.size()));
    Serializer configuration;
    configuration.LoadFromConfigMemory(ReadBuffer(data));
    return configuration;
}

void BM_ApplyConfiguration(benchmark::State& state)
{
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    DeclareParameters();
    static const GameServerEventType sent(64510, Qv::PureString("BenchSent"), Qv::PureString("Bench"));
    const Serializer configurations[2] = {Configuration(0), Configuration(1)};

    std::atomic<bool> running(true);
    std::atomic<long long> longestSendNs(0);
    std::atomic<long long> sends(0);
    std::thread sender([&] {
        long long value = 0;
        while (running.load(std::memory_order_relaxed)) {
            const auto start = std::chrono::steady_clock::now();
            GameServerEvent event(sent, ++value, 0.5f);
            const long long ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            if (ns > longestSendNs.load(std::memory_order_relaxed))
                longestSendNs.store(ns, std::memory_order_relaxed);
            sends.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });

    int flip = 0;
    for (auto _ : state) {
        {
            ScopedLock<PLock> lock(service.m_Lock);
            service.m_Config = configurations[flip];
        }
        service.OnConfigChanged(eTitleConfigSource_Server);
        flip ^= 1;
    }
    running = false;
    sender.join();
    state.counters["longest_send_us"] = static_cast<double>(longestSendNs.load()) / 1000.0;
    state.counters["sends"] = static_cast<double>(sends.load());
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_ApplyConfiguration)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One pseudo-random pick alone: the hash and the generator made afresh.
void BM_RangePick(benchmark::State& state)
{
    GameServerIntParameter level(Qv::PureString("BenchLevel"), 20999, 0, 0);
    Qv::u32 connection = 0;
    for (auto _ : state) {
        level.EvaluateText(Qv::PureString("$RandomRange(1,100,3)"), ++connection);
        benchmark::DoNotOptimize(level.Get());
    }
}
BENCHMARK(BM_RangePick);

} // namespace
