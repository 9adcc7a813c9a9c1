// The sample table drawn by its flow object on a headless context, from the
// "camera" its rules select: the frame matches its reference image; with
// reflections and picture-in-picture forced on, both frame buffers receive
// drawn pixels and the main frame still shows the table.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "CFrond/WYN/WYN.h"
#include "display_manager.h"
#include "user_profile.h"
#include "base/system.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/pixelformat.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"

namespace {

using zztest::gl::HeadlessContext;
using zztest::gl::Image;

constexpr int kRenderWidth = 200;
constexpr int kRenderHeight = 120;

// Pixels of the image that are not the clear colour (black).
int drawnPixels(const Image& image)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            n += (p[0] | p[1] | p[2]) != 0;
        }
    return n;
}

class TableRenderGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        if (!Qv::isSystemInitialized())
            Qv::initializeSystem(0, nullptr);
        displayManager.m_GraphicsContext = &gl.context();
        displayManager.m_Width = kRenderWidth;
        displayManager.m_Height = kRenderHeight;
    }
    void TearDown() override
    {
        displayManager.m_GraphicsContext = nullptr;
        displayManager.m_Width = 800;
        displayManager.m_Height = 480;
        displayManager.m_ReflectionsSupported = false;
        displayManager.m_ReflectionFrameBuffer = nullptr;
        displayManager.m_ReflectionTexture = nullptr;
        displayManager.m_PipFrameBuffer = nullptr;
        displayManager.m_StereoEnabled = false;
        displayManager.m_StereoFactor = 0.0f;
        userProfile.setTableHudLayout(hudWord);
    }

    // One frame of the flow object into the context's own target, or into
    // the frame buffer (of the context's size) as the program's display asks.
    Image frame(GameFlowObject_Table& flow, Qv::FrameBuffer* target = nullptr)
    {
        flow.process(1.0f / 60.0f);
        flow.prerender();
        Qv::Graphics graphics(gl.context());
        graphics.lock();
        if (target)
            gl.context().setFrameBuffer(*target);
        else
            gl.context().setBackFrameBuffer();
        graphics.setViewport(0, 0, kRenderWidth, kRenderHeight);
        graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        graphics.clear(1);
        flow.render(graphics);
        Image image = target ? zztest::gl::readBack(0, 0, kRenderWidth, kRenderHeight)
                             : zztest::gl::readBack(gl.context());
        gl.context().setBackFrameBuffer();
        graphics.unlock();
        return image;
    }

    HeadlessContext gl{kRenderWidth, kRenderHeight};
    int hudWord = userProfile.tableHudLayout();
};

