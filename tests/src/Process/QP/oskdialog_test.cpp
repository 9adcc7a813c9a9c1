// The keyboard dialogs run by the process manager: our keyboard confirmed
// unchanged, edited, cancelled by its key and from outside, a second one
// refused while one runs, text outside ASCII both ways; the shell's text
// entry confirmed and cancelled.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "Process/QP/ZoruzozOSKDialogProcess.h"
#include "TOV_GUI/KeyboardViewController.h"
#include "support/process_test_clock.h"
#include "_linux/ViewControllers.h"
#include "src/TOV_GUI/tovguitext.h"

namespace {

using State = PlatformLib::eProcessState;

using tovguitest::text16;
using tovguitest::ucs2;

// Offers the text as if SDL had reported it typed, and returns whether it was taken. The event
// starts zeroed and strncpy leaves the last byte alone, so the text stays terminated even when it
// is cut to the buffer's size.
bool type(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return offerTextInput(event);
}

bool key(SDL_Keycode code)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    return offerTextInput(event);
}

// Runs the dialogs on the test clock in steps of 1/60 s. TearDown steps three more frames before
// it removes the clock, so that a dialog cancelled at the end of a test can still finish.
class OSKDialog : public ::testing::Test {
protected:
    void SetUp() override { process_test_clock::Install(); }
    void TearDown() override
    {
        Frames(3);
        process_test_clock::Remove();
    }
    void Frame() { process_test_clock::Step(1.0 / 60.0); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // The default text, and whether the dialog is cancelable, vary; 30 is the character limit the
    // keyboard must report. The returned pointer lets a test read the result after the dialog has
    // ended.
    PlatformLib::PPtr<ciOSOSKDialogProcess> Nickname(const char16_t* current, bool cancelable = true)
    {
        return PlatformLib::PPtr<ciOSOSKDialogProcess>(
            new ciOSOSKDialogProcess(ucs2(u"Nickname"), ucs2(current), 1, 30, cancelable));
    }
};

TEST_F(OSKDialog, OurKeyboardGivesTheTextOrTheCancel)
{
    struct Case {
        const char* name;
        const char16_t* defaultText;
        const char* typed; // UTF-8 typed over the selected default text; null: none
        SDL_Keycode end;
        std::u16string text;
        bool error;
    };
    const Case cases[] = {
        {"confirming unchanged gives the default text", u"Zoë", nullptr, SDLK_RETURN, u"Zoë", false},
        {"typed text outside ASCII survives", u"old", "Zo\xC3\xAB \xE6\x97\xA5", SDLK_RETURN, u"Zoë 日", false},
        {"an empty field gives an empty text", u"", nullptr, SDLK_RETURN, u"", false},
        {"cancelling keeps the default text", u"Zoë", "x", SDLK_ESCAPE, u"Zoë", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformLib::PPtr<ciOSOSKDialogProcess> dialog = Nickname(c.defaultText);
        // The keyboard is a static of the dialog class and exists as soon as the dialog is built,
        // before any frame has run.
        KeyboardViewController* keyboard = ciOSOSKDialogProcess::GetKeyboard();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(KeyboardViewController::GetAttached(), keyboard);
        EXPECT_EQ(text16(keyboard->GetTitle()), u"Nickname");
        EXPECT_EQ(keyboard->GetMaxCharacterCount(), 30);
        // The dialog answers with its default text before anything is entered, and this is also
        // the text a cancel leaves in place.
        EXPECT_EQ(text16(dialog->GetText()), std::u16string(c.defaultText));
        // Without input the dialog doesn't end by itself, however many frames pass here.
        Frames(3);
        EXPECT_EQ(dialog->GetStatus(), ciOSOSKDialogProcess::StatusRunning);
        EXPECT_FALSE(dialog->IsEnded());
        if (c.typed) {
            EXPECT_TRUE(type(c.typed));
        }
        EXPECT_TRUE(key(c.end));
        // The dialog sees the closed keyboard, lets it go, and ends a frame later.
        Frame();
        EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), nullptr);
        EXPECT_EQ(KeyboardViewController::GetAttached(), nullptr);
        EXPECT_FALSE(dialog->IsEnded());
        Frame();
        EXPECT_EQ(dialog->GetState(), State::Finished);
        // In the cancelled case "x" was typed over "Zoë", yet the dialog still gives "Zoë", with
        // error -1. Typed text counts only once it is confirmed.
        EXPECT_EQ(text16(dialog->GetText()), c.text);
        EXPECT_EQ(dialog->HasError(), c.error);
        EXPECT_EQ(dialog->GetErrorCode(), c.error ? -1 : 0);
        EXPECT_EQ(dialog->GetStatus(), c.error ? ciOSOSKDialogProcess::StatusCancelled
                                               : ciOSOSKDialogProcess::StatusEntered);
    }
}

