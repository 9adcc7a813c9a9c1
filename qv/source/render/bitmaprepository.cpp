/*
 * Keeps a table of numbered slots through which textures are named, loaded, shared and released.
 * The add functions put a name or a finished texture into a slot, and loadTextures_ later fills
 * the slots that have a name but no texture; a slot with neither is free for reuse. A slot holds
 * one reference to its texture, and setSlotTexture keeps that count. The first m_reservedCount
 * slots are built in and must be made by initialize before others are added. Registered managers
 * keep a record array sized to the table. The table is guarded by m_mutex, which must allow nested
 * locking because locked methods call each other.
 */
#include "render/bitmaprepository.h"

#include "base/syserror.h"

#include <cstring>

#include "base/filenamecompare.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/loadable.h"
#include "base/log.h"
#include "base/rendererseam.h"
#include "base/embeddedstring.h"
#include "base/system.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "scene/materialrepository.h"

namespace Qv {

extern Log log_bitmap;

BitmapRepository bitmapRepository;

namespace {

void initializeBitmapRepository(void*) { bitmapRepository.initialize(); }
void shutdownBitmapRepository(void*) { bitmapRepository.shutdown(); }
void shutdownBitmapRepositoryFromSystem() { bitmapRepository.shutdown(); }

// Constructing the one object of this type during static initialisation registers the start and
// exit functions. Shutdown can also be reached through the renderer's hook and the repository's
// destructor, so it has to tolerate being run again.
struct BitmapRepositoryHooks {
    BitmapRepositoryHooks()
    {
        addAtStart(&initializeBitmapRepository, nullptr, 200);
        addAtExit(&shutdownBitmapRepository, nullptr, 1000);
        rendererShutdown.bitmapRepositoryShutdown = &shutdownBitmapRepositoryFromSystem;
    }
} bitmapRepositoryHooks;

// A null name matches nothing, not even an empty one. Lengths are compared first, so the stored
// characters need no terminator.
bool nameEquals(const char* name, s32 length, const PureString& other)
{
    return name && length == other.length() && std::memcmp(name, other.chars(), std::size_t(length)) == 0;
}

} // namespace

// --- managers

BitmapManager::BitmapManager(GraphicsContext& context) : m_context(&context)
{
    // Registration also sizes the records to the present table, so a manager created late still
    // covers the existing slots.
    bitmapRepository.registerBitmapManager(*this);
}

BitmapManager::~BitmapManager()
{
    // Leaves the repository's list before the records go, so that a resize cannot reach a manager
    // that is half destroyed.
    bitmapRepository.unregisterBitmapManager(*this);
    for (s32 i = 0; i < m_count; ++i)
        for (u8* buffer : m_records[i].m_lockBuffers)
            delete[] buffer;
    delete[] m_records;
}

// Dropping the last reference deletes the object, so the caller must not use it afterwards.
void BitmapManager::release()
{
    if (--m_referenceCount == 0)
        delete this;
}

// Shrinking changes only the count and keeps the array. Growing doubles the capacity from 1, so
// reaching 5 records goes through 1, 2, 4 and 8.
void BitmapManager::setNBitmaps(s32 n)
{
    if (m_count >= n) {
        m_count = n;
        return;
    }
    while (m_count < n) {
        if (m_count == m_capacity) {
            const s32 capacity = m_capacity ? 2 * m_capacity : 1;
            TextureRecord* records = new TextureRecord[std::size_t(capacity)];
            // Records are moved as raw bytes, so TextureRecord must stay a plain type. The lock
            // buffers pass to the new array by their pointers.
            if (m_count)
                std::memcpy(records, m_records, sizeof(TextureRecord) * std::size_t(m_count));
            delete[] m_records;
            m_records = records;
            m_capacity = capacity;
        }
        // Zeroing makes the lock buffer pointers null, which the destructor's delete[] relies on.
        std::memset(&m_records[m_count], 0, sizeof(TextureRecord));
        ++m_count;
    }
}

void BitmapManager::allBitmapsDeleted()
{
    if (m_records)
        m_count = 0;
}

// --- repository

BitmapRepository::~BitmapRepository()
{
    shutdown();
}

s32 BitmapRepository::initialize()
{
    MutexLock lock(m_mutex);
    // Zero on an empty table. Lookups begin at m_reservedCount, so the built-in slots have to be
    // the first ones.
    const s32 slot = m_table.getCount();
    m_table.add(TextureNode{nullptr, 0, nullptr});
    PlaneTexture* missing = new PlaneTexture();
    missing->setName("MissingTexture");
    // With pixels (the picture of missing textures), so that what a slot
    // that failed to load shows is defined.
    missing->createPixels(16, 16, RGBA8, 1, 0);
    missingTexturePattern(missing->m_pixels, 16);
    missing->m_slot = slot;
    // A plain pointer without a reference of its own; the slot filled below keeps the texture
    // alive.
    m_missingTexture = missing;
    setSlotTexture(slot, missing);
    return ++m_reservedCount;
}

// The caller must hold the lock. The texture's own name is tried before the slot's, so textures
// given to add without a slot name are found too. The lowest matching slot wins, and -1 means
// none.
s32 BitmapRepository::findTexture_(const PureString& name) const
{
    for (s32 s = m_reservedCount; s < m_table.getCount(); ++s) {
        const TextureNode& node = m_table[s];
        if (node.m_texture && nameEquals(node.m_texture->m_name, node.m_texture->m_nameLength, name))
            return s;
        if (nameEquals(node.m_name, node.m_nameLength, name))
            return s;
    }
    return -1;
}

s32 BitmapRepository::findTexture(const PureString& name)
{
    MutexLock lock(m_mutex);
    return findTexture_(name);
}

// Gives the slot a new name and drops its texture, which makes it pending for loadTextures_. The
// old name is freed first, so the argument must not point into it.
void BitmapRepository::nameSlot(s32 slot, const PureString& name)
{
    TextureNode& node = m_table[slot];
    delete[] node.m_name;
    // Even an empty name gets an allocation, since new char[0] is not null. The slot therefore
    // counts as taken in getFreeTexture.
    node.m_name = new char[std::size_t(name.length() > 0 ? name.length() : 0)];
    if (name.length() > 0)
        std::memcpy(node.m_name, name.chars(), std::size_t(name.length()));
    node.m_nameLength = name.length();
    setSlotTexture(slot, nullptr);
}

void BitmapRepository::setSlotTexture(s32 slot, Texture* texture)
{
    // The new reference is taken before the old one is dropped. Putting the same texture back then
    // goes from 1 to 2 to 1 instead of destroying it at 0.
    if (texture)
        texture->addReference();
    Texture* old = m_table[slot].m_texture;
    m_table[slot].m_texture = texture;
    if (old && old->dropReference())
        Texture::destroy(old, m_objectAllocator);
}

// Only reserves a slot; nothing is read from disk yet. The lock is held from the search to the
// naming, so two threads cannot add the same name twice.
s32 BitmapRepository::addTexture(const PureString& fileName, bool updateManagers)
{
    MutexLock lock(m_mutex);
    const s32 found = findTexture_(fileName);
    if (found >= 0)
        return found;
    const s32 slot = getFreeTexture(updateManagers);
    nameSlot(slot, fileName);
    return slot;
}

// Runs through the paths twice: first for names already in the table, then for files on disk. A
// texture known under a later path is thus preferred to a new file under an earlier one.
s32 BitmapRepository::findSearchPathSlot(const PureString& fileName, bool updateManagers)
{
    MutexLock lock(m_mutex);
    for (s32 i = 0; i < m_searchPaths.getCount(); ++i) {
        EmbeddedString<1024> path;
        // Path and file name are joined with nothing between them, so each search path must end
        // with its separator.
        path.format("%n%n", m_searchPaths[i], fileName);
        const s32 found = findTexture_(path);
        if (found >= 0)
            return found;
    }
    for (s32 i = 0; i < m_searchPaths.getCount(); ++i) {
        EmbeddedString<1024> path;
        path.format("%n%n", m_searchPaths[i], fileName);
        if (fileSystem->exists(path)) {
            const s32 slot = getFreeTexture(updateManagers);
            nameSlot(slot, path);
            return slot;
        }
    }
    return -1;
}

s32 BitmapRepository::addTexture(const PureString& name, const PureString& fileName, bool updateManagers)
{
    {
        MutexLock lock(m_mutex);
        const s32 found = findTexture_(name);
        if (found >= 0)
            return found;
    }
    if (m_searchPaths.getCount() > 0 && fileSystem->eexists(name) != 0) {
        const s32 slot = findSearchPathSlot(fileName, updateManagers);
        if (slot >= 0)
            return slot;
    }
    // The lock was released after the first search, so this call looks the name up again before it
    // takes a slot.
    return addTexture(name, updateManagers);
}

// Unlike the overloads of addTexture, it has no fallback to the bare name: when no path holds the
// file, the call ends in the failure and does not return.
s32 BitmapRepository::addTexture_searchPath(const PureString& fileName, bool updateManagers)
{
    const s32 slot = findSearchPathSlot(fileName, updateManagers);
    if (slot >= 0)
        return slot;
    fileSystem->failMustSucceed("bitmap repository: no search path holds the texture");
}

// Does not look for duplicates. The slot gets no name, so the texture is found by its own, and the
// slot's reference is added to those the caller holds.
s32 BitmapRepository::add(Texture& texture, bool updateManagers)
{
    MutexLock lock(m_mutex);
    const s32 slot = getFreeTexture(updateManagers);
    texture.m_slot = slot;
    setSlotTexture(slot, &texture);
    return slot;
}

// The texture must be in the table, since m_slot is used as an index unchecked.
void BitmapRepository::remove(Texture& texture)
{
    MutexLock lock(m_mutex);
    const s32 slot = texture.m_slot;
    TextureNode& node = m_table[slot];
    delete[] node.m_name;
    node.m_name = nullptr;
    node.m_nameLength = 0;
    // Must be written before the slot lets go, because that may drop the last reference and
    // destroy the texture.
    texture.m_slot = -1;
    setSlotTexture(slot, nullptr);
}

s32 BitmapRepository::nTextures() const
{
    MutexLock lock(m_mutex);
    return m_table.getCount();
}

bool BitmapRepository::hasTexture(s32 slot) const
{
    MutexLock lock(m_mutex);
    return m_table[slot].m_texture != nullptr;
}

// Adds no reference, so the pointer is good only while the slot or another holder keeps the
// texture.
Texture* BitmapRepository::texture(s32 slot) const
{
    MutexLock lock(m_mutex);
    return m_table[slot].m_texture;
}

// Adds up in 64 bits and caps the result at 0x7FFFFFFF so that it fits an s32. Built-in slots are
// left out, and a texture held by two slots is counted twice.
s32 BitmapRepository::sizeInMainMemory() const
{
    MutexLock lock(m_mutex);
    s64 total = 0;
    for (s32 s = m_reservedCount; s < m_table.getCount(); ++s)
        if (m_table[s].m_texture)
            total += m_table[s].m_texture->sizeInMainMemory();
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : s32(total);
}

// The lowest free slot is reused before the table grows. It stays free until it gets a name or
// texture, so the callers hold the lock until they have filled it.
s32 BitmapRepository::getFreeTexture(bool updateManagers)
{
    MutexLock lock(m_mutex);
    for (s32 s = 0; s < m_table.getCount(); ++s)
        if (!m_table[s].m_name && !m_table[s].m_texture)
            return s;
    m_table.add(TextureNode{nullptr, 0, nullptr});
    // Without this the managers keep their old size until updateBitmapManagers is called, which
    // lets many textures be added with one resize at the end.
    if (updateManagers)
        resizeManagers(m_table.getCount());
    return m_table.getCount() - 1;
}

namespace {

// Sorts slot numbers, not the nodes, by the names of the slots. It reads the table through a
// pointer, so it is used only while the lock is held.
struct PendingOrder {
    const DynamicArray<BitmapRepository::TextureNode>* table;
    bool operator()(s32 a, s32 b) const
    {
        const BitmapRepository::TextureNode& na = (*table)[a];
        const BitmapRepository::TextureNode& nb = (*table)[b];
        return directoryExtensionFilenameCompare(ConstString(na.m_name, na.m_nameLength),
                                                 ConstString(nb.m_name, nb.m_nameLength)) < 0;
    }
};

} // namespace

bool BitmapRepository::loadTextures_(LoadEvents* events, bool useMissing)
{
    // The slots to load are gathered under the lock, but the files are read without it, so other
    // threads can use the table during the load.
    DynamicArray<s32> pending;
    {
        MutexLock lock(m_mutex);
        for (s32 s = m_reservedCount; s < m_table.getCount(); ++s)
            if (m_table[s].m_name && !m_table[s].m_texture)
                pending.add(s);
        pending.sort(PendingOrder{&m_table});
    }

    bool result = true;
    // Once a cancel is seen it holds for the rest of the loop. Each remaining slot gets an empty
    // texture, so it is neither null nor pending in a later call.
    bool stopped = false;
    for (s32 i = 0; i < pending.getCount(); ++i) {
        const s32 slot = pending[i];
        Texture* loaded;
        if (events && (stopped || events->isCancelled())) {
            stopped = true;
            loaded = new PlaneTexture();
            loaded->m_slot = slot;
        } else {
            if (events)
                events->onTextureLoadBegin(slot);
            String name;
            {
                MutexLock lock(m_mutex);
                // Copied under the lock, because once it is released another call could free the
                // name or move the table.
                name.set(m_table[slot].m_name, m_table[slot].m_nameLength);
            }
            const TrappedFileScope reading(name.chars(), name.length());
            loaded = BitmapLoader::sloadTexture(name, m_objectAllocator, m_pixelAllocator);
            if (loaded) {
                loaded->m_slot = slot;
            } else if (useMissing) {
                // The same texture is shared by all slots that fail, with one reference for each,
                // and its m_slot is left alone. Only this branch makes the result false; without
                // useMissing the slot stays empty and is tried again by the next call.
                loaded = m_missingTexture;
                result = false;
            } else {
                log_bitmap.log_(LogWarning, "Texture not loaded: %n", name);
            }
        }
        if (loaded) {
            MutexLock lock(m_mutex);
            setSlotTexture(slot, loaded);
        }
        // Skipped after a cancel, so each finish event has its begin event.
        if (events && !stopped)
            events->onTextureLoadFinished(slot);
    }
    // Materials look their textures up by slot: also when nothing was pending.
    materialRepository.resolveBitmapReferences();
    return result;
}

void BitmapRepository::cleanup()
{
    MutexLock lock(m_mutex);
    for (s32 s = m_reservedCount; s < m_table.getCount(); ++s) {
        TextureNode& node = m_table[s];
        // A count of 1 means that the slot is the last holder. The missing texture is also held by
        // its built-in slot, so slots that show it are passed over.
        if (!node.m_texture || node.m_texture->getReferenceCount() != 1)
            continue;
        Texture* texture = node.m_texture;
        delete[] node.m_name;
        node.m_name = nullptr;
        node.m_nameLength = 0;
        node.m_texture = nullptr;
        // The slot was cleared directly, without setSlotTexture, so its reference is taken off by
        // hand before the texture is destroyed.
        texture->m_referenceCount = 0;
        Texture::destroy(texture, m_objectAllocator);
    }
}

// Frees the slots that loadTextures_ would still try to load. Their numbers may be handed out
// again, so no one should keep them.
void BitmapRepository::dropUnloaded()
{
    MutexLock lock(m_mutex);
    for (s32 s = m_reservedCount; s < m_table.getCount(); ++s) {
        TextureNode& node = m_table[s];
        if (!node.m_name || node.m_texture)
            continue;
        delete[] node.m_name;
        node.m_name = nullptr;
        node.m_nameLength = 0;
    }
}

void BitmapRepository::resizeManagers(s32 count)
{
    for (BitmapManager* m = m_managers.getFirst(); m; m = m->m_next)
        m->setNBitmaps(count);
}

void BitmapRepository::updateBitmapManagers()
{
    for (BitmapManager* m = m_managers.getFirst(); m; m = m->m_next)
        m->setNBitmaps(nTextures());
}

void BitmapRepository::registerBitmapManager(BitmapManager& manager)
{
    m_managers.addLast(&manager);
    manager.setNBitmaps(nTextures());
}

void BitmapRepository::unregisterBitmapManager(BitmapManager& manager)
{
    m_managers.remove(&manager);
}

void BitmapRepository::removeAll()
{
    MutexLock lock(m_mutex);
    // The managers are told first, while the textures still exist.
    for (BitmapManager* m = m_managers.getFirst(); m; m = m->m_next)
        m->allBitmapsDeleted();
    for (s32 s = 0; s < m_table.getCount(); ++s) {
        delete[] m_table[s].m_name;
        // Gives up only the table's references; a texture held elsewhere lives on.
        setSlotTexture(s, nullptr);
    }
    m_table.destroy();
    // The built-in slots went with the table.
    m_missingTexture = nullptr;
    // Back to zero so that a later initialize can build the reserved slots from the start of the
    // table.
    m_reservedCount = 0;
}

// Also forgets the search paths, which removeAll alone keeps.
void BitmapRepository::shutdown()
{
    removeAll();
    m_searchPaths.destroy();
}

// The order of the calls counts, as earlier paths are tried first.
void BitmapRepository::addSearchPath(const PureString& path)
{
    MutexLock lock(m_mutex);
    m_searchPaths.add(String(path));
}

} // namespace Qv
