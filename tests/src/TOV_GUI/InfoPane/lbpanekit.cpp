/*
 * Hosts the pane classes as screens of one small menu, so that a test can show a pane by name and
 * step frames. The GUI packages are built once and shared, while the string table, catalogue,
 * profile, services and frame driver are set up anew for each test. The order matters: the texts
 * and the signed-in services are in place before the menu is created, and the driver is taken down
 * before the things it runs on. The services also report their state to the global net object, so
 * they sign out when they are destroyed.
 */
#include "lbpanekit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "GUI/GUI.h"
#include "infopanekit.h"
#include "support/callrecord.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "base/memoryinputstream.h"
#include "net.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"

namespace zzpane {

// A deque grows at its end without moving the elements it holds, so a text returned earlier still
// refers to a live string after later calls; a vector could relocate them. Each call adds an
// entry, even for a text asked for before.
Qv::PureUcs2 U(const char* text)
{
    static std::deque<Qv::Ucs2> kept;
    kept.emplace_back();
    kept.back().set(text, static_cast<Qv::s32>(std::strlen(text)));
    return kept.back();
}

PaneServices::PaneServices()
{
    // The user id is set before net.Init(), so it is already there should the initialisation ask
    // for it.
    m_UserID = UserID;
    net.Init();
}

// Signing out happens in the destructor's body, where the members and overrides of this class
// still work, so net can query them while it handles the change.
PaneServices::~PaneServices()
{
    SetOnline(false);
}

// The connection and the state are stored first, because net is handed GetState() and may query
// the services in turn. Online is state 4, offline state 0. net.Update() then runs once right
// here, without waiting for a frame of the driver.
void PaneServices::SetOnline(bool online)
{
    SetInternet(online);
    SetState(online ? 4 : 0);
    net.OnSiginStateChanged(GetState());
    net.Update();
}

// Counts over the whole record as it stands, whoever reported the calls. The length is compared
// before the bytes, which keeps memcmp from reading past a short call: with a prefix of 10
// characters, a call of 6 is skipped unread. An empty prefix matches every call.
int CallsStartingWith(const std::string& prefix)
{
    int count = 0;
    for (const Qv::String& call : zztest::recordedCalls())
        if (call.length() >= Qv::s32(prefix.size()) && std::memcmp(call.chars(), prefix.data(), prefix.size()) == 0)
            ++count;
    return count;
}

namespace {

// The member is addressed as package, bar, name, for example "gui_cfg.qvp|eggpane.cfg" below the
// data directory. A read that gives no bytes fails an expectation naming the path, but the caller
// goes on with an empty text, since EXPECT does not end the function.
std::string PackageMember(const std::string& package, const char* name)
{
    Qv::String bytes;
    const std::string path = package + "|" + name;
    Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(path.c_str()), bytes);
    EXPECT_GT(bytes.length(), 0) << path;
    return std::string(bytes.chars(), size_t(bytes.length()));
}

// The panes of the tests; every pane moves by its own animation (none), so
// it needs no info-pane layer.
const char* const kMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Online = { Movie = lbpane_online.cfg Handler = { Class = cLBPane Type = 0 DataRow = cPSLBPaneOnlineRow UseQVA = 1
             Header = LB_HEADER_ONLINE } }
  FriendsOnly = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1
                  UseOnlyFriendsScore = 1 } }
  Optimized = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1
                Optimized = 1 } }
  Weekly = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1 SubType = 1 } }
  Second = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1 SubType = 2 } }
  Fixed = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1 Leaderboard = 77 } }
  Super = { Movie = lbpane_online.cfg Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow UseQVA = 1 Superscore = 1 } }
  Local = { Movie = lbpane_local.cfg Handler = { Class = cLBPane Type = 1 DataRow = cPSLBPaneLocalRow UseQVA = 1
            Header = LB_HEADER_LOCAL } }
  BadType = { Movie = lbpane_local.cfg Handler = { Class = cLBPane Type = 3 DataRow = cPSLBPaneLocalRow UseQVA = 1 } }
  BadSubType = { Movie = lbpane_online.cfg Handler = { Class = cLBPane SubType = 5 DataRow = cPSLBPaneOnlineRow
                 UseQVA = 1 } }
  NoRowClass = { Movie = lbpane_local.cfg Handler = { Class = cLBPane Type = 1 DataRow = cNoSuchRow UseQVA = 1 } }
  Description = { Movie = descpane.cfg Handler = { Class = cDescriptionPane UseQVA = 1 } }
  Scrolling = { Movie = descpane_scroll.cfg Handler = { Class = cDescriptionPane UseQVA = 1 Scrollable = 1 } }
  Challenge = { Movie = friendpane.cfg Handler = { Class = cChallengePane UseQVA = 1 } }
  PlainChallenge = { Movie = friendpane_plain.cfg Handler = { Class = cChallengePane UseQVA = 1 } }
  King = { Movie = friendpane.cfg Handler = { Class = cZoruzozKingPane UseQVA = 1 } }
  KingIcon = { Movie = friendpane.cfg Handler = { Class = cZoruzozKingPane UseQVA = 1 Icon = no_such_icon.qvt } }
  Eggs = { Movie = eggpane.cfg Handler = { Class = cKOREggsUnlockProgressPane UseQVA = 1 } }
}
Box = { Class = cInfoPaneLayer Movie = ip_box.cfg Priority = 20
  Scores = { Handler = { Class = cLBPane Type = 1 DataRow = cPSLBPaneLocalRow Header = LB_HEADER_LOCAL }
             Movie = lbpane_local.cfg }
  Friends = { Handler = { Class = cLBPane DataRow = cPSLBPaneOnlineRow Header = LB_HEADER_ONLINE }
              Movie = lbpane_online.cfg }
  About = { Handler = cDescriptionPane Movie = descpane.cfg } }
