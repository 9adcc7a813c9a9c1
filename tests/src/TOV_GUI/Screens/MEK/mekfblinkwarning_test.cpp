// The social-account link warning on the popup layer with the program's own
// movie ("linkwarn_popup.cfg") and binding: Continue, the checkbox by click
// and by touch (also on a movie without the checkbox's area), the picture
// that follows the setting, the profile's save on leaving, and the box's
// turn among other popups (queued behind a more urgent one, pre-empted by
// one and back again).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "TOV_GUI/Screens/MEK/MEKFacebookLinkWarningPopupScreen.h"
#include "producttestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "user_profile.h"

namespace linkwarntest {

using Warning = cMEKFacebookLinkWarningPopupScreen;

// The program's binding of the warning: its line of the layer
// configuration.
std::string WarningBinding()
{
    // Binary mode keeps the file's bytes as they are, so the binding goes into the test's menu
    // exactly as the program has it.
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg", std::ios::binary);
    const std::string layers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The needle starts with a line break, so the name matches only at the start of a line and not
    // inside a longer entry.
    const size_t at = layers.find("\nPopupScreens.FacebookLinkWarningPopupScreen = ");
    EXPECT_NE(at, std::string::npos) << "the program's layers.cfg binds the warning";
    // The length counts from the line break before the binding, so it takes in the one that ends
    // it. With that first break at 10 and the next at 50, it copies 40 characters, 11 to 50.
    // Without a closing break, substr stops at the end of the text.
    return at == std::string::npos ? std::string() : layers.substr(at + 1, layers.find('\n', at + 1) - at);
}

// Erases the first occurrence of the part from its own copy of the text. A part that is absent is
// reported as a failure, because the caller would otherwise get the same movie back and test it
// twice without noticing.
std::string Without(std::string text, const std::string& part)
{
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos)
        text.erase(at, part.size());
    return text;
}

// Builds the packages on the first call and hands the same object to later callers. It is never
// deleted, so the reference stays good for the whole run, whichever fixture asks first.
zzgui::GuiPackages& WarningPackages()
{
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        const std::string movie = zzgui::packedConfig(gui, "linkwarn_popup.cfg");
        p->config["linkwarn_popup.cfg"] = movie;
        // The same movie without the checkbox's own area.
        p->config["linkwarn_noarea.cfg"] =
            Without(movie, "      Area = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect }\n");
        // The camera's name has to match the Camera entry of the PopupScreens layer below.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        const std::string layers = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
                                   "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                   "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n";
        // A more urgent popup of the same make under another name.
        const std::string other = "PopupScreens.UrgentPopup = { Handler = cMEKFacebookLinkWarningPopupScreen "
                                  "Movie = linkwarn_popup.cfg MovieP = linkwarn_popup.cfg }\n";
        // The binding brings its own line end, so the urgent popup's entry begins on a fresh line.
        p->config["linkwarn_menu.cfg"] = layers + WarningBinding() + other;
        // Written by hand because the movie differs, but under the same screen name, so the box
        // instance finds this variant without knowing about it.
        p->config["linkwarn_noarea_menu.cfg"] =
            layers + "PopupScreens.FacebookLinkWarningPopupScreen = { Handler = cMEKFacebookLinkWarningPopupScreen "
                     "Movie = linkwarn_noarea.cfg MovieP = linkwarn_noarea.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class LinkWarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        Start("linkwarn_menu.cfg");
    }
    // Can be called again within a test to change the menu. The old driver is dropped before the
    // new one is built; a plain assignment would construct the second while the first still lived.
    void Start(const char* menu)
    {
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
        m_Driver.reset();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(WarningPackages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, menu);
        ASSERT_NE(m_Layer, nullptr);
        // The message-box channels start working in the first frames.
        m_Driver->frames(2);
    }
    // The boxes have to end while there is still a driver to run their frames. The setting lives
    // in the global profile, so it is put back to 0 for tests that follow.
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
    }
    // Makes a new instance on each call, so a test can show the warning a second time and read
    // that showing's own result.
    bool Open()
    {
        m_Instance = new cMEKFacebookLinkWarningMBoxInstance();
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    // Gives null when the layer has no such screen or its handler is of another class. The helpers
    // below use the result unchecked, so a test opens the popup before calling them.
    Warning* Screen(const char* name = cMEKFacebookLinkWarningMBoxInstance::ScreenName) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<Warning*>(screen->GetHandler()) : nullptr;
    }
    // Hands the id straight to the component group, without a position on the screen. TouchBox
    // takes the longer way, through the camera and the touch area.
    void Press(int id) { Screen()->GetComponentGroup()->OnComponentEvent(0, id); }
    void TouchBox()
    {
        zzgui::tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(),
                     zzgui::nodeCentre(Screen()->m_CheckboxTouchArea));
    }
    // The picture the checkbox plane shows.
    cGUIQVTexture* Shown() const
    {
        cGUIQVPlaneNode* plane = Screen()->m_CheckboxTexture.AsPlane();
        return plane ? plane->GetCurrentTexture() : nullptr;
    }
    // Tests compare this pointer with the one Shown returns, so they check for the very same
    // texture object and not for a similar picture.
    static cGUIQVTexture* Picture(bool ticked)
    {
        return InfoPaneParts::PreloadedPicture(Qv::PureString(ticked ? Warning::TickedPicture : Warning::UntickedPicture));
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> m_Instance;
};

} // namespace linkwarntest

using namespace linkwarntest;

