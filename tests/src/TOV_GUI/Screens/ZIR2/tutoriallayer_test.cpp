// The controls tutorial run over the program's sample main menu with the
// program's layers and message boxes, frame by frame: the boxes and their
// buttons, skipping (the skip button, the back key on any box), completing
// with the seconds spent, the menu screen that comes back, a rotation in
// the middle of a run, the background's cross-fade, where the dummies go,
// and the layer's answers to Activate while it stops or runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Game/TOVGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "support/callrecord.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "TOV_GUI/TutorialProcess.h"
#include "TOV_GUI/gui_skin.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/space.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenservices.h"
#include "support/logcapture.h"
#include "table_hud_layout.h"
#include "user_profile.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using Handler = cTutorialLayerHandler;
constexpr float kTutorialFrame = 1.0f / 60.0f;

std::string GuiSource(const std::string& name)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's GUI with its layers and the sample main menu, plus a screen
// "CollectionScreen" for the runs that start without a current screen.
zzgui::GuiPackages& TutorialPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            if (entry.path().extension() == ".cfg")
                p->config[entry.path().filename().string()] = GuiSource("configs/" + entry.path().filename().string());
        p->config["layers.cfg"] = GuiSource("layers.cfg");
        p->config["tutorial_menu.cfg"] =
            p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"] +
            "\nScreens.CollectionScreen = { Handler = cDelayedActivationScreen Movie = main_menu_screen.cfg "
            "MovieP = main_menu_screen.cfg }\n"
            // Tutorials whose content lacks the nodes, the planes and the
            // movies.
            "BareTutorial = { Class = cTutorialLayer Priority = 86 SupportOrientationChange = 0 "
            "BackgroundMovie = main_menu_screen.cfg }\n"
            "EmptyTutorial = { Class = cTutorialLayer Priority = 87 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

std::string TutorialAscii(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += char(text.units()[i]);
    return out;
}

// Counts the events of one class and keeps the last one's copy.
template<class E>
struct Heard {
    Heard() { E::s_ClassRTI.GetEvent().RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this)); }
    ~Heard() { E::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;
    void On(cObjectPtr object)
    {
        ++count;
        last = *static_cast<E*>(object.m_Object);
    }
    int count = 0;
    E last;
};

class TutorialLayerTest : public zzgui::MsgBoxLayerTestBase {
protected:
    void SetUp() override { StartMenu(320, 240); }
    void StartMenu(int width, int height)
    {
        Start(TutorialPackages(), "tutorial_menu.cfg", width, height);
        guiSkinInitialize();
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Screens, nullptr);
        m_Tutorial = dynamic_cast<cTutorialLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Tutorial")).get());
        ASSERT_NE(m_Tutorial, nullptr);
        m_Screens->Activate(Qv::PureString("Main"), 0);
        ASSERT_TRUE(UntilScreen("Main"));
    }
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        gGUISkinHandler.Shutdown();
        m_Driver.reset();
    }

    // One frame; the frames in which the running layer steps are counted.
    void Step()
    {
        if (m_Tutorial && m_Tutorial->GetState() == cTutorialLayer::StateRunning)
            ++m_RunningFrames;
        m_Driver->frame();
    }
    bool UntilScreen(const char* name)
    {
        for (int i = 0; i < 240; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            Step();
        }
        return false;
    }
    bool UntilIdle()
    {
        for (int i = 0; i < 240 && m_Tutorial->IsActive(); ++i)
            Step();
        return !m_Tutorial->IsActive();
    }
    // Frames until the message-box layer shows the tutorial's current box.
    cGUIDefaultMsgBoxInstance* UntilBox()
    {
        for (int i = 0; i < 240; ++i) {
            cGUIMsgBoxProcess* box = m_Tutorial->GetHandler().m_MsgBox.Get();
            if (box && m_Layer->GetState() == cGUIMsgBoxLayerBase::StateShown &&
                m_Layer->GetShownInstance() == box->GetInstance())
                return box->GetInstance();
            Step();
        }
        ADD_FAILURE() << "no tutorial box";
        return nullptr;
    }
    std::string BoxText()
    {
        cGUIDefaultMsgBoxInstance* box = UntilBox();
        return box ? TutorialAscii(box->m_Text) : std::string();
    }
    std::vector<std::string> BoxButtons()
    {
        std::vector<std::string> labels;
        if (cGUIDefaultMsgBoxInstance* box = UntilBox())
            for (int i = 0; i < box->m_ButtonCount; ++i)
                labels.push_back(std::string(box->m_Buttons[i].label.chars(), size_t(box->m_Buttons[i].label.length())));
        return labels;
    }
    // The box's first button, as the player's confirm key chooses it.
    void Continue()
    {
        ASSERT_NE(UntilBox(), nullptr);
        EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
    }
    void Open()
    {
        m_Tutorial->Activate(Qv::PureString("Button"));
        ASSERT_NE(UntilBox(), nullptr);
    }
    // Opens the tutorial and answers boxes until the one of the step shows.
    void OpenAt(int step)
    {
        Open();
        for (int i = 0; i < step; ++i)
            Continue();
        EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_" + std::to_string(step + 1));
    }
    std::string CurrentScreen() const
    {
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        return current ? std::string(current->GetName().chars(), size_t(current->GetName().length())) : "";
    }
    static Qv::Point3_float Translation(const cGUIQVMovieNodeOwner& node)
    {
        auto* space = static_cast<Qv::Fp::Transformable*>(node.AsSpace());
        const Qv::Matrix_float& m = space->getMatrix();
        return Qv::Point3_float(m.m[12], m.m[13], m.m[14]);
    }

    cTOVScreenLayer* m_Screens = nullptr;
    cTutorialLayer* m_Tutorial = nullptr;
    Heard<cZoruzozOnEnterScreenWithParamEvent> m_Entered;
    Heard<cTutorialSkippedEvent> m_SkippedEvents;
    Heard<cTutorialEndEvent> m_Ended;
    int m_RunningFrames = 0;
};

