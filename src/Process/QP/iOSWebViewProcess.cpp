/*
 * Plays an advertisement as a polled state machine: video, then page, then either the video again
 * or the close. The process makes its container, player and page through a replaceable factory and
 * learns of their progress only by asking them on each OnWork. The page reports its buttons
 * through navigations, which are checked against the origin of its own address before its script
 * is asked. The addresses are looked up each time a video or page starts.
 */
#include "Process/QP/iOSWebViewProcess.h"

#include <cstdlib>

#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"
#include "shell_utils.h"

namespace {

// Not owned: nothing here deletes it, so it must outlive its use.
cWebViewControllers* s_Controllers = nullptr;
Qv::String s_VideoAddress;
Qv::String s_PageAddress;

// Whether the address begins with the prefix, in any case.
bool startsWith(const Qv::PureString& address, const char* prefix)
{
    const Qv::PureString start(prefix);
    return address.length() >= start.length() && address.sub(0, start.length()).equalsIgnoreCase(start);
}

// "scheme://host[:port]" of an address; empty when it has none.
Qv::String origin(const Qv::PureString& address)
{
    Qv::s32 i = 0;
    while (i < address.length() && address[i] != ':')
        ++i;
    if (i + 2 >= address.length() || address[i + 1] != '/' || address[i + 2] != '/')
        return Qv::String();
    Qv::s32 end = i + 3;
    while (end < address.length() && address[end] != '/' && address[end] != '?' && address[end] != '#')
        ++end;
    return Qv::String(address.sub(0, end));
}

// A setting: the program's value, else the environment's; only https.
Qv::String httpsSetting(const Qv::String& value, const char* name)
{
    Qv::String address = value;
    // The environment is asked only when the program set nothing; a program value that is not
    // https is refused below without falling back to it.
    if (address.length() == 0) {
        const char* setting = std::getenv(name);
        address = Qv::String(setting ? setting : "");
    }
    if (address.length() > 0 && !startsWith(address, "https://")) {
        log_shell.log_(Qv::LogWarning, "%n: only https addresses are taken; the advertisement has no such address",
                       Qv::PureString(name));
        return Qv::String();
    }
    return address;
}

// --- the desktop's controllers

class cDesktopAdViewController : public AdViewController {
public:
    void Present() override {}
    void Dismiss() override {}
};

// No movie player: the video ends at once, failed.
class cDesktopVideoPlayer : public TOVVideoPlayer {
public:
    void PlayVideo(const Qv::PureString&, AdViewController*) override
    {
        // The end is reported inside this call, so the process moves on to the page at its next
        // step.
        m_Finished = false;
        VideoPlaybackDidFinish(ReasonError);
    }
};

// No embedded browser: the page opens in the desktop's browser and counts
// as closed by its right button, so the provider hears once.
class cDesktopWebViewController : public WebViewController {
public:
    using WebViewController::WebViewController;
    void Show(AdViewController*) override
    {
        if (m_Address.length() > 0)
            openLink(m_Address);
        else
            log_shell.log_(Qv::LogNotice, "no advertisement page address is set; the page is not opened");
        // Finished and not shown are both set before Show returns, which is the pair the process
        // waits for in StepPage.
        mFinished = true;
        mCloseCode = CloseRight;
        Hide();
    }
    void Hide() override { m_Shown = false; }
    bool IsShown() const override { return m_Shown; }

protected:
    // There is no page script to ask.
    Qv::String EvaluateScript(const Qv::PureString&) override { return Qv::String(); }

private:
    bool m_Shown = false;
};

} // namespace

// --- the controllers' shared parts

void TOVVideoPlayer::VideoPlaybackDidFinish(int reason)
{
    // A reason outside 0 to 2 changes nothing, so the process goes on waiting in StepVideo.
    if (reason >= ReasonEnded && reason <= ReasonUserExited)
        m_Finished = true;
}

WebViewController::WebViewController(const Qv::PureString& address) : m_Address(address) {}

// Leaves the close code as it is, so a page that reported no button closes with the starting
// value, CloseRight.
void WebViewController::buttonPressed()
{
    mFinished = true;
    Hide();
}

bool WebViewController::shouldStartLoadWithRequest(const Qv::PureString& address)
{
    if (startsWith(address, "ios:")) {
        const Qv::String shown = CurrentPageAddress();
        const Qv::String own = origin(m_Address);
        // The length check matters: without it, two addresses that have no origin would compare as
        // equal and the call would be let through.
        if (own.length() > 0 && origin(shown).equalsIgnoreCase(own))
            webToNativeCall();
        else
            log_shell.log_(Qv::LogWarning, "a page off the advertisement's own site called the program; ignored");
        return false;
    }
    return startsWith(address, "https:") || startsWith(address, "http:");
}

