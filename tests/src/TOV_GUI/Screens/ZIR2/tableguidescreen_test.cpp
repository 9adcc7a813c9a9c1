// The table guide over a running table game: the saved state put back byte
// for byte, the pages the table plays, the restart when nothing was saved or
// the table refuses the state, a covering screen, the blocked input, the
// table's viewport from the window area, the rule sheet of the running
// table, and the way back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "support/callrecord.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/BookPaneDialSwitch.h"
#include "TOV_GUI/Screens/ZIR2/TableGuideScreen.h"
#include "base/memoryinputstream.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "table_info.h"
#include "viewport_definition.h"
#include "../screentestkit.h"

namespace {

// A table game that records what is done to it; its state is a pattern of
// bytes that a restore takes back (or refuses).
class GuideTableGame : public cRunningTableGame {
public:
    // The game registers itself as the running one while it lives. The short name "Sample" is what
    // the keys in kTableGuideTexts are built on: the first page's heading is looked up as
    // HTP_SAMPLE_01_HEAD, in capitals.
    GuideTableGame()
    {
        info.shortName = Qv::String(Qv::PureString("Sample"));
        info.contextId = 77;
        Set(this);
    }
    // Unregisters before the object is gone, so the running-game pointer does not outlive it into
    // the next test.
    ~GuideTableGame() override { Set(nullptr); }

    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return inProgress; }
    // A state counts as held as long as the last pointer given to HoldTableGuideState was not
    // null. The game keeps just that pointer and does not delete the buffer.
    bool HasTableGuideState() const override { return held != nullptr; }
    int GetRunningTableID() const override { return info.contextId; }
    const TableInfo* GetRunningTableInfo() const override { return &info; }
    // This call and Restart go into the same list as the guide's calls, so a test can check their
    // order against HowToPlayFinish as well as their presence.
    void ResetRunningBoosters() override { calls.push_back("ResetBoosters"); }
    void RestartRunningGame() override { calls.push_back("Restart"); }
    void RunningTableGuideStart() override { calls.push_back("HowToPlayStart"); }
    void RunningTableGuidePage(int page) override { calls.push_back("HowToPlayPage " + std::to_string(page)); }
    void RunningTableGuideFinish() override { calls.push_back("HowToPlayFinish"); }
    void SetTableGuideRunning(bool running) override { guideRunning = running; }
    bool IsTableGuideRunning() const override { return guideRunning; }
    void HoldTableGuideState(DataBuffer* buffer) override { held = buffer; }
    sViewportDefinition* GetRunningViewport() override { return &viewport; }
    // Writes the state byte by byte and counts the call, so a test can tell a second save from the
    // first even when the bytes would be the same.
    bool StoreRunningState(DataBufferIOHandler& out) override
    {
        ++stores;
        for (Qv::u8 byte : state)
            out.se_write(byte);
        return true;
    }
    // A refusal returns before the state or the counter is touched, so restores counts accepted
    // states and a refused one leaves the table as the guide's play left it.
    bool RestoreRunningState(DataBufferIOHandler& in) override
    {
        if (refuse)
            return false;
        // Takes the buffer's whole length, size included: a state cut to 10 bytes in the meantime
        // grows back to the 3000 that were stored.
        state.assign(in.GetData(), in.GetData() + in.GetSize());
        ++restores;
        return true;
    }

    TableInfo info;
    // On by default, so that opening the guide saves a state unless a test turns this off.
    bool inProgress = true;
    bool refuse = false;
    bool guideRunning = false;
    DataBuffer* held = nullptr;
    int stores = 0;
    int restores = 0;
    std::vector<Qv::u8> state;
    sViewportDefinition viewport;
    std::vector<std::string> calls;
};

using zzscreens::FillTable;
using zzscreens::S;
using zzscreens::SourceConfig;

// The guide and a second screen share one layer, so tests can cover the guide or open it from
// another screen. The names TableGuide and Cover are the ones passed to Show and NavForward.
const char* const kTableGuideMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  BackgroundMovie = pause_menu_bg.cfg
  TableGuide = { Movie = table_guide.cfg Handler = { Class = cTableGuideScreen } }
  Cover = { Movie = book_screen.cfg Handler = { Class = cBookScreen } }
}
)";

