#pragma once
// Resources that come from files (models, animations, sounds, dot-matrix
// fonts, images and movies, GUI movies) derive from Qv::Loadable. Code that
// prepares a scene or a screen names each resource and adds it to a
// Qv::LoadRepository (base/loadrepository.h); the repository's load_ later
// opens every file and hands each loadable its stream.
#include <atomic>

#include "base/istring.h"

namespace Qv {

class InputStream;

// The callbacks of one load. The cancel flag (the stop flag of a flow change)
// is written by the main thread while the loader and the bitmap repository
// read it; the repository reads it after every loadable.
class LoadEvents {
public:
    virtual ~LoadEvents();
    // Called by the renderer's texture loading around each texture.
    virtual void onTextureLoadBegin(s32 index) = 0;
    virtual void onTextureLoadFinished(s32 index) = 0;

    void setCancel(bool cancel) { m_cancel.store(cancel, std::memory_order_release); }
    bool isCancelled() const { return m_cancel.load(std::memory_order_acquire); }

    std::atomic<bool> m_cancel{false};
};

class Loadable {
public:
    Loadable() = default;
    // Releases the name.
    virtual ~Loadable();
    Loadable(const Loadable&) = delete;
    Loadable& operator=(const Loadable&) = delete;

    // True when a failing open or a load error may be reported to the
    // loadable as a stream (see LoadRepository::load_); false here.
    virtual bool loadableCanHandleLoadError() const;
    // Loads a loadable that has no name; the fatal stop here.
    virtual bool loadableLoad(LoadEvents* events);
    // Reads the resource from the stream; the fatal stop here. True on success.
    virtual bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events);
    // Releases what a load made.
    virtual void loadableDestroy() = 0;
    // The argument, here.
    virtual s32 loadSize(s32 size);
    // Called when the loadable is added to a repository; nothing here.
    virtual void addExternal();

    // Interns the name (a null string clears it) and releases the old one.
    void setName(const ConstString& name);
    // Null when the loadable needs no file.
    const IString& getName() const { return m_name; }

    IString m_name;
};

} // namespace Qv