TEST_F(TutorialLayerTest, TheFirstBoxOffersSkipOnlyWhenTheServerSaysSo)
{
    struct Case {
        bool skip;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {false, {"TUTORIAL_BUTTON_GOTIT"}},
        {true, {"TUTORIAL_BUTTON_GOTIT", "TUTORIAL_BUTTON_SKIP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), c.skip);
        Open();
        EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_1");
        EXPECT_EQ(BoxButtons(), c.buttons);
        // The menu screen has made room and the run is going.
        EXPECT_EQ(m_Screens->GetCurrentScreen(), nullptr);
        EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateRunning);
        m_Tutorial->Deactivate();
        ASSERT_TRUE(UntilIdle());
        ASSERT_TRUE(UntilScreen("Main"));
    }
    // One entry event per run, with the layer's name and the activation name.
    EXPECT_EQ(m_Entered.count, 2);
    EXPECT_EQ(std::string(m_Entered.last.m_ScreenName.chars(), size_t(m_Entered.last.m_ScreenName.length())),
              "Tutorial");
    EXPECT_EQ(std::string(m_Entered.last.m_Param.chars(), size_t(m_Entered.last.m_Param.length())), "Button");
}

TEST_F(TutorialLayerTest, TheSkipButtonEndsTheRunWithinTwoFramesAndBringsTheScreenBack)
{
    zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), true);
    Open();
    ASSERT_EQ(BoxButtons().size(), 2u);
    Tap(ButtonPoint(1));
    int frames = 0;
    for (; frames < 60 && m_SkippedEvents.count == 0; ++frames)
        m_Driver->frame();
    ASSERT_EQ(m_SkippedEvents.count, 1);
    int after = 0;
    for (; after < 10 && m_Tutorial->IsActive(); ++after)
        m_Driver->frame();
    EXPECT_LE(after, 2);
    EXPECT_FALSE(m_Tutorial->IsActive());
    EXPECT_TRUE(UntilScreen("Main"));
    EXPECT_EQ(m_SkippedEvents.count, 1);
    EXPECT_EQ(m_Ended.count, 0);
}

// The back key closes any box with the result 8, the last one included;
// that is a skip, never a completion.
TEST_F(TutorialLayerTest, TheBackKeyOnAnyBoxSkips)
{
    struct Case {
        int step;
        Qv::u32 code;
    };
    const Case cases[] = {{0, GUI::GUI_BUTTON_12}, {3, GUI::GUI_BUTTON_BACK}, {7, GUI::GUI_BUTTON_12}};
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        OpenAt(c.step);
        EXPECT_TRUE(m_Driver->sendButton(c.code));
        ASSERT_TRUE(UntilIdle());
        ++runs;
        EXPECT_EQ(m_SkippedEvents.count, runs);
        EXPECT_EQ(m_Ended.count, 0);
        EXPECT_TRUE(UntilScreen("Main"));
        EXPECT_TRUE(m_Tutorial->GetHandler().m_Skipped);
    }
}

