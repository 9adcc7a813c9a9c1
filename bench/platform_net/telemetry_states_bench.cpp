// The telemetry client's periodic full report at the catalogue's size: 50
// states and 150 server parameters, each sending its change event under the
// telemetry lock as the report does. Reports the time one report holds the
// lock and the event bytes it produces; the queue is emptied between reports
// (outside the timing), as acknowledgements would.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace statesbench {

using namespace PlatformLib;

constexpr int kStates = 50;
constexpr int kParameters = 150;

// The states and parameters, made once and registered for the program.
struct Catalogue {
    std::vector<std::unique_ptr<GameServerStateBase>> states;
    std::vector<std::unique_ptr<GameServerParameterBase>> parameters;
    std::vector<std::string> names;

    Catalogue()
    {
        names.reserve(kStates + kParameters);
        for (int i = 0; i < kStates; ++i) {
            names.push_back("BenchState" + std::to_string(i));
            const Qv::PureString name(names.back().c_str());
            const int id = 3500 + i;
            const Qv::PureString category("account");
            switch (i % 4) {
            case 0:
                states.emplace_back(new GameServerBoolState(name, id, category, GameServerStateBase::kNoDim, 0,
                                                            999999, true));
                break;
            case 1:
                states.emplace_back(new GameServerIntState(name, id, category, GameServerStateBase::kNoDim, 0,
                                                           999999, 1234567));
                break;
            case 2:
                states.emplace_back(new GameServerFloatState(name, id, category, GameServerStateBase::kNoDim, 0,
                                                             999999, 0.75f));
                break;
            default:
                states.emplace_back(new GameServerStrState(name, id, category, GameServerStateBase::kNoDim, 0,
                                                           999999, Qv::PureString("eng")));
                break;
            }
        }
        for (int i = 0; i < kParameters; ++i) {
            names.push_back("BenchParameter" + std::to_string(i));
            const Qv::PureString name(names.back().c_str());
            const int id = 3000 + i;
            if (i % 2 == 0)
                parameters.emplace_back(
                    new GameServerIntParameter(name, id, GameServerParameterBase::kNoDim, static_cast<long long>(i)));
            else
                parameters.emplace_back(new GameServerFloatParameter(name, id, GameServerParameterBase::kNoDim, 1.5f));
        }
    }
};

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

void EmptyQueue(GameServerTelemetry& service)
{
    ScopedLock<PLock> lock(service.m_Lock);
    while (service.m_State.GetSendQueue().Pop()) {
    }
    service.m_EventBuffers.CollectGarbage();
}

void BM_FullReport(benchmark::State& state)
{
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    Catalogue& catalogue = TheCatalogue();
    // 15 bytes of event head, then the sub-values of each.
    long long bytes = 0;
    for (const auto& s : catalogue.states)
        bytes += 15 + s->GetEventDataSize();
    for (const auto& p : catalogue.parameters)
        bytes += 15 + p->GetEventDataSize();
    for (auto _ : state) {
        {
            ScopedLock<PLock> lock(service.m_Lock);
            for (const auto& s : catalogue.states)
                s->CreateTelemetryEvent();
            for (const auto& p : catalogue.parameters)
                p->CreateTelemetryEvent();
        }
        state.PauseTiming();
        EmptyQueue(service);
        state.ResumeTiming();
    }
    state.counters["bytes_per_report"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_FullReport)->Unit(benchmark::kMicrosecond);

} // namespace statesbench
