#pragma once
// The program's own on-screen keyboard: a dimmed screen with a title line, a
// one-line text field and a grid of keys (digits, lower-case letters with a
// one-press shift, "." and "-", space, delete, return, ok and an optional
// cancel key). It keeps the text within a maximum number of characters.
//
// This is the keyboard's state and layout; the keyboard layer draws it and
// hands it the player's touches, clicks and typing. While it is attached
// (between show and hide) it also takes the window's text input: typed
// characters go into the field, Backspace deletes, Return confirms and
// Escape cancels when the keyboard has a cancel key.
//
// Geometry is in pixels of the display, with the screen taken as its smaller
// side wide and its larger side high (a portrait screen), as the layout's
// orientations expect. Main thread only.
#include <string>
#include <vector>

#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "_linux/ViewControllers.h"

// A rectangle in pixels.
struct sKeyRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const sKeyRect&) const = default;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class KeyboardViewController : public cTextEntry {
public:
    // What a key does (its tag); any other tag types that character.
    static constexpr int TagShift = -3;
    static constexpr int TagDelete = -2;
    static constexpr int TagCancel = -1;
    static constexpr int TagReturn = 0;
    static constexpr int TagSpace = 32;

    enum eResult { ResultNotShown = 0, ResultShown = 1, ResultConfirmed = 2, ResultCancelled = 3 };
    // Interface orientations: 1 and 2 portrait, 3 and 4 landscape.
    enum eOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

    struct sKey {
        Qv::String title;
        int tag = 0;
        // Relative to the key grid.
        sKeyRect frame;
        bool letter = false;
        bool hidden = false;
    };

    KeyboardViewController();
    ~KeyboardViewController() override;
    KeyboardViewController(const KeyboardViewController&) = delete;
    KeyboardViewController& operator=(const KeyboardViewController&) = delete;

    // Takes the display's size and lays out for the display's orientation
    // (landscape when it is wider than high).
    void viewDidLoad();
    // The same for a screen of that size in pixels.
    void viewDidLoad(int screenWidth, int screenHeight);

    // Shows the keyboard with a title and a default text (all of it
    // selected), at most maxCharacters characters; without cancelable the
    // cancel key is hidden. The number of lines is not used.
    void show(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int lines, int maxCharacters,
              bool cancelable);
    // Takes the keyboard off the screen; result 0.
    void hide();

    bool isFinished() const { return m_Result == ResultConfirmed || m_Result == ResultCancelled; }
    bool isCanceled() const { return m_Result == ResultCancelled; }
    // The field's text as UTF-8.
    Qv::String getResultString() const;
    int GetResult() const { return m_Result; }

    // The screen took another size (a resized window, a turned display):
    // the grid is laid out again for it; text, shift and result stay.
    void resize(int screenWidth, int screenHeight);

    // Lays the grid out again for an orientation (1 to 4; others move no
    // frame); the typed text stays.
    void updateKeyboardLayout(int orientation);
    void willRotateToInterfaceOrientation(int orientation) { updateKeyboardLayout(orientation); }

    // What a key of this tag does.
    void onButtonClick(int tag);
    void toggleShift();
    // A press at a screen point: the visible key under it, if any; true when
    // a key was hit.
    bool pressAt(int x, int y);
    // The visible key under a screen point; -1 when none.
    int keyAt(int x, int y) const;

    // Field editing, as the platform's text field does it: typing replaces
    // the selection; the text never grows beyond the maximum.
    void insertText(const Qv::PureUcs2& text);
    void deleteBackward();

    // The attached keyboard (the one on screen), or null.
    static KeyboardViewController* GetAttached() { return s_Attached; }

    const std::vector<sKey>& GetKeys() const { return m_Keys; }
    // The key grid, the dimmed view, the title and the field, in screen
    // pixels (the key frames are relative to the grid).
    const sKeyRect& GetKeyboardFrame() const { return m_KeyboardFrame; }
    const sKeyRect& GetViewFrame() const { return m_ViewFrame; }
    const sKeyRect& GetLabelFrame() const { return m_LabelFrame; }
    const sKeyRect& GetFieldFrame() const { return m_FieldFrame; }
    int GetButtonGap() const { return m_ButtonGap; }
    int GetButtonHeight() const { return m_ButtonHeight; }
    int GetKeyboardHeight() const { return m_KeyboardHeight; }
    int GetOrientation() const { return m_Orientation; }
    bool IsShiftPressed() const { return m_IsShiftPressed; }
    bool IsKeyboardShown() const { return m_KeyboardShown; }
    bool IsCancelVisible() const;
    int GetMaxCharacterCount() const { return m_MaxCharacterCount; }
    const Qv::Ucs2& GetTitle() const { return m_Title; }
    const std::u16string& GetFieldText() const { return m_Text; }
    // The selection [start, end); start == end is the cursor.
    int GetSelectionStart() const { return m_SelectionStart; }
    int GetSelectionEnd() const { return m_SelectionEnd; }
    bool IsAllSelected() const { return !m_Text.empty() && m_SelectionStart == 0 && m_SelectionEnd == int(m_Text.size()); }

private:
    void setKeyLayout();
    void newLine(int row, int paddingPercentage);
    // The new key's index.
    int addButton(const char* title, int widthPercentage, int tag);

    // The window's text input while attached.
    void OnTextInput(const Qv::PureString& utf8) override;
    void OnDeleteBackward() override { deleteBackward(); }
    void OnConfirm() override;
    void OnCancel() override;

    static KeyboardViewController* s_Attached;

    int m_Result = ResultNotShown;
    sKeyRect m_KeyboardFrame;
    sKeyRect m_ViewFrame;
    sKeyRect m_LabelFrame;
    sKeyRect m_FieldFrame;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    int m_Orientation = Portrait;
    int m_LastX = 0;
    int m_LastY = 0;
    int m_ButtonGap = 0;
    int m_ButtonHeight = 0;
    int m_KeyboardHeight = 0;
    int m_MaxCharacterCount = 0;
    Qv::Ucs2 m_Title;
    std::u16string m_Text;
    int m_SelectionStart = 0;
    int m_SelectionEnd = 0;
    std::vector<sKey> m_Keys;
    int m_CancelKey = -1;
    bool m_Cancelable = true;
    bool m_IsShiftPressed = false;
    bool m_KeyboardShown = false;
};
