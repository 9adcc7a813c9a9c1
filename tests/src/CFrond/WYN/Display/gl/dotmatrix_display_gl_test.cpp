// The display's textures on a headless Mesa context: the three displays
// refreshed from a known pattern hold the staging image's texels (read back
// through a framebuffer), refreshes alternate between the two textures, the
// material gets the one uploaded last, and the mode-2 texture drawn on a
// small quad matches its reference image.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display_manager.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "render/effectmaterial.h"
#include "render/graphicscontext.h"
#include "support/gl/headlessgl.h"
#include "support/gl/texturedraw.h"

namespace {

using zztest::gl::HeadlessContext;
using zztest::gl::Image;

// The display manager's context for a test's lifetime.
class ContextScope {
public:
    explicit ContextScope(Qv::GraphicsContext& context) { displayManager.m_GraphicsContext = &context; }
    ~ContextScope() { displayManager.m_GraphicsContext = nullptr; }
};

// The pattern: dots (0, 0) and (1, 0) full, (127, 31) half, a diagonal of
// full dots and a band of half dots.
std::vector<Qv::u8> pattern()
{
    std::vector<Qv::u8> dots(4096, 0);
    for (int x = 0; x < 128; ++x) {
        dots[size_t(x / 4 % 32) * 128 + size_t(x)] = 2;
        dots[20 * 128 + size_t(x)] = x % 3 == 0 ? 1 : 0;
    }
    dots[0] = dots[1] = 2;
    dots[4095] = 1;
    return dots;
}

// A texel in RGBA8 as the driver expands the four bits of each channel.
std::string texelText(Qv::u16 texel)
{
    return "(" + std::to_string(17 * (texel >> 12 & 15)) + ", " + std::to_string(17 * (texel >> 8 & 15)) + ", " +
           std::to_string(17 * (texel >> 4 & 15)) + ", " + std::to_string(17 * (texel & 15)) + ")";
}

std::string shadeText(const DotMatrixPalette& palette, int level, int shade)
{
    return texelText(dotMatrixTexel(const_cast<DotMatrixPalette&>(palette).colour(level, shade)));
}

// Texture row y as image row y: the framebuffer holds the texture's row 0
// at its bottom, which a read-back gives last.
Image textureImage(HeadlessContext& gl, DotMatrixDisplay& display, int index)
{
    Image image = zztest::gl::readTexture(display.textures[index].getTextureObject(gl.context()),
                                          dotMatrixTextureWidth, dotMatrixTextureHeight);
    const size_t row = size_t(image.width) * 4;
    for (int y = 0; y < image.height / 2; ++y)
        std::swap_ranges(image.rgba.begin() + std::ptrdiff_t(row * size_t(y)),
                         image.rgba.begin() + std::ptrdiff_t(row * size_t(y + 1)),
                         image.rgba.begin() + std::ptrdiff_t(row * size_t(image.height - 1 - y)));
    return image;
}

// Every texel of the read-back texture against the staging image.
::testing::AssertionResult holdsTheStagingImage(const Image& image, const DotMatrixDisplay& display)
{
    if (image.width != dotMatrixTextureWidth || image.height != dotMatrixTextureHeight)
        return ::testing::AssertionFailure() << "no image read back";
    const Qv::u16* texels = reinterpret_cast<const Qv::u16*>(display.texels);
    for (int y = 0; y < dotMatrixTextureHeight; ++y)
        for (int x = 0; x < dotMatrixTextureWidth; ++x) {
            const Qv::u16 t = texels[y * dotMatrixTextureWidth + x];
            if (image.pixelText(x, y) != texelText(t))
                return ::testing::AssertionFailure()
                       << "texel " << x << "," << y << ": " << image.pixelText(x, y) << ", expected " << texelText(t);
        }
    return ::testing::AssertionSuccess();
}

GLint texParameter(GLuint name, GLenum parameter)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

TEST(DotMatrixDisplayGl, ThreeDisplaysHoldTheirModesTexels)
{
    // Half the mode-2 display's used area: 262 x 70 texels.
    HeadlessContext gl(131, 35);
    ASSERT_TRUE(gl.ok());
    ContextScope scope(gl.context());
    DotMatrixPalette palette;
    std::memcpy(palette.colours, DotMatrixColors[3], DotMatrixPalette::size);
    const std::vector<Qv::u8> dots = pattern();

    DotMatrixDisplay displays[3];
    for (int i = 0; i < 3; ++i) {
        displays[i].initialize(i + 1);
        for (const Qv::PlaneTexture& texture : displays[i].textures) {
            const GLuint name = texture.getTextureObject(gl.context());
            ASSERT_NE(name, 0u);
            EXPECT_EQ(texParameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
            EXPECT_EQ(texParameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
            EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
            EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        }
        displays[i].refresh(dots.data(), palette);
        EXPECT_EQ(displays[i].currentTexture, 1);
        EXPECT_TRUE(holdsTheStagingImage(textureImage(gl, displays[i], 1), displays[i])) << "mode " << i + 1;
    }

    const Image mode1 = textureImage(gl, displays[0], 1);
    EXPECT_EQ(mode1.pixelText(3, 3), shadeText(palette, 2, 3));
    EXPECT_EQ(mode1.pixelText(130, 34), shadeText(palette, 1, 3));
    const Image mode3 = textureImage(gl, displays[2], 1);
    EXPECT_EQ(mode3.pixelText(7, 4), shadeText(palette, 2, 0));
    EXPECT_EQ(mode3.pixelText(6, 3), shadeText(palette, 2, 2));
    const Image mode2 = textureImage(gl, displays[1], 1);
    EXPECT_EQ(mode2.pixelText(0, 0), "(0, 0, 0, 255)");
    EXPECT_EQ(mode2.pixelText(2, 2), "(0, 0, 0, 170)");
    EXPECT_EQ(mode2.pixelText(259, 67), "(0, 0, 0, 170)");
    EXPECT_EQ(mode2.pixelText(260, 68), "(0, 0, 0, 255)");
    EXPECT_EQ(mode2.pixelText(262, 70), "(0, 0, 0, 0)");
    EXPECT_EQ(mode2.pixelText(258, 66), shadeText(palette, 1, 2));

    // The mode-2 texture on a quad of half its used size.
    zztest::gl::drawQuad(gl, displays[1].textures[1], zztest::gl::planeFragmentSource, 131, 35, 262.0f / 512.0f,
                         70.0f / 128.0f);
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(gl.context()), "dotmatrix_mode2"));

    for (DotMatrixDisplay& display : displays)
        display.removeFrom();
    EXPECT_EQ(displays[0].textures[0].getTextureObject(gl.context()), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DotMatrixDisplayGl, RefreshesAlternateAndTheMaterialGetsTheLast)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    ContextScope scope(gl.context());
    DotMatrixPalette palette;
    std::memcpy(palette.colours, DotMatrixColors[0], DotMatrixPalette::size);
    DotMatrixDisplay display;
    display.initialize(1);
    EXPECT_EQ(display.currentTexture, 0);

    Qv::EffectMaterial material;
    material.m_parameters.add().m_name = Qv::PureString("textureSampler");
    material.m_parameters[0].m_type = Qv::EffectMaterial::ParameterTexture;
    std::vector<Qv::u8> dots(4096, 0);
    const int expectedTexture[3] = {1, 0, 1};
    for (int n = 0; n < 3; ++n) {
        dots[0] = Qv::u8(n);
        display.refresh(dots.data(), palette);
        display.setOnMaterial(material);
        EXPECT_EQ(display.currentTexture, expectedTexture[n]);
        EXPECT_EQ(material.m_parameters[0].texture(), &display.textures[expectedTexture[n]]);
        // The other texture keeps the frame before.
        EXPECT_EQ(textureImage(gl, display, expectedTexture[n]).pixelText(3, 3), shadeText(palette, n, 3));
        if (n > 0) {
            EXPECT_EQ(textureImage(gl, display, 1 - expectedTexture[n]).pixelText(3, 3),
                      shadeText(palette, n - 1, 3));
        }
    }

    // Initialising again keeps the textures; after removeFrom a refresh
    // uploads nothing.
    const GLuint name = display.textures[0].getTextureObject(gl.context());
    display.initialize(1);
    EXPECT_EQ(display.textures[0].getTextureObject(gl.context()), name);
    display.removeFrom();
    EXPECT_FALSE(glIsTexture(name));
    display.refresh(dots.data(), palette);
    display.removeFrom();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
