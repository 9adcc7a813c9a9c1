// The tutorial offer before a game started from a menu screen, over the fake
// message-box layer and a "Tutorial" layer: the game at once when the offer
// was answered before, no offer on a television device or with tutorials
// off, the tutorial opened without asking by default and the game after it
// has closed, the offer's yes and no, a tap beside the box, no tutorial
// layer or no message-box layer at all, and the forced profile save before
// every start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/GUI.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/TutorialProcess.h"
#include "applet.h"
#include "tovguiengine.h"
#include "support/eventcount.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

const char* const kLayers = R"(
Tutorial = { Class = cTutorialLayer Priority = 15 }
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";
const char* const kNoTutorial = R"(
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";
const char* const kNoBoxes = R"(
Tutorial = { Class = cTutorialLayer Priority = 15 }
)";

zzgui::GuiPackages& TutorialPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        p->config["tp_layers.cfg"] = kLayers;
        p->config["tp_bare.cfg"] = kNoTutorial;
        p->config["tp_noboxes.cfg"] = kNoBoxes;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The games started: the frame of each start, and whether a forced profile
// save had just been started before it.
std::vector<int> gStarts;
std::vector<bool> gSavedFirst;
int gFrame = 0;
bool RecordStart(int, int, bool, bool)
{
    gStarts.push_back(gFrame);
    gSavedFirst.push_back(gSaveProcess.Get() != nullptr);
    gSaveProcess = nullptr;
    return true;
}

Qv::u8& OfferedFlag() { return userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone]; }

