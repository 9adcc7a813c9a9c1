// The sample table strip drawn headless through the frame step: the
// scrolling table switch on a screen of the screen layer with five sample
// table pictures, the middle one selected, against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "support/gui/guiframedriver.h"

namespace {

// Shows a scrolling table switch with five made-up options and compares the settled picture with a
// stored one. Packages written once per process hold the strip's movie, a camera movie and a menu;
// starting that menu makes the screen layer call CreateScreen, which builds the screen with a
// cStripHandler. That handler creates the switch and supplies its options through a delegate. The
// test reaches the switch through the global handler pointer, which is set only once the screen
// has been made.
constexpr int kWidth = 250;
// Width over height is 250 / 100 = 2.5, the same figure as in the camera line below; keep the two
// in step.
constexpr int kHeight = 100;

// The five sample pictures as the strip's only options (tables 100 to 104).
class cStripHandler : public GUI::cGUIScreenHandler {
public:
    void OnInitialize(Qv::LoadRepository&) override
    {
        Qv::SharedPointer<cGUIQVMovie> movie = GetScreen()->GetMovie();
        m_Switch = new cTableSwitchComponent(GetComponentGroup(), movie, Qv::PureString("Root"), 0);
        m_Switch->m_TableFilter = cTableSwitchComponent::eFilter_ExtraOnly;
        // The delegate is bound to this handler object, so the handler must still exist whenever
        // the switch asks for its options.
        m_Switch->m_ExtraOptions =
            cTableSwitchComponent::ExtraOptionsDelegate::create<cStripHandler, &cStripHandler::AddPictures>(this);
        m_Switch->SetSelectedTable(102);
        // The order matters: picture i belongs to table 100 + i, so the selected table 102 shows
        // the third name.
        const char* names[5] = {"tableswitch_table_a.qvt", "tableswitch_table_b.qvt", "tableswitch_table_c.qvt",
                                "tableswitch_table_d.qvt", "tableswitch_table_e.qvt"};
        for (int i = 0; i < 5; ++i)
            m_Pictures[i].Create(Qv::PureString(names[i]), true);
    }
    // Appends to the list it is given without clearing it, so each call adds five options.
    void AddPictures(cTableSwitchComponent::OptionList& options)
    {
        for (int i = 0; i < 5; ++i) {
            cTableSwitchComponent::sOption& option = options.add();
            option.m_TableId = 100 + i;
            option.m_Texture = m_Pictures[i].GetTexture();
        }
    }

    // Null until OnInitialize has run.
    cTableSwitchComponent* m_Switch = nullptr;
    cGUIQVTexture m_Pictures[5];
};

// Owns nothing and is overwritten by each screen made, so it points to the latest handler.
cStripHandler* gStripHandler = nullptr;

// Makes the strip's screen ("Movie" names its movie).
class cSwitchStripScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cSwitchStripScreens)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        // A node that has no structure, or no text under Movie, gives no screen and leaves
        // gStripHandler as it was.
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        // Stored before the screen is built, so the pointer is already set if the handler is
        // called during AddScreen.
        gStripHandler = new cStripHandler;
        GetLayer()->AddScreen(new GUI::cGUIScreen(gStripHandler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cSwitchStripScreens)
void cSwitchStripScreens::InitClass(cClassRTIBase* rti, cSwitchStripScreens* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The program's GUI data and the strip's movie as the program packs it.
zzgui::GuiPackages& Packages()
{
    // Built on the first call and kept until the process ends.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The package manager is only ever enlarged here; a size of 16 or more is left alone.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // The part before the bar names the package and the part after it the file inside. These
        // texts replace entries of the same name copied by the loop above.
        for (const char* name : {"tableswitch_strip.cfg", "preinit.cfg"}) {
            Qv::String text;
            EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default,
                                           Qv::PureString((std::string(ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|") + name).c_str()),
                                           text));
            // The length is passed along, so the copy does not depend on a closing zero.
            p->config[name] = std::string(text.chars(), static_cast<size_t>(text.length()));
        }
        // The layer's camera, far enough back for the whole strip.
        p->graphics["tableswitch_strip_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 2.5 0.1 100 at 0 0 5.6\n");
        p->config["tableswitch_strip_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = tableswitch_strip_bg.qvm }\n";
        p->config["tableswitch_strip_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cSwitchStripScreens }\n"
            "  RenderToPrimary = 1 BackgroundMovie = tableswitch_strip_bg.cfg\n"
            "  Strip = { Movie = tableswitch_strip.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(TableSwitchDrawing, StripOfFivePicturesWithTheMiddleOneSelected)
{
    zzgui::GuiFrameDriver driver(Packages(), kWidth, kHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("tableswitch_strip_menu.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Strip"), 0);
    // The switch is checked only after these frames, which give the screen time to come in and the
    // switch to become active.
    driver.frames(60);
    ASSERT_NE(gStripHandler, nullptr);
    cTableSwitchComponent* sw = gStripHandler->m_Switch;
    ASSERT_TRUE(sw->IsActive());
    EXPECT_EQ(sw->GetSelectedTable(), 102);
    // All five supplied options are expected to count as visible, with nothing added from the
    // installed tables.
    EXPECT_EQ(sw->GetVisibleOptions().getCount(), 5);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_tableswitch_strip"));
}

} // namespace
