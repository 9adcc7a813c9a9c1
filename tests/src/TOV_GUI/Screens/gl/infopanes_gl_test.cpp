// The local leaderboard pane and the description pane drawn headless
// through the frame step on the program's own pane movies, each as the
// screen of a screen layer, showing the sample table's three default high
// scores and its description, against reference images.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/InfoPane/DescriptionPane.h"
#include "TOV_GUI/InfoPane/LBPane.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/memoryinputstream.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::readFile;
using zzscreensgl::U;

// The program's built GUI data and the pane movies from the sources, a
// camera over the pane, and a screen layer with both panes.
zzgui::GuiPackages& PaneContentPackages()
{
    // The lambda runs on the first call alone and its result is held for the rest of the process,
    // so both tests draw from one set of packages and the files are written once.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            // Each built file is registered under its bare name as configuration and as graphics
            // alike, so its kind need not be told apart here and a lookup of either sort finds it.
            const std::string bytes = readFile(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        const std::filesystem::path configs =
            std::filesystem::path(zztest::dataPath("gui")) / ".." / ".." / ".." / "data" / "gui" / "configs";
        // This comes after the loop over the built data on purpose: an entry of the same name is
        // replaced by the source text, so the panes are drawn from the sources. An unreadable or
        // empty file is reported here by name rather than as a puzzling picture later.
        for (const char* name : {"lbpane_local.cfg", "descpane.cfg"}) {
            p->config[name] = readFile(configs / name);
            EXPECT_FALSE(p->config[name].empty()) << name;
        }
        p->graphics["infopane_shot.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 0.95\n");
        p->config["infopane_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = infopane_shot.qvm }\n";
        // The names Local and Description are what ShowPane looks up, and Screens is the layer it
        // looks them up in, so a rename here has to be made there too. The background movie brings
        // in the camera model written just above.
        p->config["infopane_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = infopane_shot_bg.cfg\n"
            "  Local = { Movie = lbpane_local.cfg Handler = { Class = cLBPane Type = 1 DataRow = cPSLBPaneLocalRow\n"
            "            UseQVA = 1 } }\n"
            "  Description = { Movie = descpane.cfg Handler = { Class = cDescriptionPane UseQVA = 1 } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Only the keys these panes need are given, which keeps the pictures independent of the wording in
// the program's own texts.
const char* const kPaneContentTexts = "<UTF-8>\n[LBNOTRANKEDYET]{No scores yet}\n[IAP_02_NAME]{Sample Table}\n"
                                      "[INFOPANEL_DESCRIPTION]{About the table}\n";
// The sample table's own description (data/sample_table/meta/table.cfg).
const char* const kDescription = "A small table of our own: a walled playfield, a plunger lane on the right and "
                                 "two flippers over a centre drain.";

class PaneContentDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The length comes from strlen, so the terminating zero is not part of the stream the
        // table parses.
        Qv::MemoryInputStream stream(kPaneContentTexts, static_cast<Qv::s32>(std::strlen(kPaneContentTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The global pointer is kept before it is turned to the fixture's own table. That table
        // dies with the fixture, so without the restore in TearDown the pointer would be left
        // hanging after each test.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        // The sample table's place in the catalogue: its description and
        // its default high scores.
        const int table = zzgui::TestCatalogue::ActiveTable;
        gTableInfoHolder.FindTableInfoPtrByContextID(table)->local.description = U(kDescription);
        userProfile.AddLocalHighScore(table, U("ZZZ"), 3000000);
        userProfile.AddLocalHighScore(table, U("SAM"), 2000000);
        userProfile.AddLocalHighScore(table, U("TBL"), 1000000);
    }
    // GoogleTest runs this after a skipped or failed body as well, so the earlier table comes back
    // on each way out.
    void TearDown() override { StringTable::sInstance = m_SavedStrings; }

    // The named pane shown and processed for the table for a few frames.
    bool ShowPane(zzgui::GuiFrameDriver& driver, const char* name)
    {
        // A missing layer, a missing screen or a handler that is no cInfoPane gives false, which
        // the caller's assertion turns into a failure.
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        if (!screens)
            return false;
        screens->Activate(Qv::PureString(name), 0);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString(name));
        auto* pane = screen ? dynamic_cast<cInfoPane*>(screen->GetHandler()) : nullptr;
        if (!pane)
            return false;
        const int table = zzgui::TestCatalogue::ActiveTable;
        // The pane is processed by hand before each frame, as nothing else in this menu names a
        // table for it. The state is looked at after the fortieth round, so a screen still opening
        // by then counts as not shown.
        for (int i = 0; i < 40; ++i) {
            pane->ProcessPane(true, table, gTableInfoHolder.FindTableInfoByContextID(table));
            driver.frame();
        }
        return screen->GetState() == GUI::cGUIScreen::StateActive;
    }

    // Members are built in this order before SetUp runs, so the catalogue and the fresh profile
    // already stand when SetUp writes the description and the scores.
    zzgui::TestCatalogue m_Catalogue;
    zzgui::FreshProfile m_Profile;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
};

TEST_F(PaneContentDrawing, TheLocalLeaderboardShowsTheSampleTablesHighScores)
{
    zzgui::GuiFrameDriver driver(PaneContentPackages(), 320, 240, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    // The outcome is kept and checked after start, so the driver has been given the menu before a
    // failed creation ends the test.
    const bool created = menu->CreateFrom(Qv::PureString("infopane_shot.cfg"));
    ASSERT_TRUE(driver.start(menu));
    ASSERT_TRUE(created);
    ASSERT_TRUE(ShowPane(driver, "Local"));
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_infopane_local_leaderboard"));
}

TEST_F(PaneContentDrawing, TheDescriptionPaneShowsTheSampleTablesDescription)
{
    zzgui::GuiFrameDriver driver(PaneContentPackages(), 320, 240, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("infopane_shot.cfg"));
    ASSERT_TRUE(driver.start(menu));
    ASSERT_TRUE(created);
    ASSERT_TRUE(ShowPane(driver, "Description"));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    // The layer and the screen are used unchecked because ShowPane has just found both under the
    // same names. It proved only a cInfoPane, so the narrower cast still needs its own check.
    auto* pane = dynamic_cast<cDescriptionPane*>(screens->GetScreenByName(Qv::PureString("Description"))->GetHandler());
    ASSERT_NE(pane, nullptr);
    // The text is compared in full before the picture, so a wrong description is told apart from a
    // fault in drawing it.
    EXPECT_EQ(pane->GetShownDescription(), U(kDescription));
    ASSERT_NE(pane->GetPlainText(), nullptr);
    EXPECT_TRUE(pane->GetPlainText()->IsActive());
    EXPECT_TRUE(pane->GetPlainText()->GetTextOwner().IsValid());
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_infopane_description"));
}

} // namespace
