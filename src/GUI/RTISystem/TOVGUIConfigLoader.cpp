/*
 * Keeps loaded GUI configurations in m_Cache with a count of users for each, so that a repeated
 * name is answered without loading again. TryLoadConfig adds a user and ReleaseConfig takes one
 * away, but only CloseCached and the destructor delete a configuration. Several methods call
 * FindCFG while they hold m_Mutex, and FindCFG locks it again, so the mutex has to stay recursive.
 */
#include "GUI/RTISystem/TOVGUIConfigLoader.h"

#include "base/config.h"

cTOVGUIConfigLoader::~cTOVGUIConfigLoader()
{
    for (Qv::s32 i = 0; i < m_Cache.getCount(); ++i)
        delete m_Cache[i].m_Config;
    m_Cache.destroy();
}

int cTOVGUIConfigLoader::TryLoadConfig(const Qv::PureString& name, Qv::Config*& config, Qv::FileSystem* fileSystem)
{
    Qv::MutexLock lock(m_Mutex);
    const int found = FindCFG(name);
    if (found >= 0) {
        ++m_Cache[found].m_Users;
        config = m_Cache[found].m_Config;
        return 0;
    }
    // A failed load is not cached, so the next request tries again. The lock is held throughout,
    // so two threads cannot both load and cache the same name.
    const int result = cGUIDefaultConfigLoader::TryLoadConfig(name, config, fileSystem);
    if (result == 0) {
        sCacheEntry& entry = m_Cache.add();
        entry.m_Name = name;
        entry.m_Config = config;
        entry.m_Users = 1;
    }
    return result;
}

void cTOVGUIConfigLoader::ReleaseConfig(Qv::Config& config)
{
    Qv::MutexLock lock(m_Mutex);
    for (Qv::s32 i = 0; i < m_Cache.getCount(); ++i) {
        if (m_Cache[i].m_Config == &config) {
            if (m_Cache[i].m_Users > 0)
                --m_Cache[i].m_Users;
            return;
        }
    }
}

void cTOVGUIConfigLoader::CloseCached(bool all)
{
    Qv::MutexLock lock(m_Mutex);
    // Runs backwards so that removing entry i leaves the indices still to be visited valid.
    for (Qv::s32 i = m_Cache.getCount() - 1; i >= 0; --i) {
        if (all || m_Cache[i].m_Users == 0) {
            delete m_Cache[i].m_Config;
            m_Cache.removeAt(i);
        }
    }
}

Qv::s32 cTOVGUIConfigLoader::GetCachedCount() const
{
    Qv::MutexLock lock(m_Mutex);
    return m_Cache.getCount();
}

int cTOVGUIConfigLoader::GetUserCount(const Qv::PureString& name) const
{
    Qv::MutexLock lock(m_Mutex);
    const int found = FindCFG(name);
    return found >= 0 ? m_Cache[found].m_Users : -1;
}

int cTOVGUIConfigLoader::FindCFG(const Qv::PureString& name) const
{
    Qv::MutexLock lock(m_Mutex);
    for (Qv::s32 i = 0; i < m_Cache.getCount(); ++i) {
        // Byte for byte: names that differ in letter case are different files.
        if (m_Cache[i].m_Name == name)
            return i;
    }
    return -1;
}
