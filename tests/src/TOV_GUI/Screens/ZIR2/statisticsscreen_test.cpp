// The statistics screen on the program's statistics movie over a table host
// made from audit lines (an integer, a time of more than a day, a
// percentage, an average and a name longer than a row takes): the rows of
// both views, blank rows past the audits, the scrolling of a movie with
// fewer rows, the clearing and its cancel, the filter's three ways and the
// chooser, the keys, the table's icon and the screen without a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/Host/TableAudits.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/StatisticsScreen.h"
#include "base/memoryinputstream.h"
#include "scene/model.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/table/hosttable.h"
#include "../screentestkit.h"

namespace {

// Must be no shorter than cStatisticsData::TextCapacity, since the first test expects the row to
// show exactly TextCapacity letters of it.
const std::string kLongName(200, 'L');

// The table script that declares the audits. The part before "=" is the short ID that Audit()
// looks up, EntryName is the name shown in the row, and statRank gives the row order: games, time,
// pct, avg, long. "sum" has no statRank, so it gets no row and serves only as input to pct and
// avg.
std::vector<std::string> AuditLines()
{
    // An object must be declared before a later line refers to it, so sum and games come ahead of
    // pct and avg.
    return {"sh = SettingsHandler('SettingsHandler')",
            "om = OperatorMenu('OperatorMenu')",
            "games = BookingINT('Games')",
            "games.EntryName = 'GAMES'",
            "games.statRank = 1",
            "time = BookingTIME('Time')",
            "time.EntryName = 'TIME'",
            "time.statRank = 2",
            "sum = Booking('Sum')",
            "sum.EntryName = 'SUM'",
            "pct = BookingPercent('Pct')",
            "pct.EntryName = 'PCT'",
            "pct.part = sum",
            "pct.total = games",
            "pct.statRank = 3",
            "avg = BookingAverage('Avg')",
            "avg.EntryName = 'AVG'",
            "avg.summa = sum",
            "avg.count = games",
            "avg.statRank = 4",
            "long = BookingINT('Long')",
            "long.EntryName = '" + kLongName + "'",
            "long.statRank = 5"};
}

// The running game over a host of the audit lines.
class AuditGame : public cRunningTableGame {
public:
    // The script lines and the context ID must be in the folder before makeHost builds the table
    // from it. Set(this) comes last, so the screen can find the running game only once its host
    // exists.
    explicit AuditGame(int contextId) : id(contextId)
    {
        folder.addLogic("game/FR", "skeleton_00.py", AuditLines());
        folder.info().contextId = contextId;
        host = zztest::makeHost(folder);
        Set(this);
    }
    // The game is withdrawn before its host shuts down, so nothing can reach a closed table
    // through the running game. It is a local of the test body and therefore goes before TearDown
    // ends the GUI, which outlives the table.
    ~AuditGame() override
    {
        Set(nullptr);
        host->Shutdown();
    }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return false; }
    bool HasTableGuideState() const override { return false; }
    int GetRunningTableID() const override { return id; }
    // Points the audits at the host on each call and returns the same member each time, which lets
    // the profile test compare the screen's table with &game.audits.
    cRunningTableAudits* GetRunningAudits() override
    {
        audits.SetTable(host.get());
        return &audits;
    }

    // The cast is unchecked, so the ID must be that of a Booking in AuditLines(), by its script
    // variable ("games") and not by its EntryName ("GAMES").
    Booking* Audit(const char* id) { return static_cast<Booking*>(host->FindObjectByShortID(Qv::PureString(id))); }
    SettingsHandler& Handler() { return *static_cast<SettingsHandler*>(host->FindObjectByShortID(Qv::PureString("sh"))); }
    // Writes the value for both views: after setting games to 3, the all-time count and the count
    // since clearing both read 3, until Reset(false) brings the second to 0.
    void SetAudit(const char* id, BookingValue value) { Handler().SetBooking(Audit(id), value); }

