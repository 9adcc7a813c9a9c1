// The menus' start-up headless on the GUI test kit: the starter's wait for
// the time and the profile, the splash's clips in turn and when a tap may
// end one, the main menu loading behind the splash and taking over after
// the last clip; then the main menu itself: its root screen's activation
// flags, the corrupt-profile box, the default layers that stay when it is
// built again, and its music.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI/GUIScreen.h"
#include "Process/PopUpMessageBoxAtStartUpProcess.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/callrecord.h"
#include "support/callrecord.h"
#include "Process/IntroduceBuyInTokenAtStartUp.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/GUIStarterObject.h"
#include "TOV_GUI/Layers/SplashLayer.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "display_manager.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "base/simplememoryfilesystem.h"
#include "string_table.h"
#include "platform_glue.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

std::thread::id s_MainThread;

// A layer of "main_menu.cfg" that notes the thread it is loaded on.
class cLoadProbeLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cLoadProbeLayer, GUI::tGUILayerClassRTI)
public:
    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override
    {
        ++s_Loads;
        s_LoadedOnLoader = std::this_thread::get_id() != s_MainThread;
    }
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return true; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    static inline std::atomic<int> s_Loads{0};
    static inline std::atomic<bool> s_LoadedOnLoader{false};
};
RTI_DEFINE_CLASS_WITH(cLoadProbeLayer, GUI::tGUILayerClassRTI)
void cLoadProbeLayer::InitClass(cClassRTIBase* rti, cLoadProbeLayer* p) { rti->AddParent<GUI::cGUILayer>(p); }

// The root screen's handler: the activation flags it was shown with.
class cRootScreenProbe : public GUI::cGUIScreenHandler {
    RTI_DECLARE_CLASS(cRootScreenProbe)
public:
    void Activate(int flags) override { s_Flags.push_back(flags); }
    static inline std::vector<int> s_Flags;
};
RTI_DEFINE_CLASS(cRootScreenProbe)
void cRootScreenProbe::InitClass(cClassRTIBase* rti, cRootScreenProbe* p) { rti->AddParent<GUI::cGUIScreenHandler>(p); }

// Three clips of 0.5 s each on a marker node.
const char* const kSplashAnimation = "length 45\nrate 30\nclip a 0 15\nclip b 15 30\nclip c 30 45\n"
                                     "node space Mark 0 linear-float\n  key 0 0\n  key 45 3\n";