// Three numbered groups of heading and text make the three pages the tests expect. The number in
// the key starts at 01 while page indexes start at 0, so page 2 reads HTP_SAMPLE_03_1.
const char* const kTableGuideTexts = "[RULESHEET]{Rules}\n"
                                     "[HTP_SAMPLE_01_HEAD]{Lanes}\n[HTP_SAMPLE_01_1]{Light the lanes}\n"
                                     "[HTP_SAMPLE_02_HEAD]{Ramp}\n[HTP_SAMPLE_02_1]{Shoot the ramp}\n"
                                     "[HTP_SAMPLE_03_HEAD]{Bumpers}\n[HTP_SAMPLE_03_1]{Hit the bumpers}\n";

class TableGuideTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // Built once on first use and kept for the whole run, so the tests share one set of
        // written packages. It is never deleted.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["book_screen.cfg"] = SourceConfig("book_screen.cfg");
            p->config["table_guide.cfg"] = SourceConfig("table_guide.cfg");
            p->config["pause_menu_bg.cfg"] = SourceConfig("pause_menu_bg.cfg");
            p->config["guide_menu.cfg"] = kTableGuideMenu;
            // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
            // return the pointer.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        // The string table is reached through a global pointer, so the test's own table has to be
        // installed before the menu is created, and the old pointer kept for TearDown.
        FillTable(m_Strings, kTableGuideTexts);
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        controller.inputBlocked = 0;
        // Each value is cut to a byte, giving 5, 18, 31 and so on, with i = 20 wrapping from 265
        // to 9. Neighbouring bytes differ, so a shifted or shortened restore shows up in the
        // comparison.
        for (int i = 0; i < 3000; ++i)
            m_Game.state.push_back(Qv::u8(i * 13 + 5));
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted after start, so the menu has reached the driver before a
        // failed ASSERT can leave SetUp.
        const bool created = menu->CreateFrom(Qv::PureString("guide_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("TableGuide"));
        // A missing screen ends as a null m_Guide and fails the ASSERT below instead of being
        // dereferenced.
        m_Guide = screen ? dynamic_cast<cTableGuideScreen*>(screen->GetHandler()) : nullptr;
        ASSERT_NE(m_Guide, nullptr);
    }
    void TearDown() override
    {
        // The driver goes first, while the test's strings are still installed and m_Game is still
        // the running game.
        m_Driver.reset();
        StringTable::sInstance = m_SavedStrings;
        controller.inputBlocked = 0;
    }

    // Activates a screen and draws frames until it is the current one and active. A failed ASSERT
    // in here returns from Show alone, so the calling test carries on to its own checks.
    void Show(const char* name, unsigned int param)
    {
        m_Layer->Activate(Qv::PureString(name), param);
        // The state is tested before a frame is drawn, so a screen that is already active costs no
        // frame. The limit of 120 turns a screen that never opens into a failed check and not an
        // endless loop.
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
    }
    void Open() { Show("TableGuide", cTableGuideScreen::RunningTableParam); }
    // Deactivates the current screen and draws 60 frames, so that the closing has run before the
    // caller looks at the game.
    void Leave(unsigned int param = 0)
    {
        m_Layer->Deactivate(param);
        m_Driver->frames(60);
    }
    void Settle()
    {
        // Waits until the scrolling has stopped and the switch is back in state 0, since either
        // one can still be busy when the other is done. It gives up silently after 600 frames and
        // leaves the verdict to the checks that follow.
        for (int i = 0; i < 600 && (m_Guide->IsScrolling() || m_Guide->GetSwitch()->GetState() != 0); ++i)
            m_Driver->frame();
    }
    std::vector<std::string> GuideCalls() const
    {
        // rfind with position 0 is a prefix test. It keeps HowToPlayStart, HowToPlayPage and
        // HowToPlayFinish and leaves out ResetBoosters and Restart.
        std::vector<std::string> out;
        for (const std::string& call : m_Game.calls)
            if (call.rfind("HowToPlay", 0) == 0)
                out.push_back(call);
        return out;
    }

    // Declared first, so it is registered before SetUp runs and destroyed after the other members.
    GuideTableGame m_Game;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    cTableGuideScreen* m_Guide = nullptr;
};

