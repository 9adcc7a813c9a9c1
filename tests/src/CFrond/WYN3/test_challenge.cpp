// Challenges on a text logic file: the total over tasks with shared
// counters, progress and finished events, the clock (time-out, pause on
// completion, bonus time, restart), inert tasks without a parent, the
// selector's answer and the saved state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/WYN3/Challenge.h"
#include "support/logcapture.h"
#include "CFrond/WYN/ElementHost.h"
#include "support/logic/logichost.h"
#include "support/logic/logictext.h"

using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Frames of 1/64 s keep every sum of engine time exact.
const float kDt = 1.0f / 64.0f;

// The class-wide events as "frame:event", the frame being the probes'.
class ChallengeEvents {
public:
    // The four handlers listen to static events of Challenge, so they hear whichever challenge
    // raises them. Their delegates hold `this`, so the object must stay at its address while it is
    // registered; the rig builds it in place as a member.
    ChallengeEvents()
    {
        m_reset.Register(Challenge::m_ResetEvent, Qv::Delegate<void(Challenge*)>::create<&ChallengeEvents::OnReset>(this));
        m_progress.Register(Challenge::m_ProgressEvent,
                            Qv::Delegate<void(Challenge*)>::create<&ChallengeEvents::OnProgress>(this));
        m_finished.Register(Challenge::m_FinishedEvent,
                            Qv::Delegate<void(Challenge*)>::create<&ChallengeEvents::OnFinished>(this));
        m_bonus.Register(Challenge::m_BonusTimeEvent,
                         Qv::Delegate<void(Challenge*, float)>::create<&ChallengeEvents::OnBonus>(this));
    }

    std::string trace() const
    {
        std::string out;
        // Entries are joined by one blank and no events give "", which is what a case expects when
        // nothing may be raised.
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    std::vector<std::string> events;

private:
    // The frame comes from the probes' static counter, which reads -1 until a runner has started;
    // events raised while a file loads therefore carry "-1:".
    void add(const std::string& what) { events.push_back(std::to_string(zztest::LogicProbe::frame) + ":" + what); }
    void OnReset(Challenge*) { add("reset"); }
    // The count is read inside the callback, so the text holds the value at the moment of the
    // event and not the one at the end of the run.
    void OnProgress(Challenge* c) { add("progress " + std::to_string(c->GetProgressCount())); }
    void OnFinished(Challenge*) { add("finished"); }
    // The cast drops the fraction: 2.0 is written as "bonus 2", and 3.5 would be written as "bonus
    // 3".
    void OnBonus(Challenge*, float seconds) { add("bonus " + std::to_string(int(seconds))); }

    // The handlers are declared after `events`, so they are destroyed before the vector their
    // callbacks write to.
    PlatformLib::EventHandler<void(Challenge*)> m_reset;
    PlatformLib::EventHandler<void(Challenge*)> m_progress;
    PlatformLib::EventHandler<void(Challenge*)> m_finished;
    PlatformLib::EventHandler<void(Challenge*, float)> m_bonus;
};

// A slot call at a frame: "A.Activate", "T.AddProgress 5".
struct Call {
    long long frame;
    std::string call;
};

// One challenge file in an engine of its own, with everything that records it. The member order
// matters: the log exists before the scope that refers to it, the engine before its runner, and
// all of them before the constructor's body loads the file, so that the reset event raised during
// loading is already recorded.
struct ChallengeRig {
    ChallengeRig() : scope(log), runner(engine, kDt)
    {
        loaded = zztest::loadLogic(engine, zztest::logicFixture("wyn3/challenge.py"));
        goal = static_cast<Challenge*>(engine.node("goal"));
    }
    // The cast is unchecked, so the name must be that of a ChallengeTask in the fixture.
    ChallengeTask* task(const std::string& name) { return static_cast<ChallengeTask*>(engine.node(name)); }
    // Runs the frames with the calls made after the logic step of their
    // frame.
    void run(const std::vector<Call>& calls, int frames = 1000)
    {
        // `calls` is captured by copy because the script stays with the runner, while the argument
        // may be a temporary. Calls of the same frame are made in the order of the list.
        runner.setScript([this, calls](long long frame) {
            for (const Call& c : calls) {
                if (c.frame != frame)
                    continue;
                // "a.AddProgress 5" has its dot at 1 and its blank at 13, so the node is "a", the
                // slot is the 13 - 1 - 1 = 11 characters after the dot, and the argument is 5.
                // Without a blank the slot runs to the end and is called without an argument.
                const size_t dot = c.call.find('.');
                const size_t blank = c.call.find(' ');
                const std::string node = c.call.substr(0, dot);
                const std::string slot = c.call.substr(dot + 1, blank == std::string::npos ? std::string::npos
                                                                                          : blank - dot - 1);
                const bool ok = blank == std::string::npos
                                    ? zztest::call(engine, node, slot)
                                    : zztest::callInt(engine, node, slot, std::stoll(c.call.substr(blank + 1)));
                // An expectation, not an assertion: a call that fails is named and the rest of the
                // schedule still runs.
                EXPECT_TRUE(ok) << c.call;
            }
        });
        runner.step(frames);
    }