    int id;
    zztest::TableFolder folder;
    // Declared after the folder it is built from and before the audits that point at it, so
    // destruction runs audits, host, folder.
    std::unique_ptr<FRTable> host;
    FRTableAudits audits;
};

using zzscreens::S;
using zzscreens::SourceConfig;

// The program's movie with its first three row nodes only (one row in the
// window).
std::string FewRows()
{
    std::string movie = SourceConfig("statistics_screen.cfg");
    // The cut runs from the fourth row to the last place where the movie's two outer blocks close;
    // rfind keeps that closing text out of the cut.
    const size_t from = movie.find("\n      Row4 = {");
    const size_t to = movie.rfind("\n  }\n}");
    // If the program's movie no longer has these markers it comes back whole, and the tests on
    // "Few" then stop at their row count of 3 or at their first positions.
    if (from == std::string::npos || to == std::string::npos || to < from)
        return movie;
    // The brace that closed the block around the rows went with the cut, so one is put back here.
    movie.replace(from, to - from, " }");
    return movie;
}

// The program's movie with a chooser of the two views in place of the
// switch button.
std::string WithChooser()
{
    std::string movie = SourceConfig("statistics_screen.cfg");
    // Relies on ResetBtn being the entry right after FilterBtn, because everything between the two
    // markers is replaced.
    const size_t at = movie.find("    FilterBtn = {");
    const size_t end = movie.find("    ResetBtn = {");
    if (at == std::string::npos || end == std::string::npos)
        return movie;
    movie.replace(at, end - at,
                  "    FilterChooser = { Class = cGUIQVModelNode File = chooser_sample.qvm PosDummy = FilterBtnPos\n"
                  "      Name = { Class = cGUIQVStaticTextNode Rectangle = ChooserNameRect Text = \"STATISTICS_VIEW\" "
                  "Font = gui_sans.fnt HAlign = 4 }\n"
                  "      Option = { Class = cGUIQVDynamicTextNode Rectangle = ChooserNameRect Font = gui_sans.fnt }\n"
                  "      Anim = { Class = cGUIQVAnimNode File = chooser_sample_clips.qva } }\n");
    return movie;
}

// Three screens share one handler class and differ only in their movies. The fake box layer takes
// the place of real message boxes, so tests can read and answer them.
const char* const kStatisticsMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } PauseMenu = 1
  Stats = { Movie = statistics_screen.cfg Handler = { Class = cStatisticsScreen } }
  Few = { Movie = statistics_few.cfg Handler = { Class = cStatisticsScreen } }
  Chooser = { Movie = statistics_chooser.cfg Handler = { Class = cStatisticsScreen } }
}
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";

// The texts differ from their keys, so a check for "Clear?" also proves that the key was looked up
// in this table. The box's buttons are compared by key instead.
const char* const kStatisticsTexts = "<UTF-8>\n"
                                     "[STATISTICS_ALL_TIME]{All time}\n"
                                     "[STATISTICS_LAST_RESET]{Since cleared}\n"
                                     "[STATISTICS_VIEW]{Show}\n"
                                     "[AUDITS_AREYOUSURE]{Clear?}\n"
                                     "[CLEAR_AUDITS]{Clear}\n"
                                     "[MBCANCEL]{Cancel}\n"
                                     "[MBOK]{OK}\n";

