// The leaderboard screen on the program's leaderboard movie, with a
// scripted scoreboard viewer: the rows (rank texts, the player's own row,
// loading rows, super scores, names cut to their capacity), the lists (row
// binding, the player's row selected once loaded, the loading countdown,
// the connect overlay, invisible categories) and the screen (the dial's
// turns, the filter step, the table picker's rest, the return with 255).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../screentestkit.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardData.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardDataRow.h"
#include "TOV_GUI/Screens/ZIR2/LBScreen.h"
#include "base/memoryinputstream.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/online/fakeonlineservices.h"
#include "table_info_holder.h"

// A category whose visibility the test sets (as a table without such a
// board would hide it).
class cVisibilityScriptedLBData : public cOnlineHighscoreData {
    // Makes the class known by name, so that the menu text can ask for it as it does in the
    // "Shrinking" screen.
    RTI_DECLARE_CLASS(cVisibilityScriptedLBData)
public:
    // The test can hide the category but cannot force it to show: the parent's own rule still has
    // to agree.
    bool IsVisible() const override { return s_Visible && cOnlineHighscoreData::IsVisible(); }
    // Static because the menu text creates the objects. It outlives a test, so TearDown sets it
    // back to true.
    static inline bool s_Visible = true;
};

RTI_DEFINE_CLASS(cVisibilityScriptedLBData)
void cVisibilityScriptedLBData::InitClass(cClassRTIBase* rti, cVisibilityScriptedLBData* p)
{
    // The class registers no properties itself; Type, LBID, DataRow and NameKey in the menu text
    // are found through this parent.
    rti->AddParent<cOnlineHighscoreData>(p);
}

namespace {

// Has to stay clear of the users 100 + i that Fill hands out, or a second row would count as the
// player's own.
constexpr long long kPlayer = 4711;

// A viewer whose rows, size, version, loading flag and the player's place
// the test sets.
class ScriptedViewer : public cZoruzozScoreboardViewerBase {
public:
    bool SetScoreboardID(int id) override
    {
        m_Board = id;
        ++m_Sets;
        return true;
    }
    int GetScoreboardID() const override { return m_Board; }
    bool SetFilter(int filter) override
    {
        m_Filter = filter;
        ++m_Sets;
        return true;
    }
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool mine) override
    {
        m_Country = mine;
        return true;
    }
    bool GetMyCountry() const override { return m_Country; }
    int GetScoreboardSize() const override { return m_Size; }
    int GetVersion() const override { return m_Version; }
    bool IsLoading() const override { return m_Loading; }
    const PlatformLib::ScoreboardEntry* GetEntry(int place) const override
    {
        // Places count from 1 while the deque counts from 0. Any place outside the rows gives
        // null, the same as an entry that has not arrived.
        return place >= 1 && place <= int(m_Rows.size()) ? &m_Rows[size_t(place - 1)] : nullptr;
    }
    int GetUserRank() const override { return m_Rank; }
    void Reset() override
    {
        // Forgets the board and the filter but keeps rows, size and version.
        m_Board = -1;
        m_Filter = -1;
    }
    // Counts the requests and leaves the rows alone, so a test can tell a real refresh from a mere
    // redraw.
    void Refresh() override { ++m_Refreshes; }

    // The board of n rows: user 100 + i, score 1000 * (n - i), the player
    // at the place (0: not on the board).
    void Fill(int n, int playerPlace)
    {
        m_Rows.clear();
        for (int i = 1; i <= n; ++i) {
            PlatformLib::ScoreboardEntry& entry = m_Rows.emplace_back();
            const long long user = i == playerPlace ? kPlayer : 100 + i;
            entry.m_User = PlatformLib::OnlineID(user);
            entry.m_Rank = Qv::u32(i);
            entry.m_Score = 1000LL * (n - i + 1);
            const std::string name = i == playerPlace ? "me" : "p" + std::to_string(i);
            entry.m_UserName.Set(Qv::PureString(name.c_str()));
        }
        m_Size = n;
        m_Rank = playerPlace;
        m_Loading = false;
        // The version goes up last, as the sign that the contents changed. A test that edits rows
        // or rank after Fill does so before the next frame or raises the version itself.
        ++m_Version;
    }
    void StartLoading()
    {
        // The old rows stay in place while loading; just the flag and the version change.
        m_Loading = true;
        ++m_Version;
    }

    // A deque keeps its elements where they are while it grows at the end, so pointers from
    // GetEntry stay valid until the next Fill clears it.
    std::deque<PlatformLib::ScoreboardEntry> m_Rows;
    int m_Board = -1;
    int m_Filter = 0;
    bool m_Country = false;
    int m_Size = 0;
    int m_Version = 0;
    bool m_Loading = false;
    // Three meanings: a place from 1 on, 0 for not on the board, -1 for no answer yet. It is set
    // apart from the rows, so it can point beyond them.
    int m_Rank = -1;
    int m_Sets = 0;
    int m_Refreshes = 0;
};

std::vector<ScriptedViewer*>& Viewers()
{
    static std::vector<ScriptedViewer*> viewers;
    return viewers;
}

using zzscreens::S;
using zzscreens::SourceConfig;

// Each screen serves a group of tests: "Two" is the usual dial, "One" cannot turn, "Three" goes
// round, "Shrinking" can lose its second category, "Hidden" starts with one invisible, and
// "Picked" has no TableSwitch line and uses the movie's picker. Categories with Type 4 name their
// board through LBID, while those with Superscore use board 1.
const char* const kLBMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Two = { Movie = lb_screen.cfg Handler = { Class = cLBScreen TableSwitch = ""
          AllTime = { Class = cMEKOnlineHighscoreData Type = 4 LBID = 77 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          Super = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cMEKOnlineLBDataRow NameKey = LB_SUPER } } }
  Three = { Movie = lb_screen.cfg Handler = { Class = cLBScreen TableSwitch = ""
          A = { Class = cOnlineHighscoreData Type = 4 LBID = 5 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          B = { Class = cOnlineHighscoreData Type = 4 LBID = 6 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          C = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cMEKOnlineLBDataRow NameKey = LB_SUPER } } }
  Shrinking = { Movie = lb_screen.cfg Handler = { Class = cLBScreen TableSwitch = ""
          A = { Class = cOnlineHighscoreData Type = 4 LBID = 5 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          B = { Class = cVisibilityScriptedLBData Type = 4 LBID = 6 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          C = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cMEKOnlineLBDataRow NameKey = LB_SUPER } } }
  Picked = { Movie = lb_screen.cfg Handler = { Class = cLBScreen
          AllTime = { Class = cOnlineHighscoreData Type = 0 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          Super = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cMEKOnlineLBDataRow NameKey = LB_SUPER } } }
  One = { Movie = lb_screen.cfg Handler = { Class = cLBScreen TableSwitch = ""
          AllTime = { Class = cOnlineHighscoreData Type = 4 LBID = 77 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME } } }
  Hidden = { Movie = lb_screen.cfg Handler = { Class = cLBScreen TableSwitch = "" Type = 3
          A = { Class = cOnlineHighscoreData Type = 0 DataRow = cPSOnlineLBDataRow NameKey = LB_ALLTIME }
          B = { Class = cOnlineHighscoreData Type = 1 DataRow = cPSOnlineLBDataRow NameKey = LB_WEEKLY }
          C = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cPSOnlineLBDataRow NameKey = LB_SUPER }
          D = { Class = cOnlineHighscoreData Type = 0 DataRow = cBasicLeaderboardDataDefaultRow NameKey = LB_DEFAULT } } }
}
)";

