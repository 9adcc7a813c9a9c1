/*
 * Picks a loader for a texture stream and supplies the byte readers that loaders share. Loaders
 * enter the list from their constructors, and each lookup walks it until canLoad accepts. Loading
 * by file name opens the stream, publishes the name for stop messages, and then converts or
 * refuses pixel formats that cannot be uploaded. Pictures from outside take a separate path: the
 * bytes are copied to memory and checked by planeProblem before loadTexture sees them, because a
 * loader may end the program through TextureFile::stop.
 */
#include "render/bitmaploader.h"

#include <cstddef>
#include <cstdio>

#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "render/texture.h"

namespace Qv {

// The list is constant-initialised (empty) before any loader registers.
constinit List<BitmapLoader, ListNode<BitmapLoader>> BitmapLoader::m_loaders;

// The parent log must be constructed before the three logs below, which take it as an argument.
Log log_bitmap(log, PureString("bitmap"), LogNotice);
Log log_bitmap_dds(log_bitmap, PureString("dds"), LogNotice);
Log log_bitmap_qv(log_bitmap, PureString("qv"), LogNotice);
Log log_bitmap_tga(log_bitmap, PureString("tga"), LogNotice);

// Constructed in this order, which with their priorities gives the list
// Qv, Tga, Dds.
BitmapLoader_Dds bitmapLoader_dds;
BitmapLoader_Qv bitmapLoader_qv;
BitmapLoader_Tga bitmapLoader_tga;

namespace {

// The file sloadTexture is loading on this thread, for stop messages.
thread_local const PureString* t_loadingName = nullptr;

// Publishes the name for one scope and then restores the previous one, so a nested load does not
// lose the outer name. Only the address is kept, so the name must outlive this object.
class LoadingName {
public:
    explicit LoadingName(const PureString& name) : m_previous(t_loadingName) { t_loadingName = &name; }
    ~LoadingName() { t_loadingName = m_previous; }
    LoadingName(const LoadingName&) = delete;
    LoadingName& operator=(const LoadingName&) = delete;

private:
    const PureString* m_previous;
};

// A texture whose pixel format the upload does not take, found at load: a
// plane texture that decompression turns into one it takes is converted;
// any other is refused with one line naming the file (null).
Texture* drawableOrNone(Texture* texture, const PureString& name, VMemoryAllocator_Raw* objectAllocator)
{
    if (!texture)
        return nullptr;
    const s32 format = texture->getFormat();
    auto* plane = dynamic_cast<PlaneTexture*>(texture);
    if (isUploadablePixelFormat(format, !plane))
        return texture;
    if (plane && plane->m_pixels) {
        // The target format is looked up first, so the pixels are converted only when the result
        // can be uploaded.
        const s32 decoded = decompressedPixelFormat(format, plane->m_mipCount);
        if (decoded >= 0 && isUploadablePixelFormat(decoded, false)) {
            plane->decompress();
            return texture;
        }
    }
    log_bitmap.log_(LogWarning, PureString("texture file %n: pixel format %n cannot be drawn here; not loaded"), name,
                    format);
    Texture::destroy(texture, objectAllocator);
    return nullptr;
}

} // namespace

// Inserts before the first entry of equal or lower priority. With Dds (0) and Qv (100) listed, Tga
// (0) passes Qv and lands before Dds.
BitmapLoader::BitmapLoader(const PureString& name, s32 priority) : m_name(name), m_priority(priority)
{
    for (BitmapLoader* l = m_loaders.getFirst(); l; l = l->m_next)
        if (l->m_priority <= priority) {
            m_loaders.insertBefore(l, this);
            return;
        }
    m_loaders.addLast(this);
}

BitmapLoader::~BitmapLoader()
{
    m_loaders.remove(this);
}

Texture* BitmapLoader::sloadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                    VMemoryAllocator_Raw* pixelAllocator)
{
    // This works only because canLoad leaves the stream position unchanged, so each loader tests
    // the same bytes.
    for (BitmapLoader* l = m_loaders.getFirst(); l; l = l->m_next)
        if (l->canLoad(stream))
            return l->loadTexture(stream, objectAllocator, pixelAllocator);
    return nullptr;
}

Texture* BitmapLoader::sloadTexture(const PureString& name, VMemoryAllocator_Raw* objectAllocator,
                                    VMemoryAllocator_Raw* pixelAllocator)
{
    log_bitmap.log_(LogInfo, "Load texture: %n", name);
    InputStream* stream = fileSystem->eopen(name);
    if (!stream)
        return nullptr;
    Texture* texture;
    {
        // The scope covers just the load, so the name is withdrawn before the stream is closed.
        LoadingName loading(name);
        texture = sloadTexture(*stream, objectAllocator, pixelAllocator);
    }
    fileSystem->close(*stream);
    // The format check belongs to this overload; the stream overload returns the loader's texture
    // as it is.
    texture = drawableOrNone(texture, name, objectAllocator);
    if (texture) {
        log_bitmap.log_(LogInfo, "Texture loaded: %n", name);
        texture->setName(name);
    }
    return texture;
}

// A loader that does not override this can still load the program's own files but refuses outside
// pictures.
const char* BitmapLoader::planeProblem(const u8*, s64)
{
    return "this kind of texture file is not taken from outside";
}

