#pragma once
// Test kit of the message boxes and popup screens: the program's own GUI
// graphics and message-box movie as test packages, taps at a world point
// sent straight to a layer, the place of a message-box button, and ending
// every box of the handler's channels so that the next test starts with
// idle channels (the handler lives for the whole test program, as it lives
// for the whole run of the program).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/vector.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"

class cGUIMsgBoxLayer;
class cGUIMsgBoxInstance;

namespace GUI {
class cGUILayer;
} // namespace GUI

namespace zzgui {

// Every file of the program's built GUI folder (ending in '/') in both
// packages, and "msgbox_screen.cfg" from the program's packed GUI
// configuration beside it.
void addProgramGui(GuiPackages& packages, const std::string& guiDir);

// A touch begin, the tap gesture and the touch end at the world point, as
// the camera shows it, offered to the layer.
void tapAt(GuiFrameDriver& driver, GUI::cGUILayer& layer, const Qv::Fp::Camera& camera,
           const Qv::Point3_float& point);

// The world position of a message-box button's model (origin when none).
Qv::Point3_float buttonPoint(cGUIMsgBoxLayer& layer, int index);

// Closes what every channel shows or queues and runs frames until no
// channel shows anything (at most two seconds).
void endAllBoxes(GuiFrameDriver& driver);

// A test of the message-box layer "MsgBox" of a menu file, on a frame
// driver of the packages; the boxes left up are ended after each test.
class MsgBoxLayerTestBase : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the driver (afresh) and the menu; the layer is found and the
    // channels have worked once.
    void Start(const GuiPackages& packages, const char* menuFile, int width = 320, int height = 240);
    // Frames until the layer fully shows the instance (any instance with
    // null); false after two seconds.
    bool UntilShown(const cGUIMsgBoxInstance* instance = nullptr);
    // Frames until no channel holds the instance any more; false after two
    // seconds.
    bool UntilEnded(const cGUIMsgBoxInstance& instance);
    void Tap(const Qv::Point3_float& point);
    Qv::Point3_float ButtonPoint(int index);

    std::unique_ptr<GuiFrameDriver> m_Driver;
    cGUIMsgBoxLayer* m_Layer = nullptr;
};

} // namespace zzgui