// The tests compare against these short texts instead of the program's own wording, so each key
// can be recognised in a row or an empty list.
const char* const kLBTexts = "<UTF-8>\n"
                             "[LOADING]{Loading}\n"
                             "[LBNOTRANKEDYET]{Not ranked}\n"
                             "[SBNOFRIENDS]{No friends}\n"
                             "[NEED_INTERNET]{Offline}\n"
                             "[SCOREBOARD_OVERALL]{Overall}\n"
                             "[LBMYSELF]{Around me}\n"
                             "[LBFRIENDS]{Friends}\n"
                             "[LB_ALLTIME]{All time}\n"
                             "[LB_SUPER]{Super}\n";

// Runs the real menu, movie and screen layer with scripted viewers and online services. A test
// shows a screen, fills the viewer of a category, lets frames pass and then reads the rows, the
// list or the dial. Frames matter: most changes reach the screen when the next one is run.
class LBScreenTest : public ::testing::Test {
protected:
    // Built on first use and shared by all tests of the fixture, because writing the packages is
    // independent of what a test does. It is deliberately not freed.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["lb_screen.cfg"] = SourceConfig("lb_screen.cfg");
            p->config["lb_menu.cfg"] = kLBMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        Viewers().clear();
        // The factory has to be in place before the menu is created, since the categories in it
        // obtain their viewers through it.
        cZoruzozScoreboardViewerBase::SetFactoryForTest([](int) {
            auto* viewer = new ScriptedViewer;
            Viewers().push_back(viewer);
            return PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(viewer);
        });
        Qv::MemoryInputStream stream(kLBTexts, Qv::s32(std::strlen(kLBTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The string table is a global pointer. The old one is kept and put back in TearDown, as
        // m_Strings dies with the fixture.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        m_Services = std::make_unique<zztest::FakeOnlineServices>();
        m_Services->m_UserID = kPlayer;
        m_Services->SetState(4);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is checked after start, because an ASSERT at this point would leave SetUp
        // before the driver has received the menu.
        const bool created = menu->CreateFrom(Qv::PureString("lb_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // Stays null if the menu has no layer of that name or it is of another class, which the
        // following ASSERT catches before any test uses it.
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
    }
    void TearDown() override
    {
        // Login, factory, string table and this flag are global and would otherwise leak into the
        // next test. The driver goes before the services, the factory and the strings, so the
        // screens are taken down while what they were built with is still there.
        cVisibilityScriptedLBData::s_Visible = true;
        m_Driver.reset();
        m_Services.reset();
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
        cZoruzozScoreboardViewerBase::SetFactoryForTest({});
        StringTable::sInstance = m_SavedStrings;
    }

    // Gives null for an unknown name as well as for a screen with another handler. It does not
    // activate anything, so it also serves to look at a screen that was configured but never
    // shown.
    cLBScreen* Screen(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cLBScreen*>(screen->GetHandler()) : nullptr;
    }
    // Activates the screen and runs frames until it is current and active, which takes several
    // because screens change over time. After 120 frames it gives up and the EXPECT reports it.
    cLBScreen* Show(const char* name, unsigned int param = 0)
    {
        m_Layer->Activate(Qv::PureString(name), param);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        EXPECT_TRUE(current && current->GetState() == GUI::cGUIScreen::StateActive);
        return Screen(name);
    }
    // Like Show, but for a change that has already been started, such as a step forward or back in
    // the layer.
    void WaitFor(const char* name)
    {
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return;
            m_Driver->frame();
        }
        ADD_FAILURE() << name << " did not come up";
    }
    static int TableRest() { return cLBScreen::TableRestFrames; }
    static ScriptedViewer* ViewerOf(cBasicLeaderboardData* data)
    {
        auto* online = dynamic_cast<cOnlineHighscoreData*>(data);
        // The static cast holds because the factory set in SetUp makes nothing but ScriptedViewer
        // objects. A category that is not an online one gives null.
        return online ? static_cast<ScriptedViewer*>(online->GetViewer()) : nullptr;
    }
    // The next table hides the second category of "Shrinking" while the
    // dial stands on the third.
    void TurnBackAndShrink(cLBScreen* screen, bool dragged);
    void Settle(cLBScreen* screen)
    {
        // Both conditions are needed: the lists may have stopped while the dial is still in a
        // state other than 0, or the reverse. The limit of 600 frames keeps a dial that never
        // rests from hanging the test.
        for (int i = 0; i < 600 && (screen->IsScrolling() || screen->GetDial()->GetState() != 0); ++i)
            m_Driver->frame();
    }

    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    std::unique_ptr<zztest::FakeOnlineServices> m_Services;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace

// The ellipsis counts towards the capacity. Seventy letters in 64 places become 63 letters and the
// ellipsis at index 63; forty in 32 become 31 letters and the ellipsis at index 31.
TEST(LeaderboardNames, UTF8AndUCS2NamesEndInTheEllipsisPastTheirCapacity)
{
    const std::string seventy(70, 'a');
    const PlatformLib::tZoruzozUserNameString<64> wide(Qv::PureString(seventy.c_str()));
    ASSERT_EQ(wide.length(), 64);
    EXPECT_EQ(wide[62], 'a');
    EXPECT_EQ(wide[63], 0x2026);

    std::vector<Qv::u16> forty(40, 'b');
    const PlatformLib::tZoruzozUserNameString<32> narrow(Qv::PureUcs2(forty.data(), 40));
    ASSERT_EQ(narrow.length(), 32);
    EXPECT_EQ(narrow[30], 'b');
    EXPECT_EQ(narrow[31], 0x2026);
}

// Reads the configured screen without showing it. A category without a usable row class is dropped
// from the count, whereas one without a board stays in it and merely reports itself invisible, so
// indices of later categories do not move.
TEST_F(LBScreenTest, ConfigurationLeavesOutRowlessCategoriesAndHidesTypesWithoutABoard)
{
    cLBScreen* screen = Screen("Hidden");
    ASSERT_NE(screen, nullptr);
    // D names the default row, which fills from no entry: left out.
    ASSERT_EQ(screen->GetCategoryCount(), 3);
    EXPECT_EQ(screen->GetLayoutType(), 1);
    EXPECT_TRUE(screen->GetCategory(0)->IsVisible());
    EXPECT_FALSE(screen->GetCategory(1)->IsVisible());
    EXPECT_EQ(screen->GetSlotCount(), 3);
}

// The board has more entries than the list has rows, so the rows are a window over it. The player
// at place 3 of 20 has 1000 * (20 - 3 + 1), shown as 18,000.
TEST_F(LBScreenTest, RowsBindEightNodesAndShowRanksNamesScoresAndThePlayersRow)
{
    cLBScreen* screen = Show("One");
    ASSERT_NE(screen, nullptr);
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    ASSERT_NE(data, nullptr);
    ScriptedViewer* viewer = ViewerOf(data);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(data->GetRowCount(), 8);
    viewer->Fill(20, 3);
    m_Driver->frames(3);

    // Row 1 of the window shows place 1 (the list keeps an extra row above).
    std::vector<std::string> ranks;
    for (int i = 0; i < data->GetRowCount(); ++i)
        ranks.push_back(S(data->GetRow(i)->GetRankText()));
    EXPECT_NE(std::find(ranks.begin(), ranks.end(), "1."), ranks.end());
    for (int i = 0; i < data->GetRowCount(); ++i) {
        auto* row = dynamic_cast<cPSOnlineLBDataRow*>(data->GetRow(i));
        ASSERT_NE(row, nullptr);
        // Rows that hold no entry, like the extra one above the window, have no user to compare.
        if (row->GetState() != cBasicLeaderboardDataRow::StateData)
            continue;
        const bool own = row->GetOnlineID().GetID() == kPlayer;
        EXPECT_EQ(row->IsHighlighted(), own) << i;
        if (own) {
            EXPECT_EQ(S(row->GetNameText()), "me");
            EXPECT_EQ(S(row->GetRankText()), "3.");
            EXPECT_EQ(S(row->GetScoreText()), "18,000");
        }
    }
}

// A rank of 0 or less gives no text, and from 1 on the number is followed by a point. A loading
// row has no entry to take a rank from, so it uses its index: index 6 shows "7.".
TEST_F(LBScreenTest, RankTextsFromTheFirstPlaceOnAndLoadingRowsWithTheirWouldBePlace)
{
    cLBScreen* screen = Show("One");
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    auto* row = dynamic_cast<cPSOnlineLBDataRow*>(data->GetRow(1));
    ASSERT_NE(row, nullptr);
    const struct {
        int rank;
        const char* text;
    } cases[] = {{0, ""}, {-3, ""}, {7, "7."}, {123, "123."}};
    const Qv::u16 name[] = {'x'};
    for (const auto& c : cases) {
        row->SetRowData(c.rank, Qv::PureUcs2(name, 1), 5);
        EXPECT_EQ(S(row->GetRankText()), c.text) << c.rank;
    }
    row->SetData(nullptr, 6, 77, true, false);
    EXPECT_EQ(row->GetState(), cBasicLeaderboardDataRow::StateLoading);
    EXPECT_EQ(S(row->GetRankText()), "7.");
    EXPECT_EQ(S(row->GetNameText()), "Loading");
    // The user must be cleared as well; the row held data before, and an old user could leave it
    // highlighted or showing a wrong picture.
    EXPECT_EQ(row->GetOnlineID().GetID(), -1);
    EXPECT_FALSE(row->IsHighlighted());
}

// The same entry is set twice and just the board number differs. On board 1 the stored 42,000,000
// shows as 42, that is divided by a million; on board 9 it appears in full with separators.
TEST_F(LBScreenTest, TheSuperScoreBoardShowsThePublicValue)
{
    cLBScreen* screen = Show("One");
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    auto* row = dynamic_cast<cPSOnlineLBDataRow*>(data->GetRow(1));
    PlatformLib::ScoreboardEntry entry;
    entry.m_User = PlatformLib::OnlineID(5);
    entry.m_Rank = 2;
    entry.m_Score = 42000000;
    entry.m_UserName.Set(Qv::PureString("s"));
    row->SetData(&entry, 1, 1, false, false);
    EXPECT_EQ(S(row->GetScoreText()), "42");
    row->SetData(&entry, 1, 9, false, false);
    EXPECT_EQ(S(row->GetScoreText()), "42,000,000");
}

// Checks the measured text and not the string, for both row classes: category 0 of "Two" uses
// cPSOnlineLBDataRow and category 1 uses cMEKOnlineLBDataRow. The long name has to be fitted
// somehow, but may neither wrap nor leave its box.
TEST_F(LBScreenTest, ALongNameStaysOnOneLineInsideItsBox)
{
    cLBScreen* screen = Show("Two");
    ASSERT_NE(screen, nullptr);
    // A short name, a 25-character nickname, one that fits at no size.
    const char* const names[] = {"Ann", "Bartholomew Featherstonex", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    for (int category = 0; category < 2; ++category) {
        cBasicLeaderboardDataRow* row = screen->GetCategory(category)->GetRow(1);
        ASSERT_NE(row, nullptr) << category;
        for (const char* name : names) {
            PlatformLib::ScoreboardEntry entry;
            entry.m_User = PlatformLib::OnlineID(5);
            entry.m_Rank = 2;
            entry.m_Score = 1000;
            entry.m_UserName.Set(Qv::PureString(name));
            row->SetData(&entry, 1, 77, false, false);
            const auto* ps = dynamic_cast<cPSOnlineLBDataRow*>(row);
            const auto* mek = dynamic_cast<cMEKOnlineLBDataRow*>(row);
            // Exactly one of the two casts succeeds for the rows configured in "Two", so mek is
            // valid whenever ps is null.
            const cGUIQVMovieNodeOwner& node = ps ? ps->GetName() : mek->GetName();
            ASSERT_TRUE(node.IsValid()) << category;
            const cRenderableTextObject* text = node.AsTextNode()->GetTextObject();
            ASSERT_NE(text, nullptr);
            const auto& info = text->GetTextInfo();
            EXPECT_EQ(info.m_LineCount, 1) << category << " " << name;
            EXPECT_GE(info.m_X, 0.0f) << category << " " << name;
            EXPECT_LT(info.m_X + info.m_Width, text->GetBoxWidth()) << category << " " << name;
        }
    }
}

// List items count from 0 and places from 1, so place 30 selects item 29. A pending flag carries
// the wish to select the player's row across frames until the viewer can answer it.
TEST_F(LBScreenTest, AFilterChangeRewindsAndSelectsThePlayersRowOnceLoaded)
{
    cLBScreen* screen = Show("One");
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    ScriptedViewer* viewer = ViewerOf(data);
    cGUIListBox* list = data->GetListBox();
    ASSERT_NE(list, nullptr);
    // Friends (2): one try, once loaded.
    ASSERT_EQ(screen->GetCurrentFilter(), 2);
    // The friends filter looks once. The place is within the forty rows, so that one try succeeds
    // and the flag drops.
    viewer->Fill(40, 30);
    m_Driver->frames(2);
    EXPECT_EQ(list->GetSelectedItem(), 29);
    EXPECT_FALSE(data->IsOwnRowPending());

    // Around me (1): keeps trying on later versions until the place is
    // within the rows; -1 (no answer yet) selects nothing.
    data->SetFilter(1);
    // The list goes back to the top at once, before any frame or new data.
    EXPECT_EQ(list->GetSelectedItem(), 0);
    viewer->StartLoading();
    m_Driver->frames(2);
    viewer->Fill(10, 0);
    // Fill set the rank to 0, and this replaces it before a frame can read it. Place 25 lies
    // beyond the ten rows loaded, so the selection has to wait.
    viewer->m_Rank = 25;
    m_Driver->frames(2);
    EXPECT_TRUE(data->IsOwnRowPending());
    // Now the rows reach place 25, and the waiting selection lands on item 24.
    viewer->Fill(30, 25);
    m_Driver->frames(2);
    EXPECT_EQ(list->GetSelectedItem(), 24);
    EXPECT_FALSE(data->IsOwnRowPending());

    // Setting the filter it already has still rewinds: the selection leaves item 24 for 0. An
    // answer of -1 then ends the waiting, and nothing is selected in its place.
    data->SetFilter(1);
    viewer->Fill(30, 0);
    viewer->m_Rank = -1;
    ++viewer->m_Version;
    m_Driver->frames(2);
    EXPECT_EQ(list->GetSelectedItem(), 0);
    EXPECT_FALSE(data->IsOwnRowPending());
}

// Update returns 2 while the viewer loads and then counts down once per call, giving one more step
// after the data arrived before it rests at 0. It is called directly, with no frames between, so
// that each step can be seen.
TEST_F(LBScreenTest, TheLoadingCountdownRunsTwoOneZero)
{
    cLBScreen* screen = Show("One");
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    ScriptedViewer* viewer = ViewerOf(data);
    viewer->StartLoading();
    EXPECT_EQ(data->Update(), 2);
    viewer->Fill(5, 1);
    EXPECT_EQ(data->Update(), 1);
    EXPECT_EQ(data->Update(), 0);
    EXPECT_EQ(data->Update(), 0);
}

// GetEmptyText follows the filter, and filter 3 has no text. GetShownEmptyText is what the list
// displays, and there the missing connection takes precedence over the filter's text.
TEST_F(LBScreenTest, EmptyTextsOfTheFiltersAndOffline)
{
    cLBScreen* screen = Show("Two");
    auto* overlay = dynamic_cast<cMEKOnlineHighscoreData*>(screen->GetCategory(0));
    ASSERT_NE(overlay, nullptr);
    const struct {
        int filter;
        const char* text;
    } cases[] = {{0, "Not ranked"}, {1, "Not ranked"}, {2, "No friends"}, {3, ""}};
    for (const auto& c : cases) {
        overlay->SetFilter(c.filter);
        EXPECT_EQ(S(overlay->GetEmptyText()), c.text) << c.filter;
    }
    // Offline the overlay variant's empty list says so.
    overlay->SetFilter(0);
    m_Services->SetState(0);
    m_Driver->frames(2);
    EXPECT_EQ(S(overlay->GetShownEmptyText()), "Offline");
}

// Without a social login the friends filter hides the board behind the overlay: of twelve entries
// one remains, the player's, and it is numbered 1 although the real place is 4. The login brings
// back all twelve.
TEST_F(LBScreenTest, TheConnectOverlayShowsThePlayerAloneAsFirstUntilASocialLogin)
{
    cLBScreen* screen = Show("Two");
    auto* overlay = dynamic_cast<cMEKOnlineHighscoreData*>(screen->GetCategory(0));
    ASSERT_NE(overlay, nullptr);
    ScriptedViewer* viewer = ViewerOf(overlay);
    ASSERT_EQ(overlay->GetFilter(), 2);
    viewer->Fill(12, 4);
    m_Driver->frames(3);
    EXPECT_TRUE(overlay->IsOverlayActive());
    EXPECT_EQ(overlay->GetDataSize(), 1);
    // Without this flag the loop would pass if no row held data at all.
    bool shown = false;
    for (int i = 0; i < overlay->GetRowCount(); ++i) {
        cBasicLeaderboardDataRow* row = overlay->GetRow(i);
        if (row->GetState() != cBasicLeaderboardDataRow::StateData)
            continue;
        shown = true;
        EXPECT_EQ(S(row->GetRankText()), "1.");
        EXPECT_EQ(S(row->GetNameText()), "me");
        EXPECT_TRUE(row->IsHighlighted());
    }
    EXPECT_TRUE(shown);

    // The login goes through the handler's own completion and not through the test setter, so the
    // category finds out about it as it would in the game.
    cFacebookHandler::sLoginScript login;
    login.UserID = "fb1";
    login.UserName = "Me";
    cFacebookHandler::Get()->CompleteLogin(login);
    m_Driver->frames(3);
    EXPECT_FALSE(overlay->IsOverlayActive());
    EXPECT_EQ(overlay->GetDataSize(), 12);
}

// Sixty frames make one second. At 19 seconds the dial still stands, at 21 it has started to turn.
TEST_F(LBScreenTest, TheDialTurnsAfterTwentySecondsAndAnyChangePutsTheNextTurnAt120)
{
    cLBScreen* screen = Show("Two");
    ASSERT_EQ(screen->GetCurrentCategory(), 0);
    m_Driver->frames(60 * 19);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
    m_Driver->frames(60 * 2);
    Settle(screen);
    EXPECT_EQ(screen->GetCurrentCategory(), 1);

    screen->StepFilter();
    // A change sets the wait to 120 seconds. The loose bound of 100 shows that it is not the usual
    // 20, and the 30 seconds that follow would have turned the dial had it been.
    EXPECT_GT(screen->GetAutoAdvanceTimer(), 100.0f);
    m_Driver->frames(60 * 30);
    EXPECT_EQ(screen->GetCurrentCategory(), 1);
}

// Waits 25 seconds, past the 20 after which a dial with several options turns, and then tries by
// hand. Neither may begin a scroll, as there is no other category to go to.
TEST_F(LBScreenTest, OneCategoryNeverTurns)
{
    cLBScreen* screen = Show("One");
    m_Driver->frames(60 * 25);
    screen->SwitchCategoryRight();
    EXPECT_FALSE(screen->IsScrolling());
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
}

// The filter counts down from 2 and wraps from 0 back to 2, so three steps return to the start.
// The step reaches each category and not just the current one, or the lists would disagree after a
// turn of the dial.
TEST_F(LBScreenTest, TheFilterStepGoesFriendsAroundMeOverallFriends)
{
    cLBScreen* screen = Show("Two");
    std::vector<int> filters{screen->GetCurrentFilter()};
    const int reports = screen->GetReportCount();
    for (int i = 0; i < 3; ++i) {
        screen->StepFilter();
        filters.push_back(screen->GetCurrentFilter());
    }
    EXPECT_EQ(filters, (std::vector<int>{2, 1, 0, 2}));
    for (int i = 0; i < screen->GetCategoryCount(); ++i)
        EXPECT_EQ(dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(i))->GetFilter(), 2);
    // No table is current: no report.
    EXPECT_EQ(screen->GetReportCount(), reports);
}

// A button sets the table at once but with a countdown of 1, so boards and report follow in the
// next frame. The first button stands for table 1, hence button 1 + 1 selects table 2.
TEST_F(LBScreenTest, TableButtonsApplyOnTheNextFrame)
{
    cLBScreen* screen = Show("Two");
    screen->OnComponentEvent(0, cLBScreen::ComponentTableButton1 + 1);
    EXPECT_EQ(screen->GetCurrentTable(), 2);
    EXPECT_EQ(screen->GetTableCountdown(), 1);
    const int reports = screen->GetReportCount();
    m_Driver->frame();
    EXPECT_EQ(screen->GetTableCountdown(), 0);
    EXPECT_EQ(screen->GetReportCount(), reports + 1);
    EXPECT_EQ(screen->GetReportedTable(), 2);
    // The super-score category keeps board 1 for every table.
    EXPECT_EQ(dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(1))->GetScoreboardID(), 1);
}

// The name comes from a different place for each kind of user: the player's from the social login,
// a friend's from the friend list, a stranger's from the record stored with the entry. If the
// record does not allow it, or the player has no social login, the name on the board remains and
// no picture is requested.
TEST_F(LBScreenTest, PictureRowsShowNamesAndPicturesAsTheUserGrantsThem)
{
    const long long stranger = 900;
    const long long buddy = 901;
    // The friend list is a global object, so it is emptied before and after; a friend left by
    // another test would turn a stranger into a friend.
    cFacebookFriendsHandler::Get().ClearFriendsForTest();
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(buddy), Qv::PureString("Buddy"));
    const struct {
        const char* name;
        long long user;
        bool socialLogin;
        int visibility;
        const char* shown;
        bool picture;
    } cases[] = {
        {"player, no social login", kPlayer, false, 2, "board", false},
        {"player, hidden", kPlayer, true, 0, "board", false},
        {"player, shown", kPlayer, true, 2, "Me Social", true},
        {"player, everyone", kPlayer, true, 2, "Me Social", true},
        {"friend, hidden", buddy, false, 0, "board", false},
        {"friend, everyone", buddy, false, 2, "Buddy", true},
        {"stranger, hidden", stranger, false, 0, "board", false},
        {"stranger, everyone", stranger, false, 2, "Record", true},
    };
    for (const auto& c : cases) {
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.socialLogin ? "fb" : ""), Qv::PureString("Me Social"),
                                                 Qv::PureString(""));
        cMEKUserData record;
        // The visibility in the table is reduced to off or on for both switches; 0 hides and any
        // other value shows.
        record.m_Communication = c.visibility != 0 ? 1 : 0;
        record.m_ShowSocialName = c.visibility != 0 ? 1 : 0;
        const Qv::u16 recordName[] = {'R', 'e', 'c', 'o', 'r', 'd'};
        record.m_Name.set(Qv::PureUcs2(recordName, 6));
        record.SetPictureID(Qv::PureString("pic"));
        PlatformLib::ScoreboardEntry entry;
        entry.m_User = PlatformLib::OnlineID(c.user);
        entry.m_Rank = 3;
        entry.m_Score = 10;
        entry.m_UserName.Set(Qv::PureString("board"));
        // The record travels inside the entry as serialized bytes, and the row has to unpack it to
        // learn what the user allows.
        entry.m_ExtraData = record.Serialize(5);
        // A new row for each case, so that a name or picture user from the case before cannot make
        // this one pass.
        cMEKOnlineLBDataRow row;
        row.SetData(&entry, 2, 77, false, false);
        EXPECT_EQ(S(row.GetNameText()), c.shown) << c.name;
        // The avatar user is the entry's user if and only if a picture may be shown, so this
        // comparison also fails when a picture is requested that should not be.
        EXPECT_EQ(row.GetAvatarUser().GetID() == c.user, c.picture) << c.name;
        EXPECT_EQ(row.IsHighlighted(), c.user == kPlayer) << c.name;
    }
    // A stranger who shows the name becomes a friend: the friend's social
    // name then stands for it.
    cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(""), Qv::PureString(""), Qv::PureString(""));
    cMEKUserData record;
    const Qv::u16 recordName[] = {'R'};
    record.m_Name.set(Qv::PureUcs2(recordName, 1));
    PlatformLib::ScoreboardEntry entry;
    entry.m_User = PlatformLib::OnlineID(stranger);
    entry.m_Rank = 4;
    entry.m_UserName.Set(Qv::PureString("board"));
    entry.m_ExtraData = record.Serialize(5);
    cMEKOnlineLBDataRow row;
    row.SetData(&entry, 3, 77, false, false);
    EXPECT_EQ(S(row.GetNameText()), "R");
    // The row looks the friend up each time data is set. The same entry is therefore set again,
    // and the record's "R" gives way to the friend's name.
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(stranger), Qv::PureString("New Friend"));
    row.SetData(&entry, 3, 77, false, false);
    EXPECT_EQ(S(row.GetNameText()), "New Friend");
    cFacebookFriendsHandler::Get().ClearFriendsForTest();
}

