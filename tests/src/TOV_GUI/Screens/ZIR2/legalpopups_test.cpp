// The legal-terms popups on a popup layer of the program's own movies: the
// start popup's buttons and results (and a movie without Exit), the licence
// popup's accept, its links to a recording launcher, its agreement view and
// its back action that never closes it; and their button's caption
// transparency and focus with and without "Anim".
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "Process/QP/iOSViewEULAProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/EULAPopupScreenButton.h"
#include "TOV_GUI/Screens/ZIR2/Legal/EULAPopupScreens.h"
#include "platform_glue.h"
#include "render/effectmaterial.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/legalpopups.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/testsupport.h"
#include "voz_handler.h"

namespace {

// A launcher that appends each argument it receives as a line.
class AppendingLauncher {
public:
    // Both paths are built from m_Dir, which works because m_Dir is declared ahead of them:
    // members are initialised in declaration order, whatever this list says.
    AppendingLauncher() : m_Path(m_Dir.path() + "/launcher"), m_Out(m_Dir.path() + "/launched")
    {
        // The quoted "$@" keeps an argument with spaces whole, so one argument gives one line:
        // "conduct?a=1 b" is one line, where a split at the space would give two. The >> keeps
        // earlier launches, so the file is a running log of the whole test.
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + m_Out + "'\n";
        // The execute bit can only be set once the file exists, so chmod runs only after a
        // successful write. A constructor cannot use ASSERT_ macros, so the outcome is kept for
        // SetUp to check.
        m_Written = zztest::writeFile(m_Path, script) && chmod(m_Path.c_str(), 0700) == 0;
    }
    bool written() const { return m_Written; }
    const std::string& path() const { return m_Path; }
    // What was launched so far, once it holds at least the lines (at most
    // 10 s).
    std::string launched(int lines)
    {
        std::string text;
        // 1000 tries with 10 ms between them make the 10 s limit. On a timeout the text found so
        // far is returned, so the caller's comparison fails and prints what did arrive.
        for (int i = 0; i < 1000; ++i) {
            // The file is opened afresh on each try, since it does not exist until the first
            // launch. Until then the read yields an empty text, which counts as no lines.
            std::ifstream in(m_Out);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            // Counting newlines rather than looking for any text keeps a half-written line from
            // being taken as complete. More lines than asked for are returned as well, so an exact
            // comparison in the caller exposes unwanted launches.
            if (std::count(text.begin(), text.end(), '\n') >= lines)
                break;
            usleep(10000);
        }
        return text;
    }

private:
    zztest::TempDir m_Dir;
    std::string m_Path;
    std::string m_Out;
    bool m_Written = false;
};

// The agreement view of the tests: counted, closed at once.
class CountingAgreementView : public cAgreementView {
public:
    // Static, so that its address can be handed to SetViewMaker. It keeps no pointer to the view
    // it creates; the counters are the only trace left for the tests.
    static cAgreementView* Make()
    {
        ++s_Made;
        return new CountingAgreementView;
    }
    void Show() override { ++s_Shown; }
    // True from the start, even before Show, so whoever waits for the view to finish has nothing
    // to wait for.
    bool IsFinished() const override { return true; }
    bool IsShown() const override { return false; }
    // Static because the view is created out of the tests' reach. The counts therefore outlive a
    // test, and SetUp sets them back to zero.
    static int s_Made;
    static int s_Shown;
};
int CountingAgreementView::s_Made = 0;
int CountingAgreementView::s_Shown = 0;

class LegalPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(zzgui::legalPopupPackages(ZZ_PROGRAM_DATA_DIR "gui/"));
        m_Layer = zzgui::startPopupMenu(*m_Driver, "legal_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
        ASSERT_TRUE(m_Launcher.written());
        // From here on an opened address runs the recording script instead of a real browser;
        // TearDown takes this back.
        setUrlLauncher(Qv::PureString(m_Launcher.path().c_str()));
        ciOSViewEULAProcess::SetViewMaker(&CountingAgreementView::Make);
        CountingAgreementView::s_Made = CountingAgreementView::s_Shown = 0;
        // The links live in a global that the link test overwrites, so a copy is taken here and
        // put back in TearDown.
        m_SavedLinks = gVOZHandler.m_Config.EULA;
    }
    void TearDown() override
    {
        gVOZHandler.m_Config.EULA = m_SavedLinks;
        // The boxes are ended through the driver, so this must come before the reset below. The
        // pointer is null if building the driver threw in SetUp, and gtest still calls TearDown
        // then.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        ciOSViewEULAProcess::SetViewMaker(nullptr);
        setUrlLauncher(Qv::PureString());
    }