TEST_F(TableGuideTest, OpeningPagingAndClosingGivesTheGameBackByteForByte)
{
    const std::vector<Qv::u8> before = m_Game.state;
    Open();
    EXPECT_EQ(m_Guide->GetPageCount(), 3);
    EXPECT_EQ(S(m_Guide->GetBook().m_TitleKey), "RULESHEET");
    EXPECT_TRUE(m_Guide->IsRunning());
    EXPECT_TRUE(m_Guide->IsStarted());
    EXPECT_TRUE(m_Game.guideRunning);
    EXPECT_TRUE(m_Game.HasTableGuideState());
    EXPECT_EQ(controller.inputBlocked, 1);
    EXPECT_TRUE(m_Guide->GetViewPanel().IsVisible());
    // The guide's play changes the table's state meanwhile.
    m_Game.state.assign(10, 0);
    // Each page reaches the table once; the same page again does nothing.
    m_Guide->GetSwitch()->Next();
    // Lets the first page turn come to rest before the next one is asked for, so that the two
    // steps reach the table as pages 1 and 2.
    Settle();
    m_Guide->GetSwitch()->Next();
    Settle();
    m_Guide->OnSetActivePage(2);
    m_Guide->OnSetActivePage(2);
    EXPECT_EQ(m_Guide->GetGuidePage(), 2);
    // Page 0 comes from the opening itself. Two steps and two direct calls follow, naming pages 1,
    // 2, 2 and 2, yet page 2 stands here once.
    EXPECT_EQ(GuideCalls(),
              (std::vector<std::string>{"HowToPlayStart", "HowToPlayPage 0", "HowToPlayPage 1", "HowToPlayPage 2"}));
    Leave();
    EXPECT_EQ(GuideCalls().back(), "HowToPlayFinish");
    // The state was cut to ten zeros while the guide was open, so equality here needs the saved
    // copy to have come back in full.
    EXPECT_EQ(m_Game.state, before);
    EXPECT_EQ(m_Game.restores, 1);
    EXPECT_EQ(m_Guide->GetRestoreCount(), 1);
    EXPECT_EQ(m_Game.stores, 1);
    EXPECT_FALSE(m_Game.HasTableGuideState());
    EXPECT_FALSE(m_Game.guideRunning);
    // The one block that opening added has been taken off again.
    EXPECT_EQ(controller.inputBlocked, 0);
    EXPECT_FALSE(m_Game.viewport.custom);
    EXPECT_FALSE(m_Guide->IsRunning());
    EXPECT_FALSE(m_Guide->HasLoadJob());
    // The game goes on: nothing started it again.
    for (const std::string& call : m_Game.calls)
        EXPECT_NE(call, "Restart");
}

// Runs three rounds of opening and closing on one fixture: a state that is taken back, none saved,
// and one the table refuses. The last two must end in a restart.
TEST_F(TableGuideTest, ClosingRestartsTheTableWhenNothingCanBePutBack)
{
    struct Case {
        const char* name;
        bool inProgress;
        bool refuse;
        bool restart;
    };
    const Case cases[] = {
        {"saved and taken back", true, false, false},
        {"no game in progress: no state saved", false, false, true},
        {"the table refuses the state", true, true, true},
    };
    for (const Case& c : cases) {
        // The list is emptied for each round, or a Restart from an earlier round could stand in
        // for a missing one.
        m_Game.calls.clear();
        m_Game.inProgress = c.inProgress;
        m_Game.refuse = c.refuse;
        Open();
        // Whether the table will refuse plays no part yet: in the third case a state is held while
        // the guide is open, and the refusal comes at closing.
        EXPECT_EQ(m_Game.HasTableGuideState(), c.inProgress) << c.name;
        Leave();
        // The size is checked before the second last entry is read. Both calls must be the last
        // ones and in this order, boosters first, so HowToPlayFinish has to come before them.
        const bool restarted =
            m_Game.calls.size() >= 2 && m_Game.calls[m_Game.calls.size() - 2] == "ResetBoosters" &&
            m_Game.calls.back() == "Restart";
        EXPECT_EQ(restarted, c.restart) << c.name;
        EXPECT_EQ(controller.inputBlocked, 0) << c.name;
        // The held pointer is dropped in the refused case too, so the game is not left pointing at
        // the guide's buffer.
        EXPECT_FALSE(m_Game.HasTableGuideState()) << c.name;
    }
}

