#pragma once
// Package files (".qvp") and their manager.
//
// A package holds many named members, each stored plain or compressed; a
// member is addressed as "package|member". Qv::qvpManager keeps up to 16
// package files open (its slots), caches their parsed entry tables (its
// headers) and hands out a stream positioned on a member: the slot's window
// of the package file stream for stored members (the member's own positions
// and size), the slot's decompressing stream for compressed ones. The file systems call it; code rarely needs it directly.
// The file format is described in base/qvpformat.h.
#include "base/filesystem.h"
#include "base/log.h"
#include "base/qvpformat.h"
#include "base/qvpmemberinputstream.h"
#include "base/qvzinputstream.h"

namespace Qv {

// The parsed header and entry table of one package file.
class QvpHeader {
public:
    // The result of a lookup.
    struct Entry {
        u32 offset = 0;     // of the member's data from the start of the file
        u32 size = 0;       // once decompressed
        u8 flags = 0;
        const char* name = nullptr; // into the table
        s32 nameLength = 0;
        u32 storedSize = 0; // bytes in the file (the size for stored members)

        PureString getName() const { return PureString(name, nameLength); }
        s32 getKind() const { return flags & kQvpFlagKindMask; }
        bool isDelta() const { return (flags & kQvpFlagDelta) != 0; }
    };

    QvpHeader() = default;
    ~QvpHeader() { forget(); }
    QvpHeader(const QvpHeader&) = delete;
    QvpHeader& operator=(const QvpHeader&) = delete;

    // Parses the header and entry table from the stream's current position
    // (the package start). False for anything that does not parse.
    bool read(InputStream& stream);
    // Linear search in table order; a null name matches nothing.
    bool findEntry(const PureString& name, Entry& entry) const;
    const u8* findEntry_(const PureString& name) const;

    // Walking the entries: null at the end of the table (or at an entry that
    // does not fit in it).
    const u8* firstEntry() const { return fits(m_firstEntry) ? m_firstEntry : nullptr; }
    const u8* nextEntry(const u8* entry) const;
    static void decode(const u8* raw, Entry& entry);
    // True when the entry can be read: sizes below 2^31 and its stored bytes
    // inside the package file.
    bool isReadable(const Entry& entry) const;

    // Frees the name and the table.
    void forget();
    bool hasName() const { return !m_name.isNull(); }

    FileSystem* m_fileSystem = nullptr;
    String m_name;
    u32 m_version = 0;
    u64 m_packageSize = 0;           // version 3; 0 otherwise
    u32 m_fingerprint[kQvpFingerprintWords] = {};
    u8* m_table = nullptr;           // owned, unscrambled
    s32 m_tableLength = 0;
    u32 m_reservedWord = 0;
    const u8* m_firstEntry = nullptr;
    s32 m_useCount = 0;
    s64 m_fileSize = 0;              // bytes the package stream holds

private:
    bool fits(const u8* entry) const;
};

// One package slot: free (no file), idle (file open, no member open) or in
// use (a member stream is open).
// The file system's must-succeed failure with a message that names the file
// ("reason: package|member").
[[noreturn]] void failMustSucceedNamed(const FileSystem& fileSystem, const char* reason, const PureString& name);

class Qvp {
public:
    Qvp() = default;
    Qvp(const Qvp&) = delete;
    Qvp& operator=(const Qvp&) = delete;

    // Must succeed: a missing or unreadable member calls the slot's error
    // handler (the file system's) and stops the system.
    InputStream* open(const PureString& member, bool& delta);
    // Null for a missing or unreadable member.
    InputStream* eopen(const PureString& member, bool& delta);
    // Reads the member's stored bytes into the content (compressed members
    // stay compressed; the flags tell how). False for a missing or unreadable
    // member or a short read.
    bool readFileContent(const PureString& member, bool& delta, FileSystem::FileContent& content);

    // The delta reference of the open member (opened and closed by the file
    // system); also handed to the decompressing stream.
    void setReferenceStream(InputStream* reference);
    InputStream* getReferenceStream() const { return m_reference; }

