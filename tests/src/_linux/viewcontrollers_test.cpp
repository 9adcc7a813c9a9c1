// The platform pages: rotation, the promotion page and the agreement through
// the application's services (and without them), the agreement's layout,
// and text entry from the window's text input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "_linux/ViewControllers.h"
#include "_linux/display/displayevents.h"
#include "platformtext.h"
#include "support/logcapture.h"
#include "support/platformpages.h"

namespace {

using platformtest::str;

// Clears what the pages keep outside their objects: the environment variable, the static page
// address and the static rotation switch. Without this a test's outcome would depend on which one
// ran before it.
class PlatformPages : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::unsetenv("ZORUZOZ_PROMOTION_URL");
        // An empty address means none was set by the program, so the next page falls back to the
        // environment variable.
        ViewController::setPageAddress(Qv::PureString());
        RootViewController::setRotate(true);
    }
};

TEST_F(PlatformPages, ThePromotionPageOpensItsAddressAndItsExitFollowsRotationsAgain)
{
    zztest::RecordingPageServices services;
    services.texts["CONTINUE"] = u"WEITER";
    // Rotation starts off so that the true seen after present() can only come from the page's
    // exit.
    RootViewController::setRotate(false);
    EXPECT_FALSE(RootViewController::shouldAutorotate());
    EXPECT_FALSE(rotateEnabled);
    EXPECT_EQ(RootViewController::supportedInterfaceOrientations(), 30);

    ViewController::setPageAddress(Qv::PureString("https://promo.example/page?a=1"));
    ViewController page;
    EXPECT_FALSE(page.shouldAutorotate());
    page.present();
    // The whole list is compared, so a second opening would fail here as well as a wrong address.
    EXPECT_EQ(services.opened, std::vector<std::string>{"address https://promo.example/page?a=1"});
    // 6 is the number of UTF-16 units in WEITER; the cast is needed because char16_t and Qv::u16
    // are distinct to the compiler.
    EXPECT_EQ(page.GetExitTitle(), Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(u"WEITER"), 6)));
    // present() has already run the page to its end when it returns, so there is no separate step
    // to close it.
    EXPECT_FALSE(page.IsShown());
    EXPECT_TRUE(RootViewController::shouldAutorotate());
    EXPECT_TRUE(rotateEnabled);
}

TEST_F(PlatformPages, WithoutAnAddressFromTheProgramThePromotionPageIsTheSettingAndWithoutOneNothingOpens)
{
    zztest::RecordingPageServices services;
    ::setenv("ZORUZOZ_PROMOTION_URL", "https://promo.example/from-setting", 1);
    ViewController page;
    page.present();
    EXPECT_EQ(services.opened, std::vector<std::string>{"address https://promo.example/from-setting"});
    // The variable is still set at this point, which shows that an address from the program goes
    // before the setting.
    ViewController::setPageAddress(Qv::PureString("https://promo.example/set"));
    EXPECT_EQ(str(ViewController::getPageAddress()), "https://promo.example/set");

    ::unsetenv("ZORUZOZ_PROMOTION_URL");
    ViewController::setPageAddress(Qv::PureString());
    services.opened.clear();
    // The capture starts after the first present(), so the single message counted below belongs to
    // the one without an address.
    zztest::LogCapture log(log_pages);
    page.present();
    EXPECT_TRUE(services.opened.empty());
    EXPECT_EQ(log.count("no promotion page address is set"), 1);
    EXPECT_FALSE(page.IsShown());
}

