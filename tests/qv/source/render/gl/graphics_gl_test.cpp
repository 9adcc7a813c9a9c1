// The Graphics front end and the GLSL manager on a headless Mesa context:
// shared shaders and programs, cleanup, compile failures, the viewport, the
// clear, mirror-aware culling, cameras, lights, and one drawn triangle
// against its reference image.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/display.h"
#include "render/graphics.h"
#include "render/light.h"
#include "scene/camera.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using Qv::Graphics;
using Qv::GlslManager;
using zztest::gl::HeadlessContext;

// The position goes to gl_Position unchanged, so the tests below give clip coordinates directly
// and no matrix has a part in what they draw.
const char* const vertexSource =
    "attribute vec4 pos;\n"
    "attribute vec4 color;\n"
    "varying lowp vec4 v_color;\n"
    "void main() { gl_Position = pos; v_color = color; }\n";
// GLSL ES gives floats no default precision in a fragment shader, so the varying needs its own
// lowp here; without it the shader would not compile.
const char* const fragmentSource =
    "varying lowp vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

// Passes the length along with the pointer. The callers hand in temporaries, which live only to
// the end of the full expression, so the result has to be used within the same call.
Qv::ConstString text(const std::string& s)
{
    return Qv::ConstString(s.c_str(), Qv::s32(s.size()));
}

// The shader names of a list, in list order.
std::vector<Qv::u32> names(const Qv::DynamicArray<GlslManager::ShaderEntry>& list)
{
    std::vector<Qv::u32> n;
    for (const GlslManager::ShaderEntry& e : list)
        n.push_back(e.name);
    return n;
}

// The same text arrives once as a literal and once from a string at another address, so equal
// names show that the manager compares contents and not pointers.
TEST(GlslManagerGlTest, EqualSourcesShareOneShaderAndPairsOneProgram)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GlslManager& glsl = gl.context().getGlslManager();
    const Qv::u32 vs = glsl.createVertexShader(vertexSource);
    const Qv::u32 again = glsl.createVertexShader(text(vertexSource));
    EXPECT_EQ(again, vs);
    ASSERT_EQ(glsl.getVertexShaders().getCount(), 1);
    // Two creations, one entry: the second call only raised the count from 1 to 2.
    EXPECT_EQ(glsl.getVertexShaders()[0].references, 2);
    // One byte more makes another shader.
    const Qv::u32 other = glsl.createVertexShader(text(std::string(vertexSource) + " "));
    EXPECT_NE(other, vs);
    EXPECT_EQ(glsl.getVertexShaders().getCount(), 2);

    const Qv::u32 fs = glsl.createFragmentShader(fragmentSource);
    const Qv::u32 program = glsl.createProgram(vs, fs);
    // Programs are shared by their pair of shader names. The same pair gives the same program and
    // a second reference; another vertex shader with the same fragment shader gives a new program.
    EXPECT_EQ(glsl.createProgram(vs, fs), program);
    EXPECT_NE(glsl.createProgram(other, fs), program);
    EXPECT_EQ(glsl.getPrograms()[0].references, 2);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Deleting drops references; the OpenGL objects stay until cleanup.
    glsl.deleteProgram(program);
    // Two creations need two deletions: the count goes from 2 to 1 to 0, and only an entry at 0 is
    // taken by the cleanup.
    glsl.deleteProgram(program);
    EXPECT_EQ(glsl.getPrograms()[0].references, 0);
    EXPECT_TRUE(glIsProgram(program));
    glsl.cleanup();
    EXPECT_FALSE(glIsProgram(program));
    // The entry left is the program made from the other vertex shader, which still has its one
    // reference.
    EXPECT_EQ(glsl.getPrograms().getCount(), 1);
}

