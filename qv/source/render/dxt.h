#pragma once
// The S3TC block codec: decoders of DXT1, DXT3 and DXT5 blocks, and the
// engine's own encoder.
//
// Blocks cover 4 x 4 pixels, pixel i at row i / 4 and column i % 4. Colours
// go in and come out as 16 pixels of three bytes (red, green, blue); alpha
// as 16 separate bytes.
//
// The colour encoder works in a weighted YCbCr space (chroma scaled by x; the
// texture converter passes 0.5): it takes the principal axis of the pixels
// as first end points, refines them by least squares over the palette
// positions the pixels chose, and keeps the best of a four-colour, a
// three-colour and a single-colour block. The single-colour block comes from
// two tables that give, per 8-bit value, the pair of 5-bit (6-bit) end
// points whose two-thirds point hits it best. The DXT5 alpha encoder tries
// the eight-value and the six-value palette.
//
// initialize() builds the tables once; call it before the first encode.
// Everything else is a pure function of its arguments.
#include "base/qvtypes.h"

namespace Qv {
namespace Dxt {

// Per 8-bit target value t, the end points (a, b) whose point
// (2 expand(a) + expand(b)) / 3 is nearest to t: 5-bit for red and blue,
// 6-bit for green.
extern u8 scTable31[256][2];
extern u8 scTable63[256][2];
extern bool initialized;
// Sixteen weights of 1.
extern const float oneWeights[16];

void initialize();

// --- decoding

// 8-byte DXT1 block to 48 colour bytes.
void decompressDxt1(const u8* block, u8* rgb);
// 16-byte DXT3 / DXT5 blocks to 48 colour bytes and 16 alpha bytes.
void decompressDxt3(const u8* block, u8* rgb, u8* alpha);
void decompressDxt5(const u8* block, u8* rgb, u8* alpha);
// The 8-byte alpha halves alone.
void decompressDxt3Alpha(const u8* block, u8* alpha);
void decompressDxt5Alpha(const u8* block, u8* alpha);

// --- encoding

// 48 colour bytes to an 8-byte DXT1 block; returns the block's error.
float compressDxt1_YCbCr(const u8* rgb, u8* block, float x);
// 48 colour bytes and 16 alpha bytes to a 16-byte DXT5 block; the colour
// half is weighted by alpha (transparent pixels count 0.2). Returns the
// colour half's error.
float compressDxt5_YCbCr(const u8* rgb, const u8* alpha, u8* block, float x);
// 16 alpha bytes to an 8-byte DXT5 alpha block (also one channel of a
// two-channel block).
void compressDxt5Alpha(const u8* alpha, u8* block);

// The modes on their own, each writing an 8-byte colour block and returning
// its weighted error.
float compress4Colors_YCbCr(const u8* rgb, const float* weights, u8* block, float x);
float compress3Colors_YCbCr(const u8* rgb, const float* weights, u8* block, float x);
float compressSingleColor_YCbCr(const u8* rgb, const float* weights, u8* block, float x);
// The alpha modes on their own; each returns the sum of squared differences.
s32 compressDxt5Alpha_m1(const u8* alpha, u8* block);
s32 compressDxt5Alpha_m2(const u8* alpha, u8* block);

} // namespace Dxt
} // namespace Qv
