// The display's staging image without OpenGL: the frame of each mode, the
// dots through the palette against a texel-by-texel reference, and the
// display's texture switch, palette guard and material binding.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "render/effectmaterial.h"

namespace {

using Staging = std::vector<Qv::u16>;

Staging staging()
{
    return Staging(size_t(dotMatrixTextureWidth) * dotMatrixTextureHeight, 0x1234);
}

Qv::u16 at(const Staging& t, int x, int y)
{
    return t[size_t(y) * dotMatrixTextureWidth + size_t(x)];
}

// A palette whose shade s of level l is the texel 0x1000 * (l + 1) + s,
// spread over the channels (red l + 1, green 0, blue 0, alpha s).
void numberedPalette(DotMatrixPalette& palette)
{
    for (int l = 0; l < 3; ++l)
        for (int s = 0; s < 4; ++s) {
            Qv::u8* c = palette.colour(l, s);
            c[0] = Qv::u8((l + 1) << 4 | 0xF);
            c[1] = 0x0F;
            c[2] = 0x0F;
            c[3] = Qv::u8(s << 4 | 0x0F);
        }
}

Qv::u16 numbered(int level, int shade)
{
    return Qv::u16(0x1000 * (level + 1) + shade);
}

// The texel the layout gives (x, y) in the mode, dot by dot: frame, dot
// block or beyond.
Qv::u16 expectedTexel(int x, int y, int mode, const std::vector<Qv::u8>& dots)
{
    static const int shades[4][9] = {{}, {3}, {0, 1, 1, 2}, {2, 1, 2, 1, 0, 1, 2, 1, 2}};
    const int w = 128 * mode, h = 32 * mode;
    if (x >= w + 6 || y >= h + 6)
        return 0;
    if (x < 2 || x > w + 3 || y < 2 || y > h + 3)
        return 0x000F;
    if (x == 2 || x == w + 3 || y == 2 || y == h + 3)
        return 0x000A;
    const int dx = (x - 3) / mode, dy = (y - 3) / mode;
    const int level = dots[size_t(dy) * 128 + size_t(dx)];
    return numbered(level > 2 ? 0 : level, shades[mode][((y - 3) % mode) * mode + (x - 3) % mode]);
}

class DotMatrixDisplayTest : public dmdtest::DotMatrixTest {};

TEST_F(DotMatrixDisplayTest, FramesOfTheThreeModes)
{
    struct Probe {
        int mode, x, y;
        Qv::u16 texel;
    };
    const Probe probes[] = {
        {2, 0, 0, 0x000F},   {2, 2, 2, 0x000A},   {2, 259, 67, 0x000A}, {2, 260, 68, 0x000F},
        {2, 262, 70, 0},     {2, 258, 66, 0},     {2, 1, 40, 0x000F},   {2, 2, 40, 0x000A},
        {2, 261, 69, 0x000F}, {2, 511, 127, 0},   {2, 3, 3, 0},         {1, 2, 2, 0x000A},
        {1, 131, 35, 0x000A}, {1, 133, 37, 0x000F}, {1, 134, 20, 0},    {1, 20, 38, 0},
        {3, 389, 101, 0x000F}, {3, 387, 99, 0x000A}, {3, 390, 50, 0},  {3, 50, 102, 0},
    };
    for (int mode : {1, 2, 3}) {
        Staging t = staging();
        writeDotMatrixFrame(t.data(), mode);
        for (const Probe& p : probes) {
            if (p.mode == mode) {
                EXPECT_EQ(at(t, p.x, p.y), p.texel) << "mode " << mode << " texel " << p.x << "," << p.y;
            }
        }
    }
    // Any other mode is drawn as 3.
    Staging three = staging(), other = staging();
    writeDotMatrixFrame(three.data(), 3);
    writeDotMatrixFrame(other.data(), -1);
    EXPECT_EQ(other, three);
}

TEST_F(DotMatrixDisplayTest, DotsBecomeBlocksOfTheirLevelsShades)
{
    DotMatrixPalette palette;
    numberedPalette(palette);
    ASSERT_EQ(dotMatrixTexel(palette.colour(2, 3)), numbered(2, 3));

    // The worked cases: mode 1 dot (0, 0) of level 2 at (3, 3) in C3, dot
    // (127, 31) at (130, 34); mode 3 dot (1, 0) over columns 6-8, rows 3-5.
    std::vector<Qv::u8> dots(4096, 0);
    dots[0] = 2;
    dots[4095] = 1;
    dots[1] = 2;
    Staging t = staging();
    writeDotMatrixFrame(t.data(), 1);
    convertDotMatrixDots(t.data(), dots.data(), palette, 1);
    EXPECT_EQ(at(t, 3, 3), numbered(2, 3));
    EXPECT_EQ(at(t, 130, 34), numbered(1, 3));
    EXPECT_EQ(at(t, 2, 3), 0x000A);
    EXPECT_EQ(at(t, 131, 34), 0x000A);
    writeDotMatrixFrame(t.data(), 3);
    convertDotMatrixDots(t.data(), dots.data(), palette, 3);
    EXPECT_EQ(at(t, 7, 4), numbered(2, 0));
    EXPECT_EQ(at(t, 6, 3), numbered(2, 2));
    EXPECT_EQ(at(t, 7, 3), numbered(2, 1));
    EXPECT_EQ(at(t, 8, 5), numbered(2, 2));
    EXPECT_EQ(at(t, 9, 4), numbered(0, 1));

    // Random dots (and values the buffer never holds) in every mode, texel
    // by texel over the whole image.
    std::mt19937 random(11);
    for (Qv::u8& d : dots)
        d = Qv::u8(random() % 3);
    dots[5] = 3;
    dots[200] = 255;
    for (int mode : {1, 2, 3}) {
        Staging image = staging();
        writeDotMatrixFrame(image.data(), mode);
        convertDotMatrixDots(image.data(), dots.data(), palette, mode);
        int wrong = 0;
        for (int y = 0; y < 128 && wrong < 5; ++y)
            for (int x = 0; x < 512 && wrong < 5; ++x)
                if (at(image, x, y) != expectedTexel(x, y, mode, dots)) {
                    ADD_FAILURE() << "mode " << mode << " texel " << x << "," << y << ": " << at(image, x, y)
                                  << ", expected " << expectedTexel(x, y, mode, dots);
                    ++wrong;
                }
    }
}

TEST_F(DotMatrixDisplayTest, RefreshSwitchesTexturesAndBindsTheLastOne)
{
    DotMatrixDisplay display;
    EXPECT_EQ(display.renderMode, -1);
    EXPECT_GE(display.textures[0].m_slot, 0);
    EXPECT_GE(display.textures[1].m_slot, 0);
    EXPECT_EQ(display.textures[0].m_format, Qv::RGBA4444);
    EXPECT_EQ(display.textures[1].m_width, 512);
    EXPECT_EQ(display.textures[1].m_height, 128);
    // No graphics context here: the mode and the frame only.
    display.initialize(2);
    EXPECT_EQ(display.renderMode, 2);
    EXPECT_EQ(display.currentTexture, 0);
    const Qv::u16* texels = reinterpret_cast<const Qv::u16*>(display.texels);
    EXPECT_EQ(texels[0], 0x000F);
    EXPECT_EQ(texels[2 * 512 + 2], 0x000A);

    DotMatrixPalette palette;
    numberedPalette(palette);
    std::vector<Qv::u8> dots(4096, 2);
    display.refresh(dots.data(), nullptr);
    EXPECT_EQ(display.currentTexture, 0);
    EXPECT_EQ(texels[3 * 512 + 3], 0);
    display.refresh(dots.data(), palette);
    EXPECT_EQ(display.currentTexture, 1);
    EXPECT_EQ(texels[3 * 512 + 3], numbered(2, 0));
    display.refresh(dots.data(), &palette);
    EXPECT_EQ(display.currentTexture, 0);

    // The material's "textureSampler" gets the texture refreshed last; one
    // without that texture parameter is left as it is.
    Qv::EffectMaterial material;
    material.m_parameters.add().m_name = Qv::PureString("other");
    material.m_parameters.add().m_name = Qv::PureString("textureSampler");
    material.m_parameters[1].m_type = Qv::EffectMaterial::ParameterTexture;
    display.setOnMaterial(material);
    EXPECT_EQ(material.m_parameters[1].texture(), &display.textures[0]);
    display.refresh(dots.data(), palette);
    display.setOnMaterial(material);
    EXPECT_EQ(material.m_parameters[1].texture(), &display.textures[1]);
    EXPECT_EQ(display.textures[0].getReferenceCount(), 2);
    EXPECT_EQ(display.textures[1].getReferenceCount(), 3);

    Qv::EffectMaterial without;
    without.m_parameters.add().m_name = Qv::PureString("diffuseSampler");
    without.m_parameters[0].m_type = Qv::EffectMaterial::ParameterTexture;
    display.setOnMaterial(without);
    EXPECT_EQ(without.m_parameters[0].texture(), nullptr);
    Qv::EffectMaterial notATexture;
    notATexture.m_parameters.add().m_name = Qv::PureString("textureSampler");
    notATexture.m_parameters[0].m_type = Qv::EffectMaterial::ParameterFloat;
    display.setOnMaterial(notATexture);
    EXPECT_EQ(notATexture.m_parameters[0].m_object, nullptr);
    display.removeFrom();
}

} // namespace
