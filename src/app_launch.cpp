#include "app_launch.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "AdSystem/AdNetworkProviders.h"
#include "AdSystem/AdSystemManager.h"
#include "AdSystem/QanAdSystem.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/AccountServices.h"
#include "Process/MetagameServices.h"
#include "Process/Store/StoreServices.h"
#include "Process/MEK/MEKBoosterPurchaseServices.h"
#include "Process/Store/StoreTableServices.h"
#include "Process/ScoresServices.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "_linux/AnalyticsClient.h"
#include "_linux/AttributionClient.h"
#include "platform_glue.h"
#include "Game/TOVGame.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GDPR/GDPRHandler.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "app_delegate.h"
#include "applet.h"
#include "base/gamepad.h"
#include "base/random.h"
#include "base/syserror.h"
#include "buffered_string.h"
#include "display_manager.h"
#include "_linux/display/displayevents.h"
#include "frame_tick.h"
#include "game_flow.h"
#include "init_app.h"
#include "score_list.h"
#include "_linux/ViewControllers.h"
#include "sfx_manager.h"

// The local high scores of the tables played offline.
cZoruzozLocalScoreHolder gZoruzozLocalScoreHolder;

namespace {

LaunchTrace s_Trace = nullptr;
bool s_StartAudio = true;
// The window the launch opens; null: the display manager stays as it is
// and only takes the size handed to the launch.
const DisplayManager::WindowOptions* s_Window = nullptr;

void trace(const char* step)
{
    if (s_Trace)
        s_Trace(step);
}

// The advertising id handed to the game server: advertising tracking is
// never enabled on this platform.
const char* const kAdvertisingId = "-1";
// The game server's system id of the advertising id.
constexpr auto kAdvertisingSysId = static_cast<PlatformLib::eMetricSystemID>(10);

// The window's events reach the application's delegate: close terminates
// (once), focus resigns or becomes active, minimise and restore enter the
// background and the foreground, a size change rotates.
class WindowEvents : public Qv::WindowEventDelegate {
public:
    void applicationWillTerminate() override
    {
        if (m_Terminated)
            return;
        m_Terminated = true;
        // A desktop window closes without passing through the background, where
        // the services keep what must outlive the run (the telemetry's queue of
        // unsent events): they hear the background once more before the end.
        if (!m_InBackground)
            PlatformLib::System::Get()->m_BackgroundEvent.Trigger();
        tovAppDelegate::Get().applicationWillTerminate();
    }
    void applicationWillResignActive() override { tovAppDelegate::Get().applicationWillResignActive(); }
    void applicationDidBecomeActive() override { tovAppDelegate::Get().applicationDidBecomeActive(); }
    void applicationDidEnterBackground() override
    {
        m_InBackground = true;
        tovAppDelegate::Get().applicationDidEnterBackground();
    }
    void applicationWillEnterForeground() override
    {
        m_InBackground = false;
        tovAppDelegate::Get().applicationWillEnterForeground();
    }
    void didRotate() override { ::didRotate(); }

    bool m_Terminated = false;
    bool m_InBackground = false;
};

WindowEvents s_WindowEvents;

} // namespace

void installWindowEvents()
{
    s_WindowEvents.m_Terminated = false;
    s_WindowEvents.m_InBackground = false;
    Qv::setWindowEventDelegate(&s_WindowEvents);
}

void applicationTerminates()
{
    s_WindowEvents.applicationWillTerminate();
    MEKBoosterPurchaseServices::Stop();
    StoreTableServices::Stop();
    StoreServices::Stop();
    MetagameServices::Stop();
    cTOVGame::Get().Destroy();
    ScoresServices::Stop();
    AccountServices::Stop();
    Qv::setWindowEventDelegate(nullptr);
}

void setLaunchTrace(LaunchTrace trace)
{
    s_Trace = trace;
}

void setLaunchStartsAudio(bool start)
{
    s_StartAudio = start;
}

void setLaunchWindow(const DisplayManager::WindowOptions* window)
{
    s_Window = window;
}

