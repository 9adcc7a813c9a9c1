#pragma once
// The bitmap repository: the one global table of texture slots.
//
// Models, materials and the GUI refer to textures by slot. A name can be
// entered before its texture is loaded; a later batch load (loadTextures_, on
// the flow manager's loader thread) fills every named but empty slot. Slot 0
// holds the built-in missing texture, which a batch load can put in place of
// a texture that fails to load; slots below the reserved count are skipped by
// name lookups, loading, cleanup and the size sum. Freed slots are reused
// lowest first, and the table never shrinks while the engine runs.
//
// Each graphics context owns a bitmap manager that keeps, per slot, the
// context's record of the texture (use count, OpenGL name, lock buffers).
//
// A recursive mutex guards the table: the batch load holds it only while it
// collects the pending slots and while it stores each result, never while a
// file is read. The manager list, cleanup and the resizing of managers are
// main-thread only.
#include "base/dynamicarray.h"
#include "base/lists.h"
#include "base/memoryallocator.h"
#include "base/mutex.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {

class GraphicsContext;
class LoadEvents;
class Texture;

class BitmapManager : public PublicListNode<BitmapManager> {
public:
    // The per-context record of one slot.
    struct TextureRecord {
        s32 m_useCount;     // uploads outstanding on this context
        u32 m_name;         // the OpenGL texture name
        u8* m_lockBuffers[16]; // per level while it is locked, else null
    };

    // Registers with the repository and takes one record per slot.
    explicit BitmapManager(GraphicsContext& context);
    ~BitmapManager();
    BitmapManager(const BitmapManager&) = delete;
    BitmapManager& operator=(const BitmapManager&) = delete;

    void addReference() { ++m_referenceCount; }
    // One reference less; the last deletes the manager.
    void release();

    // n records: fewer keeps the storage (the records beyond are forgotten),
    // more appends zeroed records.
    void setNBitmaps(s32 n);
    // The repository removed every bitmap: no records.
    void allBitmapsDeleted();

    s32 getCount() const { return m_count; }
    s32 getCapacity() const { return m_capacity; }
    TextureRecord& record(s32 slot) { return m_records[slot]; }
    const TextureRecord& record(s32 slot) const { return m_records[slot]; }

    s32 m_referenceCount = 0;
    GraphicsContext* m_context;
    TextureRecord* m_records = nullptr;
    s32 m_count = 0;
    s32 m_capacity = 0;
};

class BitmapRepository {
public:
    struct TextureNode {
        char* m_name;       // heap copy, may be null
        s32 m_nameLength;
        Texture* m_texture; // one reference, may be null
    };

    BitmapRepository() = default;
    ~BitmapRepository();
    BitmapRepository(const BitmapRepository&) = delete;
    BitmapRepository& operator=(const BitmapRepository&) = delete;

    // Engine start: slot 0 becomes the missing texture (16 x 16 RGBA8
    // without pixels, "MissingTexture"). Returns the reserved count.
    s32 initialize();

    // The slot of the name; a free slot named after it when there is none.
    // The texture is loaded by the next loadTextures_. updateManagers: when a
    // slot is appended, the managers grow at once.
    s32 addTexture(const PureString& fileName, bool updateManagers);
    // The slot of the name; otherwise, when the file system lacks the name,
    // a search path that holds the file (an existing slot of that path, else
    // a new one); otherwise as the form above.
    s32 addTexture(const PureString& name, const PureString& fileName, bool updateManagers);
    // The slot of the file under the first search path that holds it; the
    // orderly stop when none does.
    s32 addTexture_searchPath(const PureString& fileName, bool updateManagers);
    // The slot of the name (the texture's own name first, then the slot's), or -1.
    s32 findTexture(const PureString& name);
    // Puts a texture into a free slot (the slot stays unnamed).
    s32 add(Texture& texture, bool updateManagers);
    // Frees the texture's slot; the texture is destroyed with the last reference.
    void remove(Texture& texture);

    s32 nTextures() const;
    bool hasTexture(s32 slot) const;
    // No reference is taken; null for a slot still to be loaded.
    Texture* texture(s32 slot) const;
    // Main-memory bytes of the textures above the reserved slots.
    s32 sizeInMainMemory() const;
    // The lowest free slot, else a new one at the end.
    s32 getFreeTexture(bool updateManagers);

    // Loads every named slot without texture, sorted by directory, extension
    // and name. With useMissing a failed load shows the missing texture and
    // the result is false; without, the slot stays named and empty and the
    // next call tries again. A set stop flag of the events gives every slot
    // from then on an empty texture, without events.
    bool loadTextures_(LoadEvents* events, bool useMissing);

    // Destroys every texture that only the repository references (main thread).
    void cleanup();
    // Frees the names of the slots still waiting for their texture: a batch
    // load that a trapped stop ended does not leave them for the next one.
    void dropUnloaded();

    void updateBitmapManagers();
    void registerBitmapManager(BitmapManager& manager);
    void unregisterBitmapManager(BitmapManager& manager);

    // Every texture released, every name and the table freed.
    void removeAll();
    void shutdown();

    // A directory prefix for the search-path forms of addTexture.
    void addSearchPath(const PureString& path);

    Texture* m_missingTexture = nullptr;
    // Read by effect materials for a special sampler; nothing here sets it.
    Texture* m_secondTexture = nullptr;
    s32 m_reservedCount = 0;
    mutable Mutex m_mutex;
    VMemoryAllocator_Raw* m_objectAllocator = nullptr;
    VMemoryAllocator_Raw* m_pixelAllocator = nullptr;
    DynamicArray<TextureNode> m_table;
    List<BitmapManager> m_managers;
    DynamicArray<String> m_searchPaths;

private:
    s32 findTexture_(const PureString& name) const;
    s32 findSearchPathSlot(const PureString& fileName, bool updateManagers);
    void nameSlot(s32 slot, const PureString& name);
    void setSlotTexture(s32 slot, Texture* texture);
    void resizeManagers(s32 count);
};

extern BitmapRepository bitmapRepository;

} // namespace Qv