Kings = { Class = cInfoPaneLayer Movie = ip_box.cfg Priority = 21
  Crown = { Handler = { Class = cZoruzozKingPane Icon = no_such_icon.qvt } Movie = friendpane.cfg } }
)";

// No two values are alike, so a text seen on a pane points back to the one key it came from. Keep
// that when adding entries.
const char* const kTexts = "<UTF-8>\n"
                           "[LOADING]{Loading}\n"
                           "[LBFRIENDS]{Friends}\n"
                           "[LB_HEADER_ONLINE]{Best}\n"
                           "[LB_HEADER_LOCAL]{Local}\n"
                           "[LBNOTRANKEDYET]{Not ranked}\n"
                           "[INFOPANEL_DESCRIPTION]{About}\n"
                           "[IAP_02_NAME]{Second table}\n"
                           "[PACK_DESC_7]{A pack of two tables.}\n"
                           // The friend panes' and the unlock pane's texts,
                           // their parameters in brackets.
                           "[CHALLENGE_TITLE]{Challenge}\n"
                           "[CHALLENGER_LOAD]{c-load}\n"
                           "[CHALLENGER_SIGN_IN]{c-signin}\n"
                           "[CHALLENGER_OFFLINE]{c-offline}\n"
                           "[CHALLENGER_NOFRIENDS]{c-nofriends}\n"
                           "[CHALLENGER_NOT_RANKED_YET]{c-notranked}\n"
                           "[CHALLENGER_NEED_SCORE]{need(%n,%n)}\n"
                           "[CHALLENGER_NEED_SCORE_01]{top(%n,%n,%n)}\n"
                           "[CHALLENGER_NEED_SCORE_01_PART1]{part1(%n,%n,%n)}\n"
                           "[CHALLENGER_NEED_SCORE_01_PART2]{part2(%n,%n,%n)}\n"
                           "[CHALLENGER_NEED_SCORE_02]{lead(%n,%n)}\n"
                           "[ZORUZOZKING_TITLE]{King}\n"
                           "[KING_LOAD]{k-load}\n"
                           "[KING_SIGN_IN]{k-signin}\n"
                           "[KING_OFFLINE]{k-offline}\n"
                           "[KING_NEEDS_FRIENDS]{k-needsfriends}\n"
                           "[KING_NO_KING_YET]{k-noking}\n"
                           "[KING_NEED_SCORE]{kneed(%n)}\n"
                           "[KING_NEED_SCORE_01]{king(%n,%n)}\n"
                           "[KING_NEED_SCORE_02]{youking(%n)}\n"
                           "[EGG_CONDITION_COMPLETE]{done}\n"
                           "[EGG_INFO_PANEL_SCORE]{all(%n)}\n"
                           "[EGG_INFO_PANEL_1_SESSION]{game(%n)}\n"
                           "[EGG_INFO_PANEL_BALL]{ball(%n,%n)}\n"
                           "[EGG_UNLOCK_1ST_EGG_FIRST]{first1}\n"
                           "[EGG_UNLOCK_2ND_EGG_FIRST]{first2}\n";

} // namespace

