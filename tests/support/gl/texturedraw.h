#pragma once
// OpenGL test support for textures: a texture's first level read back
// through a framebuffer, and a texture drawn over a square of the view
// through a Qv::ShaderProgram.
#include "support/gl/headlessgl.h"

namespace Qv {
class Texture;
} // namespace Qv

namespace zztest::gl {

// Level 0 of a 2D texture object read through a framebuffer, top row first;
// an empty image when the texture cannot be a colour attachment.
Image readTexture(unsigned name, int width, int height);

// The fragment shader of drawQuad that samples a 2D texture "image" at the
// quad's coordinates (v_tex).
extern const char* const planeFragmentSource;

// Draws the texture, linearly filtered and clamped, over the bottom-left
// width x height pixels of the view (cleared first) through a
// Qv::ShaderProgram with the fragment shader given; the quad's texture
// coordinates run from (0, 0) at its top left to (maxU, maxV). (Mesa's
// llvmpipe filters linearly whenever anisotropy is above 1, which every
// upload sets.)
void drawQuad(HeadlessContext& gl, Qv::Texture& texture, const char* fragmentSource, int width, int height,
              float maxU, float maxV);
// The whole texture over size x size pixels.
inline void drawQuad(HeadlessContext& gl, Qv::Texture& texture, const char* fragmentSource, int size = 64)
{
    drawQuad(gl, texture, fragmentSource, size, size, 1.0f, 1.0f);
}

} // namespace zztest::gl
