// A notification's plain box drawn headless through the frame step against
// a reference image: an announcement queued on the notification manager is
// shown by the program's own message-box movie with its "CONTINUE" button.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "applet.h"
#include "string_table.h"
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/process_test_clock.h"

namespace {

// Runs one announcement from the notification manager to the screen and back. Inform queues it,
// and each later frame, with the fake clock moved on, lets the manager open a box on the
// message-box layer. Once that layer reports StateShown the picture is compared. The clock, the
// main-menu flag and the string table are global, so the test sets them up and undoes them itself.
constexpr int kPushNotifWidth = 160;
constexpr int kPushNotifHeight = 120;

zzgui::GuiPackages& PushNotifPackages()
{
    // Built on the first call and kept for the whole run, so the packages are written just once.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->config["pushnotif_gl_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(PushNotifDrawing, AnAnnouncementsBox)
{
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(PushNotifPackages(),
                                                          kPushNotifWidth, kPushNotifHeight, false, true);
    if (!driver->ok()) {
        // The skip returns from the test at once, so the string table has to be destroyed here as
        // well.
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("pushnotif_gl_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* layer = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    ASSERT_NE(layer, nullptr);

    // The manager's delays run on the fake clock, a tenth of a second a frame.
    process_test_clock::Install();
    cQPPushNotificationManager& manager = *cQPPushNotificationManager::Get();
    manager.SetPopupsEnabled(true);
    gApplet.SetMainMenuReached(true);
    manager.Inform(Qv::String("1"), Qv::String("PUSH_NOTIFICATION_NEWS"));
    // At most 200 frames of 0.1 s, 20 s of fake time, so a box that never opens ends in the
    // assertion below instead of hanging.
    for (int i = 0; i < 200 && layer->GetState() != cGUIMsgBoxLayerBase::StateShown; ++i) {
        process_test_clock::Now() += 0.1;
        driver->frame();
    }
    ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayerBase::StateShown);
    driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "gui_pushnotif_inform_box"));

    zzgui::endAllBoxes(*driver);
    manager.Cancel();
    // GetIfCreated lets the loop watch for the manager's end without asking Get for it; the clock
    // must still be installed and moving meanwhile.
    for (int i = 0; i < 20 && cQPPushNotificationManager::GetIfCreated(); ++i) {
        process_test_clock::Now() += 0.1;
        driver->frame();
    }
    process_test_clock::Remove();
    gApplet.SetMainMenuReached(false);
    driver.reset();
    StringTable::destroyInstance();
}

} // namespace