TEST_F(TutorialLayerTest, PlayOnTheLastBoxCompletesWithTheSecondsSpentRunning)
{
    zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), false);
    m_Tutorial->Activate(Qv::PureString("Button"));
    m_RunningFrames = 0;
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i) {
        texts.push_back(BoxText());
        if (i == 7) {
            EXPECT_EQ(BoxButtons(), std::vector<std::string>{"TUTORIAL_BUTTON_PLAY"});
        } else {
            EXPECT_EQ(BoxButtons(), std::vector<std::string>{"TUTORIAL_BUTTON_GOTIT"});
        }
        Continue();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(texts[size_t(i)], "TUTORIAL_DESC_01_" + std::to_string(i + 1));
    }
    for (int i = 0; i < 240 && m_Ended.count == 0; ++i)
        Step();
    ASSERT_EQ(m_Ended.count, 1);
    EXPECT_EQ(m_SkippedEvents.count, 0);
    // Every frame in which the layer ran, up to and with the completing one.
    EXPECT_NEAR(m_Ended.last.m_Elapsed, float(m_RunningFrames) * kTutorialFrame, 1e-3f) << m_RunningFrames;
    EXPECT_GT(m_RunningFrames, 8);
    // The next running frame ends the walk-through, the one after that
    // leaves the layer idle.
    EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateStopping);
    Step();
    EXPECT_FALSE(m_Tutorial->IsActive());
    EXPECT_TRUE(UntilScreen("Main"));
}

TEST_F(TutorialLayerTest, WithoutACurrentScreenTheCollectionScreenComesBack)
{
    m_Screens->Deactivate(0);
    for (int i = 0; i < 240 && m_Screens->IsActive(); ++i)
        m_Driver->frame();
    ASSERT_FALSE(m_Screens->IsActive());
    Open();
    EXPECT_TRUE(m_Tutorial->GetHandler().m_ReturnScreen.isEmpty());
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_12));
    ASSERT_TRUE(UntilIdle());
    EXPECT_TRUE(UntilScreen("CollectionScreen")) << CurrentScreen();
}

