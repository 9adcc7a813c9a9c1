// The graphics context on a headless Mesa context: extension flags, the
// render-state cache, the quad index buffer, clearing, presenting and
// giving everything back at engine shutdown.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "_linux/display/eaglview.h"
#include "render/display.h"
#include "render/graphicscontext.h"
#include "scene/materialrepository.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"

namespace {

using Qv::GraphicsContext;
using zztest::gl::glCallCounts;
using zztest::gl::HeadlessContext;
using zztest::gl::resetGlCallCounts;

// The context is opened without a size here, and the 64 checked below is the helper's default
// width.
TEST(GraphicsContextGlTest, MesaHasMapBufferAndAnisotropy)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GraphicsContext& context = gl.context();
    EXPECT_TRUE(context.hasMapBuffer());
    EXPECT_TRUE(context.hasAnisotropicFilter());
    // With buffer mapping no staging buffer is held.
    EXPECT_EQ(context.m_stagingStart, nullptr);
    EXPECT_EQ(context.m_stagingSize, 0);
    // The view's surface has the display's size, and rows unpack tightly.
    EXPECT_EQ(gl.display().getWidth(), 64);
    EXPECT_EQ(context.getView()->getPixelWidth(), 64);
    GLint alignment = 0;
    // OpenGL starts with an alignment of 4, so a 1 here shows that the context set it. With 4,
    // rows whose byte length is no multiple of 4 would be read with padding.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The surface's size goes to the engine log at info level; standard output,
// which carries a program's results, stays empty.
TEST(GraphicsContextGlTest, TheSurfaceSizeIsLoggedNotPrinted)
{
    // The capture has to be in place before the context opens, since the size is logged while it
    // does.
    zztest::LogCapture log(Qv::log_qv);
    testing::internal::CaptureStdout();
    // Kept outside the block, because the context is gone by the time the result is checked.
    bool opened = false;
    {
        HeadlessContext gl{96, 48};
        opened = gl.ok();
    }
    // The output capture ends before the first assertion that can leave the test; otherwise it
    // would stay on for the tests after it. The context has closed by now, so anything printed
    // while closing is covered too.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(log.countContaining("display surface: "), 1);
    EXPECT_EQ(log.countContaining("96 x 48 pixels"), 1);
}

TEST(GraphicsContextGlTest, CachedStatesStartAtTheirDefaultsAndReachOpenGl)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    // A reference to the context's own cache, read here before any test step has changed a state.
    const GraphicsContext::CachedStates& s = gl.context().getCachedStates();
    EXPECT_FALSE(s.cullFace);
    EXPECT_EQ(s.cullFaceMode, GLenum(GL_BACK));
    EXPECT_FALSE(s.depthTest);
    EXPECT_FALSE(s.depthWrite);
    EXPECT_FALSE(s.blend);
    // The source factor is in the upper 16 bits and the destination factor in the lower: GL_ONE is
    // 1 and GL_ZERO is 0, which gives 0x00010000.
    EXPECT_EQ(s.blendFunc, 0x00010000u);
    EXPECT_EQ(s.vertexAttribArrays, 0u);
    EXPECT_EQ(s.program, 0u);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // OpenGL itself starts with depth writes on, so the context must have sent its own default for
    // cache and OpenGL to agree.
    EXPECT_EQ(depthWrite, GL_FALSE);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ZERO);

    // A full synchronisation sends every cached state: three enables or
    // disables, the face, the depth mask, the blend function and sixteen
    // attribute arrays.
    resetGlCallCounts();
    gl.context().syncCachedStates();
    const zztest::gl::GlCallCounts c = glCallCounts();
    // Whether a state is sent as an enable or a disable depends on its cached value, so only the
    // sum is fixed.
    EXPECT_EQ(c.enable + c.disable, 3);
    EXPECT_EQ(c.cullFace, 1);
    EXPECT_EQ(c.depthMask, 1);
    EXPECT_EQ(c.blendFunc, 1);
    EXPECT_EQ(c.enableVertexAttribArray + c.disableVertexAttribArray, 16);
    // The program is the one cached state that the synchronisation leaves out.
    EXPECT_EQ(c.useProgram, 0);
}