zzgui::GuiPackages& StartUpPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        p->graphics["gui_splash_screen.qvm"] = zzgui::modelBytes("camera Cam_Splash 90 1.333 0.1 100 at 0 0 2\nnode Mark\n");
        p->graphics["gui_splash_screen_p.qvm"] = zzgui::modelBytes("camera Cam_Splash 90 0.75 0.1 100 at 0 0 3\nnode Mark\n");
        p->graphics["gui_splash_screen.qva"] = zzgui::animBytes(kSplashAnimation);
        p->graphics["gui_splash_screen_p.qva"] = zzgui::animBytes(kSplashAnimation);
        p->graphics["bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["bg.cfg"] = "Root = { Class = cGUIQVModelNode File = bg.qvm }\n";
        p->config["screen.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["layers.cfg"] = "MsgBox = { Class = cFakeMsgBoxLayer Priority = 100 }\n";
        p->config["main_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = bg.cfg\n"
            "  KORTableCollectionScreen = { Movie = screen.cfg Handler = { Class = cRootScreenProbe } }\n"
            "  CollectionScreen = { Movie = screen.cfg } }\n"
            "Probe = { Class = cLoadProbeLayer }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

bool HasCall(const char* text)
{
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (int i = 0; i < calls.getCount(); ++i)
        if (calls[i] == text)
            return true;
    return false;
}

cSplashLayer* Splash()
{
    return dynamic_cast<cSplashLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get());
}

template<class T>
T* Current()
{
    return dynamic_cast<T*>(gameFlow.getCurrent());
}

class StartUpSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_MainThread = std::this_thread::get_id();
        // The program's profile starts clean: what earlier tests changed in
        // it is saved aside, in a folder of this test's own.
        const std::string aside = m_Folder.file("earlier");
        std::filesystem::create_directory(aside);
        setProfileFolder(Qv::PureString(aside.c_str()));
        userProfile.finishWriting();
        setProfileFolder(Qv::PureString(m_Folder.path().c_str()));
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(StartUpPackages());
        // As at the program's start: the message-box channels work before
        // the menus start.
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
        userProfile.m_Loaded = true;
        userProfile.m_AA.m_Values.flags[UserProfileAASection::kStartupPopupPending] = 0;
        PlatformLib::GameServerTelemetryParameters::ParameterLogoSkippable().SetLocalValue(true);
        cRootScreenProbe::s_Flags.clear();
        cLoadProbeLayer::s_Loads = 0;
        cLoadProbeLayer::s_LoadedOnLoader = false;
        zztest::clearRecordedCalls();
        m_SavedTable = StringTable::sInstance;
        m_List = "<UTF-8>\n[PROFILE_CORRUPT] {Corrupt}\n[SYS_PROFILE_COPY] {Copied}\n[MBOK] {OK}\n";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("menu_eng.lst"), m_List.data(), Qv::s32(m_List.size()));
        m_Table.addFile(files, Qv::PureString("menu"), true, false);
        StringTable::sInstance = &m_Table;
    }
    void TearDown() override
    {
        // Each main-menu start made one; one left waiting for the collection
        // screen would run in a later test.
        cPopUpMessageBoxAtStartUpProcess::CancelAll();
        m_Driver->frames(3);
        m_Driver.reset();
        if (cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get())
            holder->GetDefaultLayersHolder().destroy();
        PlatformLib::GameServerTelemetryParameters::ParameterLogoSkippable().SetLocalValue(true);
        setProfileFolder(Qv::PureString());
        StringTable::sInstance = m_SavedTable;
    }

    // Frames of dt until the condition holds; while the flow manager
    // changes, each frame leaves the loader thread a millisecond. False after
    // the frame budget once a minute has passed.
    template<class Condition>
    bool Until(Condition condition, int budget = 2000, float dt = 1.0f / 60.0f)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < budget || std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition())
                return true;
            m_Driver->frame(dt);
            if (gameFlow.isChanging())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // Runs the start-up from the starter to the splash; its first clip then
    // plays from its start for 0.2 s. Null when the splash did not come.
    cSplashLayer* UntilSplashPlays()
    {
        gameFlow.changeTo(new cGUIStarterObject);
        cSplashLayer* splash = Until([] { return Current<cGUISplashObjectP1>() != nullptr; }) ? Splash() : nullptr;
        if (!splash)
            return nullptr;
        splash->Activate();
        splash->Process(0.2f);
        return splash->GetPlayer().m_Playing ? splash : nullptr;
    }
    // Runs the start-up from the starter to the second splash step with its
    // menus loaded.
    cGUISplashObjectP2* UntilSecondStepLoaded()
    {
        gameFlow.changeTo(new cGUIStarterObject);
        if (!Until([] { return Current<cGUISplashObjectP2>() && !gameFlow.isChanging(); }))
            return nullptr;
        return Current<cGUISplashObjectP2>();
    }

    zztest::TempDir m_Folder;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    std::string m_List;
    StringTable m_Table;
    StringTable* m_SavedTable = nullptr;
};

struct StarterCase {
    float profileAt;
    float switchAt;
};

class StarterWait : public StartUpSequence, public ::testing::WithParamInterface<StarterCase> {};

TEST_P(StarterWait, SwitchesOnceTheTimeHasPassedAndTheProfileIsLoaded)
{
    const StarterCase c = GetParam();
    cGUIStarterObject starter;
    userProfile.m_Loaded = false;
    const float dt = 0.125f; // exact in binary: the times below are exact
    float time = 0.0f;
    float switched = -1.0f;
    for (int i = 0; i < 64 && switched < 0.0f; ++i) {
        time += dt;
        if (time >= c.profileAt)
            userProfile.m_Loaded = true;
        starter.process(dt);
        if (!starter.IsSwitchPending())
            switched = time;
    }
    EXPECT_FLOAT_EQ(switched, c.switchAt);
    EXPECT_TRUE(gameFlow.isChanging());
    // Once only.
    starter.process(dt);
    EXPECT_FALSE(starter.IsSwitchPending());
    EXPECT_TRUE(Until([] { return !gameFlow.isChanging(); }));
}

INSTANTIATE_TEST_SUITE_P(ProfileTimes, StarterWait,
                         ::testing::Values(StarterCase{0.5f, 2.0f}, StarterCase{3.0f, 3.0f}),
                         [](const ::testing::TestParamInfo<StarterCase>& info) {
                             return info.param.profileAt < 1.0f ? std::string("ProfileEarly")
                                                                : std::string("ProfileLate");
                         });