TEST_F(TutorialLayerTest, ARotationShowsTheSameBoxAgainWithThePortraitPictures)
{
    OpenAt(4);
    ASSERT_EQ(m_Entered.count, 1);
    ASSERT_EQ(m_Tutorial->m_BackgroundMovie.get(), m_Tutorial->m_LandscapeMovie.get());
    PlatformLib::PPtr<cGUIMsgBoxProcess> before = m_Tutorial->GetHandler().m_MsgBox;
    m_Driver->setOrientation(1);
    // The box goes, and a new one with the same text comes.
    cGUIDefaultMsgBoxInstance* box = nullptr;
    for (int i = 0; i < 600; ++i) {
        m_Driver->frame();
        cGUIMsgBoxProcess* now = m_Tutorial->GetHandler().m_MsgBox.Get();
        if (now && now != before.Get() && m_Tutorial->GetState() == cTutorialLayer::StateRunning) {
            box = UntilBox();
            break;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(before->IsEnded()) << "the old box was closed";
    EXPECT_EQ(TutorialAscii(box->m_Text), "TUTORIAL_DESC_01_5");
    EXPECT_EQ(m_Tutorial->GetOrientation(), 1);
    EXPECT_EQ(m_Tutorial->m_BackgroundMovie.get(), m_Tutorial->m_PortraitMovie.get());
    EXPECT_EQ(m_Entered.count, 1) << "no second entry event";
    EXPECT_LT(m_Tutorial->GetHandler().m_Elapsed, 2.0f) << "the time started again";
    cTextureBlender& blender = m_Tutorial->GetHandler().m_Blender;
    ASSERT_NE(blender.m_TextureA.GetTexture(), nullptr);
    auto name = [](cGUIQVTexture& t) {
        const Qv::PureString n = t.GetTexture() ? t.GetTexture()->getName() : Qv::PureString("");
        return std::string(n.chars(), size_t(n.length()));
    };
    EXPECT_TRUE(name(blender.m_TextureA).ends_with("gui.qvp|tutorial_p.qvt")) << name(blender.m_TextureA);
    EXPECT_TRUE(name(blender.m_TextureB).ends_with("gui.qvp|tutorial_plunger_p.qvt")) << name(blender.m_TextureB);
    // The run goes on from there.
    Continue();
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_6");
    m_Tutorial->Deactivate();
    EXPECT_TRUE(UntilIdle());
    m_Driver->setOrientation(0);
    m_Driver->frames(30);
}

// The plunger box fades to the plunger picture in 20 frames, the flipper box
// fades back in 20; a run left half-way begins the next one at that factor.
TEST_F(TutorialLayerTest, TheBackgroundCrossFadesInTwentyFramesEachWay)
{
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    // The blender's updates from the frame in which the step ran until the
    // factor reaches the target.
    auto fadeUpdates = [&](float speed, float target) {
        for (int i = 0; i < 240 && h.m_Blender.m_Speed != speed; ++i)
            Step();
        int updates = 1;
        for (; updates < 100 && h.m_Blender.m_Factor != target; ++updates)
            Step();
        return updates;
    };
    Open();
    ASSERT_EQ(h.m_Blender.m_Factor, 1.0f);
    Continue();
    EXPECT_EQ(fadeUpdates(-1.0f, 0.0f), 20);
    ASSERT_NE(h.m_Blender.m_Material, nullptr) << "the sample background has its blend material";
    Qv::EffectMaterial& material = *h.m_Blender.m_Material;
    EXPECT_EQ(material.m_parameters[cTextureBlender::TextureAParameter].texture(), h.m_Blender.m_TextureA.GetTexture());
    EXPECT_EQ(material.m_parameters[cTextureBlender::TextureA2Parameter].texture(),
              h.m_Blender.m_TextureA.GetTexture());
    EXPECT_EQ(material.m_parameters[cTextureBlender::TextureBParameter].texture(), h.m_Blender.m_TextureB.GetTexture());
    EXPECT_EQ(material.m_parameters[cTextureBlender::FactorParameter].floatAt(0), 0.0f);
    EXPECT_EQ(material.m_parameters[cTextureBlender::FactorParameter + 1].floatAt(0), 1.0f);
    EXPECT_EQ(material.m_parameters[cTextureBlender::FactorParameter + 2].floatAt(0), 0.0f);
    ASSERT_EQ(BoxText(), "TUTORIAL_DESC_01_2");
    Continue();
    EXPECT_EQ(fadeUpdates(1.0f, 1.0f), 20);
    EXPECT_EQ(material.m_parameters[cTextureBlender::FactorParameter].floatAt(0), 1.0f);
    EXPECT_EQ(material.m_parameters[cTextureBlender::FactorParameter + 1].floatAt(0), 0.0f);
    ASSERT_EQ(BoxText(), "TUTORIAL_DESC_01_3");

    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_12));
    ASSERT_TRUE(UntilIdle());
    ASSERT_TRUE(UntilScreen("Main"));

    // A run left a few frames into the plunger step.
    Open();
    Continue();
    for (int i = 0; i < 240 && h.m_Blender.m_Speed != -1.0f; ++i)
        Step();
    for (int i = 0; i < 5; ++i)
        Step();
    const float left = h.m_Blender.m_Factor;
    ASSERT_GT(left, 0.0f);
    ASSERT_LT(left, 1.0f);
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(h.m_Blender.m_Factor, left) << "kept between runs";
    ASSERT_TRUE(UntilScreen("Main"));
    m_Tutorial->Activate(Qv::PureString("Button"));
    for (int i = 0; i < 240 && m_Tutorial->GetState() != cTutorialLayer::StateRunning; ++i)
        m_Driver->frame();
    EXPECT_EQ(h.m_Blender.m_Factor, left) << "the new run starts where the last stopped";
    m_Driver->frame();
    EXPECT_NEAR(h.m_Blender.m_Factor, left + cTextureBlender::Step, 1e-5f) << "and fades back to 1";
}

TEST_F(TutorialLayerTest, ActivateWhileStoppingGoesOnAndWhileRunningDoesNothing)
{
    Open();
    Continue();
    ASSERT_EQ(BoxText(), "TUTORIAL_DESC_01_2");
    cGUIMsgBoxProcess* box = m_Tutorial->GetHandler().m_MsgBox.Get();
    m_Tutorial->Activate(Qv::PureString("Button"));
    EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateRunning);
    m_Tutorial->Deactivate();
    EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateStopping);
    m_Tutorial->Activate(Qv::PureString("Button"));
    EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateStarted);
    m_Driver->frames(3);
    EXPECT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateRunning);
    EXPECT_EQ(m_Tutorial->GetHandler().m_MsgBox.Get(), box) << "the same run, the same box";
    EXPECT_EQ(m_Entered.count, 1);
    Continue();
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_3");
}

