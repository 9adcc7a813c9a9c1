#pragma once
// Which pixel formats the exporter steps of textures take.
//
// The steps (Qv::Texture::compressToDxt, tintMipmaps, convertTo with
// parameters, saveQvt, ...) make the orderly stop on a format outside their
// lists; tools ask here first so that such a request is refused before the
// step runs. The steps themselves check with the same functions.
#include "render/texture.h"

namespace Qv {
namespace TextureExport {

// The orderly stop of an exporter step: "texture '<name>': <what>".
[[noreturn]] void stop(const Texture& texture, const char* what);
// The orderly stop when the pixels of a texture with levels have been freed.
void requirePixels(const Texture& texture);

// The format compressToDxt makes of a plane texture of this format: DXT1 for
// RGB8, XRGB8 and RGBX8, DXT5 for ARGB8 and RGBA8, BC5 for LA8, the format
// itself for the block formats that stay; -1 where the step stops.
s32 dxtFormatFor(s32 format);
// Grows a plain texture whose sides above 4 are not multiples of 4 to the
// next multiples, every level repeating its last column and row, so that
// compressToDxt keeps the edge texels (a block format stores whole blocks
// only). Block formats and sides of 4 or less stay as they are.
void padToWholeBlocks(PlaneTexture& texture);
// Formats dropTopMipmap takes.
bool canDropTopMipmap(s32 format);
// Formats tintMipmaps takes.
bool canTint(s32 format);
// The format removeAlphaChannel makes (RGB8 or DXT1); -1 where it stops.
s32 formatWithoutAlpha(s32 format);
// Formats isAlphaChannelFullyOpaque answers for (it stops on the others).
bool canTestAlpha(s32 format);
// Whether compressWithPvrtexLib answers 1 for a texture of this format (it
// stops on every other request: there is no compressor).
bool pvrtexLibAccepts(s32 format, s32 requested);

// The format code of engine texture files for a plane texture or a cube map
// of this format; -1 when there is none.
s32 qvtPlaneCode(s32 format);
s32 qvtCubeCode(s32 format);
// Codes whose header is written but whose pixels cannot be (82 to 88).
inline bool isHeaderOnlyQvtCode(s32 code) { return code == 224 || code == 225 || code >= 240; }
// The four-character code saveDds writes for a plane texture of this format
// ("DXT1", "DXT3", "DXT5"); null when it stops.
const char* ddsFourCc(s32 format);

// Why convertTo with these parameters would make the orderly stop on a
// texture of this shape (a compressor this system lacks, a format the
// target does not take); null when it would not. Size rules that fail are
// no stop: they are messages and a false result.
const char* conversionStop(bool cube, s32 format, s32 width, s32 height, s32 mipCount,
                           const Texture::ConvertParameters& parameters);

} // namespace TextureExport
} // namespace Qv
