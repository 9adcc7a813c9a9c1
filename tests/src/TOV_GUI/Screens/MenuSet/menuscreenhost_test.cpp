// The menu screen as the host of a menu set, without a movie: its interface
// object reaches the screen for options targeting its class (and a derived
// screen's for its own class), its answers signed out and without a table,
// and a scripted option calling the screen's script functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "support/callrecord.h"
#include "menuset_kit.h"

namespace {

using menusetkit::Str;

TEST(MenuScreenHost, TheInterfaceReachesTheScreenOfItsClass)
{
    menusetkit::MenuSetBench bench; // the script VM and the class registry
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    const cObjectPtr target = GUIMenuResolveTarget(&menuInterface, &cMenuScreen::s_ClassRTI);
    EXPECT_EQ(target.m_Object, static_cast<void*>(&screen));
    EXPECT_EQ(GUIMenuResolveTarget(&menuInterface, &cDelayedActivationScreen::s_ClassRTI).m_Object,
              static_cast<void*>(&screen));
    EXPECT_TRUE(GUIMenuResolveTarget(&menuInterface, &cAudioSettingsScreen::s_ClassRTI).IsNull());
    // A derived screen's own interface class reaches it for its class and
    // the menu screen's.
    cAudioSettingsScreen root;
    tGUIMenuInterface<cAudioSettingsScreen> rootInterface(&root);
    EXPECT_EQ(GUIMenuResolveTarget(&rootInterface, &cAudioSettingsScreen::s_ClassRTI).m_Object,
              static_cast<void*>(&root));
    EXPECT_EQ(GUIMenuResolveTarget(&rootInterface, &cMenuScreen::s_ClassRTI).m_Object, static_cast<void*>(&root));
}

TEST(MenuScreenHost, SignedOutAndWithoutTheTableTheOptionsDoNotRun)
{
    menusetkit::MenuSetBench bench;
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    // No account services: never signed in; the active table is none of
    // the catalogue's.
    EXPECT_EQ(menuInterface.CheckOnline(nullptr), 0);
    EXPECT_EQ(menuInterface.CheckTable(), 0);
    // Without a screen collection navigation does nothing.
    menuInterface.NavBack(0);
    menuInterface.NavToScreen(Qv::PureString("Options"), 0);
    // No navigation layout yet: the default component is only kept.
    cFakeMenuButton button(0);
    menuInterface.SetDefaultFocused(&button);
    EXPECT_EQ(screen.GetDefaultFocused(), &button);
}

TEST(MenuScreenHost, AScriptedOptionCallsTheScreensScriptFunctions)
{
    menusetkit::MenuSetBench bench;
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "Menu = [ { Class = cGUIMenuList Options = [ { Class = cScriptedGUIMenuButton "
                            "Target = cMenuScreen OnSelected = \"this.Interface.StartLocalMultiGame(7);\" } ] } ] }"));
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    bench.set->m_MenuInterface = &menuInterface;
    bench.MakePool("b");
    bench.set->ActivateMenu(0, 0, bench.pool);
    bench.set->OnEvent(0, 0);
    // A game type the game start does not take is not stored.
    EXPECT_EQ(screen.GetGameType(), 0);
}

} // namespace