    // Opens the instance (on another screen when named) and runs frames
    // until its popup is fully shown.
    bool Open(cGUIPopupScreenMBoxInstance& instance, const char* screen = nullptr)
    {
        // Replacing the name on the instance lets the same kind of box run on another movie's
        // screen; without a name the instance keeps the one it has.
        if (screen)
            instance.m_ScreenName = Qv::String(screen);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(&instance, 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    bool UntilEnded(const cGUIMsgBoxInstance& instance) { return zzgui::untilBoxEnded(*m_Driver, instance); }
    template<class H>
    H* Popup(const char* screen) const
    {
        GUI::cGUIScreen* s = m_Layer->GetScreenByName(Qv::PureString(screen));
        // Null stands for two cases: no screen of that name, or a handler of another type. Tests
        // check the pointer before using it. The screen need not be the one shown, so a popup can
        // be reached before it opens.
        return s ? dynamic_cast<H*>(s->GetHandler()) : nullptr;
    }
    void Tap(cEULAPopupScreenButton* button)
    {
        // ASSERT_ leaves only this helper, not the test that called it. A null button, such as a
        // missing Exit, is thus recorded as a failure while the test runs on to its next check.
        ASSERT_NE(button, nullptr);
        ASSERT_NE(m_Layer->GetCurrentCamera(), nullptr);
        // The position is taken from the button's area through the layer's current camera, so the
        // tap goes through hit testing instead of calling the button directly.
        zzgui::tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(), zzgui::nodeCentre(button->GetArea()));
        m_Driver->frame();
    }
    bool IsUp(const char* screen) const
    {
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        // The name alone is not enough: a popup on its way in or out can still be the current
        // screen, so the state must be active too.
        return current && current->GetName() == Qv::PureString(screen) &&
               current->GetState() == GUI::cGUIScreen::StateActive;
    }
    static float CaptionAlpha(const cEULAPopupScreenButton* b)
    {
        const cRenderableTextObject* text = b->GetCaption().AsText();
        const Qv::EffectMaterial* material = text ? text->GetMaterial() : nullptr;
        // -1 means no text, no material or no "alpha" parameter. It lies outside the range of a
        // real transparency, so a comparison with 0.4 or 0.9 fails cleanly instead of crashing.
        if (!material)
            return -1.0f;
        const Qv::s32 index = material->findParameterIndexByName(Qv::PureString("alpha"));
        return index < 0 ? -1.0f : material->m_parameters[index].floatAt(0);
    }

    // Declared before the driver, so the strings are set up first and destroyed last.
    zzgui::LegalStrings m_Strings;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    AppendingLauncher m_Launcher;
    VOZHandler::sEULA m_SavedLinks;
};

} // namespace

