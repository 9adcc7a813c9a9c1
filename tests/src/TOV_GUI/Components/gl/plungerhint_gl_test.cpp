// The touch plunger's hint in the program's HUD movie ("ingame_hud.cfg"),
// drawn headless through the frame step over a cleared frame against a
// small reference image: a running game whose launch control lies on the
// right, nobody pulling, the hint's arrow at the bottom right corner. A
// movie layer stands in for the in-game layer: its handler builds the HUD
// layout and the plunger and hands the plunger "Root.PlungerHelp". The test
// starts the GUI once (a second start in one process loses the textures).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../plunger_kit.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "drawingtest.h"
#include "support/gui/fakehudtable.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

class cPlungerShotHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cPlungerShotHandler)
public:
    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override
    {
        m_Hud = new cTableGUILayoutComponent(&group, movie, Qv::PureString("Root"), 4);
        m_Plunger = new cSimpleInGamePlunger(&group, 3, 0);
        m_Movie = movie;
    }
    void Activate() override
    {
        cBasicGUILayerHandler::Activate();
        cGUIQVMovieNodeOwner helper;
        helper.Set(m_Movie, Qv::PureString("Root.PlungerHelp"));
        if (m_Plunger)
            m_Plunger->SetHelperNode(helper);
    }
    void MoviePostProcess() override
    {
        if (!m_Hud || !m_Hud->IsActive())
            return;
        m_Hud->UpdateLayout();
        GetLayer()->SetRenderCamera(GetLayer()->GetOrientation());
    }

    cTableGUILayoutComponent* m_Hud = nullptr;
    cSimpleInGamePlunger* m_Plunger = nullptr;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};
RTI_DEFINE_CLASS(cPlungerShotHandler)
void cPlungerShotHandler::InitClass(cClassRTIBase* rti, cPlungerShotHandler* p)
{
    rti->AddParent<cBasicGUILayerHandler>(p);
}

using drawingtest::FileText;

zzgui::GuiPackages& PlungerHintPackages()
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
        p->config["plunger_shot.cfg"] =
            "InGameGUI = { Class = cBasicGUILayer Priority = 10 HandlerClass = cPlungerShotHandler\n"
            "  LandscapeMovie = ingame_hud.cfg PortraitMovie = ingame_hud.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(PlungerHintDrawing, TheHintArrowStandsOverTheRightLauncher)
{
    zzgui::GuiFrameDriver driver(PlungerHintPackages(), 480, 320, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    zzgui::FreshProfile profile;
    const int savedWord = userProfile.tableHudLayout();
    userProfile.setTableHudLayout(0x6010);
    zzgui::FakeHudTable hudTable;
    cInGameHudTable::Set(&hudTable);
    zzgui::ServerParameter<float> delay(Parameters::ParameterPlungerHelperAppaerTimer(), 0.2f);
    {
        plungertest::PlungerFixture tables;
        plungertest::PlungerFixture::SetDisplay(480, 320);
        tables.AddControl(0, "Launch_kontroll", 0, true);
        tables.tables[0].running = true;
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("plunger_shot.cfg")));
        ASSERT_TRUE(driver.start(menu));
        auto* layer = dynamic_cast<cBasicGUILayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        ASSERT_NE(layer, nullptr);
        layer->Activate();
        for (int i = 0; i < 60 && layer->GetState() != cBasicGUILayer::StateActive; ++i)
            driver.frame();
        ASSERT_EQ(layer->GetState(), cBasicGUILayer::StateActive);
        auto* handler = dynamic_cast<cPlungerShotHandler*>(layer->GetHandler());
        ASSERT_NE(handler, nullptr);
        ASSERT_NE(handler->m_Plunger, nullptr);
        ASSERT_TRUE(handler->m_Plunger->GetHelperRoot().IsValid());
        // The delay of idle play passes; the arrow's clip runs a little.
        driver.frames(30);
        ASSERT_EQ(handler->m_Plunger->GetHelperState(), cInGamePlungerBase::HelperShown);
        EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_plunger_hint"));
        layer->Deactivate();
        driver.frames(5);
    }
    cInGameHudTable::Set(nullptr);
    userProfile.setTableHudLayout(savedWord);
}

} // namespace
