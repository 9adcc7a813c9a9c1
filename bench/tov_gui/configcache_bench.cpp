// A menu build whose configuration includes one shared sub-configuration 50
// times, read through the GUI's configuration cache from a package as the
// program reads its own: the share of loads the cache answers and the time
// a load holds the cache's mutex, alone and while another thread (the main
// thread, during a build on the loader thread) loads the same names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/TOVGUIConfigLoader.h"
#include "base/config.h"
#include "base/system.h"
#include "qvpackwriter.h"

namespace {

constexpr int kIncludes = 50;

// The cache, counting the building thread's hits and timing its loads
// (every load runs under the mutex from start to end).
class TimedLoader : public cTOVGUIConfigLoader {
public:
    int TryLoadConfig(const Qv::PureString& name, Qv::Config*& config, Qv::FileSystem* fileSystem) override
    {
        if (std::this_thread::get_id() != builder)
            return cTOVGUIConfigLoader::TryLoadConfig(name, config, fileSystem);
        const auto start = std::chrono::steady_clock::now();
        const bool hit = FindCFG(name) >= 0;
        const int result = cTOVGUIConfigLoader::TryLoadConfig(name, config, fileSystem);
        nanoseconds += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ++loads;
        hits += hit ? 1 : 0;
        return result;
    }
    const std::thread::id builder = std::this_thread::get_id();
    long loads = 0;
    long hits = 0;
    double nanoseconds = 0.0;
};

// The package with "menu.cfg" including "style.cfg" 50 times; the name of
// the menu configuration.
const std::string& MenuName()
{
    static const std::string name = [] {
        Qv::initializeSystem(0, nullptr);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zzbench-tovgui." + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string menu = "# A menu of many buttons sharing one style.\nIncludes = {\n";
        for (int i = 0; i < kIncludes; ++i)
            menu += "  style" + std::to_string(i) + " = \"style.cfg\"\n";
        menu += "}\n";
        const std::string style = "# The buttons' shared style.\nButtonWidth = 120\nButtonHeight = 40\n";
        std::vector<QvpTool::MemberDesc> members(2);
        members[0].name = "menu.cfg";
        members[0].data.assign(menu.begin(), menu.end());
        members[1].name = "style.cfg";
        members[1].data.assign(style.begin(), style.end());
        std::vector<Qv::u8> bytes;
        const std::string package = (folder / "gui_cfg.qvp").string();
        if (!QvpTool::buildPackage(members, QvpTool::PackOptions(), bytes) || !QvpTool::writeWholeFile(package, bytes))
            std::abort();
        return package + "|menu.cfg";
    }();
    return name;
}

void BuildMenus(benchmark::State& state, bool contended)
{
    const std::string& menu = MenuName();
    const std::string style = menu.substr(0, menu.size() - 8) + "style.cfg";
    TimedLoader loader;
    gGUIConfigLoader = &loader;
    std::atomic<bool> stop{false};
    std::thread other;
    if (contended)
        other = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                Qv::Config* config = nullptr;
                if (loader.TryLoadConfig(Qv::PureString(style.c_str()), config, nullptr) == 0 && config)
                    loader.ReleaseConfig(*config);
            }
        });
    long builds = 0;
    for (auto _ : state) {
        {
            cConfigSerializer serializer;
            serializer.SetRefusing(true);
            serializer.Create(Qv::PureString(menu.c_str()));
        }
        // The menu's post-initialisation drops what nobody holds.
        loader.CloseCached();
        ++builds;
    }
    stop = true;
    if (other.joinable())
        other.join();
    gGUIConfigLoader = nullptr;
    state.counters["loads_per_build"] = double(loader.loads) / double(builds > 0 ? builds : 1);
    state.counters["hit_rate"] = loader.loads > 0 ? double(loader.hits) / double(loader.loads) : 0.0;
    state.counters["ns_under_mutex_per_load"] = loader.loads > 0 ? loader.nanoseconds / double(loader.loads) : 0.0;
    loader.CloseCached(true);
}

void BM_MenuIncludingOneStyle50Times(benchmark::State& state) { BuildMenus(state, false); }
void BM_MenuIncludingOneStyle50TimesWhileAnotherThreadLoads(benchmark::State& state) { BuildMenus(state, true); }

BENCHMARK(BM_MenuIncludingOneStyle50Times)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuIncludingOneStyle50TimesWhileAnotherThreadLoads)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
