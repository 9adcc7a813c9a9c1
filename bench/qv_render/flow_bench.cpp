// Flow changes on a headless context: the longest main-loop frame (one
// process call) while the loader thread loads 64 textures of 256 x 256 RGBA8
// and the main thread uploads them in slices, with the full budget of 1.0 s
// and with a budget of 2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "_linux/display/window.h"
#include "base/filesystem.h"
#include "render/bitmaprepository.h"
#include "render/display.h"
#include "render/flowmanager.h"
#include "render/graphicscontext.h"
#include "render/texture.h"

namespace {

constexpr int textureCount = 64;
// Each texture has 256 * 256 * 4 = 262144 bytes of pixels, so one change moves 16 MiB for the 64
// textures.
constexpr int textureSide = 256;

// The texture files, written once into a temporary folder.
const std::vector<std::string>& textureFiles()
{
    // A static local is initialised on the first call only; later calls return the same list. The
    // benchmark makes that first call before its timed loop, which keeps the file writing out of
    // the results.
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        // Must be a writable array: mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/zz_flow_bench_XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        std::string bytes;
        // Writes each header value as four bytes, lowest first, whatever the byte order of the
        // host: 256 becomes 00 01 00 00. The six values make a header of 24 bytes.
        for (unsigned v : {0xCD1A5651u, 16u, 22u, unsigned(textureSide), unsigned(textureSide), 1u})
            for (int k = 0; k < 4; ++k)
                bytes.push_back(char(v >> (8 * k)));
        bytes.append(size_t(textureSide) * textureSide * 4, '\x40');
        for (int i = 0; i < textureCount; ++i) {
            out.push_back(std::string(folder) + "/t" + std::to_string(i) + ".qvt");
            FILE* f = std::fopen(out.back().c_str(), "wb");
            // The result of fclose counts as well, since buffered bytes may reach the disk only
            // then and fail there.
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
                std::abort();
        }
        return out;
    }();
    return files;
}

// Loads the textures and lists them for upload; holds them while current.
class TextureFlow : public Qv::FlowObject {
public:
    explicit TextureFlow(bool withTextures) : m_withTextures(withTextures) {}
    Qv::s32 addTo(Qv::LoadRepository&) override
    {
        // Only the slot numbers are kept here; initialize() turns them into textures later.
        if (m_withTextures)
            for (const std::string& f : textureFiles())
                m_slots.push_back(Qv::bitmapRepository.addTexture(Qv::PureString(f.data(), Qv::s32(f.size())), false));
        return 0;
    }
    void initialize(Qv::UploadRepository& repository) override
    {
        for (Qv::s32 slot : m_slots)
            if (Qv::Texture* t = Qv::bitmapRepository.texture(slot)) {
                // Each reference taken here is matched by one dropReference() in destroy(). The
                // list is cleared there, so a second destroy() would drop nothing twice.
                t->addReference();
                m_held.push_back(t);
                repository.add(*t);
            }
    }
    void destroy() override
    {
        for (Qv::Texture* t : m_held)
            t->dropReference();
        m_held.clear();
    }

private:
    bool m_withTextures;
    std::vector<Qv::s32> m_slots;
    std::vector<Qv::Texture*> m_held;
};

struct Headless {
    Headless()
    {
        // Has to come before the display is constructed, so that the display finds no window.
        Qv::gWindow = nullptr;
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
        display = std::make_unique<Qv::Display>(Qv::DisplayConfig{64, 64});
        context = std::make_unique<Qv::GraphicsContext>(*display);
        context->makeCurrent();
    }
    // Declared before the context, which is built on the display: members are destroyed in reverse
    // order, so the context goes first.
    std::unique_ptr<Qv::Display> display;
    std::unique_ptr<Qv::GraphicsContext> context;
};

// Processes until the change settles; the longest call in seconds.
double changeAndTime(Qv::FlowManager& manager, Qv::FlowObject* next, int& frames)
{
    manager.change(*next);
    double longest = 0.0;
    frames = 0;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        // Only process() lies between the two clock readings. The yield below, which gives the
        // loader thread a chance to run, does not count towards the frame.
        const Qv::s32 result = manager.process();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, seconds);
        ++frames;
        if (result != Qv::FlowManager::Result_Changing)
            return longest;
        std::this_thread::yield();
    }
}

void BM_FlowChangeLongestFrame(benchmark::State& state)
{
    static Headless headless;
    textureFiles();
    // The argument is in microseconds: 2000 gives 0.002 s and 1000000 gives 1.0 s.
    const double budgetSeconds = double(state.range(0)) * 1e-6;
    double longest = 0.0;
    int frames = 0;
    for (auto _ : state) {
        Qv::FlowManager manager;
        manager.addGraphicsContext(*headless.context);
        manager.setUploadBudget(Qv::SmallTime(Qv::s32(budgetSeconds * Qv::SmallTime::ONE_SECOND)));
        int n = 0;
        // The maximum runs over all iterations, so one slow frame decides the reported value; the
        // frame count is averaged instead.
        longest = std::max(longest, changeAndTime(manager, new TextureFlow(true), n));
        frames += n;
        // The textures leave with the next change (not timed).
        state.PauseTiming();
        // Overwrites n, which is harmless because the frames of the timed change have already been
        // added.
        changeAndTime(manager, new TextureFlow(false), n);
        Qv::FlowObject* last = manager.getCurrent();
        last->destroy();
        delete last;
        state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest * 1e3;
    state.counters["frames_per_change"] = double(frames) / double(state.iterations());
}
// Real time, because the loader thread does part of the work and the main thread's CPU time would
// not show it.
BENCHMARK(BM_FlowChangeLongestFrame)->Arg(1000000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