TEST_F(TableRenderGlTest, TheSampleTableFromItsCameraAndTheExtraPasses)
{
    // Frame buffers for reflections and picture-in-picture; reflections are
    // supported while the table loads (every node but the drain is mirrored).
    Qv::FrameBuffer* reflection = gl.context().addFrameBuffer({128, 64, 0, Qv::RGBA8, 0});
    Qv::FrameBuffer* pip = gl.context().addFrameBuffer({96, 64, 0, Qv::RGBA8, 0});
    for (Qv::FrameBuffer* buffer : {reflection, pip}) {
        gl.context().setFrameBuffer(*buffer);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    displayManager.m_ReflectionsSupported = true;
    displayManager.m_ReflectionFrameBuffer = reflection;
    displayManager.m_ReflectionTexture = &reflection->m_colorTexture;
    // Picture-in-picture mode 2 in the HUD layout.
    userProfile.setTableHudLayout(0x6010);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &gl.context(), "drain");
        ASSERT_NE(sample.flow(), nullptr);
        PlayTable& table = *sample.flow()->getHost()->GetPlayTable();
        // The host snapped to the fixed camera "camera"; the rules' camera
        // manager then chose its first ball camera, whose two ends are that
        // same "camera".
        EXPECT_EQ(table.m_cameraMode, 2);
        ASSERT_NE(table.m_fixedCamera, nullptr);
        EXPECT_EQ(std::string(table.m_fixedCamera->getName().view().chars(), 6), "camera");
        ASSERT_NE(table.m_startCamera, nullptr);
        EXPECT_EQ(table.m_startCamera, table.m_endCamera);
        EXPECT_EQ(table.m_startCamera, table.m_fixedCamera);

        // The plain frame: no reflection, no picture-in-picture.
        displayManager.m_ReflectionsSupported = false;
        EXPECT_FALSE(table.wouldRenderPip());
        const Image plain = frame(*sample.flow());
        EXPECT_TRUE(zztest::gl::matchesReference(plain, "sample_table_scene", {12, 0.02}));
        EXPECT_GT(drawnPixels(plain), kRenderWidth * kRenderHeight / 8);

        // Both extra passes.
        displayManager.m_ReflectionsSupported = true;
        displayManager.m_PipFrameBuffer = pip;
        table.setPipCamera(Qv::PureString("camera"));
        EXPECT_TRUE(table.wouldRenderPip());
        const Image both = frame(*sample.flow());
        EXPECT_GT(drawnPixels(both), kRenderWidth * kRenderHeight / 8);
        EXPECT_TRUE(zztest::gl::imagesMatch(both, plain, {24, 0.05}));

        // The frame asked for in a frame buffer ends there.
        Qv::FrameBuffer* scene = gl.context().addFrameBuffer({kRenderWidth, kRenderHeight, 0, Qv::RGBA8, 0});
        EXPECT_TRUE(zztest::gl::imagesMatch(frame(*sample.flow(), scene), both, {24, 0.05}));
        gl.context().removeFrameBuffer(*scene);

        gl.context().setFrameBuffer(*pip);
        EXPECT_GT(drawnPixels(zztest::gl::readBack(0, 0, 96, 64)), 96 * 64 / 8);
        gl.context().setFrameBuffer(*reflection);
        EXPECT_GT(drawnPixels(zztest::gl::readBack(0, 0, 128, 64)), 0);
        gl.context().setBackFrameBuffer();

        // Stereo draws the view alone (its eyes apart), with no
        // picture-in-picture.
        displayManager.m_StereoEnabled = true;
        displayManager.m_StereoFactor = 1.0f;
        EXPECT_FALSE(table.wouldRenderPip());
        const Image stereo = frame(*sample.flow());
        EXPECT_GT(drawnPixels(stereo), kRenderWidth * kRenderHeight / 8);
        EXPECT_FALSE(zztest::gl::imagesMatch(stereo, plain, {24, 0.05}));
        displayManager.m_StereoEnabled = false;

        // A floating score a quarter of a metre in front of the camera
        // shows its glyphs in the middle of the view.
        displayManager.m_ReflectionsSupported = false;
        table.setPipOff();
        const Image before = frame(*sample.flow());
        const Qv::Matrix_float& view = table.m_camera.getWorldMatrix();
        Qv::Matrix_float at = Qv::Matrix_float::identity;
        at.setTranslation(Qv::Point3_float(view.m[12] - 0.25f * view.m[8], view.m[13] - 0.25f * view.m[9],
                                           view.m[14] - 0.25f * view.m[10]));
        table.addScore3d(Qv::PureString("1,000"), false, at);
        const Image scored = frame(*sample.flow());
        // The glyphs' yellow (1, 0.9, 0.3).
        auto glyphPixels = [](const Image& image) {
            int n = 0;
            for (int y = kRenderHeight / 4; y < kRenderHeight * 3 / 4; ++y)
                for (int x = kRenderWidth / 4; x < kRenderWidth * 3 / 4; ++x) {
                    const std::uint8_t* p = image.at(x, y);
                    n += p[0] > 240 && p[1] > 210 && p[1] < 245 && p[2] > 60 && p[2] < 95;
                }
            return n;
        };
        EXPECT_GT(glyphPixels(scored), glyphPixels(before) + 20)
            << glyphPixels(scored) << " " << glyphPixels(before);
    }
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    gl.context().removeFrameBuffer(*pip);
    gl.context().removeFrameBuffer(*reflection);
}

} // namespace