TEST_F(PlatformPages, TheAgreementIsOurPageOfTheGameDataAndFinishesEvenWhenItDoesNotOpen)
{
    zztest::RecordingPageServices services;
    services.gameDataPath = "/games/zoruzoz/data/";
    // Both passes expect the same attempt and the same finished state; only the log tells a failed
    // opening from a good one.
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        services.opens = opens;
        services.opened.clear();
        zztest::LogCapture log(log_pages);
        EULAViewController eula(1024.0f, 768.0f, 0);
        EXPECT_FALSE(eula.IsFinished());
        eula.Show();
        EXPECT_TRUE(eula.IsFinished());
        EXPECT_FALSE(eula.IsShown());
        // The path is the game data path followed directly by eula/eula.htm, so the data path has
        // to bring its own closing slash.
        EXPECT_EQ(services.opened, std::vector<std::string>{"file /games/zoruzoz/data/eula/eula.htm"});
        EXPECT_EQ(log.countContaining("/games/zoruzoz/data/eula/eula.htm could not be opened"), opens ? 0 : 1);
    }
}

TEST_F(PlatformPages, WithoutTheApplicationsServicesNothingOpensAndThePagesStillEnd)
{
    // This layer's own default: no texts, no game data, nothing opens.
    ViewController::setPageAddress(Qv::PureString("https://promo.example/page"));
    ViewController page;
    page.present();
    EXPECT_EQ(page.GetExitTitle().length(), 0);
    EXPECT_FALSE(page.IsShown());
    EXPECT_TRUE(RootViewController::shouldAutorotate());

    zztest::LogCapture log(log_pages);
    EULAViewController eula(0);
    eula.Show();
    EXPECT_TRUE(eula.IsFinished());
    // With an empty game data path only the relative part is left.
    EXPECT_EQ(str(EULAViewController::pagePath()), "eula/eula.htm");
    EXPECT_EQ(log.countContaining("could not be opened"), 1);
}

TEST(PlatformPagesLayout, TheAgreementLaysOutForTheOrientation)
{
    // The page leaves 64 units free at the top and fills the rest: 768 - 64 = 704 high in
    // landscape, 1024 - 64 = 960 in portrait.
    const sViewRect landscapePage{0.0f, 64.0f, 1024.0f, 704.0f};
    const sViewRect portraitPage{0.0f, 64.0f, 768.0f, 960.0f};
    // The GUI's orientations 0 and 2 are landscape, the others portrait.
    for (int orientation : {0, 2})
        EXPECT_EQ(EULAViewController(768.0f, 1024.0f, orientation).GetPageFrame(), landscapePage) << orientation;
    // The size passed in is the wrong way round for the orientation on purpose: 1024 x 768 with
    // orientation 1 still gives a page 768 wide.
    for (int orientation : {1, 3})
        EXPECT_EQ(EULAViewController(1024.0f, 768.0f, orientation).GetPageFrame(), portraitPage) << orientation;

    EULAViewController eula(1024.0f, 768.0f, 0);
    eula.willRotateToInterfaceOrientation(1);
    EXPECT_EQ(eula.GetPageFrame(), portraitPage);
    // The constructor lays out 3 as portrait, yet this call ends in landscape, so the two
    // arguments must not be treated as one numbering.
    eula.willRotateToInterfaceOrientation(3);
    EXPECT_EQ(eula.GetPageFrame(), landscapePage);

    // The drawable's size, from the application's services.
    zztest::RecordingPageServices services;
    services.width = 768;
    services.height = 1024;
    EXPECT_EQ(EULAViewController(0).GetPageFrame(), landscapePage);
    EXPECT_EQ(EULAViewController(1).GetPageFrame(), portraitPage);
}

// The window's events as the display layer's pump hands them to the raw
// input hook, which offers them to the text entry first.
class TextEntryThroughThePump : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::setRawInputHook(&hook, this);
        Qv::pumpDisplayEvents();
    }
    // The hook holds a pointer to this fixture, which is about to be destroyed.
    void TearDown() override { Qv::setRawInputHook(nullptr, nullptr); }

    // Static because the hook is a plain function; the fixture comes back through the user
    // pointer. Only events that the text entry refuses are counted.
    static void hook(const SDL_Event& event, void* user)
    {
        if (!offerTextInput(event))
            ++static_cast<TextEntryThroughThePump*>(user)->m_passedOn;
    }
    static void type(const char* text)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        // Copying one byte less than the array holds keeps the terminator from the zeroed event;
        // longer text would be cut.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
    }
    static void key(SDL_Keycode code)
    {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        // SDL copies the event into its queue, so the same local can be changed and pushed again
        // as the key-up.
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
    }

    int m_passedOn = 0;
};