TEST_F(OSKDialog, ASecondKeyboardIsRefusedWhileOneRuns)
{
    PlatformLib::PPtr<ciOSOSKDialogProcess> first = Nickname(u"one");
    KeyboardViewController* keyboard = ciOSOSKDialogProcess::GetKeyboard();
    // The refused dialog ends with error -1 and its own default text. The keyboard that is up
    // stays the first one's.
    PlatformLib::PPtr<ciOSOSKDialogProcess> second = Nickname(u"two");
    EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), keyboard);
    Frames(2);
    EXPECT_EQ(second->GetState(), State::Finished);
    EXPECT_EQ(second->GetErrorCode(), -1);
    EXPECT_EQ(text16(second->GetText()), u"two");
    // The first still runs on its own keyboard.
    EXPECT_FALSE(first->IsEnded());
    EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), keyboard);
    EXPECT_EQ(KeyboardViewController::GetAttached(), keyboard);
    // Letting go of the refused dialog must not close the keyboard, which both reach through the
    // same static but which belongs to the first.
    second = nullptr;
    EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), keyboard);
    EXPECT_TRUE(key(SDLK_RETURN));
    Frames(2);
    EXPECT_EQ(first->GetState(), State::Finished);
    EXPECT_FALSE(first->HasError());
    // Once it has ended a new one may run.
    PlatformLib::PPtr<ciOSOSKDialogProcess> third = Nickname(u"three");
    EXPECT_NE(ciOSOSKDialogProcess::GetKeyboard(), nullptr);
    // Ends the third dialog, so no keyboard is left up for the next test.
    third->Cancel();
    Frames(3);
}

TEST_F(OSKDialog, CancelledFromOutsideTheKeyboardCloses)
{
    // Built with cancelable false: a Cancel from code still ends it, with the same -1, status and
    // default text as the escape key gives in the test above.
    PlatformLib::PPtr<ciOSOSKDialogProcess> dialog = Nickname(u"Zoë", false);
    Frames(2);
    dialog->Cancel();
    Frames(3);
    EXPECT_EQ(dialog->GetState(), State::Finished);
    EXPECT_EQ(dialog->GetErrorCode(), -1);
    EXPECT_EQ(dialog->GetStatus(), ciOSOSKDialogProcess::StatusCancelled);
    EXPECT_EQ(text16(dialog->GetText()), u"Zoë");
    EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), nullptr);
    EXPECT_EQ(KeyboardViewController::GetAttached(), nullptr);
    EXPECT_EQ(cTextEntry::GetShownEntry(), nullptr);
}

TEST_F(OSKDialog, ADialogDroppedWhileRunningTakesItsKeyboardAlong)
{
    {
        // The pointer goes out of scope right after the Cancel, before a frame has run that could
        // act on it. The keyboard and the shown entry must go all the same.
        PlatformLib::PPtr<ciOSOSKDialogProcess> dialog = Nickname(u"x");
        dialog->Cancel();
    }
    Frames(3);
    EXPECT_EQ(ciOSOSKDialogProcess::GetKeyboard(), nullptr);
    EXPECT_EQ(cTextEntry::GetShownEntry(), nullptr);
}

TEST_F(OSKDialog, TheShellsTextEntryGivesTheTypedTextOrError1)
{
    struct Case {
        const char* name;
        const char* typed;
        SDL_Keycode end;
        std::u16string text;
        int error;
    };
    // F0 9F 98 80 is one character above U+FFFF, too large for a 16-bit unit, so "a", it and "b"
    // give "ab". The literal is split before "b" because "b" would otherwise be read as another
    // hex digit of the escape.
    const Case cases[] = {
        {"typed and confirmed", "Zo\xC3\xAB", SDLK_RETURN, u"Zoë", 0},
        {"characters UCS-2 cannot hold are left out", "a\xF0\x9F\x98\x80" "b", SDLK_RETURN, u"ab", 0},
        {"cancelled", "Zo", SDLK_ESCAPE, u"post", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformLib::PPtr<cZoruzozOSKDialogProcess> dialog = CreateOSKDialogProcess(ucs2(u"post"));
        // The cast relies on CreateOSKDialogProcess giving a cAppleOSKDialogProcess here.
        auto* apple = static_cast<cAppleOSKDialogProcess*>(dialog.Get());
        EXPECT_EQ(apple->GetStep(), 0);
        // The controller is expected after these frames, not at creation. Input is sent after
        // them, when its entry is the one shown.
        Frames(2);
        ASSERT_NE(apple->GetController(), nullptr);
        EXPECT_EQ(cTextEntry::GetShownEntry(), apple->GetController());
        EXPECT_TRUE(type(c.typed));
        EXPECT_TRUE(key(c.end));
        Frames(3);
        EXPECT_EQ(dialog->GetState(), State::Finished);
        EXPECT_EQ(text16(dialog->GetText()), c.text);
        // A cancel gives 1 here, while ciOSOSKDialogProcess gives -1.
        EXPECT_EQ(dialog->GetErrorCode(), c.error);
        EXPECT_EQ(cTextEntry::GetShownEntry(), nullptr);
    }
}

} // namespace
