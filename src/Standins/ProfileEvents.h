#pragma once
// Stand-ins the player profile uses: the profile-changed event and the ad
// system's interstitial state.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

// The profile-changed event: counts its triggers.
class cProfileChangedLiteEvent {
public:
    static void Trigger();
    static int GetTriggerCount();
};

class cAdSystemManager {
public:
    static cAdSystemManager& Get();
    // No advertisement is ever shown here, unless a test says so.
    bool IsInterstitialAdOnProgress() const { return m_Interstitial; }
    void SetInterstitialForTest(bool on) { m_Interstitial = on; }
    // Its configuration from the remote data ("AdSystem.cfg"): the name of
    // the last file it was given and how often.
    void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem*)
    {
        m_LastFile = fileName;
        ++m_LoadCount;
    }
    Qv::String m_LastFile;
    int m_LoadCount = 0;

private:
    bool m_Interstitial = false;
};
