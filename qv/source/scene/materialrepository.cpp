/*
 * Keeps a table of shared materials, hands each its index, and keeps the per-context slot arrays
 * long enough for those indexes. Materials arrive through add, called directly or through the hook
 * installed at start-up; setPrototypeIndexOn_ may then link them into hash chains that run through
 * the same table. Managers form a linked list that the repository walks to grow them. Table,
 * chains and list share one mutex, and both cleanup and releaseAll move materials out under it and
 * drop them after it is given back.
 */
#include "scene/materialrepository.h"

#include <utility>

#include "base/inputstream.h"
#include "base/rendererseam.h"
#include "base/syserror.h"
#include "base/system.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

MaterialRepository materialRepository;

namespace {

constexpr s32 exitPriority = 1100;

void addToGlobalRepository(Material &material, bool notify) { materialRepository.add(material, notify); }

void shutdownAtExit(void *) { MaterialRepository::shutdown(); }

// Model loads and copies hand their materials to the global repository, and
// engine shutdown (then the exit hook) releases it.
struct MaterialRepositoryInstaller
{
    // Runs during static initialisation, after the repository defined above it in the same file
    // has been constructed.
    MaterialRepositoryInstaller()
    {
        Fp::setMaterialRepositoryAddHook(addToGlobalRepository);
        rendererShutdown.materialRepositoryShutdown = MaterialRepository::shutdown;
        addAtExit(shutdownAtExit, nullptr, exitPriority);
    }
};
MaterialRepositoryInstaller materialRepositoryInstaller;

} // namespace

// ---------------------------------------------------------------------------
// MaterialManager

MaterialManager::MaterialManager(GraphicsContext &context, MaterialRepository &repository)
    : m_context(&context), m_repository(&repository)
{
    repository.registerMaterialManager(*this);
}

// The repository must still exist here. The slots' data pointers are dropped, not freed, since the
// material kinds own what they lead to.
MaterialManager::~MaterialManager() { m_repository->unregisterMaterialManager(*this); }

void MaterialManager::setNMaterials(s32 n)
{
    // A smaller count is ignored, so the slots and their data stay when releaseAll empties the
    // table and indexes start again from 0.
    if (n > m_slots.getCount())
        m_slots.resize(n);
}

MaterialManager::Slot &MaterialManager::slot(s32 repositoryIndex)
{
    // The check is against this manager's own count. If an eleventh material was added without
    // notify, its index 10 stops here until updateMaterialManagers has run.
    fatalUnless(repositoryIndex >= 0 && repositoryIndex < m_slots.getCount(),
                "material manager: the material has no slot in this context (not added, or the managers were not "
                "updated)");
    return m_slots[repositoryIndex];
}

// ---------------------------------------------------------------------------
// MaterialRepository

MaterialRepository::MaterialRepository()
{
    // The array has no initialiser, and 0 would be a valid entry index, so empty chains must be
    // marked.
    for (s32 &head : m_buckets)
        head = -1;
}

MaterialRepository::~MaterialRepository() { releaseAll(); }

bool MaterialRepository::holds(const Material &material) const
{
    // The index alone proves nothing: releaseAll and cleanup leave it in the material, so the slot
    // must also point back to this very object. The caller holds the mutex.
    const s32 i = material.m_repositoryIndex;
    return i >= 0 && i < m_entries.getCount() && m_entries[i].material.get() == &material;
}

void MaterialRepository::add(Material &material, bool notify)
{
    MutexLock lock(m_mutex);
    if (holds(material))
        return;
    // The count spares a full table the scan. With slots 1 and 4 empty, 4 is taken and 1 stays for
    // the next addition.
    if (m_emptySlots > 0) {
        for (s32 i = m_entries.getCount() - 1; i >= 0; --i) {
            Entry &e = m_entries[i];
            if (e.material)
                continue;
            e.material = &material;
            e.next = -1;
            material.m_repositoryIndex = i;
            --m_emptySlots;
            return;
        }
    }
    Entry &e = m_entries.add();
    e.material = &material;
    material.m_repositoryIndex = m_entries.getCount() - 1;
    if (notify)
        for (MaterialManager *m = m_firstManager; m; m = m->m_next)
            m->setNMaterials(m_entries.getCount());
}

void MaterialRepository::updateMaterialManagers()
{
    MutexLock lock(m_mutex);
    for (MaterialManager *m = m_firstManager; m; m = m->m_next)
        m->setNMaterials(m_entries.getCount());
}

void MaterialRepository::registerMaterialManager(MaterialManager &manager)
{
    MutexLock lock(m_mutex);
    manager.m_previous = m_lastManager;
    manager.m_next = nullptr;
    if (m_lastManager)
        m_lastManager->m_next = &manager;
    else
        m_firstManager = &manager;
    m_lastManager = &manager;
    // Growing under the same lock as the linking means no material can be added between the two
    // and be missed.
    manager.setNMaterials(m_entries.getCount());
}

