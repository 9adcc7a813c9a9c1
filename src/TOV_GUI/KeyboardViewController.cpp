/*
 * Keeps the state of an on-screen keyboard: builds the key grid from the screen size, finds the
 * key under a press and edits a text with a selection. A press runs from pressAt through keyAt to
 * onButtonClick, which edits the text, flips shift or closes the keyboard with a result. Typed
 * window text goes to insertText directly, while confirm and cancel share the path of the keys.
 * viewDidLoad has to run before show, because keyAt finds nothing until the grid exists. At most
 * one keyboard is attached at a time, through s_Attached.
 */
#include "TOV_GUI/KeyboardViewController.h"

#include "base/utf8util.h"
#include "display_manager.h"

KeyboardViewController* KeyboardViewController::s_Attached = nullptr;

namespace {

// The letter keys of rows 1 to 3, then the two punctuation keys, in order.
constexpr char kLetters[] = "qwertyuiopasdfghjklzxcvbnm.-";

bool isLowerLetter(int code)
{
    return code >= 'a' && code <= 'z';
}

bool isUpperLetter(int code)
{
    return code >= 'A' && code <= 'Z';
}

} // namespace

KeyboardViewController::KeyboardViewController() = default;

KeyboardViewController::~KeyboardViewController()
{
    // Clears the shared pointer, so GetAttached cannot return a destroyed keyboard.
    if (s_Attached == this)
        s_Attached = nullptr;
}

void KeyboardViewController::viewDidLoad()
{
    int width = 0, height = 0;
    displayManager.drawableSize(width, height);
    viewDidLoad(width, height);
}

void KeyboardViewController::viewDidLoad(int screenWidth, int screenHeight)
{
    m_Result = ResultNotShown;
    m_KeyboardShown = false;
    // The screen as a portrait one; its orientation says how it is held.
    resize(screenWidth, screenHeight);
}

void KeyboardViewController::resize(int screenWidth, int screenHeight)
{
    // Negative sizes count as 0. The smaller side becomes the width whatever way the screen is
    // held: 1280x720 is stored as 720 by 1280 and laid out as LandscapeLeft. A square screen
    // counts as portrait.
    screenWidth = screenWidth < 0 ? 0 : screenWidth;
    screenHeight = screenHeight < 0 ? 0 : screenHeight;
    m_ScreenWidth = screenWidth < screenHeight ? screenWidth : screenHeight;
    m_ScreenHeight = screenWidth < screenHeight ? screenHeight : screenWidth;
    updateKeyboardLayout(screenWidth > screenHeight ? LandscapeLeft : Portrait);
}

void KeyboardViewController::updateKeyboardLayout(int orientation)
{
    // addButton appends and m_CancelKey is an index into the list, so both are reset before the
    // grid is rebuilt.
    m_Keys.clear();
    m_CancelKey = -1;
    // The grid takes half of the smaller side in either orientation. On a 720x1280 screen it is
    // 360 high, starting at y 920 in portrait and at y 360 in landscape.
    m_KeyboardHeight = m_ScreenWidth / 2;
    const int w = m_ScreenWidth;
    const int h = m_ScreenHeight;
    const int k = m_KeyboardHeight;
    if (orientation == Portrait || orientation == PortraitUpsideDown) {
        m_KeyboardFrame = {0, h - k, w, k};
        m_ViewFrame = {0, 0, w, h};
        m_Orientation = orientation;
    } else if (orientation == LandscapeLeft || orientation == LandscapeRight) {
        m_KeyboardFrame = {0, w - k, h, k};
        m_ViewFrame = {0, 0, h, w};
        m_Orientation = orientation;
    }
    setKeyLayout();
}

void KeyboardViewController::newLine(int row, int paddingPercentage)
{
    // One gap is taken off the width first, because each key gives up a gap on its right. With a
    // width of 1280 and a gap of 10 the span is 1270, so a padding of 5 % starts the row at 10 +
    // 63 = 73.
    const int span = m_KeyboardFrame.width - m_ButtonGap;
    m_LastX = m_ButtonGap + paddingPercentage * span / 100;
    m_LastY = m_ButtonGap + row * m_ButtonHeight;
}

int KeyboardViewController::addButton(const char* title, int widthPercentage, int tag)
{
    const int span = m_KeyboardFrame.width - m_ButtonGap;
    // The column includes the gap and the key's frame does not. With a span of 1270 an 8 % key has
    // a column of 101 pixels and a frame of 91, and the next key starts 101 further on. Presses in
    // the gap hit no key.
    const int width = widthPercentage * span / 100;
    sKey key;
    key.title = Qv::String(title);
    key.tag = tag;
    key.frame = {m_LastX, m_LastY, width - m_ButtonGap, m_ButtonHeight - m_ButtonGap};
    m_Keys.push_back(key);
    m_LastX += width;
    return int(m_Keys.size()) - 1;
}