void WebViewController::webToNativeCall()
{
    struct sButton {
        const char* name;
        const char* label;
        int code;
    };
    static const sButton buttons[] = {
        {"leftButton", "LEFT", CloseLeft},
        {"rightButton", "RIGHT", CloseRight},
        {"dlButton", "DL", CloseDownload},
    };
    // The loop does not stop at a pressed button, so each state is also reset. With left and
    // download both at "1" the code becomes 1, then 2, and the page closes as a download.
    for (const sButton& button : buttons) {
        Qv::String ask, reset;
        ask.format("getButtonState( \"%n\" )", Qv::PureString(button.name));
        reset.format("resetButtonState( \"%n\" )", Qv::PureString(button.name));
        // Read before the reset below, which would clear the answer.
        const Qv::String state = EvaluateScript(ask);
        log_shell.log_(Qv::LogDebug, "%n: %n", Qv::PureString(button.label), state);
        EvaluateScript(reset);
        // Only the first character counts; an empty answer, as the desktop page gives, means not
        // pressed.
        if (state.length() > 0 && state[0] == '1') {
            mFinished = true;
            mCloseCode = button.code;
            Hide();
        }
    }
}

AdViewController* cDesktopWebViewControllers::CreateContainer()
{
    return new cDesktopAdViewController();
}

TOVVideoPlayer* cDesktopWebViewControllers::CreateVideoPlayer()
{
    return new cDesktopVideoPlayer();
}

WebViewController* cDesktopWebViewControllers::CreatePage(const Qv::PureString& address)
{
    return new cDesktopWebViewController(address);
}

// --- the process

namespace {

// Chosen anew at each call, so a factory set while an advertisement runs supplies its next player
// or page.
cWebViewControllers& controllers()
{
    static cDesktopWebViewControllers desktop;
    return s_Controllers ? *s_Controllers : desktop;
}

} // namespace

void ciOSWebViewProcess::SetControllers(cWebViewControllers* controllers)
{
    s_Controllers = controllers;
}

void ciOSWebViewProcess::SetVideoAddress(const Qv::PureString& address)
{
    s_VideoAddress = address;
}

void ciOSWebViewProcess::SetPageAddress(const Qv::PureString& address)
{
    s_PageAddress = address;
}

Qv::String ciOSWebViewProcess::GetVideoAddress()
{
    return httpsSetting(s_VideoAddress, "ZORUZOZ_AD_VIDEO_URL");
}

Qv::String ciOSWebViewProcess::GetPageAddress()
{
    return httpsSetting(s_PageAddress, "ZORUZOZ_AD_PAGE_URL");
}

ciOSWebViewProcess::ciOSWebViewProcess(ClosedHandler closed)
    : PlatformLib::Process(Qv::PureString("ciOSWebViewProcess"), true), m_Closed(closed)
{
    // Made here rather than in the first step, because the player and the page are both given this
    // container when they start.
    m_Container = controllers().CreateContainer();
    m_Container->Present();
}

ciOSWebViewProcess::~ciOSWebViewProcess()
{
    // The container goes last, since the page and the player were handed a pointer to it.
    delete m_WebPage;
    delete m_VideoPlayer;
    delete m_Container;
}

bool ciOSWebViewProcess::OnWork(double)
{
    // With the desktop's controllers this takes five calls: start the video, see it finished, open
    // the page, see it closed, then dismiss the container and return true.
    switch (m_State) {
    case StepStartVideo:
        m_State = StepVideo;
        // Null the first time; on a replay this drops the player that has already finished, so the
        // wait starts with a new one.
        delete m_VideoPlayer;
        m_VideoPlayer = controllers().CreateVideoPlayer();
        m_VideoPlayer->PlayVideo(GetVideoAddress(), m_Container);
        return false;
    case StepVideo:
        // The reason for the end is not looked at: a failed video leads to the page just as a
        // completed one does.
        if (m_VideoPlayer->IsFinished())
            m_State = StepOpenPage;
        return false;
    case StepOpenPage:
        // A replay comes back here with the earlier page still held; its finished flag and close
        // code go with it.
        delete m_WebPage;
        m_WebPage = controllers().CreatePage(GetPageAddress());
        m_WebPage->Show(m_Container);
        m_State = StepPage;
        return false;
    case StepPage:
        if (!m_WebPage->IsShown() && m_WebPage->IsFinished()) {
            // The left button plays the video again; the right and the
            // download buttons end it.
            if (m_WebPage->GetCloseCode() == WebViewController::CloseLeft)
                m_State = StepStartVideo;
            else
                m_State = StepClose;
        }
        return false;
    case StepClose:
        m_Container->Dismiss();
        // The handler is optional and runs after the container is dismissed; destroying the
        // process earlier does not call it.
        if (m_Closed)
            m_Closed();
        return true;
    default:
        return false;
    }
}