// These rows differ from the picture rows in two ways: a friend is shown with the record's name
// and not the one in the friend list, and the player's own visibility is read from the loaded
// statistics instead of the entry's record.
TEST_F(LBScreenTest, PaneRowsWhileLoadingAndForThePlayerFriendsAndStrangers)
{
    const Qv::u16 boardName[] = {'b', 'o', 'a', 'r', 'd'};
    cMEKLBPaneRow row;
    cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(""), Qv::PureString(""), Qv::PureString(""));
    // A loading row stays blank without a social login. With one it shows the loading text and its
    // place, index 2 giving "3.".
    row.SetData(nullptr, 2, 77, false, true);
    EXPECT_EQ(S(row.GetNameText()), "");
    EXPECT_EQ(S(row.GetRankText()), "");
    cFacebookHandler::Get()->SetLoginForTest(Qv::PureString("fb"), Qv::PureString("Me Social"), Qv::PureString(""));
    row.SetData(nullptr, 2, 77, false, true);
    EXPECT_EQ(S(row.GetNameText()), "Loading");
    EXPECT_EQ(S(row.GetRankText()), "3.");

    cFacebookFriendsHandler::Get().ClearFriendsForTest();
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(901), Qv::PureString("Buddy"));
    cMEKStatHandler::ResetUserStatsForTest();
    const struct {
        const char* name;
        long long user;
        bool statsLoaded;
        int visibility;
        const char* shown;
    } cases[] = {
        {"player, statistics not loaded", kPlayer, false, 2, "board"},
        {"player, name hidden", kPlayer, true, 0, "board"},
        {"player, name shown", kPlayer, true, 2, "Me Social"},
        {"friend, shown", 901, false, 2, "Rec"},
        {"friend, hidden", 901, false, 0, "board"},
        {"stranger, everyone", 900, false, 2, "Rec"},
    };
    for (const auto& c : cases) {
        // The statistics are one shared object, changed here through a reference, which is why
        // they are reset before and after the cases. The social login set above remains in force
        // for all of them.
        cMEKUserStatsData& stats = cMEKStatHandler::GetUserStatsData();
        stats.m_Loaded = c.statsLoaded;
        stats.m_Record.m_ShowSocialName = c.visibility != 0 ? 1 : 0;
        cMEKUserData record;
        record.m_ShowSocialName = c.visibility != 0 ? 1 : 0;
        const Qv::u16 recordName[] = {'R', 'e', 'c'};
        record.m_Name.set(Qv::PureUcs2(recordName, 3));
        LBPaneData::sEntry entry;
        entry.m_UserID = PlatformLib::OnlineID(c.user);
        entry.m_Rank = 5;
        entry.m_Score = 20;
        // The fallback for each case that may not show another name; it differs from the other
        // names so that the source can be recognised.
        entry.m_Name.set(Qv::PureUcs2(boardName, 5));
        entry.m_Data = record.Serialize(5);
        row.SetData(&entry, 4, 77, false, false);
        EXPECT_EQ(S(row.GetNameText()), c.shown) << c.name;
        EXPECT_EQ(row.IsHighlighted(), c.user == kPlayer) << c.name;
    }
    cMEKStatHandler::ResetUserStatsForTest();
    cFacebookFriendsHandler::Get().ClearFriendsForTest();
}

