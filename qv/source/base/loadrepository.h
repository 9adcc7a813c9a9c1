#pragma once
// Qv::LoadRepository: the list of loadables to load in one go.
//
// Callers add named loadables during their preparation; one call of load_
// then loads them all through the global file system, in passes (loadables
// may add further loadables while they load), each pass sorted by
// Qv::directoryExtensionFilenameCompare so that the members of one package
// and one directory load together. Names are looked up along the search
// paths, prefixes put in front of the names.
//
// Adding and loading do not overlap: callers add, then load. load_ runs on
// one thread (for flow changes the renderer's loader thread); the cancel flag
// of the load events may be set from another.
#include "base/dynamicarray.h"
#include "base/loadable.h"
#include "base/mutex.h"
#include "base/qvstring.h"

namespace Qv {

class LoadRepository {
public:
    LoadRepository() = default;
    LoadRepository(const LoadRepository&) = delete;
    LoadRepository& operator=(const LoadRepository&) = delete;

    // Appends the path unless an equal one is there already.
    void addSearchPath(const PureString& path);
    const DynamicArray<String>& getSearchPaths() const { return m_searchPaths; }

    // Appends the (already named) loadable and calls its addExternal. The
    // loadable is not owned and must live until the load ends. Adding while
    // the repository is closed is the fatal stop.
    void add(Loadable& loadable);
    // Names the loadable first.
    void add(const ConstString& name, Loadable& loadable);
    // Forgets every loadable (the capacity stays).
    void removeAll();

    // Loads everything added. With mayFail false every failure is the fatal
    // stop and the result is true; with mayFail true a failure destroys
    // (loadableDestroy) every loadable loaded so far, in load order, and
    // gives false. A set cancel flag of the events ends the load with true
    // after the current loadable. The list is empty afterwards in every case.
    bool load_(LoadEvents* events, bool mayFail);

    // The path the loadable of this name loads from: with no search path the
    // name itself; with one, that path and the name; with more, the first
    // path but the last under which the file system reports the file, else
    // the last.
    String findPath(const PureString& name) const;

    void setClosed(bool closed) { m_closed = closed; }
    bool isClosed() const { return m_closed; }
    s32 getCount() const { return m_loadables.getCount(); }
    Loadable* getLoadable(s32 i) const { return m_loadables[i]; }
    // The loadables begun by the current (or last) load_.
    s32 getLoadCount() const { return m_loadCount; }

private:
    bool loadOne(Loadable& loadable, LoadEvents* events, bool mayFail);

    DynamicArray<String> m_searchPaths;
    DynamicArray<Loadable*> m_loadables;
    bool m_closed = false;
    mutable Mutex m_mutex;
    s32 m_loadCount = 0;
};

} // namespace Qv
