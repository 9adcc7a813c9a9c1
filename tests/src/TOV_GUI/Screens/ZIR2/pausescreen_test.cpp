// The pause screens over a running table game: the menu buttons and their
// entry delays by game type, the shortcut row (a missing node, the feedback
// button outside the fixed screen's row, the platform's answers), the
// restart and operator-menu questions, resume and home, the buttons, the
// scripted screen's functions and the skin-only screen's tips.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Screens/ZIR2/SkinOnlyScreen.h"
#include "base/memoryinputstream.h"
#include "base/random.h"
#include "game_config.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/msgbox/msgboxfake.h"
#include "../screentestkit.h"

namespace {

// Stands in for the running table game. It registers itself on construction and removes itself on
// destruction, so a local object in a test is the running game until the test body ends, and no
// pointer to it is left for TearDown. Only one may exist at a time, because a second would take
// the place of the first.
class PauseTableGame : public cRunningTableGame {
public:
    PauseTableGame() { Set(this); }
    ~PauseTableGame() override { Set(nullptr); }
    // This and the other queries read public fields at the time of the call, so a test can change
    // the game's state between two steps without building the screens again.
    int GetRunningGameType() const override { return type; }
    bool HasActiveBooster() const override { return booster; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return inProgress; }
    bool HasTableGuideState() const override { return false; }
    int GetRunningTableID() const override { return 5; }
    // The three actions only note their names, which lets a test check that they were called and
    // in which order.
    void ResetRunningBoosters() override { calls.push_back("ResetBoosters"); }
    void RestartRunningGame() override { calls.push_back("Restart"); }
    void OpenRunningOperatorMenu() override { calls.push_back("OpenOperatorMenu"); }

    // By default the game is of type 0 with no booster and nothing in progress, the state in which
    // a restart asks no question.
    int type = 0;
    bool booster = false;
    bool inProgress = false;
    std::vector<std::string> calls;
};

using zzscreens::SourceConfig;

// The movie without the named node's block (a line "    Name = {" up to its
// closing "    }").
std::string Without(std::string movie, const std::string& name)
{
    // The search text includes the indentation, so the cut starts at the beginning of the node's
    // line. A name that is not found leaves the movie as it was.
    const size_t at = movie.find("    " + name + " = {");
    if (at == std::string::npos)
        return movie;
    // Blocks nested inside the node are indented further, so the first closing brace with exactly
    // four spaces before it is the node's own. It has to stand alone on its line.
    const size_t end = movie.find("\n    }\n", at);
    // 7 is the length of the closing text: a newline, four spaces, the brace and a newline. The
    // newline before the node is kept, so the next node still starts on its own line.
    movie.erase(at, end + 7 - at);
    return movie;
}

// Counts the recorded calls that begin with the given text, so "MetricSystem::" covers all calls
// recorded under that prefix, whatever follows it.
int Count(const char* call)
{
    int n = 0;
    for (const Qv::String& recorded : zztest::recordedCalls())
        if (std::string(recorded.chars(), size_t(recorded.length())).rfind(call, 0) == 0)
            ++n;
    return n;
}

// Most pause screens share one movie and differ only in their handler's settings, so differences
// in buttons come from GameType and not from the nodes. "Sparse" has a movie with two nodes cut
// out, "NoHelp" repeats two screens in a layer without a HelpScreen, and "Boxes" is the fake layer
// through which the tests read and answer questions.
const char* const kPauseMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } PauseMenu = 1
  BackgroundMovie = pause_menu_bg.cfg
  Type0 = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen GameType = 0 } }
  Type1 = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen GameType = 1 } }
  TypeSplit = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen GameType = -1 } }
  Type7 = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen GameType = 7 } }
  Sparse = { Movie = pause_sparse.cfg Handler = { Class = cPauseScreen GameType = 0 } }
  Portrait = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen UsePortraitLayout = 1 } }
  Scripted = { Movie = pause_screen.cfg Handler = { Class = cScriptedPauseScreen
    CustomInterface = cPauseMenuScreenInterface } }
  SkinOnly = { Movie = pause_skinonly.cfg Handler = { Class = cSkinOnlyScreen } }
  StatisticsScreen = { Movie = pause_skinonly.cfg Handler = { Class = cSkinOnlyScreen } }
  HelpScreen = { Movie = pause_skinonly.cfg Handler = { Class = cSkinOnlyScreen } }
}
NoHelp = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } PauseMenu = 1
  BackgroundMovie = pause_menu_bg.cfg
  Type0 = { Movie = pause_screen.cfg Handler = { Class = cPauseScreen GameType = 0 } }
  Scripted = { Movie = pause_screen.cfg Handler = { Class = cScriptedPauseScreen
    CustomInterface = cPauseMenuScreenInterface } }
}
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";

