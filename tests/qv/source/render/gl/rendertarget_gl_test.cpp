// Frame buffers, render-target filters and the glow post effect on a
// headless Mesa context: attachments by format, binding, resizing and giving
// back frame buffers; the glow's frame-buffer and filter tables per down
// scale, its configuration (what rebuilds, clamping, type 1), the blur
// weights, what each filter computes, and a bright square's halo against its
// reference image.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "_linux/display/displayglow.h"
#include "base/config.h"
#include "render/bitmaprepository.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/posteffect.h"
#include "render/rendertargetfilter.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"

namespace {

using Qv::FrameBuffer;
using Qv::FrameBufferConfig;
using Qv::PostEffect_Glow;
using Qv::RenderTargetFilter;
using zztest::gl::HeadlessContext;
using zztest::gl::Image;

// A headless context of the size with its front end, locked, and the
// frame buffers made through it (given back at the end).
struct Drawing {
    Drawing(int width, int height) : gl(width, height), graphics(gl.context()) { graphics.lock(); }
    ~Drawing()
    {
        for (FrameBuffer* fb : targets)
            context().removeFrameBuffer(*fb);
    }
    Qv::GraphicsContext& context() { return gl.context(); }
    // An RGBA8 frame buffer of the size, bound and filled with the grey.
    FrameBuffer& target(int width, int height, float grey = 0.0f, int depthFormat = -1);

    HeadlessContext gl;
    Qv::Graphics graphics;
    std::vector<FrameBuffer*> targets;
};

GLint attachment(GLenum point, GLenum what)
{
    GLint value = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, what, &value);
    return value;
}

GLint boundFrameBuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
}

// Fills the rectangle (OpenGL's coordinates) of the bound target with a colour.
void fill(int x, int y, int w, int h, float r, float g, float b)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

FrameBuffer& Drawing::target(int width, int height, float grey, int depthFormat)
{
    FrameBuffer* fb = context().addFrameBuffer({width, height, 0, Qv::RGBA8, depthFormat});
    targets.push_back(fb);
    context().setFrameBuffer(*fb);
    fill(0, 0, width, height, grey, grey, grey);
    return *fb;
}

Qv::Config configOf(const std::string& text)
{
    Qv::Config config;
    Qv::TextFileMessages messages;
    EXPECT_TRUE(config.load(Qv::PureString(text.c_str(), Qv::s32(text.size())), messages));
    return config;
}

// The recorded value of a float uniform of a filter (empty when unset).
std::vector<float> uniform(RenderTargetFilter& f, const char* name)
{
    const GLint location = glGetUniformLocation(f.m_program.m_program, name);
    for (Qv::s32 i = 0; i < f.m_program.m_floatCount; ++i)
        if (f.m_program.m_floats[i].location == location)
            return std::vector<float>(f.m_program.m_floats[i].values,
                                      f.m_program.m_floats[i].values + f.m_program.m_floats[i].count);
    return {};
}

// ---------------------------------------------------------------- frame buffers

