#pragma once
// Bitmaps and textures.
//
// A texture is an image with a chain of mip levels, held in main memory in
// one of the engine's pixel formats (render/pixelformat.h) and, per graphics
// context, as an OpenGL ES texture object. Qv::PlaneTexture is a 2D texture,
// Qv::CubeTexture a cube map of six square faces (+X, -X, +Y, -Y, +Z, -Z).
// All levels (of all faces) are one allocation, level 0 first, each level
// right after the previous one; level l is max(1, w >> l) by max(1, h >> l)
// pixels and uncompressed rows follow one another without padding.
//
// Every texture that is drawn has a slot in the bitmap repository
// (render/bitmaprepository.h); the slot also indexes the texture's record in
// each context's bitmap manager, which holds the OpenGL name and the use
// count of the uploads on that context. The state word of the resource
// counts the contexts that hold the texture.
//
// Loaders fill textures on the loader thread; everything that calls OpenGL
// (upload, removeFrom, createOn, destroyOn, lock, unlock, setMipmap) runs on
// the main thread. A texture takes no lock of its own.
#include "base/memoryallocator.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "render/pixelformat.h"
#include "scene/graphicsresource.h"

namespace Qv {

class BufferedOutputStream;

// The text the exporter steps of a texture append their messages to; the
// caller owns it.
class ExporterMessages {
public:
    void append(const PureString& text);
    // Replaces everything appended so far.
    void set(const PureString& text);
    PureString getText() const { return m_text; }

    String m_text;
};

class Bitmap : public GraphicsResource, public VSharedObject {
public:
    Bitmap() = default;
    ~Bitmap() override;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Pixel memory from the pixel allocator, or array new without one.
    void* allocate(s32 bytes);
    void free(void* p);

    // The file the bitmap was loaded from (a copy is kept).
    void setName(const PureString& name);
    PureString getName() const { return PureString(m_name, m_nameLength); }

    // The repository slot, -1 while the bitmap is in none.
    s32 m_slot = -1;
    char* m_name = nullptr;
    s32 m_nameLength = 0;
    VMemoryAllocator_Raw* m_pixelAllocator = nullptr;
};

class Texture : public Bitmap {
public:
    // How convertTo prepares a texture for a target platform.
    struct ConvertParameters {
        // 1 to 9 select a target's rules; other values leave the texture as it is.
        s32 targetPlatform = 0;
        // Target 6: RGB8 becomes format 78 (red inverted) in place of 74.
        u8 alternateRgb = 0;
        // compressToDxt() first.
        u8 compressToDxt = 0;
        // Target 5: ETC1; target 6: that target's ETC1 compression.
        u8 platformCompression = 0;
        // compressWithPvrtexLib with PVRTC4_RGB first.
        u8 compressToPvrtc = 0;
        s32 reserved = 0;
    };

    // The bytes held in main memory (0 once freed).
    virtual s32 sizeInMainMemory() const = 0;

    // The exporter steps (render/textureconvert.cpp). Plane textures answer 1
    // when done; cube maps do nothing for most of them and answer 0. A format
    // outside a step's list is the orderly stop (render/textureexport.h says
    // which formats each step takes).
    //
    // Keeps level 0 only.
    virtual s32 dropBottomMipmaps(ExporterMessages& messages) = 0;
    // Removes the count largest levels.
    virtual s32 dropTopMipmap(s32 count) = 0;
    // The same, keeping at least one level.
    virtual s32 dropTopMipmapIfPossible(s32 count) = 0;
    // Completes the mip chain of RGB8, ARGB8 and RGBA8 textures; 1 when done.
    virtual s32 generateMissingMipmaps(ExporterMessages& messages) = 0;
    // Tints level i red, green or blue (i modulo 3), DXT blocks keeping their mode.
    virtual s32 tintMipmaps() = 0;
    // RGBA8 to LA8 only.
    virtual void convertTo(PixelFormat format) = 0;
    // Turns block-compressed, byte-swapped and reordered pixels into plain ones.
    virtual void decompress() = 0;
    // RGB to DXT1, RGBA to DXT5, LA8 to BC5 with the engine's encoder.
    virtual s32 compressToDxt() = 0;
    // There is no PVRTC or ETC1 compressor: 1 for a texture that already has
    // the format (or the RGBA form of a PVRTC request), else the orderly stop.
    virtual s32 compressWithPvrtexLib(PixelFormat format, ExporterMessages& messages) = 0;
    virtual bool hasAlphaChannel() const = 0;
    // True when every alpha value is 255.
    virtual bool isAlphaChannelFullyOpaque() const = 0;
    // ARGB8 and RGBA8 to RGB8, DXT2 to DXT5 to DXT1.
    virtual s32 removeAlphaChannel() = 0;
    // Prepares the texture for a target platform; false (with a message) when
    // a size rule fails or a tool is missing.
    virtual bool convertTo(const ConvertParameters& parameters, ExporterMessages& messages) = 0;
    // Writes an engine texture file (".qvt") or a DDS file; the caller flushes.
    virtual s32 saveQvt(BufferedOutputStream& stream) const = 0;
    virtual s32 saveDds(BufferedOutputStream& stream) const = 0;

