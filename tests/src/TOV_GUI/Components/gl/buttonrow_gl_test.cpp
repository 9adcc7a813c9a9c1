// The sample button row drawn headless through the frame step: three
// button-set buttons on a screen of the screen layer, one resting, one
// selected and one disabled (its icon greyed), against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "support/gui/guiframedriver.h"

namespace {

// Builds a small set of GUI packages in memory, lets a menu configuration create the screen layer
// from them, and compares the frame drawn at the end with a stored image. The configuration names
// the screen handler class, whose CreateScreen makes the screen and leaves its button handler in a
// global for the test to reach. The test activates the screen, runs frames until the buttons rest,
// changes two of them, and runs more frames before the screenshot. The layer and screen names in
// the configuration text must match those the test looks up.
constexpr int kButtonRowWidth = 240;
constexpr int kButtonRowHeight = 120;

// Puts three buttons on the row.
class cButtonRowHandler : public GUI::cGUIScreenHandler {
public:
    // Slot n - 1 holds button n, so the test's buttons[1] sits on Root.Button2 and carries the id
    // 2.
    void OnInitialize(Qv::LoadRepository&) override
    {
        for (int n = 1; n <= 3; ++n) {
            m_Paths[n - 1] = "Root.Button" + std::to_string(n);
            m_Buttons[n - 1] = new cButtonSetButton(GetComponentGroup(), GetScreen()->GetMovie(),
                                                    Qv::PureString(m_Paths[n - 1].c_str()), n, 0.0f);
        }
    }

    // Kept as members so that the characters behind each PureString stay valid as long as the
    // handler does.
    std::string m_Paths[3];
    cButtonSetButton* m_Buttons[3] = {};
};

cButtonRowHandler* gButtonRowHandler = nullptr;

// Makes the row's screen ("Movie" names its movie).
class cButtonRowScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cButtonRowScreens)
public:
    // A node whose value is no struct, or whose Movie is absent or not text, makes no screen and
    // leaves gButtonRowHandler as it was. The node's own name becomes the screen's name, here Row.
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        gButtonRowHandler = new cButtonRowHandler;
        GetLayer()->AddScreen(new GUI::cGUIScreen(gButtonRowHandler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cButtonRowScreens)
void cButtonRowScreens::InitClass(cClassRTIBase* rti, cButtonRowScreens* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The program's GUI data and the row's movie as the program packs it.
zzgui::GuiPackages& ButtonRowPackages()
{
    // The lambda runs on the first call only; later calls return the same heap object, which is
    // not deleted.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // Both limits are raised before the read below, which opens an entry inside a package.
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::String row;
        EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default,
                                       Qv::PureString(ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|button_row.cfg"), row));
        p->config["button_row.cfg"] = std::string(row.chars(), static_cast<size_t>(row.length()));
        // The layer's camera, far enough back for the whole row.
        p->graphics["button_row_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 3.5\n");
        p->config["button_row_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = button_row_bg.qvm }\n";
        p->config["button_menu.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cButtonRowScreens }\n"
                                       "  RenderToPrimary = 1 BackgroundMovie = button_row_bg.cfg\n"
                                       "  Row = { Movie = button_row.cfg } }\n";
        // EXPECT rather than ASSERT, since ASSERT returns without a value and the lambda has to
        // return the packages.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(ButtonRowDrawing, RestingSelectedAndDisabledButtons)
{
    zzgui::GuiFrameDriver driver(ButtonRowPackages(), kButtonRowWidth, kButtonRowHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("button_menu.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Row"), 0);
    driver.frames(60); // the "in" clips play out
    ASSERT_NE(gButtonRowHandler, nullptr);
    cButtonSetButton* const* buttons = gButtonRowHandler->m_Buttons;
    // All three must be active and in state 0 first, so that the later differences come from the
    // calls below.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(buttons[i]->IsActive()) << i;
        EXPECT_EQ(buttons[i]->GetState(), 0) << i;
    }
    buttons[1]->OnFocused();
    // The disabled look is put together by hand: not navigable, a grey colour and no saturation.
    buttons[2]->ClearFlags(GUI::cGUIComponent::FlagNavigable);
    buttons[2]->SetColor(0x888888u);
    buttons[2]->SetSaturation(0.0f);
    // The changes are given 30 frames to show before state and picture are checked.
    driver.frames(30);
    EXPECT_EQ(buttons[1]->GetState(), 3);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_button_row"));
}

} // namespace
