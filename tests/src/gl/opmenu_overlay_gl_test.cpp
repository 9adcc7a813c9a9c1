// The operator menu's touch overlay on the sample table, headless: the
// table's pause menu has the in-game layer (the HUD) and the overlay; the
// operator menu opens, the HUD's four icons come up and taps on them work
// the menu through a page and back; the menu's end takes them away again.
// The HUD with the icons over the menu is compared with a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/GUI.h"
#include "TOV_GUI/Components/GUIQVPlaneButton.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/Layers/OpMenuModeLayer.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/space.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "support/testsupport.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

// The in-game layer of the test: the program's HUD movie placed by the HUD
// layout over the table, which the flow object draws itself; it offers the
// in-game UI interface as the program's in-game layer does.
class cOpShotHudHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cOpShotHudHandler)
public:
    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override
    {
        m_Hud = new cTableGUILayoutComponent(&group, movie, Qv::PureString("Root"), 4);
    }
    void MoviePostProcess() override
    {
        if (!m_Hud || !m_Hud->IsActive()) {
            return;
        }
        m_Hud->UpdateLayout();
        GetLayer()->SetRenderCamera(GetLayer()->GetOrientation());
    }

    cTableGUILayoutComponent* m_Hud = nullptr;
};
RTI_DEFINE_CLASS(cOpShotHudHandler)
void cOpShotHudHandler::InitClass(cClassRTIBase* rti, cOpShotHudHandler* p)
{
    rti->AddParent<cBasicGUILayerHandler>(p);
}

class cOpShotInGameLayer : public cBasicGUILayer {
    RTI_DECLARE_CLASS_WITH(cOpShotInGameLayer, GUI::tGUILayerClassRTI)
public:
    void Show() {}
    void Hide() {}
    bool IsNotifyWindowRdy() const { return true; }
    bool IsNotifyCounterActive() const { return false; }
    void SetNotify(const Qv::PureUcs2&) {}
    void ResetNotify() {}
    void OnResetTable() {}
    bool UseDefaultTableRender() const { return true; }
    // The HUD over the table in the main pass (the pause menu passes no
    // scene flag while the table plays).
    void Render(int flags) override
    {
        const Qv::u32 pass = static_cast<Qv::u32>(flags);
        if ((pass & TOVGUIRender::PassPrimary) && !(pass & TOVGUIRender::AfterPostEffect)) {
            cBasicGUILayer::Render();
        }
    }

    tInGameUIInterface<cOpShotInGameLayer> m_Interface{this};
};
RTI_DEFINE_CLASS_WITH(cOpShotInGameLayer, GUI::tGUILayerClassRTI)
void cOpShotInGameLayer::InitClass(cClassRTIBase* rti, cOpShotInGameLayer* p)
{
    rti->AddParent<cBasicGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cInGameUIInterface, cOpShotInGameLayer, tInGameUIInterface<cOpShotInGameLayer>,
                                         &cOpShotInGameLayer::m_Interface>(p));
}

namespace {

using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's data with the test's in-game layer in its pause menu: the
// program's packages linked, the GUI configuration package made again.
class DataWithHud {
public:
    DataWithHud()
    {
        for (const auto& entry : std::filesystem::directory_iterator(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE))) {
            if (entry.path().filename() != "gui_cfg.qvp") {
                std::filesystem::create_symlink(entry.path(), m_Dir.path() + "/" + entry.path().filename().string());
            }
        }
        zzgui::GuiPackages::Members members;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ZZ_GUI_CFG_STAGE_DIR)) {
            if (entry.is_regular_file()) {
                members[std::filesystem::relative(entry.path(), ZZ_GUI_CFG_STAGE_DIR).string()] =
                    FileText(entry.path());
            }
        }
        std::string& pause = members["pause_menu.cfg"];
        EXPECT_NE(pause.find("OpMenuLayer"), std::string::npos) << "the program's pause menu has the overlay";
        // The in-game layer of the test in place of the program's.
        const size_t own = pause.find("InGameGUI = {");
        if (own != std::string::npos) {
            size_t end = pause.find('{', own);
            for (int depth = 0; end < pause.size(); ++end) {
                depth += pause[end] == '{' ? 1 : pause[end] == '}' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            pause.erase(own, end + 1 - own);
        }
        pause += "InGameGUI = { Class = cOpShotInGameLayer HandlerClass = cOpShotHudHandler Priority = 2\n"
                 "  ClearDepthBuffer = 1 LandscapeMovie = ingame_hud.cfg PortraitMovie = ingame_hud.cfg }\n";
        ok = zzgui::writePackage(m_Dir.path() + "/gui_cfg.qvp", members);
    }
    std::string path() const { return m_Dir.path() + "/"; }

    bool ok = false;

private:
    zztest::TempDir m_Dir;
};

class OverlayOnTheSampleTable {
public:
    explicit OverlayOnTheSampleTable(GameFlowObject_Table& flow) : m_Flow(flow) {}

