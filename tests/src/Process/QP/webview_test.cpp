// The advertisement over fake controllers: the page's left button loops
// through video and page, the right one ends and tells the provider once,
// the download one ends too; a failed video still opens the page; the page
// bridge asks the page's script only on the advertisement's own site; the
// desktop's controllers end the video as failed and open the page in the
// browser; addresses that are not https are no addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Process/QP/iOSWebViewProcess.h"
#include "platform_glue.h"
#include "src/shell/recordinglauncher.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "src/TOV_GUI/tovguitext.h"

namespace {

using State = PlatformLib::eProcessState;

using tovguitest::text;

// The log is a function-local static shared by the fakes, so entries from different objects land
// in one sequence and a test can compare their order. It outlives the single test, which is why
// the fixture's SetUp clears it.
std::vector<std::string>& WebViewTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

class cFakeContainer : public AdViewController {
public:
    void Present() override { WebViewTrace().push_back("present container"); }
    void Dismiss() override { WebViewTrace().push_back("dismiss container"); }
};

class cFakeVideo : public TOVVideoPlayer {
public:
    void PlayVideo(const Qv::PureString& address, AdViewController* container) override
    {
        m_Finished = false;
        WebViewTrace().push_back("play " + text(address) + (container ? "" : " (no container)"));
    }
};

// A page whose script state the test sets: the buttons pressed, "1" each.
class cFakePage : public WebViewController {
public:
    explicit cFakePage(const Qv::PureString& address) : WebViewController(address) {}
    void Show(AdViewController*) override
    {
        m_Shown = true;
        WebViewTrace().push_back("show page " + text(m_Address));
    }
    // Hiding leaves no trace entry, so the expected traces list only the shows; the tests check
    // hiding through IsShown().
    void Hide() override { m_Shown = false; }
    bool IsShown() const override { return m_Shown; }

    // Button name to the answer the script gives. A name that is absent reads as "0", so an empty
    // map means nothing is pressed.
    std::map<std::string, std::string> m_Buttons;
    std::vector<std::string> m_Scripts;
    // Where the page has navigated to. While it is empty, the page counts as still being on the
    // address it was created with.
    std::string m_Current;

protected:
    // Stands in for the page's script by parsing the call text. The button name is what lies
    // between the first and last quote: in getButtonState( "leftButton" ) these are at 16 and 27,
    // so ten characters from 17 give leftButton. The call is recorded before it is answered, so
    // m_Scripts also holds the questions about unpressed buttons.
    Qv::String EvaluateScript(const Qv::PureString& script) override
    {
        const std::string call = text(script);
        m_Scripts.push_back(call);
        const size_t open = call.find('"');
        const std::string button = call.substr(open + 1, call.rfind('"') - open - 1);
        // rfind with position 0 is a prefix test. A reset erases the entry, so the next question
        // about that button gets "0" and one press is reported once.
        if (call.rfind("resetButtonState", 0) == 0) {
            m_Buttons.erase(button);
            return Qv::String();
        }
        auto found = m_Buttons.find(button);
        return Qv::String(found == m_Buttons.end() ? "0" : found->second.c_str());
    }
    Qv::String CurrentPageAddress() const override
    {
        return m_Current.empty() ? m_Address : Qv::String(m_Current.c_str());
    }

private:
    bool m_Shown = false;
};

// Hands out fakes and never deletes them. The two pointers remember only the newest video and
// page, so a test has to step enough frames for the process to create them before it uses them.
class cFakeControllers : public cWebViewControllers {
public:
    AdViewController* CreateContainer() override { return new cFakeContainer(); }
    TOVVideoPlayer* CreateVideoPlayer() override
    {
        m_Video = new cFakeVideo();
        return m_Video;
    }
    WebViewController* CreatePage(const Qv::PureString& address) override
    {
        m_Page = new cFakePage(address);
        return m_Page;
    }
    cFakeVideo* m_Video = nullptr;
    cFakePage* m_Page = nullptr;
};

class WebView : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        // The controllers and both addresses are static settings of the process class, so they
        // must be in place before a test constructs a process and have to be undone in TearDown.
        ciOSWebViewProcess::SetControllers(&m_Controllers);
        ciOSWebViewProcess::SetVideoAddress(Qv::PureString("https://ads.example/video.mp4"));
        ciOSWebViewProcess::SetPageAddress(Qv::PureString("https://ads.example/page.html"));
        WebViewTrace().clear();
    }
    void TearDown() override
    {
        // Whatever a test left running gets two long steps while the clock and the controllers are
        // still installed. The controllers pointer is cleared afterwards because m_Controllers is
        // a member of the fixture and dies with it.
        process_test_clock::Step(1.0);
        process_test_clock::Step(1.0);
        process_test_clock::Remove();
        ciOSWebViewProcess::SetControllers(nullptr);
        ciOSWebViewProcess::SetVideoAddress(Qv::PureString());
        ciOSWebViewProcess::SetPageAddress(Qv::PureString());
    }
    void Frame() { process_test_clock::Step(1.0 / 60.0); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The page's script reports a button, then the page navigates to "ios:".
    bool PressOnPage(const char* button)
    {
        // The state has to be set before the request, because the page asks its script during
        // shouldStartLoadWithRequest. The return value is the page's answer on whether to load the
        // address, which is false for "ios:" calls.
        m_Controllers.m_Page->m_Buttons[button] = "1";
        return m_Controllers.m_Page->shouldStartLoadWithRequest(Qv::PureString("ios:pressed"));
    }
public:
    // Public because the tests are derived classes, and C++ does not let them form
    // &WebView::OnClosed from a protected member.
    void OnClosed() { ++m_Closed; }

protected:
    cFakeControllers m_Controllers;
    int m_Closed = 0;
};