// The order for a test is: SetUp installs the strings and the interface, the body builds an
// AuditGame and fills its audits, Start() brings up the GUI, and Show() enters a screen. A test
// that wants no table leaves the game out.
class StatisticsScreenTest : public ::testing::Test {
protected:
    // Built and written once, by the first test that starts the GUI, then shared by the later
    // ones. It is kept for the whole run, so tests must not change it.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["statistics_screen.cfg"] = SourceConfig("statistics_screen.cfg");
            p->config["statistics_few.cfg"] = FewRows();
            p->config["statistics_chooser.cfg"] = WithChooser();
            p->config["statistics_menu.cfg"] = kStatisticsMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        Qv::MemoryInputStream stream(kStatisticsTexts, Qv::s32(std::strlen(kStatisticsTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        m_SavedInterface = FRInterface::m_Instance;
        // Cleared so that CreateInterface makes a fresh instance while the saved one stays intact
        // for TearDown to put back. This happens before the test body because the game's host is
        // built there.
        FRInterface::m_Instance = nullptr;
        FRInterface::CreateInterface<WYNInterface>();
    }
    // Kept apart from SetUp so a test can fill the audits first. A failed ASSERT here leaves only
    // this method, not the test that called it.
    void Start()
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("statistics_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // m_Layer and m_Boxes are plain pointers into the GUI's layers, to be used only while the
        // driver lives.
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        // The boxes' channels work once a first box has been through them.
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("MBOK"), 0, 1, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
        // Called for its waiting only: it runs frames until the box is up, as Answer needs a box
        // to answer.
        Box();
        Answer(0);
    }
    void TearDown() override
    {
        // Open boxes end while the driver can still run frames. The strings and the interface are
        // swapped back only after the GUI is gone, so it never runs on the wrong ones. The driver
        // is null if a test never called Start().
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        StringTable::sInstance = m_SavedStrings;
        delete FRInterface::m_Instance;
        FRInterface::m_Instance = m_SavedInterface;
    }

    // Activates the named screen, runs frames until it has arrived and returns its handler, or
    // null if there is no such screen or its handler is of another class. Callers check for null
    // before going on.
    cStatisticsScreen* Show(const char* name)
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            // The name is checked as well as the state, because the screen being left can still be
            // the current, active one for some frames.
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        EXPECT_TRUE(current && current->GetState() == GUI::cGUIScreen::StateActive);
        m_Driver->frames(2);
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cStatisticsScreen*>(screen->GetHandler()) : nullptr;
    }
    // Waits at most 120 frames for a box and returns its text; an empty string means that none
    // came.
    std::string Box()
    {
        for (int i = 0; i < 120 && !m_Boxes->m_Shown; ++i)
            m_Driver->frame();
        return m_Boxes->m_Shown ? m_Boxes->m_Text : std::string();
    }
    // The index is the number after the colon in m_Buttons: with "CLEAR_AUDITS:0" and
    // "MBCANCEL:1", Answer(1) cancels. The frames let the answer reach the screen before the test
    // looks at it.
    void Answer(int index)
    {
        m_Boxes->Answer(index);
        for (int i = 0; i < 60 && cGUIMsgBoxHandler::IsAnyActive(); ++i)
            m_Driver->frame();
    }
    // The texts of the rows in the window (the list's extra rows left out),
    // "name=value" each.
    static std::vector<std::string> Window(cStatisticsScreen& screen)
    {
        std::vector<std::string> rows;
        cStatisticsData& data = *screen.GetData();
        // Row 0 and the last row are the extra ones. A row count of 8 gives rows 1 to 6, and a
        // count of 3 gives row 1 alone, so index 0 of the result is data row 1.
        for (int row = 1; row + 1 < data.GetRowCount(); ++row)
            rows.push_back(S(data.GetShownName(row)) + "=" + S(data.GetShownValue(row)));
        return rows;
    }
    // Leaves m_Type at its default, which the screen takes as a press; a test for another kind
    // sets it afterwards.
    static GUI::sButtonEventData Button(int code)
    {
        GUI::sButtonEventData event;
        event.m_Button = Qv::u32(code);
        return event;
    }

    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    FRInterface* m_SavedInterface = nullptr;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

} // namespace

TEST_F(StatisticsScreenTest, RowsShowEachViewAsTheTableFormatsItAndBlankRowsPastTheAudits)
{
    AuditGame game(-7);
    game.SetAudit("games", BookingValue::Int(3));
    game.SetAudit("sum", BookingValue::Float(10.0f));
    game.SetAudit("time", BookingValue::Float(90031.0f));
    game.SetAudit("long", BookingValue::Int(2));
    // Since the clearing: one game of 30 s.
    game.Handler().Reset(false);
    // AddBooking counts in both views: games becomes 3 + 1 = 4 for all time and 0 + 1 = 1 since
    // the clearing.
    game.Handler().AddBooking(game.Audit("games"), BookingValue::Int(1));
    game.Handler().AddBooking(game.Audit("time"), BookingValue::Float(30.0f));
    // Six bookings are declared, but sum has no rank and is not counted.
    ASSERT_EQ(game.host->GetStatsNum(), 5);
    Start();
    cStatisticsScreen* screen = Show("Chooser");
    ASSERT_NE(screen, nullptr);
    cStatisticsData& data = *screen->GetData();
    // Six rows in the window and one extra row at each end; with five audits, the sixth window row
    // stays blank.
    EXPECT_EQ(data.GetRowCount(), 8);
    EXPECT_EQ(data.GetDataSize(), 5);
    EXPECT_EQ(screen->GetTableID(), -7);
    EXPECT_EQ(screen->GetCatalogueIndex(), -1);

    const std::string cut = std::string(cStatisticsData::TextCapacity, 'L');
    // Percentage and average: as the table gives them (below).
    struct Case {
        bool allTime;
        const char* games;
        const char* time;
        const char* longValue;
    };
    // All-time seconds are 90031 + 30 = 90061, which is 86400 + 3600 + 60 + 1, hence one day and
    // 01:01:01. Since the clearing only the 30 seconds count.
    const Case cases[] = {{true, "GAMES=4", "TIME=1 day 01:01:01", "=2"}, {false, "GAMES=1", "TIME=00:00:30", "=0"}};
    for (const Case& c : cases) {
        // The first case finds the screen already in the all-time view, so only the second one
        // toggles.
        if (screen->IsAllTime() != c.allTime) {
            GUI::sButtonEventData toggle = Button(3);
            EXPECT_TRUE(screen->OnButtonEvent(toggle));
        }
        m_Driver->frames(2);
        const std::vector<std::string> rows = Window(*screen);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[0], c.games);
        EXPECT_EQ(rows[1], c.time);
        EXPECT_EQ(rows[4], cut + c.longValue);
        // Past the audits: a blank row.
        EXPECT_EQ(rows[5], "=");
        // The rows say what the table says.
        for (int i = 0; i < 5; ++i) {
            // Cut as the row cuts it, so the long name compares equal; the short names pass
            // through unchanged.
            const std::string name = S(game.host->GetStatName(i).View()).substr(0, cStatisticsData::TextCapacity);
            EXPECT_EQ(rows[size_t(i)], name + "=" + S(game.host->GetStatValue(i, c.allTime ? 1 : 0).View())) << i;
        }
        EXPECT_EQ(S(screen->GetShownFilterText()), c.allTime ? "All time" : "Since cleared");
        EXPECT_EQ(screen->GetFilterChooser()->GetSelectedData(), c.allTime ? 1 : 0);
    }
    // The all-time sum of 10 over 4 games is 2.5, so a percentage above 100 is shown as it is.
    EXPECT_EQ(S(game.host->GetStatValue(2, 1).View()), "250.00%");
    // The row above the window is the list's extra row: blank.
    EXPECT_EQ(S(data.GetShownName(0)), "");
}