    void Frame()
    {
        m_Input.step(kDt);
        m_Flow.process(kDt);
        Qv::Graphics& graphics = *displayManager.getGraphics();
        graphics.lock();
        displayManager.release();
        m_Flow.prerender();
        m_Flow.render(graphics);
        graphics.unlock();
        displayManager.swap();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    // The HUD's camera as the overlay converts touches with it.
    static const Qv::Fp::Camera* HudCamera()
    {
        cInGameUIInterface* inGame = cInGameUIInterface::Find();
        if (!inGame) {
            return nullptr;
        }
        const cGUIQVMovieNodeOwner root = inGame->GetMovieRoot();
        const Qv::Fp::Scene* scene = root.GetMovie() ? root.GetMovie()->GetScene() : nullptr;
        if (!scene || scene->getCameras().getCount() == 0) {
            return nullptr;
        }
        const int current = scene->getCurrentCamera();
        return scene->getCameras()[current >= 0 ? current : 0].camera;
    }
    static Qv::Fp::Space* HudSpace(const char* name)
    {
        cInGameUIInterface* inGame = cInGameUIInterface::Find();
        Qv::Fp::Model* model = inGame ? inGame->GetMovieRoot().AsModel() : nullptr;
        return model ? model->findSpaceByName(Qv::PureString(name)) : nullptr;
    }
    // A finger down on the icon's touch rectangle and up again, a frame each.
    void TapIcon(const char* icon)
    {
        const Qv::Fp::Camera* camera = HudCamera();
        Qv::Fp::Space* hit = HudSpace((std::string("rectangle_icon_") + icon).c_str());
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(hit, nullptr) << icon;
        const Qv::Point3_float ndc = camera->project(hit->getWorldMatrix().getTranslation());
        const float x = (ndc.x + 1.0f) * 0.5f * float(kWidth);
        const float y = (1.0f - ndc.y) * 0.5f * float(kHeight);
        m_Input.fingerDown(0, x, y);
        Frame();
        m_Input.fingerUp(0, x, y);
        Frame();
    }

    zztest::ScriptedInput m_Input;

private:
    GameFlowObject_Table& m_Flow;
};

std::string FocusOf(FRTable& host)
{
    const GUIParent* focused = host.operatorMenu ? host.operatorMenu->GetFocused() : nullptr;
    if (!focused) {
        return "-";
    }
    const Qv::PureString name = focused->GetName().View();
    return std::string(name.chars(), static_cast<size_t>(name.length()));
}

TEST(OperatorMenuOverlay, TheHudIconsWorkTheSampleTablesMenu)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    options.glow = false;
    if (!displayManager.open(options)) {
        GTEST_SKIP() << "no headless OpenGL ES context";
    }
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    if (!Qv::isSystemInitialized()) {
        Qv::initializeSystem(0, nullptr);
    }
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    zztest::gl::Image image;
    {
        DataWithHud data;
        ASSERT_TRUE(data.ok);
        zzgui::GuiShell shell(data.path());
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        ASSERT_TRUE(TableFlowPauseMenu(&flow)->IsGUIReady());
        FRTable& host = *flow.getHost();
        ASSERT_NE(host.operatorMenu, nullptr);
        auto* overlay = dynamic_cast<cOpMenuModeLayer*>(
            GUI::gGUI.GetGUILayerByName(Qv::PureString(cOpMenuModeLayer::LayerName)).get());
        ASSERT_NE(overlay, nullptr);
        OverlayOnTheSampleTable t(flow);
        t.Frames(20);
        EXPECT_FALSE(overlay->IsActive());
        ASSERT_NE(cInGameUIInterface::Find(), nullptr);
        EXPECT_TRUE(cInGameUIInterface::Find()->IsActive());

        // The dot-matrix placing mode leaves the overlay down and the
        // table's touch as it was.
        controller.touchDisabled = 0;
        host.SetOperatorMenuMode(3);
        EXPECT_FALSE(overlay->IsActive());
        EXPECT_EQ(controller.touchDisabled, 0);
        host.SetOperatorMenuMode(0);

        host.StartOpMenu();
        EXPECT_TRUE(host.IsOperatorMenuOpen());
        EXPECT_TRUE(overlay->IsActive());
        EXPECT_EQ(controller.touchDisabled, 1);
        t.Frames(3);
        ASSERT_TRUE(overlay->IsBound());
        for (const char* icon : {"icon_left", "icon_right", "icon_ok", "icon_cancel"}) {
            ASSERT_NE(OverlayOnTheSampleTable::HudSpace(icon), nullptr) << icon;
            EXPECT_TRUE(OverlayOnTheSampleTable::HudSpace(icon)->getVisible()) << icon;
        }
        t.Frames(30);
        image = zztest::gl::readBack(*displayManager.m_GraphicsContext);

        // Right and left move the top menu's choice; ok enters, cancel
        // comes back.
        ASSERT_EQ(FocusOf(host), "TopMenu");
        GUIParent& menu = *host.operatorMenu->children[0];
        const struct {
            const char* icon;
            int selected;
            const char* focus;
        } steps[] = {{"right", 1, "TopMenu"}, {"left", 0, "TopMenu"}, {"ok", 0, "Games"}, {"cancel", 0, "TopMenu"}};
        for (const auto& s : steps) {
            t.TapIcon(s.icon);
            EXPECT_EQ(menu.GetAct(), s.selected) << s.icon;
            EXPECT_EQ(FocusOf(host), s.focus) << s.icon;
        }
        // Cancel on the top menu asks whether to leave; ok leaves: the
        // menu's end takes the overlay down.
        t.TapIcon("cancel");
        EXPECT_EQ(FocusOf(host), "ExitQuestion");
        t.TapIcon("ok");
        t.Frames(2);
        EXPECT_FALSE(host.IsOperatorMenuOpen());
        EXPECT_FALSE(overlay->IsActive());
        EXPECT_EQ(controller.touchDisabled, 0);
        EXPECT_FALSE(OverlayOnTheSampleTable::HudSpace("icon_ok")->getVisible());
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
    EXPECT_TRUE(zztest::gl::matchesReference(image, "opmenu_icons_over_table", {12, 0.02}));
}

} // namespace