    // The OpenGL binding target (GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP).
    virtual u32 getTarget() const = 0;
    virtual s32 getFormat() const = 0;
    virtual s32 getMipCount() const = 0;
    virtual const u8* getPixels() const = 0;

    // The OpenGL texture object on the context; 0 when the texture is not there.
    u32 getTextureObject(const GraphicsContext& context) const;

    // Deletes a texture that was made in the object allocator's memory (or
    // with new when the allocator is null).
    static void destroy(Texture* texture, VMemoryAllocator_Raw* objectAllocator);
};

class PlaneTexture : public Texture {
public:
    PlaneTexture() = default;
    ~PlaneTexture() override;

    // Stores the shape and allocates byteSize bytes (pixelsSizeInBytes() when
    // 0) as the new pixels; pixels held before are freed. The last argument
    // is not used.
    void createPixels(s32 width, s32 height, PixelFormat format, s32 mipCount, s32 byteSize, s32 unused = 0);
    s32 pixelsSizeInBytes() const;
    // Byte offset of level l in the pixels.
    s64 levelOffset(s32 level) const;
    s32 levelWidth(s32 level) const { return levelSide(m_width, level); }
    s32 levelHeight(s32 level) const { return levelSide(m_height, level); }

    s32 sizeInMainMemory() const override;
    void freeFromMainMemory() override;

    // Makes the texture exist on the context (the first upload creates the
    // OpenGL texture, later ones count); frees the pixels afterwards when asked.
    void upload(GraphicsContext& context, bool freeAfterwards) override;
    // Undoes one upload; the last deletes the OpenGL texture.
    void removeFrom(GraphicsContext& context) override;
    // An OpenGL texture of undefined contents for every level without pixels
    // in main memory (L8, RGBA4444 and RGBA8), and its counterpart.
    void createOn(GraphicsContext& context);
    void destroyOn(GraphicsContext& context);
    // A buffer of pitch x level height bytes to write a level through; unlock
    // sends it to OpenGL and frees it. RGBA8 and L8 only.
    void lock(GraphicsContext& context, s32 level, u8*& buffer, s32& pitch);
    void unlock(GraphicsContext& context, s32 level);
    // Replaces a level from the caller's pixels (RGBA8 and RGBA4444).
    void setMipmap(GraphicsContext& context, s32 level, const u8* pixels);

    s32 dropBottomMipmaps(ExporterMessages& messages) override;
    s32 dropTopMipmap(s32 count) override;
    s32 dropTopMipmapIfPossible(s32 count) override;
    s32 generateMissingMipmaps(ExporterMessages& messages) override;
    s32 tintMipmaps() override;
    void convertTo(PixelFormat format) override;
    void decompress() override;
    s32 compressToDxt() override;
    s32 compressWithPvrtexLib(PixelFormat format, ExporterMessages& messages) override;
    bool hasAlphaChannel() const override;
    bool isAlphaChannelFullyOpaque() const override;
    s32 removeAlphaChannel() override;
    bool convertTo(const ConvertParameters& parameters, ExporterMessages& messages) override;
    s32 saveQvt(BufferedOutputStream& stream) const override;
    s32 saveDds(BufferedOutputStream& stream) const override;

    // Formats 68 and 69 to 73: texels or blocks from Morton order back to
    // linear order, level by level (68 becomes RGBA8, 69 to 73 become DXT1
    // to DXT5). False for every other format, which stays as it is.
    bool mortonToLinear();
    // The way there: RGBA8 becomes 68, DXT1 to DXT5 become 69 to 73. False
    // for every other format.
    bool linearToMorton();

    u32 getTarget() const override { return m_target; }
    s32 getFormat() const override { return m_format; }
    s32 getMipCount() const override { return m_mipCount; }
    const u8* getPixels() const override { return m_pixels; }

