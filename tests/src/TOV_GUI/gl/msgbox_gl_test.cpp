// The message-box layer and the popup-screen layer drawn headless through
// the frame step against reference images: a two-button box ("MBOK",
// "MBCANCEL") over a screen of the screen layer, its first button marked
// focused and then, after Right, its second; and a popup over its
// background with a box over it. The program's own message-box movie and
// font are used.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "scene/model.h"
#include "applet.h"
#include "string_table.h"
// The engine's file system reads the program's packed GUI configuration
// before the frame driver starts.
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"

namespace {

constexpr int kMsgBoxWidth = 160;
constexpr int kMsgBoxHeight = 120;

// A screen of every screen node ("Movie" names its movie).
class cMsgBoxBackdropHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cMsgBoxBackdropHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cMsgBoxBackdropHandler)
void cMsgBoxBackdropHandler::InitClass(cClassRTIBase* rti, cMsgBoxBackdropHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

class cGlPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cGlPopupScreen)
};
RTI_DEFINE_CLASS(cGlPopupScreen)
void cGlPopupScreen::InitClass(cClassRTIBase* rti, cGlPopupScreen* p) { rti->AddParent<cPopupScreenBase>(p); }

zzgui::GuiPackages& MsgBoxPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        p->config["msgbox_gl_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cMsgBoxBackdropHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = backdrop.cfg\n"
            "  Sample = { Movie = sample_movie.cfg } }\n"
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg\n"
            "  Panel = { Handler = cGlPopupScreen Movie = sample_movie.cfg } }\n"
            "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 AllowNavigation = 1 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class MsgBoxDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's own texts, so that the buttons show their captions.
        gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(MsgBoxPackages(), kMsgBoxWidth, kMsgBoxHeight, false, true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("msgbox_gl_menu.cfg")));
        ASSERT_TRUE(m_Driver->start(menu));
        m_MsgBox = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        m_Popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(m_MsgBox, nullptr);
        ASSERT_NE(m_Screens, nullptr);
        ASSERT_NE(m_Popups, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        if (m_Driver && m_Driver->ok())
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        StringTable::destroyInstance();
    }

    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> OpenBox()
    {
        PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> box(new cGUIDefaultMsgBoxInstance);
        box->m_Text.set("Leave the table?", 16);
        box->AddButton(Qv::PureString("MBOK"), 0, 0);
        box->AddButton(Qv::PureString("MBCANCEL"), 1, 0);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(box.Get(), 1);
        return box;
    }
    bool UntilShown()
    {
        for (int i = 0; i < 120 && m_MsgBox->GetState() != cGUIMsgBoxLayerBase::StateShown; ++i)
            m_Driver->frame();
        // The focused button's "select" clip runs out.
        m_Driver->frames(20);
        return m_MsgBox->GetState() == cGUIMsgBoxLayerBase::StateShown;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIMsgBoxLayer* m_MsgBox = nullptr;
    cTOVScreenLayer* m_Screens = nullptr;
    cGUIPopupScreenLayer* m_Popups = nullptr;
};

// Both pictures in one run: the models' copies on the graphics card belong
// to the context of the run that first showed them.
TEST_F(MsgBoxDrawing, ATwoButtonBoxOverAScreenThenOverAPopup)
{
    m_Screens->Activate(Qv::PureString("Sample"), 0);
    m_Driver->frames(3);
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> box = OpenBox();
    ASSERT_TRUE(UntilShown());
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "gui_msgbox_over_screen"));
    // The rim leaves the first button for the second.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_RIGHT));
    m_Driver->frames(20);
    ASSERT_TRUE(m_MsgBox->GetButtons()[1].IsFocused());
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "gui_msgbox_focus_second"));
    box->Close();
    m_Screens->Deactivate(0);
    for (int i = 0; i < 120 && (box->m_Held || m_Screens->IsActive()); ++i)
        m_Driver->frame();
    ASSERT_FALSE(box->m_Held);

    PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> popup(new cGUIPopupScreenMBoxInstance(Qv::String("Panel"), 0));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(popup.Get(), 0);
    m_Driver->frames(10);
    ASSERT_NE(m_Popups->GetCurrentScreen(), nullptr);
    box = OpenBox();
    ASSERT_TRUE(UntilShown());
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "gui_msgbox_over_popup"));
}

} // namespace