void MaterialRepository::unregisterMaterialManager(MaterialManager &manager)
{
    MutexLock lock(m_mutex);
    // The comparisons with the first and last manager leave the list untouched when a manager
    // without links is not in it.
    if (manager.m_previous)
        manager.m_previous->m_next = manager.m_next;
    else if (m_firstManager == &manager)
        m_firstManager = manager.m_next;
    if (manager.m_next)
        manager.m_next->m_previous = manager.m_previous;
    else if (m_lastManager == &manager)
        m_lastManager = manager.m_previous;
    manager.m_previous = nullptr;
    manager.m_next = nullptr;
}

void MaterialRepository::setPrototypeIndexOn_(Material &material, u32 hash, PrototypeMatch match)
{
    MutexLock lock(m_mutex);
    fatalUnless(holds(material), "material repository: a prototype for a material that is not in the repository");
    // The mask works because the bucket count is a power of two: hash 4660 goes to bucket 52. The
    // reference lets the code below set the head in place.
    s32 &head = m_buckets[hash & (bucketCount - 1)];
    s32 last = -1;
    for (s32 i = head; i != -1; i = m_entries[i].next) {
        const Material *candidate = m_entries[i].material.get();
        if (candidate && match(*candidate, material, hash)) {
            // A match takes the index without joining the chain, so each chain holds one material
            // per prototype it has met.
            material.m_prototypeIndex = candidate->m_prototypeIndex;
            return;
        }
        last = i;
    }
    // The counter is not reset by releaseAll, so new prototypes do not get the numbers of released
    // ones.
    material.m_prototypeIndex = m_prototypeCounter++;
    const s32 self = material.m_repositoryIndex;
    m_entries[self].next = -1;
    if (last == -1)
        head = self;
    else
        m_entries[last].next = self;
}

void MaterialRepository::cleanup()
{
    // The materials are deleted after the lock is given back: their
    // destructors may release textures, which takes the bitmap repository's
    // lock, and that repository calls this one while holding it.
    DynamicArray<SharedPointer<Material>> unused;
    {
        MutexLock lock(m_mutex);
        for (s32 i = 0; i < m_entries.getCount(); ++i) {
            Entry &e = m_entries[i];
            if (!e.material || e.material->getReferenceCount() != 1)
                continue;
            // The second reference must exist before the entry lets go, or the material would be
            // deleted here, under the lock.
            unused.add(e.material);
            e.material.release();
            ++m_emptySlots;
        }
        if (unused.isEmpty())
            return;
        for (s32 &head : m_buckets) {
            // link points at whichever index leads to the current entry, the bucket head or a
            // predecessor's next, so removing the first entry needs no special case. In the chain
            // 7, 3, 9 with 3 emptied, entry 7's next becomes 9. link stays put after a removal
            // because the new target may be empty too.
            s32 *link = &head;
            while (*link != -1) {
                Entry &e = m_entries[*link];
                if (e.material) {
                    link = &e.next;
                } else {
                    *link = e.next;
                    // Cleared only after its value has been passed on, so that a material reusing
                    // the slot does not start with an old chain.
                    e.next = -1;
                }
            }
        }
    }
}

void MaterialRepository::resolveBitmapReferences()
{
    MutexLock lock(m_mutex);
    // By index: a material may add materials while it resolves.
    for (s32 i = 0; i < m_entries.getCount(); ++i)
        if (Material *m = m_entries[i].material.get())
            m->resolveBitmapReferences();
}

void MaterialRepository::releaseAll()
{
    // Declared outside the locked block, so the references are dropped after the mutex is given
    // back, for the reason given in cleanup.
    DynamicArray<Entry> entries;
    {
        MutexLock lock(m_mutex);
        entries = std::move(m_entries);
        m_emptySlots = 0;
        // The chains pointed into the table that is gone.
        for (s32 &head : m_buckets)
            head = -1;
    }
}

// May run more than once: a later call finds an empty table and releases nothing.
void MaterialRepository::shutdown() { materialRepository.releaseAll(); }

Material *MaterialRepository::getMaterial(s32 index) const
{
    MutexLock lock(m_mutex);
    // The lock covers only the lookup and no reference is taken, so the caller must know that
    // something keeps the material alive.
    return index >= 0 && index < m_entries.getCount() ? m_entries[index].material.get() : nullptr;
}

s32 MaterialRepository::getNext(s32 index) const
{
    MutexLock lock(m_mutex);
    return index >= 0 && index < m_entries.getCount() ? m_entries[index].next : -1;
}

// ---------------------------------------------------------------------------
// MaterialLib

void MaterialLib::load(InputStream &stream, ModelMeta &meta)
{
    const s32 n = Fp::readModelCount(stream, 4, "material library count");
    m_materials.resize(n);
    // Slots follow file order, so indexes 5 and 0 put material 5 in slot 0. The model's materials
    // must already be loaded.
    for (s32 i = 0; i < n; ++i)
        m_materials[i] = meta.materialAt(stream.fread_u32(), "material library index");
}

void MaterialLib::addTo(ModelMeta &meta)
{
    for (s32 i = 0; i < m_materials.getCount(); ++i)
        if (Material *m = m_materials[i].get())
            m->addTo(meta);
}

} // namespace Qv
