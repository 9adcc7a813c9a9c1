// A frame's fixed cost on a headless context of 1280 x 720 and 800 x 480
// (a software renderer's fragment work, finished each frame): a frame whose
// scene goes through the display's glow (the scene buffer cleared, the
// glow's down-scale, threshold and blur passes, the composite into the
// view), against the same frame cleared straight in the view, as a window's
// frame is while the glow has nothing to add (the menus).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include "_linux/display/displayglow.h"
#include "_linux/display/window.h"
#include "render/display.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

namespace {

struct Headless {
    Headless(int width, int height) : display(Qv::DisplayConfig{width, height}), context(display)
    {
        context.makeCurrent();
        graphics = new Qv::Graphics(context);
        graphics->lock();
    }
    ~Headless()
    {
        graphics->unlock();
        delete graphics;
    }
    struct NoWindow {
        NoWindow() { Qv::gWindow = nullptr; }
    } noWindow;
    Qv::Display display;
    Qv::GraphicsContext context;
    Qv::Graphics* graphics = nullptr;
};

void clearFrame(Qv::Graphics& graphics)
{
    graphics.setClearColor(Qv::ColorRgba4u8{24, 48, 96, 255});
    graphics.clear(3);
}

void BM_FrameThroughTheGlow(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    Headless target(width, height);
    Qv::DisplayGlow glow;
    glow.open(target.context, width, height);
    for (auto _ : state) {
        glow.beginScene(*target.graphics);
        clearFrame(*target.graphics);
        glow.compose(*target.graphics);
        glFinish();
    }
    glow.close();
}

void BM_FrameStraightIntoTheView(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    Headless target(width, height);
    for (auto _ : state) {
        target.context.setBackFrameBuffer();
        target.graphics->setViewport(0, 0, width, height);
        clearFrame(*target.graphics);
        // The alpha made opaque at the frame's end.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glFinish();
    }
}

} // namespace

BENCHMARK(BM_FrameThroughTheGlow)->Args({1280, 720})->Args({800, 480})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameStraightIntoTheView)
    ->Args({1280, 720})
    ->Args({800, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
