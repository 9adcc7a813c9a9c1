#pragma once
// The global material repository, the per-context material managers and
// material libraries.
//
// Qv::materialRepository gives every material a slot: its repository index,
// stable for the material's life and the index of the material's slot in
// every graphics context's Qv::MaterialManager. The repository holds one
// reference on each material; cleanup deletes the materials nobody else
// holds and leaves their slots empty for later additions (the highest empty
// slot first). Effect materials are grouped into prototypes: materials whose
// programs, states and parameter layout are equal share one prototype
// index, found through 512 buckets of chains keyed by the prototype hash.
//
// Loaders add materials on the loader thread without telling the managers;
// the flow manager then grows the managers with updateMaterialManagers on the
// main thread before anything is uploaded. GUI text objects add materials on
// the main thread and tell the managers at once. Every operation of the
// repository takes its mutex, so that additions from both threads never
// meet a table that is being grown or cleaned up.
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "base/sharedobject.h"
#include "scene/modelmaterial.h"

namespace Qv {

class GraphicsContext;
class InputStream;
class MaterialRepository;
class ModelMeta;

extern MaterialRepository materialRepository;

// One graphics context's slot for each material, indexed by the material's
// repository index. The context's constructor makes one; it registers with
// the repository, which grows it as materials arrive.
class MaterialManager
{
public:
    // What a material kind keeps per context: the kind counts its uploads in
    // the first word and owns what the pointer leads to.
    struct Slot
    {
        s32 uploadCount = 0;
        void *data = nullptr;
    };

    // Registers with the repository (at the end of its list) and takes its
    // current number of slots.
    explicit MaterialManager(GraphicsContext &context, MaterialRepository &repository = materialRepository);
    // Leaves the repository's list.
    ~MaterialManager();
    MaterialManager(const MaterialManager &) = delete;
    MaterialManager &operator=(const MaterialManager &) = delete;

    // Grows to n slots, each new one {0, null}; never shrinks.
    void setNMaterials(s32 n);
    s32 getNMaterials() const { return m_slots.getCount(); }
    // The slot of a material (the index is checked: a material the manager
    // has not grown to is the fatal stop).
    Slot &slot(s32 repositoryIndex);
    Slot &slot(const Material &material) { return slot(material.m_repositoryIndex); }
    GraphicsContext &getContext() const { return *m_context; }

    MaterialManager *m_previous = nullptr;
    MaterialManager *m_next = nullptr;
    GraphicsContext *m_context;
    DynamicArray<Slot> m_slots;
    MaterialRepository *m_repository;
};

class MaterialRepository
{
public:
    static constexpr s32 bucketCount = 512;

    struct Entry
    {
        SharedPointer<Material> material; // null: an empty slot
        s32 next = -1;                    // the next entry of the prototype chain, -1 at its end
    };

    MaterialRepository();
    // Releases every material, as shutdown does.
    ~MaterialRepository();
    MaterialRepository(const MaterialRepository &) = delete;
    MaterialRepository &operator=(const MaterialRepository &) = delete;

    // Gives the material a slot and takes a reference; a material already in
    // the table is left as it is. The highest empty slot is taken first
    // (managers already have it); otherwise the material is appended and,
    // with notify, every manager grows to the new count at once.
    void add(Material &material, bool notify);
    // Grows every manager to the table's count, first registered first.
    void updateMaterialManagers();
    // Appends the manager to the list and grows it to the current count.
    void registerMaterialManager(MaterialManager &manager);
    void unregisterMaterialManager(MaterialManager &manager);

    // Gives a material that is in the table its prototype index: the index of
    // the first material in its hash bucket's chain with the same prototype
    // hash that it equals as a prototype; otherwise a new index, and the
    // material joins the end of the chain. M is the material kind that
    // groups into prototypes: it has a u32 m_prototypeHash and
    // prototypeEquals(const M&) const.
    template<class M>
    void setPrototypeIndexOn(M &material)
    {
        setPrototypeIndexOn_(material, material.m_prototypeHash, &samePrototype<M>);
    }

    // Deletes every material whose only reference is the repository's and
    // leaves its slot empty (and out of its prototype chain).
    void cleanup();
    // Lets every material of the table find its textures, in slot order.
    void resolveBitmapReferences();
    // Releases every material (those nothing else holds are deleted) and
    // frees the table.
    void releaseAll();
    // The global repository's releaseAll: engine shutdown and the exit hook
    // (priority 1100) run it.
    static void shutdown();

    // --- the table as it stands
    s32 getCount() const { return m_entries.getCount(); }
    // The material in a slot (null: empty or outside the table).
    Material *getMaterial(s32 index) const;
    // The head entry of a bucket's chain and an entry's successor (-1: none).
    s32 getBucketHead(s32 bucket) const { return m_buckets[bucket & (bucketCount - 1)]; }
    s32 getNext(s32 index) const;
    s32 getPrototypeCounter() const { return m_prototypeCounter; }
    MaterialManager *getFirstManager() const { return m_firstManager; }

private:
    using PrototypeMatch = bool (*)(const Material &entry, const Material &material, u32 hash);
    template<class M>
    static bool samePrototype(const Material &entry, const Material &material, u32 hash)
    {
        const M *e = dynamic_cast<const M *>(&entry);
        return e && e->m_prototypeHash == hash && static_cast<const M &>(material).prototypeEquals(*e);
    }
    void setPrototypeIndexOn_(Material &material, u32 hash, PrototypeMatch match);
    bool holds(const Material &material) const;

    mutable Mutex m_mutex;
    DynamicArray<Entry> m_entries;
    s32 m_emptySlots = 0;
    MaterialManager *m_firstManager = nullptr;
    MaterialManager *m_lastManager = nullptr;
    s32 m_prototypeCounter = 0;
    s32 m_buckets[bucketCount];
};

// The shared materials a material library node carries.
//
// Record in a model file (little-endian): u32 count, then count u32 indexes
// into the model's materials list (read earlier in the same file).
class MaterialLib
{
public:
    // Reads the record, resizing the list (surplus entries are released) and
    // taking a reference on each indexed material. Indexes outside the
    // materials list are the orderly stop.
    void load(InputStream &stream, ModelMeta &meta);
    // Adds every material to the meta's material table, in order.
    void addTo(ModelMeta &meta);

    s32 getCount() const { return m_materials.getCount(); }
    Material *get(s32 i) const { return m_materials[i].get(); }

    DynamicArray<SharedPointer<Material>> m_materials;
};

} // namespace Qv