TEST_F(WebView, TheLeftButtonLoopsAndTheRightOneEndsAndTellsTheProviderOnce)
{
    // The pointer keeps the process readable after it has ended, which the check for
    // State::Finished further down relies on.
    PlatformLib::PPtr<ciOSWebViewProcess> process =
        new ciOSWebViewProcess(ciOSWebViewProcess::ClosedHandler::create<WebView, &WebView::OnClosed>(this));
    // The container is presented by the constructor, before any frame has run.
    EXPECT_EQ(WebViewTrace(), std::vector<std::string>{"present container"});
    Frames(3);
    EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepVideo);
    // The video ended as failed: the page opens all the same.
    m_Controllers.m_Video->VideoPlaybackDidFinish(TOVVideoPlayer::ReasonError);
    Frames(2);
    EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepPage);
    ASSERT_NE(m_Controllers.m_Page, nullptr);
    EXPECT_TRUE(m_Controllers.m_Page->IsShown());

    // An "ios:" call with nothing pressed changes nothing.
    EXPECT_FALSE(m_Controllers.m_Page->shouldStartLoadWithRequest(Qv::PureString("ios:x")));
    // Every button is asked and then reset, even when the answer was "0". The order left, right,
    // download matters, since it decides which code wins when several are pressed.
    EXPECT_EQ(m_Controllers.m_Page->m_Scripts,
              (std::vector<std::string>{"getButtonState( \"leftButton\" )", "resetButtonState( \"leftButton\" )",
                                        "getButtonState( \"rightButton\" )", "resetButtonState( \"rightButton\" )",
                                        "getButtonState( \"dlButton\" )", "resetButtonState( \"dlButton\" )"}));
    Frames(3);
    EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepPage);

    // Left: the video again, then a new page.
    EXPECT_FALSE(PressOnPage("leftButton"));
    // The page takes its close code during the request itself; the process acts on it only in the
    // following frames.
    EXPECT_TRUE(m_Controllers.m_Page->IsFinished());
    EXPECT_EQ(m_Controllers.m_Page->GetCloseCode(), WebViewController::CloseLeft);
    Frames(2);
    EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepVideo);
    m_Controllers.m_Video->VideoPlaybackDidFinish(TOVVideoPlayer::ReasonEnded);
    Frames(2);
    EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepPage);
    EXPECT_EQ(m_Closed, 0);

    // Right: everything closes and the provider hears once.
    EXPECT_FALSE(PressOnPage("rightButton"));
    Frames(3);
    EXPECT_EQ(process->GetState(), State::Finished);
    EXPECT_EQ(m_Closed, 1);
    // Two rounds of video and page share one container, presented once at the start and dismissed
    // once at the end.
    EXPECT_EQ(WebViewTrace(), (std::vector<std::string>{"present container",
                                                        "play https://ads.example/video.mp4",
                                                        "show page https://ads.example/page.html",
                                                        "play https://ads.example/video.mp4",
                                                        "show page https://ads.example/page.html",
                                                        "dismiss container"}));
    // Further frames after the end show that the handler is not called again.
    Frames(3);
    EXPECT_EQ(m_Closed, 1);
}

