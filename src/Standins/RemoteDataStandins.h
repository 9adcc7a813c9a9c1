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
class BufferedString;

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

    // --- the privacy handlers' query parameters for the personal-data page:
    // appended as they are (defined with the account services); none
    // unless a test sets them.
    void ProvideInfoForURL(BufferedString& address) const;
    void SetURLParametersForTest(const Qv::PureString& parameters) { m_URLParameters = parameters; }

private:
    Qv::String m_URLParameters;
};

