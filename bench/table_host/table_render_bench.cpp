// Drawing the sample table headless (Mesa on EGL): milliseconds per frame of
// the flow object's prerender and render, finished on the GPU, with the
// reflection and picture-in-picture passes off (first argument 0) and on
// (1), during a game with one ball in play and with four (second argument;
// as many as the table has, counter "balls"), after warm-up frames.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include "display_manager.h"
#include "user_profile.h"
#include "_linux/display/window.h"
#include "base/system.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "render/display.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/pixelformat.h"
#include "scene/materialrepository.h"
#include "sampleflowbench.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "CFrond/WYN/WYN.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
// Frames drawn before the measured ones.
constexpr int kWarmUpFrames = 10;

void BM_TableRenderFrame(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    const bool extraPasses = state.range(0) != 0;
    // No window: the display draws into its own framebuffer.
    Qv::gWindow = nullptr;
    Qv::Display display{Qv::DisplayConfig{kWidth, kHeight}};
    Qv::GraphicsContext context{display};
    context.makeCurrent();
    displayManager.m_GraphicsContext = &context;
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    Qv::FrameBuffer* reflection = context.addFrameBuffer({256, 128, 0, Qv::RGBA8, 0});
    Qv::FrameBuffer* pip = context.addFrameBuffer({256, 144, 0, Qv::RGBA8, 0});
    displayManager.m_ReflectionsSupported = extraPasses;
    displayManager.m_ReflectionFrameBuffer = reflection;
    displayManager.m_ReflectionTexture = &reflection->m_colorTexture;
    displayManager.m_PipFrameBuffer = extraPasses ? pip : nullptr;
    const int hudWord = userProfile.tableHudLayout();
    userProfile.setTableHudLayout(0x6010);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &context, "drain");
        if (!sample.flow()) {
            state.SkipWithError("the sample table did not load");
        } else {
            GameFlowObject_Table& flow = *sample.flow();
            if (extraPasses)
                flow.getHost()->GetPlayTable()->setPipCamera(Qv::PureString("camera"));
            for (int i = 0; i < 30; ++i)
                flow.process(1.0f / 60.0f);
            // A game with the balls asked for rolling over the playfield.
            FRTable& host = *flow.getHost();
            const int balls = zzbench::startGameWithBalls(host, int(state.range(1)));
            auto play = [&] {
                zzbench::keepBallsUp(host, balls);
                flow.process(1.0f / 60.0f);
            };
            for (int i = 0; i < 30; ++i)
                play();
            state.counters["balls"] = balls;
            Qv::Graphics graphics(context);
            graphics.lock();
            auto drawFrame = [&] {
                flow.prerender();
                context.setBackFrameBuffer();
                graphics.setViewport(0, 0, kWidth, kHeight);
                flow.render(graphics);
                glFinish();
            };
            // The first frames compile the shaders and upload the textures
            // and buffers; they are not what a frame costs.
            for (int i = 0; i < kWarmUpFrames; ++i)
                drawFrame();
            for (auto _ : state) {
                state.PauseTiming();
                play();
                state.ResumeTiming();
                drawFrame();
            }
            graphics.unlock();
        }
    }
    userProfile.setTableHudLayout(hudWord);
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    context.removeFrameBuffer(*pip);
    context.removeFrameBuffer(*reflection);
    displayManager.m_GraphicsContext = nullptr;
    displayManager.m_Width = 800;
    displayManager.m_Height = 480;
    displayManager.m_ReflectionsSupported = false;
    displayManager.m_ReflectionFrameBuffer = nullptr;
    displayManager.m_ReflectionTexture = nullptr;
    displayManager.m_PipFrameBuffer = nullptr;
}
BENCHMARK(BM_TableRenderFrame)->Args({0, 1})->Args({0, 4})->Args({1, 1})->Args({1, 4})->Unit(benchmark::kMillisecond);

} // namespace