    // A maximum texture size in place of the driver's (0: the driver's), so
    // that tests can see levels skipped.
    static s32 m_maxTextureSizeForTests;

    u32 m_target = 0x0DE1; // GL_TEXTURE_2D
    s32 m_width = 0;
    s32 m_height = 0;
    s32 m_mipCount = 0;
    s32 m_format = PixelFormat_None;
    u8* m_pixels = nullptr;
};

class CubeTexture : public Texture {
public:
    CubeTexture() = default;
    ~CubeTexture() override;

    // As for plane textures; byteSize 0 means six faces.
    void createPixels(s32 size, PixelFormat format, s32 mipCount, s32 byteSize, s32 unused = 0);
    // One face with all its levels, and one level of one face.
    s32 pixelsSizeInBytes_face() const;
    s32 pixelsSizeInBytes_face(s32 level) const;

    s32 sizeInMainMemory() const override;
    void freeFromMainMemory() override;
    void upload(GraphicsContext& context, bool freeAfterwards) override;
    void removeFrom(GraphicsContext& context) override;

    // Cube maps keep their chain and their alpha: these steps do nothing and
    // answer 0 (false).
    s32 dropBottomMipmaps(ExporterMessages& messages) override;
    s32 dropTopMipmap(s32 count) override;
    s32 dropTopMipmapIfPossible(s32 count) override;
    s32 generateMissingMipmaps(ExporterMessages& messages) override;
    s32 tintMipmaps() override;
    // The fatal stop: cube maps are not converted this way.
    void convertTo(PixelFormat format) override;
    // DXT1, DXT3 and DXT5 faces to RGB8 / RGBA8; other formats stay.
    void decompress() override;
    // Only makes the DXT tables.
    s32 compressToDxt() override;
    s32 compressWithPvrtexLib(PixelFormat format, ExporterMessages& messages) override;
    bool hasAlphaChannel() const override;
    bool isAlphaChannelFullyOpaque() const override;
    s32 removeAlphaChannel() override;
    bool convertTo(const ConvertParameters& parameters, ExporterMessages& messages) override;
    s32 saveQvt(BufferedOutputStream& stream) const override;
    // The fatal stop: cube maps are not written as DDS files.
    s32 saveDds(BufferedOutputStream& stream) const override;

    // Formats 69 to 73: every face's blocks back to linear order (DXT1 to DXT5).
    bool mortonToLinear();
    // DXT1 to DXT5: every face's blocks into Morton order (69 to 73).
    bool linearToMorton();

    u32 getTarget() const override { return m_target; }
    s32 getFormat() const override { return m_format; }
    s32 getMipCount() const override { return m_mipCount; }
    const u8* getPixels() const override { return m_pixels; }

    u32 m_target = 0x8513; // GL_TEXTURE_CUBE_MAP
    s32 m_size = 0;
    s32 m_mipCount = 0;
    s32 m_format = PixelFormat_None;
    u8* m_pixels = nullptr;
};

// Whether the upload takes a texture of this format (plane textures: the
// plain formats LA8, RGB8, RGBX8 and RGBA8 and the DXT and PVRTC blocks;
// cube maps: DXT and PVRTC blocks).
bool isUploadablePixelFormat(s32 format, bool cube);

// The longest side a plane texture's first level may have to be uploaded
// whole: the test override when set, else the driver's limit on the
// context's view (at most maxTextureSide), else maxTextureSide without one.
s32 maxUploadTextureSide(GraphicsContext* context);

// The picture of textures that are missing: side x side RGBA8 pixels of
// magenta and black squares of 4 x 4 pixels, so that a surface without its
// texture shows plainly.
void missingTexturePattern(u8* rgba, s32 side);

// The format decompress() gives a plane texture of this format and mip
// count: the format itself when nothing changes, -1 where decompression stops.
s32 decompressedPixelFormat(s32 format, s32 mipCount);

// Box down-scaling: every destination pixel is the rounded average of a block
// of 2^log2X by 2^log2Y source pixels. The destination is sourceWidth >>
// log2X by sourceHeight >> log2Y pixels; pitches are in bytes.
void scaleDown_log_rgb888(const u8* source, s32 sourceWidth, s32 sourceHeight, s32 sourcePitch, u8* destination,
                          s32 destinationPitch, s32 log2X, s32 log2Y);
void scaleDown_log_rgba8888(const u8* source, s32 sourceWidth, s32 sourceHeight, s32 sourcePitch, u8* destination,
                            s32 destinationPitch, s32 log2X, s32 log2Y);

} // namespace Qv