void KeyboardViewController::setKeyLayout()
{
    const int gridWidth = m_KeyboardFrame.width;
    const int gridHeight = m_KeyboardFrame.height;
    // Whole pixels of 0.8 % of the width, and of a fifth of what is left of
    // the height after one gap; both exact in integers.
    m_ButtonGap = gridWidth * 8 / 1000;
    // For a grid of 1280x360 the gap is 10 and a row is (360 - 10) / 5 = 70 high, so a key is 60
    // high.
    m_ButtonHeight = (gridHeight - m_ButtonGap) / 5;
    const int lineHeight = m_ButtonHeight / 2;

    const int shiftTag = m_IsShiftPressed ? 1 : 0;
    auto letter = [&](char c) {
        char text[2] = {c, 0};
        if (shiftTag && isLowerLetter(c))
            text[0] = char(c - 'a' + 'A');
        // The tag is the character as shown, but the letter flag is taken from the lower-case
        // original. A grid built while shift is on therefore still has keys that toggleShift can
        // turn back.
        const int index = addButton(text, 8, static_cast<unsigned char>(text[0]));
        m_Keys[size_t(index)].letter = isLowerLetter(c);
    };

    newLine(0, 0);
    for (char digit = '0'; digit <= '9'; ++digit) {
        const char text[2] = {digit, 0};
        addButton(text, 10, digit);
    }
    // Runs on through the three letter rows, which take 10, 9 and 9 characters: exactly the 28 in
    // kLetters. Padding and key widths of each of these rows add up to 100 %, as in 5 + 10 * 8 +
    // 15.
    int next = 0;
    newLine(1, 5);
    for (int i = 0; i < 10; ++i)
        letter(kLetters[next++]);
    addButton("del", 15, TagDelete);
    newLine(2, 8);
    for (int i = 0; i < 9; ++i)
        letter(kLetters[next++]);
    addButton("return", 20, TagReturn);
    newLine(3, 0);
    addButton("shift", 14, TagShift);
    for (int i = 0; i < 9; ++i)
        letter(kLetters[next++]);
    addButton("shift", 14, TagShift);
    newLine(4, 5);
    m_CancelKey = addButton("cancel", 15, TagCancel);
    // A rebuilt grid has a new cancel key, so the choice made in show is applied again here.
    m_Keys[size_t(m_CancelKey)].hidden = !m_Cancelable;
    addButton("space", 60, TagSpace);
    addButton("ok", 15, TagReturn);

    // Title and field are stacked upwards from the height of the grid. For the 1280x360 grid the
    // title starts at y 270 and the field at 315, ending at 350, one gap above the landscape grid
    // at 360.
    const int top = m_KeyboardHeight - 2 * (m_ButtonGap + lineHeight);
    m_LabelFrame = {m_ButtonGap, top, gridWidth - 2 * m_ButtonGap, lineHeight};
    m_FieldFrame = {m_ButtonGap, top + lineHeight + m_ButtonGap, gridWidth - 2 * m_ButtonGap, lineHeight};
}

void KeyboardViewController::show(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int /*lines*/,
                                  int maxCharacters, bool cancelable)
{
    m_Title = title;
    // A null buffer is replaced by an empty literal, since assign needs a valid pointer, and a
    // negative length counts as 0.
    m_Text.assign(defaultText.units() ? reinterpret_cast<const char16_t*>(defaultText.units()) : u"",
                  size_t(defaultText.length() > 0 ? defaultText.length() : 0));
    m_SelectionStart = 0;
    m_SelectionEnd = int(m_Text.size());
    m_MaxCharacterCount = maxCharacters;
    m_Cancelable = cancelable;
    // The grid may already be laid out, so the existing key is changed as well. m_CancelKey is -1
    // before the first layout.
    if (m_CancelKey >= 0)
        m_Keys[size_t(m_CancelKey)].hidden = !cancelable;
    m_KeyboardShown = true;
    m_Result = ResultShown;
    // The previous keyboard is hidden before this one takes its place; its result goes back to
    // ResultNotShown, so it does not read as finished.
    if (s_Attached && s_Attached != this)
        s_Attached->hide();
    s_Attached = this;
    ShowEntry();
}

void KeyboardViewController::hide()
{
    m_KeyboardShown = false;
    if (s_Attached == this)
        s_Attached = nullptr;
    HideEntry();
    m_Result = ResultNotShown;
}

bool KeyboardViewController::IsCancelVisible() const
{
    return m_CancelKey >= 0 && !m_Keys[size_t(m_CancelKey)].hidden;
}

