// The desktop's platform pages, in place of the phone's view controllers: the
// root's rotation, the promotion and agreement pages, the text entries.
#include "_linux/ViewControllers.h"

#include <cstdlib>

#include <SDL_events.h>
#include <SDL_keyboard.h>

#include "base/format.h"
#include "base/log.h"

Qv::Log log_pages(Qv::log, Qv::PureString("pages"), Qv::LogNotice);

bool rotateEnabled = true;

namespace {

sPlatformPageServices s_services;

bool s_rotate = true;
Qv::String s_promotionPage;
// Not owned. At most one entry is active, and HideEntry, which the destructor also calls, clears
// the pointer before the entry goes away.
cTextEntry* s_activeEntry = nullptr;

// The top bar's height in points.
constexpr float kBarHeight = 64.0f;

// The length of the last UTF-8 character of the text (1 for a stray byte).
int lastCharacterLength(const Qv::PureString& text)
{
    int start = text.length() - 1;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, at most four bytes in all.
    // For the bytes 61 C3 A9, start goes from 2 to 1 and the length is 2. An empty text would give
    // 1, so the caller checks for that first.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.length() - start < 4)
        --start;
    return text.length() - start;
}

} // namespace

const sPlatformPageServices& sPlatformPageServices::Get()
{
    return s_services;
}

void sPlatformPageServices::Install(const sPlatformPageServices& services)
{
    s_services = services;
}

// --- the root

void RootViewController::setRotate(bool rotate)
{
    // Both flags must change together: shouldAutorotate answers from the first, while code outside
    // this file reads the second.
    s_rotate = rotate;
    rotateEnabled = rotate;
}

bool RootViewController::shouldAutorotate()
{
    return s_rotate;
}

// --- the promotion page

void ViewController::setPageAddress(const Qv::PureString& address)
{
    s_promotionPage = address;
}

Qv::String ViewController::getPageAddress()
{
    // Set by the program, else the setting ZORUZOZ_PROMOTION_URL.
    if (s_promotionPage.length() > 0)
        return s_promotionPage;
    // An unset variable gives null, which becomes the empty text that viewDidLoad takes as no
    // page.
    const char* setting = std::getenv("ZORUZOZ_PROMOTION_URL");
    return Qv::String(setting ? setting : "");
}

void ViewController::viewDidLoad()
{
    if (s_services.text)
        s_services.text(Qv::PureString("CONTINUE"), m_ExitTitle);
    const Qv::String page = getPageAddress();
    if (page.length() > 0) {
        if (s_services.openAddress)
            s_services.openAddress(page);
    } else {
        log_pages.log_(Qv::LogNotice, "no promotion page address is set; the promotion page is not opened");
    }
}

void ViewController::exit()
{
    // Switches rotations on whatever the setting was before the page opened.
    RootViewController::setRotate(true);
    m_Shown = false;
}

void ViewController::present()
{
    // True only while viewDidLoad runs: exit clears it again, so IsShown is already false when
    // present returns.
    m_Shown = true;
    viewDidLoad();
    exit();
}

// --- the agreement

namespace {

float drawableWidth()
{
    int width = 0, height = 0;
    if (s_services.drawableSize)
        s_services.drawableSize(width, height);
    return float(width);
}

float drawableHeight()
{
    int width = 0, height = 0;
    if (s_services.drawableSize)
        s_services.drawableSize(width, height);
    return float(height);
}

} // namespace

EULAViewController::EULAViewController(int guiOrientation)
    : EULAViewController(drawableWidth(), drawableHeight(), guiOrientation)
{
}

EULAViewController::EULAViewController(float screenWidth, float screenHeight, int guiOrientation)
{
    // Sorting the sides makes the rectangles independent of how the screen is turned: 1920 x 1080
    // and 1080 x 1920 both give a portrait of 1080 x 1920 and a landscape of 1920 x 1080.
    const float smaller = screenWidth < screenHeight ? screenWidth : screenHeight;
    const float larger = screenWidth < screenHeight ? screenHeight : screenWidth;
    m_RectPortrait = {0.0f, 0.0f, smaller, larger};
    m_RectLandscape = {0.0f, 0.0f, larger, smaller};
    layOut(guiOrientation == 0 || guiOrientation == 2 ? m_RectLandscape : m_RectPortrait);
}

void EULAViewController::layOut(const sViewRect& rect)
{
    // The bar's height moves the top down and comes off the height, so the bottom edge stays put:
    // a 1080 x 1920 rectangle gives a frame at y 64 with height 1856.
    m_PageFrame = {rect.x, rect.y + kBarHeight, rect.width, rect.height - kBarHeight};
}

void EULAViewController::willRotateToInterfaceOrientation(int orientation)
{
    // These are interface orientations, numbered differently from the constructor's GUI
    // orientations: 2 is portrait here but landscape there.
    layOut(orientation == 1 || orientation == 2 ? m_RectPortrait : m_RectLandscape);
}