TEST_F(TextEntryThroughThePump, TheKeyboardPageTakesTextUntilPostOrCancel)
{
    CustomKeyboardViewController keyboard;
    // Not shown: keys go on to the game.
    key(SDLK_a);
    Qv::pumpDisplayEvents();
    // One key is two events, down and up, and both are refused.
    EXPECT_EQ(m_passedOn, 2);

    keyboard.Show();
    ASSERT_TRUE(keyboard.IsShown());
    type("Zo\xC3\xAB");
    type("x");
    key(SDLK_BACKSPACE);
    type("\xE2\x82\xAC!");
    key(SDLK_BACKSPACE);
    Qv::pumpDisplayEvents();
    EXPECT_EQ(m_passedOn, 2);
    EXPECT_EQ(str(keyboard.GetText()), "Zo\xC3\xAB\xE2\x82\xAC");
    // Backspace takes a whole character.
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    Qv::pumpDisplayEvents();
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_FALSE(keyboard.IsCancelled());
    EXPECT_EQ(str(keyboard.GetLabel()), "Zo\xC3\xAB");

    keyboard.Show();
    type("gone");
    key(SDLK_ESCAPE);
    Qv::pumpDisplayEvents();
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_TRUE(keyboard.IsCancelled());
    // Cancelling drops "gone" and leaves the label from the earlier post.
    EXPECT_EQ(str(keyboard.GetLabel()), "Zo\xC3\xAB");
}

TEST_F(TextEntryThroughThePump, TheAlertConfirmsOrCancels)
{
    ciOSTextInputViewController confirmed;
    confirmed.Show(Qv::PureString("Title"), Qv::PureString("Message"), Qv::PureString("name@example.invalid"));
    type("Zo\xC3\xAB");
    key(SDLK_RETURN);
    // Pumping before the second alert is shown lets Enter's key-up arrive while nothing is shown,
    // which the final count relies on.
    Qv::pumpDisplayEvents();
    EXPECT_TRUE(confirmed.IsFinished());
    EXPECT_FALSE(confirmed.IsCanceled());
    // The third argument of Show() is not part of the result: only typed text comes back.
    EXPECT_EQ(str(confirmed.GetText()), "Zo\xC3\xAB");

    ciOSTextInputViewController cancelled;
    cancelled.Show(Qv::PureString("Title"), Qv::PureString("Message"), Qv::PureString());
    type("Zo\xC3\xAB");
    key(SDLK_ESCAPE);
    Qv::pumpDisplayEvents();
    EXPECT_TRUE(cancelled.IsFinished());
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_EQ(str(cancelled.GetText()), "");
    // Nothing is shown now: the key-ups of Enter and Escape and later text
    // go on to the game.
    type("late");
    Qv::pumpDisplayEvents();
    // One key-up from Enter, one from Escape and one text event make 3; the key-downs were taken
    // by the alerts they closed.
    EXPECT_EQ(m_passedOn, 3);
}

TEST_F(TextEntryThroughThePump, TheTextIsBounded)
{
    CustomKeyboardViewController keyboard;
    keyboard.Show();
    // 100 pieces of 30 bytes offer 3000 bytes, which has to stay above kMaxTextBytes for the bound
    // to be reached.
    for (int i = 0; i < 100; ++i) {
        type("0123456789abcdefghijklmnopqrst");
        Qv::pumpDisplayEvents();
    }
    EXPECT_LE(keyboard.GetText().length(), cTextEntry::kMaxTextBytes);
    // The slack of one piece allows for a last piece that does not fit being left out whole.
    EXPECT_GT(keyboard.GetText().length(), cTextEntry::kMaxTextBytes - 31);
    // Neither Enter nor Escape ended this entry, so it is still shown and has to be closed here.
    keyboard.Hide();
}

} // namespace
