// The window's events as the display layer hands them to the application's
// delegate: close, focus, minimise and restore, size; the minimise and
// restore only on a change, the termination once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "_linux/display/displayevents.h"
#include "shelltest.h"

namespace {

// Feeds hand-built SDL events to Qv::handleDisplayEvent and compares the delegate calls that come
// out, in order. RecordingDelegate turns each callback into one string, and the WindowEvents
// fixture registers it before a test and removes it afterwards. The delegate pointer, the quit
// flag and the minimised state are kept on the Qv side, so they outlast a single dispatch and have
// to be reset between cases.
class RecordingDelegate : public Qv::WindowEventDelegate {
public:
    void applicationWillTerminate() override { calls.push_back("terminate"); }
    void applicationWillResignActive() override { calls.push_back("resign active"); }
    void applicationDidBecomeActive() override { calls.push_back("become active"); }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    void didRotate() override { calls.push_back("rotate"); }

    std::vector<std::string> calls;
};

using shelltest::windowEvent;

SDL_Event quitEvent()
{
    SDL_Event e = {};
    e.type = SDL_QUIT;
    return e;
}

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::setQuitRequested(false);
        Qv::setWindowEventDelegate(&delegate);
    }
    void TearDown() override
    {
        // Qv holds a plain pointer to the fixture's member, so it is cleared before the fixture is
        // destroyed; otherwise it would dangle.
        Qv::setWindowEventDelegate(nullptr);
        Qv::setQuitRequested(false);
    }
    void dispatch(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& e : events)
            Qv::handleDisplayEvent(e);
    }

    RecordingDelegate delegate;
};

TEST_F(WindowEvents, EachEventReachesItsLifecycleCall)
{
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"focus lost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {"resign active"}},
        {"focus gained", {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {"become active"}},
        {"minimised and restored",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
         {"background", "foreground"}},
        {"two minimises stop once",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_MINIMIZED)},
         {"background"}},
        {"a restore while running adds nothing", {windowEvent(SDL_WINDOWEVENT_RESTORED)}, {}},
        {"shown again after a minimise",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_SHOWN),
          windowEvent(SDL_WINDOWEVENT_RESTORED)},
         {"background", "foreground"}},
        {"a size change", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 400)}, {"rotate"}},
        {"moved: nothing", {windowEvent(SDL_WINDOWEVENT_MOVED, 10, 10)}, {}},
        {"closed, once", {quitEvent(), quitEvent()}, {"terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "two minimises" case ends minimised, yet the lone restore after it must report
        // nothing. The table therefore relies on this reset clearing the minimised state too, not
        // just the recorded calls.
        Qv::setWindowEventDelegate(&delegate);
        Qv::setQuitRequested(false);
        delegate.calls.clear();
        dispatch(c.events);
        EXPECT_EQ(delegate.calls, c.calls);
    }
    // Holds because the quit case is the last row: each pass clears the flag first, so a row added
    // after it would leave the flag false.
    EXPECT_TRUE(Qv::isQuitRequested());
}

TEST_F(WindowEvents, MinimisedUntilRestored)
{
    EXPECT_FALSE(Qv::isWindowMinimised());
    dispatch({windowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    EXPECT_TRUE(Qv::isWindowMinimised());
    // Focus comes and goes while minimised; the restore ends it.
    dispatch({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_FALSE(Qv::isWindowMinimised());
    // The focus loss is still passed on while minimised and does not count as a restore, so
    // "foreground" comes last.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"background", "resign active", "foreground"}));
}

TEST_F(WindowEvents, WithoutADelegateOnlyTheDisplayLayerActs)
{
    // Replaces the recorder that SetUp registered. The quit flag must still be set without a
    // delegate, and the empty list shows that the old pointer is no longer called.
    Qv::setWindowEventDelegate(nullptr);
    dispatch({windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200),
              quitEvent()});
    EXPECT_TRUE(Qv::isQuitRequested());
    EXPECT_TRUE(delegate.calls.empty());
}

} // namespace