TEST_F(LegalPopupTest, TheStartPopupsButtonsCloseItWithTheirResults)
{
    const struct {
        int button;
        int result;
    } cases[] = {{cShowEULAStartPopupScreen::ButtonContinue, 0},
                 {cShowEULAStartPopupScreen::ButtonInfo, 1},
                 {cShowEULAStartPopupScreen::ButtonExit, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each pass needs its own instance, because the result of a closed box stays in it and
        // would mask a button that sets nothing.
        PlatformLib::PPtr<cShowEULAStartMBoxInstance> instance = new cShowEULAStartMBoxInstance();
        ASSERT_TRUE(Open(*instance));
        auto* popup = Popup<cShowEULAStartPopupScreen>("ShowEULAStartPopup");
        ASSERT_NE(popup, nullptr);
        // The handler is looked up by screen name, so this confirms that it works for the instance
        // of this pass and not an earlier one.
        EXPECT_EQ(popup->GetInstance(), instance.Get());
        Tap(popup->GetButton(c.button));
        // The result is read only after the box has ended; the tap merely starts the closing.
        ASSERT_TRUE(UntilEnded(*instance));
        EXPECT_EQ(instance->m_Result, c.result);
    }
}

TEST_F(LegalPopupTest, AutomaticNavigationMovesBetweenTheButtonsThatTakePart)
{
    PlatformLib::PPtr<cShowEULAStartMBoxInstance> instance = new cShowEULAStartMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    auto* popup = Popup<cShowEULAStartPopupScreen>("ShowEULAStartPopup");
    ASSERT_NE(popup, nullptr);
    GUI::cGUINavigationNode* from = popup->GetButton(cShowEULAStartPopupScreen::ButtonContinue)->GetAutoNavNode();
    GUI::cGUINavigationNode* others[] = {popup->GetButton(cShowEULAStartPopupScreen::ButtonInfo)->GetAutoNavNode(),
                                         popup->GetButton(cShowEULAStartPopupScreen::ButtonExit)->GetAutoNavNode()};
    const Qv::Point2_float directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Some direction leads from Continue to another button, none back to
    // itself or elsewhere.
    int moves = 0;
    for (const Qv::Point2_float& d : directions) {
        GUI::cGUINavigationNode* next = popup->DoNavigation(from, d);
        if (!next)
            continue;
        // The layout decides which directions have a neighbour, so null is accepted for single
        // directions. Without this count the test would also pass if navigation led nowhere at
        // all.
        ++moves;
        EXPECT_TRUE(next == others[0] || next == others[1]);
    }
    EXPECT_GT(moves, 0);
    // A focused node that is none of the buttons' goes nowhere.
    EXPECT_EQ(popup->DoNavigation(nullptr, directions[0]), nullptr);
    // Buttons that do not take part are no candidates.
    popup->GetButton(cShowEULAStartPopupScreen::ButtonInfo)->Deactivate();
    // With Info and Exit both out, Continue is the only candidate left, so the answer may only be
    // null or Continue itself.
    popup->GetButton(cShowEULAStartPopupScreen::ButtonExit)->Deactivate();
    for (const Qv::Point2_float& d : directions) {
        GUI::cGUINavigationNode* next = popup->DoNavigation(from, d);
        EXPECT_TRUE(next == nullptr || next == from);
    }
    // No button was tapped here, so the box is closed through the handler; it has to end before
    // the test does.
    popup->Close(0);
    ASSERT_TRUE(UntilEnded(*instance));
}

TEST_F(LegalPopupTest, AStartMovieWithoutExitHasContinueAndInfoOnly)
{
    PlatformLib::PPtr<cShowEULAStartMBoxInstance> instance = new cShowEULAStartMBoxInstance();
    ASSERT_TRUE(Open(*instance, "ShowEULAStartNoExit"));
    auto* popup = Popup<cShowEULAStartPopupScreen>("ShowEULAStartNoExit");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->GetButton(cShowEULAStartPopupScreen::ButtonContinue), nullptr);
    EXPECT_NE(popup->GetButton(cShowEULAStartPopupScreen::ButtonInfo), nullptr);
    EXPECT_EQ(popup->GetButton(cShowEULAStartPopupScreen::ButtonExit), nullptr);
    // The group holds only the buttons the movie really has: Continue and Info make 2, and the
    // absent Exit leaves no empty entry.
    EXPECT_EQ(popup->m_ComponentGroup->GetComponentCount(), 2);
    // The full movie has all three.
    auto* full = Popup<cShowEULAStartPopupScreen>("ShowEULAStartPopup");
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full->GetButton(cShowEULAStartPopupScreen::ButtonExit), nullptr);
    // Info still gives 1 here, so a result belongs to its button and does not shift when another
    // button is missing.
    Tap(popup->GetButton(cShowEULAStartPopupScreen::ButtonInfo));
    ASSERT_TRUE(UntilEnded(*instance));
    EXPECT_EQ(instance->m_Result, 1);
}

TEST_F(LegalPopupTest, AcceptClosesTheLicencePopupWithSix)
{
    PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    auto* popup = Popup<cShowEULAPopupScreen>("ShowEULAPopup");
    ASSERT_NE(popup, nullptr);
    // Accept has the first focus.
    GUI::cGUIScreen* screen = m_Layer->GetCurrentScreen();
    EXPECT_EQ(screen->GetNavigationLayout().GetDefaultNode(),
              &popup->GetButton(cShowEULAPopupScreen::ButtonAccept)->GetNavNode());
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonAccept));
    ASSERT_TRUE(UntilEnded(*instance));
    EXPECT_EQ(instance->m_Result, 6);
}

