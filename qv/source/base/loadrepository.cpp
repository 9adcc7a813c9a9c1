/*
 * Collects loadables and search paths, then loads everything in one call. load_ works through the
 * array in sorted passes, and loadOne resolves each name to a path, obtains a stream and hands it
 * to the loadable. The array holds plain pointers, so a loadable must stay alive until load_ or
 * removeAll has emptied it. load_ keeps m_mutex for its whole run while findPath, and add when
 * called from a loading loadable, lock it again, so the mutex must allow relocking by its holder.
 */
#include "base/loadrepository.h"

#include "base/embeddedstring.h"
#include "base/filenamecompare.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "base/qvpformat.h"
#include "base/qvzinputstream.h"
#include "base/stringzeroterminator.h"
#include "base/syserror.h"

namespace Qv {

namespace {

[[noreturn]] void stopWithPath(const char* what, const PureString& path)
{
    EmbeddedString<1024> text;
    text.format("%n: %n", what, path);
    StringZeroTerminator<1028> message(text.view());
    fatalStop(message.get());
}

struct ByLoadOrder {
    static int compare(const Loadable* a, const Loadable* b)
    {
        return directoryExtensionFilenameCompare(a->getName().view(), b->getName().view());
    }
};

} // namespace

// ---------------------------------------------------------------- Loadable

Loadable::~Loadable() = default;

bool Loadable::loadableCanHandleLoadError() const
{
    return false;
}

bool Loadable::loadableLoad(LoadEvents*)
{
    fatalStop("this loadable cannot load without a name");
}

bool Loadable::loadableLoad(const PureString& name, InputStream&, LoadEvents*)
{
    stopWithPath("this loadable cannot load from a stream", name);
}

s32 Loadable::loadSize(s32 size)
{
    return size;
}

void Loadable::addExternal() {}

void Loadable::setName(const ConstString& name)
{
    m_name.set(name.chars(), name.length());
}

LoadEvents::~LoadEvents() = default;

// ---------------------------------------------------------------- LoadRepository

void LoadRepository::addSearchPath(const PureString& path)
{
    MutexLock lock(m_mutex);
    for (const String& p : m_searchPaths)
        if (p == path)
            return;
    m_searchPaths.add(String(path));
}

// addExternal runs last, with the mutex held and the loadable already in the array, so loadables
// it adds in turn land behind this one.
void LoadRepository::add(Loadable& loadable)
{
    MutexLock lock(m_mutex);
    if (m_closed)
        stopWithPath("loadable added to a closed load repository", loadable.getName().view());
    m_loadables.add(&loadable);
    loadable.addExternal();
}

void LoadRepository::add(const ConstString& name, Loadable& loadable)
{
    // The name is set first because addExternal may read it and load_ sorts by it.
    loadable.setName(name);
    add(loadable);
}

void LoadRepository::removeAll()
{
    MutexLock lock(m_mutex);
    m_loadables.removeAll();
}

// Earlier search paths win. The last one is returned without an existence check, so a missing file
// fails later, when it is opened under that path. With "a/" and "b/", the name "x" gives "a/x" if
// that exists, else "b/x". No separator is inserted, so each path must bring its own.
String LoadRepository::findPath(const PureString& name) const
{
    MutexLock lock(m_mutex);
    const s32 n = m_searchPaths.getCount();
    if (n == 0)
        return String(name);
    for (s32 i = 0; i + 1 < n; ++i) {
        String path(m_searchPaths[i]);
        path += name;
        if (fileSystem->exists(path))
            return path;
    }
    String path(m_searchPaths[n - 1]);
    path += name;
    return path;
}

// Returns false only when mayFail is set; otherwise each failure ends in a fatal stop.
bool LoadRepository::loadOne(Loadable& loadable, LoadEvents* events, bool mayFail)
{
    if (loadable.getName().isNull()) {
        if (loadable.loadableLoad(events))
            return true;
        if (!mayFail)
            fatalStop("a loadable without a name failed to load");
        return false;
    }

    FileSystem& fs = *fileSystem;
    const String path = findPath(loadable.getName().view());
    const TrappedFileScope reading(path.chars(), path.length());

    if (!mayFail) {
        // Closed also when a trapped stop ends the load inside it.
        struct Opened {
            FileSystem& fs;
            InputStream* stream;
            ~Opened() { fs.close(*stream); }
        } opened{fs, fs.open(path)};
        const bool ok = loadable.loadableLoad(path, *opened.stream, events);
        if (!ok)
            stopWithPath("cannot load", path);
        return true;
    }

    // Such a loadable reads from the opened file itself, so it meets read errors in its stream.
    // The others get their bytes from memory, after the whole file has been read successfully.
    if (loadable.loadableCanHandleLoadError()) {
        InputStream* stream = fs.eopen(path);
        if (!stream)
            return false;
        struct Opened {
            FileSystem& fs;
            InputStream& stream;
            ~Opened() { fs.close(stream); }
        } opened{fs, *stream};
        return loadable.loadableLoad(path, *stream, events);
    }

    // The whole file at once, decompressed from memory when the package
    // stores it compressed.
    FileSystem::FileContent content;
    if (!fs.readFileContent(path, content)) {
        content.free();
        return false;
    }
    // Declared before the streams, so it is destroyed after them: they read from content.data,
    // which must outlive them.
    struct Held {
        FileSystem::FileContent& content;
        ~Held() { content.free(); }
    } held{content};
    bool ok = false;
    const s32 kind = content.flags & kQvpFlagKindMask;
    MemoryInputStream stored(content.data, content.storedLength);
    stored.setErrorHandler(fs.getErrorHandler());
    if (kind == 0) {
        ok = loadable.loadableLoad(path, stored, events);
    } else if (kind <= 4) {
        QvzInputStream decompressed;
        decompressed.setErrorHandler(fs.getErrorHandler());
        decompressed.setStream(&stored, content.size, content.flags);
        ok = loadable.loadableLoad(path, decompressed, events);
    }
    // Other kinds are damaged entries: a failure like a missing file.
    return ok;
}

// On failure the loadables already loaded are destroyed again, but not the failing one, which must
// tidy up after itself. The array ends up empty on each return.
bool LoadRepository::load_(LoadEvents* events, bool mayFail)
{
    MutexLock lock(m_mutex);
    m_loadCount = 0;
    // Each pass takes the loadables added since the previous one; the array
    // may grow (and move) while loadables load, so it is indexed afresh.
    s32 passStart = 0;
    // If three loadables are queued and the second adds two more, the first pass covers 0 to 2 and
    // the next 3 to 4. Sorting is confined to the current pass, so finished loadables keep their
    // places for the undo loop.
    while (passStart < m_loadables.getCount()) {
        const s32 passEnd = m_loadables.getCount();
        if (passEnd - passStart > 1)
            m_loadables.quickSort(passStart, passEnd - 1, ByLoadOrder());
        for (s32 i = passStart; i < passEnd; ++i) {
            ++m_loadCount;
            Loadable& loadable = *m_loadables[i];
            if (!loadOne(loadable, events, mayFail)) {
                if (log_qv.isLogging(LogWarning))
                    log_qv.log_(LogWarning, "load failed: %n", loadable.getName().view());
                // Undo the whole load: earlier passes first, then this pass up
                // to the failing loadable.
                for (s32 k = 0; k < i; ++k)
                    m_loadables[k]->loadableDestroy();
                m_loadables.removeAll();
                return false;
            }
            // Checked after a load, so one loadable is loaded even if the flag was already set.
            // Cancelling counts as success: what was loaded stays loaded, and the rest is dropped
            // from the array unloaded.
            if (events && events->isCancelled()) {
                m_loadables.removeAll();
                return true;
            }
        }
        passStart = passEnd;
    }
    m_loadables.removeAll();
    return true;
}

} // namespace Qv
