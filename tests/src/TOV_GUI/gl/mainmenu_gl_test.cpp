// The program's sample main menu drawn headless: the Dusk screen layer
// "Screens" with its title, Home and Back, and the skinned background
// model wearing the sample table's skin, landscape and portrait, against
// reference images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletDuskSkinLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "base/wholefile.h"
#include "TOV_GUI/gui_skin.h"
#include "support/gui/guiframedriver.h"
#include "table_info_holder.h"

namespace {

// The program's data folder (the GUI graphics are in its "gui/").
std::string programData()
{
    std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The program's GUI data and its main menu's configurations as the program
// packs them.
zzgui::GuiPackages& MainMenuPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->graphics[entry.path().filename().string()] = bytes;
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const char* name : {"main_menu.cfg", "main_menu_bg.cfg", "main_menu_bg_p.cfg", "main_menu_screen.cfg",
                                 "skin.cfg", "skin_p.cfg", "skin_handlers.cfg", "kor_collection_screen.cfg",
                                 "book_screen.cfg", "collection_screen.cfg", "skin_selector_screen.cfg",
                                 "collectiongrid_layout.cfg", "table_icon.cfg", "controls_screen.cfg",
                                 "publish_screen.cfg", "loading_screen.cfg", "result_screen.cfg", "kor_result_screen.cfg",
                                 "kor_result_screen_eggs.cfg", "mek_table_screen.cfg", "eggs_loading_screen.cfg",
                                 "kor_store_screen.cfg", "kor_store_item_screen.cfg", "mek_selector_screen.cfg",
                                 "mek_startup_screen.cfg",
                                 "commsettings_screen.cfg",
                                 "hs_result_screen.cfg", "lb_screen.cfg", "root_screen.cfg",
                                 "settings_screen.cfg", "trophy_screen.cfg", "trophy_list_screen.cfg", "kor_root_screen.cfg",
                                 "kor_table_layer.cfg", "kor_table_layer_p.cfg", "book_menu_screen.cfg",
                                 "lb_menu_screen.cfg", "settings_menu_screen.cfg"}) {
            Qv::String text;
            const std::string member = programData() + "gui_cfg.qvp|" + name;
            EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default, Qv::PureString(member.c_str()), text)) << name;
            p->config[name] = std::string(text.chars(), static_cast<size_t>(text.length()));
        }
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

struct Shot {
    int orientation;
    int width;
    int height;
    const char* reference;
};

// The sample main menu in the driver, wearing the sample table's skin, its
// clips played out. The driver stays empty without an OpenGL ES context.
void OpenSkinnedMainMenu(const Shot& shot, std::unique_ptr<zzgui::GuiFrameDriver>& driver)
{
    driver = std::make_unique<zzgui::GuiFrameDriver>(MainMenuPackages(), shot.width, shot.height, false, true);
    if (!driver->ok()) {
        driver.reset();
        return;
    }
    driver->setOrientation(shot.orientation);
    // The sample table, in the catalogue with its package's skin folder.
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
    cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(1).get();
    table->hasLocalData = true;
    table->state = 6;
    const std::string skin = programData() + "tables/SampleTable.qvp|meta/skin/";
    table->local.skinPath = Qv::PureString(skin.c_str());
    for (int c = 0; c < 3; ++c)
        table->local.skinColor1[c] = table->local.skinColor2[c] = 1.0f;

    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("main_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    ASSERT_NE(gGUISkinHandler.GetHandler<cTabletDuskTextureChanger>(), nullptr);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    auto* handler = dynamic_cast<cTabletDuskScreenLayerHandler*>(screens->GetHandler());
    ASSERT_NE(handler, nullptr);
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(3);
    ASSERT_NE(screens->GetCurrentScreen(), nullptr);
    ASSERT_EQ(screens->GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
    auto* skinLayer = cTabletDuskScreenLayerHandler::FindSkinLayer();
    ASSERT_NE(skinLayer, nullptr);
    EXPECT_TRUE(skinLayer->IsActive());
    EXPECT_EQ(skinLayer->GetCurrentMovie().get(),
              (shot.orientation & 1) ? skinLayer->GetPortraitMovie().get() : skinLayer->GetLandscapeMovie().get());

    Qv::Ucs2 title;
    title.set("Zoruzoz", 7);
    handler->SetTitle(title, 0);
    handler->ShowHomeButton(nullptr);
    handler->ShowBackButton(nullptr);
    gGUISkinHandler.SetGuiSkin(1);
    driver->frame();
    EXPECT_EQ(skinLayer->GetChangeState(), cTabletDuskSkinLayer::ChangeGoingOut);
    for (int i = 0; i < 120 && skinLayer->GetChangeState() != cTabletDuskSkinLayer::ChangeIdle; ++i)
        driver->frame();
    EXPECT_EQ(skinLayer->GetChangeState(), cTabletDuskSkinLayer::ChangeIdle);
    ASSERT_NE(skinLayer->m_CurrentSet.get(), nullptr);
    EXPECT_EQ(skinLayer->m_CurrentSet->m_Entries.size(), 1u) << "the sample table's skin_board.qvt";
    driver->frames(30); // the buttons' and title's clips play out
}

void CloseSkinnedMainMenu(std::unique_ptr<zzgui::GuiFrameDriver>& driver)
{
    gGUISkinHandler.Shutdown();
    driver.reset();
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
}

class MainMenuDrawing : public ::testing::TestWithParam<Shot> {};

TEST_P(MainMenuDrawing, TheSampleMainMenuWearsTheSampleTablesSkin)
{
    const Shot shot = GetParam();
    std::unique_ptr<zzgui::GuiFrameDriver> driver;
    OpenSkinnedMainMenu(shot, driver);
    if (!driver && !HasFailure()) {
        GTEST_SKIP() << "no OpenGL ES context";
    }
    if (!HasFailure()) {
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), shot.reference));
    }
    CloseSkinnedMainMenu(driver);
}

