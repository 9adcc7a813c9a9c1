// Our on-screen keyboard's model: key presses by touch (the maximum length,
// the one-press shift, return and ok, the selected default text, delete,
// cancel), the hidden cancel key, typing on the physical keyboard, the
// grid's geometry in landscape and portrait, and a rotation that keeps the
// typed text.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "TOV_GUI/KeyboardViewController.h"
#include "_linux/ViewControllers.h"
#include "tovguitext.h"

namespace {

std::u16string u16(const char16_t* text)
{
    return std::u16string(text);
}

// The buffer and its length in 16-bit units, not bytes, go to PureUcs2, so the string must live as
// long as the pointer is read. A literal passed in a call makes a temporary that lasts to the end
// of that full expression, which covers show().
Qv::PureUcs2 ucs2View(const std::u16string& text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text.data()), Qv::s32(text.size()));
}

using tovguitest::text;

// The first key with this title.
int findKey(const KeyboardViewController& keyboard, const std::string& title)
{
    // Titles are compared exactly, so the result follows the shift state: with shift off "a" is
    // found and "A" gives -1. For a title that two keys share, the lower index wins.
    const auto& keys = keyboard.GetKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (text(keys[i].title) == title)
            return int(i);
    return -1;
}

// Presses a key where the player would: at its centre on the screen.
bool press(KeyboardViewController& keyboard, const std::string& title)
{
    const int key = findKey(keyboard, title);
    if (key < 0)
        return false;
    // Key frames are relative to the grid, so the grid's origin is added. Landscape "0" has the
    // frame {15, 15, 175, 90} in a grid at y 540: the press lands at x 0 + 15 + 87 = 102, y 540 +
    // 15 + 45 = 600.
    const sKeyRect& frame = keyboard.GetKeys()[size_t(key)].frame;
    const sKeyRect& grid = keyboard.GetKeyboardFrame();
    return keyboard.pressAt(grid.x + frame.x + frame.width / 2, grid.y + frame.y + frame.height / 2);
}

class KeyboardModel : public ::testing::Test {
protected:
    void SetUp() override { m_Keyboard.viewDidLoad(1920, 1080); }
    void TearDown() override { m_Keyboard.hide(); }

    void Show(const std::u16string& text, int maximum = 30, bool cancelable = true)
    {
        m_Keyboard.show(ucs2View(u"SETTING_NICKNAME"), ucs2View(text), 1, maximum, cancelable);
    }

    KeyboardViewController m_Keyboard;
};

// One script of presses and the state it has to leave. The result is 1 while the keyboard is still
// up, 2 once confirmed and 3 once cancelled, so 2 and above means finished.
struct PressCase {
    const char* name;
    std::u16string defaultText;
    std::vector<std::string> presses;
    std::string text;
    int result;
    bool shift;
};