TEST(GlslManagerGlTest, CleanupRemovesUnreferencedEntriesAnywhereInTheList)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GlslManager& glsl = gl.context().getGlslManager();
    // Six fragment shaders; those at 0, 2, 3 and 5 lose their reference,
    // so cleanup meets them at the start, in the middle (twice in a row,
    // the second moved in from the end) and at the end.
    std::vector<Qv::u32> shaders;
    // The number in each source makes the six texts differ, as in vec4(3.0); equal texts would
    // share one entry and the list would be shorter than six.
    for (int i = 0; i < 6; ++i)
        shaders.push_back(
            glsl.createFragmentShader(text("void main() { gl_FragColor = vec4(" + std::to_string(i) + ".0); }\n")));
    for (int i : {0, 2, 3, 5})
        glsl.deleteFragmentShader(shaders[size_t(i)]);
    glsl.cleanup();
    // The order tells how gaps are closed: the last entry moves into them. From 0 1 2 3 4 5, entry
    // 5 replaces 0 and then 4 replaces 5, giving 4 1 2 3; next 3 replaces 2 and is itself dropped,
    // leaving 4 1. A removal that kept the order would leave 1 4.
    EXPECT_EQ(names(glsl.getFragmentShaders()), (std::vector<Qv::u32>{shaders[4], shaders[1]}));
    for (int i : {0, 2, 3, 5})
        EXPECT_FALSE(glIsShader(shaders[size_t(i)])) << i;
    EXPECT_TRUE(glIsShader(shaders[1]));
    EXPECT_TRUE(glIsShader(shaders[4]));
    // Nothing unreferenced: nothing changes.
    glsl.cleanup();
    EXPECT_EQ(glsl.getFragmentShaders().getCount(), 2);
}

// The source opens with an empty line, which GLSL allows before #version, so the manager has to
// find the version line further in than the first byte and put its define after it.
TEST(GlslManagerGlTest, DefineFollowsALeadingVersionLine)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    GlslManager& glsl = gl.context().getGlslManager();
    // The shader compiles only if the define reaches it, and only if the
    // #version line stays first.
    const char* source =
        "\n#version 100\n"
        "#ifndef QV_NO_UNIFORM_BUFFERS\n#error the define is missing\n#endif\n"
        "void main() { gl_FragColor = vec4(1.0); }\n";
    const Qv::u32 shader = glsl.createFragmentShader(source);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
}

TEST(GlslManagerGlDeathTest, BrokenShaderStopsAfterItsLogAndSource)
{
    // The threadsafe style starts the test program anew for each death test instead of only
    // forking, so the child does not inherit a process whose other threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            gl.context().getGlslManager().createFragmentShader("void main() { gl_FragColor = nothing; }\n");
        },
        "did not compile:(.|\n)*nothing(.|\n)*   2: void main\\(\\) \\{ gl_FragColor = nothing; \\}(.|\n)*"
        "fatal stop: GLSL: a fragment shader did not compile");
    // A new manager holds no vertex shader, so any name is unknown to it; an unknown name stops
    // the program and is not ignored.
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            gl.context().getGlslManager().deleteVertexShader(12345);
        },
        "fatal stop: GLSL: deleting a vertex shader the manager does not hold");
}

TEST(GraphicsGlTest, LockSetsTheDefaultStateOnceAndTheViewportAlways)
{
    HeadlessContext gl(64, 48);
    ASSERT_TRUE(gl.ok());
    Graphics graphics(gl.context());
    EXPECT_EQ(graphics.getViewportWidth(), 64);
    EXPECT_EQ(graphics.getViewportHeight(), 48);
    // Counting starts after the constructor, so the numbers below belong to lock() alone.
    zztest::gl::resetGlCallCounts();
    graphics.lock();
    EXPECT_EQ(Graphics::m_activeGraphics, &graphics);
    EXPECT_EQ(zztest::gl::glCallCounts().disable, 2);
    EXPECT_EQ(zztest::gl::glCallCounts().blendFunc, 1);
    EXPECT_EQ(graphics.m_shadingMode, 1);
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    zztest::gl::resetGlCallCounts();
    // A second lock finds the default state already set and issues none of the counted calls, and
    // neither does unlock.
    graphics.lock();
    graphics.unlock();
    EXPECT_EQ(zztest::gl::glCallCounts().total(), 0);

    // The engine's y runs down from the top: (0, 0, w, h) on a target of
    // height H sits at OpenGL's y = H - h.
    struct Case {
        int x, y, w, h, targetHeight, glY;
    };
    // glY is H - y - h. With target height 0 the back buffer is current and H is the surface's 48:
    // 48 - 8 - 10 = 30. With a frame buffer H is its own height: 32 - 4 - 6 = 22.
    const Case cases[] = {{0, 0, 20, 10, 0, 38}, {5, 8, 20, 10, 0, 30}, {0, 0, 16, 16, 100, 84}, {2, 4, 8, 6, 32, 22}};
    // Only a pointer that is not null is needed. It really points at the Graphics object, so
    // nothing called here may read through it as a frame buffer.
    Qv::FrameBuffer* const someFrameBuffer = reinterpret_cast<Qv::FrameBuffer*>(&graphics);
    for (const Case& c : cases) {
        gl.context().setCurrentFrameBuffer(c.targetHeight ? someFrameBuffer : nullptr, c.targetHeight);
        graphics.setViewport(c.x, c.y, c.w, c.h);
        GLint v[4] = {};
        glGetIntegerv(GL_VIEWPORT, v);
        EXPECT_EQ(v[0], c.x);
        EXPECT_EQ(v[1], c.glY) << "target height " << c.targetHeight;
        EXPECT_EQ(v[2], c.w);
        EXPECT_EQ(v[3], c.h);
    }
    gl.context().setBackFrameBuffer();
    EXPECT_EQ(gl.context().getCurrentFrameBuffer(), nullptr);
}