TEST_F(StatisticsScreenTest, ClearingAsksFirstCancelKeepsEverythingAndClearShowsTheClearedView)
{
    AuditGame game(-7);
    game.SetAudit("games", BookingValue::Int(3));
    Start();
    cStatisticsScreen* screen = Show("Chooser");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsAllTime());

    screen->OnComponentEvent(0, cStatisticsScreen::ComponentResetButton);
    EXPECT_EQ(Box(), "Clear?");
    EXPECT_EQ(m_Boxes->m_Buttons, (std::vector<std::string>{"CLEAR_AUDITS:0", "MBCANCEL:1"}));
    Answer(1);
    m_Driver->frames(2);
    EXPECT_TRUE(screen->IsAllTime());
    EXPECT_EQ(Window(*screen)[0], "GAMES=3");
    // The cleared view is read from the table itself, since the screen still shows all time and
    // would not reveal a clearing there.
    EXPECT_EQ(S(game.host->GetStatValue(0, 0).View()), "3");

    screen->OnComponentEvent(0, cStatisticsScreen::ComponentResetButton);
    EXPECT_EQ(Box(), "Clear?");
    Answer(0);
    m_Driver->frames(2);
    EXPECT_FALSE(screen->IsAllTime());
    EXPECT_EQ(screen->GetFilterChooser()->GetSelectedData(), cStatisticsScreen::ValueSinceReset);
    EXPECT_EQ(S(screen->GetShownFilterText()), "Since cleared");
    EXPECT_EQ(Window(*screen)[0], "GAMES=0");
    // All time keeps its count.
    EXPECT_EQ(S(game.host->GetStatValue(0, 1).View()), "3");
}