const char* BitmapLoader::splaneTextureProblem(const u8* bytes, s64 size)
{
    if (!bytes || size <= 0)
        return "empty";
    // The limit is tested before the size is narrowed to s32 for the memory stream.
    if (size > maxTextureBytes)
        return "larger than any texture";
    MemoryInputStream stream(bytes, s32(size));
    for (BitmapLoader* l = m_loaders.getFirst(); l; l = l->m_next)
        if (l->canLoad(stream))
            return l->planeProblem(bytes, size);
    return "not a texture file";
}

bool BitmapLoader::srecognises(const u8* bytes, s64 size)
{
    if (!bytes || size <= 0 || size > maxTextureBytes)
        return false;
    MemoryInputStream stream(bytes, s32(size));
    for (BitmapLoader* l = m_loaders.getFirst(); l; l = l->m_next)
        if (l->canLoad(stream))
            return true;
    return false;
}

// On return exactly one of the texture and the problem is set. The caller's stream is read but not
// closed here.
PlaneTexture* BitmapLoader::sloadOutsidePlaneTexture(InputStream& stream, const char*& problem)
{
    problem = nullptr;
    s64 size = 0;
    if (!stream.getSize(size) || size - stream.position() <= 0) {
        problem = "empty";
        return nullptr;
    }
    // Only the part after the current position counts: a 1000-byte stream at position 24 leaves
    // 976 bytes.
    size -= stream.position();
    if (size > maxTextureBytes) {
        problem = "larger than any texture";
        return nullptr;
    }
    u8* bytes = new u8[std::size_t(size)];
    s64 got = 0;
    // A partial read is continued; only a result of zero or less ends the loop early.
    while (got < size) {
        const s32 chunk = size - got > 0x40000000 ? 0x40000000 : s32(size - got);
        const s32 read = stream.read(bytes + got, chunk);
        if (read <= 0)
            break;
        got += read;
    }
    PlaneTexture* plane = nullptr;
    if (got != size) {
        problem = "cannot be read";
    } else if ((problem = splaneTextureProblem(bytes, size)) == nullptr) {
        // Loading starts from a fresh stream at the first byte, and only after the check found no
        // problem.
        MemoryInputStream memory(bytes, s32(size));
        Texture* texture = sloadTexture(memory, nullptr, nullptr);
        plane = dynamic_cast<PlaneTexture*>(texture);
        if (!plane) {
            // The texture was made with null allocators, so it is destroyed with null too.
            if (texture)
                Texture::destroy(texture, nullptr);
            problem = "not a plane texture";
        } else if (TextureFile::undrawableProblem(plane->getFormat(), plane->getMipCount()) == nullptr &&
                   !isUploadablePixelFormat(plane->getFormat(), false)) {
            plane->decompress();
        }
    }
    delete[] bytes;
    return plane;
}

namespace TextureFile {

// Answers from format and mip count alone, so it can be asked before any texture exists.
const char* undrawableProblem(s32 format, s32 mipCount)
{
    if (isUploadablePixelFormat(format, false))
        return nullptr;
    const s32 decoded = decompressedPixelFormat(format, mipCount);
    if (decoded >= 0 && isUploadablePixelFormat(decoded, false))
        return nullptr;
    return "its pixel format cannot be drawn here";
}

void stop(const char* what)
{
    // The fixed buffer needs no allocation while stopping, and snprintf cuts an overlong message
    // but still terminates it.
    char message[1024];
    if (t_loadingName)
        std::snprintf(message, sizeof message, "texture file %.*s: %s", int(t_loadingName->length()),
                      t_loadingName->chars(), what);
    else
        std::snprintf(message, sizeof message, "texture file: %s", what);
    fatalStop(message);
}

// Counts are split because stream.read takes an s32: 0x50000000 bytes become 0x40000000 and
// 0x10000000. Here one short chunk is final, unlike in sloadOutsidePlaneTexture.
void read(InputStream& stream, void* destination, s64 count)
{
    u8* out = static_cast<u8*>(destination);
    while (count > 0) {
        const s32 chunk = count > 0x40000000 ? 0x40000000 : s32(count);
        if (stream.read(out, chunk) != chunk) {
            if (InputStreamErrorHandler* handler = stream.getErrorHandler())
                handler->onError();
            stop("short read");
        }
        out += chunk;
        count -= chunk;
    }
}

u8 readU8(InputStream& stream)
{
    u8 b;
    read(stream, &b, 1);
    return b;
}

u16 readU16(InputStream& stream)
{
    u8 b[2];
    read(stream, b, 2);
    // Assembled from bytes, so the host's byte order does not matter: 34 12 gives 0x1234.
    return u16(b[0] | (b[1] << 8));
}

u32 readU32(InputStream& stream)
{
    u8 b[4];
    read(stream, b, 4);
    // The cast comes before the shift so that a top byte of 0x80 or more does not reach the sign
    // bit of an int.
    return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
}

// Reads and discards instead of seeking, so a file that ends too early stops here. 10000 bytes go
// as 4096, 4096 and 1808.
void skip(InputStream& stream, s64 count)
{
    u8 buffer[4096];
    while (count > 0) {
        const s64 chunk = count > s64(sizeof buffer) ? s64(sizeof buffer) : count;
        read(stream, buffer, chunk);
        count -= chunk;
    }
}

bool peek(InputStream& stream, u8* destination, s32 count)
{
    const s64 position = stream.position();
    const s32 got = stream.read(destination, count);
    stream.seekSet(position);
    // A probe beyond the end may leave an error on the stream; clearing it lets the next loader
    // start afresh.
    stream.clearLastError();
    return got == count;
}

} // namespace TextureFile
} // namespace Qv