TEST_F(StartUpSequence, AQuittingGameFlowGetsNoSwitch)
{
    cGUIStarterObject starter;
    gameFlow.quit();
    for (int i = 0; i < 40; ++i)
        starter.process(0.125f);
    EXPECT_TRUE(starter.IsSwitchPending());
    EXPECT_FALSE(gameFlow.isChanging());
    gameFlow.initialize();
}

TEST_F(StartUpSequence, ClipsPlayInTurnAndTheMainMenuComesAfterTheLastClipAndTheLoadedMenu)
{
    gameFlow.changeTo(new cGUIStarterObject);
    ASSERT_TRUE(Until([] { return Current<cGUISplashObjectP1>() != nullptr; }));
    // The splash is up: clip 0 plays and the splash may not finish.
    cSplashLayer* splash = dynamic_cast<cSplashLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetClipCount(), 3);
    EXPECT_TRUE(splash->IsPlaying());
    // Every frame until the main menu: which clips were seen, and the
    // splash's state in the last frame of the second step.
    std::vector<int> clips;
    bool lastWasPlaying = true;
    int lastClip = -1;
    bool mayFinishBeforeEnd = false;
    ASSERT_TRUE(Until([&] {
        if (Current<cGUIMainMenuGameFlowObject>())
            return true;
        cSplashLayer* layer =
            dynamic_cast<cSplashLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get());
        if (layer) {
            if (clips.empty() || clips.back() != layer->GetClipIndex())
                clips.push_back(layer->GetClipIndex());
            lastWasPlaying = layer->IsPlaying();
            lastClip = layer->GetClipIndex();
            mayFinishBeforeEnd = layer->MayFinish();
        }
        return false;
    })) << "clips seen " << clips.size() << " last " << lastClip << " playing " << lastWasPlaying << " may finish "
        << mayFinishBeforeEnd << " second step " << (Current<cGUISplashObjectP2>() != nullptr) << " changing "
        << gameFlow.isChanging();
    ASSERT_GE(clips.size(), 4u);
    EXPECT_EQ(std::vector<int>(clips.begin(), clips.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
    // The hand-over waited for the last clip's end and the loaded menu.
    EXPECT_FALSE(lastWasPlaying);
    EXPECT_EQ(lastClip, 3);
    EXPECT_TRUE(mayFinishBeforeEnd);
    // The menu was loaded on the loader thread, once.
    EXPECT_EQ(cLoadProbeLayer::s_Loads.load(), 1);
    EXPECT_TRUE(cLoadProbeLayer::s_LoadedOnLoader.load());
    // The main menu took over the loaded menu and the default layers.
    ASSERT_TRUE(Until([] { return !gameFlow.isChanging(); }));
    cGUIMainMenuGameFlowObject* menu = Current<cGUIMainMenuGameFlowObject>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->LoadsItself());
    EXPECT_TRUE(menu->GetMenu()->IsFirstStart());
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get(), nullptr);
    EXPECT_NE(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get(), nullptr);
    EXPECT_EQ(cRootScreenProbe::s_Flags, (std::vector<int>{int(cGUIMainMenuObject::FirstStartFlags)}));
    EXPECT_TRUE(gApplet.IsMainMenuReached());
    EXPECT_TRUE(HasCall("cTOVGame::OnStartupFinished"));
    EXPECT_TRUE(HasCall("cStartupFinishedEvent"));
    ASSERT_NE(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
    EXPECT_TRUE(cPopUpMessageBoxAtStartUpProcess::GetLast()->ShowsStartTip());
}

// When the splash may be skipped, how a tap and the confirm button end the
// clip on show.
struct SkipCase {
    const char* name;
    bool skippable;
    bool menuLoaded;
    bool ends;
};