TEST_F(KeyboardModel, KeyPressesEditTheTextAndEndTheKeyboard)
{
    std::vector<std::string> thirty(30, "a");
    std::vector<std::string> thirtyOne = thirty;
    // After shift the key carries the title "B", so press has to look for the capital. All 30
    // places are taken by then: the text stays at 30 letters, yet the press still uses up the
    // shift.
    thirtyOne.push_back("shift");
    thirtyOne.push_back("B");
    // Two cases worth tracing. "old" with del, n, e, w, del: the first del clears the whole
    // selection, the last one takes only the w, which leaves "ne". "nick" with q, cancel: q
    // replaces the selected text and cancel does not bring it back, so the result string reads "q"
    // with result 3.
    const std::vector<PressCase> cases = {
        {"thirty characters fit", u"", thirty, std::string(30, 'a'), 1, false},
        {"the 31st press inserts nothing but releases shift", u"", thirtyOne, std::string(30, 'a'), 1, false},
        {"shift gives one capital", u"", {"shift", "A", "a"}, "Aa", 1, false},
        {"shift twice is no shift", u"", {"shift", "shift", "a"}, "a", 1, false},
        {"shift waits for the next key", u"", {"shift"}, "", 1, true},
        {"shift leaves digits and punctuation", u"", {"shift", "1", "shift", ".", "-", "space"}, "1.- ", 1, false},
        {"return confirms", u"nick", {"return"}, "nick", 2, false},
        {"ok confirms", u"nick", {"ok"}, "nick", 2, false},
        {"an empty field gives an empty text", u"", {"ok"}, "", 2, false},
        {"the selected default text is replaced by typing", u"old", {"x", "y"}, "xy", 1, false},
        {"delete removes the selected default text", u"old", {"del", "n", "e", "w", "del"}, "ne", 1, false},
        {"delete on an empty field does nothing", u"", {"del", "del"}, "", 1, false},
        {"cancel ends cancelled", u"nick", {"q", "cancel"}, "q", 3, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Keyboard.viewDidLoad(1920, 1080);
        Show(c.defaultText);
        // A press counts as taken when it hits a usable key, even if the text stays as it was: del
        // on an empty field and the letter past the maximum return true too.
        for (const std::string& key : c.presses)
            ASSERT_TRUE(press(m_Keyboard, key)) << key;
        EXPECT_EQ(text(m_Keyboard.getResultString()), c.text);
        EXPECT_EQ(m_Keyboard.GetResult(), c.result);
        EXPECT_EQ(m_Keyboard.isFinished(), c.result >= 2);
        EXPECT_EQ(m_Keyboard.isCanceled(), c.result == 3);
        EXPECT_EQ(m_Keyboard.IsShiftPressed(), c.shift);
        // The letter keys show the shift state.
        EXPECT_EQ(findKey(m_Keyboard, c.shift ? "A" : "a") >= 0, true);
        EXPECT_EQ(findKey(m_Keyboard, c.shift ? "a" : "A"), -1);
        // A finished keyboard is off the screen and takes no input.
        EXPECT_EQ(KeyboardViewController::GetAttached() == &m_Keyboard, c.result == 1);
        EXPECT_EQ(cTextEntry::GetShownEntry() == &m_Keyboard, c.result == 1);
        m_Keyboard.hide();
    }
}

TEST_F(KeyboardModel, TheDefaultTextStartsSelectedAndTheTitleIsShown)
{
    Show(u"Zoë");
    EXPECT_TRUE(m_Keyboard.IsAllSelected());
    EXPECT_EQ(m_Keyboard.GetSelectionStart(), 0);
    EXPECT_EQ(m_Keyboard.GetSelectionEnd(), 3);
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"Zoë"));
    EXPECT_EQ(m_Keyboard.GetTitle(), ucs2View(u"SETTING_NICKNAME"));
    EXPECT_EQ(m_Keyboard.GetMaxCharacterCount(), 30);
    EXPECT_TRUE(m_Keyboard.IsKeyboardShown());
    EXPECT_EQ(m_Keyboard.GetResult(), KeyboardViewController::ResultShown);
    // UTF-8 out.
    EXPECT_EQ(text(m_Keyboard.getResultString()), "Zo\xC3\xAB");
}

TEST_F(KeyboardModel, WithoutCancelTheCancelKeyIsHiddenAndOnlyConfirmingEndsIt)
{
    Show(u"nick", 30, false);
    EXPECT_FALSE(m_Keyboard.IsCancelVisible());
    const int cancel = findKey(m_Keyboard, "cancel");
    // The hidden key stays in the list, so it can still be found by title. This check makes sure
    // that the false from press below comes from hiding and not from a missing title.
    ASSERT_GE(cancel, 0);
    EXPECT_TRUE(m_Keyboard.GetKeys()[size_t(cancel)].hidden);
    EXPECT_FALSE(press(m_Keyboard, "cancel"));
    // Escape does nothing either.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    // True says that the keyboard took the event, not that the event changed something: Escape is
    // taken here and then ignored.
    EXPECT_TRUE(offerTextInput(escape));
    EXPECT_FALSE(m_Keyboard.isFinished());
    EXPECT_TRUE(press(m_Keyboard, "ok"));
    EXPECT_TRUE(m_Keyboard.isFinished());
    EXPECT_FALSE(m_Keyboard.isCanceled());

    // Cancelable again: the key is back.
    m_Keyboard.viewDidLoad(1920, 1080);
    Show(u"nick", 30, true);
    EXPECT_TRUE(m_Keyboard.IsCancelVisible());
}

TEST_F(KeyboardModel, ThePhysicalKeyboardTypesIntoTheField)
{
    Show(u"old", 5);
    // This local hides tovguitest::text, which is why the call near the end of the test is
    // qualified.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "Zo\xC3\xAB");
    EXPECT_TRUE(offerTextInput(text));
    // Typing replaces the selected "old" as a touch does. The 4 bytes typed count as 3 characters,
    // which leaves 2 places under the maximum of 5.
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"Zoë"));
    // Characters beyond the maximum, and those UCS-2 cannot hold, are left out.
    std::strcpy(text.text.text, "\xF0\x9F\x98\x80xyz");
    EXPECT_TRUE(offerTextInput(text));
    // Of this event only x and y fit: 3 + 2 = 5. The four-byte character uses up no place, or y
    // would have been lost as well.
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"Zoëxy"));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_TRUE(offerTextInput(key));
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"Zoëx"));
    key.key.keysym.sym = SDLK_RETURN;
    EXPECT_TRUE(offerTextInput(key));
    EXPECT_EQ(m_Keyboard.GetResult(), KeyboardViewController::ResultConfirmed);
    EXPECT_EQ(tovguitest::text(m_Keyboard.getResultString()), "Zo\xC3\xABx");
    // Off the screen, the keyboard takes nothing.
    EXPECT_FALSE(offerTextInput(text));

    Show(u"nick");
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(offerTextInput(key));
    EXPECT_TRUE(m_Keyboard.isCanceled());
}

