#pragma once
// One of the textures that show the dot buffer on the table: the buffer
// turned into a 512 x 128 RGBA 4-4-4-4 image, every dot a block of mode x
// mode texels (the display's render mode, 1, 2 or 3) whose colours are the
// palette's four shades of the dot's level, inside a frame of black texels.
//
// A display keeps two textures and uploads into the one not drawn last
// (refresh switches between them), so the texture being drawn is never the
// one being written. The device creates the displays; the table host
// initialises them on the graphics context of the display manager, refreshes
// them every rendered frame and binds each to its material.
//
// Staging image: 512 texels of 2 bytes a row, row 0 first. With W = 128 *
// mode and H = 32 * mode, dot (x, y) covers the block whose top-left texel is
// (3 + mode * x, 3 + mode * y). Around the dots: one column and row of
// 0x000A (black, alpha 10 of 15) at column 2, column W + 3, row 2 and row
// H + 3, then two of 0x000F (opaque black) out to column W + 5 and row H + 5;
// everything beyond is 0 (transparent). The frame is written once, by
// initialize, and never again.
//
// Blocks of a dot of level L with shades C0..C3 (rows top to bottom):
//   mode 1: C3
//   mode 2: C0 C1 / C1 C2
//   mode 3: C2 C1 C2 / C1 C0 C1 / C2 C1 C2
// A shade becomes a texel by the upper four bits of each channel: red in
// bits 12-15, green 8-11, blue 4-7, alpha 0-3.
#include <vector>

#include "base/qvtypes.h"
#include "dotmatrix_misc.h"
#include "render/texture.h"

namespace Qv {
class EffectMaterial;
}

class DotMatrixPalette;

constexpr Qv::s32 dotMatrixTextureWidth = 512;
constexpr Qv::s32 dotMatrixTextureHeight = 128;
// The bytes of the staging image that are uploaded.
constexpr Qv::s32 dotMatrixStagingBytes = dotMatrixTextureWidth * dotMatrixTextureHeight * 2;

// The mode the staging image is drawn in: 1, 2, and 3 for every other value.
inline Qv::s32 dotMatrixBlockSize(Qv::s32 mode)
{
    return mode == 1 || mode == 2 ? mode : 3;
}

// The shade as a texel: the upper four bits of red, green, blue and alpha.
inline Qv::u16 dotMatrixTexel(const Qv::u8* rgba)
{
    return Qv::u16((rgba[0] >> 4) << 12 | (rgba[1] >> 4) << 8 | (rgba[2] >> 4) << 4 | (rgba[3] >> 4));
}

// The whole staging image (dotMatrixTextureWidth x dotMatrixTextureHeight
// texels) for the mode: the frame, 0 in the dot area and beyond.
void writeDotMatrixFrame(Qv::u16* texels, Qv::s32 mode);

// The dots of the buffer (128 x 32, values 0, 1, 2) through the palette into
// the dot area of the staging image, two neighbouring texels stored at once.
// The frame around the dot area keeps its texels. A dot value above 2 (which
// the buffer never holds) draws as level 0.
void convertDotMatrixDots(Qv::u16* texels, const Qv::u8* dots, const DotMatrixPalette& palette, Qv::s32 mode);

// The dot buffer as a person sees it on a display of the mode: the staging
// image's used area ((128 * block + 6) x (32 * block + 6) texels, the frame
// included), each texel widened to RGBA8 (top row first).
struct DotMatrixPicture {
    int width = 0;
    int height = 0;
    std::vector<Qv::u8> rgba;
};
DotMatrixPicture dotMatrixPicture(const Qv::u8* dots, const DotMatrixPalette& palette, Qv::s32 mode);

class DotMatrixDisplay : public DmxSafeDump::Node {
public:
    // The staging image and both textures, registered with the bitmap
    // repository; no render mode yet.
    DotMatrixDisplay();
    // Unregisters and frees the textures and the staging image.
    ~DotMatrixDisplay() override;

    // Creates both textures on the display manager's graphics context
    // (linear filters, clamped to the edge), stores the mode, writes the
    // frame of the staging image and makes texture 0 current. Textures that
    // are already on the context are kept. Without a graphics context only
    // the mode and the frame.
    void initialize(int mode);
    // Destroys both textures on the graphics context.
    void removeFrom();
    // Switches to the other texture, converts the dots through the palette
    // and uploads the whole staging image into that texture (when it is on
    // the graphics context).
    void refresh(const unsigned char* dots, const DotMatrixPalette& palette);
    // The same from the device's buffer and palette; nothing at all while
    // the display controller has chosen no palette (or there are no dots).
    void refresh(const unsigned char* dots, const DotMatrixPalette* palette);
    // Sets the material's texture parameter "textureSampler" to the texture
    // uploaded last. A material without that texture parameter is left as
    // it is.
    void setOnMaterial(Qv::EffectMaterial& material);

    // -1 until initialize, then the mode it was given.
    Qv::s32 renderMode = -1;
    // dotMatrixStagingBytes * 2 bytes, of which the first
    // dotMatrixStagingBytes are the staging image.
    Qv::u8* texels;
    // 0 or 1: the texture uploaded last, the one to draw.
    Qv::s32 currentTexture = 0;
    Qv::PlaneTexture textures[2];

private:
    Qv::u16* stagingTexels() { return reinterpret_cast<Qv::u16*>(texels); }
};