// The dial counts options up to the first invisible category. The third one behind it is not
// offered, so the dial has one option and turns neither by hand nor after 25 seconds.
TEST_F(LBScreenTest, AnInvisibleSecondCategoryShrinksTheDialToOneOption)
{
    cLBScreen* screen = Show("Hidden");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetDial()->GetVisibleCount(), 1);
    screen->SwitchCategoryRight();
    EXPECT_FALSE(screen->IsScrolling());
    m_Driver->frames(60 * 25);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
}

// The list position is kept as two numbers, the top row of the window and the cursor within it.
// The value 255 passed to the layer on the way out and back marks the return that restores them
// along with the category.
TEST_F(LBScreenTest, ReturningWith255RestoresTheCategoryAndTheListPosition)
{
    cLBScreen* screen = Show("Two");
    // Each board needs more rows than fit the window, or selecting item 20 could not scroll the
    // list. The player is on neither board, so no own row competes for the selection.
    for (int i = 0; i < screen->GetCategoryCount(); ++i)
        ViewerOf(screen->GetCategory(i))->Fill(40, 0);
    screen->SwitchCategoryRight();
    Settle(screen);
    ASSERT_EQ(screen->GetCurrentCategory(), 1);
    cGUIListBox* list = screen->GetCategory(1)->GetListBox();
    ASSERT_NE(list, nullptr);
    list->SetSelection(20);
    const int top = list->GetTop();
    const int cursor = list->GetCursor();
    // With a top of 0 the check at the end would hold even if nothing had been restored.
    ASSERT_GT(top, 0);

    // Another screen over it (its list positions are kept), then back.
    m_Layer->NavForward(Qv::PureString("One"), 0, 255);
    WaitFor("One");
    EXPECT_EQ(screen->GetSavedRow(1), top);
    EXPECT_EQ(screen->GetSavedOffset(1), cursor);
    m_Layer->NavBack(1, 255, 0);
    WaitFor("Two");
    Settle(screen);
    EXPECT_EQ(screen->GetCurrentCategory(), 1);
    // The list is asked for again and not reused from before, since the screen has been left in
    // the meantime.
    list = screen->GetCategory(1)->GetListBox();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTop(), top);
}

