/*
 * Turns engine file names into streams, whole-file reads, existence tests and listings. A name
 * first goes through patchName, which adds the base directory and applies a prefix patch; the
 * result is then looked for among the memory files, as a package member written "package|member",
 * and last on disk unless m_memoryOnly is set. Streams come from two pools sized by
 * setNMaxOpenedFiles and go back through close, while qvpManager lends package slots that must be
 * given back too. The operations of FileSystem_General lock one global mutex and call each other
 * while holding it, so it has to be re-entrant.
 */
#include "base/filesystem.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/filesystemfile.h"
#include "base/format.h"
#include "base/log.h"
#include "base/qvp.h"

namespace Qv {

namespace {

// Constant-initialised, so usable from any static initialiser, and defined
// before the globals below so that it outlives them.
constinit Mutex g_fileSystemMutex;

// An empty prefix matches every name, and is tested first so that memcmp is not handed a null
// pointer.
bool startsWith(const PureString& name, const PureString& prefix)
{
    return prefix.length() <= name.length()
           && (prefix.length() == 0 || std::memcmp(name.chars(), prefix.chars(), static_cast<std::size_t>(prefix.length())) == 0);
}

// Directories and special files count as existing here; KindMissing does not.
bool isDiskEntry(const File& file)
{
    const s32 kind = file.getKind();
    return kind == File::KindRegular || kind == File::KindDirectory || kind == File::KindOther;
}

} // namespace

Mutex& fileSystemMutex() { return g_fileSystemMutex; }

// The global file system and the package manager: the manager is defined
// after the file system so that it goes first at exit, while the file
// systems it closes package files through still exist.
FileSystem_General fileSystem_default;
FileSystem* fileSystem = &fileSystem_default;
QvpManager qvpManager;

// ---------------------------------------------------------------- FileSystem

void FileSystem::FileContent::free()
{
    // Expects data to come from new[]. size and flags keep their old values.
    delete[] data;
    data = nullptr;
    storedLength = 0;
}

FileSystem::FileSystem() : m_errorHandler(defaultInputStreamErrorHandler) {}

FileSystem::~FileSystem() = default;

// The handler runs first so that it can react before fatalStop ends the program; a null handler is
// skipped.
void FileSystem::failMustSucceed(const char* reason) const
{
    if (m_errorHandler)
        m_errorHandler->onError();
    fatalStop(reason);
}

// The name is printed by length because it need not end in a NUL. A message beyond 1023 characters
// is cut by snprintf.
void failMustSucceedNamed(const FileSystem& fileSystem, const char* reason, const PureString& name)
{
    char message[1024];
    std::snprintf(message, sizeof message, "%s: %.*s", reason, int(name.length()), name.chars());
    fileSystem.failMustSucceed(message);
}

bool FileSystem::readFileContent(const PureString&, FileContent&)
{
    fatalStop("readFileContent is not supported by this file system");
}

// A missing file is a must-succeed failure here; callers that can do without the file use
// getInformation and test exists.
s64 FileSystem::size(const PureString& name)
{
    FileSystemEntryInformation information;
    getInformation(name, information);
    if (!information.exists)
        failMustSucceedNamed(*this, "file missing", name);
    return information.size;
}

// Splits at the first '|' at or after start, leaving out what lies before start. With start 5,
// "data/pack|a/b" gives package "pack" and member "a/b"; the member may be empty or hold further
// '|'. A '|' right at start means no package name, so the result is false and the outputs stay
// untouched.
bool splitPackageName(const PureString& name, s32 start, PureString& package, PureString& member)
{
    for (s32 i = start; i < name.length(); ++i) {
        if (name[i] == '|') {
            if (i == start)
                return false;
            package = name.sub(start, i - start);
            member = name.sub(i + 1);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- FileSystem_General

FileSystem_General::FileSystem_General() : m_mutex(fileSystemMutex()) {}

FileSystem_General::~FileSystem_General() { destroy(); }

// Example: with base "data/" and patches "tex/" to "mod/" and "tex/ui/" to "hd/", the name
// "tex/ui/a.png" becomes "data/hd/a.png", with "data/tex/ui/a.png" kept in unpatched and
// baseLength 5. Names starting with '/' get no base directory but can still be patched.
void FileSystem_General::patchName(const PureString& name, PatchedName& out) const
{
    const PureString base = (name.length() > 0 && name[0] == '/') ? PureString() : PureString(m_baseDirectory);
    PureString rest = name;
    // Drops a leading "./" so that patches and memory files match either spelling; a bare "./" is
    // left alone.
    if (rest.length() > 2 && rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\'))
        rest = rest.sub(2);

    // The longest matching prefix wins; between equal lengths the patch added first stays, since
    // the test is strictly greater.
    const Patch* best = nullptr;
    for (const Patch& p : m_patches)
        if (startsWith(rest, p.prefix) && (!best || p.prefix.length() > best->prefix.length()))
            best = &p;

    // Tells splitPackageName where to begin, so that a '|' inside the base directory is not taken
    // for a package separator.
    out.baseLength = base.length();
    out.matched = best != nullptr;
    if (best) {
        out.storage = base;
        out.storage += best->replacement;
        out.storage += rest.sub(best->prefix.length());
        out.unpatched = base;
        out.unpatched += rest;
        out.name = out.storage;
    } else if (base.length() > 0) {
        out.storage = base;
        out.storage += rest;
        out.name = out.storage;
    } else {
        out.name = rest;
    }
}

// Compares the full patched name; if a name was added twice, the earlier entry is found.
const FileSystem_General::MemoryFile* FileSystem_General::findMemoryFile(const PureString& name) const
{
    for (const MemoryFile& f : m_memoryFiles)
        if (f.name == name)
            return &f;
    return nullptr;
}

MemoryInputStream* FileSystem_General::freeMemoryStream()
{
    for (MemoryInputStream& s : m_memoryStreams)
        if (s.isFree())
            return &s;
    return nullptr;
}

FileInputStream* FileSystem_General::freeFileStream()
{
    for (FileInputStream& s : m_fileStreams)
        if (!s.isOpened())
            return &s;
    return nullptr;
}

// Membership goes by address, so a stream from another file system is not mistaken for one of this
// pool.
bool FileSystem_General::isPooledMemoryStream(const InputStream& stream) const
{
    const InputStream* p = &stream;
    for (const MemoryInputStream& s : m_memoryStreams)
        if (&s == p)
            return true;
    return false;
}

bool FileSystem_General::isPooledFileStream(const InputStream& stream) const
{
    const InputStream* p = &stream;
    for (const FileInputStream& s : m_fileStreams)
        if (&s == p)
            return true;
    return false;
}

s32 FileSystem_General::getOpenFileStreamCount() const
{
    MutexLock lock(m_mutex);
    s32 n = 0;
    for (const FileInputStream& s : m_fileStreams)
        n += s.isOpened() ? 1 : 0;
    return n;
}

s32 FileSystem_General::getOpenMemoryStreamCount() const
{
    MutexLock lock(m_mutex);
    s32 n = 0;
    for (const MemoryInputStream& s : m_memoryStreams)
        n += s.isFree() ? 0 : 1;
    return n;
}

// Sizes both pools alike; a negative count is taken as 0. Must run while no stream is in use if
// the size is to change.
void FileSystem_General::setNMaxOpenedFiles(s32 count)
{
    MutexLock lock(m_mutex);
    if (count < 0)
        count = 0;
    // Idle package files hold pooled streams: let them go first.
    if (m_fileStreams.getCount() > 0)
        qvpManager.closeCachedByStreamArray(m_fileStreams.getItems(),
                                            s64(sizeof(FileInputStream)) * m_fileStreams.getCount());
    if (m_memoryStreams.getCount() > 0)
        qvpManager.closeCachedByStreamArray(m_memoryStreams.getItems(),
                                            s64(sizeof(MemoryInputStream)) * m_memoryStreams.getCount());
    const bool busy = getOpenFileStreamCount() > 0 || getOpenMemoryStreamCount() > 0;
    // Callers hold plain pointers into the pools, which a resize would leave dangling. A call with
    // the current size passes this check even with open streams.
    if (m_fileStreams.getCount() != count || m_memoryStreams.getCount() != count)
        fatalUnless(!busy, "stream pools resized while files are open");
    m_fileStreams.allocate(count);
    m_memoryStreams.allocate(count);
}

// The name is stored as given while lookups use the patched name, so it must already include the
// base directory. The bytes are not copied: data has to stay valid as long as the entry can be
// opened or read.
void FileSystem_General::addMemoryFile(const PureString& name, const void* data, s32 size)
{
    MutexLock lock(m_mutex);
    MemoryFile& f = m_memoryFiles.add();
    f.name = name;
    f.data = static_cast<const u8*>(data);
    f.size = size;
}

void FileSystem_General::addPatch(const PureString& prefix, const PureString& replacement)
{
    MutexLock lock(m_mutex);
    Patch& p = m_patches.add();
    // A null prefix is stored as the empty string, which patchName matches to every name that has
    // no longer matching prefix.
    p.prefix = prefix.isNull() ? PureString("", 0) : prefix;
    p.replacement = replacement;
}

// The directory is put before names as it stands, so it needs its own trailing '/': "data" and
// "a.png" would give "dataa.png".
void FileSystem_General::setBaseDirectory(const PureString& directory)
{
    MutexLock lock(m_mutex);
    m_baseDirectory = directory;
}

void FileSystem_General::setMemoryOnly(bool memoryOnly)
{
    MutexLock lock(m_mutex);
    m_memoryOnly = memoryOnly;
}

InputStream* FileSystem_General::open(const PureString& name)
{
    MutexLock lock(m_mutex);
    return openImpl(name, false, true);
}

// Returns null on failure, where open reports the error and stops.
InputStream* FileSystem_General::eopen(const PureString& name)
{
    MutexLock lock(m_mutex);
    return openImpl(name, false, false);
}

// With patched true the name is taken as final, and patchName is skipped.
InputStream* FileSystem_General::open_(const PureString& name, bool patched)
{
    MutexLock lock(m_mutex);
    return openImpl(name, patched, true);
}

InputStream* FileSystem_General::eopen_(const PureString& name, bool patched)
{
    MutexLock lock(m_mutex);
    return openImpl(name, patched, false);
}

// Runs with the mutex held by the caller. With mustSucceed false each failure returns null;
// otherwise it stops the program. Calls itself once more for the reference stream of a delta
// member.
InputStream* FileSystem_General::openImpl(const PureString& name, bool patched, bool mustSucceed)
{
    PatchedName p;
    if (patched)
        p.name = name;
    else
        patchName(name, p);

    // Every failure that stops names the file: the package and its member.
    auto failed = [&](const char* reason) -> InputStream* {
        if (mustSucceed)
            failMustSucceedNamed(*this, reason, p.name);
        return nullptr;
    };
    auto named = [&](InputStream* stream) {
        stream->setName(p.name.chars(), p.name.length());
        return stream;
    };

    if (const MemoryFile* file = findMemoryFile(p.name)) {
        MemoryInputStream* stream = freeMemoryStream();
        if (!stream)
            return failed("no free memory stream");
        // The stream reads the registered bytes in place. The error is cleared next because the
        // pooled stream may carry one from earlier use.
        stream->setm_(file->data, file->size);
        stream->clearLastError();
        return named(stream);
    }

    PureString package, member;
    if (splitPackageName(p.name, p.baseLength, package, member)) {
        Qvp* slot = nullptr;
        // From here on the slot is borrowed: every failing path must give it back, and on success
        // it stays taken until close finds it through its stream.
        if (qvpManager.eopen(package, slot, this) != 0)
            return failed("cannot open package");
        bool delta = false;
        InputStream* stream = slot->eopen(member, delta);
        if (!stream) {
            // The reason is fetched while the slot is still held, because it belongs to the slot.
            const char* problem = slot->getProblem();
            qvpManager.close(*slot);
            return failed(problem);
        }
        named(stream);
        if (delta) {
            // The reference is the same name without the patch; a delta
            // member reached without a patch would be its own reference.
            if (!p.matched) {
                qvpManager.close(*slot);
                return failed("delta member without a patch");
            }
            // Passing true for patched keeps the patch from being applied again, which would lead
            // straight back to the delta member.
            InputStream* reference = openImpl(p.unpatched, true, mustSucceed);
            if (!reference) {
                close(*stream);
                return nullptr;
            }
            // The slot now keeps the reference, and close on the member stream closes both.
            slot->setReferenceStream(reference);
        }
        return stream;
    }

    if (m_memoryOnly)
        return failed("file not held in memory");
    FileInputStream* stream;
    // Each round drops one idle package in the hope that it held a file stream. A package may have
    // held none, hence the loop; it ends when a stream is free or nothing idle is left.
    while (!(stream = freeFileStream())) {
        if (qvpManager.closeCached(1) == 0)
            return failed("too many open files");
    }
    if (mustSucceed) {
        stream->fopen(p.name);
    } else if (!stream->open(p.name)) {
        // A failed open leaves the descriptor at -1, so the stream is still free; only its error
        // has to be reset.
        stream->clearLastError();
        return nullptr;
    }
    stream->allocateBuffer_(m_fileReadBufferSize);
    return named(stream);
}

// Accepts only streams handed out by this file system or the package manager, and stops on others.
// The pointer stays valid memory after the call but may be given to the next open.
void FileSystem_General::close(InputStream& stream)
{
    MutexLock lock(m_mutex);
    // Package members first: the package stream of a member's slot may also
    // be a pooled memory stream.
    if (Qvp* slot = qvpManager.findByStream(stream)) {
        // The reference is detached before it is closed, so the slot never points at a closed
        // stream. The nested call also handles a reference that is itself a package member with a
        // reference of its own.
        if (InputStream* reference = slot->getReferenceStream()) {
            slot->setReferenceStream(nullptr);
            close(*reference);
        }
        qvpManager.close(*slot);
    } else if (qvpManager.holdsIdleStream(stream)) {
        fatalStop("package member stream closed twice");
    } else if (isPooledMemoryStream(stream)) {
        // Detaching the data hands the stream back to the pool that freeMemoryStream searches.
        stream.setm_(nullptr, 0);
    } else if (isPooledFileStream(stream)) {
        // The read buffer stays with the pooled stream, so reopening
        // allocates nothing.
        static_cast<FileInputStream&>(stream).close();
    } else {
        fatalStop("stream closed through a file system that did not open it");
    }
    stream.clearLastError();
}

bool FileSystem_General::exists(const PureString& name)
{
    return eexists(name) == 0;
}

// 0 means found. 1 means no such member, not held in memory, or not a disk entry; 2 means stat
// failed; other values come from opening the package.
s32 FileSystem_General::eexists(const PureString& name)
{
    MutexLock lock(m_mutex);
    PatchedName p;
    patchName(name, p);
    if (findMemoryFile(p.name))
        return 0;
    PureString package, member;
    if (splitPackageName(p.name, p.baseLength, package, member)) {
        // Rebuilds the package's own full name: base length 5 plus package length 4 takes
        // "data/pack" out of "data/pack|a/b". In memory-only mode that package must itself be a
        // memory file.
        if (m_memoryOnly && !findMemoryFile(p.name.sub(0, package.length() + p.baseLength)))
            return 1;
        Qvp* slot = nullptr;
        const s32 code = qvpManager.eopen(package, slot, this);
        if (code != 0)
            return code;
        // The answer is taken before the slot is closed, since the header is reached through the
        // slot.
        const bool found = slot->m_header->findEntry_(member) != nullptr;
        qvpManager.close(*slot);
        return found ? 0 : 1;
    }
    if (m_memoryOnly)
        return 1;
    File file(p.name);
    if (!file.stat())
        return 2;
    return isDiskEntry(file) ? 0 : 1;
}

// The fields are reset first, so each early return reports a missing file of size 0.
void FileSystem_General::getInformation(const PureString& name, FileSystemEntryInformation& information)
{
    MutexLock lock(m_mutex);
    information.exists = 0;
    information.size = 0;
    PatchedName p;
    patchName(name, p);
    if (const MemoryFile* file = findMemoryFile(p.name)) {
        information.exists = 1;
        information.size = file->size;
        return;
    }
    PureString package, member;
    if (splitPackageName(p.name, p.baseLength, package, member)) {
        if (m_memoryOnly && !findMemoryFile(p.name.sub(0, package.length() + p.baseLength)))
            return;
        Qvp* slot = nullptr;
        if (qvpManager.eopen(package, slot, this) != 0)
            return;
        QvpHeader::Entry entry;
        if (slot->m_header->findEntry(member, entry)) {
            information.exists = 1;
            information.size = entry.size;
        }
        qvpManager.close(*slot);
        return;
    }
    if (m_memoryOnly)
        return;
    File file(p.name);
    if (!file.stat() || file.getKind() == File::KindMissing)
        return;
    // Stricter than eexists, which accepts directories: a size is only meaningful for a regular
    // file.
    if (file.getKind() != File::KindRegular)
        fatalStop("getInformation of a directory or special file");
    information.exists = 1;
    information.size = file.getSize();
}

// Reads a whole file into content and returns false, without stopping, if that fails. A buffer
// already in content is reused when storedLength equals the new size, and otherwise replaced, so
// data must be null or come from new[].
bool FileSystem_General::readFileContent(const PureString& name, FileContent& content)
{
    MutexLock lock(m_mutex);
    PatchedName p;
    patchName(name, p);

    if (const MemoryFile* file = findMemoryFile(p.name)) {
        if (!content.data || content.storedLength != file->size) {
            delete[] content.data;
            // An empty file still gets one byte, so data is not null after a successful read.
            content.data = new u8[file->size > 0 ? file->size : 1];
        }
        if (file->size > 0)
            std::memcpy(content.data, file->data, static_cast<std::size_t>(file->size));
        content.storedLength = file->size;
        content.size = file->size;
        content.flags = 0;
        return true;
    }

    PureString package, member;
    if (splitPackageName(p.name, p.baseLength, package, member)) {
        Qvp* slot = nullptr;
        if (qvpManager.eopen(package, slot, this) != 0)
            return false;
        bool delta = false;
        const bool ok = slot->readFileContent(member, delta, content);
        qvpManager.close(*slot);
        if (ok && delta) {
            // A delta member's stored bytes are a patch, not its contents;
            // the whole-file read serves loads that may fail, so it refuses.
            content.free();
            if (log_qv.isLogging(LogWarning))
                log_qv.log_(LogWarning, "a delta member cannot be read whole: %n", p.name);
            return false;
        }
        return ok;
    }

    File file(p.name);
    // Stream reads count in s32, so larger files are refused before any buffer is allocated.
    if (!file.stat() || file.getKind() != File::KindRegular || file.getSize() > INT_MAX)
        return false;
    // The name is already patched, hence true. This call is also what turns a disk file down when
    // m_memoryOnly is set.
    InputStream* stream = openImpl(p.name, true, false);
    if (!stream)
        return false;
    const s32 size = static_cast<s32>(file.getSize());
    if (!content.data || content.storedLength != size) {
        delete[] content.data;
        content.data = new u8[size > 0 ? size : 1];
        content.storedLength = size;
    }
    // A file that shrank since stat gives a short read. That counts as failure, and the buffer is
    // freed so no partial contents remain.
    const bool ok = stream->read(content.data, size) == size;
    close(*stream);
    if (!ok) {
        content.free();
        return false;
    }
    content.storedLength = size;
    content.size = size;
    content.flags = 0;
    return true;
}

// Appends names relative to path, down to depth levels, and returns 0 or an error code. Packages
// hold a flat list of entries, so their folders are worked out from the entry names.
s32 FileSystem_General::getFileList(const PureString& path, DynamicArray<String>& list, s32 depth)
{
    MutexLock lock(m_mutex);
    PatchedName p;
    patchName(path, p);
    PureString package, directory;
    if (splitPackageName(p.name, p.baseLength, package, directory)) {
        // "tex/" and "tex" then select the same entries.
        if (directory.length() > 0 && directory[directory.length() - 1] == '/')
            directory = directory.sub(0, directory.length() - 1);
        s32 baseLevel = 0;
        if (directory.length() > 0) {
            baseLevel = 1;
            for (s32 i = 0; i < directory.length(); ++i)
                baseLevel += directory[i] == '/' ? 1 : 0;
        }
        Qvp* slot = nullptr;
        const s32 code = qvpManager.eopen(package, slot, this);
        if (code != 0)
            return code;
        // Example: directory "tex" has baseLevel 1, so depth 1 gives limit 2. Entry "tex/ui/a.png"
        // leaves "ui/a.png": the folder "ui" is at level 1 and listed, the file at level 2 is not.
        // Depth 2 lists both.
        const s32 limit = baseLevel + depth;
        const QvpHeader& header = *slot->m_header;
        for (const u8* raw = header.firstEntry(); raw; raw = header.nextEntry(raw)) {
            QvpHeader::Entry entry;
            QvpHeader::decode(raw, entry);
            PureString rest = entry.getName();
            if (directory.length() > 0) {
                // The '/' must follow directly, or "tex" would also take in "textures/a.png". The
                // length test comes first to keep the index in range.
                if (rest.length() <= directory.length() || !startsWith(rest, directory) || rest[directory.length()] != '/')
                    continue;
                rest = rest.sub(directory.length() + 1);
            }
            s32 level = baseLevel;
            s32 componentStart = 0;
            for (s32 i = 0; i < rest.length(); ++i) {
                if (rest[i] != '/')
                    continue;
                // Empty components, as in "a//b", are not listed as folders, though they still
                // raise the level.
                if (level < limit && i > componentStart) {
                    const PureString folder = rest.sub(0, i);
                    bool known = false;
                    // The same folder turns up once for each entry below it, so it is added only
                    // if not yet in the list.
                    for (const String& s : list)
                        if (s == folder) {
                            known = true;
                            break;
                        }
                    if (!known)
                        list.add(String(folder));
                }
                ++level;
                componentStart = i + 1;
            }
            if (level < limit && rest.length() > 0)
                list.add(String(rest));
        }
        qvpManager.close(*slot);
        return 0;
    }
    if (m_memoryOnly)
        return 2;
    const s32 code = listDisk(p.name, p.name, list, depth, 1);
    // No partial listing is returned; entries the list held before the call are removed as well.
    if (code != 0)
        list.removeAll();
    return code;
}

// root stays the same through the recursion while path descends, so names at all levels come out
// relative to root. Returns 2 as soon as a directory cannot be opened or read on.
s32 FileSystem_General::listDisk(const PureString& root, const PureString& path, DynamicArray<String>& list, s32 depth,
                                 s32 level)
{
    Directory directory;
    if (!directory.open(path, true))
        return 2;
    // Length of what is cut from each name: 5 for root "data", covering "data/", but 1 for "/",
    // which already ends in its separator.
    const s32 prefix = (root.length() == 1 && root[0] == '/') ? 1 : root.length() + 1;
    while (directory.hasEntry()) {
        File file;
        directory.getEntry(file);
        file.stat();
        // Above the depth limit a directory is replaced by its contents; at the limit it is listed
        // by its own name.
        if (file.getKind() == File::KindDirectory && level < depth) {
            const String sub(file.getName());
            const s32 code = listDisk(root, sub, list, depth, level + 1);
            if (code != 0)
                return code;
        } else {
            list.add(String(file.getName().sub(prefix)));
        }
        if (!directory.findNext())
            return 2;
    }
    return 0;
}

void FileSystem_General::closeCached()
{
    MutexLock lock(m_mutex);
    qvpManager.closeCached(INT_MAX);
}

// The manager has to let go of packages using these streams before the arrays are freed, or it
// would keep pointers into freed memory. Streams still held by callers become invalid.
void FileSystem_General::destroy()
{
    MutexLock lock(m_mutex);
    if (m_fileStreams.getCount() > 0)
        qvpManager.releaseByStreamArray(m_fileStreams.getItems(), s64(sizeof(FileInputStream)) * m_fileStreams.getCount());
    if (m_memoryStreams.getCount() > 0)
        qvpManager.releaseByStreamArray(m_memoryStreams.getItems(),
                                        s64(sizeof(MemoryInputStream)) * m_memoryStreams.getCount());
    m_fileStreams.free();
    m_memoryStreams.free();
    m_memoryFiles.destroy();
    m_patches.destroy();
    m_baseDirectory.clear();
}

} // namespace Qv