TEST_F(TableGuideTest, ACoveringScreenSavesNothingAgainAndKeepsInputBlocked)
{
    Open();
    // The later check for one store means something only if opening made exactly one.
    ASSERT_EQ(m_Game.stores, 1);
    // A screen over the guide leaves it covered (255), and it comes back
    // the same way.
    m_Layer->NavForward(Qv::PureString("Cover"), 0, cTableGuideScreen::ReactivationParam);
    m_Driver->frames(60);
    EXPECT_EQ(controller.inputBlocked, 1);
    EXPECT_TRUE(m_Guide->IsRunning());
    // No HowToPlayFinish yet: a covered guide is still running, and the table stays in guide mode
    // under the other screen.
    EXPECT_EQ(GuideCalls(), (std::vector<std::string>{"HowToPlayStart", "HowToPlayPage 0"}));
    m_Layer->NavBack(1, cTableGuideScreen::ReactivationParam, 0);
    m_Driver->frames(60);
    ASSERT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("TableGuide"));
    // A second save here would replace the player's game with the guide's play, and closing would
    // then put back the wrong state.
    EXPECT_EQ(m_Game.stores, 1);
    EXPECT_EQ(m_Guide->GetSaveCount(), 1);
    EXPECT_EQ(controller.inputBlocked, 1);
    EXPECT_TRUE(m_Guide->IsStarted());
    Leave();
    // One close brings the count to 0, so returning from the cover did not add a second block.
    EXPECT_EQ(controller.inputBlocked, 0);
    EXPECT_EQ(m_Game.restores, 1);
}

TEST_F(TableGuideTest, TheInputCountStaysWithinItsByte)
{
    // At 255 one more block would wrap a byte to 0 and free the input. Opening therefore leaves
    // the count alone, and closing must not take off what was not added, or 254 would remain.
    controller.inputBlocked = 255;
    Open();
    EXPECT_EQ(controller.inputBlocked, 255);
    Leave();
    EXPECT_EQ(controller.inputBlocked, 255);
    // The ordinary case from a count that others already hold: 3 becomes 4 while the guide is open
    // and 3 again after it.
    controller.inputBlocked = 3;
    Open();
    EXPECT_EQ(controller.inputBlocked, 4);
    Leave();
    EXPECT_EQ(controller.inputBlocked, 3);
}

TEST_F(TableGuideTest, APageChosenBeforeTheWindowOpenedShowsWhenTheTableEntersGuideMode)
{
    // Activates directly and draws a single frame, because Open would wait until the screen is
    // active and the moment before the start would be missed.
    m_Layer->Activate(Qv::PureString("TableGuide"), cTableGuideScreen::RunningTableParam);
    m_Driver->frame();
    ASSERT_FALSE(m_Guide->IsStarted());
    m_Guide->OnSetActivePage(2);
    EXPECT_EQ(m_Guide->GetRequestedPage(), 2);
    EXPECT_TRUE(GuideCalls().empty());
    for (int i = 0; i < 120 && !m_Guide->IsStarted(); ++i)
        m_Driver->frame();
    ASSERT_TRUE(m_Guide->IsStarted());
    // The requested page takes the place of page 0, so the table is not sent the first page on the
    // way.
    EXPECT_EQ(GuideCalls(), (std::vector<std::string>{"HowToPlayStart", "HowToPlayPage 2"}));
    EXPECT_EQ(m_Guide->GetGuidePage(), 2);
    Leave();
}