    SignalLog log;
    ProbeLogScope scope;
    TestLogicEngine engine;
    LogicFrameRunner runner;
    ChallengeEvents events;
    bool loaded = false;
    Challenge* goal = nullptr;
};

// Counting per task instead of per counter would give 3 + 3 + 2 = 8 here, so a total of 5 shows
// that the shared counter is recognised.
TEST(Challenge, TheTotalCountsASharedCounterOnceAndTheClockIsMadeByName)
{
    ChallengeRig rig;
    ASSERT_TRUE(rig.loaded);
    ASSERT_NE(rig.goal, nullptr);
    // A and B share "Shared" (3, once), T counts 2; the orphan is no task of
    // the goal.
    EXPECT_EQ(rig.goal->GetTotal(), 5);
    // The timer is dereferenced below, so a missing one has to end the test here.
    ASSERT_NE(rig.goal->GetTimer(), nullptr);
    EXPECT_EQ(rig.engine.node("Goal._Timer"), rig.goal->GetTimer());
    EXPECT_EQ(std::string(rig.goal->GetTimer()->GetName().GetText()), "Goal._Timer");
    // The engine reset before play told the application.
    EXPECT_EQ(rig.events.trace(), "-1:reset");
}

TEST(Challenge, ScheduledCallsGiveTheirEventSequences)
{
    struct Case {
        const char* name;
        std::vector<Call> calls;
        // Within one frame the order is part of the check: progress first, then finished, then
        // bonus, as in "140:progress 5 140:finished 140:bonus 2".
        const char* events;   // the class-wide events
        // The tasks share their probes, so an entry tells the frame and the kind of signal but not
        // which task sent it.
        const char* signals;  // the probes, "frame:probe" each
        // Completing every task raises the finished event too but leaves this flag false, as the
        // first case shows.
        bool finishedFlag;    // set only by time-out and "Failed"
        bool clockRunning;    // at the end
    };
    // The frames follow from 64 frames a second and a clock of 10 s. An Activate after the step of
    // frame 64 times out at 64 + 640 + 1 = 705. A bonus of 2 s is 128 frames: progress at 320 has
    // 384 left, so the end is 320 + 384 + 128 + 1 = 833. Two bonuses give 64 + 640 + 256 + 1 =
    // 961. A reset at 192 starts the 640 again and ends at 833 as well.
    const std::vector<Case> cases = {
        {"every task done pauses the clock; later steps only progress",
         {{64, "a.Activate"}, {64, "b.Activate"}, {64, "t.Activate"}, {100, "a.Progress"}, {110, "b.Progress"},
          {120, "t.Progress"}, {130, "a.Progress"}, {140, "t.Progress"}, {150, "b.Progress"}},
         "100:progress 1 110:progress 2 120:progress 3 120:bonus 2 130:progress 4 140:progress 5 140:finished "
         "140:bonus 2 150:progress 6",
         "64:activated 64:activated 64:activated 130:completed 140:completed 150:completed", false, false},
        {"without progress the clock runs out 10 s after the first Activate",
         {{64, "a.Activate"}, {200, "t.Activate"}, {300, "a.Activate"}},
         "705:finished", "64:activated 200:activated", true, false},
        {"a bonus step re-arms with the time left plus 2",
         {{64, "t.Activate"}, {320, "t.Progress"}},
         "320:progress 1 320:bonus 2 833:finished", "64:activated", true, false},
        {"ResetChallenge restarts the clock from the full time and keeps progress",
         {{64, "a.Activate"}, {128, "a.Progress"}, {192, "goal.ResetChallenge"}},
         "128:progress 1 833:finished", "64:activated", true, false},
        {"AddProgress 5 completes a task of Count 3 with one progress step; T keeps the clock going",
         {{64, "a.Activate"}, {70, "a.AddProgress 5"}, {80, "a.Progress"}},
         "70:progress 1 705:finished", "64:activated 70:completed", true, false},
        {"a task activated again at its Count completes on its next step",
         {{64, "t.Activate"}, {70, "t.AddProgress 2"}, {80, "t.Activate"}, {90, "t.Progress"}},
         "70:progress 1 70:bonus 2 90:progress 2 90:bonus 2 961:finished",
         "64:activated 70:completed 80:activated 90:completed", true, false},
        {"Deactivate stops counting and keeps the clock",
         {{64, "a.Activate"}, {70, "a.Deactivate"}, {71, "a.Deactivate"}, {80, "a.Progress"}},
         "705:finished", "64:activated 70:deactivated", true, false},
        {"a task without Parent does nothing",
         {{64, "orphan.Activate"}, {70, "orphan.Progress"}, {80, "orphan.AddProgress 4"}, {90, "orphan.Deactivate"}},
         "", "", false, false},
        {"Failed finishes at once; the clock keeps running until it fires",
         {{64, "b.Activate"}, {100, "goal.Failed"}},
         "100:finished 705:finished", "64:activated", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeRig rig;
        ASSERT_TRUE(rig.loaded);
        // Drops the "-1:reset" of loading, so the expected texts hold just what the schedule
        // causes.
        rig.events.events.clear();
        // The default of 1000 frames lies past the latest expected event, at 961; a later time-out
        // in a new case would need a longer run.
        rig.run(c.calls);
        std::string signals;
        for (const SignalLog::Entry& e : rig.log.entries())
            signals += (signals.empty() ? "" : " ") + std::to_string(e.frame) + ":" + e.node;
        EXPECT_EQ(rig.events.trace(), c.events);
        EXPECT_EQ(signals, c.signals);
        EXPECT_EQ(rig.goal->IsFinished(), c.finishedFlag);
        EXPECT_EQ(rig.goal->GetTimer()->m_ProcessEnabled, c.clockRunning);
    }
}

// Progress of the challenge counts steps, not amounts: five added at once complete the task but
// raise the progress count by 1.
TEST(Challenge, AddProgressOfTheWholeCountIsOneStep)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ChallengeEvents events;
    ASSERT_TRUE(zztest::loadLogic(engine, {"c = Challenge('Five')", "t = ChallengeTask('Task')", "t.Parent = c",
                                           "t.Count = 5", "p = LogicProbe('completed')",
                                           "t.connect('Completed', p, 'void')"}));
    events.events.clear();
    auto* goal = static_cast<Challenge*>(engine.node("c"));
    // No "Timeout": no clock, and nothing to add a bonus to.
    EXPECT_EQ(goal->GetTimer(), nullptr);
    EXPECT_TRUE(zztest::call(engine, "t", "Activate"));
    EXPECT_TRUE(zztest::callInt(engine, "t", "AddProgress", 5));
    // No frame has been run yet, so the probes' frame is still -1.
    EXPECT_EQ(events.trace(), "-1:progress 1");
    EXPECT_EQ(zztest::nodeSummary(log), "completed()");
    EXPECT_EQ(goal->GetProgressCount(), 1);
    EXPECT_FALSE(static_cast<ChallengeTask*>(engine.node("t"))->IsActive());
    // The completed task leaves the processing queue after one frame.
    auto* task = static_cast<ChallengeTask*>(engine.node("t"));
    EXPECT_TRUE(task->m_ProcessEnabled);
    zztest::runLogicFrame(engine, kDt);
    EXPECT_FALSE(task->m_ProcessEnabled);
    // A reset zeroes the counter and makes the task inactive.
    engine.Reset();
    EXPECT_EQ(task->GetCounter(), 0);
    EXPECT_EQ(goal->GetProgressCount(), 0);
}

// The capture is opened before the rig because the message is written while the file loads. The
// node's name in quotes picks out its line among others.
TEST(Challenge, ATaskWithoutParentIsLoggedOnce)
{
    zztest::LogCapture capture(log_wyn);
    ChallengeRig rig;
    ASSERT_TRUE(rig.loaded);
    int lines = 0;
    for (const std::string& line : capture.lines)
        lines += line.find("\"Orphan\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST(Challenge, SavedStateKeepsTheSavedPropertiesAtVersion44)
{
    // Declared outside the block because the state has to outlive the engine it was taken from.
    // The block also ends the first rig before the second one registers for the same static
    // events.
    RCOReference<DataBuffer> state;
    {
        ChallengeRig rig;
        ASSERT_TRUE(rig.loaded);
        // 80 frames are enough to reach the step at frame 70, and far too few for the clock to run
        // out.
        rig.run({{64, "t.Activate"}, {70, "t.Progress"}}, 80);
        ChallengeTask* t = rig.task("t");
        EXPECT_EQ(t->CounterInternal, 1);
        // The values set from here on differ from those of the file, so after the restore they can
        // only have come from the saved state.
        ASSERT_TRUE(zztest::setLogicProperty(t, "Count", "9"));
        ASSERT_TRUE(zztest::setLogicProperty(t, "BonusTime", "3.5"));
        ASSERT_TRUE(zztest::setLogicProperty(t, "GroupID", "4"));
        ASSERT_TRUE(zztest::setLogicProperty(t, "ModelName", "arrow2.qvm"));
        ASSERT_TRUE(zztest::setLogicProperty(t, "Geometry", "spot_1"));
        ASSERT_TRUE(zztest::setLogicProperty(t, "Parent", "None"));
        ASSERT_TRUE(zztest::setLogicProperty(rig.goal, "Timeout", "20"));
        ASSERT_TRUE(zztest::setLogicProperty(rig.goal, "ChallengeID", "99"));
        state = zztest::storeLogicState(rig.engine);
    }
    ChallengeRig copy;
    ASSERT_TRUE(copy.loaded);
    ASSERT_EQ(zztest::restoreLogicState(copy.engine, state), zztest::LogicRestore::Restored);
    ChallengeTask* t = copy.task("t");
    // The counter of a task without a shared counter is saved with the task itself; a freshly
    // loaded copy would hold 0.
    EXPECT_EQ(t->CounterInternal, 1);
    EXPECT_EQ(t->Count, 9);
    EXPECT_EQ(t->BonusTime, 3.5f);
    EXPECT_EQ(t->GroupID, 4);
    EXPECT_EQ(std::string(t->ModelName.GetText()), "arrow2.qvm");
    EXPECT_EQ(std::string(t->Geometry.GetText()), "spot_1");
    EXPECT_EQ(t->Parent, nullptr);
    EXPECT_TRUE(t->m_ProcessEnabled == false);
    EXPECT_EQ(copy.goal->Timeout, 20.0f);
    // Not saved (flag 0).
    EXPECT_EQ(copy.goal->ChallengeID, 7);
    // References to the counter survive.
    EXPECT_EQ(copy.task("a")->Counter, copy.engine.node("shared"));
}

// "Get" still emits its signal in this case, with -1 for "none", so a listener gets an answer and
// not silence.
TEST(Challenge, TheSelectorAnswersNoneOffTheHost)
{
    ChallengeRig rig;
    ASSERT_TRUE(rig.loaded);
    ASSERT_TRUE(zztest::call(rig.engine, "selector", "Get"));
    EXPECT_EQ(zztest::nodeSummary(rig.log), "selected(-1)");
}

} // namespace
