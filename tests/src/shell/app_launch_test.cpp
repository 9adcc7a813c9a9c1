// The launch and the engine's start in their order, the start-up flow
// object's states one a frame and its one starter, and the crash of an
// escaping exception.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL_events.h>

#include "AdSystem/QanAdSystem.h"
#include "CFrond/Common/FRInterface.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/System.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "base/delegate.h"
#include "_linux/display/displayevents.h"
#include "frame_tick.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "_linux/AttributionClient.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "support/callrecord.h"
#include "direct_table_start.h"
#include "app_delegate.h"
#include "app_launch.h"
#include "applet.h"
#include "CFrond/WYN/Input/controller.h"
#include "game_config.h"
#include "preview_table_info.h"
#include "game_flow.h"
#include "host_startup.h"
#include "init_app.h"
#include "shelltest.h"
#include "support/eventcount.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "_linux/ViewControllers.h"

namespace {

std::vector<std::string> s_steps;

void traceStep(const char* step)
{
    s_steps.emplace_back(step);
}

std::vector<std::string> calls(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const Qv::String& call : zztest::recordedCalls()) {
        std::string text(call.chars(), size_t(call.length()));
        if (text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(text);
    }
    return out;
}

TEST(Launch, RunsItsStepsAndTheEnginesStartInOrder)
{
    s_steps.clear();
    zztest::clearRecordedCalls();
    setLaunchTrace(&traceStep);
    setLaunchStartsAudio(false);
    tovAppDelegate delegate;
    // The manager lives for the whole program (other tests may have made it).
    const cQPPushNotificationManager* existing = cQPPushNotificationManager::GetIfCreated();
    const int queuedBefore = existing ? existing->GetQueue().getCount() : 0;
    AppDictionary aps;
    aps.set("p", "InformCommand;KEY").set("i", "5");
    AppDictionary remote;
    remote.set("aps", aps);
    EXPECT_TRUE(delegate.didFinishLaunching(800, 480, &remote, true, AppClientIds{}));
    setLaunchTrace(nullptr);
    const std::vector<std::string> expected = {
        "idle timer off", "initializeAppStore", "device class", "updateOrientation", "window", "Qv::initialize",
        // Qv::initialize
        "InitTelemetry", "cStringBufferHolder::Init", "cApplet::Init", "cTOVGame::Init", "log level", "DisplayManager::initialize",
        "Gamepad::initialize", "FRInterface::CreateInterface<WYNInterface>", "cSQVM::Init",
        "cClassRTIRegistry::Initialize", "SfxManager::initialize", "randomize", "GameFlow::initialize",
        "cZoruzozLocalScoreHolder::Init", "GameFlow::changeTo InitAppObject", "cApplet::ShowCursor",
        // the rest of the launch
        "analytics start", "display link", "cQanAdSystem::Init", "notification registration", "SetSysID",
        "ProcessPushNotification", "badge reset", "cAdSystemManager", "attribution"};
    EXPECT_EQ(s_steps, expected);
    EXPECT_TRUE(delegate.isTicking());
    // The ad presentation holder keeps the window layer's handles.
    const cQanAdSystemImpl* holder = cQanAdSystemImpl::GetIfCreated();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(&cQanAdSystem::Get(), static_cast<const cQanAdSystem*>(holder));
    EXPECT_EQ(holder->GetWindow(), applicationWindow());
    EXPECT_EQ(holder->GetRootViewController(), applicationRootViewController());
    EXPECT_EQ(holder->GetDelegate(), nullptr);
    // The advertising id "-1" went to the connection's system id 10, as its
    // MD5 digest.
    PlatformLib::GameServerStrCollectionState* sysIDs =
        PlatformLib::GameServerTelemetry::Get()->GetStrCollectionState(Qv::PureString("SYSID3"));
    EXPECT_NE(sysIDs, nullptr);
    if (sysIDs) {
        EXPECT_EQ(sysIDs->GetState(10)->Get(), Qv::PureString("6BB61E3B7BCE0931DA574D19D1D82C88"));
    }
    // Empty ids are passed as empty, and never recorded.
    EXPECT_EQ(calls("AnalyticsClient::Start"), std::vector<std::string>{"AnalyticsClient::Start id empty"});
    EXPECT_EQ(calls("cAttributionTracker::Configure"),
              std::vector<std::string>{"cAttributionTracker::Configure key empty app empty"});
    EXPECT_EQ(cAttributionTracker::Get().GetDelegate(), delegate.attributionDelegate());
    // Without the attribution file setting the run has no link data.
    EXPECT_FALSE(delegate.attributionDelegate()->deepLinkDataReceived());
    EXPECT_TRUE(delegate.attributionDelegate()->deepLinkData().empty());
    // The push launch reached the manager with the start flag before the ads.
    const cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated();
    EXPECT_NE(manager, nullptr);
    if (manager) {
        EXPECT_EQ(manager->GetQueue().getCount(), queuedBefore + 1);
        const cQPPushNotificationManager::sNotificationData& item = manager->GetQueue()[manager->GetQueue().getCount() - 1];
        EXPECT_EQ(item.kind, cQPPushNotificationManager::KindInform);
        EXPECT_EQ(item.id, Qv::PureString("5"));
        EXPECT_EQ(item.key, Qv::PureString("KEY"));
        EXPECT_TRUE(manager->IsStartedFromNotification());
    }
    EXPECT_EQ(gApplet.GetCursorCount(), 1);
    // The start-up object waits in the game flow.
    EXPECT_TRUE(gameFlow.getFlowManager().isChanging());
    gameFlow.end();
    cAttributionTracker::Get().Configure(Qv::PureString(), Qv::PureString(), nullptr);
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    sfxManager.reset();
}

// The data loading's services (the online state among them) are the
// process's globals: the program's runs load them; here the state only
// moves on.
class StartUpWithoutData : public IphoneInitAppObject {
public:
    void LoadGameData() override { m_State = 7; }
};

TEST(StartUp, RunsOneStateAFrameAndMakesOneStarter)
{
    // The start-up installs the metric library's table event source; the
    // tests after this one see the events as a lower library's program does.
    struct SourceRestore {
        bool wasInstalled = cTableEventSource::IsInstalled();
        ~SourceRestore()
        {
            if (!wasInstalled)
                cTableEventSource::Install(nullptr);
        }
    } restoreSource;
    // The run-time classes the title configuration is read with.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    gameFlow.initialize();
    DirectTableStartObject::s_Created = 0;
    StartUpWithoutData startUp;
    EXPECT_EQ(startUp.addTo(gameFlow.getLoadRepository()), 0);
    controller.platformReady = 0;
    for (int state = 1; state <= 7; ++state) {
        startUp.process(0.0f);
        EXPECT_EQ(startUp.getState(), state);
        if (state == 5) {
            // The language went to the telemetry's "Language" state.
            PlatformLib::GameServerStateBase* state =
                PlatformLib::GameServerTelemetry::Get()->GetState(Qv::PureString("Language"));
            ASSERT_NE(state, nullptr);
            ASSERT_EQ(state->GetType(), PlatformLib::GameServerStateBase::TypeStr);
            auto* language = static_cast<PlatformLib::GameServerStrState*>(state);
            EXPECT_EQ(language->Get(), gApplet.GetLanguageCode());
            EXPECT_FALSE(language->Get().isEmpty());
            EXPECT_EQ(language->GetId(), 250);
            EXPECT_EQ(language->GetCategory(), Qv::PureString("account"));
            EXPECT_EQ(language->GetDim(), -2147483647 - 1);
            EXPECT_EQ(language->GetFirstSetting(), 0);
            EXPECT_EQ(language->GetSecondSetting(), 999999);
        }
        if (state == 6) {
            EXPECT_EQ(controller.padIndex[0], 0);
            EXPECT_EQ(controller.platformReady, 1);
        }
    }
    // The program's data folder is the game-data path.
    EXPECT_EQ(std::string(gApplet.GetGameDataPath().chars(), size_t(gApplet.GetGameDataPath().length())),
              programDataFolder());
    // The game's state read the title configuration of the program's data.
    EXPECT_EQ(gGameConfig.AppVersion, cGameConfig::InitAppVersion);
    EXPECT_EQ(gGameConfig.TitleID, "ZORUZOZ");
    // And its local preview list.
    ASSERT_EQ(gGameConfig.m_PreviewTableInfos.getCount(), 1);
    const cPreviewTableInfo& preview = *gGameConfig.m_PreviewTableInfos[0];
    EXPECT_EQ(preview.ContextID, 1);
    EXPECT_EQ(preview.NameKey, "TABLE1_NAME");
    EXPECT_EQ(preview.PackageName, "SampleTable");
    EXPECT_EQ(preview.FileName, "SampleTable.qvp");
    gGameConfig.m_PreviewTableInfos.deleteAll();
    gGameConfig.m_PreviewTableInfos.removeAll();
    gGameConfig.TitleID = Qv::String();
    EXPECT_NE(StringTable::sInstance, nullptr);
    EXPECT_EQ(DirectTableStartObject::s_Created, 0);
    // State 7 makes the starter, and while the change is pending no other.
    startUp.process(0.0f);
    EXPECT_EQ(DirectTableStartObject::s_Created, 1);
    EXPECT_TRUE(gameFlow.getFlowManager().isChanging());
    startUp.process(0.0f);
    startUp.process(0.0f);
    EXPECT_EQ(DirectTableStartObject::s_Created, 1);
    EXPECT_EQ(startUp.getState(), 7);
    gameFlow.end();
    // None once the application quits.
    gameFlow.quit();
    startUp.process(0.0f);
    EXPECT_EQ(DirectTableStartObject::s_Created, 1);
    gameFlow.initialize();
    startUp.destroy();
    StringTable::destroyInstance();
}

TEST(StartUp, TheStarterSaysWhenTheCatalogueLacksTheTable)
{
    const DirectTableStartSettings saved = DirectTableStartObject::s_Settings;
    DirectTableStartObject::s_Settings.table = 99;
    DirectTableStartObject::s_Failed = false;
    DirectTableStartObject starter;
    EXPECT_EQ(starter.addTo(gameFlow.getLoadRepository()), 0);
    testing::internal::CaptureStderr();
    starter.process(0.0f);
    // Once: a later frame starts nothing more.
    starter.process(0.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(DirectTableStartObject::s_Failed);
    EXPECT_EQ(DirectTableStartObject::s_StartedTable, nullptr);
    EXPECT_EQ(err, "zoruzoz: no table with context id 99 in the catalogue\n");
    DirectTableStartObject::s_Failed = false;
    DirectTableStartObject::s_Settings = saved;
}

int throwingBody(void*)
{
    throw std::runtime_error("a flow object failed");
}

int quietBody(void* user)
{
    return *static_cast<int*>(user);
}

TEST(Crash, AnEscapingExceptionIsLoggedAndFails)
{
    testing::internal::CaptureStderr();
    const int status = runCatchingCrash(&throwingBody, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("CRASH: a flow object failed\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Stack Trace:"), std::string::npos) << err;
    int two = 2;
    EXPECT_EQ(runCatchingCrash(&quietBody, &two), 2);
}

// A flow object whose frame throws.
class ThrowingObject : public GameFlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void process(float) override { throw std::runtime_error("a flow object failed in its frame"); }
    void render(Qv::Graphics&) override {}
};

// The program's frames: the tick until the change fails or a minute passes.
int tickingBody(void*)
{
    SteadyFrameClock clock;
    FrameTick tick(clock, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tick.tick() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return 0;
}

TEST(Crash, AnExceptionInAFlowObjectsFrameIsACrash)
{
    gameFlow.initialize();
    ASSERT_TRUE(gameFlow.changeTo(new ThrowingObject));
    testing::internal::CaptureStderr();
    const int status = runCatchingCrash(&tickingBody, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("CRASH: a flow object failed in its frame\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Stack Trace:"), std::string::npos) << err;
    gameFlow.end();
}

} // namespace

namespace {

int s_Backgrounds = 0;
int s_Foregrounds = 0;
struct LifecycleCounter {
    int* n;
    void add() { ++*n; }
};

using shelltest::windowEvent;

} // namespace

TEST(Launch, TheWindowsEventsReachTheDelegateAndTheTerminationIsToldOnce)
{
    zztest::clearRecordedCalls();
    s_Backgrounds = s_Foregrounds = 0;
    LifecycleCounter background{&s_Backgrounds}, foreground{&s_Foregrounds};
    PlatformLib::EventHandler<void()> onBackground, onForeground;
    onBackground.Register(PlatformLib::System::Get()->m_BackgroundEvent,
                          Qv::Delegate<void()>::create<LifecycleCounter, &LifecycleCounter::add>(&background));
    onForeground.Register(PlatformLib::System::Get()->m_ForegroundEvent,
                          Qv::Delegate<void()>::create<LifecycleCounter, &LifecycleCounter::add>(&foreground));
    installWindowEvents();
    // Two minimises enter the background once; a restore leaves it once.
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(Qv::isWindowMinimised());
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_EXPOSED));
    EXPECT_FALSE(Qv::isWindowMinimised());
    EXPECT_EQ(s_Backgrounds, 1);
    EXPECT_EQ(s_Foregrounds, 1);
    // A size change is a rotation: the next tick refreshes the orientation.
    oriChanged = true;
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_FALSE(oriChanged);
    // The window's close tells the termination (the session ends); the
    // program's end does not tell it again.
    {
        zztest::EventCount<cSessionEndEvent> ends;
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        Qv::handleDisplayEvent(quit);
        applicationTerminates();
        Qv::setQuitRequested(false);
        EXPECT_EQ(ends.count, 1);
        // The window closed without going to the background: the services
        // that save for the background (the telemetry's queue) hear it once.
        EXPECT_EQ(s_Backgrounds, 2);
    }
    // Without a close the program's end tells it.
    {
        zztest::EventCount<cSessionEndEvent> ends;
        installWindowEvents();
        applicationTerminates();
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(s_Backgrounds, 3);
    }
    // A minimised window that closes is in the background already.
    installWindowEvents();
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    applicationTerminates();
    EXPECT_EQ(s_Backgrounds, 4);
    Qv::handleDisplayEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
}