TEST(FrameBufferGlTest, FormatsChooseTheAttachments)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Qv::GraphicsContext& context = gl.context();

    // Neither format: a framebuffer object without attachments.
    FrameBuffer* bare = context.addFrameBuffer({16, 8, 0, -1, -1});
    EXPECT_EQ(bare->m_context, &context);
    EXPECT_TRUE(glIsFramebuffer(bare->m_frameBuffer));
    EXPECT_EQ(boundFrameBuffer(), GLint(bare->m_frameBuffer)) << "the new framebuffer stays bound";
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_FALSE(bare->hasColor());
    EXPECT_FALSE(bare->hasDepth());
    EXPECT_EQ(bare->m_colorTexture.getTextureObject(context), 0u);
    EXPECT_EQ(bare->getDepthRenderBuffer(), 0u);

    // Colour RGBA8 and a depth buffer (any format but -1 asks for one).
    FrameBuffer* full = context.addFrameBuffer({32, 16, 0, Qv::RGBA8, 89});
    const GLuint colour = full->m_colorTexture.getTextureObject(context);
    ASSERT_NE(colour, 0u);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GLint(colour));
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_RENDERBUFFER);
    const GLuint depth = full->getDepthRenderBuffer();
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GLint(depth));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint value = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_DEPTH_COMPONENT16);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &value);
    EXPECT_EQ(value, 32);
    // The colour texture samples nearest and clamps; the depth descriptor
    // records the shape and the asked format.
    glBindTexture(GL_TEXTURE_2D, colour);
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
        EXPECT_EQ(value, GL_NEAREST);
    }
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(full->m_colorTexture.m_width, 32);
    EXPECT_EQ(full->m_colorTexture.m_mipCount, 1);
    EXPECT_EQ(full->m_colorTexture.m_format, Qv::RGBA8);
    EXPECT_EQ(full->m_depthTexture.m_height, 16);
    EXPECT_EQ(full->m_depthTexture.m_format, 89);

    // Both textures hold slots of the repository while the frame buffer lives.
    const Qv::s32 colourSlot = full->m_colorTexture.m_slot;
    const Qv::s32 depthSlot = full->m_depthTexture.m_slot;
    EXPECT_EQ(Qv::bitmapRepository.texture(colourSlot), &full->m_colorTexture);
    EXPECT_EQ(Qv::bitmapRepository.texture(depthSlot), &full->m_depthTexture);
    const GLuint fbo = full->m_frameBuffer;
    context.removeFrameBuffer(*full);
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_FALSE(glIsRenderbuffer(depth));
    EXPECT_EQ(Qv::bitmapRepository.texture(colourSlot), nullptr);
    EXPECT_EQ(Qv::bitmapRepository.texture(depthSlot), nullptr);
    context.removeFrameBuffer(*bare);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameBufferGlTest, ResizeKeepsFormatsAndContext)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Qv::GraphicsContext& context = gl.context();
    struct Case {
        Qv::s32 colour, depth;
    };
    for (const Case c : {Case{Qv::RGBA8, 89}, Case{Qv::RGBA8, -1}, Case{-1, 89}, Case{Qv::RGBA4444, -1}}) {
        FrameBuffer* fb = context.addFrameBuffer({16, 16, 0, c.colour, c.depth});
        const GLuint oldFbo = fb->m_frameBuffer;
        const GLuint oldDepth = fb->getDepthRenderBuffer();
        fb->resize(40, 24);
        EXPECT_EQ(fb->m_context, &context);
        EXPECT_EQ(fb->m_width, 40);
        EXPECT_EQ(fb->m_height, 24);
        EXPECT_EQ(fb->m_colorTexture.m_format, c.colour);
        EXPECT_EQ(fb->m_depthTexture.m_format, c.depth);
        EXPECT_FALSE(glIsFramebuffer(oldFbo) && oldFbo != fb->m_frameBuffer);
        if (oldDepth) {
            EXPECT_FALSE(glIsRenderbuffer(oldDepth) && oldDepth != fb->getDepthRenderBuffer());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fb->m_frameBuffer);
        EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  c.colour == -1 ? GL_NONE : GL_TEXTURE);
        EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  c.depth == -1 ? GL_NONE : GL_RENDERBUFFER);
        if (c.colour != -1) {
            EXPECT_EQ(fb->m_colorTexture.m_width, 40);
            EXPECT_EQ(fb->m_colorTexture.m_height, 24);
            EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        }
        if (c.depth != -1) {
            GLint width = 0;
            glBindRenderbuffer(GL_RENDERBUFFER, fb->getDepthRenderBuffer());
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            EXPECT_EQ(width, 40);
        }
        context.removeFrameBuffer(*fb);
    }
    // A frame buffer that was never initialised ignores resize.
    FrameBuffer idle;
    idle.resize(8, 8);
    EXPECT_EQ(idle.m_context, nullptr);
    EXPECT_EQ(idle.m_width, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameBufferGlTest, SetFrameBufferBindsAndViewportsCountFromItsTop)
{
    Drawing d(64, 64);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* fb = context.addFrameBuffer({32, 16, 0, Qv::RGBA8, -1});
    context.setBackFrameBuffer();
    context.setFrameBuffer(*fb);
    EXPECT_EQ(context.getCurrentFrameBuffer(), fb);
    EXPECT_EQ(context.getRenderTargetHeight(), 16);
    EXPECT_EQ(boundFrameBuffer(), GLint(fb->m_frameBuffer));
    // The viewport's y counts from the frame buffer's top edge.
    graphics.setViewport(0, 4, 32, 8);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 16 - 4 - 8);
    context.setBackFrameBuffer();
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    // Giving back the current frame buffer leaves no current one behind.
    context.setFrameBuffer(*fb);
    context.removeFrameBuffer(*fb);
    EXPECT_EQ(context.getCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(context.getRenderTargetHeight(), 64);
}

