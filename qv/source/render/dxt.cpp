/*
 * Decodes and encodes 4 by 4 pixel blocks of DXT texture data. The encoders turn RGB bytes into
 * luma and chroma, derive end point pairs in that space, quantise them to 16-bit colours, and
 * compare the summed weighted distance of the pixels to each resulting palette. The DXT1 encoder
 * keeps the best of a three-colour, a four-colour and a one-colour attempt; the DXT5 encoder keeps
 * the better of the last two and packs alpha separately. The one-colour attempt reads two shared
 * tables, so initialize must have run before it; decoding needs no tables.
 */
#include "render/dxt.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace Qv {
namespace Dxt {

// For each 8-bit level, the two end point codes whose point at one third of the way comes closest
// to it: entry 0 is the end that counts twice, entry 1 the other. This one serves the 5-bit
// channels red and blue, scTable63 the 6-bit green.
u8 scTable31[256][2];
u8 scTable63[256][2];
// Set after both tables are filled; the encoders here do not test it.
bool initialized = false;
const float oneWeights[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// and 16 gives 128 | 4 = 132.
inline s32 expand5(s32 v) { return (v << 3) | (v >> 2); }
inline s32 expand6(s32 v) { return (v << 2) | (v >> 4); }

inline s32 clampInt(s32 v, s32 high) { return v < 0 ? 0 : (v > high ? high : v); }
// Nearest integer, halves to even (the default rounding mode).
inline s32 roundEven(float v) { return static_cast<s32>(std::nearbyint(v)); }

// Tries every pair of codes for every level, with the same truncating division by 3 that
// decodeColorBlock uses.
void initTables()
{
    for (s32 t = 0; t < 256; ++t) {
        s32 best = 1000000;
        for (s32 a = 0; a < 32; ++a)
            for (s32 b = 0; b < 32; ++b) {
                const s32 d = (2 * expand5(a) + expand5(b)) / 3 - t;
                // Strictly less, so the first of equally good pairs stays. Level 101 gets (3, 31),
                // since (2 * 24 + 255) / 3 = 101, although the later (12, 13) also gives 101.
                if (d * d < best) {
                    best = d * d;
                    scTable31[t][0] = u8(a);
                    scTable31[t][1] = u8(b);
                }
            }
        best = 1000000;
        for (s32 a = 0; a < 64; ++a)
            for (s32 b = 0; b < 64; ++b) {
                const s32 spread = std::abs(expand6(b) - expand6(a));
                const s32 miss = std::abs((2 * expand6(a) + expand6(b)) / 3 - t);
                // Green also weighs how far apart the ends lie: one level of miss costs as much as
                // 64 levels of spread. An exact pair 100 apart (cost 100) loses to a pair 4 apart
                // that misses by one (cost 68).
                if (spread + 64 * miss < best) {
                    best = spread + 64 * miss;
                    scTable63[t][0] = u8(a);
                    scTable63[t][1] = u8(b);
                }
            }
    }
}

// --- colour space

struct Ycc {
    // Luma runs from 0 to 1. Both chroma values carry the factor x and are centred on x / 2, so x
    // sets how much chroma counts against luma in distance2.
    float y, cb, cr;
};

// Channels on a scale of 0 to 1, unlike the 0 to 255 that toYcc takes. Values outside the range
// can occur, because not every luma and chroma triple is a displayable colour.
struct Rgbf {
    float r, g, b;
};

// The luma factors add up to 1 / 255, so white gives 1. The chroma factors cancel for greys, which
// leaves x / 2 in both.
Ycc toYcc(float r, float g, float b, float x)
{
    Ycc c;
    c.y = 0.0011725491f * r + 0.0023019610f * g + 0.00044705885f * b;
    c.cb = x * (0.5f - 0.00066156866f * r - 0.0012992157f * g + 0.0019607844f * b);
    c.cr = x * (0.5f + 0.0019607844f * r - 0.0016419609f * g - 0.00031882353f * b);
    return c;
}

// Undoes toYcc except for the scale: the result is 0 to 1. Divides by x, which therefore must not
// be zero.
Rgbf toRgb(const Ycc& c, float x)
{
    const float cb = c.cb / x - 0.5f;
    const float cr = c.cr / x - 0.5f;
    return {c.y + 1.402f * cr, c.y - 0.34414f * cb - 0.71414f * cr, c.y + 1.772f * cb};
}

inline float distance2(const Ycc& a, const Ycc& b)
{
    const float dy = a.y - b.y, db = a.cb - b.cb, dr = a.cr - b.cr;
    return dy * dy + db * db + dr * dr;
}

void toYccBlock(const u8* rgb, Ycc* pixels, float x)
{
    for (s32 i = 0; i < 16; ++i)
        pixels[i] = toYcc(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], x);
}

// Quantises an end point to R5 G6 B5 in place; returns its 16-bit code.
u16 quantise(Ycc& c, float x, bool clamp)
{
    Rgbf f = toRgb(c, x);
    if (clamp) {
        f.r = f.r < 0 ? 0 : (f.r > 1 ? 1 : f.r);
        f.g = f.g < 0 ? 0 : (f.g > 1 ? 1 : f.g);
        f.b = f.b < 0 ? 0 : (f.b > 1 ? 1 : f.b);
    }
    // Rounding a value slightly out of range could give -1 or 32, which would spill into the
    // neighbouring bit fields of the code; the clamp keeps each channel within its bits.
    const s32 r5 = clampInt(roundEven(31 * f.r), 31);
    const s32 g6 = clampInt(roundEven(63 * f.g), 63);
    const s32 b5 = clampInt(roundEven(31 * f.b), 31);
    // The caller's point becomes the colour that the code decodes to, so palettes and errors
    // computed from it include the loss of quantising. A red of 0.5 gives 15.5, rounds to 16 and
    // comes back as 132 of 255.
    c = toYcc(float(expand5(r5)), float(expand6(g6)), float(expand5(b5)), x);
    return u16((r5 << 11) | (g6 << 5) | b5);
}

// --- palettes

// E0, E1, then the two thirds points.
void calculate4Colors_YCbCr(const Ycc& e0, const Ycc& e1, Ycc* palette, float x)
{
    const Rgbf a = toRgb(e0, x), b = toRgb(e1, x);
    palette[0] = e0;
    palette[1] = e1;
    // The factor 85 is 255 / 3: it takes the thirds and returns to the byte scale in one step.
    // Reds of 1 and 0 give 170 here and 85 in the next entry. The positions are the index values
    // stored in the block.
    palette[2] = toYcc(float(clampInt(roundEven((2 * a.r + b.r) * 85), 255)),
                       float(clampInt(roundEven((2 * a.g + b.g) * 85), 255)),
                       float(clampInt(roundEven((2 * a.b + b.b) * 85), 255)), x);
    palette[3] = toYcc(float(clampInt(roundEven((a.r + 2 * b.r) * 85), 255)),
                       float(clampInt(roundEven((a.g + 2 * b.g) * 85), 255)),
                       float(clampInt(roundEven((a.b + 2 * b.b) * 85), 255)), x);
}

// E0, E1, then the middle.
void calculate3Colors_YCbCr(const Ycc& e0, const Ycc& e1, Ycc* palette, float x)
{
    const Rgbf a = toRgb(e0, x), b = toRgb(e1, x);
    palette[0] = e0;
    palette[1] = e1;
    // The factor 127.5 is 255 / 2, the average of both ends on the byte scale. Entry 3 of the
    // palette is not written, so callers must search three entries.
    palette[2] = toYcc(float(clampInt(roundEven((a.r + b.r) * 127.5f), 255)),
                       float(clampInt(roundEven((a.g + b.g) * 127.5f), 255)),
                       float(clampInt(roundEven((a.b + b.b) * 127.5f), 255)), x);
}

// The nearest palette position; the lower position wins equal distances.
template<s32 N>
s32 colorIndex(const Ycc& p, const Ycc* palette)
{
    s32 best = 0;
    float bestDistance = distance2(p, palette[0]);
    for (s32 k = 1; k < N; ++k) {
        const float d = distance2(p, palette[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

s32 color4Index(const Ycc& p, const Ycc* palette) { return colorIndex<4>(p, palette); }
s32 color3Index(const Ycc& p, const Ycc* palette) { return colorIndex<3>(p, palette); }

// Weighted squared distance of every pixel to its nearest palette entry, in
// four running sums of every fourth pixel.
template<s32 N>
float colorError(const Ycc* pixels, const float* weights, const Ycc* palette)
{
    float sums[4] = {0, 0, 0, 0};
    for (s32 i = 0; i < 16; ++i) {
        float best = distance2(pixels[i], palette[0]);
        for (s32 k = 1; k < N; ++k) {
            const float d = distance2(pixels[i], palette[k]);
            if (d < best)
                best = d;
        }
        // Four partial sums fix the order of the additions. compressSingleColor_YCbCr adds in the
        // same order, so the errors that are compared with each other are rounded alike.
        sums[i & 3] += weights[i] * best;
    }
    return (sums[0] + sums[2]) + (sums[1] + sums[3]);
}

float color4Error(const Ycc* pixels, const float* weights, const Ycc* palette)
{
    return colorError<4>(pixels, weights, palette);
}
float color3Error(const Ycc* pixels, const float* weights, const Ycc* palette)
{
    return colorError<3>(pixels, weights, palette);
}

// --- end points

void calculatePcaEndPoints(const Ycc* pixels, const float* weights, Ycc& e0, Ycc& e1)
{
    // Finds the main axis of the colour cloud and returns the two pixels lying furthest apart
    // along it. The end points are thus actual pixels, still unquantised.
    Ycc m = {0, 0, 0};
    for (s32 i = 0; i < 16; ++i) {
        m.y += weights[i] * pixels[i].y;
        m.cb += weights[i] * pixels[i].cb;
        m.cr += weights[i] * pixels[i].cr;
    }
    m.y *= 0.0625f;
    m.cb *= 0.0625f;
    m.cr *= 0.0625f;

    float c[3][3] = {};
    Ycc low = pixels[0], high = pixels[0];
    for (s32 i = 0; i < 16; ++i) {
        // The deviation is taken from the weighted pixel, not weighted afterwards, to match the
        // mean above, which is the sum of weighted pixels over 16.
        const float d[3] = {weights[i] * pixels[i].y - m.y, weights[i] * pixels[i].cb - m.cb,
                            weights[i] * pixels[i].cr - m.cr};
        for (s32 r = 0; r < 3; ++r)
            for (s32 k = 0; k < 3; ++k)
                c[r][k] += d[r] * d[k];
        low.y = std::fmin(low.y, pixels[i].y);
        low.cb = std::fmin(low.cb, pixels[i].cb);
        low.cr = std::fmin(low.cr, pixels[i].cr);
        high.y = std::fmax(high.y, pixels[i].y);
        high.cb = std::fmax(high.cb, pixels[i].cb);
        high.cr = std::fmax(high.cr, pixels[i].cr);
    }

    // Power iteration: multiplying repeatedly by the covariance matrix turns the vector towards
    // the direction of greatest spread. It starts from the diagonal of the bounding box, which is
    // zero for a block of one colour.
    float v[3] = {high.y - low.y, high.cb - low.cb, high.cr - low.cr};
    for (s32 round = 0; round < 8; ++round) {
        const float w[3] = {c[0][0] * v[0] + c[0][1] * v[1] + c[0][2] * v[2],
                            c[1][0] * v[0] + c[1][1] * v[1] + c[1][2] * v[2],
                            c[2][0] * v[0] + c[2][1] * v[1] + c[2][2] * v[2]};
        const float n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // A vector of almost no length is multiplied by its own length instead of being divided by
        // it, which avoids a division by zero when the block is flat.
        const float s = n > 1e-10f ? 1.0f / n : n;
        v[0] = w[0] * s;
        v[1] = w[1] * s;
        v[2] = w[2] * s;
    }

    e0 = e1 = Ycc{0, 0, 0};
    float lowest = 1e20f, highest = -1e20f;
    for (s32 i = 0; i < 16; ++i) {
        // Pixels of zero weight cannot become end points. In a flat block every projection is
        // equal, so the first weighted pixel supplies both ends; if no pixel has weight, both stay
        // zero.
        if (weights[i] == 0)
            continue;
        const float t = pixels[i].y * v[0] + pixels[i].cb * v[1] + pixels[i].cr * v[2];
        if (t < lowest) {
            lowest = t;
            e0 = pixels[i];
        }
        if (t > highest) {
            highest = t;
            e1 = pixels[i];
        }
    }
}

// Least-squares line p = A + B k through the pixels, k being the share of E0
// (in units of 1 / a) of the palette entry each pixel chose. Returns false
// when every pixel chose the same share (nothing changes).
bool optimizeEndPoints_YCbCr(const Ycc* pixels, const float* weights, const Ycc* palette, bool fourColors, Ycc& e0,
                             Ycc& e1, u16& code0, u16& code1, float x)
{
    // Indexed by palette position: entry 0 is E0 itself (3 of 3 parts), entry 1 is E1 (0 parts),
    // entry 2 has two parts of E0 and entry 3 has one. The order must follow
    // calculate4Colors_YCbCr.
    static const s32 shares4[4] = {3, 0, 2, 1};
    static const s32 shares3[3] = {2, 0, 1};
    const float a = fourColors ? 3.0f : 2.0f;
    float n = 0, sk = 0, skk = 0;
    Ycc sp = {0, 0, 0}, skp = {0, 0, 0};
    s32 firstShare = -1;
    bool varied = false;
    for (s32 i = 0; i < 16; ++i) {
        if (weights[i] == 0)
            continue;
        const s32 share = fourColors ? shares4[color4Index(pixels[i], palette)]
                                     : shares3[color3Index(pixels[i], palette)];
        if (firstShare < 0)
            firstShare = share;
        else if (share != firstShare)
            varied = true;
        const float k = float(share);
        // Beyond skipping zero, the weights do not enter the fit; each remaining pixel counts
        // once.
        n += 1;
        sk += k;
        skk += k * k;
        sp.y += pixels[i].y;
        sp.cb += pixels[i].cb;
        sp.cr += pixels[i].cr;
        skp.y += k * pixels[i].y;
        skp.cb += k * pixels[i].cb;
        skp.cr += k * pixels[i].cr;
    }
    // With one share for all pixels, det below would be zero. Returning here leaves the end points
    // and codes as the caller passed them.
    if (!varied)
        return false;
    // Example with four colours, eight pixels at share 3 and eight at share 0: n = 16, sk = 24,
    // skk = 72, det = 576. The slope is a third of the difference of the two group means, so E0
    // becomes the mean of the first group and E1 that of the second.
    const float det = n * skk - sk * sk;
    const Ycc slope = {(n * skp.y - sk * sp.y) / det, (n * skp.cb - sk * sp.cb) / det, (n * skp.cr - sk * sp.cr) / det};
    const Ycc start = {(sp.y - slope.y * sk) / n, (sp.cb - slope.cb * sk) / n, (sp.cr - slope.cr * sk) / n};
    e0 = {start.y + slope.y * a, start.cb + slope.cb * a, start.cr + slope.cr * a};
    e1 = start;
    // The line is extended to its ends and may leave the RGB range, hence the clamping.
    code0 = quantise(e0, x, true);
    code1 = quantise(e1, x, true);
    return true;
}

// Stores the low byte first whatever the byte order of the machine; expandedColor and
// decodeColorBlock read it back the same way.
void writeColorBlock(u8* block, u16 first, u16 second, u32 indices)
{
    block[0] = u8(first);
    block[1] = u8(first >> 8);
    block[2] = u8(second);
    block[3] = u8(second >> 8);
    block[4] = u8(indices);
    block[5] = u8(indices >> 8);
    block[6] = u8(indices >> 16);
    block[7] = u8(indices >> 24);
}

// The four- and three-colour modes: principal end points, refined while the
// error falls (at most four rounds), then encoded.
float compressColors(const u8* rgb, const float* weights, u8* block, float x, bool fourColors)
{
    Ycc pixels[16];
    toYccBlock(rgb, pixels, x);
    Ycc e0, e1;
    calculatePcaEndPoints(pixels, weights, e0, e1);
    u16 code0 = quantise(e0, x, false);
    u16 code1 = quantise(e1, x, false);

    Ycc palette[4];
    auto build = [&](const Ycc& a, const Ycc& b, Ycc* p) {
        if (fourColors)
            calculate4Colors_YCbCr(a, b, p, x);
        else
            calculate3Colors_YCbCr(a, b, p, x);
    };
    auto error = [&](const Ycc* p) {
        return fourColors ? color4Error(pixels, weights, p) : color3Error(pixels, weights, p);
    };
    build(e0, e1, palette);
    float err = error(palette);

    for (s32 round = 0; round < 4; ++round) {
        // The refinement works on copies, so a round that does not lower the error is dropped and
        // the previous end points, codes and palette remain in force.
        Ycc n0 = e0, n1 = e1;
        u16 nc0 = code0, nc1 = code1;
        if (!optimizeEndPoints_YCbCr(pixels, weights, palette, fourColors, n0, n1, nc0, nc1, x))
            break;
        Ycc candidate[4];
        build(n0, n1, candidate);
        const float candidateError = error(candidate);
        // Written as a negation so that an error that is not a number also ends the loop.
        if (!(candidateError < err))
            break;
        e0 = n0;
        e1 = n1;
        code0 = nc0;
        code1 = nc1;
        std::memcpy(palette, candidate, sizeof palette);
        err = candidateError;
    }

    u32 indices = 0;
    if (fourColors) {
        // The block's first colour must be the larger one.
        const bool swapped = code0 < code1;
        // Exchanging the ends mirrors the palette: 0 and 1 change places, and so do the thirds 2
        // and 3.
        static const u32 direct[4] = {0, 1, 2, 3};
        static const u32 exchanged[4] = {1, 0, 3, 2};
        const u32* map = swapped ? exchanged : direct;
        // Equal codes decode in three-colour mode, where index 3 is black. The indices then stay
        // 0, which selects the first colour in either mode. Otherwise pixel 15 is shifted in
        // first, so that pixel 0 ends in the lowest two bits.
        if (code0 != code1)
            for (s32 i = 15; i >= 0; --i)
                indices = (indices << 2) | map[color4Index(pixels[i], palette)];
        writeColorBlock(block, swapped ? code1 : code0, swapped ? code0 : code1, indices);
    } else {
        // The block's first colour must not be the larger one.
        const bool swapped = code0 > code1;
        static const u32 direct[3] = {0, 1, 2};
        // The middle entry is the same from both sides, so index 2 stays; index 3, black in this
        // mode, is never produced.
        static const u32 exchanged[3] = {1, 0, 2};
        const u32* map = swapped ? exchanged : direct;
        if (code0 != code1)
            for (s32 i = 15; i >= 0; --i)
                indices = (indices << 2) | map[color3Index(pixels[i], palette)];
        writeColorBlock(block, swapped ? code1 : code0, swapped ? code0 : code1, indices);
    }
    return err;
}

// --- alpha

void writeAlphaBlock(u8* block, s32 alpha0, s32 alpha1, const u8* indices)
{
    block[0] = u8(alpha0);
    block[1] = u8(alpha1);
    // Sixteen indices of three bits fill 48 bits, pixel 0 lowest, written as six bytes from the
    // low end. Each index must be below 8, or it would run into its neighbour.
    u64 bits = 0;
    for (s32 i = 15; i >= 0; --i)
        bits = (bits << 3) | indices[i];
    for (s32 k = 0; k < 6; ++k)
        block[2 + k] = u8(bits >> (8 * k));
}

// Per pixel the lowest palette index of the smallest squared difference;
// returns the summed squares.
s32 alphaIndices(const u8* alpha, const s32* palette, u8* indices)
{
    s32 total = 0;
    for (s32 i = 0; i < 16; ++i) {
        s32 best = 0;
        s32 bestError = (alpha[i] - palette[0]) * (alpha[i] - palette[0]);
        for (s32 k = 1; k < 8; ++k) {
            const s32 e = (alpha[i] - palette[k]) * (alpha[i] - palette[k]);
            if (e < bestError) {
                bestError = e;
                best = k;
            }
        }
        // The indices may be null when a caller needs just the error, as in the pair search of
        // compressDxt5Alpha_m2.
        if (indices)
            indices[i] = u8(best);
        total += bestError;
    }
    return total;
}

// Four steps between the ends plus fixed 0 and 255. For 10 and 20 the steps are 12, 14, 16 and 18.
// Stored values select this palette when the first is not larger than the second, so lo must not
// exceed hi.
void sixValuePalette(s32 lo, s32 hi, s32* palette)
{
    palette[0] = lo;
    palette[1] = hi;
    palette[2] = (4 * lo + hi) / 5;
    palette[3] = (3 * lo + 2 * hi) / 5;
    palette[4] = (2 * lo + 3 * hi) / 5;
    palette[5] = (lo + 4 * hi) / 5;
    palette[6] = 0;
    palette[7] = 255;
}

// Six steps between the ends, truncated: 70 and 0 give 60, 50, 40, 30, 20, 10. The decoder picks
// this palette when the first value is larger.
void eightValuePalette(s32 a0, s32 a1, s32* palette)
{
    palette[0] = a0;
    palette[1] = a1;
    for (s32 k = 1; k < 7; ++k)
        palette[k + 1] = ((7 - k) * a0 + k * a1) / 7;
}

// Unpacks the two end colours to 8 bits per channel. The result is nonzero when the first code is
// larger, which means four-colour mode; the order of the codes is the sole mode flag.
s32 expandedColor(const u8* block, s32 offset, u8 (*out)[3])
{
    const u16 c0 = u16(block[offset] | (block[offset + 1] << 8));
    const u16 c1 = u16(block[offset + 2] | (block[offset + 3] << 8));
    const u16 codes[2] = {c0, c1};
    for (s32 k = 0; k < 2; ++k) {
        out[k][0] = u8(expand5(codes[k] >> 11));
        out[k][1] = u8(expand6((codes[k] >> 5) & 63));
        out[k][2] = u8(expand5(codes[k] & 31));
    }
    return c0 > c1;
}

void decodeColorBlock(const u8* block, u8* rgb)
{
    u8 colors[4][3];
    if (expandedColor(block, 0, colors)) {
        for (s32 c = 0; c < 3; ++c) {
            colors[2][c] = u8((2 * colors[0][c] + colors[1][c]) / 3);
            colors[3][c] = u8((colors[0][c] + 2 * colors[1][c]) / 3);
        }
    } else {
        for (s32 c = 0; c < 3; ++c) {
            colors[2][c] = u8((colors[0][c] + colors[1][c]) >> 1);
            colors[3][c] = 0;
        }
    }
    const u32 bits = u32(block[4]) | (u32(block[5]) << 8) | (u32(block[6]) << 16) | (u32(block[7]) << 24);
    for (s32 i = 0; i < 16; ++i) {
        const u8* color = colors[(bits >> (2 * i)) & 3];
        rgb[3 * i] = color[0];
        rgb[3 * i + 1] = color[1];
        rgb[3 * i + 2] = color[2];
    }
}

} // namespace

void initialize()
{
    // Concurrent callers wait until the first one has filled the tables; later calls return at
    // once.
    static std::once_flag once;
    std::call_once(once, [] {
        initTables();
        initialized = true;
    });
}

// --- decoding

void decompressDxt1(const u8* block, u8* rgb) { decodeColorBlock(block, rgb); }

void decompressDxt3Alpha(const u8* block, u8* alpha)
{
    // Two pixels per byte, the even one in the low half. The factor 17 spreads 0 to 15 over 0 to
    // 255: a byte of 0xF8 gives 8 * 17 = 136, then 255.
    for (s32 i = 0; i < 16; ++i)
        alpha[i] = u8(((block[i >> 1] >> (4 * (i & 1))) & 15) * 17);
}

void decompressDxt5Alpha(const u8* block, u8* alpha)
{
    s32 palette[8];
    if (block[0] > block[1])
        eightValuePalette(block[0], block[1], palette);
    else
        sixValuePalette(block[0], block[1], palette);
    u64 bits = 0;
    for (s32 k = 5; k >= 0; --k)
        bits = (bits << 8) | block[2 + k];
    for (s32 i = 0; i < 16; ++i)
        alpha[i] = u8(palette[(bits >> (3 * i)) & 7]);
}

void decompressDxt3(const u8* block, u8* rgb, u8* alpha)
{
    // The first 8 bytes of the 16-byte block hold alpha, the last 8 the colours; DXT5 is laid out
    // the same way.
    decompressDxt3Alpha(block, alpha);
    decodeColorBlock(block + 8, rgb);
}

void decompressDxt5(const u8* block, u8* rgb, u8* alpha)
{
    decompressDxt5Alpha(block, alpha);
    decodeColorBlock(block + 8, rgb);
}

// --- encoding

float compress4Colors_YCbCr(const u8* rgb, const float* weights, u8* block, float x)
{
    return compressColors(rgb, weights, block, x, true);
}

float compress3Colors_YCbCr(const u8* rgb, const float* weights, u8* block, float x)
{
    return compressColors(rgb, weights, block, x, false);
}

float compressSingleColor_YCbCr(const u8* rgb, const float* weights, u8* block, float x)
{
    float mean[3] = {0, 0, 0};
    for (s32 i = 0; i < 16; ++i)
        for (s32 c = 0; c < 3; ++c)
            mean[c] += weights[i] * 0.0625f * float(rgb[3 * i + c]);
    const s32 r = clampInt(roundEven(mean[0]), 255);
    const s32 g = clampInt(roundEven(mean[1]), 255);
    const s32 b = clampInt(roundEven(mean[2]), 255);
    const u8* rt = scTable31[r];
    const u8* gt = scTable63[g];
    const u8* bt = scTable31[b];
    const u16 codeA = u16((rt[0] << 11) | (gt[0] << 5) | bt[0]);
    const u16 codeB = u16((rt[1] << 11) | (gt[1] << 5) | bt[1]);
    // The table colour is two thirds codeA and one third codeB. If codeB must go first to select
    // four-colour mode, that point is index 3 for every pixel, otherwise index 2. With equal codes
    // the decoder uses three-colour mode, where index 2 is the average of two equal colours and
    // still correct.
    if (codeA < codeB)
        writeColorBlock(block, codeB, codeA, 0xFFFFFFFFu);
    else
        writeColorBlock(block, codeA, codeB, 0xAAAAAAAAu);

    // The colour the pixels will get, computed from the table codes instead of the mean, so that
    // the error includes what the tables could not match.
    const Ycc color = toYcc(float(roundEven(float(2 * expand5(rt[0]) + expand5(rt[1])) * 0.33333334f)),
                            float(roundEven(float(2 * expand6(gt[0]) + expand6(gt[1])) * 0.33333334f)),
                            float(roundEven(float(2 * expand5(bt[0]) + expand5(bt[1])) * 0.33333334f)), x);
    Ycc pixels[16];
    toYccBlock(rgb, pixels, x);
    float sums[4] = {0, 0, 0, 0};
    for (s32 i = 0; i < 16; ++i)
        sums[i & 3] += weights[i] * distance2(pixels[i], color);
    return (sums[0] + sums[2]) + (sums[1] + sums[3]);
}

float compressDxt1_YCbCr(const u8* rgb, u8* block, float x)
{
    u8 three[8], four[8], single[8];
    const float e3 = compress3Colors_YCbCr(rgb, oneWeights, three, x);
    const float e4 = compress4Colors_YCbCr(rgb, oneWeights, four, x);
    const float e1 = compressSingleColor_YCbCr(rgb, oneWeights, single, x);
    // Ties favour four colours, then the single colour, then three colours. The errors are
    // comparable because all attempts use the same weights and the same x.
    if (e4 <= e3 && e4 <= e1) {
        std::memcpy(block, four, 8);
        return e4;
    }
    if (e1 <= e3) {
        std::memcpy(block, single, 8);
        return e1;
    }
    std::memcpy(block, three, 8);
    return e3;
}

float compressDxt5_YCbCr(const u8* rgb, const u8* alpha, u8* block, float x)
{
    float weights[16];
    // Colour errors count less where the pixel is more transparent: alpha 255 weighs 1.0 and alpha
    // 0 still 0.2, so no pixel drops out of the fit.
    for (s32 i = 0; i < 16; ++i)
        weights[i] = float(alpha[i]) * 0.0031372551f + 0.2f;
    compressDxt5Alpha(alpha, block);
    u8 four[8], single[8];
    const float e4 = compress4Colors_YCbCr(rgb, weights, four, x);
    const float e1 = compressSingleColor_YCbCr(rgb, weights, single, x);
    // On a tie the single colour is taken. The returned error covers the colour half of the block,
    // not the alpha half.
    std::memcpy(block + 8, e4 < e1 ? four : single, 8);
    return e4 < e1 ? e4 : e1;
}

s32 compressDxt5Alpha_m1(const u8* alpha, u8* block)
{
    // Spans the eight-value palette from the largest alpha to the smallest. If all alphas are
    // equal, the decoder reads the block with the six-value palette instead; the result holds,
    // because every index is then 0 and entry 0 is the first stored value in both.
    s32 a0 = alpha[0], a1 = alpha[0];
    for (s32 i = 1; i < 16; ++i) {
        a0 = alpha[i] > a0 ? alpha[i] : a0;
        a1 = alpha[i] < a1 ? alpha[i] : a1;
    }
    s32 palette[8];
    eightValuePalette(a0, a1, palette);
    u8 indices[16];
    const s32 err = alphaIndices(alpha, palette, indices);
    writeAlphaBlock(block, a0, a1, indices);
    return err;
}

s32 compressDxt5Alpha_m2(const u8* alpha, u8* block)
{
    bool present[256] = {};
    for (s32 i = 0; i < 16; ++i)
        present[alpha[i]] = true;
    s32 values[16];
    s32 count = 0;
    // The values 0 and 255 are left out because the six-value palette always contains them, which
    // leaves the two ends free for the values between.
    for (s32 v = 1; v < 255; ++v)
        if (present[v])
            values[count++] = v;

    // These ends stand when every alpha is 0 or 255; entries 0 and 1 then match exactly and the
    // error is zero.
    s32 lo = 0, hi = 255, err = 0;
    s32 palette[8];
    if (count > 0) {
        s32 best = -1;
        // Tries each pair of occurring values, at most 136 for sixteen different ones. Pairs of a
        // value with itself are included, so a single value in between also finds its ends. Since
        // the values ascend, lo never exceeds hi.
        for (s32 i = 0; i < count; ++i)
            for (s32 j = i; j < count; ++j) {
                sixValuePalette(values[i], values[j], palette);
                const s32 e = alphaIndices(alpha, palette, nullptr);
                if (best < 0 || e < best) {
                    best = e;
                    lo = values[i];
                    hi = values[j];
                }
            }
        err = best;
    }
    sixValuePalette(lo, hi, palette);
    u8 indices[16];
    alphaIndices(alpha, palette, indices);
    writeAlphaBlock(block, lo, hi, indices);
    return err;
}

void compressDxt5Alpha(const u8* alpha, u8* block)
{
    u8 m1[8], m2[8];
    const s32 e1 = compressDxt5Alpha_m1(alpha, m1);
    const s32 e2 = compressDxt5Alpha_m2(alpha, m2);
    // Both methods return summed squared differences, so they compare directly; a tie takes the
    // six-value block.
    std::memcpy(block, e1 < e2 ? m1 : m2, 8);
}

} // namespace Dxt
} // namespace Qv
