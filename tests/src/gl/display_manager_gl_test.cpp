// The display manager on EGL's surfaceless platform: its size and texture
// sizes from the drawable, the enhancements' buffers (the glow and the
// half-size buffer) and the main frame buffer they choose, a resize that
// they and the game flow follow, a frame kept for a screenshot, and (under
// Xvfb) a window's frame that passes by a glow with nothing to add.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/system.h"
#include "display_manager.h"
#include "game_flow.h"
#include "frame_tick.h"
#include "render/display.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

DisplayManager::WindowOptions headless(Qv::s32 width, Qv::s32 height, bool glow = false)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    options.glow = glow;
    return options;
}

// A flow object that counts the resolution changes it hears of.
class ResolutionCounter : public GameFlowObject {
public:
    explicit ResolutionCounter(int& count) : m_count(count) {}
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void process(float) override {}
    void render(Qv::Graphics&) override {}
    void onResolutionChanged() override { ++m_count; }

private:
    int& m_count;
};

class DisplayManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Qv::isSystemInitialized())
            Qv::initializeSystem(0, nullptr);
    }
    void TearDown() override
    {
        gameFlow.end();
        displayManager.close();
        displayManager.m_Width = 800;
        displayManager.m_Height = 480;
    }
};

TEST_F(DisplayManagerTest, SizeAndTextureSizesComeFromTheDrawable)
{
    struct Case {
        Qv::s32 width;
        Qv::s32 height;
        int textureSize;
    };
    // Above 1600 pixels on either side the larger textures are taken.
    for (const Case c : {Case{800, 480, 256}, Case{1600, 1200, 256}, Case{2048, 1536, 512}, Case{1200, 1601, 512}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_TRUE(displayManager.open(headless(c.width, c.height)));
        EXPECT_TRUE(displayManager.isHeadless());
        EXPECT_EQ(displayManager.m_Width, c.width);
        EXPECT_EQ(displayManager.m_Height, c.height);
        EXPECT_EQ(displayManager.getDisplay()->getWidth(), c.width);
        EXPECT_EQ(displayManager.getTextureSize1(), c.textureSize);
        EXPECT_EQ(displayManager.getTextureSize2(), c.textureSize);
        EXPECT_EQ(displayManager.m_HudScale1, c.textureSize);
        EXPECT_EQ(displayManager.getScale(), 1.0f);
        EXPECT_EQ(getMainScreenScale(), 1.0f);
        EXPECT_NE(displayManager.m_GraphicsContext, nullptr);
        displayManager.close();
        EXPECT_EQ(displayManager.m_GraphicsContext, nullptr);
        EXPECT_FALSE(displayManager.isOpen());
    }
}

TEST_F(DisplayManagerTest, EnhancementsChooseTheMainFrameBuffer)
{
    ASSERT_TRUE(displayManager.open(headless(64, 32)));
    Qv::GraphicsContext& context = *displayManager.m_GraphicsContext;
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    // Off: the back buffer, and no post effect.
    EXPECT_FALSE(displayManager.glowEnabled());
    EXPECT_EQ(displayManager.getGlow(), nullptr);
    displayManager.setMainFrameBuffer();
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(displayManager.calculatePostEffect(), 0);
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);

    // Both on: the glow's full-size scene buffer and a half-size buffer.
    displayManager.setUseEnhancements(true, true);
    ASSERT_NE(displayManager.getGlow(), nullptr);
    Qv::FrameBuffer* scene = displayManager.getGlow()->scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_width, 64);
    EXPECT_EQ(scene->m_height, 32);
    Qv::FrameBuffer* half = displayManager.getHalfSizeFrameBuffer();
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->m_width, 32);
    EXPECT_EQ(half->m_height, 16);
    // While the glow has no amount the frame goes straight to the back
    // buffer (which has a depth buffer like the scene buffer's).
    displayManager.setMainFrameBuffer();
    EXPECT_TRUE(displayManager.glowPassedBy());
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(graphics.getViewportWidth(), 64);
    EXPECT_EQ(displayManager.calculatePostEffect(), 0);
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    // With an amount the scene goes to the glow's buffer, and the post
    // effect composes it into the back buffer.
    displayManager.getGlow()->glow().m_glowAmount = 0.3f;
    displayManager.setMainFrameBuffer();
    EXPECT_FALSE(displayManager.glowPassedBy());
    EXPECT_EQ(context.getCurrentFrameBuffer(), scene);
    EXPECT_EQ(graphics.getViewportWidth(), 64);
    EXPECT_EQ(displayManager.calculatePostEffect(), 0);
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);

    // The same flags again change nothing.
    displayManager.setUseEnhancements(true, true);
    EXPECT_EQ(displayManager.getGlow()->scene(), scene);
    EXPECT_EQ(displayManager.getHalfSizeFrameBuffer(), half);

    // A resize: both buffers follow.
    displayManager.onDisplayResized(80, 40);
    EXPECT_EQ(displayManager.m_Width, 80);
    EXPECT_EQ(displayManager.m_Height, 40);
    EXPECT_EQ(displayManager.getDisplay()->getWidth(), 80);
    EXPECT_TRUE(displayManager.getDisplay()->isResized());
    EXPECT_EQ(displayManager.getGlow()->scene()->m_width, 80);
    EXPECT_EQ(displayManager.getHalfSizeFrameBuffer()->m_width, 40);
    EXPECT_EQ(displayManager.getHalfSizeFrameBuffer()->m_height, 20);

    // Off again: the buffers go, the back buffer is the main one.
    displayManager.setUseEnhancements(false, false);
    EXPECT_EQ(displayManager.getGlow(), nullptr);
    EXPECT_EQ(displayManager.getHalfSizeFrameBuffer(), nullptr);
    displayManager.setMainFrameBuffer();
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(graphics.getViewportWidth(), 80);
    graphics.unlock();
}