    bool isInUse() const { return m_inUse; }
    bool holdsFile() const { return m_stream != nullptr; }
    // Why the last open of a member failed ("package member missing", ...).
    const char* getProblem() const { return m_problem ? m_problem : "cannot open package member"; }

    QvpHeader* m_header = nullptr;
    InputStream* m_stream = nullptr; // the package file stream; null when free
    QvzInputStream m_qvz;
    QvpMemberInputStream m_member;
    bool m_inUse = false;
    FileSystem* m_fileSystem = nullptr;
    InputStream* m_reference = nullptr;
    const char* m_problem = nullptr;

private:
    InputStream* openMember(const PureString& member, bool& delta, bool mustSucceed);
};

class QvpManager {
public:
    QvpManager();
    ~QvpManager();
    QvpManager(const QvpManager&) = delete;
    QvpManager& operator=(const QvpManager&) = delete;

    // n headers and n slots (start-up gives 16). Open package files are
    // closed first; a slot in use is a fatal stop.
    void setSize(s32 n);
    s32 getSize() const { return m_slots.getCount(); }

    // Opens a package through the file system: 0 and the slot on success, 2
    // when the package cannot be opened or parsed, or every slot is in use.
    s32 eopen(const PureString& packageName, Qvp*& slot, FileSystem* fileSystem);
    // The slot is no longer in use; its package file stays open and its
    // header cached. With closeFile the file is closed as by closeCached.
    void close(Qvp& slot, bool closeFile = false);
    // Closes the package files of at most limit idle slots, in slot order,
    // then forgets the headers no slot uses. The number of files closed.
    s32 closeCached(s32 limit);
    // The same for every idle slot whose package stream lies inside the
    // block (a memory file system going away).
    void closeCachedByStreamArray(const void* block, s64 byteLength);
    // Every slot, idle or in use, whose package stream lies inside the block
    // is released and its file closed (a file system going away: no slot may
    // keep pointing into its pools).
    void releaseByStreamArray(const void* block, s64 byteLength);
    // The in-use slot whose decompressing or package stream is the stream.
    Qvp* findByStream(const InputStream& stream);
    // True when an idle slot holds the stream as its package file.
    bool holdsIdleStream(const InputStream& stream);
    // Closes every slot's file and frees headers and slots (shutdown).
    void destroy();

    s32 getSlotIndex(const Qvp& slot) const { return static_cast<s32>(&slot - m_slots.getItems()); }
    Qvp& getSlot(s32 index) { return m_slots[index]; }
    QvpHeader& getHeader(s32 index) { return m_headers[index]; }
    s32 getInUseCount() const;
    s32 getOpenFileCount() const;

    Array<QvpHeader> m_headers;
    Array<Qvp> m_slots;
    Mutex& m_mutex;

private:
    void closeSlotFile(Qvp& slot);
    void forgetUnusedHeaders();
};

// Whether every member of the package can be read: its stored bytes lie
// inside the package file and its sizes are in range (a cut file, such as
// an interrupted download, has members beyond its end). False with the
// name of the first member that cannot be read, or with an empty name when
// the package itself does not open or parse.
bool allQvpMembersInside(FileSystem& fileSystem, const PureString& packageName, String& outside);

struct QvpMeta {
    u64 packageSize = 0;
    u32 fingerprint[kQvpFingerprintWords] = {};
};

// Reads magic, type 5, version 3, the package size and the fingerprint from
// the stream's position; false for anything else (older versions have no
// fingerprint).
bool readQvpMeta(QvpMeta& meta, InputStream& stream);
// The fingerprint of a version-3 package from the stream's start (SHA-256
// over the file with its size and fingerprint fields zeroed), with the
// stream's size. False when the size is unknown, the file is no version-3
// package or a read fails.
bool calculateQvpFingerprint(QvpMeta& meta, InputStream& stream);

extern QvpManager qvpManager;
// The package channel "qvp" (a child of the root).
extern Log log_qvp;

} // namespace Qv