TEST_F(LBScreenTest, ButtonsOfTheDialAndTheFilter)
{
    cLBScreen* screen = Show("Two");
    // Button 3 steps the filter; 28 and 29 turn the dial; held buttons do
    // nothing.
    GUI::sButtonEventData button;
    // The event's default type counts as a press, which is why the type is first set for the held
    // case. Stepping the filter takes it from 2 to 1.
    button.m_Button = 3;
    EXPECT_TRUE(screen->OnButtonEvent(button));
    EXPECT_EQ(screen->GetCurrentFilter(), 1);
    button.m_Type = GUI::sButtonEventData::Held;
    EXPECT_FALSE(screen->OnButtonEvent(button));
    EXPECT_EQ(screen->GetCurrentFilter(), 1);
    button.m_Type = GUI::sButtonEventData::Pressed;
    button.m_Button = 29;
    EXPECT_TRUE(screen->OnButtonEvent(button));
    EXPECT_TRUE(screen->IsScrolling());
    Settle(screen);
    EXPECT_EQ(screen->GetCurrentCategory(), 1);
    button.m_Button = 28;
    EXPECT_TRUE(screen->OnButtonEvent(button));
    Settle(screen);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
}

// Six turns are two full rounds, so the step from the last category to the first is made twice:
// the category after a turn is the turn modulo 3.
TEST_F(LBScreenTest, ThreeCategoriesTurnRoundWithNeighboursWhileTurningAndOneListAtRest)
{
    cLBScreen* screen = Show("Three");
    for (int turn = 1; turn <= 6; ++turn) {
        screen->SwitchCategoryRight();
        // The highest number of active lists is gathered frame by frame, as the neighbours exist
        // just while the dial moves and are gone again once it rests.
        int most = 0;
        for (int i = 0; i < 600 && (screen->IsScrolling() || screen->GetDial()->GetState() != 0); ++i) {
            m_Driver->frame();
            most = std::max(most, screen->GetActiveCount());
        }
        EXPECT_EQ(screen->GetCurrentCategory(), turn % 3) << turn;
        // The current list and its neighbours: at most three at once.
        EXPECT_GE(most, 2) << turn;
        EXPECT_LE(most, 3) << turn;
        EXPECT_EQ(screen->GetActiveCount(), 1) << turn;
    }
}