class SplashSkip : public StartUpSequence, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SplashSkip, ATapEndsTheClipOnlyOnceTheMenuHasLoadedAndWhenAllowed)
{
    const SkipCase c = GetParam();
    PlatformLib::GameServerTelemetryParameters::ParameterLogoSkippable().SetLocalValue(c.skippable);
    gameFlow.changeTo(new cGUIStarterObject);
    ASSERT_TRUE(Until([] { return Current<cGUISplashObjectP1>() != nullptr; }));
    cSplashLayer* layer = Splash();
    ASSERT_NE(layer, nullptr);
    cSplashLayer& splash = *layer;
    if (c.menuLoaded) {
        ASSERT_TRUE(Until([] { return Current<cGUISplashObjectP2>() && !gameFlow.isChanging(); }));
        ASSERT_TRUE(splash.MayFinish());
    } else {
        ASSERT_FALSE(splash.MayFinish());
    }
    // The splash from its first clip again (the loads may have taken all
    // of it), as far as the menu has come.
    splash.Activate();
    if (c.menuLoaded)
        splash.SetMayFinish();
    ASSERT_TRUE(splash.GetPlayer().m_Playing);
    const int clip = splash.GetClipIndex();
    for (int kind : {0, 1, 2}) {
        if (kind == 0) {
            GUI::sGestureData tap;
            tap.m_Type = GUI::GESTURE_TAP;
            splash.OnGestureEvent(tap);
            EXPECT_NE(tap.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
        } else if (kind == 1) {
            GUI::sGestureData scrolled;
            scrolled.m_Type = GUI::GESTURE_SCROLL_END;
            splash.OnGestureEvent(scrolled);
        } else {
            GUI::sButtonEventData confirm;
            confirm.m_Button = GUI::GUI_BUTTON_CONFIRM;
            EXPECT_FALSE(splash.OnButtonEvent(confirm));
        }
        EXPECT_EQ(!splash.GetPlayer().m_Playing, c.ends) << c.name << " input " << kind;
        splash.Process(0.0f);
        if (c.ends && clip + kind + 1 < splash.GetClipCount()) {
            EXPECT_EQ(splash.GetClipIndex(), clip + kind + 1) << c.name << " input " << kind;
        }
        if (!c.ends) {
            EXPECT_EQ(splash.GetClipIndex(), clip) << c.name << " input " << kind;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, SplashSkip,
                         ::testing::Values(SkipCase{"loaded", true, true, true},
                                           SkipCase{"loading", true, false, false},
                                           SkipCase{"notSkippable", false, true, false}),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST_F(StartUpSequence, OtherInputNeverEndsAClip)
{
    cGUISplashObjectP2* second = UntilSecondStepLoaded();
    ASSERT_NE(second, nullptr);
    cSplashLayer& splash = second->GetSplashMenu()->GetSplashLayer();
    splash.Activate();
    splash.SetMayFinish();
    ASSERT_TRUE(splash.GetPlayer().m_Playing);
    GUI::sButtonEventData back;
    back.m_Button = GUI::GUI_BUTTON_BACK;
    splash.OnButtonEvent(back);
    GUI::sButtonEventData held;
    held.m_Button = GUI::GUI_BUTTON_CONFIRM;
    held.m_Type = GUI::sButtonEventData::Held;
    splash.OnButtonEvent(held);
    GUI::sGestureData move;
    move.m_Type = GUI::GESTURE_MOVE;
    splash.OnGestureEvent(move);
    EXPECT_TRUE(splash.GetPlayer().m_Playing);
    EXPECT_NE(move.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
}

TEST_F(StartUpSequence, AnOrientationChangeContinuesTheClipAtItsTimeInTheOtherModel)
{
    cSplashLayer* layer = UntilSplashPlays();
    ASSERT_NE(layer, nullptr);
    cSplashLayer& splash = *layer;
    const int clip = splash.GetClipIndex();
    const float time = splash.GetPlayer().GetTime();
    EXPECT_EQ(splash.GetCurrentModel(), &splash.GetLandscapeModel());
    splash.ChangeOrientation(1);
    EXPECT_EQ(splash.GetOrientation(), 1);
    EXPECT_EQ(splash.GetCurrentModel(), &splash.GetPortraitModel());
    EXPECT_TRUE(splash.GetPlayer().m_Playing);
    EXPECT_EQ(splash.GetClipIndex(), clip);
    EXPECT_EQ(splash.GetPlayer().m_Clip, clip);
    EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
    // The same orientation again changes nothing.
    splash.ChangeOrientation(1);
    EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
    splash.ChangeOrientation(2);
    EXPECT_EQ(splash.GetCurrentModel(), &splash.GetLandscapeModel());
    EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
}

// The perspective frustum of the model's first camera, or null.
const Qv::Fp::PerspectiveFrustum* ModelFrustum(const Qv::Fp::Model& model)
{
    for (Qv::Fp::Space* space : model.getSpaces())
        if (space && space->isKindOf(Qv::Fp::PerspectiveCamera::m_stypeInfo))
            return &static_cast<Qv::Fp::PerspectiveCamera*>(space)->m_frustum;
    return nullptr;
}

// The perspective frustum of the GUI scene's current camera, or null.
const Qv::Fp::PerspectiveFrustum* SceneFrustum()
{
    Qv::Fp::Scene* scene = TOVGUIScene();
    const int index = scene ? scene->getCurrentCamera() : -1;
    if (index < 0 || index >= scene->getCameras().getCount())
        return nullptr;
    Qv::Fp::Camera* camera = scene->getCameras()[index].camera;
    if (!camera || !camera->isKindOf(Qv::Fp::PerspectiveCamera::m_stypeInfo))
        return nullptr;
    return &static_cast<Qv::Fp::PerspectiveCamera*>(camera)->m_frustum;
}

// The display's size for a while, the driver's again after.
class DisplaySize {
public:
    DisplaySize(int width, int height) : m_Width(displayManager.m_Width), m_Height(displayManager.m_Height)
    {
        displayManager.m_Width = width;
        displayManager.m_Height = height;
    }
    ~DisplaySize()
    {
        displayManager.m_Width = m_Width;
        displayManager.m_Height = m_Height;
    }

private:
    int m_Width;
    int m_Height;
};

// A window taller than wide is a portrait display: the splash shows its
// portrait model there in the landscape orientations too, its camera's
// height in view; a window turned wide brings the landscape model back, its
// camera's width in view. Either way the clip goes on at its time.
TEST_F(StartUpSequence, ATallWindowShowsThePortraitModelAndAWideOneTheLandscapeModel)
{
    cSplashLayer* layer = UntilSplashPlays();
    ASSERT_NE(layer, nullptr);
    cSplashLayer& splash = *layer;
    const float time = splash.GetPlayer().GetTime();
    ASSERT_EQ(splash.GetOrientation(), 0);
    const Qv::Fp::PerspectiveFrustum* portrait = ModelFrustum(splash.GetPortraitModel());
    const Qv::Fp::PerspectiveFrustum* landscape = ModelFrustum(splash.GetLandscapeModel());
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(landscape, nullptr);
    {
        DisplaySize tall(480, 800);
        splash.OnResolutionChanged();
        EXPECT_EQ(splash.GetCurrentModel(), &splash.GetPortraitModel());
        EXPECT_EQ(splash.GetOrientation(), 0);
        EXPECT_TRUE(splash.GetPlayer().m_Playing);
        EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
        const Qv::Fp::PerspectiveFrustum* shown = SceneFrustum();
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->getVerticalFov(), portrait->getVerticalFov(), 1e-4f);
        EXPECT_NEAR(shown->getAspectRatio(), 0.6f, 1e-4f);
        // The other landscape orientation on the same window keeps it.
        splash.ChangeOrientation(2);
        EXPECT_EQ(splash.GetCurrentModel(), &splash.GetPortraitModel());
    }
    {
        DisplaySize wide(1280, 720);
        splash.OnResolutionChanged();
        EXPECT_EQ(splash.GetCurrentModel(), &splash.GetLandscapeModel());
        EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
        const Qv::Fp::PerspectiveFrustum* shown = SceneFrustum();
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->getHorizontalFov(), landscape->getHorizontalFov(), 1e-4f);
        EXPECT_NEAR(shown->getAspectRatio(), 1280.0f / 720.0f, 1e-4f);
        // A portrait orientation shows the portrait model on any window.
        splash.ChangeOrientation(1);
        EXPECT_EQ(splash.GetCurrentModel(), &splash.GetPortraitModel());
        EXPECT_FLOAT_EQ(splash.GetPlayer().GetTime(), time);
    }
}

// --- the main menu

class MainMenuFlow : public StartUpSequence {
protected:
    // The start-up's main menu, running.
    cGUIMainMenuGameFlowObject* UntilMainMenu()
    {
        gameFlow.changeTo(new cGUIStarterObject);
        if (!Until([] { return Current<cGUIMainMenuGameFlowObject>() && !gameFlow.isChanging(); }, 4000))
            return nullptr;
        return Current<cGUIMainMenuGameFlowObject>();
    }
    cFakeMsgBoxLayer* Boxes() const
    {
        return dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    }
};

TEST_F(MainMenuFlow, ACorruptProfileIsReportedOnceOnTheFirstStartAndOkWritesItAnew)
{
    userProfile.setValuesFrom(nullptr, 0); // a profile that could not be read
    ASSERT_NE(UntilMainMenu(), nullptr);
    cFakeMsgBoxLayer* boxes = Boxes();
    ASSERT_NE(boxes, nullptr);
    ASSERT_TRUE(Until([&] { return boxes->m_Shown.Get() != nullptr; }, 120));
    EXPECT_EQ(boxes->m_Buttons, (std::vector<std::string>{"MBOK:0"}));
    EXPECT_EQ(boxes->m_Text, "Corrupt");
    // OK writes the profile at once.
    const std::string file = m_Folder.file("profile.dat");
    ASSERT_FALSE(std::filesystem::exists(file));
    boxes->Answer(0);
    ASSERT_TRUE(Until([&] { return boxes->m_Shown.Get() == nullptr; }, 120));
    userProfile.finishWriting();
    EXPECT_TRUE(std::filesystem::exists(file));
    // A main menu after a table does not report it again.
    userProfile.setValuesFrom(nullptr, 0);
    gameFlow.changeTo(new cGUIMainMenuGameFlowObject(nullptr, nullptr, false));
    ASSERT_TRUE(Until([] { return !gameFlow.isChanging(); }));
    m_Driver->frames(10);
    EXPECT_EQ(boxes->m_Shown.Get(), nullptr);
}

TEST_F(MainMenuFlow, ASecondMainMenuKeepsTheDefaultLayersAndOpensTheRootWithoutTheFirstStartFlag)
{
    ASSERT_NE(UntilMainMenu(), nullptr);
    GUI::cGUILayer* defaults = GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get();
    ASSERT_NE(defaults, nullptr);
    cTOVDefaultLayersHolder& holder = cTOVGUIParamHolder::Get()->GetDefaultLayersHolder();
    EXPECT_TRUE(holder.IsAdded());
    const int loads = cLoadProbeLayer::s_Loads;
    // As after a table: a new flow object that builds its menu itself.
    auto* again = new cGUIMainMenuGameFlowObject(nullptr, nullptr, false);
    EXPECT_TRUE(again->LoadsItself());
    EXPECT_EQ(again->GetDefaultLayersHolder(), nullptr);
    gameFlow.changeTo(again);
    ASSERT_TRUE(Until([&] { return gameFlow.getCurrent() == again && !gameFlow.isChanging(); }));
    EXPECT_EQ(cLoadProbeLayer::s_Loads, loads + 1);
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get(), defaults);
    EXPECT_EQ(cRootScreenProbe::s_Flags, (std::vector<int>{0x80, 0}));
    EXPECT_FALSE(again->GetMenu()->IsFirstStart());
    ASSERT_NE(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
    EXPECT_FALSE(cPopUpMessageBoxAtStartUpProcess::GetLast()->ShowsStartTip());
}

TEST_F(MainMenuFlow, TheMenuMusicPlaysWhileTheMainMenuLivesAndTheAudioVisualDisplayComesBack)
{
    const int disabled = gAVCHandler.GetDisableCount();
    ASSERT_NE(UntilMainMenu(), nullptr);
    EXPECT_TRUE(gGUISFX.IsMusicWanted());
    EXPECT_EQ(gAVCHandler.GetDisableCount(), disabled + 1);
    // A flow object of another kind takes over: the menu goes.
    gameFlow.changeTo(new cGUIStarterObject);
    ASSERT_TRUE(Until([] { return Current<cGUIStarterObject>() && !gameFlow.isChanging(); }));
    EXPECT_FALSE(gGUISFX.IsMusicWanted());
    EXPECT_EQ(gAVCHandler.GetDisableCount(), disabled);
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get(), nullptr);
    // The default layers stay.
    EXPECT_NE(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get(), nullptr);
}

TEST_F(MainMenuFlow, AMenuWithoutAMainScreenLayerShowsItsOtherLayersAndOpensNoRoot)
{
    cGUIMainMenuObject menu(true);
    menu.AddGUILayer(new cLoadProbeLayer);
    testing::internal::CaptureStderr();
    menu.postInitialize();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(menu.GetMainScreenLayer(), nullptr);
    EXPECT_TRUE(cRootScreenProbe::s_Flags.empty());
    EXPECT_EQ(menu.Get3DCameraSpace(), nullptr);
    menu.destroy();
}

} // namespace