TEST_F(WebView, ThePageClosesByItsCodes)
{
    struct Case {
        const char* name;
        std::vector<const char*> pressed;
        int code;
        bool ends;
    };
    // The buttons are asked in the order left, right, download, and a later pressed one replaces
    // the code. With left and download pressed the code is first CloseLeft, then CloseDownload, so
    // the process ends. The order inside a pressed list has no effect, which the reversed left and
    // right case shows.
    const std::vector<Case> cases = {
        {"the right button ends", {"rightButton"}, WebViewController::CloseRight, true},
        {"the download button ends like the right one", {"dlButton"}, WebViewController::CloseDownload, true},
        {"left and download together: the last asked wins", {"leftButton", "dlButton"}, WebViewController::CloseDownload,
         true},
        {"left and right together: right", {"rightButton", "leftButton"}, WebViewController::CloseRight, true},
        {"left alone loops", {"leftButton"}, WebViewController::CloseLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the count has to start again for each of them.
        m_Closed = 0;
        PlatformLib::PPtr<ciOSWebViewProcess> process =
            new ciOSWebViewProcess(ciOSWebViewProcess::ClosedHandler::create<WebView, &WebView::OnClosed>(this));
        Frames(2);
        m_Controllers.m_Video->VideoPlaybackDidFinish(TOVVideoPlayer::ReasonUserExited);
        Frames(2);
        // The buttons are set directly instead of through PressOnPage, which would send a request
        // after each one; here a single request must find them all pressed.
        for (const char* button : c.pressed)
            m_Controllers.m_Page->m_Buttons[button] = "1";
        EXPECT_FALSE(m_Controllers.m_Page->shouldStartLoadWithRequest(Qv::PureString("ios:go")));
        EXPECT_EQ(m_Controllers.m_Page->GetCloseCode(), c.code);
        // All pressed buttons are reset, including those whose code was overridden.
        EXPECT_TRUE(m_Controllers.m_Page->m_Buttons.empty());
        Frames(3);
        EXPECT_EQ(process->IsEnded(), c.ends);
        EXPECT_EQ(m_Closed, c.ends ? 1 : 0);
        if (!c.ends) {
            EXPECT_EQ(process->GetStep(), ciOSWebViewProcess::StepVideo);
            // The looping case is still running at this point, so it is cancelled and stepped
            // instead of being left to play on past its case.
            process->Cancel();
            Frames(2);
        }
    }
}

TEST_F(WebView, OnlyRealEndsOfPlaybackFinishTheVideo)
{
    cFakeVideo video;
    // 3 and -1 are not reasons that end playback, so the video must stay unfinished until a real
    // one arrives.
    video.VideoPlaybackDidFinish(3);
    video.VideoPlaybackDidFinish(-1);
    EXPECT_FALSE(video.IsFinished());
    video.VideoPlaybackDidFinish(TOVVideoPlayer::ReasonUserExited);
    EXPECT_TRUE(video.IsFinished());
}

TEST_F(WebView, TheBridgeAnswersOnlyOnTheAdvertisementsOwnSite)
{
    cFakePage page(Qv::PureString("https://ads.example/page.html"));
    page.Show(nullptr);
    page.m_Buttons["rightButton"] = "1";
    // A page elsewhere (a link or a redirect) is not asked.
    page.m_Current = "https://elsewhere.example/ads.example/page.html";
    EXPECT_FALSE(page.shouldStartLoadWithRequest(Qv::PureString("ios:close")));
    EXPECT_TRUE(page.m_Scripts.empty());
    EXPECT_FALSE(page.IsFinished());
    // Scheme and host are compared without regard to case, and the path may differ from the one
    // the page was created with. The "IOS:" call is likewise accepted in capitals.
    page.m_Current = "HTTPS://ADS.example/other.html";
    EXPECT_FALSE(page.shouldStartLoadWithRequest(Qv::PureString("IOS:close")));
    EXPECT_TRUE(page.IsFinished());
    EXPECT_FALSE(page.IsShown());
    // Loads: http and https only.
    EXPECT_TRUE(page.shouldStartLoadWithRequest(Qv::PureString("https://ads.example/next")));
    EXPECT_TRUE(page.shouldStartLoadWithRequest(Qv::PureString("http://ads.example/next")));
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(page.shouldStartLoadWithRequest(Qv::PureString(refused)));
    }
    // The page's own close button.
    cFakePage other(Qv::PureString("https://ads.example/page.html"));
    other.Show(nullptr);
    // The close button needs no script answer and gives the same code as the page's right button.
    other.buttonPressed();
    EXPECT_TRUE(other.IsFinished());
    EXPECT_FALSE(other.IsShown());
    EXPECT_EQ(other.GetCloseCode(), WebViewController::CloseRight);
}

