// Shader programs on a headless Mesa context: recorded and immediate uniform
// values, texture entries with their filter and wrap, the limits of the
// uniform tables, and the stops of broken sources.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "render/graphicscontext.h"
#include "render/shaderprogram.h"
#include "support/gl/headlessgl.h"

namespace {

using zztest::gl::HeadlessContext;

// Small GLSL programs are built through ProgramFixture, and what ShaderProgram keeps in its own
// tables is compared with what OpenGL reports for the linked program. Values set before begin wait
// in those tables, begin sends them and makes the program current, and a setter called between
// begin and end reaches OpenGL directly. After end, setters only record again. Every test creates
// its HeadlessContext before the objects built on it, so that those are destroyed while the
// context still exists.
const char* const programVertexSource =
    "attribute vec4 pos;\n"
    "attribute vec2 tex;\n"
    "uniform float radius;\n"
    "uniform vec3 offset;\n"
    "varying mediump vec2 v_tex;\n"
    "void main() { gl_Position = pos * radius + vec4(offset, 0.0); v_tex = tex; }\n";
// Every uniform feeds the colour, because a linker may drop an unused one and the setters would
// then refuse its name.
const char* const programFragmentSource =
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "uniform sampler2D mask;\n"
    "uniform vec4 tint;\n"
    "varying mediump vec2 v_tex;\n"
    "void main() { gl_FragColor = texture2D(image, v_tex) * texture2D(mask, v_tex) * tint; }\n";

// A program with its two shaders, destroyed with the fixture.
class ProgramFixture {
public:
    // Both shaders are compiled before the program links them. There is no result to check: a
    // source that fails to compile or link ends the process, as the death test shows.
    ProgramFixture(Qv::GraphicsContext& context, const char* vs, const char* fs)
    {
        vertex.create(context, vs, Qv::s32(std::strlen(vs)), "vs");
        fragment.create(context, fs, Qv::s32(std::strlen(fs)), "fs");
        program.create(vertex, fragment);
    }
    ~ProgramFixture() { program.destroy(); }