TEST_F(StatisticsScreenTest, TheChooserSetsTheViewTheButtonAndCodeThreeToggleItAndMoveTheChooser)
{
    AuditGame game(-7);
    game.SetAudit("games", BookingValue::Int(3));
    // Makes the two views differ, 3 for all time against 0 since the clearing, so the first row
    // tells which one is drawn.
    game.Handler().Reset(false);
    Start();
    {
        cStatisticsScreen* screen = Show("Chooser");
        ASSERT_NE(screen, nullptr);
        cGUIChooser& chooser = *screen->GetFilterChooser();
        // The chooser's own change: the view follows it; the chooser is not
        // set again (it already shows the option).
        chooser.SetSelectedByData(cStatisticsScreen::ValueSinceReset);
        screen->OnComponentEvent(4, cStatisticsScreen::ComponentFilterChooser);
        m_Driver->frames(2);
        EXPECT_FALSE(screen->IsAllTime());
        EXPECT_EQ(Window(*screen)[0], "GAMES=0");
        // Code 3 toggles with the filter sound and the chooser follows;
        // releases are not taken.
        zzgui::RecordingMenuSounds sounds;
        GUI::sButtonEventData press = Button(3);
        EXPECT_TRUE(screen->OnButtonEvent(press));
        EXPECT_TRUE(screen->IsAllTime());
        const Qv::PureString filterSound = cGUISFX::GetSampleName(cStatisticsScreen::FilterSound);
        EXPECT_EQ(sounds.plays,
                  std::vector<std::string>{std::string(filterSound.chars(), size_t(filterSound.length()))});
        EXPECT_EQ(chooser.GetSelectedData(), cStatisticsScreen::ValueAllTime);
        GUI::sButtonEventData held = Button(3);
        held.m_Type = GUI::sButtonEventData::Held;
        EXPECT_FALSE(screen->OnButtonEvent(held));
        EXPECT_TRUE(screen->IsAllTime());
        // Other codes are not taken.
        GUI::sButtonEventData other = Button(12);
        EXPECT_FALSE(screen->OnButtonEvent(other));
    }
    {
        // The program's movie: the switch button and no chooser.
        cStatisticsScreen* screen = Show("Stats");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetFilterChooser(), nullptr);
        // Read instead of assumed, so the check holds whichever view this screen starts in.
        const bool before = screen->IsAllTime();
        screen->OnComponentEvent(0, cStatisticsScreen::ComponentFilterButton);
        m_Driver->frames(2);
        EXPECT_EQ(screen->IsAllTime(), !before);
        EXPECT_EQ(Window(*screen)[0], before ? "GAMES=0" : "GAMES=3");
    }
}

