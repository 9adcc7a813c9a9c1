// The writers of textures: engine texture files (".qvt", read back by
// Qv::BitmapLoader_Qv) and DDS files of DXT blocks.
#include <cstring>
#include <vector>

#include "base/outputstream.h"
#include "base/syserror.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "render/textureexport.h"
#include "render/textureorder.h"

namespace Qv {

namespace {

// Writes the value least significant byte first whatever the host's byte order: 0x00010203 goes
// out as 03 02 01 00.
void putU32(BufferedOutputStream& stream, u32 v)
{
    const u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
    stream.write(b, 4);
}

// The code of the format, after magic and type; the orderly stop for
// formats without one.
s32 writeCode(BufferedOutputStream& stream, const Texture& texture, u32 type, s32 code)
{
    // Magic and type go out before the code is tested, so a stop for a missing code comes with
    // these eight bytes already written to the stream.
    putU32(stream, qvContainerMagic);
    putU32(stream, type);
    if (code < 0)
        TextureExport::stop(texture, "engine texture files have no format code for this pixel format");
    putU32(stream, u32(code));
    return code;
}

} // namespace

// The header is six 32-bit words: magic, type, format code, width, height and mip count. The
// pixels follow in one of three forms: packed to three bytes, converted block strips, or the bytes
// as they are in memory.
s32 PlaneTexture::saveQvt(BufferedOutputStream& stream) const
{
    const s32 code = writeCode(stream, *this, qvtPlaneType, TextureExport::qvtPlaneCode(m_format));
    putU32(stream, u32(m_width));
    putU32(stream, u32(m_height));
    putU32(stream, u32(m_mipCount));
    if (TextureExport::isHeaderOnlyQvtCode(code))
        TextureExport::stop(*this, "the pixels of this format cannot be written");
    const s32 size = pixelsSizeInBytes();
    TextureExport::requirePixels(*this);
    if (m_format == XRGB8 || m_format == RGBX8) {
        // Three bytes a pixel: the filler byte is not stored.
        const s32 pixels = size / 4;
        // The filler is the first byte of an XRGB8 pixel and the last of an RGBX8 one, so the
        // XRGB8 bytes 00 11 22 33 are stored as 11 22 33.
        const s32 from = m_format == XRGB8 ? 1 : 0;
        std::vector<u8> rgb(std::size_t(3 * s64(pixels)));
        for (s32 i = 0; i < pixels; ++i)
            std::memcpy(rgb.data() + 3 * s64(i), m_pixels + 4 * s64(i) + from, 3);
        stream.write(rgb.data(), s32(rgb.size()));
    } else if ((code >= 64 && code <= 68) || (code >= 80 && code <= 84) || (code >= 96 && code <= 100)) {
        // The conversion goes to a separate buffer because saving must leave the texture's own
        // pixels unchanged.
        std::vector<u8> strips(static_cast<std::size_t>(size));
        convertBlockStrips(m_pixels, strips.data(), size, planeBlockBytes(m_format), true);
        stream.write(strips.data(), size);
    } else {
        stream.write(m_pixels, size);
    }
    return 1;
}

s32 PlaneTexture::saveDds(BufferedOutputStream& stream) const
{
    const char* fourCc = TextureExport::ddsFourCc(m_format);
    if (!fourCc)
        TextureExport::stop(*this, "DDS files are written of DXT1, DXT3 and DXT5 textures only");
    const s32 size = pixelsSizeInBytes();
    TextureExport::requirePixels(*this);
    const bool dxt1 = planeBlockBytes(m_format) == 8;
    // A DXT1 block packs 4 x 4 pixels into 8 bytes, half a byte a pixel; the other formats take 16
    // bytes, one a pixel. A 256 x 128 texture gives 16384 for DXT1 and 32768 otherwise.
    const u32 linearSize = u32(m_width) * u32(m_height) / (dxt1 ? 2 : 1);
    stream.write("DDS ", 4);
    // Caps, height, width, pixel format, mip-map count and linear size.
    for (u32 v : {124u, 0xA1007u, u32(m_height), u32(m_width), linearSize, 0u, u32(m_mipCount)})
        putU32(stream, v);
    stream.fill(0, 11 * 4);
    putU32(stream, 32); // pixel-format size
    putU32(stream, 4);  // four-character code
    stream.write(fourCc, 4);
    stream.fill(0, 5 * 4);
    putU32(stream, 0x401008); // complex, texture, mip-map
    stream.fill(0, 4 * 4);
    // This relies on the order of the format enumeration: a format that has a four-character code
    // and is not byte-swapped must come before SwappedDXT1.
    if (m_format >= SwappedDXT1) {
        // Back to the standard byte order.
        std::vector<u8> swapped(m_pixels, m_pixels + size);
        swapBytePairs(swapped.data(), size);
        stream.write(swapped.data(), size);
    } else {
        stream.write(m_pixels, size);
    }
    return 1;
}

// Cube faces are square, so one size stands for width and height and the header is five words. The
// pixels of all six faces follow in one write, with no conversion.
s32 CubeTexture::saveQvt(BufferedOutputStream& stream) const
{
    const s32 code = writeCode(stream, *this, qvtCubeType, TextureExport::qvtCubeCode(m_format));
    putU32(stream, u32(m_size));
    putU32(stream, u32(m_mipCount));
    if (TextureExport::isHeaderOnlyQvtCode(code))
        TextureExport::stop(*this, "the pixels of this format cannot be written");
    const s32 size = 6 * pixelsSizeInBytes_face();
    TextureExport::requirePixels(*this);
    stream.write(m_pixels, size);
    return 1;
}

s32 CubeTexture::saveDds(BufferedOutputStream&) const
{
    TextureExport::stop(*this, "cube maps are not written as DDS files");
}

} // namespace Qv