TEST(GraphicsContextGlTest, UnchangedCachedStatesIssueNoOpenGlCall)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GraphicsContext& context = gl.context();

    struct Step {
        const char* what;
        std::function<void()> run;
        int calls;
    };
    // The steps run in order on one context, so each count depends on what the steps before it
    // left. Back faces cost only the enable, as GL_BACK is already the cached face; front faces
    // then cost only the face. Turning culling off keeps the face, so asking for front faces again
    // costs one enable. Going from attributes 0x5 to 0xC changes bits 0 and 3 and leaves bit 2
    // alone: two calls.
    const Step steps[] = {
        {"cull back faces", [&] { context.setFaceCulling_(Qv::FaceCulling_Back); }, 1},
        {"cull back faces again", [&] { context.setFaceCulling_(Qv::FaceCulling_Back); }, 0},
        {"cull front faces", [&] { context.setFaceCulling_(Qv::FaceCulling_Front); }, 1},
        {"an unknown mode", [&] { context.setFaceCulling_(Qv::FaceCulling(7)); }, 0},
        {"no culling", [&] { context.setFaceCulling_(Qv::FaceCulling_None); }, 1},
        {"no culling again", [&] { context.setFaceCulling_(Qv::FaceCulling_None); }, 0},
        {"cull front faces while the mode is kept", [&] { context.setFaceCulling_(Qv::FaceCulling_Front); }, 1},
        {"attributes 0 and 2", [&] { context.setVertexAttribArrayEnable(0x5); }, 2},
        {"the same attributes", [&] { context.setVertexAttribArrayEnable(0x5); }, 0},
        {"attributes 2 and 3", [&] { context.setVertexAttribArrayEnable(0xC); }, 2},
        {"depth test", [&] { context.setDepthTestEnable(true); }, 1},
        {"depth test again", [&] { context.setDepthTestEnable(true); }, 0},
        {"depth writes off as they are", [&] { context.setDepthWriteEnable(false); }, 0},
        {"blending", [&] { context.setBlendEnable(true); }, 1},
        {"the blend function as it is", [&] { context.setBlendFunc(GL_ONE, GL_ZERO); }, 0},
        {"another blend function", [&] { context.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, 1},
        {"program 0 as it is", [&] { context.useProgram(0); }, 0},
    };
    for (const Step& step : steps) {
        resetGlCallCounts();
        step.run();
        // The label names the step, since a count that is off in one step can come from the state
        // left by an earlier one.
        EXPECT_EQ(glCallCounts().total(), step.calls) << step.what;
    }
    // OpenGL holds what the cache says.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    GLint enabled = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // The change from 0x5 to 0xC must have switched attribute 0 off as well as attribute 3 on.
    EXPECT_EQ(enabled, 0);
    glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(context.getCachedStates().vertexAttribArrays, 0xCu);
    EXPECT_EQ(context.getCachedStates().blendFunc, (Qv::u32(GL_SRC_ALPHA) << 16) | GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicsContextGlTest, QuadIndexBufferHoldsEveryQuad)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    const GLuint buffer = gl.context().getQuadIndexBuffer();
    ASSERT_NE(buffer, 0u);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 196608 bytes are 98304 indices of two bytes. At six indices a quad that is 16384 quads, and
    // at four corners each 65536 vertices, as many as a 16-bit index can reach.
    EXPECT_EQ(size, 196608);
    // Mesa gives an ES 3 context, whose buffers can be read back.
    const void* mapped = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, size, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::vector<Qv::u16> expected(GraphicsContext::quadIndexCount);
    GraphicsContext::fillQuadIndices(expected.data(), GraphicsContext::quadCount);
    // The comparison runs over the buffer's size in bytes, so the expected array has to hold at
    // least as many indices as the buffer, 98304.
    EXPECT_EQ(std::memcmp(mapped, expected.data(), size_t(size)), 0);
    // The buffer has to be unmapped while it is still bound, because the call names the target and
    // not the buffer.
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

TEST(GraphicsContextGlTest, ClearReadsBackAndSwapLeavesNoError)
{
    HeadlessContext gl(48, 32);
    ASSERT_TRUE(gl.ok());
    GraphicsContext& context = gl.context();
    context.setBackFrameBuffer();
    // Four bands of colour by scissored clears.
    glEnable(GL_SCISSOR_TEST);
    const GLfloat colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // glClear obeys the scissor box, so each pass fills one band: four bands of 12 pixels cover
    // the width of 48.
    for (int i = 0; i < 4; ++i) {
        glScissor(12 * i, 0, 12, 32);
        glClearColor(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The scissor test and box are set past the context, which does not cache them, so the test
    // puts them back itself.
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, 48, 32);
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(context), "context_clear_bands"));

    context.swap();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The colour stays readable after a headless present.
    const zztest::gl::Image after = zztest::gl::readBack(context);
    // The fourth band covers x from 36 to 47, so x = 40 is white.
    EXPECT_EQ(after.pixelText(40, 5), "(255, 255, 255, 255)");
}