TEST_F(StatisticsScreenTest, FewerRowsThanAuditsScrollWithCodesArrowsAndKeys)
{
    AuditGame game(-7);
    Start();
    cStatisticsScreen* screen = Show("Few");
    ASSERT_NE(screen, nullptr);
    cStatisticsData& data = *screen->GetData();
    ASSERT_EQ(data.GetRowCount(), 3);
    cGUIListBox& list = *screen->GetListBox();
    ASSERT_EQ(list.GetVisibleRows(), 1);
    // Gives the scroll 30 frames to settle, then reads row 1, the only window row; row 0 is the
    // extra one above it.
    auto shownFirst = [&] {
        m_Driver->frames(30);
        return S(data.GetShownName(1));
    };
    EXPECT_EQ(shownFirst(), "GAMES");
    GUI::sButtonEventData next = Button(31);
    EXPECT_TRUE(screen->OnButtonEvent(next));
    EXPECT_EQ(shownFirst(), "TIME");
    GUI::sButtonEventData prev = Button(30);
    EXPECT_TRUE(screen->OnButtonEvent(prev));
    EXPECT_EQ(shownFirst(), "GAMES");
    screen->OnComponentEvent(0, cStatisticsScreen::ComponentArrowDown);
    EXPECT_EQ(shownFirst(), "TIME");
    screen->OnComponentEvent(0, cStatisticsScreen::ComponentArrowUp);
    EXPECT_EQ(shownFirst(), "GAMES");
    // While the list has the keyboard (the key chain's next handler after
    // the context buttons), key 4 steps on and key 7 back.
    screen->GetListKeyboardHandler().OnFocused();
    ASSERT_TRUE(screen->GetListKeyboardHandler().HasFocus());
    GUI::sButtonEventData down = Button(4);
    EXPECT_TRUE(screen->OnKeyEvent(down));
    EXPECT_EQ(shownFirst(), "TIME");
    GUI::sButtonEventData up = Button(7);
    EXPECT_TRUE(screen->OnKeyEvent(up));
    EXPECT_EQ(shownFirst(), "GAMES");
}

TEST_F(StatisticsScreenTest, TheRowsFollowTheListsScrollPositionARowAtATime)
{
    AuditGame game(-7);
    Start();
    cStatisticsScreen* screen = Show("Few");
    ASSERT_NE(screen, nullptr);
    GUI::cGUIScreen* owner = m_Layer->GetScreenByName(Qv::PureString("Few"));
    ASSERT_NE(owner, nullptr);
    // Element 13 of the world matrix is the row's height on the screen; -1000 stands for a node or
    // model that was not found.
    auto rowY = [&](const char* row) {
        auto* node = dynamic_cast<cGUIQVModelNode*>(owner->GetMovie()->GetNode(Qv::PureString(row)));
        Qv::Fp::Model* model = node ? node->GetModel() : nullptr;
        return model && model->getRoot() ? model->getRoot()->getWorldMatrix()[13] : -1000.0f;
    };
    m_Driver->frames(30);
    const float rest = rowY("Root.Leaderboard.ListBox.Row2");
    // Row1 lies one place above Row2, so the difference is the height of one row and is positive.
    const float rowStep = rowY("Root.Leaderboard.ListBox.Row1") - rest;
    ASSERT_GT(rowStep, 0.0f);
    // The list turns on under the pointer (a wheel's step) and coasts: at
    // every frame the rows stand the scrolled part of a row above their
    // places, and each whole row steps the list's window on instead.
    cAbstractSelector& selector = screen->GetListBox()->GetSelector();
    selector.OnTouchEnter(0);
    selector.ScrollToNext();
    float highest = rest;
    // The first frame runs unconditionally, so the loop cannot end before the scroll has had a
    // frame to begin. The limit of 300 stops a scroll that never comes to rest.
    for (int i = 0; i < 300 && (i == 0 || selector.IsProcessing()); ++i) {
        m_Driver->frame();
        const float y = rowY("Root.Leaderboard.ListBox.Row2");
        // With a fraction of 0.25 the row stands a quarter of a row height above its resting
        // place; when a whole row has passed, the fraction starts again and the texts move on.
        EXPECT_NEAR(y, rest + selector.GetFraction() * rowStep, 1e-3f) << i;
        highest = std::max(highest, y);
    }
    // The check in the loop would also hold if the fraction stayed at 0 and the rows jumped, so
    // this one demands real movement of more than half a row.
    EXPECT_GT(highest, rest + 0.5f * rowStep) << "the rows slide on the way";
    EXPECT_GE(selector.GetSelection(), 2);
    EXPECT_NE(S(screen->GetData()->GetShownName(1)), "GAMES");
}