TEST_F(LegalPopupTest, BackNeverClosesTheLicencePopupAndSaysTheTermsMustBeAccepted)
{
    PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    // Both button codes must act as back. Each pass closes its reminder at the end, so the second
    // code starts with channel 1 empty and is tested on its own.
    for (Qv::u32 code : {GUI::GUI_BUTTON_BACK, GUI::GUI_BUTTON_12}) {
        SCOPED_TRACE(code);
        // The press must be reported as handled even though the popup stays open.
        EXPECT_TRUE(m_Driver->sendButton(code));
        m_Driver->frames(30);
        EXPECT_TRUE(IsUp("ShowEULAPopup"));
        EXPECT_TRUE(instance->m_Open);
        // Staying up is not enough: a result written now would be taken for the player's answer
        // later.
        EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultNone);
        cGUIMsgBoxInstance* box = cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownInstance();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(zzgui::asciiOf(box->m_Text), "The terms must be accepted");
        // One reminder at a time.
        auto* popup = Popup<cShowEULAPopupScreen>("ShowEULAPopup");
        cGUIMsgBoxProcess* first = popup->GetEnforceBox();
        // Called directly, so the check does not depend on whether a key press would reach the
        // popup beneath the reminder. The same box process and an empty queue show that no second
        // reminder was opened or left waiting.
        popup->OnDefaultBack();
        EXPECT_EQ(popup->GetEnforceBox(), first);
        EXPECT_EQ(cGUIMsgBoxHandler::Get()->GetChannel(1)->GetQueue().getCount(), 0);
        // The reminder's one button goes back to the popup.
        box->m_Result = 0;
        // The result is set before closing, as a pressed button would leave it.
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box);
        m_Driver->frames(60);
        EXPECT_EQ(cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownInstance(), nullptr);
        EXPECT_TRUE(IsUp("ShowEULAPopup"));
    }
}

TEST_F(LegalPopupTest, TheLinkButtonsOpenTheRemoteAddressesAndThePopupStays)
{
    PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    auto* popup = Popup<cShowEULAPopupScreen>("ShowEULAPopup");
    ASSERT_NE(popup, nullptr);
    // An empty address and one of another scheme reach nothing; then the
    // two web addresses reach the launcher, each as one argument.
    gVOZHandler.m_Config.EULA.CodeOfConductLink = Qv::String("");
    // These two taps come first on purpose. The launcher's log is cumulative, so anything they
    // launched would be an extra line in the exact comparisons below.
    gVOZHandler.m_Config.EULA.PrivacyPolicyLink = Qv::String("file:///etc/passwd");
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonCodeOfConduct));
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonPrivacyPolicy));
    // The space here and the semicolon in the next address are characters a shell would split on,
    // so an address that passed through one unquoted would not arrive as a single line.
    gVOZHandler.m_Config.EULA.CodeOfConductLink = Qv::String("https://example.invalid/conduct?a=1 b");
    gVOZHandler.m_Config.EULA.PrivacyPolicyLink = Qv::String("http://example.invalid/privacy;x");
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonCodeOfConduct));
    // Waiting for this line before the next tap fixes the order of the two lines in the log.
    EXPECT_EQ(m_Launcher.launched(1), "https://example.invalid/conduct?a=1 b\n");
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonPrivacyPolicy));
    EXPECT_EQ(m_Launcher.launched(2), "https://example.invalid/conduct?a=1 b\nhttp://example.invalid/privacy;x\n");
    m_Driver->frames(30);
    EXPECT_TRUE(IsUp("ShowEULAPopup"));
    EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultNone);
}

TEST_F(LegalPopupTest, TheAgreementButtonShowsTheAgreementAndThePopupStays)
{
    PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    auto* popup = Popup<cShowEULAPopupScreen>("ShowEULAPopup");
    ASSERT_NE(popup, nullptr);
    Tap(popup->GetButton(cShowEULAPopupScreen::ButtonEULA));
    m_Driver->frames(5);
    // Exactly one view for one tap: a second would mean that the tap was handled twice or that the
    // finished view was started again.
    EXPECT_EQ(CountingAgreementView::s_Made, 1);
    EXPECT_EQ(CountingAgreementView::s_Shown, 1);
    EXPECT_TRUE(IsUp("ShowEULAPopup"));
    EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultNone);
}