TEST(TableGuideViewport, OneMarginPixelAroundTheWindowAndOffScreenWhenEmpty)
{
    struct Case {
        int c0, r0, c1, r1;
        cTableGuideScreen::sViewport expected;
    };
    // The position is the smaller corner less 1 and the size the distance plus 2: 100 to 300 gives
    // x 99 and width 202. When the position is raised from -1 to 0 the far edge stays put, so 0 to
    // 50 gives width 51.
    const Case cases[] = {
        {100, 50, 300, 200, {99, 49, 202, 152}},
        {300, 200, 100, 50, {99, 49, 202, 152}},       // corners in any order
        {0, 0, 50, 40, {0, 0, 51, 41}},               // raised to the display's edge
        {-40, -30, 10, 10, {0, 0, 11, 11}},           // partly off the display
        {-40, -30, -10, -5, {-2, -2, 1, 1}},          // wholly off the display
        {-300, 10, -200, 100, {-2, -2, 1, 1}},        // left of it
        {5, 5, 5, 5, {4, 4, 2, 2}},                    // a point
    };
    for (const Case& c : cases)
        EXPECT_EQ(cTableGuideScreen::ViewportFromCorners(c.c0, c.r0, c.c1, c.r1), c.expected)
            << c.c0 << "," << c.r0 << " " << c.c1 << "," << c.r1;
    int column = 0;
    int row = 0;
    // Columns grow to the right from -1 and rows grow downwards from +1. For 0.5 and -0.5 on 640
    // by 480 that is 1.5 / 2 * 640 = 480 and 1.5 / 2 * 480 = 360.
    cTableGuideScreen::PixelOf(-1.0f, 1.0f, 640, 480, column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    cTableGuideScreen::PixelOf(0.5f, -0.5f, 640, 480, column, row);
    EXPECT_EQ(column, 480);
    EXPECT_EQ(row, 360);
    // Huge coordinates stay numbers an int holds.
    cTableGuideScreen::PixelOf(1.0e30f, -1.0e30f, 640, 480, column, row);
    // Converting a float beyond the int range is undefined in C++, so the value has to be limited
    // first. Both stay positive, as a far negative y lies far below the display's top.
    EXPECT_GT(column, 0);
    EXPECT_GT(row, 0);
}

TEST_F(TableGuideTest, TheViewportFollowsTheWindowAreaAndTheDisplaySize)
{
    // The display size is global, so it is kept here and put back before the guide closes, or
    // later tests would run on the doubled size.
    const int width = displayManager.m_Width;
    const int height = displayManager.m_Height;
    Open();
    // Each drawn frame sets it.
    ASSERT_TRUE(m_Guide->GetWindowArea().IsValid());
    ASSERT_NE(m_Layer->GetCamera(), nullptr);
    m_Guide->OnPreRender();
    ASSERT_TRUE(m_Game.viewport.custom);
    // A copy, since the next update writes into the same viewport object.
    const sViewportDefinition first = m_Game.viewport;
    // The window lies left of the middle, wholly on the display.
    EXPECT_GE(first.x, 0);
    EXPECT_GE(first.y, 0);
    EXPECT_GT(first.width, 2);
    EXPECT_GT(first.height, 2);
    EXPECT_LT(first.x + first.width, width / 2 + 2);
    // A display twice the size: the viewport follows through the update.
    displayManager.m_Width = width * 2;
    displayManager.m_Height = height * 2;
    ASSERT_TRUE(m_Guide->UpdateTableViewport());
    // The window doubles but the margin stays one pixel a side: a width of 202 holds 200 of window
    // and becomes 402. The tolerance of 2 takes up rounding at both edges.
    EXPECT_NEAR(m_Game.viewport.width, (first.width - 2) * 2 + 2, 2);
    EXPECT_NEAR(m_Game.viewport.height, (first.height - 2) * 2 + 2, 2);
    displayManager.m_Width = width;
    displayManager.m_Height = height;
    Leave();
    // Closing hands the table back its ordinary view.
    EXPECT_FALSE(m_Game.viewport.custom);
}

TEST_F(TableGuideTest, TheRuleSheetOfTheRunningTableAndNoneWithoutOne)
{
    Open();
    EXPECT_EQ(m_Guide->GetPageCount(), 3);
    EXPECT_EQ(S(m_Guide->GetBook().GetPage(0).m_HeaderKey), "HTP_SAMPLE_01_HEAD");
    EXPECT_EQ(S(m_Guide->GetBook().GetPage(2).m_TextKey), "HTP_SAMPLE_03_1");
    EXPECT_EQ(S(m_Guide->GetTitleKey()), "RULESHEET");
    Leave();
    // A short name far beyond the key's room is cut, never overrun.
    m_Game.info.shortName = Qv::String(Qv::PureString(std::string(200, 'x').c_str()));
    // The fill succeeds because a table is running, though no text matches the cut key and the
    // sheet stays empty. Without a running table the same call returns false.
    EXPECT_TRUE(cTableGuideScreen::FillForRunningTable(*m_Guide));
    EXPECT_EQ(m_Guide->GetPageCount(), 0);
    cRunningTableGame::Set(nullptr);
    EXPECT_FALSE(cTableGuideScreen::FillForRunningTable(*m_Guide));
    EXPECT_EQ(m_Guide->GetPageCount(), 0);
    // Puts the fixture's game back as the running one after the check without it.
    cRunningTableGame::Set(&m_Game);
}

TEST_F(TableGuideTest, BackWithAnotherScreenUnderneathStepsBack)
{
    Show("Cover", 0);
    m_Layer->NavForward(Qv::PureString("TableGuide"), cTableGuideScreen::RunningTableParam, 0);
    // Opened by NavForward and not by Show, so the wait for guide mode is done here, with the same
    // limit of 120 frames.
    for (int i = 0; i < 120 && !m_Guide->IsStarted(); ++i)
        m_Driver->frame();
    ASSERT_TRUE(m_Guide->IsStarted());
    m_Guide->OnDefaultBack();
    m_Driver->frames(60);
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("Cover"));
    // Stepping back to the screen underneath closes the guide as fully as Leave does: the state is
    // restored and the input freed.
    EXPECT_EQ(m_Game.restores, 1);
    EXPECT_EQ(controller.inputBlocked, 0);
}

} // namespace