class PauseScreenTest : public ::testing::Test {
protected:
    // Built once and kept for the whole process; each test makes its own driver from it.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            for (const char* name : {"pause_screen.cfg", "pause_skinonly.cfg", "pause_menu_bg.cfg"})
                p->config[name] = SourceConfig(name);
            // Both cuts are made in the same source movie, so "Sparse" differs from "Type0" only
            // in the missing Trophy and OpMenu nodes.
            p->config["pause_sparse.cfg"] =
                Without(Without(SourceConfig("pause_screen.cfg"), "Trophy"), "OpMenu");
            p->config["pause_test_menu.cfg"] = kPauseMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // Not part of SetUp, because the screens take the platform's answers and the mail address when
    // they are built. A test that wants other answers sets them first and then calls this, and may
    // do so again after resetting the driver.
    void Start()
    {
        zztest::clearRecordedCalls();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("pause_test_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        // The boxes' channels work once a first box has been through them.
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("MBOK"), 0, 1, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
        Box();
        // Closes the first box again, so the next text a test reads belongs to its own question.
        Answer(0);
    }
    void SetUp() override
    {
        // These are global objects. They are set to known values before each test and reset again
        // in TearDown, so no test sees the answers chosen by another.
        sPauseMenuPlatform::Get() = sPauseMenuPlatform();
        gGameConfig.FeedbackMail = Qv::String(Qv::PureString("support@example.org"));
    }
    void TearDown() override
    {
        // A test that never called Start has no driver. Boxes still open are ended while the GUI
        // exists, so this must come before the reset.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        sPauseMenuPlatform::Get() = sPauseMenuPlatform();
        gGameConfig.FeedbackMail = Qv::String();
    }

    // Gives null when the layer has no such screen or when its handler is of another class. The
    // scripted and skin-only handlers have to be asked for with their own type.
    template<class T = cPauseScreen>
    T* Handler(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    // Runs frames until the named screen is both current and active, at most 120. The name has to
    // be checked as well, because the screen shown before can still be the current one in the
    // first frames.
    void Show(const char* name)
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        ASSERT_EQ(m_Layer->GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
    }
    // The shown box's text after a few frames ("" without one).
    std::string Box()
    {
        // Stops at the first frame with a box. When a test expects no question, all 120 frames
        // pass before the empty text is returned, so a box that opens late is still noticed.
        for (int i = 0; i < 120 && !m_Boxes->m_Shown; ++i)
            m_Driver->frame();
        return m_Boxes->m_Shown ? m_Boxes->m_Text : std::string();
    }
    // The index is the position of the button: in the two-button questions 0 agrees and 1
    // declines. The frames afterwards, at most 60, let the box close, so the next question is not
    // mistaken for this one.
    void Answer(int index)
    {
        m_Boxes->Answer(index);
        for (int i = 0; i < 60 && cGUIMsgBoxHandler::IsAnyActive(); ++i)
            m_Driver->frame();
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Plain pointers into the GUI that the driver runs; Start looks them up anew, and they must
    // not be used after the driver has been reset.
    cTOVScreenLayer* m_Layer = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

// A component's id with its entry delay in seconds, the form in which both menu buttons and
// shortcuts are compared.
struct Made {
    int id;
    float delay;
};

// Walks the ids upwards and skips those with no component or with one of another class. The result
// is therefore sorted by id and says nothing about the order of appearance, which only the delays
// show.
std::vector<Made> MenuButtons(cPauseScreen* screen)
{
    std::vector<Made> made;
    for (int id = 0; id <= cPauseScreen::StoreId; ++id)
        if (dynamic_cast<cMenuButtonComponent*>(screen->GetComponentGroup()->GetComponent(id)))
            made.push_back({id, screen->GetEntryDelay(id)});
    return made;
}

// Goes through the group by index, not by id, so the result keeps the group's own order; that is
// why 13 can stand before 12 in the expected lists.
std::vector<Made> Shortcuts(cPauseScreen* screen)
{
    std::vector<Made> made;
    GUI::cGUIComponentGroup* group = screen->GetComponentGroup();
    for (int i = 0; i < group->GetComponentCount(); ++i)
        if (auto* button = dynamic_cast<cButtonSetButton*>(group->GetComponentByIndex(i)))
            made.push_back({button->GetId(), button->GetActivationDelay()});
    return made;
}

// The sizes are compared with a fatal check because the loop indexes both lists. Delays are sums
// of float steps and so are compared with a small tolerance.
void ExpectMade(const std::vector<Made>& made, const std::vector<Made>& expected, const char* what)
{
    ASSERT_EQ(made.size(), expected.size()) << what;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].id, expected[i].id) << what << " #" << i;
        EXPECT_NEAR(made[i].delay, expected[i].delay, 1e-5f) << what << " id " << made[i].id;
    }
}

TEST_F(PauseScreenTest, MenuButtonsAndDelaysByGameType)
{
    Start();
    struct Case {
        const char* screen;
        std::vector<Made> buttons;
    };
    // Buttons enter 0.05 apart. For type 0, button 2 comes first at 0.05 and moves the others
    // back, so button 0 enters at 0.1. Type 1 has only buttons 0 and 3, and type -1 adds button 1
    // between them. Type 7 gets the same set as type 0.
    const Case cases[] = {
        {"Type1", {{0, 0.05f}, {3, 0.1f}}},
        {"TypeSplit", {{0, 0.05f}, {1, 0.1f}, {3, 0.15f}}},
        {"Type0", {{0, 0.1f}, {1, 0.15f}, {2, 0.05f}, {3, 0.2f}, {4, 0.25f}}},
        {"Type7", {{0, 0.1f}, {1, 0.15f}, {2, 0.05f}, {3, 0.2f}, {4, 0.25f}}},
        // Without the operator menu's node: no button 4.
        {"Sparse", {{0, 0.1f}, {1, 0.15f}, {2, 0.05f}, {3, 0.2f}}},
    };
    for (const Case& c : cases)
        ExpectMade(MenuButtons(Handler(c.screen)), c.buttons, c.screen);
    // Resume has the first focus.
    cPauseScreen* screen = Handler("Type0");
    auto* resume = dynamic_cast<cMenuButtonComponent*>(screen->GetComponentGroup()->GetComponent(cPauseScreen::ResumeId));
    ASSERT_NE(resume, nullptr);
    // Compares addresses: the layout's default node must be the one inside the resume button
    // itself.
    EXPECT_EQ(screen->GetNavigationLayout()->GetDefaultNode(), &resume->GetNavNode());
}

TEST_F(PauseScreenTest, ShortcutsComeInTurnAndAMissingOneMovesTheRestForward)
{
    Start();
    // The delay is 0.05 times the place in the row, so the seventh shortcut enters at 0.35.
    ExpectMade(Shortcuts(Handler("Type0")),
               {{8, 0.05f}, {9, 0.1f}, {10, 0.15f}, {11, 0.2f}, {13, 0.25f}, {12, 0.3f}, {14, 0.35f}}, "all");
    // With 10 missing, 11 takes the third place and enters at 0.15 instead of 0.2, and the last
    // one at 0.3. The gap is closed, not left as a pause.
    ExpectMade(Shortcuts(Handler("Sparse")), {{8, 0.05f}, {9, 0.1f}, {11, 0.15f}, {13, 0.2f}, {12, 0.25f}, {14, 0.3f}},
               "no trophy");
    // The fixed screen's row leaves the feedback button out; the scripted
    // screen's row takes every shortcut it made.
    EXPECT_EQ(Handler("Type0")->GetRow().m_Layout->GetObjectCount(), 6);
    auto* scripted = Handler<cScriptedPauseScreen>("Scripted");
    ASSERT_NE(scripted, nullptr);
    // The row object is compared by its count of placed items; the fixed screen made seven
    // shortcuts and places six.
    EXPECT_EQ(scripted->GetRow().m_Layout->GetObjectCount(), 5);
    // 0.25 is five steps of 0.05, the delay of the fifth place.
    EXPECT_NEAR(dynamic_cast<cButtonSetButton*>(scripted->GetComponentGroup()->GetComponent(cScriptedPauseScreen::DashBoardId))
                    ->GetActivationDelay(),
                0.25f, 1e-5f);
}

TEST_F(PauseScreenTest, ThePlatformsAnswersKeepTheFeedbackAndDashboardButtonsBack)
{
    struct Case {
        const char* name;
        const char* mail;
        float version;
        bool feedback;
        bool dashboard;
    };
    // The second and third rows each change one answer of the first, so each shows that the answer
    // affects its own button and leaves the other alone.
    const Case cases[] = {
        {"a mail address and version 6.0", "support@example.org", 6.0f, true, true},
        {"no mail address", "", 6.0f, false, true},
        {"version 5.1", "support@example.org", 5.1f, true, false},
    };
    for (const Case& c : cases) {
        // The old GUI has to go before the settings change, because Start builds a new one that
        // reads them.
        m_Driver.reset();
        gGameConfig.FeedbackMail = Qv::String(Qv::PureString(c.mail));
        sPauseMenuPlatform::Get().systemVersion = c.version;
        Start();
        GUI::cGUIComponentGroup* group = Handler("Type0")->GetComponentGroup();
        // The button is still created and present in the group; the platform's answer only
        // disables it.
        EXPECT_EQ(group->GetComponent(cPauseScreen::FeedbackId)->IsEnabled(),
                  c.feedback)
            << c.name;
        EXPECT_EQ(group->GetComponent(cPauseScreen::DashBoardId)->IsEnabled(),
                  c.dashboard)
            << c.name;
    }
}

// The desktop's system version comes from a setting's text: a number, else
// the default 6.0.
TEST(PauseMenuPlatform, TheSystemVersionSettingIsANumberElseSix)
{
    struct Case {
        const char* text;
        float version;
    };
    // The whole text must be a finite number that is not negative: "5.1x" has a rest, and 1e40 is
    // beyond the float range of about 3.4e38, so both give 6.0. Zero counts as a number, and a
    // leading space is accepted.
    const Case cases[] = {{nullptr, 6.0f}, {"", 6.0f},     {"5.1", 5.1f},     {"6", 6.0f},   {"17.4", 17.4f},
                          {"abc", 6.0f},   {"5.1x", 6.0f}, {"nan", 6.0f},     {"inf", 6.0f}, {"-3", 6.0f},
                          {"1e40", 6.0f},  {"0", 0.0f},    {" 7", 7.0f}};
    for (const Case& c : cases) {
        // A null text cannot be streamed into the message, so it is replaced by a word.
        EXPECT_FLOAT_EQ(sPauseMenuPlatform::SystemVersionFrom(c.text), c.version) << (c.text ? c.text : "(unset)");
    }
}

TEST_F(PauseScreenTest, TheRowShowsInPortraitOnlyWhenAllowed)
{
    Start();
    struct Case {
        const char* screen;
        int orientation;
        bool shown;
    };
    // The same orientation 1 hides the row of "Type0" and shows that of "Portrait", whose only
    // different setting is UsePortraitLayout.
    const Case cases[] = {{"Type0", 0, true}, {"Type0", 1, false}, {"Portrait", 1, true}};
    for (const Case& c : cases) {
        m_Driver->setOrientation(c.orientation);
        m_Driver->frames(20);
        cPauseScreen* screen = Handler(c.screen);
        Show(c.screen);
        EXPECT_EQ(screen->GetRow().m_Shown, c.shown)
            << c.screen << " " << c.orientation;
        // Leaves the screen before the next pass rotates the display, so each case is decided by a
        // fresh activation.
        m_Layer->Deactivate(0);
        m_Driver->frames(30);
    }
    m_Driver->setOrientation(0);
    m_Driver->frames(20);
}

TEST_F(PauseScreenTest, RestartAndOperatorMenuAskOnlyWhenSomethingIsLost)
{
    Start();
    PauseTableGame game;
    cPauseScreen* screen = Handler("Type0");
    struct Case {
        bool booster;
        const char* question;
    };
    // Each pass clears the recorded calls first, so the counts of 1 below belong to that pass
    // alone.
    for (const Case& c : {Case{false, "RESTARTGAME_REALLY"}, Case{true, "RESTARTGAME_REALLY_W_BOOSTER"}}) {
        zztest::clearRecordedCalls();
        game.inProgress = true;
        game.booster = c.booster;
        // The first argument is the kind of event, where 0 is the press that triggers an action;
        // the second is the component's id.
        screen->OnComponentEvent(0, cPauseScreen::RestartId);
        const std::string shown = Box();
        EXPECT_NE(shown.find(c.question), std::string::npos) << shown;
        EXPECT_EQ(m_Boxes->m_Buttons.size(), 2u);
        // "GUI_NO" does nothing.
        Answer(1);
        // Declining must leave no trace, so the same question can be asked again right after it.
        EXPECT_EQ(Count("cMEKStartGameBaseProcess::Create"), 0);
        screen->OnComponentEvent(0, cPauseScreen::RestartId);
        Box();
        Answer(0);
        // The restart was requested twice in this pass but started once, after the agreed question
        // only.
        EXPECT_EQ(Count("cMEKStartGameBaseProcess::Create"), 1);
        EXPECT_EQ(Count("cZoruzozRestartTableEvent"), 1);
    }
    game.calls.clear();
    // The game is still in progress from the loop above, so the operator menu asks before it
    // opens.
    screen->OnComponentEvent(0, cPauseScreen::OpMenuId);
    EXPECT_NE(Box().find("OP_MENU_WARNING"), std::string::npos);
    Answer(0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"OpenOperatorMenu"}));
    // Nothing to lose: at once.
    game.inProgress = false;
    game.booster = false;
    game.calls.clear();
    zztest::clearRecordedCalls();
    screen->OnComponentEvent(0, cPauseScreen::RestartId);
    // An empty text means that no box came up within the 120 frames that Box waits.
    EXPECT_EQ(Box(), "");
    // The restart takes the same path as after an agreed question, with one start process and one
    // event; only the question is left out.
    EXPECT_EQ(Count("cMEKStartGameBaseProcess::Create"), 1);
    EXPECT_EQ(Count("cZoruzozRestartTableEvent"), 1);
    EXPECT_EQ(Count("MetricSystem::"), 0) << "the metric event is no operation";
    screen->OnComponentEvent(0, cPauseScreen::OpMenuId);
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(game.calls, (std::vector<std::string>{"OpenOperatorMenu"}));

    // Releases and other kinds do nothing.
    zztest::clearRecordedCalls();
    screen->OnComponentEvent(1, cPauseScreen::RestartId);
    // 99 is an id that none of the screen's actions uses, so the press has to be ignored.
    screen->OnComponentEvent(0, 99);
    EXPECT_EQ(Box(), "");
}

