#pragma once
// Texture files built by the tests: engine texture files, DDS files from a
// small writer, TGA files from stb_image_write or by hand, and loading them
// from memory.
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace Qv {
class Texture;
}

namespace texturetest {

using Bytes = std::vector<Qv::u8>;

void putU32(Bytes& out, Qv::u32 v);
void putU16(Bytes& out, Qv::u16 v);

// Header of a plane (type 16) or cube (type 18) file; the data follows as given.
Bytes qvtPlane(Qv::u32 code, Qv::u32 width, Qv::u32 height, Qv::u32 mips, const Bytes& data);
Bytes qvtCube(Qv::u32 code, Qv::u32 size, Qv::u32 mips, const Bytes& data);

struct DdsHeader {
    Qv::u32 flags = 0x1007 | 0x20000;
    Qv::u32 width = 4, height = 4, mips = 1;
    Qv::u32 pixelFormatSize = 32;
    Qv::u32 pixelFlags = 4;
    std::string fourCc = "DXT1";
    Qv::u32 bitCount = 0;
    Qv::u32 masks[4] = {0, 0, 0, 0};
    Qv::u32 caps2 = 0;
};
// The 128-byte DDS header, then the data.
Bytes ddsFile(const DdsHeader& dds, const Bytes& data);
// 32-bit BGRA pixels.
DdsHeader ddsBgra(Qv::u32 width, Qv::u32 height);

// A TGA written by stb_image_write (bottom-left origin), with or without
// run-length packets.
Bytes stbTga(int width, int height, int channels, const Bytes& pixels, bool runLength);
// The 18-byte TGA header.
Bytes tgaHeader(Qv::u8 imageType, int width, int height, Qv::u8 depth, Qv::u8 descriptor);

// A small deterministic generator of damaged copies of a file (a few random
// bytes, cut short, an extreme 32-bit value or byte in the header), so that
// a failing case can be replayed from its state.
struct Mutator {
    Qv::u32 state;
    Qv::u32 next();
    Bytes mutate(const Bytes& base);
};

// Loads through the loader list from memory; null when no loader takes it.
Qv::Texture* load(const Bytes& file);

} // namespace texturetest
