#pragma once
// The services the remote data package configures, as the package's
// handler reaches them: the privacy handlers' front ("GDPR.cfg"), behind
// which the metric library installs the registry of privacy handlers; the
// ad system is in ad_system.h. Each keeps the name of the last file it was
// given and how often.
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

// What the privacy-handler registry does once the metric library has
// installed it behind cVuZevidarGDPRHandler.
class cGDPRRegistryBackend {
public:
    virtual ~cGDPRRegistryBackend() = default;
    virtual void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem* fileSystem) = 0;
    virtual void ProvideInfoForURL(BufferedString& address) = 0;
};

class cVuZevidarGDPRHandler : public PlatformLib::Singleton<cVuZevidarGDPRHandler>, public sRemoteConfigRecord {
public:
    void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem* fileSystem)
    {
        Record(fileName);
        if (m_Backend)
            m_Backend->LoadFrom(fileName, fileSystem);
    }

    // --- the privacy handlers' query parameters for the personal-data page
    // (defined with the account services): the installed registry's; without
    // one, what a test set, appended as it is.
    void ProvideInfoForURL(BufferedString& address) const;
    void SetURLParametersForTest(const Qv::PureString& parameters) { m_URLParameters = parameters; }

    // The registry behind this front (null: only the record and the test's
    // parameters above).
    void Install(cGDPRRegistryBackend* backend) { m_Backend = backend; }
    cGDPRRegistryBackend* GetBackend() const { return m_Backend; }

private:
    Qv::String m_URLParameters;
    cGDPRRegistryBackend* m_Backend = nullptr;
};