// A run ended from outside takes its box with it and brings the screen back.
TEST_F(TutorialLayerTest, EndingFromOutsideClosesTheBox)
{
    OpenAt(2);
    PlatformLib::PPtr<cGUIMsgBoxProcess> box = m_Tutorial->GetHandler().m_MsgBox;
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
    for (int i = 0; i < 120 && !box->IsEnded(); ++i)
        m_Driver->frame();
    EXPECT_TRUE(box->IsEnded());
    EXPECT_TRUE(UntilScreen("Main"));
    EXPECT_EQ(m_SkippedEvents.count, 0);
    EXPECT_EQ(m_Ended.count, 0);
}

// The offer before a first game opens this layer and starts the game only
// once the walk-through has ended and the layer is idle again.
TEST_F(TutorialLayerTest, TheOfferBeforeAGameWaitsForTheWalkThrough)
{
    zzgui::ServerParameter<bool> enabled(Parameters::ParameterTutorialEnabled(), true);
    zzgui::ServerParameter<bool> forced(Parameters::ParameterTutorialPopUp(), true);
    Qv::u8& offered = userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone];
    const Qv::u8 savedOffered = offered;
    offered = 0;
    auto started = [] {
        int n = 0;
        for (const Qv::String& call : zztest::recordedCalls())
            if (Qv::PureString(call).firstIndexOf(Qv::PureString("cMEKStartGameBaseProcess::Create")) == 0)
                ++n;
        return n;
    };
    zztest::clearRecordedCalls();
    cMenuScreen screen;
    screen.StartGame(0);
    ASSERT_NE(UntilBox(), nullptr) << "the offer opened the walk-through";
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_1");
    EXPECT_EQ(std::string(m_Entered.last.m_Param.chars(), size_t(m_Entered.last.m_Param.length())), "Button");
    Continue();
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_2");
    EXPECT_EQ(started(), 0) << "no game while the tutorial shows";
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_12));
    int frames = 0;
    for (; frames < 60 && started() == 0; ++frames) {
        EXPECT_TRUE(m_Tutorial->IsActive() || m_Tutorial->GetState() == cTutorialLayer::StateIdle);
        Step();
    }
    EXPECT_EQ(started(), 1);
    EXPECT_FALSE(m_Tutorial->IsActive());
    EXPECT_EQ(offered, 1);
    offered = savedOffered;
}

// Content without the listed nodes, without the blend material or without
// any movie leaves those parts inert; the walk-through itself goes through.
TEST_F(TutorialLayerTest, ContentWithoutNodesOrMoviesStillWalksThrough)
{
    zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), false);
    cTutorialLayer* const sample = m_Tutorial;
    for (const char* name : {"BareTutorial", "EmptyTutorial"}) {
        SCOPED_TRACE(name);
        m_Tutorial = dynamic_cast<cTutorialLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
        ASSERT_NE(m_Tutorial, nullptr);
        const int ended = m_Ended.count;
        Open();
        EXPECT_EQ(m_Tutorial->GetHandler().m_Blender.m_Material, nullptr);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_" + std::to_string(i + 1));
            Continue();
        }
        ASSERT_TRUE(UntilIdle());
        EXPECT_EQ(m_Ended.count, ended + 1);
        EXPECT_TRUE(UntilScreen("Main"));
    }
    m_Tutorial = sample;
}

TEST_F(TutorialLayerTest, APictureNoLoaderTakesLeavesTheHandleEmpty)
{
    cGUIQVTexture texture;
    {
        zztest::LogCapture log(GUI::log_gui);
        cTextureBlender::LoadTextureTo(texture, Qv::String("tutorial_screen.qvm"));
        EXPECT_EQ(log.countContaining("tutorial_screen.qvm"), 1) << testing::PrintToString(log.lines);
    }
    EXPECT_EQ(texture.GetTexture(), nullptr);
    // A picture is loaded once and shared by name.
    cGUIQVTexture first;
    cGUIQVTexture second;
    cTextureBlender::LoadTextureTo(first, Qv::String("tutorial.qvt"));
    cTextureBlender::LoadTextureTo(second, Qv::String("tutorial.qvt"));
    ASSERT_NE(first.GetTexture(), nullptr);
    EXPECT_EQ(first.GetTexture(), second.GetTexture());
    // The blender writes no picture it does not have: the plane keeps its own.
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    Open();
    ASSERT_NE(h.m_Blender.m_Material, nullptr);
    h.m_Blender.m_TextureB.Destroy();
    h.m_Blender.m_Material->setParameterValue(cTextureBlender::TextureBParameter, first.GetTexture());
    Step();
    EXPECT_EQ(h.m_Blender.m_Material->m_parameters[cTextureBlender::TextureBParameter].texture(), first.GetTexture());
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
}

