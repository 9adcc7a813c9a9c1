/*
 * Reads a texture back by attaching it to a temporary framebuffer, and draws one as a four-vertex
 * strip through a shader program built for that single call. The read-back restores the
 * framebuffer binding it found. The draw leaves its pixels in the bound framebuffer for the caller
 * to read, and reports set-up problems as GoogleTest expectations.
 */
#include "support/gl/texturedraw.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "render/graphicscontext.h"
#include "render/shaderprogram.h"
#include "render/texture.h"

namespace zztest::gl {

namespace {

// Positions are already in clip space and pass through unchanged. A fragment shader given to
// drawQuad must declare v_tex with this name and type to receive the coordinates.
const char* const quadVertexSource =
    "attribute vec4 pos;\n"
    "attribute vec2 tex;\n"
    "varying mediump vec2 v_tex;\n"
    "void main() { gl_Position = pos; v_tex = tex; }\n";

} // namespace

const char* const planeFragmentSource =
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying mediump vec2 v_tex;\n"
    "void main() { gl_FragColor = texture2D(image, v_tex); }\n";

Image readTexture(unsigned name, int width, int height)
{
    GLint previous = 0;
    // The headless view draws into its own framebuffer object, so returning to binding 0 would
    // detach later drawing from it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    Image image;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        image = readBack(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &fbo);
    return image;
}

void drawQuad(HeadlessContext& gl, Qv::Texture& texture, const char* fragmentSource, int width, int height,
              float maxU, float maxV)
{
    Qv::GraphicsContext& context = gl.context();
    context.syncCachedStates();
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Qv::VertexShaderProgram vertex;
    Qv::FragmentShaderProgram fragment;
    vertex.create(context, quadVertexSource, Qv::s32(std::strlen(quadVertexSource)), "quad");
    fragment.create(context, fragmentSource, Qv::s32(std::strlen(fragmentSource)), "quad");
    Qv::ShaderProgram program;
    program.create(vertex, fragment);
    EXPECT_TRUE(program.setParameterw("image", texture));
    program.setLinearFilterw("image");
    program.setClampWrapw("image");
    program.begin();
    // Corners run bottom left, bottom right, top left, top right, as the strip needs. The bottom
    // corners take maxV and the top ones 0, which puts the texture's first row at the top.
    const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    const float coordinates[] = {0, maxV, maxU, maxV, 0, 0, maxU, 0};
    // These are client-memory arrays, read only at glDrawArrays, so they must live until then and
    // no array buffer may be bound.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // One bit per attribute index: 1 | 4 enables 0 (position) and 2 (coordinates), matching the
    // pointers above.
    context.setVertexAttribArrayEnable(1u | 4u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    context.setVertexAttribArrayEnable(0);
    program.end();
    context.unbind();
    program.destroy();
    EXPECT_EQ(vertex.m_shader, 0u);
}

} // namespace zztest::gl
