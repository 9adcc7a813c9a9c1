// The legal-terms start popup and a special message box with two normal and
// two list buttons, drawn headless through the frame step with the
// program's own movies and texts, against reference images.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/Legal/EULAPopupScreens.h"
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"
#include "applet.h"
#include "string_table.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"

namespace {

// Draws two legal message boxes through one shared path. The package builder supplies a small
// popup menu around the program's own movies; each test makes a box instance and hands it to Draw
// with a channel and a reference name. Draw sets up the string table and then the driver, opens
// the box, waits until it is shown and has settled, and compares the screenshot. Teardown runs the
// other way: boxes, driver, string table.
zzgui::GuiPackages& LegalPackages()
{
    // The lambda runs on the first call, so both tests share one written set of packages. The
    // object is never deleted, so it stays valid up to the end of the process.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        for (const char* movie : {"eula_start_popup.cfg", "special_msgbox.cfg"})
            p->config[movie] = zzgui::packedConfig(ZZ_GUI_DATA_DIR, movie);
        // The backdrop holds nothing but the camera that the layer names as Cam_GUI. Its 1.333 is
        // the display's 160 / 120, so the picture isn't stretched.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        p->config["legal_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg\n"
            "  ShowEULAStartPopup = { Handler = cShowEULAStartPopupScreen Movie = eula_start_popup.cfg }\n"
            "  SpecialMsgBoxPopup = { Handler = cSpecialMsgBoxPopupScreen Movie = special_msgbox.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Shows the instance on the program's texts and compares the settled frame
// with the reference.
void Draw(cGUIPopupScreenMBoxInstance* instance, int channel, const char* reference)
{
    // Holds the caller's new instance for the whole function, so the raw pointer stays usable
    // below and the early returns need no clean-up of their own for it.
    PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> keep(instance);
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(LegalPackages(), 160, 120, false, true);
    // GTEST_SKIP returns from Draw straight away, so the string table has to be destroyed before
    // it. It leaves Draw and not the test body, which works because Draw is the last call in both
    // tests.
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    cGUIPopupScreenLayer* popups = zzgui::startPopupMenu(*driver, "legal_gl_menu.cfg");
    ASSERT_NE(popups, nullptr);
    driver->frame();
    // The start popup's instance fails this cast and is opened as constructed. The special box
    // gets its contents here, before it is opened: the text is looked up in the string table
    // first, while the buttons are given their text keys.
    if (auto* box = dynamic_cast<cSpecialMsgBoxInstance*>(instance)) {
        box->m_Text = StringTable::sInstance->getData(Qv::PureString("EULA_START_TEXT"));
        box->AddNormalButton(0, Qv::PureString("EULA_ACCEPT"));
        box->AddNormalButton(1, Qv::PureString("MBCANCEL"));
        box->AddListButton(-1, Qv::PureString("EULA_BUTTON_PRIVACYPOLICY"));
        box->AddListButton(-1, Qv::PureString("EULA_BUTTON_CODEOFCONDUCT"));
    }
    cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, channel);
    ASSERT_TRUE(zzgui::untilPopupShown(*driver, *popups));
    // The buttons' entry clips settle.
    driver->frames(30);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), reference));
    // The boxes are ended while the driver can still run frames, and the string table goes last
    // because the screens take their texts from it.
    zzgui::endAllBoxes(*driver);
    driver.reset();
    StringTable::destroyInstance();
}

TEST(LegalPopupDrawing, TheStartPopupWithContinueInfoAndExit)
{
    Draw(new cShowEULAStartMBoxInstance(), 0, "tov_legal_start_popup");
}

TEST(LegalPopupDrawing, ASpecialBoxWithTwoNormalAndTwoListButtons)
{
    Draw(new cSpecialMsgBoxInstance(), 1, "tov_special_msgbox_2_2");
}

} // namespace
