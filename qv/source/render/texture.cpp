/*
 * Manages the main-memory side of textures: names, pixel blocks and their sizes. Pixels are
 * obtained and released through Bitmap::allocate and Bitmap::free, which both use
 * m_pixelAllocator, so that must not change while pixels are held. Sizes follow from format, sides
 * and mip count, and are worked out in 64 bits before being narrowed.
 */
#include "render/texture.h"

#include <cstring>

#include "base/syserror.h"

namespace Qv {

// --- bitmaps

Bitmap::~Bitmap()
{
    delete[] m_name;
}

void* Bitmap::allocate(s32 bytes)
{
    fatalUnless(bytes >= 0, "bitmap: negative pixel allocation");
    return VMemoryAllocator_Raw::allocateWith(m_pixelAllocator, std::size_t(bytes));
}

void Bitmap::free(void* p)
{
    if (p)
        VMemoryAllocator_Raw::freeWith(m_pixelAllocator, p);
}

void Bitmap::setName(const PureString& name)
{
    char* copy = nullptr;
    if (!name.isNull()) {
        copy = new char[std::size_t(name.length() > 0 ? name.length() : 0)];
        if (name.length() > 0)
            std::memcpy(copy, name.chars(), std::size_t(name.length()));
    }
    // The old name is released only after the copy is made, so the new name may point into the old
    // one.
    delete[] m_name;
    m_name = copy;
    m_nameLength = copy ? name.length() : 0;
}

void Texture::destroy(Texture* texture, VMemoryAllocator_Raw* objectAllocator)
{
    if (!texture)
        return;
    if (objectAllocator) {
        // The destructor is virtual and releases pixels and name first; the object allocator then
        // takes back just the object's own memory.
        texture->~Texture();
        objectAllocator->free(texture);
    } else {
        delete texture;
    }
}

namespace {

s32 checkedSize(s64 bytes)
{
    fatalUnless(bytes >= 0 && bytes <= maxTextureBytes, "texture: the pixels take more than 2^31 bytes");
    return s32(bytes);
}

} // namespace

// --- plane textures

PlaneTexture::~PlaneTexture()
{
    free(m_pixels);
}

void PlaneTexture::createPixels(s32 width, s32 height, PixelFormat format, s32 mipCount, s32 byteSize, s32)
{
    m_width = width;
    m_height = height;
    m_mipCount = mipCount;
    m_format = format;
    free(m_pixels);
    // A byteSize of 0 takes the size from the fields set above, so they must be stored first.
    m_pixels = static_cast<u8*>(allocate(byteSize ? byteSize : pixelsSizeInBytes()));
}

s32 PlaneTexture::pixelsSizeInBytes() const
{
    return checkedSize(planePixelsSizeInBytes(m_format, m_width, m_height, m_mipCount));
}

s64 PlaneTexture::levelOffset(s32 level) const
{
    // The size of a chain of that many levels is where the next one starts: for 4 x 4 RGBA8, level
    // 2 begins at 64 + 16 = 80.
    return planePixelsSizeInBytes(m_format, m_width, m_height, level);
}

s32 PlaneTexture::sizeInMainMemory() const
{
    // Computed from the shape, not from the byteSize given to createPixels.
    return m_pixels ? pixelsSizeInBytes() : 0;
}

void PlaneTexture::freeFromMainMemory()
{
    free(m_pixels);
    // The null pointer marks the pixels as gone; the shape stays readable.
    m_pixels = nullptr;
}

bool PlaneTexture::hasAlphaChannel() const
{
    return isValidPixelFormat(m_format) && hasAlphaChannelTable[m_format];
}

// --- cube textures

CubeTexture::~CubeTexture()
{
    free(m_pixels);
}

void CubeTexture::createPixels(s32 size, PixelFormat format, s32 mipCount, s32 byteSize, s32)
{
    m_size = size;
    m_mipCount = mipCount;
    m_format = format;
    free(m_pixels);
    // Multiplied in 64 bits: six faces of 400,000,000 bytes make 2,400,000,000, which would
    // overflow an s32 before the check.
    m_pixels = static_cast<u8*>(allocate(byteSize ? byteSize : checkedSize(6 * s64(pixelsSizeInBytes_face()))));
}

s32 CubeTexture::pixelsSizeInBytes_face() const
{
    return checkedSize(cubeFaceSizeInBytes(m_format, m_size, m_mipCount));
}

s32 CubeTexture::pixelsSizeInBytes_face(s32 level) const
{
    return checkedSize(cubeLevelSizeInBytes(m_format, m_size, level));
}

s32 CubeTexture::sizeInMainMemory() const
{
    return m_pixels ? checkedSize(6 * s64(pixelsSizeInBytes_face())) : 0;
}

void CubeTexture::freeFromMainMemory()
{
    free(m_pixels);
    m_pixels = nullptr;
}

bool CubeTexture::hasAlphaChannel() const
{
    // The validity test guards the table index.
    return isValidPixelFormat(m_format) && hasAlphaChannelTable[m_format];
}

void CubeTexture::convertTo(PixelFormat)
{
    fatalStop("cube texture: no conversion to another pixel format");
}

s32 CubeTexture::generateMissingMipmaps(ExporterMessages&)
{
    return 0;
}

} // namespace Qv