Qv::String KeyboardViewController::getResultString() const
{
    // One UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair needs four for its
    // two units, so this buffer is large enough.
    std::string bytes(m_Text.size() * 3, '\0');
    const Qv::s32 length = Qv::Utf8Util::encode(reinterpret_cast<const Qv::u16*>(m_Text.data()),
                                                Qv::s32(m_Text.size()), bytes.data(), Qv::s32(bytes.size()));
    return Qv::String(Qv::PureString(bytes.data(), length > 0 ? length : 0));
}

void KeyboardViewController::insertText(const Qv::PureUcs2& text)
{
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        const char16_t unit = char16_t(text[i]);
        const int selected = m_SelectionEnd - m_SelectionStart;
        // The text never grows beyond the maximum; a character that would
        // replace the selection still fits.
        if (int(m_Text.size()) - selected >= m_MaxCharacterCount)
            return;
        m_Text.replace(size_t(m_SelectionStart), size_t(selected), 1, unit);
        m_SelectionStart += 1;
        m_SelectionEnd = m_SelectionStart;
    }
}

void KeyboardViewController::deleteBackward()
{
    // A selection is removed as a whole; otherwise the unit before the cursor goes. At the start
    // of the text nothing happens.
    if (m_SelectionEnd > m_SelectionStart) {
        m_Text.erase(size_t(m_SelectionStart), size_t(m_SelectionEnd - m_SelectionStart));
    } else if (m_SelectionStart > 0) {
        --m_SelectionStart;
        m_Text.erase(size_t(m_SelectionStart), 1);
    }
    m_SelectionEnd = m_SelectionStart;
}

void KeyboardViewController::toggleShift()
{
    m_IsShiftPressed = !m_IsShiftPressed;
    // Changes tags and titles in place, so frames and key indices, m_CancelKey among them, stay
    // valid.
    for (sKey& key : m_Keys) {
        if (!key.letter)
            continue;
        int code = key.tag;
        if (m_IsShiftPressed && isLowerLetter(code))
            code = code - 'a' + 'A';
        else if (!m_IsShiftPressed && isUpperLetter(code))
            code = code - 'A' + 'a';
        key.tag = code;
        const char text[2] = {char(code), 0};
        key.title = Qv::String(text);
    }
}

void KeyboardViewController::onButtonClick(int tag)
{
    switch (tag) {
    case TagShift:
        toggleShift();
        return;
    case TagDelete:
        deleteBackward();
        return;
    case TagCancel:
        // hide resets the result to ResultNotShown, so the outcome has to be stored after it, here
        // and for return.
        hide();
        m_Result = ResultCancelled;
        return;
    case TagReturn:
        hide();
        m_Result = ResultConfirmed;
        return;
    default: {
        const Qv::u16 unit = Qv::u16(tag);
        insertText(Qv::PureUcs2(&unit, 1));
        // Shift holds for one key press, typed or not.
        if (m_IsShiftPressed)
            toggleShift();
        return;
    }
    }
}

int KeyboardViewController::keyAt(int x, int y) const
{
    if (!m_KeyboardShown)
        return -1;
    // Key frames are relative to the grid, so the screen point is moved into it first: with the
    // grid at y 360, a press at y 440 is tested as 80.
    const int gx = x - m_KeyboardFrame.x;
    const int gy = y - m_KeyboardFrame.y;
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (!m_Keys[i].hidden && m_Keys[i].frame.Contains(gx, gy))
            return int(i);
    return -1;
}

bool KeyboardViewController::pressAt(int x, int y)
{
    const int key = keyAt(x, y);
    if (key < 0)
        return false;
    onButtonClick(m_Keys[size_t(key)].tag);
    return true;
}

void KeyboardViewController::OnTextInput(const Qv::PureString& utf8)
{
    const char* p = utf8.chars();
    if (!p)
        return;
    const char* end = p + utf8.length();
    while (p < end) {
        // Decodes one character per turn and moves p past it. Skipped characters do not end the
        // loop, so the rest of the input still arrives.
        const Qv::s32 code = Qv::Utf8Util::getAndAdvance(p, end);
        // Only characters of the basic plane that print.
        if (code < 0x20 || code > 0xFFFF || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF))
            continue;
        const Qv::u16 unit = Qv::u16(code);
        // Bypasses onButtonClick, so typing on a real keyboard does not use up the one-press
        // shift.
        insertText(Qv::PureUcs2(&unit, 1));
    }
}

void KeyboardViewController::OnConfirm()
{
    onButtonClick(TagReturn);
}

void KeyboardViewController::OnCancel()
{
    // Without a visible cancel key the request is dropped and the keyboard stays open.
    if (IsCancelVisible())
        onButtonClick(TagCancel);
}
