// The telemetry client's event path: events written per second from one and
// from four threads under the telemetry lock, heap allocations per event
// outside closing (the counting operators live in net_layers_bench.cpp), the
// cost of closing a full buffer into a group, and going to the background
// with a full queue while the server never answers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "support/allocationcount.h"

namespace {

using namespace PlatformLib;

// The facade's connection here: signed in as far as the service can tell,
// with no link under it, so whatever it sends is never answered.
class SilentConnection : public GameServerConnection {
public:
    void SignInSilently()
    {
        MutableParams().m_UserID = 42;
        MutableParams().m_MetricVersion = 3589;
        SetConnectionState(eGameServerConnectionState_SignedIn);
    }
};

RCOReference<GameServerConnection> MakeSilentConnection()
{
    return RCOReference<GameServerConnection>(new SilentConnection());
}

// The service over a temporary cache folder and the silent connection, made
// once for the program.
GameServerTelemetry* Service()
{
    static GameServerTelemetry* service = [] {
        static char folder[] = "/tmp/telemetrybench.XXXXXX";
        if (mkdtemp(folder))
            Qv::setDataFolder(Qv::PureString(folder));
        GameServer::SetConnectionFactory(&MakeSilentConnection);
        return GameServerTelemetry::Get();
    }();
    return service;
}

const GameServerEventType& BenchType()
{
    static const GameServerEventType type(950, Qv::PureString("BENCH_Event"), Qv::PureString("Bench"));
    return type;
}

// The server's part: every queued group acknowledged, its space back.
void AcknowledgeAll(GameServerTelemetry& t)
{
    ScopedLock<PLock> lock(t.m_Lock);
    while (t.m_State.GetSendQueue().Pop()) {
    }
    t.m_EventBuffers.CollectGarbage();
}

// One typical event, 15 to 60 bytes by its kind.
void SendTypical(int kind)
{
    static const long long score = 123456789;
    static const float ratio = 0.75f;
    static const bool flag = true;
    switch (kind & 3) {
    case 0:
        GameServerEvent{BenchType()}; // 15 bytes
        break;
    case 1:
        GameServerEvent(BenchType(), score); // 24
        break;
    case 2:
        GameServerEvent(BenchType(), score, ratio, flag); // 31
        break;
    default:
        GameServerEvent(BenchType(), score, ratio, "TABLE_SESSION_END", flag); // 51
        break;
    }
}

void BM_EventsPerSecond(benchmark::State& state)
{
    GameServerTelemetry* t = Service();
    BenchType();
    int i = 0;
    for (auto _ : state) {
        SendTypical(i);
        if (++i % 4096 == 0)
            AcknowledgeAll(*t);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        AcknowledgeAll(*t);
}
BENCHMARK(BM_EventsPerSecond)->Threads(1)->Threads(4)->UseRealTime();

// Allocations while events go into an open buffer that has room.
void BM_AllocationsPerEvent(benchmark::State& state)
{
    GameServerTelemetry* t = Service();
    BenchType();
    long allocations = 0;
    long events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AcknowledgeAll(*t);
        t->AddEventsToSendQueue(); // a fresh, empty open buffer
        AcknowledgeAll(*t);
        state.ResumeTiming();
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (int k = 0; k < 256; ++k) // 256 x at most 51 bytes fit 10,240 with no close
            SendTypical(k);
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load();
        events += 256;
    }
    state.counters["allocations_per_event"] = events ? double(allocations) / double(events) : 0.0;
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_AllocationsPerEvent);

// Closing one full default buffer into a group (hash over 10,240 bytes
// included).
void BM_CloseBuffer(benchmark::State& state)
{
    GameServerTelemetry* t = Service();
    BenchType();
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AcknowledgeAll(*t);
        for (int k = 0; k < 600; ++k)
            SendTypical(0);
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        state.ResumeTiming();
        t->AddEventsToSendQueue();
        state.PauseTiming();
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load();
        state.ResumeTiming();
    }
    state.counters["allocations_per_close"] = double(allocations) / double(state.iterations());
    AcknowledgeAll(*t);
}
BENCHMARK(BM_CloseBuffer);

// Going to the background with a full send queue (1 MiB of groups) while
// the server never answers: the level-2 save, up to 200 rounds of forced
// sends, process update and 10 ms sleep, and the second save. About 2.1 s at
// most.
void BM_BackgroundWithAFullQueueAndASilentServer(benchmark::State& state)
{
    GameServerTelemetry* t = Service();
    BenchType();
    static_cast<SilentConnection*>(GameServer::Get()->GetConnection())->SignInSilently();
    for (auto _ : state) {
        state.PauseTiming();
        AcknowledgeAll(*t);
        // Fills the queue to its limit; the rest of the events are dropped.
        for (int k = 0; k < 40000; ++k)
            SendTypical(3);
        t->m_WaitingForAck = false;
        state.counters["queued_groups"] = double(t->m_State.GetSendQueue().GetCount());
        state.ResumeTiming();
        t->OnGamePaused();
    }
    AcknowledgeAll(*t);
}
BENCHMARK(BM_BackgroundWithAFullQueueAndASilentServer)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
