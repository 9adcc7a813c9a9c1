/*
 * Two text-entry dialogs run as polled processes: OnWork is called again and again and returns
 * true once the dialog is over. One drives a keyboard object held in a file-level pointer that a
 * single dialog may own at a time; the other drives the shell's entry through a small state
 * machine. Both take the typed UTF-8, decode it to UCS-2 and put it in m_Text, which keeps the
 * starting text when the player cancels.
 */
#include "Process/QP/ZoruzozOSKDialogProcess.h"

#include <vector>

#include "TOV_GUI/KeyboardViewController.h"
#include "base/utf8util.h"
#include "_linux/ViewControllers.h"

namespace {

// The one keyboard of the running dialog.
KeyboardViewController* s_Keyboard = nullptr;

// UTF-8 to UCS-2; what UCS-2 cannot hold (and bytes that are no UTF-8) is
// left out.
Qv::Ucs2 decode(const Qv::PureString& utf8)
{
    // Units are collected first and handed over in one call, because the number kept is known only
    // after the filtering below.
    std::vector<Qv::u16> units;
    const char* p = utf8.chars();
    const char* end = p ? p + utf8.length() : p;
    while (p && p < end) {
        const Qv::s32 code = Qv::Utf8Util::getAndAdvance(p, end);
        // A negative code, a surrogate half or anything above 0xFFFF is skipped: U+0041 is kept,
        // U+1F600 is dropped without a replacement.
        if (code >= 0 && code <= 0xFFFF && !(code >= 0xD800 && code <= 0xDFFF))
            units.push_back(Qv::u16(code));
    }
    Qv::Ucs2 text;
    text.set(units.data(), Qv::s32(units.size()));
    return text;
}

} // namespace

cZoruzozOSKDialogProcess* CreateOSKDialogProcess(const Qv::PureUcs2& text)
{
    return new cAppleOSKDialogProcess(text);
}

// --- our own keyboard

ciOSOSKDialogProcess::ciOSOSKDialogProcess(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int lines,
                                           int maxCharacters, bool cancelable)
    : cZoruzozOSKDialogProcess(defaultText)
{
    // m_OwnsKeyboard stays false on this path, so destroying the second dialog leaves the first
    // one's keyboard alone.
    if (s_Keyboard) {
        // One keyboard at a time: this dialog ends at once, cancelled.
        m_Active = false;
        m_Status = StatusCancelled;
        SetError(-1);
        return;
    }
    s_Keyboard = new KeyboardViewController();
    m_OwnsKeyboard = true;
    s_Keyboard->viewDidLoad();
    s_Keyboard->show(title, defaultText, lines, maxCharacters, cancelable);
}

ciOSOSKDialogProcess::~ciOSOSKDialogProcess()
{
    ReleaseKeyboard();
}

KeyboardViewController* ciOSOSKDialogProcess::GetKeyboard()
{
    return s_Keyboard;
}

// Reached from OnWork, OnCancel and the destructor; the flag makes the second and later calls do
// nothing, so the keyboard is deleted once.
void ciOSOSKDialogProcess::ReleaseKeyboard()
{
    if (!m_OwnsKeyboard)
        return;
    m_OwnsKeyboard = false;
    s_Keyboard->hide();
    delete s_Keyboard;
    s_Keyboard = nullptr;
}

bool ciOSOSKDialogProcess::OnWork(double)
{
    // A dialog that has ended reports it here, one call after the end was seen, or on the first
    // call when the constructor refused it.
    if (!m_Active) {
        if (m_Status == StatusCancelled && !HasError())
            SetError(-1);
        return true;
    }
    if (!s_Keyboard->isFinished())
        return false;
    m_Active = false;
    if (s_Keyboard->isCanceled()) {
        m_Status = StatusCancelled;
        SetError(-1);
    } else {
        m_Status = StatusEntered;
        // The result has to be read before ReleaseKeyboard below deletes the keyboard that holds
        // it.
        m_Text = decode(s_Keyboard->getResultString());
    }
    ReleaseKeyboard();
    // Ends on the next step.
    return false;
}

bool ciOSOSKDialogProcess::OnCancel(double)
{
    m_Active = false;
    m_Status = StatusCancelled;
    SetError(-1);
    ReleaseKeyboard();
    return true;
}

// --- the shell's text entry

cAppleOSKDialogProcess::cAppleOSKDialogProcess(const Qv::PureUcs2& text) : cZoruzozOSKDialogProcess(text) {}

cAppleOSKDialogProcess::~cAppleOSKDialogProcess()
{
    delete m_Controller;
}

bool cAppleOSKDialogProcess::OnWork(double)
{
    switch (m_State) {
    case 0: {
        m_Controller = new CustomKeyboardViewController();
        const Qv::Ucs2& text = m_Text;
        // One UCS-2 unit takes at most three bytes in UTF-8, so 10 units get a buffer of 31 bytes.
        std::vector<char> bytes(size_t(text.length()) * 3 + 1);
        const Qv::s32 length = Qv::Utf8Util::encode(text.units(), text.length(), bytes.data(), Qv::s32(bytes.size()));
        m_Controller->SetText(Qv::PureString(bytes.data(), length > 0 ? length : 0));
        m_Controller->Show();
        m_State = 1;
        return false;
    }
    case 1:
        // Nothing is read while the entry is up. Once it has closed, state 3 ends with the error
        // and state 2 ends with the new text, both on the next call.
        if (!m_Controller->IsShown()) {
            if (m_Controller->IsCancelled()) {
                m_State = 3;
            } else {
                m_Text = decode(m_Controller->GetText());
                m_State = 2;
            }
        }
        return false;
    case 2:
        return true;
    case 3:
        SetError(1);
        return true;
    default:
        return false;
    }
}

bool cAppleOSKDialogProcess::OnCancel(double)
{
    // Before the first OnWork there is no controller to hide.
    if (m_Controller)
        m_Controller->Hide();
    return true;
}