namespace Qv {

int initialize(int width, int height)
{
    // Every telemetry state, server parameter and event type exists and is
    // registered before any other step, before the telemetry service starts
    // and before any thread sends an event.
    trace("InitTelemetry");
    PlatformLib::InitTelemetry();
    trace("cStringBufferHolder::Init");
    gStringBufferHolder.Init();
    trace("cApplet::Init");
    gApplet.Init();
    // The game object makes the notification manager before a launch
    // notification can reach it.
    trace("cTOVGame::Init");
    gApplet.SetGame(cTOVGame::Create());
    cTOVGame::Get().Init();
    // The log keeps the level the program's log was started with (the
    // setting, or every channel at its own level).
    trace("log level");
    trace("DisplayManager::initialize");
    if (s_Window) {
        displayManager.initialize(width, height);
        // The enhancements the program keeps are on from the first frame.
        displayManager.setUseEnhancements(displayManager.glowWanted(), false);
    } else
        displayManager.onDisplayResized(width, height);
    trace("Gamepad::initialize");
    GamepadConfig config;
    for (bool& flag : config.m_flags)
        flag = true;
    Gamepad::initialize(config);
    Gamepad::setupDefaultAll();
    trace("FRInterface::CreateInterface<WYNInterface>");
    FRInterface::CreateInterface<WYNInterface>();
    trace("cSQVM::Init");
    gSQVM.Init();
    trace("cClassRTIRegistry::Initialize");
    cClassRTIRegistry::GetInstance()->Initialize();
    trace("SfxManager::initialize");
    // 44 voices, 6 of them kept for music and 4 reserved.
    sfxManager.initialize(44, 6, 4, s_StartAudio);
    trace("randomize");
    Qv::fastRandom.randomize();
    Qv::random.randomize();
    trace("GameFlow::initialize");
    gameFlow.initialize();
    trace("cZoruzozLocalScoreHolder::Init");
    gZoruzozLocalScoreHolder.Init();
    if (!gameFlow.isQuitting()) {
        trace("GameFlow::changeTo InitAppObject");
        gameFlow.changeTo(InitAppObject::Create());
    }
    trace("cApplet::ShowCursor");
    gApplet.ShowCursor();
    return 0;
}

} // namespace Qv

bool tovAppDelegate::didFinishLaunching(int width, int height, const AppDictionary* remoteNotification,
                                        bool localNotification, const AppClientIds& ids)
{
    // The privacy handlers take every remote data package built from here
    // on.
    cVuZevidarGDPRHandlerImpl::Install();
    trace("idle timer off");
    setIdleTimerDisabled(true);
    m_NetworkType = 0;
    m_HasActiveInternetConnection = false;
    trace("initializeAppStore");
    initializeAppStore();
    // A desktop window counts as a tablet.
    trace("device class");
    applePlatform = 0;
    trace("updateOrientation");
    if (s_Window)
        updateOrientation(width, height);
    trace("window");
    if (s_Window) {
        displayManager.openWindow(*s_Window);
        displayManager.drawableSize(width, height);
    }
    trace("Qv::initialize");
    Qv::initialize(width, height);
    AdSystem::MaskConfigurationParameters();
    trace("analytics start");
    AnalyticsClient::Get().ConfigureFromSettings();
    AnalyticsClient::Get().Start(ids.analyticsId);
    trace("display link");
    startDisplayLink();
    trace("cQanAdSystem::Init");
    cQanAdSystemImpl::Install();
    cQanAdSystem::Get().Init(applicationWindow(), applicationRootViewController());
    trace("notification registration");
    trace("SetSysID");
    PlatformLib::GameServerConnection::SetSysID(kAdvertisingSysId, Qv::PureString(kAdvertisingId));
    if (remoteNotification) {
        trace("ProcessPushNotification");
        ProcessPushNotification(remoteNotification, true);
    }
    if (localNotification) {
        trace("badge reset");
        setIconBadgeNumber(0);
    }
    trace("cAdSystemManager");
    cAdSystemManagerImpl::Install();
    trace("attribution");
    m_AttributionDelegate = std::make_unique<cAttributionDelegate>();
    cAttributionTracker::Get().Configure(ids.attributionKey, ids.attributionAppId, m_AttributionDelegate.get());
    // Without an attribution client here, a run's link data come from a
    // file the settings name; by default there are none.
    std::vector<std::string> links;
    const Qv::String documents = getDocumentPath();
    if (Attribution::readAttributionData(std::string(documents.chars() ? documents.chars() : "", size_t(documents.length())),
                                      links)) {
        AppDictionary data;
        for (size_t i = 0; i < links.size(); ++i)
            data.set("link" + std::to_string(i), links[i]);
        m_AttributionDelegate->onConversionDataReceived(data);
    }
    return true;
}

int runCatchingCrash(int (*body)(void* user), void* user)
{
    try {
        return body(user);
    } catch (const std::exception& crash) {
        std::fflush(stdout);
        std::fprintf(stderr, "CRASH: %s\n", crash.what());
        void* frames[64];
        const int count = backtrace(frames, 64);
        char** symbols = backtrace_symbols(frames, count);
        std::fprintf(stderr, "Stack Trace:");
        for (int i = 0; symbols && i < count; ++i)
            std::fprintf(stderr, "\n  %s", symbols[i]);
        std::fprintf(stderr, "\n");
        std::free(symbols);
        return 1;
    }
}
