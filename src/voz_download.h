#pragma once
// The check for a newer remote data package: a process the remote data
// handler starts at most once an hour. It asks the remote data endpoint
// (HTTPS, an address from the settings) whether a package newer than the
// current version exists; a newer one is downloaded into the library folder
// and read back as the process's data.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cUpdateVOZDataProcess : public PlatformLib::Process {
public:
    explicit cUpdateVOZDataProcess(int currentVersion)
        : PlatformLib::Process(Qv::PureString("cUpdateVOZDataProcess"), true),
          m_CurrentVersion(currentVersion),
          m_NewVersion(currentVersion)
    {
    }

    // The platform's check process for the current version, started; null
    // when no endpoint address is set (then no request is made).
    static cUpdateVOZDataProcess* Create(int currentVersion);

    // A new reference to the newer package's bytes, or null.
    PlatformLib::PPtr<PlatformLib::DataBuffer> GetData() const { return m_Data; }
    int GetCurrentVersion() const { return m_CurrentVersion; }
    int GetNewVersion() const { return m_NewVersion; }

protected:
    int m_CurrentVersion;
    int m_NewVersion;
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;
};

// The cached packages of the library folder, read whole (a new reference),
// or null when the file is missing or cannot be read.
PlatformLib::DataBuffer* loadCachedVoz();
PlatformLib::DataBuffer* loadCachedPushData();