// glClear obeys the depth mask, so a depth clear with writes off has to switch them on for the
// clear and back off afterwards. The test checks both halves: the mask afterwards, and the cleared
// depth through two draws.
TEST(GraphicsGlTest, DepthClearWorksWhileDepthWritesAreOff)
{
    HeadlessContext gl(16, 16);
    ASSERT_TRUE(gl.ok());
    Graphics graphics(gl.context());
    graphics.lock();
    gl.context().setDepthTestEnable(true);
    // Replaces the GL_LEQUAL that lock() set; with GL_LESS a fragment passes only when it is
    // strictly nearer than the stored depth.
    glDepthFunc(GL_LESS);
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    graphics.clear(1);
    // Depth 0.25 everywhere, cleared with depth writes off.
    glClearDepthf(0.25f);
    ASSERT_FALSE(gl.context().getCachedStates().depthWrite);
    graphics.clear(2);
    // Starts at the opposite of the expected value, so a query that wrote nothing would not pass.
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE);
    EXPECT_FALSE(gl.context().getCachedStates().depthWrite);

    // A full-screen quad at depth 0.5 now fails the depth test.
    GlslManager& glsl = gl.context().getGlslManager();
    const Qv::u32 program =
        glsl.createProgram(glsl.createVertexShader(vertexSource), glsl.createFragmentShader(fragmentSource));
    // A bound location takes effect only at the next link, and createProgram has already linked
    // once, hence the second link. The location of color is asked for after it.
    glBindAttribLocation(program, 0, "pos");
    glLinkProgram(program);
    gl.context().useProgram(program);
    const GLint colour = glGetAttribLocation(program, "color");
    const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    // No array buffer is bound, so OpenGL reads the quad from this memory at each draw; the array
    // has to live until the last one.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
    gl.context().setVertexAttribArrayEnable(1u);
    // The colour's array stays off, so every vertex takes this constant white.
    glVertexAttrib4f(GLuint(colour), 1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // 0.5 is not less than the cleared 0.25, so the black of the colour clear stays.
    EXPECT_EQ(zztest::gl::readBack(gl.context()).pixelText(8, 8), "(0, 0, 0, 255)");
    // With depth 1.0 it passes.
    glClearDepthf(1.0f);
    graphics.clear(2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(zztest::gl::readBack(gl.context()).pixelText(8, 8), "(255, 255, 255, 255)");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A scale with an odd number of negative axes reverses the winding of every triangle, so the face
// to cull has to swap. Scales -2, 1, -1 multiply to +2 and keep GL_BACK; -1, 1, 1 multiply to -1
// and need GL_FRONT.
TEST(GraphicsGlTest, MirroringModelMatricesSwapTheCulledFace)
{
    HeadlessContext gl(8, 8);
    ASSERT_TRUE(gl.ok());
    Graphics graphics(gl.context());
    graphics.lock();
    struct Case {
        const char* name;
        float sx, sy, sz;
        Qv::FaceCulling requested;
        bool culling;
        Qv::u32 face;
    };
    const Case cases[] = {
        {"plain", 1, 1, 1, Qv::FaceCulling_Back, true, GL_BACK},
        {"one negative axis", -1, 1, 1, Qv::FaceCulling_Back, true, GL_FRONT},
        {"two negative axes", -2, 1, -1, Qv::FaceCulling_Back, true, GL_BACK},
        {"one negative axis, front", 1, 1, -3, Qv::FaceCulling_Front, true, GL_BACK},
        {"one negative axis, none", 1, -1, 1, Qv::FaceCulling_None, false, GL_BACK},
    };
    for (const Case& c : cases) {
        Qv::Matrix_float m = Qv::Matrix_float::identity;
        m.m[0] = c.sx;
        m.m[5] = c.sy;
        m.m[10] = c.sz;
        graphics.setFaceCulling(c.requested);
        // The matrix comes after the culling mode, so setting the matrix alone has to bring the
        // culled face up to date.
        graphics.setModelMatrix(m);
        EXPECT_EQ(gl.context().getCachedStates().cullFace, c.culling) << c.name;
        // With culling off the face has no effect, so the face given in that row is not compared.
        if (c.culling) {
            EXPECT_EQ(gl.context().getCachedStates().cullFaceMode, c.face) << c.name;
        }
        // The getter returns what the caller asked for, not the swapped face; otherwise saving and
        // restoring the mode under a mirroring matrix would turn it round.
        EXPECT_EQ(graphics.getFaceCulling(), c.requested) << c.name;
    }
}

TEST(GraphicsGlTest, CameraAndLightSetTheMatrices)
{
    HeadlessContext gl(8, 8);
    ASSERT_TRUE(gl.ok());
    Graphics graphics(gl.context());
    Qv::Fp::PerspectiveCamera camera;
    camera.set(Qv::Fp::PerspectiveFrustum(1.0f, 1.0f, 0.5f, 20.0f));
    camera.setTranslation(Qv::Point3_float(0, 0, 5));
    // Cleared first, so that the flag checked below can only come from setCamera.
    graphics.m_matrixDirty = 0;
    graphics.setCamera(camera);
    EXPECT_EQ(graphics.m_matrixDirty & Graphics::dirtyModelView, 1u);
    // Graphics keeps the address of the camera's own frustum, so the camera has to outlive this
    // use.
    EXPECT_EQ(graphics.getFrustum(), &camera.frustum());
    // The view matrix is the inverse of the camera's: a camera at z = 5 moves the world by -5.
    EXPECT_FLOAT_EQ(graphics.getViewMatrix().m[14], -5.0f);
    EXPECT_FLOAT_EQ(graphics.getCameraMatrix().m[14], 5.0f);
    Qv::Matrix_float projection;
    camera.frustum().load_openGl(projection);
    EXPECT_EQ(graphics.getProjectionMatrix(), projection);

    Qv::Fp::DirectionalLight light;
    light.setTranslation(Qv::Point3_float(1, 2, 3));
    Qv::s32 lights = 0;
    light.setOn(lights, graphics);
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(graphics.getModelMatrix(), light.getWorldMatrix());
    // Model-view: the light's place seen from the camera.
    EXPECT_FLOAT_EQ(graphics.getModelViewMatrix().m[12], 1.0f);
    // The light at (1, 2, 3) seen from the camera at (0, 0, 5) is at (1, 2, -2).
    EXPECT_FLOAT_EQ(graphics.getModelViewMatrix().m[14], -2.0f);
    Qv::Fp::AmbientLight ambient;
    ambient.setOn(lights, graphics);
    // An ambient light takes no number: the count stays at the 1 the directional light left.
    EXPECT_EQ(lights, 1);
}

TEST(GraphicsGlTest, TriangleDrawsAsItsReference)
{
    HeadlessContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    Graphics graphics(gl.context());
    graphics.lock();
    gl.context().syncCachedStates();
    graphics.setClearColor(Qv::ColorRgba4u8{32, 32, 48, 255});
    graphics.clear(3);
    GlslManager& glsl = gl.context().getGlslManager();
    const Qv::u32 program =
        glsl.createProgram(glsl.createVertexShader(vertexSource), glsl.createFragmentShader(fragmentSource));
    const GLint pos = glGetAttribLocation(program, "pos");
    const GLint colour = glGetAttribLocation(program, "color");
    // A missing attribute has location -1, which must not reach the shifts that build the
    // attribute mask below.
    ASSERT_GE(pos, 0);
    ASSERT_GE(colour, 0);
    gl.context().useProgram(program);
    const float positions[] = {-0.8f, -0.8f, 0, 1, 0.8f, -0.8f, 0, 1, 0.0f, 0.8f, 0, 1};
    const float colours[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    glVertexAttribPointer(GLuint(pos), 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLuint(colour), 4, GL_FLOAT, GL_FALSE, 0, colours);
    gl.context().setVertexAttribArrayEnable((1u << pos) | (1u << colour));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The arrays are local to this test, so no attribute may go on pointing at them in a later
    // draw.
    gl.context().setVertexAttribArrayEnable(0);
    gl.context().unbind();
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(gl.context()), "graphics_triangle"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