// The marks: the wanted one comes in once the one on screen has gone out; a
// change during "in" waits for the loop.
TEST_F(TutorialLayerTest, TheMarksComeInAfterTheOldOneHasGone)
{
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    Open(); // the movie is shown: its animations are bound
    cGameGUIQVAnim* plunger = h.m_Nodes[Handler::NodePlungerAnim].AsAnim();
    cGameGUIQVAnim* flippers = h.m_Nodes[Handler::NodeFlippersAnim].AsAnim();
    ASSERT_NE(plunger, nullptr);
    ASSERT_NE(flippers, nullptr);
    ASSERT_NE(plunger->m_Animation, nullptr);
    auto clip = [](cGameGUIQVAnim* anim, const char* name) {
        return int(anim->m_Animation->findClipIndexByName(Qv::PureString(name)));
    };
    cAnimationChanger changer;
    changer.m_Next = plunger;
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateEntering);
    EXPECT_EQ(changer.m_Current, plunger);
    EXPECT_EQ(plunger->m_Clip, clip(plunger, "in"));
    EXPECT_TRUE(plunger->m_Playing);
    EXPECT_FALSE(plunger->m_Loop);
    // Wanted elsewhere during "in": nothing until "in" has played.
    changer.m_Next = flippers;
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateEntering);
    plunger->m_Playing = false;
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateResting);
    EXPECT_EQ(plunger->m_Clip, clip(plunger, "loop"));
    EXPECT_TRUE(plunger->m_Loop);
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateLeaving);
    EXPECT_EQ(plunger->m_Clip, clip(plunger, "out"));
    EXPECT_FALSE(plunger->m_Loop);
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateLeaving) << "out still plays";
    plunger->m_Playing = false;
    changer.Update();
    EXPECT_EQ(changer.m_Current, flippers);
    EXPECT_EQ(flippers->m_Clip, clip(flippers, "in"));
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateEntering);
    // None wanted: out, then rest with nothing on screen.
    changer.m_Next = nullptr;
    flippers->m_Playing = false;
    changer.Update();
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateLeaving);
    flippers->m_Playing = false;
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateResting);
    EXPECT_EQ(changer.m_Current, nullptr);
    // An animation without the clips never plays and never holds the changer.
    cGameGUIQVAnim bare;
    changer.m_Next = &bare;
    changer.Update();
    EXPECT_FALSE(bare.m_Playing);
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::StateResting);
    EXPECT_EQ(changer.m_Current, &bare);
    plunger->m_Playing = false;
    flippers->m_Playing = false;
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
}

// The GUI root's orientation protocol, state by state: a running layer asks
// for the rotation and restarts with the box of its step; one waiting to
// start or stopping keeps its state; a forced readiness drops the box, and a
// stopping layer simply ends.
TEST_F(TutorialLayerTest, TheOrientationProtocolStateByState)
{
    using L = cTutorialLayer;
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    OpenAt(2);
    PlatformLib::PPtr<cGUIMsgBoxProcess> box = h.m_MsgBox;
    m_Tutorial->PrepareForOrientationChange();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateRotationRequested);
    EXPECT_FALSE(m_Tutorial->IsReadyForOrientationChange());
    m_Tutorial->Process(kTutorialFrame);
    EXPECT_EQ(m_Tutorial->GetState(), L::StateWaiting) << "restarts at once";
    EXPECT_TRUE(m_Tutorial->IsReadyForOrientationChange());
    EXPECT_EQ(h.m_Step, 2) << "the step that was showing";
    EXPECT_EQ(h.m_MsgBox.Get(), nullptr);
    // Waiting to start: the protocol leaves it waiting.
    m_Tutorial->PrepareForOrientationChange();
    m_Tutorial->BeReadyForOrientationChangeNow();
    m_Tutorial->ChangeOrientation(0);
    EXPECT_EQ(m_Tutorial->GetState(), L::StateWaiting);
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_3") << "the same box again";
    EXPECT_TRUE(box->IsEnded()) << "the old box was closed";
    EXPECT_EQ(m_Entered.count, 1);

    // Forced while running: the box goes, the layer idles for the rotation
    // and restarts on ChangeOrientation with the same step.
    box = h.m_MsgBox;
    m_Tutorial->BeReadyForOrientationChangeNow();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateRotationReady);
    EXPECT_TRUE(m_Tutorial->IsReadyForOrientationChange());
    EXPECT_TRUE(m_Tutorial->IsActive());
    m_Tutorial->ChangeOrientation(0);
    EXPECT_EQ(m_Tutorial->GetState(), L::StateWaiting);
    EXPECT_EQ(BoxText(), "TUTORIAL_DESC_01_3");
    EXPECT_NE(h.m_MsgBox.Get(), box.Get());

    // Stopping: a request keeps it stopping, a forced readiness ends it.
    m_Tutorial->Deactivate();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateStopping);
    m_Tutorial->PrepareForOrientationChange();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateStopping);
    m_Tutorial->BeReadyForOrientationChangeNow();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateIdle);
    EXPECT_TRUE(UntilScreen("Main"));
    EXPECT_EQ(m_SkippedEvents.count, 0);
    EXPECT_EQ(m_Ended.count, 0);

    // Idle for a rotation, then ended: at once.
    Open();
    m_Tutorial->BeReadyForOrientationChangeNow();
    ASSERT_EQ(m_Tutorial->GetState(), L::StateRotationReady);
    m_Tutorial->Deactivate();
    EXPECT_EQ(m_Tutorial->GetState(), L::StateIdle);
    EXPECT_TRUE(UntilScreen("Main"));
}

