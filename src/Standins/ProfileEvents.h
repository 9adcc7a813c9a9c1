#pragma once
// Stand-ins the player profile uses: the ad system's interstitial state (the
// profile-changed event is the real one of Events/ProfileEvents.h).
#include "Events/ProfileEvents.h"
#include "Process/PlatformLib/Event.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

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

    // Shows an interstitial of the placement when one can be shown; none
    // can here, so the ad-finished event fires with false at once (unless a
    // test holds the ad, which then runs until the test fires the event).
    void ShowInterstitialAd(int placement);
    // The end of an interstitial (false: none was shown).
    PlatformLib::Event<void(bool)> m_AdFinishedEvent;
    // Tests: interstitials asked for, the last placement, and holding them.
    int m_InterstitialRequests = 0;
    int m_LastPlacement = -1;
    bool m_HoldInterstitialForTest = false;

private:
    bool m_Interstitial = false;
};
