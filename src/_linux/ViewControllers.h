#pragma once
// In place of the phone's view controllers, which this platform lacks: the
// platform pages the GUI opens over the game's one full-screen view, as the
// desktop has them: the window's root controller (whether rotations are
// followed), the promotion page and the end-user agreement, which open in
// the desktop's browser and count as done once opened, and two text entries
// that take the window's text input while they are shown (Enter confirms,
// Escape cancels); the GUI draws what they hold. What the pages read of the
// application comes through sPlatformPageServices. Main thread only.
#include "base/qvstring.h"
#include "base/ucs2.h"

union SDL_Event;

namespace Qv {
class Log;
}

// The platform pages' log channel "pages".
extern Qv::Log log_pages;

// What the platform pages read of the application: the texts of its string
// table, the game data's folder, the drawable's size, and opening an address
// in the browser or a local file of its own. The application shell installs
// its own when its library loads; until then (this layer's own programs and
// tests) there are no texts, the game data's folder is empty, the drawable
// is 0 x 0 and nothing opens.
struct sPlatformPageServices {
    // The text of the key; false (text left as it is) without a string table.
    bool (*text)(const Qv::PureString& key, Qv::Ucs2& text) = nullptr;
    // The game data's folder, ending in '/'.
    Qv::String (*gameDataPath)() = nullptr;
    void (*drawableSize)(int& width, int& height) = nullptr;
    // An "http:" or "https:" address in the desktop's browser; false when
    // refused or not opened.
    bool (*openAddress)(const Qv::PureString& address) = nullptr;
    // A local file by its absolute path; false when refused or not opened.
    bool (*openLocalFile)(const Qv::PureString& path) = nullptr;

    // The installed services (none until then).
    static const sPlatformPageServices& Get();
    static void Install(const sPlatformPageServices& services);
};

// A rectangle in points.
struct sViewRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const sViewRect&) const = default;
};

// Whether the window's rotations are followed (the root view controller's
// setting); the tick reads it.
extern bool rotateEnabled;

class RootViewController {
public:
    // Whether the window's rotations are followed (also the frame's flag).
    static void setRotate(bool rotate);
    static bool shouldAutorotate();
    static bool prefersStatusBarHidden() { return true; }
    // Portrait, upside-down portrait and both landscapes.
    static int supportedInterfaceOrientations() { return 30; }
};

// The promotion page: its address is a setting (empty: nothing opens).
class ViewController {
public:
    static void setPageAddress(const Qv::PureString& address);
    static Qv::String getPageAddress();

    // Opens the page; the exit is at once, as the page is the browser's.
    void viewDidLoad();
    // The exit button: rotations are followed again.
    void exit();
    // The page shows in the browser until the player closes it there.
    void present();
    bool shouldAutorotate() const { return false; }
    bool IsShown() const { return m_Shown; }
    // The exit button's text ("CONTINUE").
    const Qv::Ucs2& GetExitTitle() const { return m_ExitTitle; }

private:
    Qv::Ucs2 m_ExitTitle;
    bool m_Shown = false;
};

// The end-user agreement: our own page "eula/eula.htm" of the game data,
// opened as a file address.
class EULAViewController {
public:
    // The page's rectangles from the display's size; the page is laid out
    // for the GUI's orientation (0 and 2 landscape).
    explicit EULAViewController(int guiOrientation);
    // The same for a screen of that size (points) and a GUI orientation.
    EULAViewController(float screenWidth, float screenHeight, int guiOrientation);
    // Opens the page; it counts as finished once opened (or when it could
    // not be: the player is not kept waiting).
    void Show();
    void Hide() { m_Shown = false; }
    void buttonPressed();
    bool IsFinished() const { return m_Finished; }
    // Whether the page is still up (it is closed once finished).
    bool IsShown() const { return m_Shown; }
    // Interface orientations 1 and 2 are portrait.
    void willRotateToInterfaceOrientation(int orientation);
    bool shouldAutorotate() const { return false; }

