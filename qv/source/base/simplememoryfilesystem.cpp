/*
 * Serves files from caller-owned memory. A plain name is looked up in the entry list and read
 * through a stream from a fixed pool, while a "package|member" name goes through the shared
 * package manager, which is given this file system to open the package with. The queries about a
 * member borrow a package slot and give it back before returning; an opened member keeps its slot
 * until close(). The manager may therefore hold streams of this pool, so it has to let go of them
 * before the pool is resized or freed.
 */
#include "base/simplememoryfilesystem.h"

#include <climits>
#include <cstring>

#include "base/qvp.h"

namespace Qv {

SimpleMemoryFileSystem::~SimpleMemoryFileSystem() { destroy(); }

// Cached packages may still occupy pool streams, so they are closed before the check for streams
// in use. That check runs only when the size changes, and a negative count is taken as 0.
void SimpleMemoryFileSystem::setNMaxOpenedFiles(s32 count)
{
    if (m_streams.getCount() > 0)
        qvpManager.closeCachedByStreamArray(m_streams.getItems(), s64(sizeof(MemoryInputStream)) * m_streams.getCount());
    if (m_streams.getCount() != count)
        for (const MemoryInputStream& s : m_streams)
            fatalUnless(s.isFree(), "stream pool resized while files are open");
    m_streams.allocate(count < 0 ? 0 : count);
}

// Keeps the pointer, not a copy of the bytes. Names are not checked for duplicates: findEntry()
// returns the first match, so a later entry of the same name stays hidden.
void SimpleMemoryFileSystem::addEntry(const PureString& name, const void* data, s32 size)
{
    Entry& e = m_entries.add();
    e.name = name;
    e.data = static_cast<const u8*>(data);
    e.size = size;
}

const SimpleMemoryFileSystem::Entry* SimpleMemoryFileSystem::findEntry(const PureString& name) const
{
    for (const Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

MemoryInputStream* SimpleMemoryFileSystem::freeStream()
{
    for (MemoryInputStream& s : m_streams)
        if (s.isFree())
            return &s;
    return nullptr;
}

// Common path of open() and eopen(): mustSucceed decides whether a failure stops the program or
// returns null.
InputStream* SimpleMemoryFileSystem::openImpl(const PureString& name, bool mustSucceed)
{
    // Every failure that stops names the file: the package and its member.
    auto failed = [&](const char* reason) -> InputStream* {
        if (mustSucceed)
            failMustSucceedNamed(*this, reason, name);
        return nullptr;
    };
    PureString package, member;
    if (splitPackageName(name, 0, package, member)) {
        Qvp* slot = nullptr;
        if (qvpManager.eopen(package, slot, this) != 0)
            return failed("cannot open package");
        bool delta = false; // no patches here: delta members read as they are
        InputStream* stream = slot->eopen(member, delta);
        if (!stream) {
            // The reason is fetched while the slot is still held. The slot must be closed here,
            // since without a stream no later close() would do it.
            const char* problem = slot->getProblem();
            qvpManager.close(*slot);
            return failed(problem);
        }
        stream->setName(name.chars(), name.length());
        return stream;
    }
    const Entry* entry = findEntry(name);
    if (!entry)
        return failed("file not held in memory");
    MemoryInputStream* stream = freeStream();
    if (!stream)
        return failed("no free memory stream");
    stream->setm_(entry->data, entry->size);
    // Pool streams are reused, so an error left by the previous user is cleared.
    stream->clearLastError();
    stream->setName(name.chars(), name.length());
    return stream;
}

InputStream* SimpleMemoryFileSystem::open(const PureString& name) { return openImpl(name, true); }

InputStream* SimpleMemoryFileSystem::eopen(const PureString& name) { return openImpl(name, false); }

void SimpleMemoryFileSystem::close(InputStream& stream)
{
    // The manager is asked first, so only streams it does not know reach the pool check.
    if (Qvp* slot = qvpManager.findByStream(stream)) {
        qvpManager.close(*slot);
    } else if (qvpManager.holdsIdleStream(stream)) {
        fatalStop("package member stream closed twice");
    } else {
        bool pooled = false;
        for (const MemoryInputStream& s : m_streams)
            pooled = pooled || &s == &stream;
        fatalUnless(pooled, "stream closed through a file system that did not open it");
        // Detaching the memory returns the stream to the pool for freeStream() to find.
        stream.setm_(nullptr, 0);
    }
    stream.clearLastError();
}

// Returns 0 when the file exists, 1 when the package or member is absent, and otherwise the code
// of the failed package open.
s32 SimpleMemoryFileSystem::eexists(const PureString& name)
{
    PureString package, member;
    if (splitPackageName(name, 0, package, member)) {
        if (!findEntry(package))
            return 1;
        Qvp* slot = nullptr;
        const s32 code = qvpManager.eopen(package, slot, this);
        if (code != 0)
            return code;
        const bool found = slot->m_header->findEntry_(member) != nullptr;
        qvpManager.close(*slot);
        return found ? 0 : 1;
    }
    return findEntry(name) ? 0 : 1;
}

// An absent package is simply false, but a package that is held and cannot be opened stops the
// program, unlike in eexists().
bool SimpleMemoryFileSystem::exists(const PureString& name)
{
    PureString package, member;
    if (splitPackageName(name, 0, package, member)) {
        if (!findEntry(package))
            return false;
        Qvp* slot = nullptr;
        if (qvpManager.eopen(package, slot, this) != 0)
            failMustSucceed("cannot open package");
        const bool found = slot->m_header->findEntry_(member) != nullptr;
        qvpManager.close(*slot);
        return found;
    }
    return findEntry(name) != nullptr;
}

void SimpleMemoryFileSystem::getInformation(const PureString& name, FileSystemEntryInformation& information)
{
    // Cleared first, so the paths that find nothing can just return.
    information.exists = 0;
    information.size = 0;
    PureString package, member;
    if (splitPackageName(name, 0, package, member)) {
        if (!findEntry(package))
            return;
        Qvp* slot = nullptr;
        if (qvpManager.eopen(package, slot, this) != 0)
            failMustSucceed("cannot open package");
        QvpHeader::Entry entry;
        if (slot->m_header->findEntry(member, entry)) {
            information.exists = 1;
            information.size = entry.size;
        }
        qvpManager.close(*slot);
        return;
    }
    if (const Entry* e = findEntry(name)) {
        information.exists = 1;
        information.size = e->size;
    }
}

// Appends to the list without clearing it, and ignores the depth argument. If the package cannot
// be opened, its code is returned and the list is left as it was.
s32 SimpleMemoryFileSystem::getFileList(const PureString& path, DynamicArray<String>& list, s32)
{
    PureString package, directory;
    if (!splitPackageName(path, 0, package, directory))
        failMustSucceed("file lists of memory file systems need a package path");
    // Trailing slashes go, so "maps/" and "maps" select the same folder; an empty folder selects
    // all members.
    while (directory.length() > 0 && directory[directory.length() - 1] == '/')
        directory = directory.sub(0, directory.length() - 1);
    Qvp* slot = nullptr;
    const s32 code = qvpManager.eopen(package, slot, this);
    if (code != 0)
        return code;
    const QvpHeader& header = *slot->m_header;
    for (const u8* raw = header.firstEntry(); raw; raw = header.nextEntry(raw)) {
        QvpHeader::Entry entry;
        QvpHeader::decode(raw, entry);
        const PureString name = entry.getName();
        if (directory.length() == 0) {
            // For folder "maps", member "maps/a/b.txt" is listed as "a/b.txt". "mapset/x" is
            // rejected because the character after the prefix is not a slash, and the length test
            // keeps that lookup inside the name.
            list.add(String(name));
        } else if (name.length() > directory.length() && name[directory.length()] == '/'
                   && std::memcmp(name.chars(), directory.chars(), static_cast<std::size_t>(directory.length())) == 0) {
            list.add(String(name.sub(directory.length() + 1)));
        }
    }
    // The header belongs to the slot, so the slot is closed only after the walk.
    qvpManager.close(*slot);
    return 0;
}

// The request names no file system, so it is not limited to packages opened through this one.
void SimpleMemoryFileSystem::closeCached() { qvpManager.closeCached(INT_MAX); }

void SimpleMemoryFileSystem::destroy()
{
    // Members still open when the bytes go away too: the manager must not
    // keep pointers into this pool.
    if (m_streams.getCount() > 0)
        qvpManager.releaseByStreamArray(m_streams.getItems(), s64(sizeof(MemoryInputStream)) * m_streams.getCount());
    m_entries.destroy();
    m_streams.free();
}

} // namespace Qv
