#pragma once
// The listener written in code that turns the game's event classes into
// game-server telemetry events: sessions, screens and pop-ups, banners, the
// play of a table, ball searches and frame-rate reports, ratings, restores,
// purchases, downloads, notifications and the legal and tutorial prompts.
// Profile and catalogue notices only keep telemetry states up to date.
//
// The metric system builds it when the listener configuration names the
// class "cCommonMetricEventListener" and calls PostSerialize once; every
// handler then runs inside the Trigger() of the code that fires the event,
// on the main thread.
#include "Events/MetricEventListener.h"
#include "base/qvtypes.h"
#include "base/vector.h"

// The time stamp of the last session-begin event.
extern Qv::s64 gTimeStampForSessionBegin;
// The time stamp of the last game-session start (single or hot seat).
extern Qv::s64 gTimeStampForGameSession;
// gTimeStampForStartOrRestartGame (the last session start or table restart)
// keeps its definition beside the ball tracker that reads it
// (Process/PlatformLib/Net/GameServerTime.h); this listener writes it.

class cCommonMetricEventListener : public cMetricEventListenerBase {
    RTI_DECLARE_CLASS(cCommonMetricEventListener)
public:
    cCommonMetricEventListener() = default;
    // Leaves every event class it subscribed to and the ball-search event.
    ~cCommonMetricEventListener() override;
    cCommonMetricEventListener(const cCommonMetricEventListener&) = delete;
    cCommonMetricEventListener& operator=(const cCommonMetricEventListener&) = delete;

    // Subscribes the handlers, in the order the server's reports expect, and
    // the ball-search handler last. A second call subscribes them again.
    void PostSerialize() override;

    // The active table is VIP and startable (table type 1; otherwise 2).
    static bool ActiveTableIsVIP();

    bool IsStartupFinished() const { return m_StartupFinished; }

    // Session, screens and pop-ups
    void OnBannerClicked(cObjectPtr event);
    void OnBannerShowedUp(cObjectPtr event);
    void OnEnterScreenEvent(cObjectPtr event);
    void OnEnterScreenWithTableNameEvent(cObjectPtr event);
    void OnEnterScreenWithParamEvent(cObjectPtr event);
    void OnPopupScreenActivated(cObjectPtr event);
    void OnPopupScreenActivatedWithParams(cObjectPtr event);
    void OnScreenOrientationChangedEvent(cObjectPtr event);
    void OnOpenDashboardEvent(cObjectPtr event);
    void OnStartOperatorMenu(cObjectPtr event);
    void OnLeaderboardFilterChangedEvent(cObjectPtr event);
    void OnTableGuidePageChangedEvent(cObjectPtr event);
    void OnGameCenterPopUpEvent(cObjectPtr event);
    void OnSessionBeginEvent(cObjectPtr event);
    void OnSessionEndEvent(cObjectPtr event);
    void OnGameServerConnectEvent(cObjectPtr event);
    void OnFPSStatEvent(cObjectPtr event);

    // Profile, catalogue and start-up notices
    void OnStartupFinished(cObjectPtr event);
    void OnTablesChanged(cObjectPtr event);
    void OnProfileChanged(cObjectPtr event);

    // Play of a table
    void OnGameSessionStartEvent(cObjectPtr event);
    void OnGameStartEvent(cObjectPtr event);
    void OnGameResumeEvent(cObjectPtr event);
    void OnPauseGameEvent(cObjectPtr event);
    void OnRestartTableEvent(cObjectPtr event);
    void OnExitSessionEvent(cObjectPtr event);
    void OnSingleGameEndEvent(cObjectPtr event);
    void OnLocalHSGameEndEvent(cObjectPtr event);
    void OnTableAchievementEvent(cObjectPtr event);
    void OnGameAchievementEvent(cObjectPtr event);
    void OnWYNGamePlayEvent(cObjectPtr event);
    void OnZoruzozTableLoadedEvent(cObjectPtr event);
    void OnProgressContentEvent(cObjectPtr event);
    void OnBallSearchEvent(Qv::Vector3_float position);

    // Ratings, restores, bundles
    void OnRateUsPopup(cObjectPtr event);
    void OnRateUsCompleted(cObjectPtr event);
    void OnRateUsLater(cObjectPtr event);
    void OnRateUsNever(cObjectPtr event);
    void OnRestoreTableStart(cObjectPtr event);
    void OnRestoreTableFinished(cObjectPtr event);
    void OnRestoreTableFailed(cObjectPtr event);
    void OnPurchaseBundleStart(cObjectPtr event);
    void OnPurchaseBundleFinished(cObjectPtr event);
    void OnPurchaseBundleFailed(cObjectPtr event);
    void OnRestoreTransactionsStart(cObjectPtr event);
    void OnRestoreTransactionsFisnihed(cObjectPtr event);
    void OnRestoreTransactionsFailed(cObjectPtr event);

    // In-app purchases
    void OnIAPStart(cObjectPtr event);
    void OnIAPSuccess(cObjectPtr event);
    void OnIAPFailed(cObjectPtr event);
    void OnIAPCancel(cObjectPtr event);

    // Tables in the store and their downloads
    void OnViewTableFeaturesEvent(cObjectPtr event);
    void OnWatchTrailerEvent(cObjectPtr event);
    void OnBuyTableFromStoreEvent(cObjectPtr event);
    void OnTableDownloadStartEvent(cObjectPtr event);
    void OnTableDownloadFinishedEvent(cObjectPtr event);
    void OnTableDownloadFailedEvent(cObjectPtr event);
    void OnDownloadSkipped(cObjectPtr event);
    void OnSmartDownloadStarted(cObjectPtr event);
    void OnSmartDownloadFinished(cObjectPtr event);
    void OnCollectPurchasedProductsFailedEvent(cObjectPtr event);
    void OnOnDemandResourceDownloadStartEvent(cObjectPtr event);
    void OnOnDemandResourceDownloadCancelEvent(cObjectPtr event);
    void OnOnDemandResourceDownloadSuccessEvent(cObjectPtr event);
    void OnOnDemandResourceDownloadFailedEvent(cObjectPtr event);

    // Notifications and prompts
    void OnPushNotificationReceived(cObjectPtr event);
    void OnStartWithPushNotification(cObjectPtr event);
    void OnPushNotificationTokenReceiveFailed(cObjectPtr event);
    void OnEULAAcceptEvent(cObjectPtr event);
    void OnEULARefuseEvent(cObjectPtr event);
    void OnEULAReadEvent(cObjectPtr event);
    void OnPPAccepted(cObjectPtr event);
    void OnPPRefused(cObjectPtr event);
    void OnTutorialSkipped(cObjectPtr event);
    void OnTutorialEnd(cObjectPtr event);
    void OnStartPopUpOpened(cObjectPtr event);

private:
    bool m_StartupFinished = false;
    bool m_Subscribed = false;
};
