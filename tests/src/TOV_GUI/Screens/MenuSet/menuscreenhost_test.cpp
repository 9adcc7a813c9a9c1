// The menu screen as the host of a menu set, without a movie: its interface
// object reaches the screen for options targeting its class (and a derived
// screen's for its own class), the stand-in's answers and recorded calls,
// and a scripted option calling the screen's script functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Standins/Screens/KORTableCollectionScreen.h"
#include "Standins/Screens/MenuScreen.h"
#include "Standins/StandinCalls.h"
#include "menuset_kit.h"

namespace {

using menusetkit::Str;

std::vector<std::string> Recorded()
{
    std::vector<std::string> calls;
    const Qv::DynamicArray<Qv::String> recorded = Standins::recordedCalls();
    for (Qv::s32 i = 0; i < recorded.getCount(); ++i)
        calls.push_back(Str(recorded[i]));
    return calls;
}

TEST(MenuScreenHost, TheInterfaceReachesTheScreenOfItsClass)
{
    menusetkit::MenuSetBench bench; // the script VM and the class registry
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    const cObjectPtr target = GUIMenuResolveTarget(&menuInterface, &cMenuScreen::s_ClassRTI);
    EXPECT_EQ(target.m_Object, static_cast<void*>(&screen));
    EXPECT_EQ(GUIMenuResolveTarget(&menuInterface, &cDelayedActivationScreen::s_ClassRTI).m_Object,
              static_cast<void*>(&screen));
    EXPECT_TRUE(GUIMenuResolveTarget(&menuInterface, &cKORTableCollectionScreen::s_ClassRTI).IsNull());
    // The root screen's own interface class reaches it for its class and
    // the menu screen's.
    cKORTableCollectionScreen root;
    tGUIMenuInterface<cKORTableCollectionScreen> rootInterface(&root);
    EXPECT_EQ(GUIMenuResolveTarget(&rootInterface, &cKORTableCollectionScreen::s_ClassRTI).m_Object,
              static_cast<void*>(&root));
    EXPECT_EQ(GUIMenuResolveTarget(&rootInterface, &cMenuScreen::s_ClassRTI).m_Object, static_cast<void*>(&root));
}

TEST(MenuScreenHost, TheStandInAnswersOneAndRecordsWhatItLacks)
{
    menusetkit::MenuSetBench bench;
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    Standins::clearRecordedCalls();
    EXPECT_EQ(menuInterface.CheckOnline(nullptr), 1);
    EXPECT_EQ(menuInterface.CheckTable(), 1);
    menuInterface.StartPurchase(4);
    menuInterface.OpenEula();
    menuInterface.OpenPrivacyPolicy();
    menuInterface.OpenCodeOfConduct();
    menuInterface.RestorePurchases();
    menuInterface.ManagePersonalData();
    // Without a screen collection navigation does nothing.
    menuInterface.NavBack(0);
    menuInterface.NavToScreen(Qv::PureString("Options"), 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>({"cMenuScreen::StartPurchase 4", "cMenuScreen::OpenEula",
                                                    "cMenuScreen::OpenPrivacyPolicy", "cMenuScreen::OpenCodeOfConduct",
                                                    "cMenuScreen::RestorePurchases",
                                                    "cMenuScreen::ManagePersonalData"}));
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
                            "Target = cMenuScreen OnSelected = \"this.Interface.ActivateMenu(1);\" } ] } ] }"));
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    bench.set->m_MenuInterface = &menuInterface;
    bench.MakePool("b");
    bench.set->ActivateMenu(0, 0, bench.pool);
    bench.set->OnEvent(0, 0);
    EXPECT_TRUE(screen.GetMenuHost().HasPendingMenu());
    EXPECT_EQ(screen.GetMenuHost().GetPendingMenu(), 1);
}

} // namespace
