// The context side of textures: uploads, direct creation, locked levels and
// level replacement. Everything here runs on the main thread.
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/bitmaprepository.h"
#include "render/gles.h"
#include "render/graphicscontext.h"
#include "render/texture.h"

namespace Qv {

// The uploads write their one warning here, when a PVRTC texture has to be shown as a placeholder.
extern Log log_bitmap;

// A value above 0 replaces the driver's size limit, both in maxUploadTextureSide and in the level
// skipping of PlaneTexture::upload. With 0 or less the driver is asked.
s32 PlaneTexture::m_maxTextureSizeForTests = 0;

namespace {

// Stops instead of returning null, so callers use the reference without a check. The slot is the
// texture's index into the manager of this one context, so the same texture has a separate record
// on each context. getTextureObject makes the same range test itself, because it answers 0 where
// this stops.
BitmapManager::TextureRecord& recordOf(GraphicsContext& context, s32 slot)
{
    BitmapManager* manager = context.m_bitmapManager;
    fatalUnless(manager && slot >= 0 && slot < manager->getCount(),
                "texture: the context's bitmap manager has no record for the texture's slot");
    return manager->record(slot);
}

// Whether the driver names GL_IMG_texture_compression_pvrtc as a whole token.
bool hasPvrtc()
{
    // The static keeps the first answer for the rest of the run and for every context, so a
    // context has to be current at the first call.
    static const bool present = [] {
        static const char name[] = "GL_IMG_texture_compression_pvrtc";
        const char* p = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        while (p && *p) {
            const char* end = std::strchr(p, ' ');
            const std::size_t length = end ? std::size_t(end - p) : std::strlen(p);
            // Comparing the length as well as the bytes keeps a longer extension name that merely
            // begins with this text from matching. The 1 taken off is the terminating zero of the
            // array.
            if (length == sizeof name - 1 && std::memcmp(p, name, length) == 0)
                return true;
            // The last token has no space after it; p then becomes null and ends the loop.
            p = end ? end + 1 : nullptr;
        }
        return false;
    }();
    return present;
}

// The range test relies on the four PVRTC formats being neighbours in the enumeration, with
// PVRTC2_RGB first and PVRTC4_RGBA last.
bool isPvrtc(s32 format) { return format >= PVRTC2_RGB && format <= PVRTC4_RGBA; }

// The OpenGL format of a block-compressed pixel format and the bytes per 4 x
// 4 block it passes; false for the formats that are no such block format.
bool compressedFormat(s32 format, GLenum& internalFormat, s32& blockBytes)
{
    switch (format) {
    case DXT1:
        internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        blockBytes = 8;
        return true;
    case DXT2:
    // DXT2 and DXT3 store the same block layout and differ only in whether the colours are
    // premultiplied by alpha, so they share one OpenGL format. The same goes for DXT4 and DXT5.
    case DXT3:
        internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        blockBytes = 16;
        return true;
    case DXT4:
    case DXT5:
        internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        blockBytes = 16;
        return true;
    case PVRTC2_RGB:
        internalFormat = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
        // At 2 bits per pixel, 16 pixels take 4 bytes. A 16 x 16 level thus counts 4 * 4 * 4 = 64
        // bytes.
        blockBytes = 4;
        return true;
    case PVRTC2_RGBA:
        internalFormat = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
        blockBytes = 4;
        return true;
    case PVRTC4_RGB:
        internalFormat = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
        blockBytes = 8;
        return true;
    case PVRTC4_RGBA:
        internalFormat = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
        blockBytes = 8;
        return true;
    default:
        return false;
    }
}

// The pixel format of the plain formats that upload as they are; 0 for the others.
GLenum plainFormat(s32 format)
{
    // PlaneTexture::upload passes the result both as internal format and as pixel format, which
    // OpenGL ES 2 requires to be equal. A format added here must therefore consist of unsigned
    // bytes in exactly the order OpenGL expects.
    switch (format) {
    case LA8:
        return GL_LUMINANCE_ALPHA;
    case RGB8:
        return GL_RGB;
    case RGBX8:
    case 31:
    case RGBA8:
        return GL_RGBA;
    default:
        return 0;
    }
}

// Without PVRTC on the driver a texture shows a 2 x 2 placeholder.
void uploadPlaceholder(GLenum target)
{
    // Opaque magenta. Just level 0 is defined, so the caller must set a minifying filter without
    // mipmaps or the texture would be incomplete.
    static const u8 magenta[16] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
    glTexImage2D(target, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
}

void logPlaceholder(const Texture& texture)
{
    log_bitmap.log_(LogWarning, "PVRTC is not supported here, %n shows a placeholder", texture.getName());
}

// One level of a compressed format: blocks times their bytes, at least 32
// bytes for PVRTC, from a padded copy where the level holds fewer.
//
// A level whose sides are not multiples of 4 keeps only its whole blocks
// (the partial blocks at the right and bottom edge are not stored), while
// OpenGL takes the rounded-up block count: such a level goes up from a copy
// whose missing edge blocks repeat the last stored block of their row or
// column.
void compressedLevel(GLenum target, s32 level, s32 format, s32 w, s32 h, const u8* data, s64 dataBytes)
{
    GLenum internalFormat = 0;
    s32 blockBytes = 0;
    // The result is not tested: PlaneTexture::upload has already stopped on unknown formats, and
    // CubeTexture::upload lets only block formats through.
    compressedFormat(format, internalFormat, blockBytes);
    // Whole blocks only, but at least one per side. A 10 x 6 level has 2 x 1 stored blocks, while
    // a 2 x 2 level still has one.
    const s32 storedW = w / 4 > 1 ? w / 4 : 1, storedH = h / 4 > 1 ? h / 4 : 1;
    s32 imageSize = storedW * storedH * blockBytes;
    // PVRTC data has a minimum size: a 4 x 4 level at 4 bits per pixel computes to 8 bytes but
    // must be passed as 32.
    if (isPvrtc(format) && imageSize < 32)
        imageSize = 32;
    // OpenGL reads imageSize bytes from the pointer, so a level holding fewer is copied into a
    // zero-filled buffer first. The limit of 32 keeps both the copy and the read inside that
    // buffer.
    if (data && imageSize > dataBytes && imageSize <= 32) {
        u8 padded[32] = {};
        std::memcpy(padded, data, std::size_t(dataBytes));
        glCompressedTexImage2D(target, level, internalFormat, w, h, 0, imageSize, padded);
        return;
    }
    // The block count OpenGL expects, rounded up: 3 x 2 for the 10 x 6 level that stores 2 x 1.
    const s32 fullW = (w + 3) / 4, fullH = (h + 3) / 4;
    // Without pixels there is nothing to repeat. The call just reserves storage, but it still has
    // to name the rounded-up size or OpenGL refuses it.
    if (!isPvrtc(format) && !data && (fullW != storedW || fullH != storedH)) {
        glCompressedTexImage2D(target, level, internalFormat, w, h, 0, fullW * fullH * blockBytes, nullptr);
        return;
    }
    if (!isPvrtc(format) && (fullW != storedW || fullH != storedH)) {
        std::vector<u8> padded(std::size_t(fullW) * std::size_t(fullH) * std::size_t(blockBytes));
        for (s32 by = 0; by < fullH; ++by)
            for (s32 bx = 0; bx < fullW; ++bx) {
                // Blocks past the stored ones clamp to the last column or row. In the 10 x 6 DXT1
                // level, block (2, 1) is taken from stored block (1, 0), and the 2 stored blocks
                // of 16 bytes become 6 blocks of 48 bytes.
                const s32 sx = bx < storedW ? bx : storedW - 1, sy = by < storedH ? by : storedH - 1;
                std::memcpy(&padded[(std::size_t(by) * std::size_t(fullW) + std::size_t(bx)) * std::size_t(blockBytes)],
                            data + (s64(sy) * storedW + sx) * blockBytes, std::size_t(blockBytes));
            }
        glCompressedTexImage2D(target, level, internalFormat, w, h, 0, GLsizei(padded.size()), padded.data());
        return;
    }
    glCompressedTexImage2D(target, level, internalFormat, w, h, 0, imageSize, data);
}

// The first upload to a context: one context more, a new texture object
// bound to the target, linear (or mipmapped) filtering and, where the driver
// has it, anisotropy 2.
void beginFirstUpload(Texture& texture, GraphicsContext& context, BitmapManager::TextureRecord& record, GLenum target,
                      bool mipmapped)
{
    // Counts the contexts that hold the texture, not the uploads; removeUpload takes it back when
    // the last use on a context ends.
    ++texture.m_graphicsResourceState;
    context.makeCurrent();
    glGenTextures(1, &record.m_name);
    // The binding stays after the return, and the callers' parameter and image calls depend on it.
    glBindTexture(target, record.m_name);
    // A mipmap filter on an incomplete chain makes the texture incomplete in OpenGL, so callers
    // pass true only after checking the level count and the sides.
    glTexParameterf(target, GL_TEXTURE_MIN_FILTER, GLfloat(mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameterf(target, GL_TEXTURE_MAG_FILTER, GLfloat(GL_LINEAR));
    if (context.m_hasAnisotropicFilter)
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2);
}

// Undoes one upload; the last deletes the OpenGL texture.
void removeUpload(Texture& texture, GraphicsContext& context)
{
    BitmapManager::TextureRecord& record = recordOf(context, texture.m_slot);
    // A removal without a matching upload is ignored, which keeps the count from going below zero.
    if (record.m_useCount <= 0)
        return;
    if (--record.m_useCount == 0) {
        --texture.m_graphicsResourceState;
        context.makeCurrent();
        glDeleteTextures(1, &record.m_name);
        // Zero is what getTextureObject then reports, meaning no texture in OpenGL.
        record.m_name = 0;
    }
}

} // namespace

bool isUploadablePixelFormat(s32 format, bool cube)
{
    GLenum internalFormat = 0;
    s32 blockBytes = 0;
    if (cube)
        return (format >= DXT1 && format <= DXT5) || isPvrtc(format);
    return plainFormat(format) != 0 || compressedFormat(format, internalFormat, blockBytes);
}

s32 maxUploadTextureSide(GraphicsContext* context)
{
    // The test limit wins even without a context. Next comes the engine's own limit where no
    // driver can be asked, and last the driver's.
    if (PlaneTexture::m_maxTextureSizeForTests > 0)
        return PlaneTexture::m_maxTextureSizeForTests;
    if (!context || !context->getView())
        return maxTextureSide;
    context->makeCurrent();
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // The driver can only lower the limit. A query that leaves size at 0 falls back to
    // maxTextureSide.
    return size > 0 && size < maxTextureSide ? s32(size) : maxTextureSide;
}

u32 Texture::getTextureObject(const GraphicsContext& context) const
{
    const BitmapManager* manager = context.m_bitmapManager;
    if (!manager || m_slot < 0 || m_slot >= manager->getCount())
        return 0;
    return manager->record(m_slot).m_name;
}

// Only the first upload to a context creates the OpenGL texture and passes the levels; later ones
// raise the use count, and each needs its own removeFrom. Changing m_pixels between two uploads
// therefore does not change what is drawn.
void PlaneTexture::upload(GraphicsContext& context, bool freeAfterwards)
{
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    if (record.m_useCount == 0) {
        const bool powerOfTwo = isPowerOfTwo(m_width) && isPowerOfTwo(m_height);
        // OpenGL ES 2 samples mipmaps only for power-of-two sides with every level down to 1 x 1
        // present, so anything less gets plain linear filtering.
        beginFirstUpload(*this, context, record, GL_TEXTURE_2D,
                         m_mipCount >= 2 && m_mipCount >= fullMipChainLength(m_width, m_height) && powerOfTwo);
        if (!powerOfTwo) {
            // OpenGL ES 2 also requires clamping for sides that are not powers of two; with the
            // default repeat mode the texture would be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }

        GLint maxSize = m_maxTextureSizeForTests;
        if (maxSize <= 0)
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        s32 skip = 0;
        // Leading levels too large for the driver are left out, and the first that fits becomes
        // OpenGL level 0. With a limit of 2048, a 4096 x 1024 texture starts at its level 1, 2048
        // x 512. The small end of the chain is untouched, so a complete chain stays complete.
        while (skip < m_mipCount && (levelWidth(skip) > maxSize || levelHeight(skip) > maxSize))
            ++skip;

        if (isPvrtc(m_format) && !hasPvrtc()) {
            logPlaceholder(*this);
            // The placeholder has a single level, so the mipmap filter that may have been set
            // above has to go.
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(GL_LINEAR));
            uploadPlaceholder(GL_TEXTURE_2D);
        } else {
            const GLenum plain = plainFormat(m_format);
            GLenum internalFormat = 0;
            s32 blockBytes = 0;
            fatalUnless(plain || compressedFormat(m_format, internalFormat, blockBytes),
                        "texture upload: the pixel format cannot be uploaded");
            s64 offset = 0;
            for (s32 j = 0; j < m_mipCount; ++j) {
                const s64 bytes = planeLevelSizeInBytes(m_format, m_width, m_height, j);
                const u8* data = m_pixels ? m_pixels + offset : nullptr;
                // The offset moves on before the skip test, because skipped levels still occupy
                // their bytes in m_pixels.
                offset += bytes;
                if (j < skip)
                    continue;
                const s32 w = levelWidth(j), h = levelHeight(j);
                if (plain)
                    glTexImage2D(GL_TEXTURE_2D, j - skip, GLint(plain), w, h, 0, plain, GL_UNSIGNED_BYTE, data);
                else
                    compressedLevel(GL_TEXTURE_2D, j - skip, m_format, w, h, data, bytes);
            }
        }
    }
    ++record.m_useCount;
    // OpenGL has copied the data by the time the image calls return, so the main-memory pixels can
    // go. This also happens when the upload only raised the count.
    if (freeAfterwards)
        freeFromMainMemory();
}

void PlaneTexture::removeFrom(GraphicsContext& context)
{
    removeUpload(*this, context);
}

void PlaneTexture::createOn(GraphicsContext& context)
{
    fatalUnless(m_format == L8 || m_format == RGBA4444 || m_format == RGBA8,
                "texture: only L8, RGBA4444 and RGBA8 textures are created on a context");
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    // The count is set, not raised: a creation is paired with one destroyOn and must not follow an
    // upload or creation still alive on this context, whose texture name would be overwritten.
    record.m_useCount = 1;
    ++m_graphicsResourceState;
    context.makeCurrent();
    glGenTextures(1, &record.m_name);
    glBindTexture(GL_TEXTURE_2D, record.m_name);
    for (s32 l = 0; l < m_mipCount; ++l) {
        const s32 w = levelWidth(l), h = levelHeight(l);
        if (m_format == L8) {
            // The null pointer reserves storage without contents; unlock later supplies the pixels
            // of a level.
            glTexImage2D(GL_TEXTURE_2D, l, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
            continue;
        }
        if (m_format == RGBA4444)
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

void PlaneTexture::destroyOn(GraphicsContext& context)
{
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    record.m_useCount = 0;
    --m_graphicsResourceState;
    // The texture object goes too: the next createOn would take a new name.
    if (record.m_name) {
        context.makeCurrent();
        glDeleteTextures(1, &record.m_name);
        record.m_name = 0;
    }
}

namespace {

s32 lockPitch(s32 format, s32 width)
{
    if (format == RGBA8)
        return 4 * width;
    fatalUnless(format == L8, "texture: only RGBA8 and L8 levels are locked");
    return width;
}

} // namespace

void PlaneTexture::lock(GraphicsContext& context, s32 level, u8*& buffer, s32& pitch)
{
    // The level indexes m_lockBuffers, so this check also guards the array.
    fatalUnless(level >= 0 && level < 16, "texture: levels 0 to 15 are locked");
    pitch = lockPitch(m_format, levelWidth(level));
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    glBindTexture(GL_TEXTURE_2D, record.m_name);
    // Locking a level again frees its earlier buffer, so a pointer from the first lock is invalid
    // from here on.
    delete[] record.m_lockBuffers[level];
    // The buffer is fresh, uninitialised memory, not a copy of the texture's current level. The
    // caller has to write all of it before unlock sends it.
    buffer = new u8[std::size_t(pitch) * std::size_t(levelHeight(level))];
    // The record owns the buffer until unlock deletes it; the caller must not.
    record.m_lockBuffers[level] = buffer;
}

void PlaneTexture::unlock(GraphicsContext& context, s32 level)
{
    fatalUnless(level >= 0 && level < 16, "texture: levels 0 to 15 are locked");
    // Called only for its stop on formats that cannot be locked; the pitch is not needed.
    lockPitch(m_format, levelWidth(level));
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    u8* buffer = record.m_lockBuffers[level];
    // Unlocking a level that is not locked does nothing.
    if (!buffer)
        return;
    glBindTexture(GL_TEXTURE_2D, record.m_name);
    const GLenum format = m_format == RGBA8 ? GL_RGBA : GL_LUMINANCE;
    glTexImage2D(GL_TEXTURE_2D, level, format, levelWidth(level), levelHeight(level), 0, format, GL_UNSIGNED_BYTE, buffer);
    delete[] buffer;
    record.m_lockBuffers[level] = nullptr;
}

void PlaneTexture::setMipmap(GraphicsContext& context, s32 level, const u8* pixels)
{
    fatalUnless(m_format == RGBA8 || m_format == RGBA4444, "texture: only RGBA8 and RGBA4444 levels are replaced");
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    glBindTexture(GL_TEXTURE_2D, record.m_name);
    const s32 w = levelWidth(level), h = levelHeight(level);
    // RGBA8 defines the level anew, while RGBA4444 writes into existing storage, so for the latter
    // createOn must have reserved the level first.
    if (m_format == RGBA8)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, pixels);
}

// --- cube maps

void CubeTexture::upload(GraphicsContext& context, bool freeAfterwards)
{
    BitmapManager::TextureRecord& record = recordOf(context, m_slot);
    if (record.m_useCount == 0) {
        beginFirstUpload(*this, context, record, GL_TEXTURE_CUBE_MAP,
                         m_mipCount >= 2 && isPowerOfTwo(m_size) && m_mipCount >= fullMipChainLength(m_size, m_size));
        // Faces of other formats are not uploaded.
        const bool pvrtc = m_format == PVRTC4_RGB || m_format == PVRTC4_RGBA;
        const bool uploaded = (m_format >= DXT1 && m_format <= DXT5) || pvrtc;
        const bool placeholder = pvrtc && !hasPvrtc();
        if (placeholder) {
            logPlaceholder(*this);
            glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GLfloat(GL_LINEAR));
        }
        // The size of one face with all its levels. Faces lie one after another in m_pixels, so
        // with 1000 bytes per face, face 2 starts at byte 2000.
        const s32 faceBytes = pixelsSizeInBytes_face();
        for (s32 face = 0; face < 6 && uploaded; ++face) {
            // OpenGL numbers the six face targets consecutively, in the order +X, -X, +Y, -Y, +Z,
            // -Z.
            const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face);
            if (placeholder) {
                uploadPlaceholder(target);
                continue;
            }
            s64 offset = s64(face) * faceBytes;
            for (s32 j = 0; j < m_mipCount; ++j) {
                const s32 side = levelSide(m_size, j);
                const s64 bytes = cubeLevelSizeInBytes(m_format, m_size, j);
                compressedLevel(target, j, m_format, side, side, m_pixels ? m_pixels + offset : nullptr, bytes);
                offset += bytes;
            }
        }
    }
    ++record.m_useCount;
    if (freeAfterwards)
        freeFromMainMemory();
}

void CubeTexture::removeFrom(GraphicsContext& context)
{
    removeUpload(*this, context);
}

} // namespace Qv