zzgui::GuiPackages& PaneTest::Packages()
{
    // The lambda runs on the first call only; later tests get the same object, which is not freed.
    // An expectation that fails while building is therefore reported against whichever test came
    // first.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        zzgui::addProgramGui(*p, gui);
        // The info-pane box of the layer's tests.
        infopanekit::AddContent(*p);
        // The pane movies are taken from the program's built configuration package, not from
        // copies kept here, so a change to a pane's movie reaches these tests.
        const std::string cfg = std::string(ZZ_PROGRAM_DATA_DIR) + "gui_cfg.qvp";
        for (const char* name : {"lbpane_online.cfg", "lbpane_local.cfg", "descpane.cfg", "descpane_scroll.cfg", "friendpane.cfg",
                                 "eggpane.cfg"})
            p->config[name] = PackageMember(cfg, name);
        // The friend panes' movie without the second top line.
        std::string plain = p->config["friendpane.cfg"];
        // The erased span runs from the two leading spaces to the line break inclusive: with the
        // name found at 200 and the break at 240, 240 - 200 + 1 = 41 characters go. A movie
        // without that line is kept whole.
        const size_t bonus = plain.find("  TopBonusText");
        if (bonus != std::string::npos)
            plain.erase(bonus, plain.find('\n', bonus) - bonus + 1);
        p->config["friendpane_plain.cfg"] = plain;
        p->config["pane_menu.cfg"] = kMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The ASSERT checks come after the string table has been swapped, so TearDown() has a saved
// pointer to restore even when one of them fails; gtest then skips the test body but still runs
// TearDown().
void PaneTest::SetUp()
{
    Qv::MemoryInputStream stream(kTexts, static_cast<Qv::s32>(std::strlen(kTexts)));
    m_Strings.readList(stream);
    m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
    // The previous global table is remembered for TearDown(). m_Strings is a member of the
    // fixture, so leaving it installed would leave a dangling pointer once the test object is
    // gone.
    m_SavedStrings = StringTable::sInstance;
    StringTable::sInstance = &m_Strings;
    m_Catalogue = std::make_unique<zzgui::TestCatalogue>();
    m_Profile = std::make_unique<zzgui::FreshProfile>();
    m_Services = std::make_unique<PaneServices>();
    m_Services->SetOnline(true);
    m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
    auto* menu = new zzgui::TestMenuObject;
    // The result is only kept here and checked after start(), so the menu is handed to the driver
    // even when its configuration fails to load.
    const bool created = menu->CreateFrom(Qv::PureString("pane_menu.cfg"));
    ASSERT_TRUE(m_Driver->start(menu));
    ASSERT_TRUE(created);
    // A raw pointer taken from the GUI's shared one: it keeps nothing alive and is usable only
    // while the menu's layers exist.
    m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(m_Layer, nullptr);
}

// Undoes SetUp() in reverse. The driver goes first, while the services, profile and catalogue
// still exist, and the global string table is put back last, so texts can be looked up until then.
void PaneTest::TearDown()
{
    m_Driver.reset();
    m_Services.reset();
    m_Profile.reset();
    m_Catalogue.reset();
    StringTable::sInstance = m_SavedStrings;
}

// The name is a key below Screens in kMenu, such as "FriendsOnly". The frames let the screen
// change run before the test looks at the pane.
void PaneTest::Show(const char* name)
{
    m_Layer->Activate(Qv::PureString(name), 0);
    Frames(4);
}

// Reads the same table that SetUp() installs as the global instance, so a test's expected text and
// the pane's text share one source.
Qv::PureUcs2 PaneTest::Text(const char* key) const { return m_Strings.getData(Qv::PureString(key)); }

} // namespace zzpane