INSTANTIATE_TEST_SUITE_P(Orientations, MainMenuDrawing,
                         ::testing::Values(Shot{0, 160, 120, "tov_main_menu_skin_landscape"},
                                           Shot{1, 120, 160, "tov_main_menu_skin_portrait"}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                             return info.param.orientation ? std::string("Portrait") : std::string("Landscape");
                         });

// The longest run of neighbouring pixels along a line of the image that
// each differ from the one before by more than a shade: how far the line's
// sharpest colour edge is smeared.
int LongestRamp(const zztest::gl::Image& image, int x0, int y0, int dx, int dy, int steps)
{
    int longest = 0;
    int run = 0;
    for (int i = 1; i < steps; ++i) {
        const std::uint8_t* before = image.at(x0 + (i - 1) * dx, y0 + (i - 1) * dy);
        const std::uint8_t* here = image.at(x0 + i * dx, y0 + i * dy);
        int change = 0;
        for (int c = 0; c < 3; ++c)
            change = std::max(change, std::abs(int(here[c]) - int(before[c])));
        run = change > 3 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// In an 800x480 window the skin's board spans some 300 x 260 pixels at the
// left: its gold frame and the lines inside it stay sharp there (a picture
// too small for the board, magnified, smears each edge over a dozen
// pixels), across the board and down it, and the table drawn on its slate
// shows in the table's colours.
TEST(MainMenuSkinBoard, IsSharpAtTheSizeItIsShown)
{
    std::unique_ptr<zzgui::GuiFrameDriver> driver;
    OpenSkinnedMainMenu(Shot{0, 800, 480, ""}, driver);
    if (!driver && !HasFailure()) {
        GTEST_SKIP() << "no OpenGL ES context";
    }
    ASSERT_FALSE(HasFailure());
    const zztest::gl::Image image = driver->screenshot();
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 480);
    // The board's middle is at about (186, 276), on the table's playfield;
    // the slate shows left of the table, at about (90, 276). Each line runs
    // from outside the board into the slate, over the frame's edges.
    const std::uint8_t* slate = image.at(90, 276);
    EXPECT_LT(int(slate[0]), 60) << "the board's slate: " << image.pixelText(90, 276);
    EXPECT_GT(int(slate[2]), 70) << "the board's slate: " << image.pixelText(90, 276);
    const std::uint8_t* field = image.at(196, 340);
    EXPECT_GT(int(field[2]), int(field[1]) + 40) << "the table's purple playfield: " << image.pixelText(196, 340);
    EXPECT_GT(int(field[0]), int(field[1]) + 20) << "the table's purple playfield: " << image.pixelText(196, 340);
    EXPECT_LE(LongestRamp(image, 0, 276, 1, 0, 100), 3) << "across the frame's left side";
    EXPECT_LE(LongestRamp(image, 90, 100, 0, 1, 110), 3) << "down the frame's top side";
    CloseSkinnedMainMenu(driver);
}

} // namespace
