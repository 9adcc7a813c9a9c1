// The table icon strip drawn headless through the frame step: nine sample
// tables (three icon pictures made for the strip) in three rows, the first
// one focused, against a small reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/CTRTableCollectionComponent.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "drawingtest.h"
#include "render/bitmaprepository.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "table_info_holder.h"

namespace {

// Draws a strip of table icons whose component group the test runs by hand, then compares one
// screenshot with a stored picture. The GUI data and a one-screen menu are written as packages
// once per process; the test starts that menu, fills the global table info holder and takes the
// movie of the activated screen. The screen is made without a handler, so the test itself leads
// the group through initialization, texture loading and activation, and updates it beside the
// driver's frames.
constexpr int kTableStripWidth = 160;
constexpr int kTableStripHeight = 120;

// Makes a screen of every screen node ("Movie" names its movie).
class cTableStripShotHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cTableStripShotHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        // Either lookup can give null, so a node without a text Movie is passed over and adds no
        // screen.
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cTableStripShotHandler)
void cTableStripShotHandler::InitClass(cClassRTIBase* rti, cTableStripShotHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

using drawingtest::FileText;

zzgui::GuiPackages& TableStripPackages()
{
    // The lambda runs on the first call alone, and its object is not deleted, so the packages last
    // until the process ends.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = FileText(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // The path climbs three levels from the test's gui data folder before it goes down to
        // data/gui/configs.
        const std::filesystem::path configs =
            std::filesystem::path(zztest::dataPath("gui")) / ".." / ".." / ".." / "data" / "gui" / "configs";
        // These come after the copy loop, so they replace an entry of the same name from the GUI
        // data folder.
        for (const char* name : {"tableiconstrip.cfg", "table_icon.cfg"}) {
            p->config[name] = FileText(configs / name);
            EXPECT_FALSE(p->config[name].empty()) << name;
        }
        p->config["tableiconstrip_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = tableiconstrip.qvm }\n";
        // The test finds the layer as "Screens" and activates the screen as "Strip", so both names
        // must stay the same here and there.
        p->config["tableiconstrip_shot.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cTableStripShotHandler }\n"
                                               "  RenderToPrimary = 1 BackgroundMovie = tableiconstrip_shot_bg.cfg\n"
                                               "  Strip = { Movie = tableiconstrip.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(TableStripDrawing, NineSampleTablesWithTheFirstFocused)
{
    zzgui::GuiFrameDriver driver(TableStripPackages(), kTableStripWidth, kTableStripHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    zzgui::TestCatalogue catalogue;
    zzgui::FreshProfile profile;
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("tableiconstrip_shot.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    // Nine installed tables without purchase groups, their icons in turn.
    gTableInfoHolder.entries.removeAll();
    const char* pictures[3] = {"tableiconstrip_a.qvt", "tableiconstrip_b.qvt", "tableiconstrip_c.qvt"};
    // The tables get the numbers 201 to 209 and the pictures repeat every three: 201, 204 and 207
    // share the first one.
    for (int i = 0; i < 9; ++i) {
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(201 + i));
        entry->state = cTableInfoBase::kInstalled;
        entry->owned = true;
        ASSERT_TRUE(entry->icon.Create(Qv::PureString(pictures[i % 3]), true)) << pictures[i % 3];
        entry->icon.Upload();
        gTableInfoHolder.entries.add(entry);
    }
    // The count is a field of its own and must agree with the nine entries just added.
    gTableInfoHolder.tableCount = 9;
    gActiveTableID = 201;

    screens->Activate(Qv::PureString("Strip"), 0);
    driver.frame();
    GUI::cGUIScreen* screen = screens->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
    ASSERT_TRUE(movie);

    // Declared after the driver and the movie, the group is destroyed before both.
    GUI::cGUIComponentGroup group;
    auto* strip = new cCTRTableCollectionComponent(&group, movie, Qv::PureString("Root"), 1);
    group.Initialize();
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    // The textures are loaded and uploaded between Initialize and PostInitialize, so the second
    // step already finds them in place.
    lib.Initialize(false);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    lib.Upload();
    group.PostInitialize();
    ASSERT_FALSE(strip->IsInert());
    group.Activate();
    strip->OnFocused();
    // Sixty steps of 1/60 make one second of component time; updating before drawing lets each
    // frame show the newest state.
    for (int frame = 0; frame < 60; ++frame) {
        group.Update(1.0f / 60.0f);
        driver.frame();
    }
    ASSERT_TRUE(strip->GetIcon(1)->IsFocused());
    ASSERT_NE(strip->GetIcon(1)->m_Icon.AsPlane(), nullptr);
    EXPECT_EQ(strip->GetIcon(1)->m_Icon.AsPlane()->GetTextureState(), cGUIQVPlaneNode::eTexture_Current);
    EXPECT_EQ(strip->GetIcon(1)->GetTableID(), 201);
    // Icon numbers are not positions in the list: number 43 is expected to hold the ninth table,
    // 201 + 8 = 209.
    EXPECT_EQ(strip->GetIcon(3 + 40)->GetTableID(), 209);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_table_icon_strip", {12, 0.01}));
    group.Deactivate();
    group.Deactivated();
}

} // namespace