TEST_F(PauseScreenTest, TheScriptedRestartRestartsInPlaceOrAsksWithoutTheEvent)
{
    Start();
    PauseTableGame game;
    auto* scripted = Handler<cScriptedPauseScreen>("Scripted");
    scripted->OnRestart();
    // With nothing in progress the boosters are reset before the game restarts, and the running
    // game is used again instead of starting a new process.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"ResetBoosters", "Restart"}));
    EXPECT_EQ(Count("cMEKStartGameBaseProcess::Create"), 0);
    game.inProgress = true;
    scripted->OnRestart();
    EXPECT_NE(Box().find("RESTARTGAME_REALLY"), std::string::npos);
    Answer(0);
    EXPECT_EQ(Count("cMEKStartGameBaseProcess::Create"), 1);
    // Here the scripted screen differs from the fixed one, which also sends this event when the
    // question is agreed to.
    EXPECT_EQ(Count("cZoruzozRestartTableEvent"), 0);
    EXPECT_EQ(Count("MetricSystem::"), 0) << "the metric event is no operation";
}

TEST_F(PauseScreenTest, ResumeFiresTheEventAndHomeInTheSameFrameBlocksIt)
{
    Start();
    PauseTableGame game;
    cPauseScreen* screen = Handler("Type0");
    Show("Type0");
    screen->OnComponentEvent(0, cPauseScreen::ResumeId);
    EXPECT_EQ(Count("cZoruzozResumeGameEvent"), 1);
    zztest::clearRecordedCalls();
    // Home (a game in progress asks first), then back in the same frame.
    game.inProgress = true;
    // Only the question is opened here, yet the screen counts as leaving at once, before any frame
    // has run. That closes the gap in which a back press could still resume the game.
    screen->OnComponentEvent(0, cPauseScreen::HomeShortcutId);
    EXPECT_TRUE(screen->IsLeaving());
    screen->OnDefaultBack();
    GUI::sButtonEventData back;
    back.m_Button = 1;
    // The press is reported as handled although it does nothing, so it is not passed on to anyone
    // else. Button 1 would otherwise resume.
    EXPECT_TRUE(screen->OnButtonEvent(back));
    EXPECT_EQ(Count("cZoruzozResumeGameEvent"), 0);
    Box();
    Answer(1);
    m_Driver->frames(2);
    // Declining the question ends the leaving state, so resume and back work again.
    EXPECT_FALSE(screen->IsLeaving());
}