TEST(FrameBufferGlTest, FilterSamplesWhatWasDrawnIntoAFrameBuffer)
{
    Drawing d(64, 64);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* scene = &d.target(32, 32, 0.0f, 89);
    // Left half red, right half green, a blue square at the bottom left.
    fill(0, 0, 16, 32, 1.0f, 0.0f, 0.0f);
    fill(16, 0, 16, 32, 0.0f, 1.0f, 0.0f);
    fill(0, 0, 8, 8, 0.0f, 0.0f, 1.0f);

    Qv::RenderTargetFilters filters;
    filters.initialize(context);
    Qv::RenderTargetFilter& copy = Qv::addNone(filters);
    copy.setTexture("TextureSampler", scene->m_colorTexture);
    context.setBackFrameBuffer();
    graphics.setViewport(0, 0, 64, 64);
    graphics.setClearColor({0, 0, 0, 255});
    graphics.clear(1);
    // Only the right half of the view: the right half of the image.
    copy.filter(graphics, 0.5f, 0.0f, 0.5f, 1.0f);
    const zztest::gl::Image image = zztest::gl::readBack(context);
    EXPECT_EQ(image.pixelText(10, 32), "(0, 0, 0, 255)");
    // x 40 of the view reads texture coordinate 0.625: green (not 0.25, red).
    EXPECT_EQ(image.pixelText(40, 32), "(0, 255, 0, 255)");
    EXPECT_EQ(image.pixelText(60, 32), "(0, 255, 0, 255)");
    // The whole view: the blue square lands at the bottom left (top row first).
    copy.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
    const zztest::gl::Image whole = zztest::gl::readBack(context);
    EXPECT_EQ(whole.pixelText(4, 60), "(0, 0, 255, 255)");
    EXPECT_EQ(whole.pixelText(4, 4), "(255, 0, 0, 255)");
    EXPECT_EQ(whole.pixelText(60, 4), "(0, 255, 0, 255)");
    // The filter leaves depth test, blending and culling off, no arrays on.
    const Qv::GraphicsContext::CachedStates& states = context.getCachedStates();
    EXPECT_FALSE(states.depthTest);
    EXPECT_FALSE(states.blend);
    EXPECT_FALSE(states.cullFace);
    EXPECT_EQ(states.vertexAttribArrays, 0u);
    filters.destroy();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------- the glow's tables

std::string sizeOf(const FrameBuffer* fb)
{
    return fb ? std::to_string(fb->m_width) + "x" + std::to_string(fb->m_height) : "null";
}

TEST(GlowGlTest, DownScaleChoosesFrameBuffersAndTheDownScaleFilter)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    struct Case {
        int downScale;
        PostEffect_Glow::OwnSource own;
        std::vector<std::string> sizes; // frame-buffer slots in order
        bool emptyDownScale;
        int downScaleTarget;
    };
    const Case cases[] = {
        // Down scale 1: no down-scale filter; the threshold reads the source.
        {1, PostEffect_Glow::OwnSource_None, {"null", "64x32", "64x32"}, true, 0},
        // 2: one bilinear copy into the half-size target, no chain.
        {2, PostEffect_Glow::OwnSource_None, {"null", "32x16", "32x16"}, false, 1},
        // 8: chain buffers of 1/2 and 1/4, then the copy into the 1/8 target.
        {8, PostEffect_Glow::OwnSource_None, {"null", "8x4", "8x4", "32x16", "16x8"}, false, 1},
        // 3: one chain buffer; the own source is a full-size frame buffer.
        {3, PostEffect_Glow::OwnSource_FrameBuffer, {"64x32", "21x10", "21x10", "32x16"}, false, 1},
        // 256 (the largest): seven chain buffers fill the ten slots.
        {256, PostEffect_Glow::OwnSource_FrameBuffer,
         {"64x32", "0x0", "0x0", "32x16", "16x8", "8x4", "4x2", "2x1", "1x0", "0x0"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("down scale " + std::to_string(c.downScale));
        PostEffect_Glow glow;
        if (c.downScale == 256) {
            // Zero-sized targets are incomplete: only the tables count here.
            zztest::LogCapture quiet(Qv::log_qv);
            glow.initialize(gl.context(), 64, 32, c.downScale, PostEffect_Glow::Type_Add, c.own);
        } else {
            glow.initialize(gl.context(), 64, 32, c.downScale, PostEffect_Glow::Type_Add, c.own);
        }
        ASSERT_EQ(glow.getFrameBufferCount(), int(c.sizes.size()));
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(sizeOf(glow.frameBuffer(int(i))), c.sizes[i]) << "slot " << i;
        EXPECT_EQ(glow.m_downScaleTarget, c.downScaleTarget);
        EXPECT_EQ(glow.m_thresholdTarget, 2);
        EXPECT_EQ(glow.m_horizontalBlurTarget, 1);
        EXPECT_EQ(glow.m_glowTarget, 2);
        EXPECT_EQ(glow.m_effectiveDownScale, c.downScale);
        EXPECT_EQ(glow.getCount(), 6);
        EXPECT_EQ(glow.filter(0).isEmpty(), c.emptyDownScale);
        for (int f = 1; f < 6; ++f)
            EXPECT_FALSE(glow.filter(f).isEmpty()) << "filter " << f;
        if (c.own == PostEffect_Glow::OwnSource_FrameBuffer) {
            EXPECT_TRUE(glow.frameBuffer(0)->hasDepth());
        }
        // The blur steps one texel of the down-scaled image.
        EXPECT_FLOAT_EQ(uniform(glow.filter(2), "delta0")[0], float(c.downScale) / 64.0f);
        EXPECT_FLOAT_EQ(uniform(glow.filter(3), "delta0")[1], float(c.downScale) / 32.0f);
        glow.destroy();
        EXPECT_FALSE(glow.isInitialized());
        EXPECT_EQ(glow.getFrameBufferCount(), 0);
        EXPECT_EQ(glow.getCount(), 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlowGlTest, DepthEdgeTypesLeaveTheSimpleCompositeEmpty)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    for (PostEffect_Glow::Type type : {PostEffect_Glow::Type_DepthEdges, PostEffect_Glow::Type_DepthEdgesPositive}) {
        PostEffect_Glow glow;
        glow.initialize(gl.context(), 32, 32, 4, type, PostEffect_Glow::OwnSource_None);
        EXPECT_FALSE(glow.filter(4).isEmpty());
        EXPECT_TRUE(glow.filter(5).isEmpty());
        EXPECT_GE(glGetUniformLocation(glow.filter(4).m_program.m_program, "DepthTextureSampler"), 0);
    }
}

TEST(GlowGlTest, TypeOutsideZeroToThreeStops)
{
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            PostEffect_Glow glow;
            glow.initialize(gl.context(), 32, 32, 4, PostEffect_Glow::Type(4), PostEffect_Glow::OwnSource_None);
        },
        "type outside 0 to 3");
}

TEST(GlowGlTest, ConfigRebuildsOnlyForTypeAndDownScale)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    PostEffect_Glow glow;
    glow.initialize(gl.context(), 64, 32, 8, PostEffect_Glow::Type_Add, PostEffect_Glow::OwnSource_None);
    // A value recorded on the composite survives as long as nothing rebuilds.
    glow.filter(4).setParameter("parameters", 9.0f, 9.0f, 9.0f, 9.0f);

    glow.setConfig(configOf("glowAmount = 0.7\nglowThreshold = 0.4\nglowBlurRadius = 2.5\ntintRed = 0.5\n"
                            "zThreshold = 0.01\nunknownKey = 3\n"));
    EXPECT_FLOAT_EQ(glow.m_glowAmount, 0.7f);
    EXPECT_FLOAT_EQ(glow.m_glowThreshold, 0.4f);
    EXPECT_FLOAT_EQ(glow.m_glowBlurRadius, 2.5f);
    EXPECT_FLOAT_EQ(glow.m_tintRed, 0.5f);
    EXPECT_FLOAT_EQ(glow.m_zThreshold, 0.01f);
    EXPECT_FLOAT_EQ(glow.m_originalAmount, 1.0f) << "a missing key keeps its value";
    EXPECT_EQ(uniform(glow.filter(4), "parameters").size(), 4u) << "nothing was rebuilt";

    // The same type and down scale again: still nothing rebuilt.
    glow.setConfig(configOf("type = 0\nglowDownScale = 8\n"));
    EXPECT_EQ(uniform(glow.filter(4), "parameters").size(), 4u);

    // A new type rebuilds on the same context with the same size.
    glow.setConfig(configOf("type = 1\n"));
    EXPECT_EQ(glow.m_type, PostEffect_Glow::Type_AddDoubled);
    EXPECT_TRUE(uniform(glow.filter(4), "parameters").empty()) << "the composite is a new one";
    EXPECT_EQ(glow.m_context, &gl.context());
    EXPECT_EQ(glow.m_width, 64);
    EXPECT_EQ(glow.m_height, 32);
    EXPECT_EQ(glow.m_downScale, 8);
    EXPECT_EQ(glow.frameBuffer(0), nullptr) << "the caller still supplies the source";
    EXPECT_EQ(sizeOf(glow.frameBuffer(1)), "8x4");

    // A new down scale rebuilds too; an own source stays an own source.
    PostEffect_Glow own;
    own.initialize(gl.context(), 64, 32, 2, PostEffect_Glow::Type_Add, PostEffect_Glow::OwnSource_FrameBuffer);
    own.setConfig(configOf("glowDownScale = 4\n"));
    EXPECT_EQ(own.m_downScale, 4);
    EXPECT_EQ(sizeOf(own.frameBuffer(0)), "64x32");
    EXPECT_EQ(sizeOf(own.frameBuffer(1)), "16x8");

    // Before initialize, the values are only stored.
    PostEffect_Glow idle;
    idle.setConfig(configOf("type = 2\nglowDownScale = 16\n"));
    EXPECT_EQ(idle.m_type, PostEffect_Glow::Type_DepthEdges);
    EXPECT_EQ(idle.m_downScale, 16);
    EXPECT_FALSE(idle.isInitialized());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlowGlTest, TableValuesOutsideTheirRangeAreLoggedAndKeptSound)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    zztest::LogCapture log(Qv::log_qv);
    PostEffect_Glow glow;
    glow.initialize(gl.context(), 64, 32, 4, PostEffect_Glow::Type_Add, PostEffect_Glow::OwnSource_None);
    struct Case {
        const char* text;
        int downScale;
        PostEffect_Glow::Type type;
        float amount;
        const char* logged;
        int times = 1;
    };
    // Each problem is reported once in the effect's life: the table reads its
    // glow section every frame.
    const Case cases[] = {
        {"glowDownScale = 0\n", 1, PostEffect_Glow::Type_Add, 1.0f, "glowDownScale 0 is taken as 1"},
        {"glowDownScale = -3\n", 1, PostEffect_Glow::Type_Add, 1.0f, "glowDownScale -3 is taken as 1"},
        {"glowDownScale = 1000\n", 256, PostEffect_Glow::Type_Add, 1.0f, "glowDownScale 1000 is taken as 256"},
        {"type = 7\n", 256, PostEffect_Glow::Type_Add, 1.0f, "type 7 is not 0 to 3"},
        {"glowAmount = bright\n", 256, PostEffect_Glow::Type_Add, 1.0f, "glowAmount is not a number"},
        {"glowAmount = [ 1 2 ]\n", 256, PostEffect_Glow::Type_Add, 1.0f, "glowAmount is not a number", 0},
        {"glowDownScale = 2.5\nglowAmount = 2\n", 256, PostEffect_Glow::Type_Add, 2.0f,
         "glowDownScale is not a number"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        glow.setConfig(configOf(c.text));
        EXPECT_EQ(glow.m_downScale, c.downScale) << c.text;
        EXPECT_EQ(glow.m_effectiveDownScale, c.downScale) << c.text;
        EXPECT_EQ(glow.m_type, c.type) << c.text;
        EXPECT_FLOAT_EQ(glow.m_glowAmount, c.amount) << c.text;
        EXPECT_EQ(log.countContaining(c.logged), c.times) << c.text;
    }
    EXPECT_EQ(glow.getFrameBufferCount(), 10);
}