Qv::String EULAViewController::pagePath()
{
    Qv::String path;
    // No separator is added, so the folder from the service must end in '/'.
    path.format("%neula/eula.htm", s_services.gameDataPath ? s_services.gameDataPath() : Qv::String());
    return path;
}

void EULAViewController::Show()
{
    m_Shown = true;
    // A missing service and a refused file are handled alike: a warning is logged and the
    // agreement still finishes below, so a caller waiting on IsFinished goes on.
    if (!s_services.openLocalFile || !s_services.openLocalFile(pagePath()))
        log_pages.log_(Qv::LogWarning, "the agreement page %n could not be opened", pagePath());
    buttonPressed();
}

void EULAViewController::buttonPressed()
{
    m_Finished = true;
    Hide();
}

// --- text entry

cTextEntry::~cTextEntry()
{
    // Without this, s_activeEntry would keep pointing at a destroyed entry and offerTextInput
    // would call into it.
    HideEntry();
}

void cTextEntry::ShowEntry()
{
    // The earlier entry is hidden without OnConfirm or OnCancel. This comes before
    // SDL_StartTextInput because HideEntry stops text input, which would otherwise switch it off
    // for the new entry.
    if (s_activeEntry && s_activeEntry != this)
        s_activeEntry->HideEntry();
    s_activeEntry = this;
    m_Shown = true;
    m_Typed.clear();
    SDL_StartTextInput();
}

void cTextEntry::HideEntry()
{
    m_Shown = false;
    // An entry that is not the active one must not stop the text input of the one that is; this
    // also makes a repeated hide harmless.
    if (s_activeEntry != this)
        return;
    s_activeEntry = nullptr;
    SDL_StopTextInput();
}

bool cTextEntry::take(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT) {
        OnTextInput(Qv::PureString(event.text.text));
        return true;
    }
    // Releases are taken as well, so the game doesn't see the release of a key whose press went to
    // the entry.
    if (event.type == SDL_KEYUP)
        return true;
    if (event.type != SDL_KEYDOWN)
        return false;
    switch (event.key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        OnConfirm();
        return true;
    case SDLK_ESCAPE:
        OnCancel();
        return true;
    case SDLK_BACKSPACE:
        OnDeleteBackward();
        return true;
    default:
        // Typing keys arrive as text; no other key reaches the game meanwhile.
        return true;
    }
}

void cTextEntry::OnTextInput(const Qv::PureString& text)
{
    // A piece that doesn't fit is dropped whole, never cut, so no UTF-8 character is split: with
    // 1023 bytes typed, a two-byte character is refused but a one-byte one still fits.
    if (m_Typed.length() + text.length() <= kMaxTextBytes)
        m_Typed += text;
}

void cTextEntry::OnDeleteBackward()
{
    if (m_Typed.length() > 0)
        m_Typed = Qv::String(m_Typed.sub(0, m_Typed.length() - lastCharacterLength(m_Typed)));
}

cTextEntry* cTextEntry::GetShownEntry()
{
    return s_activeEntry;
}

bool offerTextInput(const SDL_Event& event)
{
    return s_activeEntry && s_activeEntry->take(event);
}

CustomKeyboardViewController::~CustomKeyboardViewController() = default;

void CustomKeyboardViewController::Show()
{
    m_Cancelled = false;
    ShowEntry();
}

void CustomKeyboardViewController::buttonPressed()
{
    m_Cancelled = false;
    // Kept apart from m_Typed, which the next ShowEntry clears; a cancel leaves the label of the
    // previous post in place.
    m_Label = m_Typed;
    Hide();
}

void CustomKeyboardViewController::buttonCancelPressed()
{
    m_Cancelled = true;
    Hide();
}

ciOSTextInputViewController::~ciOSTextInputViewController() = default;

void ciOSTextInputViewController::Show(const Qv::PureString& title, const Qv::PureString& message,
                                       const Qv::PureString& placeholder)
{
    m_Title = title;
    m_Message = message;
    m_Placeholder = placeholder;
    ShowEntry();
}

void ciOSTextInputViewController::alertViewClickedButtonAtIndex(int index)
{
    // Set for either button; mCanceled tells them apart. A cancel leaves mText untouched, so the
    // typed text reaches GetText only through "Ok".
    mFinished = true;
    if (index == 1)
        mText = m_Typed;
    else
        mCanceled = true;
    HideEntry();
}

// The handles stand for the program's one window and its root controller.
struct UIWindow {
    int unused = 0;
};
struct UIViewController {
    int unused = 0;
};

UIWindow* applicationWindow()
{
    static UIWindow window;
    return &window;
}

UIViewController* applicationRootViewController()
{
    static UIViewController root;
    return &root;
}
