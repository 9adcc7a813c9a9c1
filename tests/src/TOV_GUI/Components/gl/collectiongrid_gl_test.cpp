// The table collection grid drawn headless through the frame step on the
// program's own sample movies: ten tables (one unowned pack of three with
// its stretched background) laid out by the sample layout file, landscape
// (4 x 3) and portrait (3 x 5), with the pack selected by a scripted tap, against
// small reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/loadrepository.h"
#include "CFrond/WYN/Input/controller.h"
#include "drawingtest.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "table_info_holder.h"

namespace {

constexpr int kSize = 200;

// Makes a screen of every screen node ("Movie" names its movie).
class cCollectionGridShotHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cCollectionGridShotHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cCollectionGridShotHandler)
void cCollectionGridShotHandler::InitClass(cClassRTIBase* rti, cCollectionGridShotHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

using drawingtest::FileText;

// The program's built GUI data and a menu whose screen layer shows the two
// sample grids.
zzgui::GuiPackages& CollectionGridPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = FileText(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        const std::filesystem::path configs = std::filesystem::path(ZZ_GUI_SOURCE_DIR) / "configs";
        for (const char* name : {"collectiongrid.cfg", "collectiongrid_p.cfg", "collectiongrid_layout.cfg",
                                 "table_icon.cfg"}) {
            p->config[name] = FileText(configs / name);
            EXPECT_FALSE(p->config[name].empty()) << name;
        }
        p->config["collectiongrid_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = collectiongrid_screen.qvm }\n";
        p->config["collectiongrid_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cCollectionGridShotHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = collectiongrid_shot_bg.cfg\n"
            "  Landscape = { Movie = collectiongrid.cfg } Portrait = { Movie = collectiongrid_p.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Seven owned tables around an unowned pack of three (purchase group 9),
// each with the sample table picture.
void FillCatalogue()
{
    gTableInfoHolder.entries.removeAll();
    for (int i = 0; i < 10; ++i) {
        const bool pack = i >= 3 && i < 6;
        auto* entry = new cTableInfoBase(100 + i);
        entry->guiIndex = i;
        entry->state = pack ? 3 : 6;
        entry->owned = !pack;
        entry->purchaseGroup = pack ? 9 : -1;
        entry->icon.Create(Qv::PureString("collectionicon_table.qvt"), true);
        entry->icon.Upload();
        gTableInfoHolder.entries.add(Qv::SharedPointer<cTableInfoBase>(entry));
    }
    gTableInfoHolder.tableCount = gTableInfoHolder.entries.getCount();
    gTableInfoHolder.OnTablesChanged();
    gActiveTableID = 100;
    gActiveGroupID = -1;
}

// Lays the grid out on the screen's movie, taps the pack's middle table
// and draws; the grid goes again afterwards.
void Shoot(zzgui::GuiFrameDriver& driver, cTOVScreenLayer& screens, const char* screen, const char* reference)
{
    screens.Activate(Qv::PureString(screen), 0);
    driver.frame();
    GUI::cGUIScreen* shown = screens.GetCurrentScreen();
    ASSERT_NE(shown, nullptr);
    Qv::SharedPointer<cGUIQVMovie> movie = shown->GetMovie();
    ASSERT_TRUE(movie);

    cCollectionLayoutCreator creator;
    ASSERT_TRUE(creator.Initialize(Qv::PureString("collectiongrid_layout.cfg")));
    GUI::cGUIComponentGroup group;
    auto* grid = new cTableCollectionComponent(&group, movie, Qv::PureString("Root.Matrix"), &creator, 14);
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    Qv::LoadRepository repository;
    grid->Initialize();
    grid->CreateIconComponents(repository, lib, *movie->GetScene(), creator.GetMaxSize());
    lib.Initialize(false);
    lib.Upload();
    grid->PostInitialize();
    cGUIQVTexture empty;
    empty.Create(Qv::PureString("gui_table_icon.qvt"), true);
    empty.Upload();
    grid->SetEmptyTexture(&empty);
    grid->AddTo(&shown->GetTouchHandler());
    grid->OnFocused();
    group.Activate();
    ASSERT_FALSE(grid->IsInert());
    EXPECT_EQ(grid->GetTableCount(), 10);

    // The player taps the middle table of the pack: the whole pack is
    // selected, the tapped table is the grid's choice.
    driver.frame();
    const int middle = grid->FindComponentByCtxID(104);
    ASSERT_GE(middle, 0);
    driver.tapNode(screens.m_RenderCamera.GetPerspectiveCamera(), grid->GetIcon(middle)->m_Area);
    EXPECT_EQ(grid->GetSelectionCount(), 3);
    EXPECT_EQ(grid->GetSelected(), 104);
    for (int frame = 0; frame < 60; ++frame) {
        group.Update(1.0f / 60.0f);
        driver.frame();
    }
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Background.GetNode()->IsVisible());
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), reference, {12, 0.01}));
    // The icons go with the group: the screen must not keep their receivers.
    shown->GetTouchHandler().m_Handlers.removeAll();
    group.Deactivate();
    group.Deactivated();
}

// Both orientations in one run of the GUI, the display turned in between.
TEST(CollectionGridDrawing, LandscapeFourByThreeThenPortraitThreeByFive)
{
    zzgui::GuiFrameDriver driver(CollectionGridPackages(), kSize, kSize, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    zzgui::TestCatalogue catalogue;
    FillCatalogue();
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("collectiongrid_shot.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    Shoot(driver, *screens, "Landscape", "collectiongrid_landscape");
    driver.setOrientation(1);
    driver.frames(3);
    Shoot(driver, *screens, "Portrait", "collectiongrid_portrait");
}

} // namespace
