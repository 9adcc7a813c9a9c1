/*
 * Builds texture files in memory (QVT containers, DDS and TGA), loads them through the bitmap
 * loader, and damages them in a repeatable way. The writers append header fields one by one in
 * file order, low byte first, and then add the pixel data as given. Sizes and codes are not
 * checked against the data, so a caller can also describe a file that contradicts itself. The
 * Mutator works on a copy of such a file and draws its choices from its own state, so equal states
 * give equal damage.
 */
#include "texturefiles.h"

#include <stb/stb_image_write.h>

#include "base/memoryinputstream.h"
#include "render/bitmaploader.h"

namespace texturetest {

void putU32(Bytes& out, Qv::u32 v)
{
    // The lowest byte goes out first whatever the byte order of the machine: 0x1000 is written as
    // 00 10 00 00.
    for (int k = 0; k < 4; ++k)
        out.push_back(Qv::u8(v >> (8 * k)));
}

void putU16(Bytes& out, Qv::u16 v)
{
    out.push_back(Qv::u8(v));
    out.push_back(Qv::u8(v >> 8));
}

Bytes qvtPlane(Qv::u32 code, Qv::u32 width, Qv::u32 height, Qv::u32 mips, const Bytes& data)
{
    Bytes out;
    // Six words make a header of 24 bytes before the data.
    for (Qv::u32 v : {Qv::qvContainerMagic, Qv::qvtPlaneType, code, width, height, mips})
        putU32(out, v);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes qvtCube(Qv::u32 code, Qv::u32 size, Qv::u32 mips, const Bytes& data)
{
    Bytes out;
    // A cube map stores one edge length in place of width and height, so its header is 20 bytes,
    // four shorter than that of a plane.
    for (Qv::u32 v : {Qv::qvContainerMagic, Qv::qvtCubeType, code, size, mips})
        putU32(out, v);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes ddsFile(const DdsHeader& dds, const Bytes& data)
{
    Bytes out = {'D', 'D', 'S', ' '};
    // The size counts itself but not the four letters before it, so the data begins at byte 128.
    putU32(out, 124);
    putU32(out, dds.flags);
    putU32(out, dds.height);
    putU32(out, dds.width);
    putU32(out, 0); // pitch or linear size
    putU32(out, 0); // depth
    putU32(out, dds.mips);
    for (int k = 0; k < 11; ++k)
        putU32(out, 0);
    putU32(out, dds.pixelFormatSize);
    putU32(out, dds.pixelFlags);
    Qv::u32 code = 0;
    // The first letter lands in the lowest byte, so the code reads as text in the file. Codes
    // shorter than four letters are filled with zero, and letters after the fourth are ignored.
    for (int k = 0; k < 4 && k < int(dds.fourCc.size()); ++k)
        code |= Qv::u32(Qv::u8(dds.fourCc[size_t(k)])) << (8 * k);
    putU32(out, code);
    putU32(out, dds.bitCount);
    for (Qv::u32 m : dds.masks)
        putU32(out, m);
    putU32(out, 0x1000); // caps
    putU32(out, dds.caps2);
    for (int k = 0; k < 3; ++k)
        putU32(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

DdsHeader ddsBgra(Qv::u32 width, Qv::u32 height)
{
    DdsHeader dds;
    dds.width = width;
    dds.height = height;
    dds.pixelFlags = 0x41;
    dds.fourCc = "";
    dds.bitCount = 32;
    // Blue has the lowest mask, so the bytes of a pixel lie in memory as blue, green, red, alpha.
    dds.masks[0] = 0x00FF0000;
    dds.masks[1] = 0x0000FF00;
    dds.masks[2] = 0x000000FF;
    dds.masks[3] = 0xFF000000;
    return dds;
}

namespace {

void appendBytes(void* context, void* data, int size)
{
    // The writer may hand over the file in several pieces, so each is added at the end of the
    // buffer passed as context.
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const Qv::u8*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

Bytes stbTga(int width, int height, int channels, const Bytes& pixels, bool runLength)
{
    Bytes out;
    // The run-length switch is a global of the stb library, so its old value is put back for other
    // users.
    const int previous = stbi_write_tga_with_rle;
    stbi_write_tga_with_rle = runLength ? 1 : 0;
    stbi_write_tga_to_func(&appendBytes, &out, width, height, channels, pixels.data());
    stbi_write_tga_with_rle = previous;
    return out;
}

Bytes tgaHeader(Qv::u8 imageType, int width, int height, Qv::u8 depth, Qv::u8 descriptor)
{
    Bytes out = {0, 0, imageType};
    putU16(out, 0);
    putU16(out, 0);
    out.push_back(0);
    putU16(out, 0);
    putU16(out, 0);
    // The fields are 16 bits wide and larger sizes are cut: 65536 would be written as 0. The
    // finished header has 18 bytes.
    putU16(out, Qv::u16(width));
    putU16(out, Qv::u16(height));
    out.push_back(depth);
    out.push_back(descriptor);
    return out;
}

Qv::Texture* load(const Bytes& file)
{
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    return Qv::BitmapLoader::sloadTexture(stream, nullptr, nullptr);
}

Qv::u32 Mutator::next()
{
    state = state * 1664525u + 1013904223u;
    // The sum wraps at 32 bits. The low bits of such a generator repeat after few steps, so the
    // lowest eight are dropped, which leaves values below 2 to the power of 24.
    return state >> 8;
}

// The base must not be empty, because its size is used as a divisor.
Bytes Mutator::mutate(const Bytes& base)
{
    Bytes file = base;
    switch (next() % 4) {
    case 0: // a few random bytes
        // The count n, 1 to 4, is drawn once before the loop. Positions may repeat, so fewer bytes
        // can change.
        for (Qv::u32 k = 0, n = 1 + next() % 4; k < n; ++k)
            file[next() % file.size()] = Qv::u8(next());
        break;
    case 1: // cut short
        // The new length is at most one less than the old, and it can be 0.
        file.resize(next() % file.size());
        break;
    case 2: { // an extreme 32-bit value in the header
        static const Qv::u32 values[] = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 16385, 40, 0x10000};
        // Offsets are 0, 4 and so on up to 24, so the write ends at byte 27 at the latest; the
        // loop below stops early in shorter files.
        const size_t at = (next() % 7) * 4;
        const Qv::u32 v = values[next() % 8];
        for (int k = 0; k < 4 && at + size_t(k) < file.size(); ++k)
            file[at + size_t(k)] = Qv::u8(v >> (8 * k));
        break;
    }
    default: // an extreme byte in the header (TGA fields are bytes and 16-bit words)
        // The position stays within the first 18 bytes, or within the whole file if it is shorter.
        file[next() % (file.size() < 18 ? file.size() : 18)] = Qv::u8(next() & 1 ? 0xFF : 0x80);
        break;
    }
    return file;
}

} // namespace texturetest
