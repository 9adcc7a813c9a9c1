#pragma once
// The product's own metric listener: reports the free-to-play economy
// (buy-in tokens earned, spent and bought, the answer in the buy-in popup),
// the social network's results, the advertisements (availability, start and
// end), deep-link rewards and the table-unlock progress to the game server.
//
// It ties the advertisement events of one advertisement together: every
// availability check stamps the game-server time, and the start and the end
// carry that stamp; the end also carries how long the advertisement ran,
// measured from its start on the server-synchronised clock. The start also
// goes to the install-attribution client as a content view.
//
// The metric system builds it when the listener configuration names the
// class "cMEKMetricEventListener" and calls PostSerialize once; the handlers
// then run inside the Trigger() of the code that fires the event, on the
// main thread.
#include "Events/MetricEventListener.h"
#include "Process/PlatformLib/DateTime.h"

class cMEKMetricEventListener : public cMetricEventListenerBase {
    RTI_DECLARE_CLASS(cMEKMetricEventListener)
public:
    // Stamps the construction as the last availability check and as the
    // last start, so that an end without a start runs 0 seconds.
    cMEKMetricEventListener();
    // Leaves every event class it subscribed to.
    ~cMEKMetricEventListener() override;
    cMEKMetricEventListener(const cMEKMetricEventListener&) = delete;
    cMEKMetricEventListener& operator=(const cMEKMetricEventListener&) = delete;

    // Subscribes the twenty handlers in their fixed order. A second call
    // subscribes them again.
    void PostSerialize() override;

    // The game-server time stamp of the last availability check (or of the
    // construction).
    long long GetAdAvailabilityTimeStamp() const { return m_AdAvailabilityTimeStamp; }
    // The server-synchronised UTC time of the last advertisement start (or of
    // the construction).
    const PlatformLib::DateTime& GetAdStartTime() const { return m_AdStartTime; }

    // A running time in microseconds as the server wants it: whole seconds,
    // the nearest (halves to even), as a float.
    static float RunningSeconds(long long microseconds);
    // A float truncated toward zero; not a number gives 0 and the values
    // beyond the 64-bit range their nearest end.
    static long long Truncate(float value);

    // The buy-in economy
    void OnBuyInTokenEarned(cObjectPtr event);
    void OnBuyInOnTableEvent(cObjectPtr event);
    void OnBuyInGiveUp(cObjectPtr event);
    void OnTryBuyInWithWatchAd(cObjectPtr event);
    void OnBuyInTokenPurchased(cObjectPtr event);
    void OnBuyInScreenResponseEvent(cObjectPtr event);

    // The social network
    void OnFacebookConnectEvent(cObjectPtr event);
    void OnFacebookInviteEvent(cObjectPtr event);
    void OnFacebookShareEvent(cObjectPtr event);
    void OnFacebookShareFailedEvent(cObjectPtr event);
    void OnAvatarUnlockedEvent(cObjectPtr event);
    void OnGoogleAccountChooserEvent(cObjectPtr event);

    // Advertisements
    void OnVideoAdFinishedEvent(cObjectPtr event);
    void OnAdAvailabilityEvent(cObjectPtr event);
    void OnAdFinishedEvent(cObjectPtr event);
    void OnAdStartedEvent(cObjectPtr event);
    void OnKiipStartEvent(cObjectPtr event);
    void OnKiipRewardEvent(cObjectPtr event);

    // Rewards and unlock progress
    void OnDeepLinkRewardEvent(cObjectPtr event);
    void OnEggProgressEvent(cObjectPtr event);

private:
    long long m_AdAvailabilityTimeStamp;
    PlatformLib::DateTime m_AdStartTime;
    bool m_Subscribed = false;
};
