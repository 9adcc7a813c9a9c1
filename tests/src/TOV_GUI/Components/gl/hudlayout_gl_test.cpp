// The in-game HUD of the program's HUD movie ("ingame_hud.cfg") placed by
// the HUD layout over a cleared frame and drawn headless through the frame
// step, against small reference images: a landscape display with the dot
// matrix at the top left and the camera and pause icons at the top right,
// and a portrait display with the dot matrix at the bottom left and the
// resume countdown's digit at the centre. A movie layer stands in for the
// in-game layer: its handler puts the component on "Root" and lets it place
// the HUD before every frame. Each test starts the GUI once (a second start
// in one process loses the textures; ctest runs every test on its own).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "drawingtest.h"
#include "support/gui/fakehudtable.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

// Puts the HUD layout on the movie's root as the in-game layer does, and
// lets it place the HUD before the layer's scene is drawn with the camera
// it has fitted.
class cHudShotHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cHudShotHandler)
public:
    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override
    {
        m_Hud = new cTableGUILayoutComponent(&group, movie, Qv::PureString("Root"), 4);
    }
    void MoviePostProcess() override
    {
        if (!m_Hud || !m_Hud->IsActive())
            return;
        m_Hud->UpdateLayout();
        GetLayer()->SetRenderCamera(GetLayer()->GetOrientation());
    }

    cTableGUILayoutComponent* m_Hud = nullptr;
};
RTI_DEFINE_CLASS(cHudShotHandler)
void cHudShotHandler::InitClass(cClassRTIBase* rti, cHudShotHandler* p) { rti->AddParent<cBasicGUILayerHandler>(p); }

using drawingtest::FileText;

zzgui::GuiPackages& HudPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = FileText(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        p->config["ingame_hud.cfg"] = FileText(std::filesystem::path(ZZ_GUI_SOURCE_DIR) / "configs" / "ingame_hud.cfg");
        EXPECT_FALSE(p->config["ingame_hud.cfg"].empty());
        p->config["hud_shot.cfg"] = "InGameGUI = { Class = cBasicGUILayer Priority = 10 HandlerClass = cHudShotHandler\n"
                                    "  LandscapeMovie = ingame_hud.cfg PortraitMovie = ingame_hud.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class HudDrawing : public ::testing::Test {
protected:
    void TearDown() override
    {
        cInGameHudTable::Set(nullptr);
        userProfile.setTableHudLayout(m_SavedWord);
    }

    // Draws the HUD on a display of the size in the orientation and compares
    // the frame with the reference.
    void Shoot(int width, int height, int orientation, const char* reference)
    {
        zzgui::GuiFrameDriver driver(HudPackages(), width, height, false, true);
        if (!driver.ok())
            GTEST_SKIP() << "no OpenGL ES context";
        zzgui::FreshProfile profile;
        userProfile.setTableHudLayout(0x6010 | m_Table.dmPos);
        m_Table.digitScale = 0.3f;
        driver.setOrientation(orientation);
        cInGameHudTable::Set(&m_Table);
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("hud_shot.cfg")));
        ASSERT_TRUE(driver.start(menu));
        auto* layer = dynamic_cast<cBasicGUILayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        ASSERT_NE(layer, nullptr);
        layer->Activate();
        for (int i = 0; i < 60 && layer->GetState() != cBasicGUILayer::StateActive; ++i)
            driver.frame();
        ASSERT_EQ(layer->GetState(), cBasicGUILayer::StateActive);
        auto* handler = dynamic_cast<cHudShotHandler*>(layer->GetHandler());
        ASSERT_NE(handler, nullptr);
        ASSERT_NE(handler->m_Hud, nullptr);
        ASSERT_FALSE(handler->m_Hud->IsInert());
        driver.frames(3);
        EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), reference));
        layer->Deactivate();
        driver.frames(5);
    }

    // A single game with its dot matrix shown.
    zzgui::FakeHudTable m_Table;
    int m_SavedWord = userProfile.tableHudLayout();
};

TEST_F(HudDrawing, LandscapeDotMatrixAndIcons)
{
    m_Table.dmPos = 0; // top left
    Shoot(480, 320, 0, "tov_hud_landscape");
}

TEST_F(HudDrawing, PortraitDotMatrixBelowAndTheCountdown)
{
    m_Table.dmPos = 3; // bottom left
    m_Table.digit = 2;
    Shoot(320, 480, 1, "tov_hud_portrait");
}

} // namespace