    Qv::VertexShaderProgram vertex;
    Qv::FragmentShaderProgram fragment;
    Qv::ShaderProgram program;
};

// Asks OpenGL for the value, not the ShaderProgram's tables. The buffer fits a float up to a vec4;
// a matrix uniform would write past its end.
float uniformValue(GLuint program, const char* name, int component = 0)
{
    GLfloat values[4] = {0, 0, 0, 0};
    glGetUniformfv(program, glGetUniformLocation(program, name), values);
    return values[component];
}

TEST(ShaderProgramGlTest, CreateBindsTheAttributesAndDestroyDeletesEverything)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    // Allocated with new so that the delete below can run while the context is alive and can still
    // be asked about the old names.
    auto* f = new ProgramFixture(gl.context(), programVertexSource, programFragmentSource);
    // The names are copied out now, because f can't be read after the delete.
    const GLuint program = f->program.m_program, vs = f->vertex.m_shader;
    EXPECT_EQ(f->program.m_context, &gl.context());
    EXPECT_EQ(glGetAttribLocation(program, "pos"), 0);
    // The second attribute sits at 2, not at the next free location 1, so vertex data for it must
    // be supplied at index 2.
    EXPECT_EQ(glGetAttribLocation(program, "tex"), 2);
    delete f;
    EXPECT_FALSE(glIsProgram(program));
    // OpenGL keeps a deleted shader alive while it is attached to a program, so false here means
    // that the attachment is gone too.
    EXPECT_FALSE(glIsShader(vs));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderProgramGlTest, ValuesAreRecordedUntilBeginAndSentWhileActive)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    ProgramFixture f(gl.context(), programVertexSource, programFragmentSource);
    Qv::ShaderProgram& p = f.program;
    // Setting a name twice keeps one entry with the second value.
    EXPECT_TRUE(p.setParameterw("radius", 2.0f));
    EXPECT_TRUE(p.setParameterw("radius", 3.0f));
    EXPECT_TRUE(p.setParameterw("offset", 1, 2, 3));
    EXPECT_TRUE(p.setParameterw("tint", 0.5f, 0.25f, 1, 1));
    // Four calls leave three entries, in the order in which the names were first set: radius at 0,
    // offset at 1, tint at 2.
    ASSERT_EQ(p.m_floatCount, 3);
    EXPECT_EQ(p.m_floats[0].values[0], 3.0f);
    EXPECT_EQ(p.m_floats[0].count, 1);
    // offset fills three of the four slots; the last stays 0, and count records that 3 are in use.
    EXPECT_EQ(p.m_floats[1].values[3], 0.0f);
    EXPECT_EQ(p.m_floats[1].count, 3);
    // A name the program does not use records nothing.
    EXPECT_FALSE(p.setParameterw("unused", 1.0f));
    EXPECT_EQ(p.m_floatCount, 3);
    // Linking sets uniforms to 0, and OpenGL still reports that: the recorded 3 has not been sent.
    EXPECT_EQ(uniformValue(p.m_program, "radius"), 0.0f);

    p.begin();
    EXPECT_TRUE(p.m_active);
    EXPECT_EQ(gl.context().getCachedStates().program, p.m_program);
    EXPECT_EQ(uniformValue(p.m_program, "radius"), 3.0f);
    EXPECT_EQ(uniformValue(p.m_program, "offset", 2), 3.0f);
    EXPECT_EQ(uniformValue(p.m_program, "tint", 1), 0.25f);
    // While active a value goes out at once.
    p.setParameterw("radius", 5.0f);
    EXPECT_EQ(uniformValue(p.m_program, "radius"), 5.0f);
    p.end();
    EXPECT_FALSE(p.m_active);
    // With the program inactive again the 7 is not sent, so OpenGL keeps the 5 from before end.
    p.setParameterw("radius", 7.0f);
    EXPECT_EQ(uniformValue(p.m_program, "radius"), 5.0f);
    gl.context().unbind();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderProgramGlTest, TextureEntriesTakeUnitsFiltersAndWraps)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    ProgramFixture f(gl.context(), programVertexSource, programFragmentSource);
    Qv::ShaderProgram& p = f.program;
    GLuint textures[2];
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        const GLubyte white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    // Leaves nothing bound, so the texture found on unit 0 later must have been bound by begin.
    glBindTexture(GL_TEXTURE_2D, 0);

    // A texture set before begin goes to unit 0 with nearest filtering and
    // repeating wrap; a filter set on a name without texture makes an entry
    // of object 0.
    EXPECT_TRUE(p.setTextureParameterw("image", GL_TEXTURE_2D, textures[0]));
    EXPECT_TRUE(p.setLinearFilterw("mask"));
    ASSERT_EQ(p.m_textureCount, 2);
    EXPECT_EQ(p.m_textures[1].object, 0u);
    EXPECT_FALSE(p.setClampWrapw("unused"));
    p.begin();
    // The -1 values are no valid answer, so a query that fails cannot pass for unit 0 or object 0.
    GLint bound = -1, unit = -1, value = 0;
    // Binding and texture parameter queries answer for the active unit, so the unit is selected
    // before each group of them.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[0]);
    // A new texture starts with GL_NEAREST_MIPMAP_LINEAR as its minifying filter, so GL_NEAREST
    // shows that begin changed it.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetUniformiv(p.m_program, glGetUniformLocation(p.m_program, "image"), &unit);
    EXPECT_EQ(unit, 0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glGetUniformiv(p.m_program, glGetUniformLocation(p.m_program, "mask"), &unit);
    // Units follow the order of the entries: image was set first and has unit 0, mask second and
    // has unit 1.
    EXPECT_EQ(unit, 1);

    // While active the changes reach the texture at once.
    EXPECT_TRUE(p.setTextureParameterw("mask", GL_TEXTURE_2D, textures[1]));
    EXPECT_TRUE(p.setClampWrapw("mask"));
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    // Linear filtering was requested while the entry had no texture, and is expected on the
    // texture that it was given later.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    p.end();
    glActiveTexture(GL_TEXTURE0);
    gl.context().unbind();
    glDeleteTextures(2, textures);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderProgramGlTest, UniformTablesHaveTheirLimits)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    // Thirteen float uniforms and nine samplers, all used.
    std::string fs = "precision mediump float;\n";
    // Starting from a zero vector lets each term be appended with a leading plus: after f0 the
    // text is "vec4(0.0) + vec4(f0)".
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < 13; ++i) {
        fs += "uniform float f" + std::to_string(i) + ";\n";
        sum += " + vec4(f" + std::to_string(i) + ")";
    }
    for (int i = 0; i < 9; ++i) {
        fs += "uniform sampler2D s" + std::to_string(i) + ";\n";
        sum += " + texture2D(s" + std::to_string(i) + ", vec2(0.5))";
    }
    fs += "void main() { gl_FragColor = " + sum + "; }\n";
    // The vertex shader brings radius and offset as well, but they are never set and so take none
    // of the entries counted below.
    ProgramFixture f(gl.context(), programVertexSource, fs.c_str());
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(f.program.setParameterw(("f" + std::to_string(i)).c_str(), float(i)));
    // The program does use f12, so the refusal comes from the full table: f0 to f11 hold all 12
    // entries.
    EXPECT_FALSE(f.program.setParameterw("f12", 12.0f));
    // A full table still takes a new value for a name it holds, and the count stays at 12.
    EXPECT_TRUE(f.program.setParameterw("f3", 30.0f));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(f.program.setTextureParameterw(("s" + std::to_string(i)).c_str(), GL_TEXTURE_2D, 0));
    EXPECT_FALSE(f.program.setTextureParameterw("s8", GL_TEXTURE_2D, 0));
    // A filter on a name without an entry needs a new one, so it fails on the full texture table
    // just as the texture did.
    EXPECT_FALSE(f.program.setLinearFilterw("s8"));
    EXPECT_EQ(f.program.m_floatCount, 12);
    EXPECT_EQ(f.program.m_textureCount, 8);
}

TEST(ShaderProgramGlDeathTest, BrokenSourcesStopAfterTheirLog)
{
    // The threadsafe style starts the test binary anew for the child process instead of only
    // forking, which matters if the graphics driver has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The context is created inside the statement and so belongs to the child that dies. The
    // pattern expects the compiler's message first, then the source with numbered lines; "(.|\n)*"
    // lets it run across line breaks.
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            Qv::FragmentShaderProgram fragment;
            const char* broken = "void main() {\n  gl_FragColor = missing;\n}\n";
            fragment.create(gl.context(), broken, Qv::s32(std::strlen(broken)), "broken");
        },
        "did not compile:(.|\n)*missing(.|\n)*   2:   gl_FragColor = missing;(.|\n)*"
        "fatal stop: GLSL: a fragment shader did not compile");
    // Each shader compiles by itself, so the constructor gets as far as program.create and the
    // stop comes from linking.
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            // The fragment shader reads a varying the vertex shader lacks.
            const char* fs = "varying lowp vec4 v_other;\nvoid main() { gl_FragColor = v_other; }\n";
            ProgramFixture f(gl.context(), "void main() { gl_Position = vec4(0.0); }\n", fs);
        },
        "did not link(.|\n)*fatal stop: GLSL: a program did not link");
}

} // namespace
