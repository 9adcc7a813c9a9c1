#pragma once
// Stand-ins of the services the remote data package configures, until they
// exist: the privacy handler ("GDPR.cfg"); the ad system's stand-in is in ProfileEvents.h. Each
// keeps the name of the last file it was given and how often.
#include "Process/PlatformLib/Singleton.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

// What a configured service was last given.
struct sRemoteConfigRecord {
    Qv::String m_LastFile;
    int m_LoadCount = 0;
    void Record(const Qv::PureString& fileName)
    {
        m_LastFile = fileName;
        ++m_LoadCount;
    }
};

class cVuZevidarGDPRHandler : public PlatformLib::Singleton<cVuZevidarGDPRHandler>, public sRemoteConfigRecord {
public:
    void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem*) { Record(fileName); }
};

