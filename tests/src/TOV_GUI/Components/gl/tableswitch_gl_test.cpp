// The sample row of table buttons drawn headless through the frame step:
// the layout-button table switch on a screen of the screen layer, its
// buttons laid out in one row and table 5 selected, against a reference
// image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/SPTableSwitchComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "support/gui/guiframedriver.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 120;

// Puts the switch on the row's root.
class cSwitchRowHandler : public GUI::cGUIScreenHandler {
public:
    void OnInitialize(Qv::LoadRepository&) override
    {
        Qv::SharedPointer<cGUIQVMovie> movie = GetScreen()->GetMovie();
        m_Switch = new cSPTableSwitchComponent(GetComponentGroup(), movie, Qv::PureString("Root"), 0);
    }

    cSPTableSwitchComponent* m_Switch = nullptr;
};

cSwitchRowHandler* gSwitchHandler = nullptr;

// Makes the row's screen ("Movie" names its movie).
class cSwitchRowScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cSwitchRowScreens)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        gSwitchHandler = new cSwitchRowHandler;
        GetLayer()->AddScreen(new GUI::cGUIScreen(gSwitchHandler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cSwitchRowScreens)
void cSwitchRowScreens::InitClass(cClassRTIBase* rti, cSwitchRowScreens* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The program's GUI data and the row's movie as the program packs it.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::String row;
        EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default,
                                       Qv::PureString(ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|tableswitch_row.cfg"), row));
        p->config["tableswitch_row.cfg"] = std::string(row.chars(), static_cast<size_t>(row.length()));
        // The layer's camera, far enough back for the whole row.
        p->graphics["tableswitch_row_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 3.5\n");
        p->config["tableswitch_row_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = tableswitch_row_bg.qvm }\n";
        p->config["tableswitch_menu.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cSwitchRowScreens }\n"
                                       "  RenderToPrimary = 1 BackgroundMovie = tableswitch_row_bg.cfg\n"
                                       "  Row = { Movie = tableswitch_row.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(TableSwitchDrawing, RowLaidOutWithOneTableSelected)
{
    zzgui::GuiFrameDriver driver(Packages(), kWidth, kHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("tableswitch_menu.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Row"), 0);
    driver.frames(60); // the "in" clips play out
    ASSERT_NE(gSwitchHandler, nullptr);
    cSPTableSwitchComponent* sw = gSwitchHandler->m_Switch;
    ASSERT_TRUE(sw->IsActive());
    sw->GetNavNode().OnFocused();
    sw->SetSelectedTable(5);
    driver.frames(30);
    EXPECT_EQ(sw->GetSelectedTable(), 5);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_tableswitch_row"));
}

} // namespace