// The friends filter depends on the server's answer, so a new friend asks the viewer for a
// refresh. With another filter the entries stay the same and just the names may change, so raising
// m_DataVersion is enough to redraw the rows. Both happen within the call, without a frame.
TEST_F(LBScreenTest, AFriendListChangeRefreshesTheFriendsBoardAndOnlyRedrawsOthers)
{
    cLBScreen* screen = Show("Two");
    auto* overlay = dynamic_cast<cMEKOnlineHighscoreData*>(screen->GetCategory(0));
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->IsEnabled());
    ScriptedViewer* viewer = ViewerOf(overlay);
    ASSERT_EQ(overlay->GetFilter(), 2);
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(901), Qv::PureString("Buddy"));
    EXPECT_EQ(viewer->m_Refreshes, 1);

    overlay->SetFilter(0);
    const int version = overlay->m_DataVersion;
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(902), Qv::PureString("Pal"));
    EXPECT_EQ(viewer->m_Refreshes, 1);
    EXPECT_EQ(overlay->m_DataVersion, version + 1);
    cFacebookFriendsHandler::Get().ClearFriendsForTest();
}

// The width is shared by all rows of a list: the widest rank decides, with "000." as the least.
// Short ranks therefore do not make the names shift from row to row.
TEST_F(LBScreenTest, TheRankColumnTakesTheWidestRankButNeverLessThanThreeDigits)
{
    cLBScreen* screen = Show("One");
    auto* data = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    ScriptedViewer* viewer = ViewerOf(data);
    viewer->Fill(20, 0);
    m_Driver->frames(2);
    const float least = data->GetRankWidth();
    ASSERT_GT(least, 0.0f) << "the rank font measures \"000.\"";
    // Returns how many rows hold data and gives back where their rank column ends. On the way it
    // checks that the end is the same in each row and that the name begins NameGap behind it.
    const auto column = [&](float& end) {
        int rows = 0;
        for (int i = 0; i < data->GetRowCount(); ++i) {
            auto* row = dynamic_cast<cBasicLeaderboardDataDefaultRow*>(data->GetRow(i));
            if (!row || row->GetState() != cBasicLeaderboardDataRow::StateData)
                continue;
            ++rows;
            const float rankEnd = row->GetRankX() + row->GetRankWidth();
            EXPECT_NEAR(row->GetNameX() - rankEnd, cBasicLeaderboardDataDefaultRow::NameGap, 1e-4f) << i;
            if (rows == 1)
                end = rankEnd;
            EXPECT_NEAR(rankEnd, end, 1e-4f) << i;
        }
        return rows;
    };
    float shortEnd = 0.0f;
    // More than two rows are required, because a single row would agree with itself and say
    // nothing about a shared column.
    ASSERT_GT(column(shortEnd), 2);

    // Places of five digits widen the column for every row.
    for (size_t i = 0; i < viewer->m_Rows.size(); ++i)
        viewer->m_Rows[i].m_Rank = Qv::u32(12340 + i);
    // The ranks were changed behind the viewer's back, so the version has to be raised by hand for
    // the list to measure them again. They run from 12340 to 12359.
    ++viewer->m_Version;
    m_Driver->frames(2);
    float longEnd = 0.0f;
    ASSERT_GT(column(longEnd), 2);
    EXPECT_GT(longEnd, shortEnd);
}