TEST_F(WebView, AddressesAreHttpsSettings)
{
    // SetUp has set both addresses, and a set address goes before the environment, so they are
    // cleared for the environment to be read.
    ciOSWebViewProcess::SetVideoAddress(Qv::PureString());
    ciOSWebViewProcess::SetPageAddress(Qv::PureString());
    ::unsetenv("ZORUZOZ_AD_VIDEO_URL");
    ::unsetenv("ZORUZOZ_AD_PAGE_URL");
    EXPECT_EQ(text(ciOSWebViewProcess::GetVideoAddress()), "");
    EXPECT_EQ(text(ciOSWebViewProcess::GetPageAddress()), "");
    ::setenv("ZORUZOZ_AD_PAGE_URL", "https://ads.example/from-setting", 1);
    ::setenv("ZORUZOZ_AD_VIDEO_URL", "http://ads.example/plain.mp4", 1);
    // The environment is read at the time of the call: the same getter gave nothing before setenv.
    EXPECT_EQ(text(ciOSWebViewProcess::GetPageAddress()), "https://ads.example/from-setting");
    EXPECT_EQ(text(ciOSWebViewProcess::GetVideoAddress()), "");
    // A set address that is refused does not fall back to the environment, which still holds a
    // valid https page here; the result is empty.
    ciOSWebViewProcess::SetPageAddress(Qv::PureString("javascript:alert(1)"));
    EXPECT_EQ(text(ciOSWebViewProcess::GetPageAddress()), "");
    ciOSWebViewProcess::SetPageAddress(Qv::PureString("https://ads.example/set"));
    EXPECT_EQ(text(ciOSWebViewProcess::GetPageAddress()), "https://ads.example/set");
    ::unsetenv("ZORUZOZ_AD_VIDEO_URL");
    ::unsetenv("ZORUZOZ_AD_PAGE_URL");
}

class DesktopWebView : public WebView {
protected:
    void SetUp() override
    {
        WebView::SetUp();
        // This must follow the base SetUp, which installs the fakes. Without set controllers the
        // process uses the desktop's own, and the launcher set below receives the addresses they
        // open.
        ciOSWebViewProcess::SetControllers(nullptr);
        ASSERT_TRUE(m_Launcher.written());
        setUrlLauncher(Qv::PureString(m_Launcher.path().c_str()));
    }
    void TearDown() override
    {
        setUrlLauncher(Qv::PureString());
        WebView::TearDown();
    }
    // Declared before m_Launcher, whose initialiser uses its path; members are built in
    // declaration order and destroyed in reverse.
    zztest::TempDir m_Dir;
    zztest::RecordingLauncher m_Launcher{m_Dir.path(), "launcher"};
};

// Counts the web view's closed reports, as the advertisement provider hears
// them.
struct cClosedCounter {
    void OnClosed() { ++m_Count; }
    int GetFinishedCount() const { return m_Count; }
    int m_Count = 0;
};

TEST_F(DesktopWebView, TheVideoFailsAndThePageOpensInTheBrowser)
{
    cClosedCounter provider;
    // The test keeps no pointer to the process and watches it only through the counter, which must
    // outlive it because the handler holds its address.
    new ciOSWebViewProcess(ciOSWebViewProcess::ClosedHandler::create<cClosedCounter, &cClosedCounter::OnClosed>(&provider));
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_EQ(provider.GetFinishedCount(), 1);
    // The launcher records one line per opened address, so the exact match also shows that the
    // page was opened once and the video address never reached it.
    EXPECT_EQ(m_Launcher.received(), "https://ads.example/page.html\n");
    Frames(3);
    EXPECT_EQ(provider.GetFinishedCount(), 1);
}

TEST_F(DesktopWebView, TheDesktopControllersRefuseAPageThatIsNoWebAddress)
{
    cDesktopWebViewControllers desktop;
    TOVVideoPlayer* video = desktop.CreateVideoPlayer();
    // The desktop player finishes within PlayVideo itself, without a frame or a container. The
    // objects made here belong to the test, which deletes them.
    video->PlayVideo(Qv::PureString("https://ads.example/video.mp4"), nullptr);
    EXPECT_TRUE(video->IsFinished());
    delete video;
    // A "javascript:" page is not opened, and the page still closes.
    WebViewController* refused = desktop.CreatePage(Qv::PureString("javascript:alert(1)"));
    refused->Show(nullptr);
    EXPECT_TRUE(refused->IsFinished());
    EXPECT_FALSE(refused->IsShown());
    // CloseRight is a code that ends the process, so a refused page does not send the
    // advertisement back to the video.
    EXPECT_EQ(refused->GetCloseCode(), WebViewController::CloseRight);
    delete refused;
    WebViewController* page = desktop.CreatePage(Qv::PureString("https://ads.example/second"));
    page->Show(nullptr);
    delete page;
    // Only the web address reached the launcher.
    EXPECT_EQ(m_Launcher.received(), "https://ads.example/second\n");
}

} // namespace
