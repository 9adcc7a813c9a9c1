// The controls tutorial drawn headless over the program's sample main menu
// with the program's layers, texts and message boxes: the plunger box (the
// background faded to the plunger picture, the plunger marked) and the
// flipper box (faded back, both flippers marked), in landscape and in
// portrait, against reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenservices.h"
#include "screendrawingkit.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

using zzscreensgl::programData;

// The directory macro and the name are joined without a separator, so ZZ_GUI_SOURCE_DIR has to end
// in a slash. A file that cannot be opened gives an empty string, because the iterators over a
// failed stream meet at once.
std::string SourceFile(const std::string& name)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Built on the first call and shared by the cases of the suite. The object is never deleted, so
// nothing of it is torn down at program exit.
zzgui::GuiPackages& TutorialPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The size is only ever raised here: a manager already at 16 or more keeps what it has.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // Runs after addProgramGui, so a configuration read from the sources replaces an entry of
        // the same file name.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            if (entry.path().extension() == ".cfg")
                p->config[entry.path().filename().string()] = SourceFile("configs/" + entry.path().filename().string());
        p->config["layers.cfg"] = SourceFile("layers.cfg");
        // The menu is the layers' text followed by the main menu's. The newline keeps the last
        // line of the one from running into the first line of the other, and both texts must be in
        // the map before they are joined.
        p->config["tutorial_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        // An ASSERT would not compile here, since it returns without a value and this lambda
        // returns a pointer.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Orientation 0 goes with the wide frame and 1 with the tall one. The step is also the number of
// boxes confirmed before the picture is taken.
struct TutorialShot {
    int orientation;
    int width;
    int height;
    int step; // 1 the plunger box, 2 the flipper box
    const char* reference;
};

class TutorialDrawing : public ::testing::TestWithParam<TutorialShot> {};

TEST_P(TutorialDrawing, TheBoxOverItsBackgroundAndMarks)
{
    const TutorialShot shot = GetParam();
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), false);
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(TutorialPackages(), shot.width, shot.height, false, true);
    // The skip returns from the test at once, past the cleanup at the end, so the string table is
    // destroyed here first.
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    driver->setOrientation(shot.orientation);
    auto* menu = new zzgui::TestMenuObject;
    // The result is kept and asserted only after start, so the menu is handed to the driver even
    // when its configuration failed.
    const bool created = menu->CreateFrom(Qv::PureString("tutorial_gl_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    // The cast gives null for a layer of another class as well, so the assertions below check the
    // configured class along with the name.
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    auto* tutorial = dynamic_cast<cTutorialLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Tutorial")).get());
    auto* boxes = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(boxes, nullptr);
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(30);
    tutorial->Activate(Qv::PureString("Button"));
    cTutorialLayerHandler& handler = tutorial->GetHandler();
    // Answer the boxes up to the one of the step.
    for (int answered = 0; answered <= shot.step; ++answered) {
        bool shown = false;
        for (int i = 0; i < 240 && !shown; ++i) {
            driver->frame();
            // Fetched anew after each frame, because the handler may have no box or a new one by
            // then. Comparing the instances keeps a box the layer still shows from an earlier step
            // from counting as the next one.
            cGUIMsgBoxProcess* box = handler.m_MsgBox.Get();
            shown = box && boxes->GetState() == cGUIMsgBoxLayerBase::StateShown &&
                    boxes->GetShownInstance() == box->GetInstance() && handler.m_Step == 8;
        }
        ASSERT_TRUE(shown) << "box " << answered;
        if (answered < shot.step) {
            EXPECT_TRUE(driver->sendButton(GUI::GUI_BUTTON_CONFIRM));
        }
    }
    // The fade and the mark's "in" are over; the loop stands where these
    // frames leave it.
    driver->frames(40);
    // The comparison is exact, so the blend must have arrived at its end value and not merely be
    // close to it.
    EXPECT_EQ(handler.m_Blender.m_Factor, shot.step == 1 ? 0.0f : 1.0f);
    EXPECT_EQ(tutorial->GetOrientation(), shot.orientation);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), shot.reference));
    // The boxes are ended while the driver can still run frames; the driver goes next, and the
    // string table last.
    tutorial->Deactivate();
    driver->frames(5);
    zzgui::endAllBoxes(*driver);
    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialDrawing,
                         ::testing::Values(TutorialShot{0, 320, 240, 1, "tov_tutorial_plunger"},
                                           TutorialShot{0, 320, 240, 2, "tov_tutorial_flippers"},
                                           TutorialShot{1, 240, 320, 1, "tov_tutorial_plunger_p"},
                                           TutorialShot{1, 240, 320, 2, "tov_tutorial_flippers_p"}),
                         [](const ::testing::TestParamInfo<TutorialShot>& info) {
                             // The names must differ within the suite: orientation and step
                             // together give four, such as LandscapePlunger and PortraitFlippers.
                             return std::string(info.param.orientation ? "Portrait" : "Landscape") +
                                    (info.param.step == 1 ? "Plunger" : "Flippers");
                         });

} // namespace