// The layer takes every button while it is up, and every touch and gesture
// outside its running state (claimed, so nothing below reacts).
TEST_F(TutorialLayerTest, TheLayerTakesTheInputWhileItIsUp)
{
    auto answers = [&](bool& button, bool& touch, bool& claimed) {
        GUI::sButtonEventData press;
        press.m_Button = GUI::GUI_BUTTON_CONFIRM;
        button = m_Tutorial->OnButtonEvent(press);
        GUI::sTouchEventData finger;
        touch = m_Tutorial->OnTouchEvent(finger);
        GUI::sGestureData gesture;
        m_Tutorial->OnGestureEvent(gesture);
        claimed = (gesture.m_Flags & GUI::sGestureData::FlagClaimed) != 0;
    };
    bool button = false;
    bool touch = false;
    bool claimed = false;
    m_Tutorial->Activate(Qv::PureString("Button"));
    ASSERT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateWaiting);
    answers(button, touch, claimed);
    EXPECT_TRUE(button);
    EXPECT_TRUE(touch);
    EXPECT_TRUE(claimed);
    ASSERT_NE(UntilBox(), nullptr);
    ASSERT_EQ(m_Tutorial->GetState(), cTutorialLayer::StateRunning);
    answers(button, touch, claimed);
    EXPECT_TRUE(button);
    EXPECT_FALSE(touch) << "nothing of the tutorial takes touches";
    EXPECT_FALSE(claimed);
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
}

// With the perspective camera of the sample movie the dummies land on the
// display's corners and edges; the launch, camera and pause dummies where
// the player's HUD layout puts those buttons.
TEST_F(TutorialLayerTest, TheDummiesLandOnTheControls)
{
    Open();
    m_Driver->frame();
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    const Qv::Fp::Camera* camera = m_Tutorial->GetCamera();
    ASSERT_NE(dynamic_cast<const Qv::Fp::PerspectiveCamera*>(camera), nullptr);
    struct Case {
        Handler::eNode node;
        int x;
        int y;
    };
    TableHudLayout layout;
    layout.set(Qv::u16(userProfile.tableHudLayout()));
    TableHudLayoutData data{};
    layout.get(data, TableRenderTarget_Screen, true, false, false, false, 1, 15, false, 0, true);
    const int w = m_Driver->width();
    const int hh = m_Driver->height();
    const Case cases[] = {
        {Handler::NodeDummyPlunger, w, hh},
        {Handler::NodeDummyLeftFlipper, 0, hh},
        {Handler::NodeDummyRightNudge, w, 0},
        {Handler::NodeDummyCenterNudge, w / 2, 0},
        {Handler::NodeDummyCamera, data.words[TableHudLayoutData::CameraIconX],
         data.words[TableHudLayoutData::CameraIconY]},
        {Handler::NodeDummyPause, data.words[TableHudLayoutData::PauseIconX],
         data.words[TableHudLayoutData::PauseIconY]},
        {Handler::NodeDummyLaunch, data.words[TableHudLayoutData::LaunchButtonX],
         data.words[TableHudLayoutData::LaunchButtonY]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Handler::NodePaths[c.node]);
        const Qv::Point3_float world = h.m_Nodes[c.node].AsSpace()->getWorldMatrix().getTranslation();
        int x = 0;
        int y = 0;
        m_Driver->pixelOf(*camera, world, x, y);
        EXPECT_NEAR(x, c.x, 2);
        EXPECT_NEAR(y, c.y, 2);
    }
    // The dot-matrix dummy takes the layout's pixels unscaled.
    const float s = Handler::PlacementScale(camera, w);
    ASSERT_GT(s, 1.0f);
    const Qv::Point3_float dmd = Translation(h.m_Nodes[Handler::NodeDummyDotMatrix]);
    const int ws = int(s * float(w));
    const int hs = int(s * float(hh));
    EXPECT_NEAR(dmd.y, float(hs) / 200.0f - float(data.words[TableHudLayoutData::DotMatrixY]) / 100.0f, 1e-4f);
    EXPECT_NEAR(dmd.z, float(ws) / 200.0f - float(data.words[TableHudLayoutData::DotMatrixX]) / 100.0f, 1e-4f);
    // The background keeps its depth.
    EXPECT_FLOAT_EQ(Translation(h.m_Nodes[Handler::NodeBG]).x, -1.0f);
}

