// The display textures, refreshed every rendered frame: the conversion of
// the dot buffer into the staging image alone in each render mode, and the
// refresh with its upload on a headless Mesa context (llvmpipe: compare the
// modes with each other, not with a device) for one display and for the
// table's three. "allocations" counts allocations per refresh after warm-up
// (a refresh allocates nothing).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "display_manager.h"
#include "_linux/display/window.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "render/display.h"
#include "render/graphicscontext.h"
#include "tests/support/allocationcount.h"

namespace {

std::vector<Qv::u8> randomDots()
{
    std::mt19937 random(3);
    std::vector<Qv::u8> dots(dotMatrixBufferSize);
    for (Qv::u8& d : dots)
        d = Qv::u8(random() % 3);
    return dots;
}

struct Colours {
    Colours() { std::memcpy(palette.colours, DotMatrixColors[0], DotMatrixPalette::size); }
    DotMatrixPalette palette;
};

// A headless graphics context, the display manager's while it lives.
class HeadlessContext {
public:
    HeadlessContext()
    {
        Qv::gWindow = nullptr;
        m_display = std::make_unique<Qv::Display>(Qv::DisplayConfig{64, 64});
        m_context = std::make_unique<Qv::GraphicsContext>(*m_display);
        m_context->makeCurrent();
        displayManager.m_GraphicsContext = m_context.get();
    }
    ~HeadlessContext()
    {
        displayManager.m_GraphicsContext = nullptr;
        m_context.reset();
        m_display.reset();
    }
    bool ok() const { return m_context->getView() != nullptr; }

private:
    std::unique_ptr<Qv::Display> m_display;
    std::unique_ptr<Qv::GraphicsContext> m_context;
};

void setAllocations(benchmark::State& state, long before)
{
    state.counters["allocations"] =
        benchmark::Counter(double(zztest::allocationCount.load() - before), benchmark::Counter::kAvgIterations);
}

void convert(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const std::vector<Qv::u8> dots = randomDots();
    Colours colours;
    std::vector<Qv::u16> staging(size_t(dotMatrixTextureWidth) * dotMatrixTextureHeight);
    writeDotMatrixFrame(staging.data(), mode);
    for (auto _ : state) {
        convertDotMatrixDots(staging.data(), dots.data(), colours.palette, mode);
        benchmark::DoNotOptimize(staging.data());
    }
    state.SetLabel("mode " + std::to_string(mode));
}
BENCHMARK(convert)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// Refreshes with upload: one display of the mode, or (mode 0) the table's
// three displays of modes 1, 2 and 3.
void refresh(benchmark::State& state)
{
    HeadlessContext gl;
    if (!gl.ok()) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    const int mode = int(state.range(0));
    const std::vector<Qv::u8> dots = randomDots();
    Colours colours;
    const int count = mode == 0 ? 3 : 1;
    DotMatrixDisplay displays[3];
    for (int i = 0; i < count; ++i)
        displays[i].initialize(mode == 0 ? i + 1 : mode);
    for (int i = 0; i < count; ++i)
        displays[i].refresh(dots.data(), colours.palette);
    const long before = zztest::allocationCount.load();
    zztest::countAllocations = true;
    for (auto _ : state)
        for (int i = 0; i < count; ++i)
            displays[i].refresh(dots.data(), colours.palette);
    zztest::countAllocations = false;
    setAllocations(state, before);
    for (int i = 0; i < count; ++i)
        displays[i].removeFrom();
    state.SetLabel(mode == 0 ? "three displays" : "mode " + std::to_string(mode));
}
BENCHMARK(refresh)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