// Expected frames for one screen size. The key frames count from the grid's corner, the grid frame
// from the screen's. Of the keys only the listed ones are checked.
struct GeometryCase {
    const char* name;
    int width;
    int height;
    sKeyRect grid;
    sKeyRect view;
    int gap;
    int rowHeight;
    sKeyRect label;
    sKeyRect field;
    std::vector<std::pair<std::string, sKeyRect>> keys;
};

TEST_F(KeyboardModel, TheGridIsLaidOutByItsPercentages)
{
    // The numbers hang together, so change them as a set. Landscape rows start at 15 + n * 105 and
    // keys are 105 - 15 = 90 high; 15 + 5 * 105 = 540 fills the grid. Portrait has 8 + n * 106 and
    // 106 - 8 = 98, with 2 pixels over. Across, q at 110 plus 9 steps of 137 + 15 gives p at 1478.
    const std::vector<GeometryCase> cases = {
        {"landscape 1920 x 1080",
         1920,
         1080,
         {0, 540, 1920, 540},
         {0, 0, 1920, 1080},
         15,
         105,
         {15, 406, 1890, 52},
         {15, 473, 1890, 52},
         {{"0", {15, 15, 175, 90}},
          {"9", {1725, 15, 175, 90}},
          {"q", {110, 120, 137, 90}},
          {"p", {1478, 120, 137, 90}},
          {"del", {1630, 120, 270, 90}},
          {"a", {167, 225, 137, 90}},
          {"return", {1535, 225, 366, 90}},
          {"shift", {15, 330, 251, 90}},
          {"z", {281, 330, 137, 90}},
          {"-", {1497, 330, 137, 90}},
          {"cancel", {110, 435, 270, 90}},
          {"space", {395, 435, 1128, 90}},
          {"ok", {1538, 435, 270, 90}}}},
        {"portrait 1080 x 1920",
         1080,
         1920,
         {0, 1380, 1080, 540},
         {0, 0, 1080, 1920},
         8,
         106,
         {8, 418, 1064, 53},
         {8, 479, 1064, 53},
         {{"0", {8, 8, 99, 98}},
          {"q", {61, 114, 77, 98}},
          {"del", {911, 114, 152, 98}},
          {"cancel", {61, 432, 152, 98}},
          {"space", {221, 432, 635, 98}},
          {"ok", {864, 432, 152, 98}}}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Keyboard.viewDidLoad(c.width, c.height);
        EXPECT_EQ(m_Keyboard.GetKeyboardHeight(), 540);
        EXPECT_EQ(m_Keyboard.GetKeyboardFrame(), c.grid);
        EXPECT_EQ(m_Keyboard.GetViewFrame(), c.view);
        EXPECT_EQ(m_Keyboard.GetButtonGap(), c.gap);
        EXPECT_EQ(m_Keyboard.GetButtonHeight(), c.rowHeight);
        EXPECT_EQ(m_Keyboard.GetLabelFrame(), c.label);
        EXPECT_EQ(m_Keyboard.GetFieldFrame(), c.field);
        // Keys per row: ten digits; ten letters and del; nine letters and return; shift, seven
        // letters, two signs and shift; cancel, space and ok.
        EXPECT_EQ(m_Keyboard.GetKeys().size(), 10u + 11u + 10u + 11u + 3u);
        for (const auto& [title, frame] : c.keys) {
            SCOPED_TRACE(title);
            const int key = findKey(m_Keyboard, title);
            ASSERT_GE(key, 0);
            EXPECT_EQ(m_Keyboard.GetKeys()[size_t(key)].frame, frame);
        }
    }
}

TEST_F(KeyboardModel, KeysCarryTheirTagsAndLettersTheirCase)
{
    // The reference is taken once and read again after toggleShift, so retitling has to change the
    // keys in the list that GetKeys returned.
    const auto& keys = m_Keyboard.GetKeys();
    std::string letters;
    int shifts = 0, returns = 0;
    for (const auto& key : keys) {
        if (key.letter)
            letters += char(key.tag);
        shifts += key.tag == KeyboardViewController::TagShift;
        returns += key.tag == KeyboardViewController::TagReturn;
    }
    EXPECT_EQ(letters, "qwertyuiopasdfghjklzxcvbnm");
    EXPECT_EQ(shifts, 2);
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(keys[size_t(findKey(m_Keyboard, "."))].tag, '.');
    EXPECT_FALSE(keys[size_t(findKey(m_Keyboard, "."))].letter);
    EXPECT_EQ(keys[size_t(findKey(m_Keyboard, "space"))].tag, 32);
    EXPECT_EQ(keys[size_t(findKey(m_Keyboard, "del"))].tag, KeyboardViewController::TagDelete);
    EXPECT_EQ(keys[size_t(findKey(m_Keyboard, "cancel"))].tag, KeyboardViewController::TagCancel);
    m_Keyboard.toggleShift();
    EXPECT_EQ(keys[size_t(findKey(m_Keyboard, "Q"))].tag, 'Q');
}

TEST_F(KeyboardModel, ARotationLaysTheGridOutAgainAndKeepsTheText)
{
    Show(u"", 30, false);
    ASSERT_TRUE(press(m_Keyboard, "shift"));
    ASSERT_TRUE(press(m_Keyboard, "K"));
    ASSERT_TRUE(press(m_Keyboard, "shift"));
    m_Keyboard.willRotateToInterfaceOrientation(KeyboardViewController::Portrait);
    EXPECT_EQ(m_Keyboard.GetOrientation(), KeyboardViewController::Portrait);
    // Only an orientation is passed; the keyboard swaps its 1920 x 1080 itself, and 1920 - 540
    // puts the grid at 1380.
    EXPECT_EQ(m_Keyboard.GetKeyboardFrame(), (sKeyRect{0, 1380, 1080, 540}));
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"K"));
    // The shift and the hidden cancel key survive the new layout.
    EXPECT_TRUE(m_Keyboard.IsShiftPressed());
    EXPECT_GE(findKey(m_Keyboard, "A"), 0);
    EXPECT_FALSE(m_Keyboard.IsCancelVisible());
    // An orientation that is none keeps the frames.
    m_Keyboard.updateKeyboardLayout(7);
    EXPECT_EQ(m_Keyboard.GetKeyboardFrame(), (sKeyRect{0, 1380, 1080, 540}));
    ASSERT_TRUE(press(m_Keyboard, "B"));
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"KB"));
    EXPECT_FALSE(m_Keyboard.IsShiftPressed());
    // Outside every key nothing happens.
    EXPECT_FALSE(m_Keyboard.pressAt(0, 0));
    EXPECT_EQ(m_Keyboard.keyAt(-5, 5000), -1);
}

