// The touch handler and the base touch receiver: which receiver takes a
// touch when receivers overlap, a finger sliding from one to the next, the
// primary-touch rule, the probe event, inactive receivers, and which
// receivers see a gesture that an earlier one claimed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUITouchHandler.h"
#include "GUI/GUITouchInputHandler.h"
#include "touchtest.h"

namespace {

using touchtest::gLog;

// A receiver over the pixel columns [from, to] that records what it is told.
class Strip : public GUI::cGUITouchInputHandler {
public:
    Strip(const char* name, int from, int to, bool multi = false, bool claims = false)
        : m_Name(name), m_From(from), m_To(to), m_Multi(multi), m_Claims(claims)
    {
    }
    void OnTouchEnter(int id) override { gLog.push_back(m_Name + ".enter" + std::to_string(id)); }
    void OnTouchLeave(int id) override { gLog.push_back(m_Name + ".leave" + std::to_string(id)); }
    // Logs before it claims, so a claiming receiver shows up in the log itself. Bit 2 of the flags
    // marks the gesture as claimed for the receivers that come after.
    void OnGesture(GUI::sGestureData& event) override
    {
        gLog.push_back(m_Name + ".gesture" + std::to_string(event.m_Type));
        if (m_Claims)
            event.m_Flags |= 2;
    }
    // Both ends belong to the strip and the y position is ignored, so x = 75 lies on A and B
    // alike.
    bool CheckTouch(const GUI::sTouchEventData& event) const override
    {
        return event.m_X >= m_From && event.m_X <= m_To;
    }
    bool HandleMultiTouch() const override { return m_Multi; }

    std::string m_Name;
    int m_From, m_To;
    bool m_Multi, m_Claims;
};

// One step of a script: a touch event ('t'), a gesture ('g') or the
// handler's update ('u').
struct Step {
    // The kind decides which fields count: an update uses none of them and a gesture ignores x.
    char kind;
    Qv::u32 type = 0;
    Qv::u32 id = 1;
    int x = 0;
    Qv::u16 flags = 0;
};

// Runs the steps; touch results are logged as "took" or "none".
void RunSteps(GUI::cGUITouchHandler& handler, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (step.kind == 'u') {
            handler.Update(1.0f / 60.0f);
        } else if (step.kind == 't') {
            // Built anew for each step, so nothing a receiver writes into an event reaches the
            // next one.
            GUI::sTouchEventData event;
            event.m_Type = step.type;
            event.m_TouchId = step.id;
            event.m_X = step.x;
            event.m_Flags = step.flags;
            // The handler runs before the result is logged, so the enter and leave entries a touch
            // causes stand in front of its "took" or "none".
            gLog.push_back(handler.OnTouch(event) ? "took" : "none");
        } else {
            GUI::sGestureData event;
            event.m_Type = step.type;
            event.m_TouchId = step.id;
            event.m_Flags = step.flags;
            handler.OnGesture(event);
        }
    }
}

// Types as the cases use them: 0 begins a touch, 1 ends it, 2 moves it and 3 is the probe. Flag 2
// marks a touch that is not the primary one. Here x comes before the id, the other way round than
// in Step.
Step T(Qv::u32 type, int x, Qv::u32 id = 1, Qv::u16 flags = 0) { return Step{'t', type, id, x, flags}; }
Step G(Qv::u32 type, Qv::u32 id = 1, Qv::u16 flags = 0) { return Step{'g', type, id, 0, flags}; }
const Step U{'u'};

} // namespace

