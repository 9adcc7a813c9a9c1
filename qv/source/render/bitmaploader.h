#pragma once
// Texture files and the loaders that read them.
//
// A loader per format sits in one global list, highest priority first (of
// equal priorities the later registered comes first): the engine's own
// texture file ".qvt" (priority 100), TGA and DDS (0). Loading asks each
// loader in turn whether it recognises the stream and lets the first that
// does build the texture.
//
// Engine texture files are must-succeed content, but a file the engine
// loader does not know as a texture (wrong magic or type, an unlisted plane
// code, a short read, a shape out of range) gives null; the cube codes and
// plane codes that cannot be loaded are the orderly stop. DDS and TGA files
// that pass canLoad always give a texture or make the orderly stop with a
// message naming the file.
//
// Pictures from outside the program (downloads) never reach those stops:
// they are read whole and checked against their own bytes first
// (splaneTextureProblem, sloadOutsidePlaneTexture), and refused when a
// loader would stop on them or the pixels would not fit in the file.
//
// Loaders keep no state between loads and run on whatever thread calls them
// (the repository's batch load runs on the flow manager's loader thread).
#include "base/lists.h"
#include "base/memoryallocator.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {

class InputStream;
class PlaneTexture;
class Texture;

// The magic word of the engine's container files and the container types
// of texture files.
constexpr u32 qvContainerMagic = 0xCD1A5651;
constexpr u32 qvtPlaneType = 16;
constexpr u32 qvtCubeType = 18;

class BitmapLoader : public ListNode<BitmapLoader> {
public:
    // Registers the loader (the name is not copied).
    BitmapLoader(const PureString& name, s32 priority);
    virtual ~BitmapLoader();
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    // True when the loader recognises the stream, which is left where it was.
    virtual bool canLoad(InputStream& stream) = 0;
    // The texture (not in the repository, reference count 0), or null. The
    // texture object comes from the first allocator, its pixels from the
    // second (null: plain new).
    virtual Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator) = 0;
    // Reads a plane texture file again into an existing texture; any
    // mismatch is the orderly stop.
    virtual void reloadTexture(InputStream& stream, Texture& texture) = 0;
    // What keeps the whole file in bytes from loading through this loader
    // as a drawable plane texture: a header it stops on or refuses, a shape
    // out of range, fewer bytes than the pixels need, a pixel format the
    // upload does not take. Null when it loads. The default refuses.
    virtual const char* planeProblem(const u8* bytes, s64 size);

    // The first loader that recognises the stream loads it; null when none does.
    static Texture* sloadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator);
    // Opens the file through the global file system and loads it as above;
    // the texture is named after the file. Null when the file does not open
    // or no loader recognises it.
    static Texture* sloadTexture(const PureString& name, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator);
    // The problem of a whole texture file in memory as a picture (see
    // planeProblem): the first loader that recognises it checks it; null
    // when it loads, "not a texture file" when no loader knows it.
    static const char* splaneTextureProblem(const u8* bytes, s64 size);
    // Whether a texture loader recognises the file in memory (loading it
    // would go to that loader).
    static bool srecognises(const u8* bytes, s64 size);
    // A picture from outside: the rest of the stream is read whole (at most
    // maxTextureBytes), checked and loaded as a drawable plane texture
    // (reference count 0, not in the repository). Null with the problem
    // when anything would keep it from loading; never a stop.
    static PlaneTexture* sloadOutsidePlaneTexture(InputStream& stream, const char*& problem);

    PureString m_name;
    s32 m_priority;

    static List<BitmapLoader, ListNode<BitmapLoader>> m_loaders;
};

class BitmapLoader_Qv : public BitmapLoader {
public:
    BitmapLoader_Qv() : BitmapLoader("Qv", 100) {}
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
    void reloadTexture(InputStream& stream, Texture& texture) override;
    const char* planeProblem(const u8* bytes, s64 size) override;
};

class BitmapLoader_Dds : public BitmapLoader {
public:
    BitmapLoader_Dds() : BitmapLoader("Dds", 0) {}
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
    void reloadTexture(InputStream& stream, Texture& texture) override;
    const char* planeProblem(const u8* bytes, s64 size) override;
};

class BitmapLoader_Tga : public BitmapLoader {
public:
    BitmapLoader_Tga() : BitmapLoader("Tga", 0) {}
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
    void reloadTexture(InputStream& stream, Texture& texture) override;
    const char* planeProblem(const u8* bytes, s64 size) override;
};

// The three registered loaders.
extern BitmapLoader_Dds bitmapLoader_dds;
extern BitmapLoader_Qv bitmapLoader_qv;
extern BitmapLoader_Tga bitmapLoader_tga;

namespace TextureFile {

// The orderly stop of a texture file that cannot be read: "texture file
// <name>: <what>", the name being the file that sloadTexture is loading on
// this thread (none for streams loaded directly).
[[noreturn]] void stop(const char* what);
// Reads count bytes or stops with "short read" after telling the stream's
// error handler.
void read(InputStream& stream, void* destination, s64 count);
u8 readU8(InputStream& stream);
u16 readU16(InputStream& stream);
u32 readU32(InputStream& stream);
// Skips count bytes or stops.
void skip(InputStream& stream, s64 count);
// Reads count bytes and steps back; false when fewer were there.
bool peek(InputStream& stream, u8* destination, s32 count);
// Null when a plane texture of this format and mip count can be drawn (as
// it is or once decompressed), else what is wrong.
const char* undrawableProblem(s32 format, s32 mipCount);
// Little-endian words of a file in memory (the caller checked the length).
inline u16 u16At(const u8* bytes, s64 at) { return u16(bytes[at] | (bytes[at + 1] << 8)); }
inline u32 u32At(const u8* bytes, s64 at)
{
    return u32(bytes[at]) | (u32(bytes[at + 1]) << 8) | (u32(bytes[at + 2]) << 16) | (u32(bytes[at + 3]) << 24);
}

} // namespace TextureFile
} // namespace Qv
