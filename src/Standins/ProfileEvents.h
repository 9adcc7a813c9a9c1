#pragma once
// Stand-ins the player profile uses: the ad system's interstitial state (the
// profile-changed event is the real one of Events/Vocabulary/ProfileEvents.h).
#include "Events/Vocabulary/ProfileEvents.h"
#include "Process/PlatformLib/Event.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

// The ad system as the lower libraries call it: the metric library's
// manager installs itself behind this at start-up; until then (and in the
// tests of libraries without it) no advertisement is ever available.
class cAdSystemManager {
public:
    // The installed ad system, else the one without advertisements.
    static cAdSystemManager& Get();
    // Null: the one without advertisements again.
    static void Install(cAdSystemManager* manager);

    cAdSystemManager() = default;
    virtual ~cAdSystemManager();
    cAdSystemManager(const cAdSystemManager&) = delete;
    cAdSystemManager& operator=(const cAdSystemManager&) = delete;

    // An advertisement is on screen (either kind); the profile holds the
    // sound while it is. Here: only when a test says so.
    virtual bool IsInterstitialAdOnProgress() const { return m_Interstitial; }
    void SetInterstitialForTest(bool on) { m_Interstitial = on; }
    // Whether an advertisement of the placement can be shown (0 before a
    // game, 1 the continue's rewarded advertisement, -1 a probe); with
    // report the answer is announced.
    virtual bool IsInstersitialAdAvailable(int placement, bool report);
    virtual bool IsRewardedAdAvailable(int placement, bool report);
    // Its configuration from the remote data ("AdSystem.cfg"): here the name
    // of the last file it was given and how often.
    virtual void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem*)
    {
        m_LastFile = fileName;
        ++m_LoadCount;
    }
    Qv::String m_LastFile;
    int m_LoadCount = 0;

    // Shows an advertisement of the placement when one can be shown; the
    // end arrives through m_AdFinishedEvent. None can here, so it fires
    // with false at once (unless a test holds the ad, which then runs until
    // the test fires the event).
    virtual void ShowInterstitialAd(int placement);
    virtual void ShowRewardedAd(int placement);
    // The end of an advertisement: true when it failed (false also when
    // none was shown).
    PlatformLib::Event<void(bool)> m_AdFinishedEvent;
    // Tests: interstitials asked for, the last placement, and holding them.
    int m_InterstitialRequests = 0;
    int m_LastPlacement = -1;
    bool m_HoldInterstitialForTest = false;

private:
    bool m_Interstitial = false;
};
