// The progress popup drawn headless through the frame step with the
// program's own movie and texts: the title "PROGRESS_SAMPLE_TITLE", the bar
// at 43 % with its percentage and the cancel button, against a reference
// image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/ProgressWaitPopupScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"

namespace {

// Shows a progress box at a fixed value and compares one settled frame with a reference. The
// packages put the program's popup movie into a menu with a single popup layer; the test starts
// that menu, fills in the box before opening it, and runs frames until its screen is active. The
// string table is there before the driver and is destroyed after it, also when the test is
// skipped.
zzgui::GuiPackages& ProgressPopupPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        Qv::String bytes;
        // The movie is read from its package by "package|entry" and stored again under the same
        // name, which the Movie setting in the menu below refers to.
        Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|progress_popup.cfg"), bytes);
        EXPECT_GT(bytes.length(), 0);
        p->config["progress_popup.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        p->config["progress_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg\n"
            "  ProgressPopupScreen = { Handler = cProgressWaitPopupScreen Movie = progress_popup.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(ProgressPopupDrawing, TheBarAt43PercentWithItsTitleAndCancelButton)
{
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(ProgressPopupPackages(), 160, 120, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("progress_gl_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
    ASSERT_NE(popups, nullptr);
    driver->frame();

    // The test holds its own reference, so the box can be filled in before the handler knows of it
    // and stays alive until the end of the test.
    PlatformLib::PPtr<cProgressWaitMBoxInstance> progress(
        new cProgressWaitMBoxInstance(Qv::PureString("PROGRESS_SAMPLE_TITLE")));
    // 0.425 is 42.5 percent and is expected to read 43, so the picture also catches a percentage
    // that is cut down to 42.
    progress->UpdateProgress(0.425f);
    // The text key makes the cancel button appear. The callback is left empty because nothing
    // presses the button here.
    progress->SetCancelable(Qv::PureString("MBCANCEL"), cProgressWaitMBoxInstance::CancelCallback());
    cGUIMsgBoxHandler::Get()->OpenMsgBox(progress.Get(), 0);
    // There may be no current screen in the first frames, hence the null check. After 120 frames
    // the loop gives up; the assertion below catches a popup that never came, and the image
    // comparison one that is not fully shown.
    for (int i = 0; i < 120; ++i) {
        driver->frame();
        GUI::cGUIScreen* current = popups->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
    }
    // The cancel button's entry clip settles.
    driver->frames(30);
    ASSERT_NE(popups->GetCurrentScreen(), nullptr);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_progress_popup_43"));
    // Ending the boxes takes the driver, so it comes before the reset.
    zzgui::endAllBoxes(*driver);
    driver.reset();
    StringTable::destroyInstance();
}

} // namespace
