#pragma once
// The program's own advertisement: a full-screen video, then a page with
// three buttons. The page's left button plays the video again (and shows a
// new page after it), the right one closes everything and tells the
// provider; the download button closes the page as the right one does.
//
// The process works through three controllers: the black container over the
// game, the video player and the page. On the desktop there is no movie
// player or embedded browser: the video ends at once as failed, and the page
// opens in the desktop's browser and counts as closed by its right button.
// Tests give their own controllers.
//
// The video and page addresses are settings (https only): by the program
// (SetVideoAddress, SetPageAddress), else ZORUZOZ_AD_VIDEO_URL and
// ZORUZOZ_AD_PAGE_URL; none set, no page opens. Main thread only.
#include "Process/PlatformLib/Process.h"
#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvstring.h"

// The black container over the game that the video and the page show over.
class AdViewController {
public:
    virtual ~AdViewController() = default;
    virtual void Present() = 0;
    virtual void Dismiss() = 0;
};

// Plays a video from an address over the container.
class TOVVideoPlayer {
public:
    // Why playback ended: it ended, it failed, the player left it.
    static constexpr int ReasonEnded = 0;
    static constexpr int ReasonError = 1;
    static constexpr int ReasonUserExited = 2;

    virtual ~TOVVideoPlayer() = default;
    // Starts the video; not finished until playback has ended.
    virtual void PlayVideo(const Qv::PureString& address, AdViewController* container) = 0;
    bool IsFinished() const { return m_Finished; }
    // The player's report that playback ended (the reasons above; others
    // are no end).
    void VideoPlaybackDidFinish(int reason);

protected:
    bool m_Finished = false;
};

// The page with its three buttons, which the page's script reports through
// "ios:" navigations.
class WebViewController {
public:
    static constexpr int CloseRight = 0;
    static constexpr int CloseLeft = 1;
    static constexpr int CloseDownload = 2;

    explicit WebViewController(const Qv::PureString& address);
    virtual ~WebViewController() = default;

    virtual void Show(AdViewController* over) = 0;
    virtual void Hide() = 0;
    // The page is still up.
    virtual bool IsShown() const = 0;
    bool IsFinished() const { return mFinished; }
    int GetCloseCode() const { return mCloseCode; }
    const Qv::String& GetAddress() const { return m_Address; }

    // The page's own close button.
    void buttonPressed();
    // A navigation of the page. An "ios:" address asks the page which
    // button was pressed (only while the page shown is on the origin of the
    // advertisement's page; elsewhere the page's script is not asked) and is
    // never loaded; http and https addresses load; every other is refused.
    bool shouldStartLoadWithRequest(const Qv::PureString& address);
    // Asks the page for its left, right and download buttons, in this order,
    // and clears each; a pressed one closes the page with its code (the last
    // pressed one's code stays).
    void webToNativeCall();

protected:
    // Runs a call of the page's script and answers its text.
    virtual Qv::String EvaluateScript(const Qv::PureString& script) = 0;
    // The address of the page now shown.
    virtual Qv::String CurrentPageAddress() const { return m_Address; }

    Qv::String m_Address;
    bool mFinished = false;
    int mCloseCode = CloseRight;
};

// Makes the controllers of one advertisement.
class cWebViewControllers {
public:
    virtual ~cWebViewControllers() = default;
    virtual AdViewController* CreateContainer() = 0;
    virtual TOVVideoPlayer* CreateVideoPlayer() = 0;
    virtual WebViewController* CreatePage(const Qv::PureString& address) = 0;
};

class ciOSWebViewProcess : public PlatformLib::Process {
public:
    using ClosedHandler = Qv::Delegate<void()>;
    enum eStep { StepStartVideo = 0, StepVideo = 1, StepOpenPage = 2, StepPage = 3, StepClose = 4 };

    // Presents the container at once; the handler is called once everything
    // has closed.
    explicit ciOSWebViewProcess(ClosedHandler closed);
    ~ciOSWebViewProcess() override;

    bool OnWork(double dt) override;

    int GetStep() const { return m_State; }
    TOVVideoPlayer* GetVideoPlayer() const { return m_VideoPlayer; }
    WebViewController* GetPage() const { return m_WebPage; }

    // The controllers new advertisements use (null: the desktop's).
    static void SetControllers(cWebViewControllers* controllers);
    // The addresses; one that is not https is no address (one log line).
    static void SetVideoAddress(const Qv::PureString& address);
    static void SetPageAddress(const Qv::PureString& address);
    static Qv::String GetVideoAddress();
    static Qv::String GetPageAddress();

private:
    int m_State = StepStartVideo;
    AdViewController* m_Container = nullptr;
    TOVVideoPlayer* m_VideoPlayer = nullptr;
    WebViewController* m_WebPage = nullptr;
    ClosedHandler m_Closed;
};

// The desktop's controllers: the video fails at once; the page opens in the
// desktop's browser and is closed by its right button at once.
class cDesktopWebViewControllers : public cWebViewControllers {
public:
    AdViewController* CreateContainer() override;
    TOVVideoPlayer* CreateVideoPlayer() override;
    WebViewController* CreatePage(const Qv::PureString& address) override;
};