// Each pick starts the rest period anew. The first two tables stay for ten frames each and are
// never applied; the third is reported in the last frame of its rest and not one earlier.
TEST_F(LBScreenTest, FlickingThePickerAppliesOnlyTheTableItRestsOnFor45Frames)
{
    cLBScreen* screen = Show("Two");
    const int reports = screen->GetReportCount();
    screen->PickTable(1);
    m_Driver->frames(10);
    screen->PickTable(2);
    m_Driver->frames(10);
    screen->PickTable(3);
    m_Driver->frames(TableRest() - 1);
    EXPECT_EQ(screen->GetReportCount(), reports);
    m_Driver->frames(1);
    EXPECT_EQ(screen->GetReportCount(), reports + 1);
    EXPECT_EQ(screen->GetReportedTable(), 3);
    // The same table again changes nothing.
    screen->PickTable(3);
    EXPECT_EQ(screen->GetTableCountdown(), 0);
}

// Runs the same sequence twice on the same screen. The helper leaves the second category visible
// again, which the count of three options at the start of the second round relies on.
TEST_F(LBScreenTest, AHiddenSecondCategoryShrinksTheDialAndTurnsItBackFromBeyond)
{
    // Turned there by its buttons, or dragged there (a drag leaves the dial
    // no button target).
    for (const bool dragged : {false, true}) {
        cLBScreen* screen = Show("Shrinking");
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->GetDial()->GetVisibleCount(), 3);
        for (int i = 0; i < 2; ++i) {
            screen->SwitchCategoryRight();
            Settle(screen);
        }
        ASSERT_EQ(screen->GetCurrentCategory(), 2);
        // Puts the dial into the state a drag leaves behind, without having to simulate the drag
        // itself.
        if (dragged)
            screen->GetDial()->m_TargetOption = -1;
        TurnBackAndShrink(screen, dragged);
        // Another screen comes up in between, so that the next round enters "Shrinking" afresh at
        // its first category.
        m_Layer->Activate(Qv::PureString("One"), 0);
        WaitFor("One");
    }
}

void LBScreenTest::TurnBackAndShrink(cLBScreen* screen, bool dragged)
{
    // Adds the way the dial was turned to each failure message, as both rounds run through the
    // same lines.
    SCOPED_TRACE(dragged ? "dragged" : "turned by buttons");

    // The next table hides the second category: the dial stood beyond the
    // first, so it turns back to it before it shrinks.
    cVisibilityScriptedLBData::s_Visible = false;
    // The button gives a countdown of one frame, so the single frame that follows applies the
    // table and looks at the visibility again.
    screen->OnComponentEvent(0, cLBScreen::ComponentTableButton1);
    m_Driver->frame();
    EXPECT_TRUE(screen->IsScrolling());
    EXPECT_TRUE(screen->GetDial()->IsSizeChangeRunning());
    EXPECT_EQ(screen->GetDial()->GetOptionNum(), 3) << "the options shrink once the dial has arrived";
    float last = screen->GetDial()->GetPosition();
    bool backwards = true;
    int frames = 0;
    for (int i = 0; i < 600 && screen->IsScrolling(); ++i) {
        m_Driver->frame();
        ++frames;
        // The position may fall or stay, apart from rounding, but must not rise, which would mean
        // turning forwards past the end. The frame of arrival is left out, since the position can
        // change there for other reasons.
        if (screen->IsScrolling())
            backwards = backwards && screen->GetDial()->GetPosition() <= last + 1e-4f;
        last = screen->GetDial()->GetPosition();
    }
    EXPECT_TRUE(backwards);
    EXPECT_GT(frames, 3) << "the dial turns back, it does not jump";
    Settle(screen);
    EXPECT_FALSE(screen->GetDial()->IsSizeChangeRunning());
    EXPECT_EQ(screen->GetDial()->GetOptionNum(), 1);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
    // An ASSERT, because the next two lines reach into the first active list.
    ASSERT_EQ(screen->GetActiveCount(), 1);
    EXPECT_EQ(screen->GetActive(0).m_Category, 0);
    EXPECT_FLOAT_EQ(screen->GetActive(0).m_Slot->m_Position, 0.5f);
    screen->SwitchCategoryRight();
    EXPECT_FALSE(screen->IsScrolling());

    // Shown again: the dial has its three options back, no turn needed.
    cVisibilityScriptedLBData::s_Visible = true;
    // Chooses a different table than above, so that a table change takes place and the categories
    // are examined again.
    screen->OnComponentEvent(0, cLBScreen::ComponentTableButton1 + 1);
    m_Driver->frame();
    EXPECT_FALSE(screen->IsScrolling());
    EXPECT_EQ(screen->GetDial()->GetOptionNum(), 3);
}