// A over 0..100 and B over 50..150, registered in that order.
TEST(TouchHandler, OverlappingReceiversShareTouchesByRegistrationOrder)
{
    struct Case {
        const char* what;
        bool bMulti;
        bool aActive;
        std::vector<Step> steps;
        const char* log;
    };
    // In the sliding case, the move to 125 is past A's end at 100, so B enters and takes it. A
    // still holds the touch until the update after that move, hence "A.leave1" after "took". An
    // end event is different: the receiver leaves at once, before the result is logged.
    const Case cases[] = {
        {"the first registered takes the overlap and keeps it to the end",
         false,
         true,
         {T(0, 75), U, T(2, 80), U, T(1, 80)},
         "A.enter1 took took A.leave1 took"},
        {"sliding off A onto B: B takes the move, A lets go at the next update",
         false,
         true,
         {T(0, 25), U, T(2, 125), U, T(1, 125)},
         "A.enter1 took B.enter1 took A.leave1 B.leave1 took"},
        {"a touch that ends after the receiver let go is no one's",
         false,
         true,
         {T(0, 25), U, T(2, 200), U, T(1, 200)},
         "A.enter1 took none A.leave1 none"},
        {"a second touch while A holds the first goes past A to B",
         false,
         true,
         {T(0, 75), T(0, 75, 2)},
         "A.enter1 took B.enter2 took"},
        {"a non-primary touch skips receivers without multi-touch",
         false,
         true,
         {T(0, 75, 2, 2)},
         "none"},
        {"a multi-touch receiver takes a non-primary touch",
         true,
         true,
         {T(0, 75, 2, 2)},
         "B.enter2 took"},
        {"an inactive receiver gets nothing",
         false,
         false,
         {T(0, 75), U, T(1, 75)},
         "B.enter1 took B.leave1 took"},
        {"the probe begins without a held touch and moves with one",
         false,
         true,
         {T(3, 25), U, T(3, 30), U, T(3, 125), U},
         "A.enter1 took took B.enter1 took A.leave1"},
        {"the end of a touch that is not held is not taken; unknown types neither",
         false,
         true,
         {T(1, 25), T(7, 25)},
         "none none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        Strip a("A", 0, 100), b("B", 50, 150, c.bMulti);
        // Declared after the strips, so it is destroyed before the receivers it was given.
        GUI::cGUITouchHandler handler;
        // AddTo and AddEventHandler both register a receiver, and the order of these two calls is
        // what gives A the overlap. Registering does not activate.
        a.AddTo(&handler);
        handler.AddEventHandler(&b);
        if (c.aActive)
            a.Activate();
        b.Activate();
        RunSteps(handler, c.steps);
        EXPECT_EQ(touchtest::Joined(), c.log);
    }
}

TEST(TouchHandler, ClaimedGesturesReachOnlyMultiTouchReceiversAfterTheClaim)
{
    struct Case {
        bool aClaims;
        bool bMulti;
        Qv::u16 flags;
        const char* log;
    };
    // With A claiming, B is passed over unless it takes multi-touch, while C always does and sees
    // each gesture. In the last case the flag is already set on arrival, so even A, first in the
    // order, is left out.
    const Case cases[] = {
        {false, false, 0, "A.gesture3 B.gesture3 C.gesture3"},
        {true, false, 0, "A.gesture3 C.gesture3"},
        {true, true, 0, "A.gesture3 B.gesture3 C.gesture3"},
        {false, false, 2, "C.gesture3"}, // claimed before it came
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("claims ") + (c.aClaims ? "yes" : "no") + " multi " + (c.bMulti ? "yes" : "no"));
        gLog.clear();
        Strip a("A", 0, 100, false, c.aClaims), b("B", 0, 100, c.bMulti), c3("C", 0, 100, true), off("D", 0, 100);
        GUI::cGUITouchHandler handler;
        // D stands between B and C but is never activated, so its absence from the logs shows that
        // inactive receivers get no gestures.
        GUI::cGUITouchInputHandler* const order[] = {&a, &b, &off, &c3};
        for (GUI::cGUITouchInputHandler* r : order)
            handler.AddEventHandler(r);
        a.Activate();
        b.Activate();
        c3.Activate();
        RunSteps(handler, {G(3, 1, c.flags)});
        EXPECT_EQ(touchtest::Joined(), c.log);
    }
}

TEST(TouchHandler, ActivationLetsGoOfTheTouchWithoutLeaving)
{
    gLog.clear();
    Strip a("A", 0, 100);
    EXPECT_TRUE(a.Activate());
    GUI::sTouchEventData begin;
    begin.m_TouchId = 4;
    begin.m_X = 10;
    // Given to the receiver directly, without a handler. The type stays at its default, which acts
    // as the beginning of a touch.
    ASSERT_TRUE(a.OnTouchEvent(begin));
    // An id of -1 asks about any touch, other values about that one.
    EXPECT_TRUE(a.IsTouchOver(-1));
    EXPECT_TRUE(a.IsTouchOver(4));
    EXPECT_FALSE(a.IsTouchOver(5));
    // The held touch is dropped without a call to OnTouchLeave, so the log keeps its single enter
    // entry. Code that must react to the end of a touch cannot rely on that call here.
    EXPECT_FALSE(a.Deactivate());
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(a.IsTouchOver(-1));
    EXPECT_EQ(touchtest::Joined(), "A.enter4");
    // Null and duplicates: the handler keeps what it is given, ignores null.
    GUI::cGUITouchHandler handler;
    handler.AddEventHandler(nullptr);
    a.AddTo(nullptr);
    a.AddTo(&handler);
    a.AddTo(&handler);
    // The null added nothing, and the same receiver added twice counts twice.
    EXPECT_EQ(handler.GetCount(), 2);
    const Qv::PureString& name = a.GetClass()->GetName();
    // Strip has no class information of its own, so it reports the name of its base.
    EXPECT_EQ(std::string(name.chars(), static_cast<size_t>(name.length())), "cGUITouchInputHandler");
}