// An orthographic view of 1024 x 768 puts the plunger dummy at the
// bottom-right corner and the centre nudge dummy at the top centre; in
// portrait the launch dummy sits at half the width and 0.84 of the height,
// whatever the HUD layout says.
class TutorialPlacementTest : public TutorialLayerTest {
protected:
    void SetUp() override { StartMenu(1024, 768); }
};

TEST_F(TutorialPlacementTest, AnOrthographicViewPlacesByPixels)
{
    Open();
    Qv::Fp::OrthoCamera ortho;
    EXPECT_EQ(Handler::PlacementScale(&ortho, 1024), 1.0f);
    m_Tutorial->m_Camera = &ortho;
    m_Driver->frame();
    cTutorialLayerHandler& h = m_Tutorial->GetHandler();
    const Qv::Point3_float plunger = Translation(h.m_Nodes[Handler::NodeDummyPlunger]);
    EXPECT_FLOAT_EQ(plunger.x, 0.0f);
    EXPECT_FLOAT_EQ(plunger.y, -3.84f);
    EXPECT_FLOAT_EQ(plunger.z, -5.12f);
    const Qv::Point3_float centre = Translation(h.m_Nodes[Handler::NodeDummyCenterNudge]);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 3.84f);
    EXPECT_FLOAT_EQ(centre.z, 0.0f);
    // The rows turn the dummy's xz plane into the screen.
    const Qv::Matrix_float& m = static_cast<Qv::Fp::Transformable*>(h.m_Nodes[Handler::NodeDummyPlunger].AsSpace())->getMatrix();
    const float rows[12] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.m[i], rows[i]) << i;
    }
    m_Tutorial->m_Camera = nullptr;
    m_Tutorial->Deactivate();
    ASSERT_TRUE(UntilIdle());
}

TEST_F(TutorialPlacementTest, InPortraitTheLaunchDummyIgnoresTheLayout)
{
    m_Driver->setOrientation(1);
    m_Driver->frames(30);
    Qv::Fp::OrthoCamera ortho;
    const int savedLayout = userProfile.tableHudLayout();
    for (int word : {int(TableHudLayout::defaultWord), 0x6014, 0x6003}) {
        SCOPED_TRACE(word);
        userProfile.setTableHudLayout(word);
        Open();
        ASSERT_EQ(m_Tutorial->GetOrientation(), 1);
        m_Tutorial->m_Camera = &ortho;
        m_Driver->frame();
        const int w = GUI::gGUI.GetParamHolder()->GetDisplayWidth();
        const int hh = GUI::gGUI.GetParamHolder()->GetDisplayHeight();
        const Qv::Point3_float launch = Translation(m_Tutorial->GetHandler().m_Nodes[Handler::NodeDummyLaunch]);
        EXPECT_NEAR(launch.y, float(hh) / 200.0f - float(int(float(hh) + float(hh) * -0.16f)) / 100.0f, 1e-5f);
        EXPECT_NEAR(launch.z, float(w) / 200.0f - float(w / 2) / 100.0f, 1e-5f);
        m_Tutorial->m_Camera = nullptr;
        m_Tutorial->Deactivate();
        ASSERT_TRUE(UntilIdle());
    }
    userProfile.setTableHudLayout(savedLayout);
    m_Driver->setOrientation(0);
}

} // namespace
