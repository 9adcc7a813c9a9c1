/*
 * Parses package files, looks up their members by name and hands out streams on them, while
 * keeping files and parsed tables cached for the next open. A caller gets a slot from
 * QvpManager::eopen, opens one member at a time through the slot, and returns it with
 * QvpManager::close, which by default leaves the file open for reuse. Several slots can share one
 * QvpHeader, whose use count tells when its table may be dropped. The manager's methods lock a
 * shared mutex, but the slot's own methods do not, so a slot belongs to whoever opened it until it
 * is closed. The last two functions read and compute version 3 fingerprints without using the
 * slots.
 */
#include "base/qvp.h"

#include <climits>
#include <cstring>

#include "base/crc32.h"
#include "base/format.h"
#include "base/sha256.h"

namespace Qv {

Log log_qvp(log, PureString("qvp"), LogNotice);

namespace {

// Builds the value byte by byte, so neither host byte order nor alignment matters: 34 12 00 00
// gives 0x1234, where getBe32 gives 0x34120000.
u32 get32(const u8* p)
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

u32 getBe32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

bool readExact(InputStream& stream, void* destination, s32 count)
{
    return stream.read(destination, count) == count;
}

bool readU32(InputStream& stream, u32& value)
{
    u8 b[4];
    if (!readExact(stream, b, 4))
        return false;
    value = get32(b);
    return true;
}

} // namespace

// ---------------------------------------------------------------- QvpHeader

void QvpHeader::forget()
{
    delete[] m_table;
    m_table = nullptr;
    m_tableLength = 0;
    m_firstEntry = nullptr;
    m_name.clear();
    m_fileSystem = nullptr;
    m_version = 0;
    m_packageSize = 0;
    std::memset(m_fingerprint, 0, sizeof m_fingerprint);
    m_reservedWord = 0;
    m_fileSize = 0;
}

// The result fields are stored only once everything has parsed. After a failure m_firstEntry is
// null, so lookups find nothing, but a table may remain allocated until forget or the next read.
bool QvpHeader::read(InputStream& stream)
{
    m_firstEntry = nullptr;
    const s64 start = stream.position();
    // An unknown size becomes -1, which turns off the length check against the file and leaves
    // m_fileSize at 0.
    s64 fileSize = 0;
    if (!stream.getSize(fileSize))
        fileSize = -1;

    u32 magic, type, version;
    if (!readU32(stream, magic) || magic != kContainerMagic || !readU32(stream, type)
        || type != kContainerTypePackage || !readU32(stream, version) || version < kQvpVersionMin
        || version > kQvpVersionMax)
        return false;

    u64 packageSize = 0;
    u32 fingerprint[kQvpFingerprintWords] = {};
    u32 reserved = 0;
    if (version == 3) {
        u8 b[8 + 4 * kQvpFingerprintWords];
        if (!readExact(stream, b, sizeof b))
            return false;
        packageSize = u64(get32(b)) | (u64(get32(b + 4)) << 32);
        // The size is little-endian but the fingerprint words are big-endian, the byte order in
        // which SHA-256 digests are written.
        for (s32 i = 0; i < kQvpFingerprintWords; ++i)
            fingerprint[i] = getBe32(b + 8 + 4 * i);
    } else if (!readU32(stream, reserved)) {
        return false;
    }

    u32 length;
    if (!readU32(stream, length))
        return false;
    u32 tableCrc = 0;
    if (version >= 2) {
        u32 check[3], skipped;
        if (!readU32(stream, check[0]) || !readU32(stream, check[1]) || !readU32(stream, check[2])
            || !readU32(stream, skipped) || !readU32(stream, tableCrc))
            return false;
        // Each check word must equal the length under its own mask, so a damaged length is caught
        // before it is used for an allocation.
        if (check[0] != (length ^ kQvpCheckMask1) || check[1] != (length ^ kQvpCheckMask2)
            || check[2] != (length ^ kQvpCheckMask3))
            return false;
    }
    // Version 1 has no check words: never allocate more than the file holds.
    const s64 headerEnd = stream.position();
    if (length > 0x7FFFFFFFu || (fileSize >= 0 && s64(length) > fileSize - headerEnd))
        return false;

    const s32 n = static_cast<s32>(length);
    // A table of the same length is read over in place. An empty table still gets one byte, so
    // m_table is non-null after a successful read.
    if (!m_table || m_tableLength != n) {
        delete[] m_table;
        m_table = new u8[n > 0 ? n : 1];
        m_tableLength = n;
    }
    if (!readExact(stream, m_table, n)) {
        delete[] m_table;
        m_table = nullptr;
        m_tableLength = 0;
        return false;
    }
    // Must come before the checksum, which covers the unscrambled bytes.
    if (version == 3)
        qvpScrambleTable(m_table, n);
    if (version >= 2 && crc32(m_table, n) != tableCrc)
        return false;

    const u8* first = m_table;
    if (version == 3) {
        // Preamble: 32 unused bytes, u32 count, the counted bytes padded to 4, u32 reserved.
        u64 at = kQvpPreambleUnused;
        if (at + 4 > u64(n))
            return false;
        const u64 count = get32(m_table + at);
        // The u64 arithmetic keeps a huge count from wrapping past the bounds check. With 32
        // unused bytes and a count of 5, the padded bytes take 8, the reserved word is at 44 and
        // the first entry at 48.
        at += 4 + ((count + 3) & ~u64(3));
        if (at + 4 > u64(n))
            return false;
        reserved = get32(m_table + at);
        first = m_table + at + 4;
    }

    m_version = version;
    m_packageSize = packageSize;
    std::memcpy(m_fingerprint, fingerprint, sizeof m_fingerprint);
    m_reservedWord = reserved;
    m_firstEntry = first;
    m_fileSize = fileSize >= 0 ? fileSize - start : 0;
    return true;
}

// Checks the fixed part first, because the name length and flags are read from it. The name end is
// then rounded up to 4, and a compressed entry has one more word: a name ending at 17 gives 20, or
// 24 when compressed.
bool QvpHeader::fits(const u8* entry) const
{
    if (!entry || !m_table)
        return false;
    const s64 at = entry - m_table;
    const s64 end = m_tableLength;
    if (at + kQvpEntryFixedSize > end)
        return false;
    const s64 nameEnd = at + kQvpEntryFixedSize + entry[9];
    s64 next = (nameEnd + 3) & ~s64(3);
    if ((entry[8] & kQvpFlagKindMask) != 0)
        next += 4;
    return next <= end;
}

// The given entry must itself fit, since its length and flags are read unchecked; only the one
// after it is tested.
const u8* QvpHeader::nextEntry(const u8* entry) const
{
    const s64 nameEnd = (entry - m_table) + kQvpEntryFixedSize + entry[9];
    s64 next = (nameEnd + 3) & ~s64(3);
    if ((entry[8] & kQvpFlagKindMask) != 0)
        next += 4;
    const u8* p = m_table + next;
    return fits(p) ? p : nullptr;
}

// Does no bounds checking, so raw must be an entry that fits in its table. The name is not copied
// and is valid only as long as that table.
void QvpHeader::decode(const u8* raw, Entry& entry)
{
    entry.offset = get32(raw);
    entry.size = get32(raw + 4);
    entry.flags = raw[8];
    entry.nameLength = raw[9];
    entry.name = reinterpret_cast<const char*>(raw + kQvpEntryFixedSize);
    entry.storedSize = entry.size;
    if ((entry.flags & kQvpFlagKindMask) != 0) {
        // Entries start 4-aligned from the table start, so the padding
        // follows from the name length alone.
        entry.storedSize = get32(raw + qvpAlign4(kQvpEntryFixedSize + entry.nameLength));
    }
}

// Returns the first match in table order. Each step applies the same size rule as fits, so a
// truncated entry ends the search instead of being read past the table.
const u8* QvpHeader::findEntry_(const PureString& name) const
{
    if (name.isNull() || name.length() > kQvpMaxNameLength || !m_firstEntry)
        return nullptr;
    const s32 n = name.length();
    // Names of one folder share long prefixes: compare their last (up to)
    // eight bytes first, then the whole name.
    const s32 tailLength = n < 8 ? n : 8;
    // Names shorter than eight bytes fill only part of the word. Both words start at zero, so the
    // unused bytes compare equal.
    u64 tail = 0;
    if (tailLength > 0)
        std::memcpy(&tail, name.chars() + n - tailLength, static_cast<std::size_t>(tailLength));
    const s64 end = m_tableLength;
    s64 at = m_firstEntry - m_table;
    while (at + kQvpEntryFixedSize <= end) {
        const u8* e = m_table + at;
        const s64 next = ((at + kQvpEntryFixedSize + e[9] + 3) & ~s64(3)) + ((e[8] & kQvpFlagKindMask) ? 4 : 0);
        if (next > end)
            break;
        if (e[9] == n) {
            u64 entryTail = 0;
            if (tailLength > 0)
                std::memcpy(&entryTail, e + kQvpEntryFixedSize + n - tailLength, static_cast<std::size_t>(tailLength));
            if (entryTail == tail && std::memcmp(e + kQvpEntryFixedSize, name.chars(), static_cast<std::size_t>(n)) == 0)
                return e;
        }
        at = next;
    }
    return nullptr;
}

bool QvpHeader::findEntry(const PureString& name, Entry& entry) const
{
    const u8* raw = findEntry_(name);
    if (!raw)
        return false;
    decode(raw, entry);
    return true;
}

bool QvpHeader::isReadable(const Entry& entry) const
{
    if (entry.size > kQvpMaxMemberSize || entry.storedSize > kQvpMaxMemberSize)
        return false;
    // Added in 64 bits, because an offset near 4 GiB plus a size would wrap in 32 bits and seem to
    // lie inside the file.
    return s64(entry.offset) + s64(entry.storedSize) <= m_fileSize;
}

// ---------------------------------------------------------------- Qvp

void Qvp::setReferenceStream(InputStream* reference)
{
    m_reference = reference;
    m_qvz.setReferenceStream(reference);
}

// The returned stream is a member of the slot and reads through the slot's one package stream, so
// opening another member ends the use of the previous one.
InputStream* Qvp::openMember(const PureString& member, bool& delta, bool mustSucceed)
{
    QvpHeader::Entry entry;
    // The tests run in order and stop at the first failure; the later ones rely on the entry that
    // findEntry filled in. The outcome is kept for getProblem, and a success clears the old one.
    const char* problem = nullptr;
    if (!m_header || !m_stream || !m_header->findEntry(member, entry))
        problem = "package member missing";
    else if (!m_header->isReadable(entry))
        problem = "package member outside the package";
    else if (entry.getKind() > 4)
        problem = "unknown compression of package member";
    else if (!m_stream->seekSet(entry.offset))
        problem = "cannot seek to package member";
    m_problem = problem;
    if (problem) {
        if (mustSucceed)
            m_fileSystem->failMustSucceed(problem);
        return nullptr;
    }
    delta = entry.isDelta();
    m_reference = nullptr;
    if (entry.getKind() == 0) {
        // A stored member occupies exactly entry.size bytes of the file, so a window on the
        // package stream is enough and nothing is decompressed.
        m_member.setStream(m_stream, entry.offset, entry.size);
        m_member.setErrorHandler(m_fileSystem->getErrorHandler());
        return &m_member;
    }
    m_qvz.setStream(m_stream, static_cast<s32>(entry.size), entry.flags);
    m_qvz.setErrorHandler(m_fileSystem->getErrorHandler());
    return &m_qvz;
}

InputStream* Qvp::open(const PureString& member, bool& delta) { return openMember(member, delta, true); }

InputStream* Qvp::eopen(const PureString& member, bool& delta) { return openMember(member, delta, false); }

// Works on the package stream directly and bypasses both member streams, so it moves the position
// they read from. The delta flag is written only on success.
bool Qvp::readFileContent(const PureString& member, bool& delta, FileSystem::FileContent& content)
{
    QvpHeader::Entry entry;
    if (!m_header || !m_stream || !m_header->findEntry(member, entry) || !m_header->isReadable(entry)
        || entry.getKind() > 4)
        return false;
    if (!m_stream->seekSet(entry.offset))
        return false;
    // The cast cannot overflow, because isReadable has already limited both sizes. A buffer of
    // exactly this stored length is reused; otherwise it is replaced.
    const s32 stored = static_cast<s32>(entry.storedSize);
    if (!content.data || content.storedLength != stored) {
        delete[] content.data;
        content.data = new u8[stored > 0 ? stored : 1];
        content.storedLength = stored;
    }
    if (m_stream->read(content.data, stored) != stored) {
        content.free();
        return false;
    }
    content.storedLength = stored;
    content.size = static_cast<s32>(entry.size);
    content.flags = entry.flags;
    delta = entry.isDelta();
    return true;
}

bool allQvpMembersInside(FileSystem& fileSystem, const PureString& packageName, String& outside)
{
    // Cleared first, so a false result with an empty name means the package itself did not open.
    outside = String();
    Qvp* slot = nullptr;
    if (qvpManager.eopen(packageName, slot, &fileSystem) != 0 || !slot)
        return false;
    bool inside = true;
    const QvpHeader& header = *slot->m_header;
    for (const u8* raw = header.firstEntry(); raw; raw = header.nextEntry(raw)) {
        QvpHeader::Entry entry;
        QvpHeader::decode(raw, entry);
        if (!header.isReadable(entry)) {
            outside = String(entry.getName());
            inside = false;
            break;
        }
    }
    // Releases the slot but leaves the file and its table cached, so opening the package soon
    // afterwards is cheap.
    qvpManager.close(*slot);
    return inside;
}

// ---------------------------------------------------------------- QvpManager

QvpManager::QvpManager() : m_mutex(fileSystemMutex()) {}

QvpManager::~QvpManager() { destroy(); }

void QvpManager::setSize(s32 n)
{
    // The slots point at headers, so their files are closed before the headers are forgotten and
    // both arrays are freed.
    MutexLock lock(m_mutex);
    for (Qvp& slot : m_slots)
        fatalUnless(!slot.m_inUse, "package slots resized while a member is open");
    closeCached(INT_MAX);
    for (QvpHeader& h : m_headers)
        h.forget();
    m_slots.free();
    m_headers.free();
    m_headers.allocate(n);
    m_slots.allocate(n);
}

// The caller must hold the lock and pass a slot whose m_stream is set. The header only loses one
// use here and stays cached until forgetUnusedHeaders or a later eopen takes it.
void QvpManager::closeSlotFile(Qvp& slot)
{
    InputStream* stream = slot.m_stream;
    slot.m_stream->ldestroy();
    slot.m_stream = nullptr;
    if (slot.m_fileSystem)
        slot.m_fileSystem->close(*stream);
    slot.m_qvz.ldestroy();
    slot.m_qvz.setReferenceStream(nullptr);
    slot.m_reference = nullptr;
    // The count is the number of slots attached to the header, idle ones included, not the number
    // of open members. Two slots on one package make it 2; closing one file leaves 1 and the table
    // stays.
    if (slot.m_header && slot.m_header->m_useCount > 0)
        --slot.m_header->m_useCount;
    slot.m_header = nullptr;
    slot.m_fileSystem = nullptr;
    slot.m_inUse = false;
}

void QvpManager::forgetUnusedHeaders()
{
    for (QvpHeader& h : m_headers)
        if (h.m_useCount == 0 && (h.hasName() || h.m_table))
            h.forget();
}

// Tries the cheapest way first: an idle slot with the package already open, then a new file with a
// cached header, and last a full parse. On failure slot stays null.
s32 QvpManager::eopen(const PureString& packageName, Qvp*& slot, FileSystem* fileSystem)
{
    MutexLock lock(m_mutex);
    slot = nullptr;
    if (log_qvp.isLogging(LogInfo))
        log_qvp.log_(LogInfo, "open %n", packageName);

    // An idle slot that already holds this package.
    for (Qvp& s : m_slots) {
        // The file system has to match as well as the name, since two file systems can use one
        // name for different files. The header's use count is not raised, because an idle slot
        // still holds its use.
        if (!s.m_inUse && s.m_stream && s.m_header && s.m_fileSystem == fileSystem
            && s.m_header->m_fileSystem == fileSystem && s.m_header->m_name == packageName) {
            s.m_inUse = true;
            s.m_stream->lsetWholeArea();
            s.m_qvz.setErrorHandler(fileSystem->getErrorHandler());
            slot = &s;
            return 0;
        }
    }

    // A free slot, else an idle one whose file is closed.
    Qvp* chosen = nullptr;
    // Slots without a file go first, so cached packages are closed only when no such slot is left.
    for (Qvp& s : m_slots) {
        if (!s.m_inUse && !s.m_stream) {
            chosen = &s;
            break;
        }
    }
    if (!chosen) {
        for (Qvp& s : m_slots) {
            if (!s.m_inUse) {
                // The search above found no idle slot without a file, so this one has a stream, as
                // closeSlotFile requires. The choice follows slot order, not the time of last use.
                closeSlotFile(s);
                chosen = &s;
                break;
            }
        }
    }
    if (!chosen)
        return 2;

    // Held while the file is opened, so a pool eviction cannot pick it.
    chosen->m_inUse = true;
    InputStream* stream = fileSystem->eopen(packageName);
    if (!stream) {
        chosen->m_inUse = false;
        return 2;
    }

    QvpHeader* header = nullptr;
    // Another slot may already have this package parsed; its table is then shared and the new
    // stream is not parsed again.
    for (QvpHeader& h : m_headers) {
        if (h.hasName() && h.m_fileSystem == fileSystem && h.m_name == packageName) {
            header = &h;
            break;
        }
    }
    if (!header) {
        for (QvpHeader& h : m_headers) {
            if (!h.hasName()) {
                header = &h;
                break;
            }
        }
        if (!header) {
            // Drops a cached table that no slot uses. There are as many headers as slots and the
            // chosen slot holds none, so the other slots cannot occupy them all.
            for (QvpHeader& h : m_headers) {
                if (h.m_useCount == 0) {
                    header = &h;
                    break;
                }
            }
        }
        bool ok = header != nullptr;
        if (ok) {
            header->forget();
            header->m_fileSystem = fileSystem;
            header->m_name = packageName;
            ok = header->read(*stream);
            // Without this the name would stay on a header with no usable table, and the next
            // eopen would match it and skip parsing.
            if (!ok)
                header->forget();
        }
        if (!ok) {
            chosen->m_inUse = false;
            fileSystem->close(*stream);
            return 2;
        }
    }

    // Counted only after every failure exit, so the early returns have no use to give back.
    ++header->m_useCount;
    chosen->m_header = header;
    chosen->m_stream = stream;
    chosen->m_qvz.setErrorHandler(fileSystem->getErrorHandler());
    chosen->m_fileSystem = fileSystem;
    chosen->m_reference = nullptr;
    slot = chosen;
    return 0;
}

// By default only the member use ends: m_stream, m_header and the use count stay, which is what
// lets eopen find the slot again.
void QvpManager::close(Qvp& slot, bool closeFile)
{
    MutexLock lock(m_mutex);
    slot.m_inUse = false;
    slot.m_reference = nullptr;
    slot.m_qvz.setReferenceStream(nullptr);
    if (log_qvp.isLogging(LogInfo)) {
        const PureString name = slot.m_header ? PureString(slot.m_header->m_name) : PureString();
        log_qvp.log_(LogInfo, "close %n, slot: %n", name, getSlotIndex(slot));
    }
    if (closeFile && slot.m_stream)
        closeSlotFile(slot);
}

// Unused headers are dropped even when no file is closed, so a limit of 0 trims just the cached
// tables.
s32 QvpManager::closeCached(s32 limit)
{
    MutexLock lock(m_mutex);
    s32 closed = 0;
    for (Qvp& s : m_slots) {
        if (closed >= limit)
            break;
        if (!s.m_inUse && s.m_stream) {
            closeSlotFile(s);
            ++closed;
        }
    }
    forgetUnusedHeaders();
    return closed;
}

void QvpManager::closeCachedByStreamArray(const void* block, s64 byteLength)
{
    MutexLock lock(m_mutex);
    const u8* begin = static_cast<const u8*>(block);
    const u8* end = begin + byteLength;
    for (Qvp& s : m_slots) {
        // Tests the address of the stream object against the half-open range from begin to end.
        // Idle slots alone are closed here, while releaseByStreamArray also takes those in use.
        const u8* p = reinterpret_cast<const u8*>(s.m_stream);
        if (!s.m_inUse && s.m_stream && p >= begin && p < end)
            closeSlotFile(s);
    }
    forgetUnusedHeaders();
}

// Streams handed out from a matching slot must not be used afterwards, even if their user has not
// closed them.
void QvpManager::releaseByStreamArray(const void* block, s64 byteLength)
{
    MutexLock lock(m_mutex);
    const u8* begin = static_cast<const u8*>(block);
    const u8* end = begin + byteLength;
    for (Qvp& s : m_slots) {
        const u8* p = reinterpret_cast<const u8*>(s.m_stream);
        if (s.m_stream && p >= begin && p < end)
            closeSlotFile(s);
    }
    forgetUnusedHeaders();
}

// Also matches the slot's member window, so a stored member's stream is recognised after its slot
// has gone idle.
bool QvpManager::holdsIdleStream(const InputStream& stream)
{
    MutexLock lock(m_mutex);
    for (Qvp& s : m_slots)
        if (!s.m_inUse && (&s.m_member == &stream || s.m_stream == &stream))
            return true;
    return false;
}

// Compares addresses only, so any of the slot's three streams leads back to it. Idle slots are
// skipped, because their streams no longer belong to a caller.
Qvp* QvpManager::findByStream(const InputStream& stream)
{
    MutexLock lock(m_mutex);
    for (Qvp& s : m_slots)
        if (s.m_inUse && (&s.m_qvz == &stream || &s.m_member == &stream || s.m_stream == &stream))
            return &s;
    return nullptr;
}

// Closes slots in use as well, unlike setSize, which stops on them. Files go first because
// closeSlotFile still updates the headers' use counts.
void QvpManager::destroy()
{
    MutexLock lock(m_mutex);
    for (Qvp& s : m_slots)
        if (s.m_stream)
            closeSlotFile(s);
    for (QvpHeader& h : m_headers)
        h.forget();
    m_slots.free();
    m_headers.free();
}

s32 QvpManager::getInUseCount() const
{
    MutexLock lock(m_mutex);
    s32 n = 0;
    for (const Qvp& s : m_slots)
        n += s.m_inUse ? 1 : 0;
    return n;
}

// Counts idle slots too, so it can exceed getInUseCount by the number of cached files.
s32 QvpManager::getOpenFileCount() const
{
    MutexLock lock(m_mutex);
    s32 n = 0;
    for (const Qvp& s : m_slots)
        n += s.m_stream ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- fingerprints

bool readQvpMeta(QvpMeta& meta, InputStream& stream)
{
    u8 b[kQvpV3FixedSize];
    if (!readExact(stream, b, sizeof b))
        return false;
    if (get32(b) != kContainerMagic || get32(b + 4) != kContainerTypePackage || get32(b + 8) != 3)
        return false;
    meta.packageSize = u64(get32(b + 12)) | (u64(get32(b + 16)) << 32);
    for (s32 i = 0; i < kQvpFingerprintWords; ++i)
        meta.fingerprint[i] = getBe32(b + kQvpOffsetFingerprint + 4 * i);
    return true;
}

bool calculateQvpFingerprint(QvpMeta& meta, InputStream& stream)
{
    s64 size = 0;
    if (!stream.getSize(size))
        return false;
    u8 head[12];
    if (!readExact(stream, head, sizeof head))
        return false;
    if (get32(head) != kContainerMagic || get32(head + 4) != kContainerTypePackage || get32(head + 8) != 3)
        return false;
    Sha256 sha;
    sha.add(head, sizeof head);
    // The size and fingerprint fields are hashed as zeros, since a fingerprint cannot cover its
    // own value. The real bytes are then read and discarded to keep the stream in step.
    const u8 zeros[kQvpV3FixedSize - 12] = {};
    sha.add(zeros, sizeof zeros);

    u8 chunk[4096];
    s32 toSkip = kQvpV3FixedSize - 12;
    while (toSkip > 0) {
        const s32 n = stream.read(chunk, toSkip);
        if (n <= 0)
            break; // 52 bytes or fewer: nothing more to hash
        toSkip -= n;
    }
    if (toSkip == 0) {
        for (;;) {
            const s32 n = stream.read(chunk, sizeof chunk);
            if (n > 0)
                sha.add(chunk, n);
            // A read that does not fill the chunk is taken as the end; the stream's last error
            // then separates a true end of data from a failure.
            if (n < static_cast<s32>(sizeof chunk)) {
                if (stream.getLastError().getKind() != SysError::EndOfData && stream.getLastError().isError())
                    return false;
                break;
            }
        }
    }
    sha.getValue(meta.fingerprint);
    meta.packageSize = static_cast<u64>(size);
    return true;
}

} // namespace Qv