TEST_F(LegalPopupTest, ADisabledButtonShowsItsCaptionAtFourTenthsUntilEnabled)
{
    auto* popup = Popup<cShowEULAPopupScreen>("ShowEULAPopup");
    ASSERT_NE(popup, nullptr);
    cEULAPopupScreenButton* button = popup->GetButton(cShowEULAPopupScreen::ButtonPrivacyPolicy);
    ASSERT_NE(button, nullptr);
    // Disabled before the popup opens, so the first check below proves that opening keeps the
    // state and does not reset the caption to 0.9.
    button->Disable();
    EXPECT_FALSE(button->IsButtonEnabled());
    PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*instance));
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.4f);
    // Accept stays at 0.9 while Privacy Policy is at 0.4, so the transparency is set for each
    // button and not on something the captions share.
    EXPECT_FLOAT_EQ(CaptionAlpha(popup->GetButton(cShowEULAPopupScreen::ButtonAccept)), 0.9f);
    button->Enable();
    // No frame runs between the call and the check, so the caption must change at once and not on
    // the next update.
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.9f);
    button->Disable();
    EXPECT_FLOAT_EQ(CaptionAlpha(button), 0.4f);
    button->Enable();
}

TEST_F(LegalPopupTest, TheFocusAnimatesAndShowsTheSelectionOnlyWithAnAnim)
{
    const struct {
        const char* screen;
        bool anim;
    } cases[] = {{"ShowEULAPopup", true}, {"ShowEULANoAnim", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        PlatformLib::PPtr<cShowEULAMBoxInstance> instance = new cShowEULAMBoxInstance();
        ASSERT_TRUE(Open(*instance, c.screen));
        auto* popup = Popup<cShowEULAPopupScreen>(c.screen);
        cEULAPopupScreenButton* button = popup->GetButton(cShowEULAPopupScreen::ButtonEULA);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetAnim().IsValid(), c.anim);
        // A clip index below zero means that the clip was not found. With "Anim" both must be
        // present; without it at least one must be missing.
        EXPECT_EQ(button->GetSelectClip() >= 0 && button->GetDefaultClip() >= 0, c.anim);
        EXPECT_FALSE(button->GetSelection().GetNode()->IsVisible());
        // The same number is passed to enter and leave, so both calls speak of the same touch.
        button->OnTouchEnter(3);
        // Focus is gained in both movies; only the visible selection depends on "Anim".
        EXPECT_TRUE(button->IsFocused());
        EXPECT_EQ(button->GetSelection().GetNode()->IsVisible(), c.anim);
        if (c.anim) {
            cGameGUIQVAnim* anim = button->GetAnim().AsAnim();
            EXPECT_EQ(anim->m_Clip, button->GetSelectClip());
            EXPECT_TRUE(anim->m_Playing);
        }
        m_Driver->frames(10);
        button->OnTouchLeave(3);
        EXPECT_FALSE(button->IsFocused());
        // Checked without a frame in between, so the selection must vanish together with the
        // focus.
        EXPECT_FALSE(button->GetSelection().GetNode()->IsVisible());
        // The popup must be closed before the next pass opens the other movie; that the button
        // still gives 6 covers the movie without "Anim" as well.
        Tap(popup->GetButton(cShowEULAPopupScreen::ButtonAccept));
        ASSERT_TRUE(UntilEnded(*instance));
        EXPECT_EQ(instance->m_Result, 6);
    }
}

TEST_F(LegalPopupTest, KeysReachThePopupsThroughTheProgramsInput)
{
    // Enter accepts the first focus of the start popup (Continue).
    PlatformLib::PPtr<cShowEULAStartMBoxInstance> start = new cShowEULAStartMBoxInstance();
    ASSERT_TRUE(Open(*start));
    // The key enters as a keyboard event, unlike sendButton in the back test, so the mapping from
    // keys to buttons is covered too.
    m_Driver->pressKey(SDLK_RETURN);
    ASSERT_TRUE(UntilEnded(*start));
    EXPECT_EQ(start->m_Result, 0);
    // Backspace on the licence popup: the reminder, and the popup stays.
    PlatformLib::PPtr<cShowEULAMBoxInstance> licence = new cShowEULAMBoxInstance();
    ASSERT_TRUE(Open(*licence));
    m_Driver->pressKey(SDLK_BACKSPACE);
    m_Driver->frames(30);
    EXPECT_TRUE(IsUp("ShowEULAPopup"));
    cGUIMsgBoxInstance* box = cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownInstance();
    // The test ends with the reminder and the licence popup still open; TearDown ends them both.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(zzgui::asciiOf(box->m_Text), "The terms must be accepted");
}