TEST(GraphicsContextGlTest, LinearSamplingIsSetOnTheTextureAndTheBindingStays)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GraphicsContext& context = gl.context();
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    const Qv::u8 texel[4] = {1, 2, 3, 4};
    // After the loop the second texture is the bound one, which makes the first call below work on
    // a texture that is not bound.
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    // The other texture is the bound one; the call leaves it so.
    context.setTextureLinear(textures[0], true);
    context.setTextureLinear(textures[1], false);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[1]);
    struct Expected {
        GLuint texture;
        GLint wrap;
    } cases[] = {{textures[0], GL_CLAMP_TO_EDGE}, {textures[1], GL_REPEAT}};
    for (const Expected& c : cases) {
        glBindTexture(GL_TEXTURE_2D, c.texture);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        // A new texture starts with a mipmapped minifying filter, so GL_LINEAR here shows that the
        // call set it.
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.wrap);
    }
    // No texture object: nothing happens.
    context.setTextureLinear(0, true);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, textures);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicsContextGlTest, AClientQuadCoversWhatItsCornersSayAndLeavesNoAttributeOn)
{
    HeadlessContext gl(32, 32);
    ASSERT_TRUE(gl.ok());
    GraphicsContext& context = gl.context();
    context.setBackFrameBuffer();
    // The texture coordinate is the colour's red and green.
    const char* vertex = "attribute vec2 p; attribute vec2 t; varying vec2 v;\n"
                         "void main() { v = t; gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fragment = "precision mediump float; varying vec2 v;\n"
                           "void main() { gl_FragColor = vec4(v, 1.0, 1.0); }\n";
    // The sources end in a null, so no length is passed. The compile status is not read here: a
    // shader that fails to compile also fails the link, which is checked.
    auto compile = [](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // The program has to follow the quad's layout: position at attribute 0, texture coordinate at
    // attribute 2. Locations count only when bound before the link.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 2, "t");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // This goes past the context's cache, which still says program 0. The glUseProgram(0) after
    // the draw makes that true again; without it a later useProgram(0) would be skipped while this
    // program stayed current.
    glUseProgram(program);
    // Depth test, blending and culling could each drop or change the quad's pixels, so all three
    // are switched off and the result depends on the corners alone.
    context.setDepthTestEnable(false);
    context.setBlendEnable(false);
    context.setFaceCulling_(Qv::FaceCulling_None);
    // The right half of the screen, texture coordinate (1, 0) everywhere.
    static const float corners[16] = {0, -1, 1, 0, 1, -1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0};
    context.drawClientQuad(corners);
    glUseProgram(0);
    const zztest::gl::Image image = zztest::gl::readBack(context);
    // The shader writes (1, 0, 1, 1) inside the quad. x = 24 lies in the right half; x = 8 lies in
    // the left and keeps the clear colour.
    EXPECT_EQ(image.pixelText(24, 16), "(255, 0, 255, 255)");
    EXPECT_EQ(image.pixelText(8, 16), "(0, 0, 0, 255)");
    EXPECT_EQ(context.getCachedStates().vertexAttribArrays, 0u);
    for (GLuint attribute : {0u, 2u}) {
        // Starts at 1, so a query that wrote nothing would fail the check.
        GLint enabled = 1;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << attribute;
    }
    // A shader still attached to a program is only marked for deletion and goes when the program
    // does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicsContextGlTest, NodesFollowTheSurfaceSlots)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    // The free slots other surfaces gave back first, then three new ones
    // (the repository keeps the addresses of the slot fields: a list does
    // not move them).
    std::list<Qv::s32> slots;
    // The slot has to be in the list before it is added, because the repository takes the field
    // itself and keeps its address.
    auto take = [&slots] {
        slots.emplace_back();
        Qv::simpleMeshSurfaceRepository.add(slots.back());
    };
    // While there are free slots, an addition reuses one. They are used up first so that the three
    // after them really raise the item count above the context's nodes.
    while (Qv::simpleMeshSurfaceRepository.getFirstFree() != -1)
        take();
    for (int i = 0; i < 3; ++i)
        take();
    GraphicsContext& context = gl.context();
    // Adding surfaces does not touch the context's nodes; they catch up only in updateManagers.
    EXPECT_LT(context.getNodes().getCount(), Qv::simpleMeshSurfaceRepository.getItemCount());
    context.updateManagers();
    ASSERT_EQ(context.getNodes().getCount(), Qv::simpleMeshSurfaceRepository.getItemCount());
    // The last slot is new, so its node has to start with all its words at zero.
    for (Qv::u32 w : context.getNodes()[slots.back()].words)
        EXPECT_EQ(w, 0u);
    // The slots go back while the list still exists, since the repository holds the addresses of
    // its fields.
    for (Qv::s32 s : slots)
        Qv::simpleMeshSurfaceRepository.remove(s);
    // The context is on the repository's list while it lives.
    EXPECT_EQ(Qv::simpleMeshSurfaceRepository.getLastContext(), &context);
}

// Walks the repository's linked list and compares addresses only. It never reads through the
// manager it is given, so it can also be asked about one the context has already let go.
bool registeredWithTheMaterialRepository(const Qv::MaterialManager* manager)
{
    for (const Qv::MaterialManager* m = Qv::materialRepository.getFirstManager(); m; m = m->m_next)
        if (m == manager)
            return true;
    return false;
}

TEST(GraphicsContextGlTest, EngineShutdownReleasesTheContext)
{
    // Held by pointer so that the context can be destroyed in the middle of the test and the
    // global lists checked afterwards.
    auto gl = std::make_unique<HeadlessContext>();
    ASSERT_TRUE(gl->ok());
    GraphicsContext& context = gl->context();
    // The context's material manager covers every material of the repository.
    Qv::MaterialManager* materials = context.getMaterialManager();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(&materials->getContext(), &context);
    EXPECT_EQ(materials->getNMaterials(), Qv::materialRepository.getCount());
    EXPECT_TRUE(registeredWithTheMaterialRepository(materials));
    // The list's head is this context, which registers itself when it opens.
    EXPECT_EQ(Qv::GraphicsDevice::m_graphicsDevices, &context);
    EXPECT_TRUE(context.m_active);
    ASSERT_NE(Qv::eaglTouches, nullptr);
    // What engine shutdown does with every active device.
    context.release();
    EXPECT_FALSE(context.m_active);
    EXPECT_EQ(context.getView(), nullptr);
    EXPECT_EQ(context.getQuadIndexBuffer(), 0u);
    EXPECT_EQ(Qv::eaglTouches, nullptr);
    EXPECT_EQ(context.getMaterialManager(), nullptr);
    // From release() on, the old pointer serves only as an address to look for; the material
    // manager must have left the repository's list.
    EXPECT_FALSE(registeredWithTheMaterialRepository(materials));
    // A second release has to do no harm, and so does the destruction after it, since engine
    // shutdown can come before the context's owner lets go of it.
    context.release();
    // This ends the context, so the reference to it must not be used from here on; the last checks
    // read only the global lists.
    gl.reset();
    EXPECT_EQ(Qv::GraphicsDevice::m_graphicsDevices, nullptr);
    EXPECT_EQ(Qv::simpleMeshSurfaceRepository.getFirstContext(), nullptr);
}

} // namespace
