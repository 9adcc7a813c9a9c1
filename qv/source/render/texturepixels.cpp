// The main-memory pixel operations of textures: decompression, Morton
// reordering, RGBA8 to LA8 and the generation of missing mip levels.
#include <cstring>

#include "base/swizzle.h"
#include "base/syserror.h"
#include "render/dxt.h"
#include "render/texture.h"
#include "render/textureorder.h"

namespace Qv {

namespace {

// --- ETC1

const s32 etc1Modifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Base colour plus modifier can leave the byte range, for instance 250 + 17, and must saturate
// rather than wrap.
inline u8 clampByte(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// An ETC1 block (most significant byte first) to 16 pixels of R, G, B.
void decodeEtc1Block(const u8* b, u8* rgb)
{
    // The high word holds the base colours, the two table numbers and the two flags; the low word
    // holds the 2-bit index of each pixel.
    const u32 high = (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
    const u32 low = (u32(b[4]) << 24) | (u32(b[5]) << 16) | (u32(b[6]) << 8) | u32(b[7]);
    const bool differential = (high & 2) != 0;
    const bool flip = (high & 1) != 0;
    s32 base[2][3];
    for (s32 c = 0; c < 3; ++c) {
        // Red, green and blue start at bits 27, 19 and 11 of the high word.
        const s32 shift = 27 - 8 * c;
        if (differential) {
            const s32 v = s32(high >> shift) & 31;
            s32 d = s32(high >> (shift - 3)) & 7;
            // The difference is a signed 3-bit number: 5 stands for -3.
            d = d >= 4 ? d - 8 : d;
            // The mask keeps the second colour within five bits, so 30 + 3 wraps to 1 and the
            // widening below stays within a byte.
            const s32 v2 = (v + d) & 31;
            // Five bits widen to eight by repeating the top bits, so that 31 gives 255 and 16
            // gives 132.
            base[0][c] = (v << 3) | (v >> 2);
            base[1][c] = (v2 << 3) | (v2 >> 2);
        } else {
            // Without the differential flag both colours have four bits each. Multiplying by 17
            // repeats them, so 9 becomes 153 and 15 becomes 255.
            base[0][c] = (s32(high >> (shift + 1)) & 15) * 17;
            base[1][c] = (s32(high >> (shift - 3)) & 15) * 17;
        }
    }
    const s32 table[2] = {s32(high >> 5) & 7, s32(high >> 2) & 7};
    for (s32 x = 0; x < 4; ++x)
        for (s32 y = 0; y < 4; ++y) {
            // Indices run down the columns: the pixel at x 1, y 2 has number 6, with its low bit
            // at bit 6 and its high bit at bit 22.
            const s32 i = x * 4 + y;
            const s32 index = s32(((low >> (16 + i)) & 1) << 1 | ((low >> i) & 1));
            // With flip the two halves lie one above the other, each 4 x 2; without it they lie
            // side by side, each 2 x 4.
            const s32 sub = flip ? (y >= 2) : (x >= 2);
            const s32 modifier = etc1Modifiers[table[sub]][index];
            u8* p = rgb + 3 * (y * 4 + x);
            for (s32 c = 0; c < 3; ++c)
                p[c] = clampByte(base[sub][c] + modifier);
        }
}

// The tiled formats keep the eight bytes of an ETC1 block in reverse, while decodeEtc1Block
// expects the most significant byte first.
void reversed8(const u8* block, u8* out)
{
    for (s32 k = 0; k < 8; ++k)
        out[k] = block[7 - k];
}

// --- level decoding

// One level: where its bytes start and end in the source, its size in
// pixels, and where its pixels go.
struct LevelJob {
    const u8* source;
    // Bounds every block or texel read, since the level's pixel size alone does not tell how many
    // bytes exist.
    s64 sourceBytes;
    s32 width, height;
    u8* destination;
};

// Writes a decoded 4 x 4 block (16 pixels of inBytes colour bytes, optional
// alpha) into the level; pixels outside the level are dropped.
void putBlock(const LevelJob& job, s32 bx, s32 by, const u8* colors, s32 colorBytes, const u8* alpha,
              s32 pixelBytes)
{
    for (s32 j = 0; j < 4; ++j) {
        const s32 y = 4 * by + j;
        // Stopping early is enough because rows and columns only grow. A 2 x 2 level takes just
        // the top left four pixels of its one block.
        if (y >= job.height)
            break;
        for (s32 i = 0; i < 4; ++i) {
            const s32 x = 4 * bx + i;
            if (x >= job.width)
                break;
            u8* p = job.destination + (s64(y) * job.width + x) * pixelBytes;
            // The index counts within the full 4 x 4 block even when the level is narrower, so
            // pixel (1, 1) is always number 5.
            const s32 k = j * 4 + i;
            std::memcpy(p, colors + k * colorBytes, std::size_t(colorBytes));
            if (alpha)
                p[colorBytes] = alpha[k];
            else if (pixelBytes > colorBytes)
                p[colorBytes] = 255;
        }
    }
}

void decodeBlockLevel(const LevelJob& job, s32 format)
{
    // The block count is rounded down, with at least one per side, to match how levels are stored:
    // 10 x 6 pixels give 2 x 1 blocks. Rounding up would read blocks belonging to the next level.
    const s32 bw = job.width / 4 > 1 ? job.width / 4 : 1;
    const s32 bh = job.height / 4 > 1 ? job.height / 4 : 1;
    const s32 blockBytes = format == TiledETC1 ? 8 : (format == TiledETC1A4 ? 16 : planeBlockBytes(format));
    for (s32 by = 0; by < bh; ++by)
        for (s32 bx = 0; bx < bw; ++bx) {
            s64 index = s64(by) * bw + bx;
            if (format == TiledETC1 || format == TiledETC1A4)
                index = ctrCompressedZig(bx, by, bw, bh);
            // Levels below one block and tiled orders of odd sizes may name
            // bytes the level does not hold.
            if (index < 0 || (index + 1) * blockBytes > job.sourceBytes)
                continue;
            const u8* block = job.source + index * blockBytes;
            u8 rgb[48], alpha[16], etc[8];
            switch (format) {
            case DXT1:
                Dxt::decompressDxt1(block, rgb);
                putBlock(job, bx, by, rgb, 3, nullptr, 3);
                break;
            case DXT3:
                Dxt::decompressDxt3(block, rgb, alpha);
                putBlock(job, bx, by, rgb, 3, alpha, 4);
                break;
            case DXT5:
                Dxt::decompressDxt5(block, rgb, alpha);
                putBlock(job, bx, by, rgb, 3, alpha, 4);
                break;
            case BC5: {
                u8 luminance[16];
                // BC5 here is two 8-byte blocks in the DXT5 alpha layout, the first giving
                // luminance and the second alpha, which together make LA8.
                Dxt::decompressDxt5Alpha(block, luminance);
                Dxt::decompressDxt5Alpha(block + 8, alpha);
                putBlock(job, bx, by, luminance, 1, alpha, 2);
                break;
            }
            case ETC1:
                decodeEtc1Block(block, rgb);
                putBlock(job, bx, by, rgb, 3, nullptr, 4);
                break;
            case TiledETC1:
                reversed8(block, etc);
                decodeEtc1Block(etc, rgb);
                putBlock(job, bx, by, rgb, 3, nullptr, 4);
                break;
            case TiledETC1A4: {
                u64 bits = 0;
                // Starting from byte 7 makes byte 0 the lowest, so the nibble numbers below count
                // up from the first byte.
                for (s32 k = 7; k >= 0; --k)
                    bits = (bits << 8) | block[k];
                // The 4-bit alphas run down the columns, as the ETC1 indices do.
                for (s32 x = 0; x < 4; ++x)
                    for (s32 y = 0; y < 4; ++y)
                        alpha[y * 4 + x] = u8(((bits >> (4 * (x * 4 + y))) & 15) * 17);
                reversed8(block + 8, etc);
                decodeEtc1Block(etc, rgb);
                putBlock(job, bx, by, rgb, 3, alpha, 4);
                break;
            }
            default:
                break;
            }
        }
}

// Texels A, B, G, R in the tiled order to R, G, B, A.
void decodeTiledAbgrLevel(const LevelJob& job)
{
    for (s32 y = 0; y < job.height; ++y)
        for (s32 x = 0; x < job.width; ++x) {
            const s64 index = ctrUncompressedZig(x, y, job.width, job.height);
            u8* p = job.destination + (s64(y) * job.width + x) * 4;
            // An order that points outside the level's bytes yields a transparent black texel
            // instead of a read past the end.
            if (index < 0 || (index + 1) * 4 > job.sourceBytes) {
                std::memset(p, 0, 4);
                continue;
            }
            const u8* s = job.source + index * 4;
            p[0] = s[3];
            p[1] = s[2];
            p[2] = s[1];
            p[3] = s[0];
        }
}

void decodeLevel(const LevelJob& job, s32 format)
{
    if (format == TiledABGR8)
        decodeTiledAbgrLevel(job);
    else
        decodeBlockLevel(job, format);
}

// The format a decompression turns the given one into; -1 when the
// format needs no decoding and -2 when it cannot be decoded.
s32 decompressedFormat(s32 format, s32 mipCount)
{
    // decompressedPixelFormat and PlaneTexture::decompress both decide by this table, after
    // undoing byte swapping and Morton order, so the predicted format and the real result agree.
    switch (format) {
    case RGB8:
    case XRGB8:
    case RGBX8:
    case ARGB8:
    case RGBA8:
    case MortonRGBA8:
    case TiledBGR8:
        return -1;
    case DXT1:
        return RGB8;
    case DXT3:
    case DXT5:
    case TiledETC1A4:
    case TiledABGR8:
        return RGBA8;
    case BC5:
        return LA8;
    case ETC1:
    case TiledETC1:
        return RGBX8;
    case PVRTC4_RGB:
        // PVRTC pixels are not decoded. A texture without levels has none, so only its format
        // changes.
        return mipCount == 0 ? RGBX8 : -2;
    case PVRTC4_RGBA:
        return mipCount == 0 ? RGBA8 : -2;
    default:
        return -2;
    }
}

// The range tests here and the subtractions in the decompressions depend on the swapped and Morton
// formats following the same order as the plain DXT formats.
bool isSwappedBlockFormat(s32 format) { return format >= SwappedDXT1 && format <= SwappedBC5; }
bool isMortonBlockFormat(s32 format) { return format >= MortonDXT1 && format <= MortonDXT5; }

} // namespace

// --- plane textures

namespace {

// Moves every level's texels (RGBA8) or blocks between Morton and linear order.
void reorderPlaneLevels(PlaneTexture& t, bool toLinear)
{
    // Missing pixels are acceptable only when there are no levels to read.
    fatalUnless(t.m_pixels || t.m_mipCount == 0, "texture: reordering a texture without pixels");
    const bool blocks = t.m_format != MortonRGBA8 && t.m_format != RGBA8;
    // Still the format before the conversion: callers change m_format only after this returns, and
    // the sizes below depend on it as well.
    const s32 itemBytes = blocks ? planeBlockBytes(t.m_format) : 4;
    u8* reordered = static_cast<u8*>(t.allocate(t.pixelsSizeInBytes()));
    for (s32 l = 0; l < t.m_mipCount; ++l) {
        s32 w = t.levelWidth(l), h = t.levelHeight(l);
        // Morton order applies to whole blocks, so the sides are counted in blocks, at least one:
        // a 16 x 8 level moves 4 x 2 items.
        if (blocks) {
            w = w / 4 > 1 ? w / 4 : 1;
            h = h / 4 > 1 ? h / 4 : 1;
        }
        const s64 offset = t.levelOffset(l);
        reorderMorton(t.m_pixels + offset, reordered + offset, w, h, itemBytes, toLinear);
    }
    // The old pixels are freed before the pointer is replaced; the other way round the new buffer
    // would be the one freed.
    t.freeFromMainMemory();
    t.m_pixels = reordered;
}

void reorderCubeFaces(CubeTexture& t, bool toLinear)
{
    fatalUnless(t.m_pixels || t.m_mipCount == 0, "texture: reordering a texture without pixels");
    const s32 faceBytes = t.pixelsSizeInBytes_face();
    const s32 blockBytes = cubeBlockBytes(t.m_format);
    u8* reordered = static_cast<u8*>(t.allocate(6 * faceBytes));
    for (s32 face = 0; face < 6; ++face) {
        // Each face is a complete mip chain, so the offset restarts at the face and then advances
        // level by level.
        s64 offset = s64(face) * faceBytes;
        for (s32 l = 0; l < t.m_mipCount; ++l) {
            const s32 s = levelSide(t.m_size, l);
            const s32 blocks = s / 4 > 1 ? s / 4 : 1;
            reorderMorton(t.m_pixels + offset, reordered + offset, blocks, blocks, blockBytes, toLinear);
            offset += t.pixelsSizeInBytes_face(l);
        }
    }
    t.freeFromMainMemory();
    t.m_pixels = reordered;
}

bool isLinearDxtFormat(s32 format) { return format >= DXT1 && format <= DXT5; }

} // namespace

bool PlaneTexture::mortonToLinear()
{
    if (m_format != MortonRGBA8 && !isMortonBlockFormat(m_format))
        return false;
    reorderPlaneLevels(*this, true);
    // The Morton formats lie at a constant distance from the linear ones, so one subtraction maps
    // each to its counterpart, MortonDXT5 to DXT5 for example.
    m_format = m_format == MortonRGBA8 ? RGBA8 : m_format - (MortonDXT1 - DXT1);
    return true;
}

bool PlaneTexture::linearToMorton()
{
    if (m_format != RGBA8 && !isLinearDxtFormat(m_format))
        return false;
    reorderPlaneLevels(*this, false);
    m_format = m_format == RGBA8 ? MortonRGBA8 : m_format + (MortonDXT1 - DXT1);
    return true;
}

// Tells what PlaneTexture::decompress would leave, without needing pixels, so a caller can ask
// before it meets the stop. SwappedDXT1 becomes DXT1 and then RGB8; RGBA8 answers itself; -1 means
// that decompress would stop. Any change to the steps of decompress has to be repeated here.
s32 decompressedPixelFormat(s32 format, s32 mipCount)
{
    if (isSwappedBlockFormat(format))
        format -= SwappedDXT1 - DXT1;
    if (isMortonBlockFormat(format))
        format -= MortonDXT1 - DXT1;
    else if (format == MortonRGBA8)
        format = RGBA8;
    const s32 target = decompressedFormat(format, mipCount);
    return target == -1 ? format : (target < 0 ? -1 : target);
}

// Undoes byte swapping, then Morton order, then block compression, because the block decoders read
// blocks in normal byte order. Formats that already hold plain texels keep their pixels.
void PlaneTexture::decompress()
{
    Dxt::initialize();
    fatalUnless(m_pixels || m_mipCount == 0, "texture: decompressing a texture without pixels");
    if (isSwappedBlockFormat(m_format)) {
        swapBytePairs(m_pixels, pixelsSizeInBytes());
        m_format -= SwappedDXT1 - DXT1;
    }
    // Morton order becomes linear here, also for the RGBA8 texels of format
    // 68, which then leave as plain RGBA8 rather than unchanged: nothing
    // draws or reads texels in Morton order (the upload takes plain formats
    // only), so a "decompressed" texture that kept that order would still be
    // unusable, and the reordering loses nothing.
    mortonToLinear();

    const s32 target = decompressedFormat(m_format, m_mipCount);
    if (target == -1)
        return;
    fatalUnless(target >= 0, "texture: decompression of this pixel format is not supported");

    const s32 oldFormat = m_format;
    const u8* old = m_pixels;
    // Set before the size is computed, so that pixelsSizeInBytes measures the decoded texture;
    // oldFormat keeps describing the source.
    m_format = target;
    const s32 size = pixelsSizeInBytes();
    u8* decoded = static_cast<u8*>(allocate(size));
    // Partial blocks at the right and bottom edge are not stored: their pixels stay 0.
    std::memset(decoded, 0, std::size_t(size));
    const s32 pixelBytes = pixelSizeInBitsTable[target] / 8;
    s64 sourceOffset = 0, destinationOffset = 0;
    for (s32 l = 0; l < m_mipCount; ++l) {
        const s32 w = levelWidth(l), h = levelHeight(l);
        const s64 sourceBytes = planeLevelSizeInBytes(oldFormat, m_width, m_height, l);
        decodeLevel({old + sourceOffset, sourceBytes, w, h, decoded + destinationOffset}, oldFormat);
        // Source and destination advance separately because their levels differ in size. An 8 x 8
        // DXT1 level moves the source by 32 bytes and the destination by 192.
        sourceOffset += sourceBytes;
        destinationOffset += s64(w) * h * pixelBytes;
    }
    freeFromMainMemory();
    m_pixels = decoded;
}

void PlaneTexture::convertTo(PixelFormat format)
{
    fatalUnless(m_format == RGBA8 && format == LA8, "texture: only RGBA8 converts, and only to LA8");
    fatalUnless(m_pixels || m_mipCount == 0, "texture: converting a texture without pixels");
    // The size covers every level, so one loop converts the whole chain without regard to level
    // borders.
    const s32 pixels = pixelsSizeInBytes() / 4;
    u8* converted = static_cast<u8*>(allocate(2 * pixels));
    for (s32 i = 0; i < pixels; ++i) {
        const u8* p = m_pixels + 4 * i;
        // The three weights add up to 65536, so the shift by 16 returns to the byte range and a
        // grey pixel keeps its value.
        converted[2 * i] = u8((19595 * u32(p[0]) + 38470 * u32(p[1]) + 7471 * u32(p[2]) + 32678) >> 16);
        converted[2 * i + 1] = p[3];
    }
    freeFromMainMemory();
    m_pixels = converted;
    m_format = LA8;
}

// Keeps the existing levels and fills in the rest down to the full chain length, each averaged
// directly from level 0 so that rounding does not build up from level to level. The result is 1
// whether or not levels were added.
s32 PlaneTexture::generateMissingMipmaps(ExporterMessages&)
{
    s32 pixelBytes = 0;
    if (m_format == RGB8)
        pixelBytes = 3;
    else if (m_format == ARGB8 || m_format == RGBA8)
        pixelBytes = 4;
    fatalUnless(pixelBytes != 0, "texture: mip levels are generated for RGB8, ARGB8 and RGBA8 only");
    const s32 n = fullMipChainLength(m_width, m_height);
    // Nothing to add, or no level 0 to make the others from.
    if (m_mipCount >= n || !m_pixels || m_mipCount < 1)
        return 1;

    const s32 total = s32(planePixelsSizeInBytes(m_format, m_width, m_height, n));
    u8* chain = static_cast<u8*>(allocate(total));
    // The existing levels keep their offsets because new ones are only appended.
    std::memcpy(chain, m_pixels, std::size_t(pixelsSizeInBytes()));
    for (s32 l = m_mipCount; l < n; ++l) {
        const s32 lw = levelWidth(l), lh = levelHeight(l);
        // Each side has its own reduction, since a short side stops at 1 while the long one goes
        // on. Level 7 of a 256 x 64 texture is 2 x 1, so the logarithms are 7 and 6.
        const s32 log2X = floorLog2(m_width / lw), log2Y = floorLog2(m_height / lh);
        // The size of a chain of l levels is also the offset at which level l starts.
        u8* level = chain + planePixelsSizeInBytes(m_format, m_width, m_height, l);
        if (pixelBytes == 3)
            scaleDown_log_rgb888(chain, m_width, m_height, m_width * 3, level, lw * 3, log2X, log2Y);
        else
            scaleDown_log_rgba8888(chain, m_width, m_height, m_width * 4, level, lw * 4, log2X, log2Y);
    }
    freeFromMainMemory();
    m_pixels = chain;
    m_mipCount = n;
    return 1;
}

// --- cube textures

bool CubeTexture::mortonToLinear()
{
    if (!isMortonBlockFormat(m_format))
        return false;
    reorderCubeFaces(*this, true);
    m_format -= MortonDXT1 - DXT1;
    return true;
}

bool CubeTexture::linearToMorton()
{
    if (!isLinearDxtFormat(m_format))
        return false;
    reorderCubeFaces(*this, false);
    m_format += MortonDXT1 - DXT1;
    return true;
}

// Goes through the same steps as the plane version, but only DXT1, DXT3 and DXT5 faces are
// decoded. Other formats return with their blocks as they are rather than stopping, so callers
// have to look at m_format afterwards.
void CubeTexture::decompress()
{
    Dxt::initialize();
    fatalUnless(m_pixels || m_mipCount == 0, "texture: decompressing a texture without pixels");
    if (isSwappedBlockFormat(m_format)) {
        // The six faces lie next to each other, so one call swaps them all.
        swapBytePairs(m_pixels, 6 * s64(pixelsSizeInBytes_face()));
        m_format -= SwappedDXT1 - DXT1;
    }
    mortonToLinear();
    if (m_format != DXT1 && m_format != DXT3 && m_format != DXT5)
        return;

    const s32 oldFormat = m_format;
    const u8* old = m_pixels;
    const s32 oldFaceBytes = pixelsSizeInBytes_face();
    // Changed between the two face sizes on purpose: oldFaceBytes steps through the blocks and
    // faceBytes through the decoded pixels.
    m_format = oldFormat == DXT1 ? RGB8 : RGBA8;
    const s32 faceBytes = pixelsSizeInBytes_face();
    const s32 pixelBytes = pixelSizeInBitsTable[m_format] / 8;
    u8* decoded = static_cast<u8*>(allocate(6 * faceBytes));
    for (s32 face = 0; face < 6; ++face) {
        s64 sourceOffset = s64(face) * oldFaceBytes, destinationOffset = s64(face) * faceBytes;
        for (s32 l = 0; l < m_mipCount; ++l) {
            const s32 s = levelSide(m_size, l);
            const s64 sourceBytes = cubeLevelSizeInBytes(oldFormat, m_size, l);
            decodeLevel({old + sourceOffset, sourceBytes, s, s, decoded + destinationOffset}, oldFormat);
            sourceOffset += sourceBytes;
            destinationOffset += s64(s) * s * pixelBytes;
        }
    }
    freeFromMainMemory();
    m_pixels = decoded;
}

// --- down-scaling

namespace {

// A box filter: each target pixel is the rounded average of 2^log2X by 2^log2Y source pixels,
// channel by channel. The 32-bit sums hold as long as the two logarithms add up to 24 or less,
// which covers 4096 x 4096 down to one pixel.
template<s32 Channels>
void scaleDown(const u8* source, s32 sourceWidth, s32 sourceHeight, s32 sourcePitch, u8* destination,
               s32 destinationPitch, s32 log2X, s32 log2Y)
{
    const s32 k = log2X + log2Y;
    // Half the divisor, to round to nearest: 10, 11, 11 and 11 sum to 43, and (43 + 2) >> 2 is 11
    // where plain shifting gives 10. With no reduction the term must be 0, as a shift by -1 is
    // undefined.
    const u32 rounding = k > 0 ? 1u << (k - 1) : 0;
    const s32 bw = 1 << log2X, bh = 1 << log2Y;
    // Source columns and rows that do not fill a whole box are left out: a width of 5 halved gives
    // 2 columns and ignores the fifth.
    const s32 dw = sourceWidth >> log2X, dh = sourceHeight >> log2Y;
    for (s32 dy = 0; dy < dh; ++dy) {
        const u8* rows = source + s64(dy) * bh * sourcePitch;
        u8* out = destination + s64(dy) * destinationPitch;
        for (s32 dx = 0; dx < dw; ++dx) {
            u32 sums[Channels] = {};
            for (s32 j = 0; j < bh; ++j) {
                const u8* p = rows + s64(j) * sourcePitch + s64(dx) * bw * Channels;
                for (s32 i = 0; i < bw; ++i, p += Channels)
                    for (s32 c = 0; c < Channels; ++c)
                        sums[c] += p[c];
            }
            for (s32 c = 0; c < Channels; ++c)
                out[dx * Channels + c] = u8((sums[c] + rounding) >> k);
        }
    }
}

} // namespace

void scaleDown_log_rgb888(const u8* source, s32 sourceWidth, s32 sourceHeight, s32 sourcePitch, u8* destination,
                          s32 destinationPitch, s32 log2X, s32 log2Y)
{
    scaleDown<3>(source, sourceWidth, sourceHeight, sourcePitch, destination, destinationPitch, log2X, log2Y);
}

void scaleDown_log_rgba8888(const u8* source, s32 sourceWidth, s32 sourceHeight, s32 sourcePitch, u8* destination,
                            s32 destinationPitch, s32 log2X, s32 log2Y)
{
    scaleDown<4>(source, sourceWidth, sourceHeight, sourcePitch, destination, destinationPitch, log2X, log2Y);
}

// Fills side * side * 4 bytes, which the caller provides.
void missingTexturePattern(u8* rgba, s32 side)
{
    for (s32 y = 0; y < side; ++y)
        for (s32 x = 0; x < side; ++x) {
            // The shifts make squares of 4 x 4 pixels: (0, 0) is magenta, (4, 0) is black and (4,
            // 4) is magenta again.
            const bool magenta = ((x >> 2) + (y >> 2)) % 2 == 0;
            u8* p = rgba + (s64(y) * side + x) * 4;
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
}

} // namespace Qv