class TutorialProcessTest : public ::testing::Test {
protected:
    void Start(const char* config, bool withBoxes = true)
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(TutorialPackages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString(config));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_EQ(m_Boxes != nullptr, withBoxes);
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
    }
    void SetUp() override
    {
        gStarts.clear();
        gSavedFirst.clear();
        gFrame = 0;
        OfferedFlag() = 0;
        gActiveTableID = 10;
        cMEKStartGameBaseProcess::SetStarter(&RecordStart);
    }
    void TearDown() override
    {
        if (m_Driver && m_Boxes)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        cMEKStartGameBaseProcess::SetStarter(nullptr);
        Parameters::ParameterTutorialEnabled().SetLocalValue(true);
        Parameters::ParameterTutorialPopUp().SetLocalValue(true);
        gApplet.SetTVDevice(false);
        OfferedFlag() = 0;
        gActiveTableID = -1;
    }

    cTutorialLayer* Tutorial() const
    {
        return dynamic_cast<cTutorialLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Tutorial")).get());
    }
    // The game start of the screen with the type; the frames count from it.
    void StartGame(int type)
    {
        gFrame = 0;
        gSaveProcess = nullptr;
        zztest::clearRecordedCalls();
        m_Skipped.count = 0;
        m_Screen.StartGame(type);
    }
    void Frame()
    {
        ++gFrame;
        m_Driver->frame();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until the fake layer shows a box; false after a second.
    bool UntilBox()
    {
        for (int i = 0; i < 60 && !m_Boxes->m_Shown; ++i)
            Frame();
        return m_Boxes->m_Shown;
    }
    static int Recorded(const char* call)
    {
        int n = 0;
        for (const Qv::String& recorded : zztest::recordedCalls())
            n += recorded == Qv::PureString(call) ? 1 : 0;
        return n;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
    // The tutorial-skipped events since the game start.
    zztest::EventCount<cTutorialSkippedEvent> m_Skipped;
    cMenuScreen m_Screen;
};

// Nothing to offer: the game starts on the second frame, without a box, and
// the profile is saved before it.
TEST_F(TutorialProcessTest, WithNothingToOfferTheGameStartsOnTheSecondFrame)
{
    Start("tp_layers.cfg");
    const struct {
        const char* what;
        Qv::u8 flag;
        bool enabled;
        bool tv;
        Qv::u8 flagAfter;
    } cases[] = {
        {"offered before", 1, true, false, 1},
        {"tutorials off", 0, false, false, 0},
        {"television", 0, true, true, 0},
    };
    for (const auto& c : cases) {
        gStarts.clear();
        gSavedFirst.clear();
        OfferedFlag() = c.flag;
        Parameters::ParameterTutorialEnabled().SetLocalValue(c.enabled);
        gApplet.SetTVDevice(c.tv);
        StartGame(2);
        Frame();
        EXPECT_TRUE(gStarts.empty()) << c.what;
        Frame();
        EXPECT_EQ(gStarts, std::vector<int>{2}) << c.what;
        EXPECT_EQ(Recorded("cMEKStartGameBaseProcess::Create 10 2 true false"), 1) << c.what;
        EXPECT_EQ(gSavedFirst, std::vector<bool>(gStarts.size(), true)) << c.what << ": saved, though nothing changed";
        EXPECT_EQ(OfferedFlag(), c.flagAfter) << c.what;
        EXPECT_FALSE(m_Boxes->m_Shown) << c.what;
        EXPECT_FALSE(Tutorial()->IsActive()) << c.what;
        Frames(3);
        EXPECT_EQ(gStarts.size(), 1u) << c.what << ": the process has finished";
    }
}

// By default the tutorial opens without asking; the game follows its close.
TEST_F(TutorialProcessTest, TheForcedTutorialOpensAndTheGameFollowsItsClose)
{
    Start("tp_layers.cfg");
    StartGame(0);
    Frame();
    ASSERT_TRUE(Tutorial()->IsActive());
    EXPECT_EQ(Tutorial()->GetHandler().m_Entered, 1) << "the walk-through has started";
    EXPECT_EQ(OfferedFlag(), 1);
    EXPECT_FALSE(m_Boxes->m_Shown);
    Frames(10);
    EXPECT_TRUE(gStarts.empty()) << "not while the tutorial shows";
    Tutorial()->Deactivate();
    Frames(2);
    EXPECT_EQ(gStarts, std::vector<int>{13});
    EXPECT_EQ(gSavedFirst, std::vector<bool>(gStarts.size(), true));
    EXPECT_EQ(m_Skipped.count, 0);
}

// The offer's two answers.
TEST_F(TutorialProcessTest, TheOfferAsksAndEachAnswerIsRemembered)
{
    Start("tp_layers.cfg");
    Parameters::ParameterTutorialPopUp().SetLocalValue(false);
    for (int answer : {1, 0}) {
        gStarts.clear();
        gSavedFirst.clear();
        OfferedFlag() = 0;
        StartGame(0);
        ASSERT_TRUE(UntilBox()) << answer;
        EXPECT_EQ(m_Boxes->m_Text, "FIRST_START_TUTORIAL") << answer;
        EXPECT_EQ(m_Boxes->m_Buttons, (std::vector<std::string>{"GUI_YES:0", "GUI_NO:1"})) << answer;
        EXPECT_EQ(OfferedFlag(), 0) << answer << ": not yet";
        Frames(5);
        EXPECT_TRUE(gStarts.empty()) << answer;
        m_Boxes->Answer(answer);
        // Until the box has called its button's handler.
        for (int i = 0; i < 30 && OfferedFlag() == 0; ++i)
            Frame();
        EXPECT_EQ(OfferedFlag(), 1) << answer;
        const int handled = gFrame;
        if (answer == 1) {
            // No: one skipped event, the game on the next frame.
            EXPECT_EQ(m_Skipped.count, 1);
            EXPECT_TRUE(gStarts.empty());
            Frames(3);
            EXPECT_EQ(gStarts, std::vector<int>{handled + 1});
            EXPECT_FALSE(Tutorial()->IsActive());
        } else {
            // Yes: the tutorial, then the game.
            EXPECT_TRUE(Tutorial()->IsActive());
            EXPECT_EQ(m_Skipped.count, 0);
            EXPECT_TRUE(gStarts.empty());
            Tutorial()->Deactivate();
            Frames(2);
            EXPECT_EQ(gStarts.size(), 1u);
        }
        EXPECT_EQ(gSavedFirst, std::vector<bool>(gStarts.size(), true)) << answer;
        Frames(cFakeMsgBoxLayer::HideFrames + 2);
    }
}

// A tap beside the box ends the offer: no game, and the next start asks
// again.
TEST_F(TutorialProcessTest, ATapBesideTheBoxEndsTheOfferWithoutAGame)
{
    Start("tp_layers.cfg");
    Parameters::ParameterTutorialPopUp().SetLocalValue(false);
    gFrame = 0;
    PlatformLib::PPtr<cTutorialProcess> process(new cTutorialProcess(&m_Screen));
    ASSERT_TRUE(UntilBox());
    m_Boxes->Answer(6);
    Frames(30);
    EXPECT_TRUE(gStarts.empty());
    EXPECT_EQ(OfferedFlag(), 0);
    EXPECT_EQ(m_Skipped.count, 0);
    EXPECT_FALSE(cGUIMsgBoxHandler::IsAnyActive());
    EXPECT_EQ(process->GetState(), PlatformLib::eProcessState::Finished) << "the process has ended";
    process = nullptr;
    // Asked again.
    StartGame(0);
    ASSERT_TRUE(UntilBox());
    m_Boxes->Answer(1);
    Frames(5);
    EXPECT_EQ(gStarts.size(), 1u);
}

// Without a tutorial layer the forced tutorial has nothing to wait for.
TEST_F(TutorialProcessTest, WithoutATutorialLayerTheGameStartsAtOnce)
{
    Start("tp_bare.cfg");
    StartGame(0);
    Frames(3);
    EXPECT_EQ(gStarts.size(), 1u);
    EXPECT_EQ(OfferedFlag(), 1);
    EXPECT_EQ(gSavedFirst, std::vector<bool>(gStarts.size(), true));
}

// Without a layer that shows message boxes the offer could never be
// answered: the game starts all the same, with one log line, and the next
// start may ask.
TEST_F(TutorialProcessTest, WithoutABoxLayerTheOfferIsSkippedAndTheGameStarts)
{
    Start("tp_noboxes.cfg", false);
    Parameters::ParameterTutorialPopUp().SetLocalValue(false);
    zztest::LogCapture log(GUI::log_gui);
    StartGame(0);
    Frames(3);
    EXPECT_EQ(gStarts, std::vector<int>{2});
    EXPECT_EQ(gSavedFirst, std::vector<bool>(gStarts.size(), true));
    EXPECT_EQ(OfferedFlag(), 0) << "not asked";
    EXPECT_FALSE(Tutorial()->IsActive());
    EXPECT_EQ(m_Skipped.count, 0);
    EXPECT_EQ(log.countContaining("no layer shows message boxes"), 1);
}

} // namespace
