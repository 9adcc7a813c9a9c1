// The multi-offer popup drawn headless with the program's own movie and
// texts, against reference images: a waiting watch-ad tile and three ladder
// steps settled (the first with its looked-up price), the first step lifted
// by the focus of the direction keys, and the same popup
// mid-slide after the first step was bought (the next step coming in from
// beside the offer area, its face cut at the area's border and its texts
// hidden until it stands inside). Their texts fit their boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "../mekmultiofferkit.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenlayout.h"

namespace multioffergl {

using namespace multioffertest;

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

std::string PackedConfig(const char* name)
{
    Qv::String bytes;
    const std::string path = std::string(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|") + name;
    Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(path.c_str()), bytes);
    EXPECT_GT(bytes.length(), 0) << name;
    return std::string(bytes.chars(), size_t(bytes.length()));
}

zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->config["multioffer_booster.cfg"] = PackedConfig("multioffer_booster.cfg");
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        p->config["multioffer_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg\n"
            "  MultiOfferScreen = { Handler = { Class = cMEKMultiOfferPopupScreen BackEnabled = 1 }\n"
            "    Movie = multioffer_booster.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

} // namespace multioffergl

TEST(MEKMultiOfferDrawing, SettledAndMidSlideAfterTheFirstLadderStep)
{
    using namespace multioffergl;
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 640, 480, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    // Our own content logs no warning on its way.
    zztest::LogCapture log(Qv::log);
    gClock = FakeClock();
    gClock.utc.Set(2026, 12, 18, 6, 30, 0, 0);
    gStore = Store();
    cMEKAdOfferComponent::SetClock(&kFakeClock);
    cMEKMultiOfferPopupScreen::SetServices(&kFakeServices);
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("multioffer_gl_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
    ASSERT_NE(popups, nullptr);
    driver->frames(2);

    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> offer(new cMEKMultiOfferMBoxInstance(
        List(0, {AdOffer(2 * 3600 + 15 * 60 + 9), StepOffer(5, true), StepOffer(10, false), StepOffer(20, false),
                 StepOffer(40, false)}),
        0, false));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(offer.Get(), 0);
    for (int i = 0; i < 120; ++i) {
        driver->frame();
        GUI::cGUIScreen* current = popups->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
    }
    ASSERT_EQ(gStore.lookups.size(), 1u);
    gStore.lookups[0]->SetAnswer(1.99f, Qv::PureString("EUR"), U("1,99 EUR"), Qv::PureUcs2());
    driver->frames(30);
    GUI::cGUIScreen* current = popups->GetCurrentScreen();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*current->GetMovie())), "");
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "mek_multioffer_settled"));

    // The direction keys go from Back to the one offer for sale, which lifts.
    auto* screen = dynamic_cast<cMEKMultiOfferPopupScreen*>(current->GetHandler());
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 4 && !screen->GetOfferComponent(5)->IsFocused(); ++i) {
        driver->sendButton(GUI::GUI_BUTTON_UP);
        driver->frames(2);
    }
    ASSERT_TRUE(screen->GetOfferComponent(5)->IsFocused());
    driver->frames(30);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "mek_multioffer_focused"));

    // The first step bought: it leaves, the others slide left and the last
    // step comes in from the right.
    screen->GetComponentGroup()->OnComponentEvent(0, 5);
    ASSERT_EQ(gStore.purchases.size(), 1u);
    gStore.purchases[0]->End(false);
    for (int i = 0; i < 120 && offer->m_State != cMEKMultiOfferPopupScreen::StateOffersMoving; ++i)
        driver->frame();
    ASSERT_EQ(offer->m_State, cMEKMultiOfferPopupScreen::StateOffersMoving);
    driver->frames(10);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "mek_multioffer_midslide"));

    for (int i = 0; i < 180 && offer->m_Open; ++i)
        driver->frame();
    EXPECT_EQ(offer->m_Result, 0);
    zzgui::endAllBoxes(*driver);
    EXPECT_EQ(zzgui::listed(log.linesAtLeast(Qv::LogWarning)), "");
    driver.reset();
    gStore = Store();
    cMEKAdOfferComponent::SetClock(nullptr);
    cMEKMultiOfferPopupScreen::SetServices(nullptr);
    StringTable::destroyInstance();
}