// The counterpart to the turn back: the dial already stands on the one option that remains, so the
// options drop from three to one in the frame that applies the table, with no scroll and no size
// change left running.
TEST_F(LBScreenTest, AHiddenCategoryBeyondADialAtTheFirstShrinksItAtOnce)
{
    cLBScreen* screen = Show("Shrinking");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetCurrentCategory(), 0);
    cVisibilityScriptedLBData::s_Visible = false;
    screen->OnComponentEvent(0, cLBScreen::ComponentTableButton1);
    m_Driver->frame();
    EXPECT_FALSE(screen->IsScrolling());
    EXPECT_FALSE(screen->GetDial()->IsSizeChangeRunning());
    EXPECT_EQ(screen->GetDial()->GetOptionNum(), 1);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
    EXPECT_EQ(screen->GetActiveCount(), 1);
}

TEST_F(LBScreenTest, KeysOfTheLeaderboardsOwnHandlerAndOfTheScreensHandler)
{
    // Keys 4-7 of the screen's own handler: down and up move the list,
    // right and left turn the dial. The base screen's handler passes its
    // keys to the layer as GUI buttons, which neither turn nor move.
    struct Case {
        const char* name;
        bool ownHandler;
        Qv::u32 key;
        bool taken;
        int category;
        int rowStep;
    };
    // From category 0, left goes round to category 2 of three. The row step is compared where the
    // category stays 0, so it is 0 for the two turns.
    const Case cases[] = {
        {"own: right", true, 5, true, 1, 0},   {"own: left", true, 6, true, 2, 0},
        {"own: down", true, 4, true, 0, 1},    {"own: up", true, 7, true, 0, -1},
        {"base: right", false, 1, false, 0, 0}, {"base: key 4", false, 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        cLBScreen* screen = Show("Three");
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < screen->GetCategoryCount(); ++i)
            ViewerOf(screen->GetCategory(i))->Fill(40, 0);
        m_Driver->frames(2);
        cGUIListBox* list = screen->GetCategory(0)->GetListBox();
        ASSERT_NE(list, nullptr) << c.name;
        // Row 5 of 40 leaves room in both directions, so neither up nor down is stopped at an end
        // of the list.
        list->SetSelection(5);
        m_Driver->frames(2);
        const int row = list->GetSelectedItem();
        // Exactly one of the two handlers has the focus, which decides who receives the key. Both
        // are released at the end of the case so the next one starts without either.
        screen->GetLBKeyboardHandler().m_HasFocus = c.ownHandler;
        screen->GetKeyboardHandler().m_HasFocus = !c.ownHandler;
        GUI::sButtonEventData event;
        event.m_Button = c.key;
        const bool taken = screen->OnKeyEvent(event);
        // The return value is compared for the keys of the screen's own handler. The base cases
        // are judged by the category and the row, which must not have moved.
        if (c.taken) {
            EXPECT_TRUE(taken) << c.name;
        }
        Settle(screen);
        m_Driver->frames(2);
        EXPECT_EQ(screen->GetCurrentCategory(), c.category) << c.name;
        if (c.category == 0) {
            EXPECT_EQ(list->GetSelectedItem(), row + c.rowStep) << c.name;
        }
        screen->GetLBKeyboardHandler().m_HasFocus = false;
        screen->GetKeyboardHandler().m_HasFocus = false;
        m_Layer->Activate(Qv::PureString("One"), 0);
        WaitFor("One");
    }
}

// Follows the table from the picker to the board: the picker selects a table, the screen applies
// it after the rest, and the all-time category takes its board number from that table's entry in
// the catalogue.
TEST_F(LBScreenTest, TheMoviesTablePickerStartsOnTheActiveTableAndAppliesTheTableItRestsOn)
{
    zzgui::TestCatalogue catalogue;
    // The two tables get different boards, so the board number alone tells which table has been
    // applied. This comes before the screen is shown, as the picker starts on the active table
    // straight away.
    gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::BaseTable)->leaderboardIdAllTime = 41;
    gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->leaderboardIdAllTime = 42;
    cLBScreen* screen = Show("Picked");
    ASSERT_NE(screen, nullptr);
    cTableSwitchInterface* picker = screen->GetTableSwitch();
    ASSERT_NE(picker, nullptr) << "the leaderboard movie has a table picker";
    auto* allTime = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(0));
    auto* super = dynamic_cast<cOnlineHighscoreData*>(screen->GetCategory(1));
    ASSERT_NE(allTime, nullptr);
    // The starting table goes through the rest period too; two more frames let it be applied.
    m_Driver->frames(TableRest() + 2);
    EXPECT_EQ(picker->GetSelectedTable(), zzgui::TestCatalogue::ActiveTable);
    EXPECT_EQ(screen->GetCurrentTable(), zzgui::TestCatalogue::ActiveTable);
    EXPECT_EQ(allTime->GetScoreboardID(), 42);

    // The player steps the picker back to the table before.
    picker->Prev();
    int frames = 0;
    // Counts the frames until the new board appears, and stops after four rest periods so that a
    // table which never applies fails the checks below instead of looping forever.
    while (frames < 4 * TableRest() && allTime->GetScoreboardID() != 41) {
        m_Driver->frame();
        ++frames;
    }
    EXPECT_EQ(screen->GetCurrentTable(), zzgui::TestCatalogue::BaseTable);
    EXPECT_EQ(allTime->GetScoreboardID(), 41);
    EXPECT_GE(frames, TableRest()) << "the table applies once the picker has rested on it";
    // The super score belongs to no single table, so its board is still 1 after two tables have
    // been applied.
    EXPECT_EQ(super->GetScoreboardID(), 1);
}