TEST_F(PauseScreenTest, ButtonCodesResumeOrGoHome)
{
    Start();
    PauseTableGame game;
    game.inProgress = true;
    cPauseScreen* screen = Handler("Type0");
    Show("Type0");
    struct Case {
        Qv::u32 code;
        Qv::s16 type;
        bool handled;
        int resumes;
    };
    // Codes 1 and 12 resume and code 3 goes home, which is handled without a resume. Code 1 with
    // type 2 is not handled, so the type matters as well as the code; 5 has no meaning here.
    const Case cases[] = {{1, 0, true, 1}, {12, 0, true, 1}, {3, 0, true, 0}, {1, 2, false, 0}, {5, 0, false, 0}};
    for (const Case& c : cases) {
        zztest::clearRecordedCalls();
        GUI::sButtonEventData event;
        event.m_Button = c.code;
        event.m_Type = c.type;
        EXPECT_EQ(screen->OnButtonEvent(event), c.handled) << c.code;
        EXPECT_EQ(Count("cZoruzozResumeGameEvent"), c.resumes) << c.code;
        // Going home asks first because a game is in progress. The question must be declined, or
        // the open box and the leaving state would carry over into the next case.
        if (c.code == 3) {
            EXPECT_NE(Box().find("EXITGAME_PROGRESSLOST"), std::string::npos);
            Answer(1);
        }
        m_Driver->frames(2);
    }
}