TEST_F(KeyboardModel, AResizedScreenLaysTheKeyboardOutAgainAndKeepsItsState)
{
    Show(u"nick", 30, false);
    ASSERT_TRUE(press(m_Keyboard, "shift"));
    m_Keyboard.resize(1080, 1920);
    EXPECT_EQ(m_Keyboard.GetOrientation(), KeyboardViewController::Portrait);
    EXPECT_EQ(m_Keyboard.GetKeyboardFrame(), (sKeyRect{0, 1380, 1080, 540}));
    EXPECT_EQ(m_Keyboard.GetViewFrame(), (sKeyRect{0, 0, 1080, 1920}));
    EXPECT_EQ(m_Keyboard.GetResult(), KeyboardViewController::ResultShown);
    EXPECT_TRUE(m_Keyboard.IsAllSelected());
    EXPECT_TRUE(m_Keyboard.IsShiftPressed());
    EXPECT_FALSE(m_Keyboard.IsCancelVisible());
    m_Keyboard.resize(800, 600);
    // In the sizes checked here the keyboard is half the shorter side high: 1080 / 2 = 540 in both
    // orientations, 600 / 2 = 300 now.
    EXPECT_EQ(m_Keyboard.GetKeyboardFrame(), (sKeyRect{0, 300, 800, 300}));
    ASSERT_TRUE(press(m_Keyboard, "X"));
    // Selection and shift have lasted through both resizes: the capital key exists, and its letter
    // replaces "nick" instead of following it.
    EXPECT_EQ(m_Keyboard.GetFieldText(), u16(u"X"));
}

TEST_F(KeyboardModel, DegenerateScreensLayOutWithoutFailing)
{
    // Empty, tiny and negative sizes. What pressAt hits there is left open; the test asks for the
    // full 45 keys and that nothing crashes.
    for (const auto& size : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {-20, 30}, {3, 2}}) {
        m_Keyboard.viewDidLoad(size.first, size.second);
        Show(u"x");
        EXPECT_EQ(m_Keyboard.GetKeys().size(), 45u);
        m_Keyboard.pressAt(1, 1);
        m_Keyboard.hide();
    }
}

} // namespace