TEST_F(StatisticsScreenTest, ATableOutsideTheCatalogueShowsTheDefaultIcon)
{
    AuditGame game(-7);
    Start();
    cStatisticsScreen* screen = Show("Stats");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->GetTableIcon().IsValid());
    cGUIQVPlaneNode* plane = screen->GetTableIcon().AsPlane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetCurrentTexture(), nullptr);
    EXPECT_EQ(plane->GetTextureState(), cGUIQVPlaneNode::eTexture_Default);
}

TEST_F(StatisticsScreenTest, WithoutATableTheListIsEmptyAndClearingDoesNothing)
{
    Start();
    // Set up before Show, because the first message is logged while the screen comes up.
    zztest::LogCapture log(GUI::log_gui);
    cStatisticsScreen* screen = Show("Stats");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetData()->GetDataSize(), 0);
    EXPECT_EQ(Window(*screen), (std::vector<std::string>(6, "=")));
    EXPECT_EQ(log.count("statistics screen: no table runs; the list stays empty"), 1);
    // Calls the box's confirm handler directly, with no box shown. Without a table it must leave
    // the view on all time, whereas a real clearing switches to the view since the clearing.
    screen->OnClearAudits_Yes(nullptr);
    EXPECT_TRUE(screen->IsAllTime());
    EXPECT_EQ(log.count("statistics screen: no table runs; there are no audits to clear"), 1);
}

TEST_F(StatisticsScreenTest, AProfileChangeRedrawsTheKeptViewUntilTheScreenLeaves)
{
    AuditGame game(-7);
    Start();
    cStatisticsScreen* screen = Show("Chooser");
    ASSERT_NE(screen, nullptr);
    GUI::sButtonEventData toggle = Button(3);
    ASSERT_TRUE(screen->OnButtonEvent(toggle));
    ASSERT_FALSE(screen->IsAllTime());
    cGUIChooser& chooser = *screen->GetFilterChooser();
    // The version rises when the data is redrawn, so comparing it shows whether the profile event
    // reached this screen.
    const int version = screen->GetData()->m_DataVersion;
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_GT(screen->GetData()->m_DataVersion, version);
    EXPECT_FALSE(screen->GetData()->IsAllTime());
    EXPECT_EQ(chooser.GetSelectedData(), cStatisticsScreen::ValueSinceReset);

    // Another screen comes: the statistics screen no longer listens.
    Show("Stats");
    // Taken after the switch, so changes made while leaving do not count; only the trigger below
    // could raise it.
    const int left = screen->GetData()->m_DataVersion;
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_EQ(screen->GetData()->m_DataVersion, left);
    // The view is kept for the next visit; the table is let go.
    EXPECT_FALSE(screen->IsAllTime());
    EXPECT_EQ(screen->GetData()->GetTable(), nullptr);
    cStatisticsScreen* again = Show("Chooser");
    // The layer keeps the screen's handler between visits, which is why the old pointer stays
    // usable and the chosen view survives.
    ASSERT_EQ(again, screen);
    EXPECT_EQ(screen->GetData()->GetTable(), &game.audits);
    EXPECT_FALSE(screen->GetData()->IsAllTime());
}