TEST_F(PauseScreenTest, TheScriptedScreenKnowsTheGameType)
{
    Start();
    PauseTableGame game;
    auto* scripted = Handler<cScriptedPauseScreen>("Scripted");
    struct Case {
        int type;
        bool multiplayLike;
        bool online;
    };
    // The two answers are separate: type -1 is multiplay-like but not online, type 1 is both, and
    // types 0 and 2 are neither.
    for (const Case& c : {Case{-1, true, false}, Case{1, true, true}, Case{0, false, false}, Case{2, false, false}}) {
        game.type = c.type;
        EXPECT_EQ(scripted->IsMultiplayLike(), c.multiplayLike) << c.type;
        EXPECT_EQ(scripted->IsOnlineMultiplay(), c.online) << c.type;
    }
    Show("Scripted");
    scripted->OnStatistics(0);
    m_Driver->frames(30);
    // The change of screen goes through the layer by name, so it is seen only after some frames
    // have run.
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("StatisticsScreen"));
    EXPECT_EQ(Count("MetricSystem::"), 0) << "the metric event is no operation";
}

TEST_F(PauseScreenTest, EachTipOnceBeforeAnyRepeatsANewOneEvery480Frames)
{
    Start();
    auto* skin = Handler<cSkinOnlyScreen>("SkinOnly");
    ASSERT_NE(skin, nullptr);
    for (Qv::u32 seed : {1u, 77u, 12345u}) {
        // Seeded before the screen is shown, so each order of tips can be repeated. The checks
        // below do not depend on the order and must hold for every seed.
        Qv::fastRandom = Qv::FastRandom(seed);
        Show("SkinOnly");
        ASSERT_EQ(skin->GetTipListCount(), 5);
        // A set drops repeats, so five list entries giving five different keys proves that each
        // tip occurs exactly once.
        std::set<std::string> keys;
        for (int i = 0; i < 5; ++i)
            keys.insert(std::string(skin->GetTip(i).chars(), size_t(skin->GetTip(i).length())));
        EXPECT_EQ(keys, (std::set<std::string>{"LOAD_TIP_01", "LOAD_TIP_02", "LOAD_TIP_06", "LOAD_TIP_07",
                                               "LOAD_TIP_08"}));
        // The first is shown; the next comes after 480 frames, in order.
        EXPECT_EQ(skin->GetNextTip(), 1);
        const int before = skin->GetCountdown();
        // Show has already run some frames, so the countdown may have started; only its upper
        // limit is fixed.
        EXPECT_LE(before, cSkinOnlyScreen::TipFrames);
        // Five times the tip time moves the index on five times, from 1 through 2, 3, 4 and 0 back
        // to 1, wherever the countdown stood at the start.
        for (int i = 0; i < 5 * cSkinOnlyScreen::TipFrames; ++i)
            skin->OnUpdate(1.0f / 60.0f);
        EXPECT_EQ(skin->GetNextTip(), 1) << "five tips later the order starts again";
        // The screen has to be left, so that the next seed's Show is a new activation.
        m_Layer->Deactivate(0);
        m_Driver->frames(20);
    }
}