// A resize always ends with the game flow's re-initialisation and the
// current object's resolution hook, even for the same size.
TEST_F(DisplayManagerTest, EveryResizeReachesTheCurrentFlowObject)
{
    ASSERT_TRUE(displayManager.open(headless(64, 32)));
    gameFlow.initialize();
    int changes = 0;
    ASSERT_TRUE(gameFlow.changeTo(new ResolutionCounter(changes)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gameFlow.process(0.02f) == Qv::FlowManager::Result_Changing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(gameFlow.getCurrent(), nullptr);
    displayManager.onDisplayResized(64, 32);
    displayManager.onDisplayResized(64, 32);
    EXPECT_EQ(changes, 2);
    displayManager.onDisplayResized(100, 50);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(displayManager.m_Width, 100);
}

// Without a current flow object the game flow's render clears the main
// frame buffer (read back from the view).
TEST_F(DisplayManagerTest, RenderWithoutAFlowObjectClears)
{
    ASSERT_TRUE(displayManager.open(headless(32, 16)));
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    displayManager.setMainFrameBuffer();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    graphics.setClearColor({0, 0, 255, 255});
    ASSERT_EQ(gameFlow.getCurrent(), nullptr);
    gameFlow.render(graphics);
    Qv::u8 pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    graphics.unlock();
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
}

// A frame drawn and kept before the present is saved as a picture of the
// drawable's size; nothing kept, nothing saved.
TEST_F(DisplayManagerTest, KeepsAFrameForAScreenshot)
{
    ASSERT_TRUE(displayManager.open(headless(48, 24, true)));
    std::string reason;
    zztest::TempDir dir;
    const std::string path = dir.file("frame.png");
    EXPECT_FALSE(displayManager.saveCapture(path.c_str(), reason));
    EXPECT_EQ(reason, "no frame was kept");
    // A frame of the game flow without a flow object: the cleared view.
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    gameFlow.render(graphics);
    graphics.unlock();
    presentKeptFrame();
    EXPECT_TRUE(displayManager.saveCapture(path.c_str(), reason)) << reason;
    EXPECT_EQ(zztest::readFile(path).substr(1, 3), "PNG");
}

// The picture is what the window shows: a frame whose layers left a
// translucent alpha in the frame buffer (a box's shade over the screen) is
// saved opaque, its colours as drawn.
TEST_F(DisplayManagerTest, AFramesPictureIsOpaqueWhateverAlphaTheFrameBufferHolds)
{
    ASSERT_TRUE(displayManager.open(headless(16, 8)));
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    displayManager.setMainFrameBuffer();
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    graphics.unlock();
    presentKeptFrame();
    zztest::TempDir dir;
    const std::string path = dir.file("frame.png");
    std::string reason;
    ASSERT_TRUE(displayManager.saveCapture(path.c_str(), reason)) << reason;
    zztest::gl::Image image;
    ASSERT_TRUE(zztest::gl::loadPng(path, image));
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{8, 4}}) {
        EXPECT_EQ(image.at(x, y)[3], 255) << image.pixelText(x, y);
        EXPECT_NEAR(image.at(x, y)[0], 51, 1) << image.pixelText(x, y);
        EXPECT_NEAR(image.at(x, y)[2], 153, 1) << image.pixelText(x, y);
    }
}

} // namespace

// Under Xvfb: a window's back buffer has a depth buffer like the scene's
// too, so while the glow has nothing to add the frame is drawn straight into it
// and ends as the composite would leave it: its colours as drawn, opaque,
// the depth the scene wrote gone. A glow amount brings the scene buffer
// back.
TEST_F(DisplayManagerTest, AGlowWithNothingToAddIsPassedByInAWindow)
{
    const char* named = std::getenv("DISPLAY");
    if (!std::getenv("ZZ_XVFB_DISPLAY") || !named || !*named)
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    DisplayManager::WindowOptions options;
    options.width = 64;
    options.height = 32;
    ASSERT_TRUE(displayManager.open(options));
    ASSERT_FALSE(displayManager.isHeadless()) << "no window opened on the X display";
    ASSERT_TRUE(displayManager.glowEnabled());
    Qv::GraphicsContext& context = *displayManager.m_GraphicsContext;
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    displayManager.beginFrame();
    EXPECT_TRUE(displayManager.glowPassedBy());
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(graphics.getViewportWidth(), displayManager.m_Width);
    // A translucent colour and a near depth, as a screen's layers leave them.
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    glClearDepthf(0.25f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.9f, 0.9f, 0.9f, 0.9f);
    glClearDepthf(0.75f);
    EXPECT_EQ(displayManager.calculatePostEffect(), 0);
    Qv::u8 pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    EXPECT_EQ(pixel[3], 255);
    // The clear values and masks the frame had stay.
    GLfloat clearColour[4] = {};
    GLfloat clearDepth = 0.0f;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_FLOAT_EQ(clearColour[0], 0.9f);
    EXPECT_FLOAT_EQ(clearDepth, 0.75f);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    glClearDepthf(1.0f);

    // A table's glow amount: the scene goes to the glow's buffer again.
    Qv::DisplayGlow* glow = displayManager.getGlow();
    ASSERT_NE(glow, nullptr);
    glow->glow().m_glowAmount = 0.3f;
    displayManager.setMainFrameBuffer();
    EXPECT_FALSE(displayManager.glowPassedBy());
    EXPECT_EQ(context.getCurrentFrameBuffer(), glow->scene());
    displayManager.calculatePostEffect();
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    graphics.unlock();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