// Needs no driver or layer: these are the values the constructor alone leaves on the box.
TEST(LinkWarningInstance, AsksForThePopupScreenOnItsTurn)
{
    PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> box(new cMEKFacebookLinkWarningMBoxInstance());
    EXPECT_EQ(std::string(box->m_ScreenName.chars(), size_t(box->m_ScreenName.length())),
              "FacebookLinkWarningPopupScreen");
    EXPECT_EQ(box->m_ActivationValue, 128);
    EXPECT_EQ(box->m_Priority, 5);
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultNone);
}

TEST_F(LinkWarningTest, ContinueAnswersSixAndLeavesTheSettingAsItWas)
{
    ASSERT_TRUE(Open());
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(Screen()->GetCheckbox(), nullptr);
    // Shown can also return null, so without this check two nulls would compare equal on the next
    // line.
    ASSERT_NE(Picture(false), nullptr);
    EXPECT_EQ(Shown(), Picture(false));
    EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultNone);
    // The close event turns valid only together with the answer, which is what an opener can wait
    // for.
    EXPECT_FALSE(m_Instance->IsCloseEventValid());
    Press(Warning::IdContinue);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance));
    EXPECT_EQ(m_Instance->m_Result, 6);
    EXPECT_TRUE(m_Instance->IsCloseEventValid());
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 0);
}

TEST_F(LinkWarningTest, EachTickFlipsTheSettingAndItsPictureAndLeavingAsksForASave)
{
    ASSERT_TRUE(Open());
    Press(Warning::IdCheckbox);
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 1);
    EXPECT_EQ(Shown(), Picture(true));
    // Not written while the popup stands.
    userProfile.write_();
    // The write leaves the profile clean, so the check after the second tick shows that a tick
    // alone does not mark it for saving. The mark appears once the popup has been left.
    EXPECT_FALSE(userProfile.IsDirty());
    Press(Warning::IdCheckbox);
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 0);
    EXPECT_EQ(Shown(), Picture(false));
    EXPECT_FALSE(userProfile.IsDirty());
    // The third tick: the setting has gone 0, 1, 0 and now 1, which is the value expected after
    // Continue.
    Press(Warning::IdCheckbox);
    Press(Warning::IdContinue);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance));
    EXPECT_EQ(m_Instance->m_Result, 6);
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 1);
    EXPECT_TRUE(userProfile.IsDirty());

    // The next showing starts ticked; any other setting than 0 shows ticked.
    userProfile.m_Facebook.socialLinkWarningSeen = 3;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(), Picture(true));
    // A tick on a setting of 3 gives 0, not 2 or 4: the toggle asks whether the value is zero and
    // does no arithmetic on it.
    Press(Warning::IdCheckbox);
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 0);
}

TEST_F(LinkWarningTest, ATouchOnTheRowTogglesOnceWithOrWithoutTheBoxsArea)
{
    for (const char* menu : {"linkwarn_menu.cfg", "linkwarn_noarea_menu.cfg"}) {
        SCOPED_TRACE(menu);
        Start(menu);
        ASSERT_TRUE(Open());
        const bool withArea = std::string(menu) == "linkwarn_menu.cfg";
        // Without the area there is no checkbox component, yet the touch area checked next is
        // valid on both movies, so the row can still be tapped.
        EXPECT_EQ(Screen()->GetCheckbox() != nullptr, withArea);
        ASSERT_TRUE(Screen()->m_CheckboxTouchArea.IsValid());
        TouchBox();
        m_Driver->frame();
        // A tap handled twice, once by the component and once by the touch area, would go 0, 1, 0
        // and fail here.
        EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 1);
        EXPECT_EQ(Shown(), Picture(true));
        // A touch elsewhere leaves it.
        zzgui::tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(), Qv::Point3_float(0.0f, 1.05f, 0.0f));
        m_Driver->frame();
        EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 1);
        // The next pass replaces the driver, so the box ends first, while frames can still run.
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(LinkWarningTest, WaitsBehindAMoreUrgentBoxAndComesBackAfterBeingDisplaced)
{
    PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> urgent(
        new cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString("UrgentPopup")), 0));
    // A lower number is more urgent: 0 goes before the warning's own 5.
    urgent->m_Priority = 0;
    cGUIMsgBoxHandler::Get()->OpenMsgBox(urgent.Get(), 0);
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    m_Instance = new cMEKFacebookLinkWarningMBoxInstance();
    cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
    m_Driver->frames(10);
    EXPECT_EQ(m_Layer->GetShownInstance(), urgent.Get());
    EXPECT_FALSE(m_Instance->IsCloseEventValid());

    Screen("UrgentPopup")->GetComponentGroup()->OnComponentEvent(0, Warning::IdContinue);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *urgent));
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    EXPECT_EQ(m_Layer->GetShownInstance(), m_Instance.Get());

    // Displaced: 7, which keeps the opener waiting, and back once the other
    // has gone.
    urgent = new cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString("UrgentPopup")), 0);
    urgent->m_Priority = 0;
    cGUIMsgBoxHandler::Get()->OpenMsgBox(urgent.Get(), 0);
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    m_Driver->frames(10);
    EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultPreempted);
    EXPECT_FALSE(m_Instance->IsCloseEventValid());
    EXPECT_EQ(m_Layer->GetShownInstance(), urgent.Get());
    Screen("UrgentPopup")->GetComponentGroup()->OnComponentEvent(0, Warning::IdContinue);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *urgent));
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    // The very same instance returns, so whoever opened the box can go on watching the one it
    // holds.
    EXPECT_EQ(m_Layer->GetShownInstance(), m_Instance.Get());
    Press(Warning::IdContinue);
    ASSERT_TRUE(zzgui::untilBoxEnded(*m_Driver, *m_Instance));
    // The final answer replaces the pre-empted result the box carried in between.
    EXPECT_EQ(m_Instance->m_Result, 6);
}