TEST(GlowGlTest, BlurWeightsSumToTheScale)
{
    for (float sigma : {0.5f, 1.0f, 3.0f, 10.0f}) {
        for (float scale : {1.0f, 0.5f, 2.0f}) {
            float w[8];
            Qv::gaussianBlurWeights_s15tap(sigma, scale, w);
            float sum = w[0];
            for (int k = 1; k < 8; ++k) {
                sum += 2.0f * w[k];
                EXPECT_LT(w[k], w[k - 1]) << "sigma " << sigma << ", tap " << k;
                EXPECT_NEAR(w[k] / w[0], std::exp(-float(k * k) / (2.0f * sigma * sigma)), 1e-6f);
            }
            EXPECT_NEAR(sum, scale, 1e-5f) << "sigma " << sigma;
        }
    }
}

TEST(GlowGlTest, TypeOneHalvesTheThresholdAndDoublesTheAmounts)
{
    Drawing d(64, 64);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* scene = &d.target(64, 64);
    struct Case {
        PostEffect_Glow::Type type;
        float originalAmount;
        float threshold;
        int composite;
        std::vector<float> parameters;
    };
    const Case cases[] = {
        {PostEffect_Glow::Type_Add, 1.0f, 0.6f, 5, {0.3f}},
        {PostEffect_Glow::Type_Add, 0.5f, 0.6f, 4, {0.3f, 0.5f, 1.0f / 2.2f, 0.8f}},
        {PostEffect_Glow::Type_AddDoubled, 1.0f, 0.3f, 4, {0.6f, 2.0f, 1.0f / 2.2f, 0.8f}},
    };
    for (const Case& c : cases) {
        PostEffect_Glow glow;
        glow.initialize(context, 64, 64, 4, c.type, PostEffect_Glow::OwnSource_None);
        glow.m_glowThreshold = 0.6f;
        glow.m_glowAmount = 0.3f;
        glow.m_originalAmount = c.originalAmount;
        glow.m_gamma = c.originalAmount == 1.0f && c.type == PostEffect_Glow::Type_Add ? 1.0f : 2.2f;
        glow.m_saturation = glow.m_gamma == 1.0f ? 1.0f : 0.8f;
        glow.calculate(graphics, nullptr, scene->m_colorTexture, nullptr);
        context.setBackFrameBuffer();
        glow.apply(graphics, scene->m_colorTexture, nullptr, 64, 64);
        EXPECT_FLOAT_EQ(uniform(glow.filter(1), "threshold")[0], c.threshold);
        const std::vector<float> p = uniform(glow.filter(c.composite), c.composite == 5 ? "parameter" : "parameters");
        ASSERT_EQ(p.size(), c.parameters.size()) << "type " << c.type;
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_FLOAT_EQ(p[i], c.parameters[i]) << "type " << c.type << ", component " << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A depth-edge glow given neither a camera nor a depth texture sets no NaN
// parameters and outlines nothing: the source comes through.
TEST(GlowGlTest, DepthEdgesWithoutDepthOrCameraOutlineNothing)
{
    Drawing d(64, 64);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    FrameBuffer* scene = &d.target(64, 64);
    context.setFrameBuffer(*scene);
    fill(0, 0, 64, 64, 0.2f, 0.4f, 0.6f);
    fill(16, 16, 16, 16, 0.8f, 0.8f, 0.8f);
    PostEffect_Glow glow;
    glow.initialize(context, 64, 64, 4, PostEffect_Glow::Type_DepthEdges, PostEffect_Glow::OwnSource_None);
    glow.m_glowAmount = 0.0f;
    glow.calculate(d.graphics, nullptr, scene->m_colorTexture, nullptr);
    context.setBackFrameBuffer();
    glow.apply(d.graphics, scene->m_colorTexture, nullptr, 64, 64);
    for (const char* name : {"parameters0", "parameters1", "parameters2", "parameters3"})
        for (float v : uniform(glow.filter(4), name))
            EXPECT_TRUE(std::isfinite(v)) << name;
    const Image image = zztest::gl::readBack(context);
    // Top row first: the square covers rows 32 to 47.
    const struct {
        int x, y;
        std::vector<int> rgb;
    } expected[] = {{4, 4, {51, 102, 153}}, {20, 40, {204, 204, 204}}};
    for (const auto& e : expected)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(image.at(e.x, e.y)[k]), e.rgb[size_t(k)], 2) << image.pixelText(e.x, e.y);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------- what the filters compute

// Draws the filter over a 16 x 16 frame buffer and reads it back.
Image runFilter(Qv::Graphics& graphics, RenderTargetFilter& f, FrameBuffer& target)
{
    graphics.getContext().setFrameBuffer(target);
    graphics.setViewport(0, 0, target.m_width, target.m_height);
    f.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
    return zztest::gl::readBack(0, 0, target.m_width, target.m_height);
}

TEST(RenderTargetFilterGlTest, EveryFilterCompilesAndComputesItsImage)
{
    Drawing d(16, 16);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* target = &d.target(16, 16);
    FrameBuffer* source = &d.target(16, 16);
    // Source: a 1-texel black and white checkerboard on the left half, grey
    // 0.8 on the top right quarter, one white texel at (13, 4) on black below it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2)
                fill(x, y, 1, 1, 1.0f, 1.0f, 1.0f);
    fill(8, 12, 8, 4, 0.8f, 0.8f, 0.8f);
    fill(13, 4, 1, 1, 1.0f, 1.0f, 1.0f);

    Qv::RenderTargetFilters filters;
    filters.initialize(context);
    const float texel = 1.0f / 16.0f;
    RenderTargetFilter& box2 = Qv::addBoxFilter_2x2(filters, 0.5f * texel, 0.5f * texel);
    RenderTargetFilter& box4 = Qv::addBoxFilter_4x4(filters, 0.5f * texel, 0.5f * texel);
    RenderTargetFilter& threshold = filters.add(Qv::filtersource::threshold);
    RenderTargetFilter& blur = Qv::addGaussianBlur_sep15x15(filters);
    RenderTargetFilter& blurV = filters.filter(filters.getCount() - 1);
    RenderTargetFilter& empty = Qv::addEmpty(filters);
    for (RenderTargetFilter* f : {&box2, &box4, &threshold, &blur, &blurV}) {
        f->setTexture("TextureSampler", source->m_colorTexture);
        f->setClampWrap("TextureSampler");
    }
    box2.setLinearFilter("TextureSampler");
    box4.setLinearFilter("TextureSampler");
    EXPECT_EQ(filters.getCount(), 6);
    EXPECT_TRUE(empty.isEmpty());

    // Box filters over the checkerboard: every sample point lies between
    // texel pairs, so each output is grey 0.5 on the left half.
    for (RenderTargetFilter* f : {&box2, &box4}) {
        const Image image = runFilter(graphics, *f, *target);
        for (int x : {1, 3, 4})
            EXPECT_NEAR(image.at(x, 8)[0], 128, 2) << (f == &box2 ? "2x2" : "4x4") << " at x " << x;
    }

    // Threshold 0.5: (0.8 - 0.5) / 0.5 = 0.6, black stays black (clamped).
    threshold.setParameter("threshold", 0.5f);
    Image image = runFilter(graphics, threshold, *target);
    EXPECT_NEAR(image.at(12, 1)[0], 153, 2);
    EXPECT_EQ(image.at(12, 5)[0], 0);

    // The horizontal blur spreads the white texel along its row only,
    // symmetrically, and keeps the row's sum (weights sum to 1).
    Qv::setBlurHorizontalDeltas_s15tap(blur, texel);
    Qv::setGaussianBlurSigma_s15tap(blur, 1.0f, 1.0f);
    image = runFilter(graphics, blur, *target);
    const int row = 16 - 1 - 4;
    EXPECT_GT(image.at(13, row)[0], image.at(14, row)[0]);
    EXPECT_EQ(image.at(12, row)[0], image.at(14, row)[0]);
    EXPECT_GT(image.at(14, row)[0], 0);
    EXPECT_EQ(image.at(13, row - 1)[0], 0);
    int sum = 0;
    for (int x = 10; x < 16; ++x)
        sum += image.at(x, row)[0];
    EXPECT_NEAR(sum, 255, 6) << "a checkerboard texel 6 columns away adds nothing";
    // The vertical pass spreads it along its column.
    Qv::setBlurVerticalDeltas_s15tap(blurV, texel);
    Qv::setGaussianBlurSigma_s15tap(blurV, 1.0f, 1.0f);
    image = runFilter(graphics, blurV, *target);
    EXPECT_GT(image.at(13, row - 1)[0], 0);
    EXPECT_EQ(image.at(12, row)[0], 0);

    // An empty slot draws nothing and takes no settings.
    fill(0, 0, 16, 16, 0.25f, 0.0f, 0.0f);
    empty.setParameter("threshold", 1.0f);
    image = runFilter(graphics, empty, *target);
    EXPECT_NEAR(image.at(5, 5)[0], 64, 1);
    filters.destroy();
    EXPECT_EQ(filters.getCount(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(RenderTargetFilterGlTest, DepthEdgeCompositeOutlinesADepthStep)
{
    Drawing d(16, 16);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* source = &d.target(16, 16, 0.5f);
    // Depth in the red channel: near on the left, far on the right.
    FrameBuffer* depth = &d.target(16, 16);
    fill(0, 0, 8, 16, 0.2f, 0.0f, 0.0f);
    fill(8, 0, 8, 16, 0.9f, 0.0f, 0.0f);

    for (PostEffect_Glow::Type type : {PostEffect_Glow::Type_DepthEdges, PostEffect_Glow::Type_DepthEdgesPositive}) {
        PostEffect_Glow glow;
        glow.initialize(context, 16, 16, 1, type, PostEffect_Glow::OwnSource_None);
        glow.m_glowAmount = 0.0f;
        glow.m_nearDepth = 1.0f;
        glow.m_farDepth = 100.0f;
        glow.m_zThreshold = 0.001f;
        glow.calculate(graphics, nullptr, source->m_colorTexture, &depth->m_colorTexture);
        context.setBackFrameBuffer();
        glow.apply(graphics, source->m_colorTexture, &depth->m_colorTexture, 16, 16);
        const Image image = zztest::gl::readBack(context);
        SCOPED_TRACE("type " + std::to_string(type));
        // Away from the step the source shows unchanged.
        EXPECT_NEAR(image.at(2, 8)[0], 128, 2);
        EXPECT_NEAR(image.at(13, 8)[0], 128, 2);
        // At the step the outline darkens: both sides for type 2; for type
        // 3 only where the Laplacian of the depth is positive (the near side).
        EXPECT_LT(image.at(7, 8)[0], 100);
        if (type == PostEffect_Glow::Type_DepthEdges) {
            EXPECT_LT(image.at(8, 8)[0], 100);
        } else {
            EXPECT_GT(image.at(8, 8)[0], 100) << "only a neighbour's edge darkens the far side";
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------- the glow

TEST(GlowGlTest, BrightSquareOnBlackGlows)
{
    Drawing d(64, 64);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* scene = &d.target(64, 64, 0.0f, 89);
    fill(24, 24, 16, 16, 1.0f, 0.9f, 0.5f);

    PostEffect_Glow glow;
    glow.initialize(context, 64, 64, 4, PostEffect_Glow::Type_Add, PostEffect_Glow::OwnSource_None);
    glow.setConfig(configOf("glowThreshold = 0.25\nglowBlurRadius = 3.0\nglowAmount = 1.5\n"));
    graphics.setViewport(0, 0, 64, 64);
    glow.calculate(graphics, nullptr, scene->m_colorTexture, nullptr);
    EXPECT_EQ(graphics.getViewportWidth(), 64) << "the viewport is restored";
    context.setBackFrameBuffer();
    glow.apply(graphics, scene->m_colorTexture, nullptr, 64, 64);
    const Image image = zztest::gl::readBack(context);
    EXPECT_TRUE(zztest::gl::matchesReference(image, "glow_square"));
    // The square itself keeps its colour (plus glow, saturating red); a
    // halo lies around it and fades; far corners stay black.
    EXPECT_EQ(image.at(32, 32)[0], 255);
    EXPECT_GT(image.at(21, 32)[0], 40);
    EXPECT_GT(image.at(21, 32)[0], image.at(16, 32)[0]);
    EXPECT_EQ(image.pixelText(2, 2), "(0, 0, 0, 255)");
    glow.destroy();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The display draws its scene straight into the view while the glow says
// it would compose the scene unchanged: that holds to the last bit of every
// colour (the alpha made opaque), and every setting that changes the
// picture says otherwise.
TEST(GlowGlTest, ASourceComposedUnchangedIsSaidSoOnlyWhenItIs)
{
    Drawing d(32, 16);
    ASSERT_TRUE(d.gl.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Graphics& graphics = d.graphics;
    FrameBuffer* scene = &d.target(32, 16, 0.0f, 89);
    // Every pixel its own colour, bright ones among them (above any
    // threshold), alpha short of opaque.
    std::vector<std::uint8_t> pixels(32 * 16 * 4);
    for (int i = 0; i < 32 * 16; ++i) {
        pixels[size_t(i) * 4 + 0] = std::uint8_t(i * 7);
        pixels[size_t(i) * 4 + 1] = std::uint8_t(255 - i);
        pixels[size_t(i) * 4 + 2] = std::uint8_t(i * 13 + 5);
        pixels[size_t(i) * 4 + 3] = std::uint8_t(i % 200);
    }
    glBindTexture(GL_TEXTURE_2D, scene->m_colorTexture.getTextureObject(context));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    context.syncCachedStates();

    struct Case {
        const char* settings;
        bool unchanged;
    } const cases[] = {
        {"glowAmount = 0\n", true},
        // Settings the composite of types 0 and 1 does not read.
        {"glowAmount = 0\nglowThreshold = 0.1\nglowBlurRadius = 5\nbrightness = 2\ntintRed = 3\n", true},
        {"glowAmount = 0\ngamma = 2.2\nsaturation = 0\n", true},
        {"glowAmount = 0.3\n", false},
        {"glowAmount = 0\noriginalAmount = 0.5\n", false},
        // Type 1 doubles the source, unless only half of it is taken.
        {"glowAmount = 0\ntype = 1\n", false},
        {"glowAmount = 0\ntype = 1\noriginalAmount = 0.5\n", true},
    };
    for (const Case& c : cases) {
        PostEffect_Glow glow;
        glow.initialize(context, 32, 16, 4, PostEffect_Glow::Type_Add, PostEffect_Glow::OwnSource_None);
        glow.setConfig(configOf(c.settings));
        EXPECT_EQ(glow.composesSourceUnchanged(), c.unchanged) << c.settings;
        graphics.setViewport(0, 0, 32, 16);
        glow.calculate(graphics, nullptr, scene->m_colorTexture, nullptr);
        context.setBackFrameBuffer();
        glow.apply(graphics, scene->m_colorTexture, nullptr, 32, 16);
        const Image image = zztest::gl::readBack(0, 0, 32, 16);
        size_t differing = 0;
        for (int i = 0; i < 32 * 16; ++i) {
            const std::uint8_t* p = &image.rgba[size_t(i) * 4];
            // readBack's rows run top down; the texture's from the bottom.
            const int row = 15 - i / 32, column = i % 32;
            const std::uint8_t* q = &pixels[(size_t(row) * 32 + size_t(column)) * 4];
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                ++differing;
            EXPECT_EQ(p[3], 255) << c.settings;
        }
        if (c.unchanged)
            EXPECT_EQ(differing, 0u) << c.settings;
        else
            EXPECT_GT(differing, 0u) << c.settings;
        glow.destroy();
    }
    PostEffect_Glow notANumber;
    notANumber.m_glowAmount = std::nanf("");
    EXPECT_FALSE(notANumber.composesSourceUnchanged());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

namespace {

// ---------------------------------------------------------------- the display's glow

TEST(DisplayGlowGlTest, SceneFrameBufferComposesThroughTheGlow)
{
    Drawing d(64, 48);
    ASSERT_TRUE(d.gl.ok());
    Qv::DisplayGlow display;
    display.open(d.context(), 64, 48);
    ASSERT_TRUE(display.isOpen());
    EXPECT_EQ(display.glow().m_downScale, 8);
    EXPECT_EQ(display.glow().m_type, PostEffect_Glow::Type_Add);
    EXPECT_FLOAT_EQ(display.glow().m_glowBlurRadius, 3.0f);
    EXPECT_FLOAT_EQ(display.glow().m_glowAmount, 0.0f);
    EXPECT_TRUE(display.scene()->hasDepth());

    // Without a glow amount the scene shows as it is.
    auto frame = [&] {
        display.beginScene(d.graphics);
        EXPECT_EQ(d.context().getCurrentFrameBuffer(), display.scene());
        fill(0, 0, 64, 48, 0.1f, 0.2f, 0.3f);
        fill(24, 16, 16, 16, 1.0f, 1.0f, 1.0f);
        display.compose(d.graphics);
        EXPECT_EQ(d.context().getCurrentFrameBuffer(), nullptr);
        return zztest::gl::readBack(d.context());
    };
    Image image = frame();
    EXPECT_EQ(image.pixelText(20, 24), "(26, 51, 76, 255)");
    EXPECT_EQ(image.pixelText(32, 24), "(255, 255, 255, 255)");

    // A table's section brings the glow out around the bright square,
    // fading with the distance (the blur is wide at a down scale of 8).
    display.setConfig(configOf("glowAmount = 1.0\nglowThreshold = 0.5\n"));
    image = frame();
    EXPECT_GT(image.at(20, 24)[0], 26 + 10);
    EXPECT_GT(image.at(20, 24)[0], image.at(2, 2)[0]);
    EXPECT_GE(image.at(2, 2)[0], 26);

    // The depth-edge types need a depth texture and a camera, which this
    // display has not: refused with one line, the type and the picture kept;
    // the same setting again (as the table gives it each frame) says nothing
    // more.
    {
        zztest::LogCapture log(Qv::log_qv);
        display.setConfig(configOf("type = 2\n"));
        display.setConfig(configOf("type = 2\n"));
        EXPECT_EQ(log.countContaining("glow configuration: type 2 outlines depth"), 1);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_EQ(display.glow().m_type, PostEffect_Glow::Type_Add);
    const Image kept = frame();
    EXPECT_EQ(kept.pixelText(20, 24), image.pixelText(20, 24));

    // A new size keeps the settings.
    display.setConfig(configOf("glowDownScale = 4\n"));
    display.resize(32, 32);
    EXPECT_EQ(display.scene()->m_width, 32);
    EXPECT_EQ(display.glow().m_width, 32);
    EXPECT_EQ(display.glow().m_downScale, 4);
    EXPECT_FLOAT_EQ(display.glow().m_glowAmount, 1.0f);
    EXPECT_EQ(display.glow().frameBuffer(1)->m_width, 8);
    display.close();
    EXPECT_FALSE(display.isOpen());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