    const sViewRect& GetPortraitRect() const { return m_RectPortrait; }
    const sViewRect& GetLandscapeRect() const { return m_RectLandscape; }
    // The page's frame: the rectangle 64 points down and 64 points shorter.
    const sViewRect& GetPageFrame() const { return m_PageFrame; }
    // The page's file ("<game data>eula/eula.htm").
    static Qv::String pagePath();

private:
    void layOut(const sViewRect& rect);

    sViewRect m_RectLandscape;
    sViewRect m_RectPortrait;
    sViewRect m_PageFrame;
    bool m_Finished = false;
    bool m_Shown = false;
};

// A text entry: while shown it takes the window's text input; Backspace
// removes the last character, Enter confirms and Escape cancels.
class cTextEntry {
public:
    // The entry that takes the window's text input now, or null.
    static cTextEntry* GetShownEntry();
    virtual ~cTextEntry();
    bool IsShown() const { return m_Shown; }
    const Qv::String& GetTypedText() const { return m_Typed; }
    // The longest text taken, in bytes.
    static constexpr int kMaxTextBytes = 1024;

protected:
    void ShowEntry();
    void HideEntry();
    virtual void OnConfirm() = 0;
    virtual void OnCancel() = 0;
    // Typed text (UTF-8) and Backspace; by default they edit m_Typed.
    virtual void OnTextInput(const Qv::PureString& utf8);
    virtual void OnDeleteBackward();

    Qv::String m_Typed;

private:
    friend bool offerTextInput(const SDL_Event& event);
    bool take(const SDL_Event& event);

    bool m_Shown = false;
};

// The text entry with its "Post" and "Cancel" buttons.
class CustomKeyboardViewController : public cTextEntry {
public:
    ~CustomKeyboardViewController() override;
    void Show();
    void Hide() { HideEntry(); }
    // "Post": the text is taken.
    void buttonPressed();
    // "Cancel".
    void buttonCancelPressed();
    const Qv::String& GetText() const { return m_Typed; }
    void SetText(const Qv::PureString&) {}
    bool IsCancelled() const { return m_Cancelled; }
    // The text the last "Post" took.
    const Qv::String& GetLabel() const { return m_Label; }

private:
    void OnConfirm() override { buttonPressed(); }
    void OnCancel() override { buttonCancelPressed(); }

    Qv::String m_Label;
    bool m_Cancelled = false;
};

// The text-entry alert with its "Cancel" and "Ok" buttons.
class ciOSTextInputViewController : public cTextEntry {
public:
    ~ciOSTextInputViewController() override;
    void Show(const Qv::PureString& title, const Qv::PureString& message, const Qv::PureString& placeholder);
    // 1 is "Ok"; any other button cancels.
    void alertViewClickedButtonAtIndex(int index);
    bool IsFinished() const { return mFinished; }
    bool IsCanceled() const { return mCanceled; }
    const Qv::String& GetText() const { return mText; }
    const Qv::String& GetTitle() const { return m_Title; }
    const Qv::String& GetMessage() const { return m_Message; }
    const Qv::String& GetPlaceholder() const { return m_Placeholder; }

private:
    void OnConfirm() override { alertViewClickedButtonAtIndex(1); }
    void OnCancel() override { alertViewClickedButtonAtIndex(0); }

    Qv::String m_Title;
    Qv::String m_Message;
    Qv::String m_Placeholder;
    Qv::String mText;
    bool mFinished = false;
    bool mCanceled = false;
};

// The game's own view: its touches are the engine's.
class tovViewController {
public:
    void touchesBegan() {}
    void touchesMoved() {}
    void touchesEnded() {}
    void touchesCancelled() {}
};

// Offers a window event to the text entry that is shown; true when it took
// it (text input, and while an entry is shown its editing keys).
bool offerTextInput(const SDL_Event& event);

// The window's and the root view controller's handles as the platform hands
// them to the advertising side, which presents over them: opaque, nothing
// reads through them, and they stay the same for the whole run.
struct UIWindow;
struct UIViewController;
UIWindow* applicationWindow();
UIViewController* applicationRootViewController();
