// The popup-screen layer driven through the GUI frame driver with channel 0
// of the message-box handler: a popup and a standard box up at once on
// their own channels, a popup two screens deep pre-empted and brought back
// at its second screen, a stack of ten keeping its topmost eight, the back
// button closing a popup from its first screen, an orientation change
// reopening the popup's screen with the value 255, and the three forms of
// a screen's handler in the configuration.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"

namespace {

// A popup whose handler remembers the flags it was activated with.
class cTestPopupScreen : public cPopupScreenBase {
    // The class adds nothing to its base: the configurations below name it as a handler, and a
    // cast to it proves that they built it. The flags are read through cPopupScreenBase.
    RTI_DECLARE_CLASS(cTestPopupScreen)
};
RTI_DEFINE_CLASS(cTestPopupScreen)
void cTestPopupScreen::InitClass(cClassRTIBase* rti, cTestPopupScreen* p) { rti->AddParent<cPopupScreenBase>(p); }

std::string ScreenNodes()
{
    std::string nodes;
    // Ten screens named by the class; "A" from a structure; "F" from a file.
    for (int i = 0; i < 10; ++i)
        nodes += "  S" + std::to_string(i) +
                 " = { Handler = cTestPopupScreen Movie = popup_screen.cfg MovieP = popup_screen.cfg }\n";
    nodes += "  A = { Handler = { Class = cTestPopupScreen BackEnabled = 1 } Movie = popup_screen.cfg "
             "MovieP = popup_screen.cfg }\n";
    nodes += "  F = { Handler = popup_handler.cfg Movie = popup_screen.cfg MovieP = popup_screen.cfg }\n";
    // No class of this name is registered here, so the layer must drop the screen while keeping
    // the twelve others.
    nodes += "  Bad = { Handler = cNoSuchPopup Movie = popup_screen.cfg }\n";
    return nodes;
}

// Builds the packages once, on the first call, and keeps them for the later tests; the static
// pointer is never deleted. The entries must all be in place before write() is called.
zzgui::GuiPackages& PopupPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // Both backgrounds carry a camera named Cam_GUI, the name given by the popup layer's
        // Camera entry, so the layer finds one in either orientation.
        p->graphics["popup_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->graphics["popup_bg_p.qvm"] = zzgui::modelBytes("camera Cam_GUI 60 0.75 0.1 100 at 0 0 2\n");
        p->graphics["popup_box.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                                         "rectangle WindowAreaRect 2 1\n");
        p->config["popup_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = popup_bg.qvm }\n";
        p->config["popup_bg_p.cfg"] = "Root = { Class = cGUIQVModelNode File = popup_bg_p.qvm }\n";
        p->config["popup_screen.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["popup_handler.cfg"] = "Handler = { Class = cTestPopupScreen BackEnabled = 1 }\n";
        p->config["msgbox_screen.cfg"] = "Root = { Class = cGUIQVModelNode File = popup_box.qvm\n"
                                         "  Window = { Class = cGUIQVGroupNode } }\n";
        p->config["popup_menu.cfg"] = "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                      "  LandscapeMovie = popup_bg.cfg PortraitMovie = popup_bg_p.cfg\n" +
                                      ScreenNodes() + "}\nMsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n";
        p->config["preinit.cfg"] = "\n";
        // EXPECT rather than ASSERT, which returns without a value and so cannot stand in a lambda
        // that returns a pointer.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

using Popup = cGUIPopupScreenMBoxInstance;

class PopupScreenLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(PopupPackages());
        auto* menu = new zzgui::TestMenuObject;
        // The screen with the unknown handler is left out (one log line).
        menu->CreateFrom(Qv::PureString("popup_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        // The cast gives null for a missing layer as well as for one of another class; the
        // assertion after it then keeps the test body from running.
        m_Layer = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        // TearDown runs even after a failed SetUp, so the driver may be null. Boxes still up are
        // ended first, since that takes the driver.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
    }

    // Opens a popup on channel 0, its first screen given by name. The priority has to be set
    // before OpenMsgBox, since pre-emption is decided inside that call: a lower number wins, as 1
    // does over 10 in the tests below. The value reaches the layer as its activation value.
    PlatformLib::PPtr<Popup> Open(const char* screen, Qv::s8 priority, int value = 0)
    {
        PlatformLib::PPtr<Popup> popup(new Popup(Qv::String(screen), value));
        popup->m_Priority = priority;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(popup.Get(), 0);
        return popup;
    }
    // Frames (at least one) until the named screen is the current one and
    // fully active.
    bool UntilCurrent(const char* name)
    {
        // The limit of 120 frames turns a screen that never comes up into a failure instead of an
        // endless loop.
        for (int i = 0; i < 120; ++i) {
            m_Driver->frame();
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
        }
        return false;
    }
    // An instance has ended once it is neither open nor held. One that already is so takes no
    // frame; one still up after 120 frames gives false.
    bool UntilEnded(const cGUIMsgBoxInstance& instance)
    {
        for (int i = 0; i < 120 && (instance.m_Open || instance.m_Held); ++i)
            m_Driver->frame();
        return !instance.m_Open && !instance.m_Held;
    }
    // Lists the stack from the bottom up with single spaces between, so the topmost screen comes
    // last, as in "A S1".
    std::string Stack() const
    {
        std::string names;
        for (int i = 0; i < m_Layer->GetStack().getCount(); ++i) {
            const Qv::PureString name = m_Layer->GetStack()[i]->GetName();
            names += (names.empty() ? "" : " ") + std::string(name.chars(), size_t(name.length()));
        }
        return names;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

TEST_F(PopupScreenLayerTest, ScreensComeFromEachFormOfHandlerAndABadOneIsLeftOut)
{
    EXPECT_NE(m_Layer->GetScreenByName(Qv::PureString("S0")), nullptr);
    EXPECT_NE(m_Layer->GetScreenByName(Qv::PureString("A")), nullptr);
    ASSERT_NE(m_Layer->GetScreenByName(Qv::PureString("F")), nullptr);
    EXPECT_NE(dynamic_cast<cTestPopupScreen*>(m_Layer->GetScreenByName(Qv::PureString("F"))->GetHandler()), nullptr);
    EXPECT_EQ(m_Layer->GetScreenByName(Qv::PureString("Bad")), nullptr);
    // Ten S screens, A and F make twelve; Bad is not among them.
    EXPECT_EQ(m_Layer->GetScreenCount(), 12);
}

TEST_F(PopupScreenLayerTest, APopupAndAStandardBoxAreUpTogetherOnTheirChannels)
{
    PlatformLib::PPtr<Popup> popup = Open("A", 10);
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> box(new cGUIDefaultMsgBoxInstance);
    box->AddButton(Qv::PureString("MBOK"), 0, 0);
    // Channel 1 leaves the popup's channel 0 alone, so neither instance pre-empts the other.
    cGUIMsgBoxHandler::Get()->OpenMsgBox(box.Get(), 1);
    ASSERT_TRUE(UntilCurrent("A"));
    auto* msgBox = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    ASSERT_NE(msgBox, nullptr);
    EXPECT_TRUE(msgBox->IsActive());
    EXPECT_EQ(msgBox->GetShownInstance(), box.Get());
    EXPECT_EQ(m_Layer->GetShownInstance(), popup.Get());
    EXPECT_EQ(cGUIMsgBoxHandler::Get()->GetActiveInstanceNum(), 2);
    box->Close();
    popup->Close();
    ASSERT_TRUE(UntilEnded(*box));
    ASSERT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, cGUIMsgBoxInstance::ResultClosed);
    EXPECT_EQ(cGUIMsgBoxHandler::Get()->GetActiveInstanceNum(), 0);
}

TEST_F(PopupScreenLayerTest, APreemptedPopupComesBackAtItsSecondScreen)
{
    PlatformLib::PPtr<Popup> first = Open("A", 10);
    ASSERT_TRUE(UntilCurrent("A"));
    m_Layer->NavForward(Qv::PureString("S1"), 0, 0);
    ASSERT_TRUE(UntilCurrent("S1"));
    EXPECT_EQ(Stack(), "A S1");
    PlatformLib::PPtr<Popup> second = Open("S5", 1);
    // The result is set within Open, before another frame has run.
    EXPECT_EQ(first->m_Result, cGUIMsgBoxInstance::ResultPreempted);
    ASSERT_TRUE(UntilCurrent("S5"));
    // Checked after S5 is up, when the stack of two, A and S1, has been put away in the instance.
    // The popup is still open, merely waiting for the channel.
    EXPECT_EQ(first->m_SavedScreenCount, 2);
    EXPECT_TRUE(first->m_Open);
    second->Close();
    ASSERT_TRUE(UntilEnded(*second));
    ASSERT_TRUE(UntilCurrent("S1"));
    EXPECT_EQ(Stack(), "A S1");
    // Being shown again wipes the Preempted result, so a later result is that of the real ending.
    EXPECT_EQ(first->m_Result, cGUIMsgBoxInstance::ResultNone);
    EXPECT_EQ(m_Layer->GetShownInstance(), first.Get());
    first->Close();
    ASSERT_TRUE(UntilEnded(*first));
}

TEST_F(PopupScreenLayerTest, APreemptedStackOfTenKeepsItsTopmostEight)
{
    PlatformLib::PPtr<Popup> deep = Open("S0", 10);
    ASSERT_TRUE(UntilCurrent("S0"));
    for (int i = 1; i < 10; ++i) {
        const std::string name = "S" + std::to_string(i);
        m_Layer->NavForward(Qv::PureString(name.c_str()), 0, 0);
        ASSERT_TRUE(UntilCurrent(name.c_str()));
    }
    ASSERT_EQ(m_Layer->GetStack().getCount(), 10);
    PlatformLib::PPtr<Popup> other = Open("A", 1);
    ASSERT_TRUE(UntilCurrent("A"));
    ASSERT_EQ(deep->m_SavedScreenCount, Popup::MaxSavedScreens);
    // With ten screens and room for eight, the bottom two, S0 and S1, are dropped: slot 0 holds S2
    // and slot 7 holds S9, the one on top.
    EXPECT_EQ(deep->m_SavedScreens[0]->GetName(), Qv::PureString("S2"));
    EXPECT_EQ(deep->m_SavedScreens[7]->GetName(), Qv::PureString("S9"));
    other->Close();
    ASSERT_TRUE(UntilCurrent("S9"));
    EXPECT_EQ(Stack(), "S2 S3 S4 S5 S6 S7 S8 S9");
    deep->Close();
    ASSERT_TRUE(UntilEnded(*deep));
}

TEST_F(PopupScreenLayerTest, BackOnTheFirstScreenClosesThePopupAndOnADeeperOneGoesBack)
{
    PlatformLib::PPtr<Popup> popup = Open("A", 10);
    ASSERT_TRUE(UntilCurrent("A"));
    m_Layer->NavForward(Qv::PureString("F"), 0, 0);
    ASSERT_TRUE(UntilCurrent("F"));
    // F stands on top of A, so Back takes one screen off and the popup stays open.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
    ASSERT_TRUE(UntilCurrent("A"));
    EXPECT_TRUE(popup->m_Open);
    // A is the only screen left, so here the back key, sent as button 12, ends the popup, and the
    // layer falls idle with it.
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_12));
    ASSERT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, cGUIMsgBoxInstance::ResultClosed);
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_EQ(m_Layer->GetState(), cGUIPopupScreenLayer::StateIdle);
}

TEST_F(PopupScreenLayerTest, AnOrientationChangeReopensThePopupWith255)
{
    PlatformLib::PPtr<Popup> popup = Open("A", 10, 128);
    ASSERT_TRUE(UntilCurrent("A"));
    EXPECT_EQ(m_Layer->GetActivationValue(), 128u);
    m_Driver->setOrientation(1);
    // Waits for the layer's own orientation first: right after the request A may still be current
    // and active in the old one, and UntilCurrent would return too soon.
    for (int i = 0; i < 120 && m_Layer->GetLayerOrientation() != 1; ++i)
        m_Driver->frame();
    ASSERT_TRUE(UntilCurrent("A"));
    EXPECT_EQ(m_Layer->GetLayerOrientation(), 1);
    // The value 255 takes the place of the 128 the popup was opened with, and the screen's handler
    // is activated with it too.
    EXPECT_EQ(m_Layer->GetActivationValue(), cGUIPopupScreenLayer::OrientationValue);
    auto* handler = dynamic_cast<cPopupScreenBase*>(m_Layer->GetCurrentScreen()->GetHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->m_ActivateFlags, 255);
    EXPECT_TRUE(popup->m_Open);
    EXPECT_EQ(m_Layer->GetBackgroundMovie(), m_Layer->m_PortraitMovie.get());
    popup->Close();
    ASSERT_TRUE(UntilEnded(*popup));
}

} // namespace
