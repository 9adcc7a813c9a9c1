// The eggs loading screen on a screen layer with the program's own movie
// ("eggs_loading_screen.cfg"), driven as the start-game process drives it:
// the unlock lines from the state bits, the first condition's bar, the eggs
// picture, the loading animation following the load's counts, the icon by
// table and orientation, the completed load (once), the continue by button
// or title tap, and the input it swallows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KOREggsLoadingScreen.h"
#include "producttestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"

namespace eggsloadingtest {

using EggsScreen = cKOREggsLoadingScreen;
using Progress = cKOREggUnlockProgressHandler::sTableProgress;

// The counts that the screen reads through ScriptedLoadCounts, standing for resources registered
// and loaded. They are globals because the screen is given a plain function with no context.
int gRegistered = 0;
int gLoaded = 0;
void ScriptedLoadCounts(int& registered, int& loaded)
{
    registered = gRegistered;
    loaded = gLoaded;
}

// Built on the first call and shared by the later tests, so nothing in it may depend on one test's
// state. The eggs movie and its configuration come from the program's data; the Home screen is a
// plain one to navigate from and back to. Both orientations use the same movie.
zzgui::GuiPackages& EggsPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        p->config["eggs_loading_screen.cfg"] = zzgui::packedConfig(gui, "eggs_loading_screen.cfg");
        p->config["eggs_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["eggs_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  Home = { Movie = eggs_plain.cfg Handler = { Class = cDelayedActivationScreen } }\n"
            "  EggsLoadingScreen = { Movie = eggs_loading_screen.cfg MovieP = eggs_loading_screen.cfg\n"
            "    Handler = { Class = cKOREggsLoadingScreen Tips = [ \"TIP_A\" ] } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The lines are compared by key and not by text, so these strings only need to exist; the %n
// places take the required scores.
const char* const kEggStrings = "[EGG_CONDITION_COMPLETE]{Done}\n[EGG_RESULT_SCORE]{All games}\n"
                             "[EGG_RESULT_1_SESSION]{One game %n}\n[EGG_RESULT_BALL]{%n ball %n}\n"
                             "[EGG_UNLOCK_1ST_EGG_FIRST]{First egg first}\n[EGG_UNLOCK_2ND_EGG_FIRST]{Second egg first}\n"
                             "[TIP_A]{Tip}\n[LOADING]{Loading}\n[EGG_LOADING_CONTINUE]{Start}\n";

class EggsLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script machine opens before the classes register with it, as
        // at the program's start: a class started without it has no script
        // class for the rest of the run.
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        m_Catalogue = std::make_unique<zzgui::TestCatalogue>();
        // The screen takes its table from this global, so it has to be set before a showing. Most
        // tests here use table 1.
        gActiveTableID = 1;
        gRegistered = 0;
        gLoaded = 0;
        EggsScreen::SetLoadCounts(&ScriptedLoadCounts);
        EggUnlockProgressHandler().ClearProgressForTest();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(EggsPackages());
        auto* menu = new zzgui::TestMenuObject;
        // The outcome is checked only after start has been given the menu, so a failed load does
        // not leave the newly created object behind with nobody holding it.
        const bool created = menu->CreateFrom(Qv::PureString("eggs_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        // Show navigates forward from Home, so Home has to be fully active before a test begins.
        m_Layer->Activate(Qv::PureString("Home"), 0);
        ASSERT_TRUE(UntilActive("Home"));
    }
    void TearDown() override
    {
        // The driver goes first, because the screen it runs may still use the catalogue and the
        // scripted counts. Only then are those taken away and the global progress and active table
        // cleared.
        m_Driver.reset();
        m_Catalogue.reset();
        EggsScreen::SetLoadCounts(nullptr);
        EggUnlockProgressHandler().ClearProgressForTest();
        gActiveTableID = -1;
    }
    // Runs up to 120 frames until the named screen is current and has reached its active state.
    // Being current alone is not enough, since a screen still in transition has not finished
    // appearing. A screen that is already active returns true without running a frame.
    bool UntilActive(const char* name)
    {
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Returns null when the screen does not become active in time, so callers assert on the result
    // before using it.
    EggsScreen* Show()
    {
        m_Layer->NavForward(Qv::PureString("EggsLoadingScreen"), 0, 0);
        if (!UntilActive("EggsLoadingScreen"))
            return nullptr;
        return dynamic_cast<EggsScreen*>(m_Layer->GetScreenByName(Qv::PureString("EggsLoadingScreen"))->GetHandler());
    }
    // How far an animation has played, as a share of its duration, which is length divided by
    // rate: a length of 50 at a rate of 25 lasts 2, so a time of 0.5 gives 0.25. A missing player
    // or animation gives -1, which lies outside 0 to 1 and fails each comparison made here.
    static float Fraction(const cGUIQVMovieNodeOwner& owner)
    {
        cGameGUIQVAnim* player = owner.AsAnim();
        if (!player || !player->m_Animation)
            return -1.0f;
        return player->GetTime() / (player->m_Animation->m_length / player->m_Animation->m_rate);
    }
    static std::string Key(const EggsScreen& s, int line)
    {
        const Qv::String& key = s.GetEggTextKey(line);
        return std::string(key.chars(), size_t(key.length()));
    }
    // A touch down through the title area's centre (or far off it).
    static GUI::sTouchEventData TouchAt(const EggsScreen& s, bool onTitle)
    {
        // The ray starts one unit in front of the area's centre along z and points back with -2,
        // so it crosses the centre's plane halfway along. Off the title it is moved 50 units in x
        // and misses. The position is read from the area's world matrix, so the touch follows the
        // movie's layout.
        GUI::sTouchEventData touch;
        touch.m_Type = GUI::sTouchEventData::Begin;
        touch.m_Flags = GUI::sTouchEventData::FlagRayValid;
        const Qv::Matrix_float world = s.GetTitleTouchArea().AsSpace()->getWorldMatrix();
        touch.m_RayOrigin[0] = world.m[12] + (onTitle ? 0.0f : 50.0f);
        touch.m_RayOrigin[1] = world.m[13];
        touch.m_RayOrigin[2] = world.m[14] + 1.0f;
        touch.m_RayDirection[2] = -2.0f;
        return touch;
    }

    zzgui::TestStrings m_Strings{kEggStrings};
    std::unique_ptr<zzgui::TestCatalogue> m_Catalogue;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace eggsloadingtest

using namespace eggsloadingtest;

TEST(EggsLoadingRules, TheBarIsTheShareOfAnExplicitTargetAndTheIconFollowsTableAndOrientation)
{
    // With a target of 0 the bar has no share to show: progress above zero fills it and anything
    // else leaves it empty. With a target the share is clamped to 0 and 1, so 25 of 100 gives
    // 0.25, 150 of 100 gives 1 and -1 of 100 gives 0.
    const struct {
        long long progress, target;
        float fraction;
    } bars[] = {{0, 0, 0.0f}, {5, 0, 1.0f}, {-5, 0, 0.0f}, {25, 100, 0.25f}, {150, 100, 1.0f}, {-1, 100, 0.0f}};
    for (const auto& b : bars)
        EXPECT_FLOAT_EQ(EggsScreen::BarFraction(b.progress, b.target), b.fraction) << b.progress << "/" << b.target;
    // Tables 3 and 1 have icons of their own; table 2 and unknown ids such as 77 or -1 share the
    // kor icon. Portrait adds _p to the name.
    EXPECT_EQ(EggsScreen::IconName(3, false), Qv::PureString("table_icon_hol.qvt"));
    EXPECT_EQ(EggsScreen::IconName(1, false), Qv::PureString("table_icon_cinders.qvt"));
    EXPECT_EQ(EggsScreen::IconName(2, false), Qv::PureString("table_icon_kor.qvt"));
    EXPECT_EQ(EggsScreen::IconName(77, false), Qv::PureString("table_icon_kor.qvt"));
    EXPECT_EQ(EggsScreen::IconName(3, true), Qv::PureString("table_icon_hol_p.qvt"));
    EXPECT_EQ(EggsScreen::IconName(1, true), Qv::PureString("table_icon_cinders_p.qvt"));
    EXPECT_EQ(EggsScreen::IconName(-1, true), Qv::PureString("table_icon_kor_p.qvt"));
}

TEST_F(EggsLoadingTest, TheLinesFollowTheStateBits)
{
    // Bits 0, 1 and 2 stand for the first, second and third condition, and the egg count is the
    // number of bits set. A met condition reads as complete. An unmet one shows its goal only when
    // the condition before it is met, and otherwise says which egg comes first: 0b010 gives the
    // first goal, complete, and the third goal. The bar and its value belong to the first
    // condition and vanish once bit 0 is set.
    const struct {
        int table;
        bool tracked;
        int bits;
        long long cumulative, target;
        const char* line1;
        const char* line2;
        const char* line3;
        int eggs;
        bool bar;
        float fraction;
        const char* value;
    } cases[] = {
        {1, false, 0, 0, 0, "EGG_RESULT_SCORE", "EGG_UNLOCK_1ST_EGG_FIRST", "EGG_UNLOCK_2ND_EGG_FIRST", 0, true, 0.0f,
         "0/0"},
        {1, true, 0b001, 0, 0, "EGG_CONDITION_COMPLETE", "EGG_RESULT_1_SESSION", "EGG_UNLOCK_2ND_EGG_FIRST", 1, false,
         0.0f, ""},
        {1, true, 0b010, 2500000, 10000000, "EGG_RESULT_SCORE", "EGG_CONDITION_COMPLETE", "EGG_RESULT_BALL", 1, true,
         0.25f, "2,500,000/10,000,000"},
        {1, true, 0b111, 0, 0, "EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE", 3, false,
         0.0f, ""},
        {1, true, 0b000, 7, 0, "EGG_RESULT_SCORE", "EGG_UNLOCK_1ST_EGG_FIRST", "EGG_UNLOCK_2ND_EGG_FIRST", 0, true, 1.0f,
         "7/0"},
        {3, true, 0b110, 0, 50, "EGG_RESULT_SCORE", "EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE", 2, true, 0.0f,
         "0/50"},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.table) + " bits " + std::to_string(c.bits);
        EggUnlockProgressHandler().ClearProgressForTest();
        // An untracked table gets no entry at all, and the screen must then look like one with no
        // progress and a target of 0.
        if (c.tracked) {
            Progress p;
            p.m_Bits = c.bits;
            p.m_Cumulative = c.cumulative;
            p.m_RequiredCumulative = c.target;
            p.m_RequiredOneGame = 30000000;
            p.m_RequiredOneBall = 1000000;
            EggUnlockProgressHandler().SetProgressForTest(c.table, p);
        }
        gActiveTableID = c.table;
        EggsScreen* s = Show();
        ASSERT_NE(s, nullptr) << label;
        EXPECT_EQ(Key(*s, 0), c.line1) << label;
        EXPECT_EQ(Key(*s, 1), c.line2) << label;
        EXPECT_EQ(Key(*s, 2), c.line3) << label;
        EXPECT_EQ(s->GetCompletedConditions(), c.eggs) << label;
        ASSERT_TRUE(s->GetEggProgress().IsValid());
        EXPECT_EQ(s->GetEggProgress().GetNode()->IsVisible(), c.bar) << label;
        EXPECT_EQ(zzgui::asciiOf(s->GetEggProgressValue()), c.value) << label;
        // The bar's fraction is compared only while the bar is shown; in the other rows the 0.0f
        // is a filler.
        if (c.bar) {
            EXPECT_NEAR(Fraction(s->GetEggProgressAnim()), c.fraction, 1e-3f) << label;
        }
        // The eggs picture stands at the end of clip n.
        cGameGUIQVAnim* eggs = s->GetEggAnim().AsAnim();
        ASSERT_NE(eggs, nullptr);
        EXPECT_NEAR(eggs->GetTime(), eggs->ClipEnd(c.eggs), 1e-4f) << label;
        EXPECT_EQ(s->GetIconName(), EggsScreen::IconName(c.table, false)) << label;
        // Returning to Home makes the next Show a new showing, which reads the next row's table
        // and progress.
        m_Layer->NavBack(1, 0, 0);
        ASSERT_TRUE(UntilActive("Home")) << label;
    }
}

TEST_F(EggsLoadingTest, TheLoadingAnimationFollowsTheLoadAndTheScreenWaitsForTheConfirmation)
{
    Progress p;
    p.m_Bits = 0b001;
    EggUnlockProgressHandler().SetProgressForTest(1, p);
    EggsScreen* s = Show();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetContinueButton(), nullptr);
    EXPECT_FALSE(s->GetContinueButton()->IsActive());
    // No resource is registered yet, so there is no share to form and the animation has to stay at
    // its start.
    EXPECT_NEAR(Fraction(s->GetProgressAnim()), 0.0f, 1e-4f);
    // Nothing registered: it stays.
    m_Driver->frame();
    EXPECT_NEAR(Fraction(s->GetProgressAnim()), 0.0f, 1e-4f);
    gRegistered = 10;
    // The share is loaded over registered, so 3 of 10 gives 0.3. Reaching 10 of 10 fills the
    // animation but does not complete the load: the input checks below still expect everything to
    // be swallowed.
    for (int loaded : {3, 7, 10}) {
        gLoaded = loaded;
        m_Driver->frame();
        EXPECT_NEAR(Fraction(s->GetProgressAnim()), loaded / 10.0f, 1e-3f) << loaded;
    }

    // Before the load completes every touch and button is swallowed, the
    // title too.
    GUI::sTouchEventData title = TouchAt(*s, true);
    EXPECT_TRUE(s->OnTouchEvent(title));
    GUI::sButtonEventData button;
    EXPECT_TRUE(s->OnButtonEvent(button));
    EXPECT_FALSE(s->CanFinishLoading());

    // The start-game process reports the completed load every frame.
    gRegistered = 0;
    // Repeated calls must neither restart anything nor let the game begin; that takes the player's
    // confirmation. With the registered count back at 0, the full animation checked afterwards
    // must come from the completed load and not from the counts.
    for (int i = 0; i < 3; ++i) {
        s->OnLoadCompleted();
        EXPECT_FALSE(s->CanFinishLoading());
        m_Driver->frame();
    }
    EXPECT_TRUE(s->IsLoaded());
    EXPECT_TRUE(s->GetContinueButton()->IsActive());
    EXPECT_NEAR(Fraction(s->GetProgressAnim()), 1.0f, 1e-4f) << "full once loaded";
    // Loaded: input goes to the components; a touch off the title does not
    // continue.
    EXPECT_FALSE(s->OnButtonEvent(button));
    GUI::sTouchEventData away = TouchAt(*s, false);
    EXPECT_FALSE(s->OnTouchEvent(away));
    EXPECT_FALSE(s->CanFinishLoading());
    // The title tap continues.
    EXPECT_TRUE(s->OnTouchEvent(title));
    EXPECT_TRUE(s->CanFinishLoading());
    EXPECT_TRUE(s->OnButtonEvent(button)) << "swallowed once continuing";
    EXPECT_TRUE(s->OnTouchEvent(title));
    m_Driver->frame();
    EXPECT_FALSE(s->GetContinueButton()->IsActive());
    // A second OnLoadCompleted changes nothing.
    s->OnLoadCompleted();
    EXPECT_FALSE(s->GetContinueButton()->IsActive());
}

TEST_F(EggsLoadingTest, TheContinueButtonsClickContinuesAndANewShowingStartsOver)
{
    EggsScreen* s = Show();
    ASSERT_NE(s, nullptr);
    s->OnLoadCompleted();
    // Event 1 is a focus and event 0 a click. Both carry the continue button's id, so the screen
    // has to look at the event's kind as well.
    s->GetComponentGroup()->OnComponentEvent(1, EggsScreen::ContinueButtonId);
    EXPECT_FALSE(s->CanFinishLoading()) << "a focus is no click";
    s->GetComponentGroup()->OnComponentEvent(0, EggsScreen::ContinueButtonId);
    EXPECT_TRUE(s->CanFinishLoading());
    m_Layer->NavBack(1, 0, 0);
    ASSERT_TRUE(UntilActive("Home"));
    // The handler is fetched again, and whether or not it is the same object, the loaded and
    // confirmed states of the first showing must be gone; otherwise the next game would skip the
    // wait.
    s = Show();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsLoaded());
    EXPECT_FALSE(s->CanFinishLoading());
}

TEST_F(EggsLoadingTest, PortraitShowsThePortraitIcon)
{
    // Turned before the screen is shown, so the icon is chosen for portrait at the showing itself.
    m_Driver->setOrientation(1);
    gActiveTableID = 3;
    EggsScreen* s = Show();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetIconName(), Qv::String(Qv::PureString("table_icon_hol_p.qvt")));
    m_Driver->setOrientation(0);
}
