#pragma once
// The application's GUI configuration loader: the default loader with a cache
// of configurations by name, so that configurations read by many layers and
// screens are parsed once. The GUI parameter holder installs one in
// gGUIConfigLoader; every cConfigSerializer made afterwards loads through it.
// Menus are built on the loader thread while the main thread reads
// configurations too: every operation on the cache holds its (recursive)
// mutex.
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "base/qvstring.h"

#include "GUI/RTISystem/ConfigSerializer.h"

class cTOVGUIConfigLoader : public cGUIDefaultConfigLoader {
public:
    cTOVGUIConfigLoader() = default;
    // Deletes every cached configuration.
    ~cTOVGUIConfigLoader() override;
    cTOVGUIConfigLoader(const cTOVGUIConfigLoader&) = delete;
    cTOVGUIConfigLoader& operator=(const cTOVGUIConfigLoader&) = delete;

    // A cached name gives the cached configuration with one more user (0);
    // otherwise the default loader reads it and a success is cached. The
    // cache is keyed by name alone, whatever the file system.
    int TryLoadConfig(const Qv::PureString& name, Qv::Config*& config, Qv::FileSystem* fileSystem) override;
    // One user less; the configuration stays cached. A configuration that
    // the cache does not hold is left alone.
    void ReleaseConfig(Qv::Config& config) override;
    // Deletes the cached configurations that nobody uses; one still in use
    // stays cached until it is given back and the cache is closed again.
    // With all set every cached configuration goes, used or not (the last
    // first).
    void CloseCached(bool all = false);
    // The index of the first entry of exactly this name (byte for byte), or
    // -1.
    int FindCFG(const Qv::PureString& name) const;

    Qv::s32 GetCachedCount() const;
    // The users of a cached name; -1 when the name is not cached.
    int GetUserCount(const Qv::PureString& name) const;

    struct sCacheEntry {
        Qv::String m_Name;
        Qv::Config* m_Config = nullptr;
        int m_Users = 0;
    };

    Qv::DynamicArray<sCacheEntry> m_Cache;
    mutable Qv::Mutex m_Mutex;
};