// Help goes forward to the help book by name; in a layer without one the
// Help shortcut, which would lead nowhere, is not shown.
TEST_F(PauseScreenTest, HelpOpensTheHelpBookAndIsHiddenWithoutIt)
{
    Start();
    auto* noHelp = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("NoHelp")).get());
    ASSERT_NE(noHelp, nullptr);
    for (const char* name : {"Type0", "Scripted"}) {
        GUI::cGUIComponentGroup* with = m_Layer->GetScreenByName(Qv::PureString(name))->GetHandler()->GetComponentGroup();
        GUI::cGUIComponentGroup* without = noHelp->GetScreenByName(Qv::PureString(name))->GetHandler()->GetComponentGroup();
        // The two screens number their components separately, so each needs its own id. The casts
        // give both branches the same type.
        const int help = std::string(name) == "Type0" ? int(cPauseScreen::HelpId) : int(cScriptedPauseScreen::HelpId);
        ASSERT_NE(with->GetComponent(help), nullptr) << name;
        ASSERT_NE(without->GetComponent(help), nullptr) << name;
        EXPECT_TRUE(with->GetComponent(help)->IsEnabled()) << name;
        // Both layers hold the same screens with the same movie, so the missing HelpScreen alone
        // explains the difference. The button stays in the group and is only disabled.
        EXPECT_FALSE(without->GetComponent(help)->IsEnabled()) << name;
    }
    Show("Type0");
    Handler("Type0")->OnComponentEvent(0, cPauseScreen::HelpId);
    bool reached = false;
    // Waits for the help screen to be current and active, since the transition takes several
    // frames; the limit of 120 makes a lead to nowhere fail instead of hang.
    for (int i = 0; i < 120 && !reached; ++i) {
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        reached = current && current->GetName() == Qv::PureString("HelpScreen") &&
                  current->GetState() == GUI::cGUIScreen::StateActive;
        m_Driver->frame();
    }
    EXPECT_TRUE(reached);
}

} // namespace
