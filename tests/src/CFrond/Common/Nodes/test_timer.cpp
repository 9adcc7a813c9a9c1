// The timer: arming, firing on engine time, pausing, continuing,
// stretching, cancelling, status, callbacks, save and load.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/Timer.h"
#include "hnsubnodes.h"
#include "support/logic/logictext.h"

using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// A timer T with its four signals on probes, and two alarm listeners (A, B)
// around a node of another class in its "Callbacks". Frames of 0.25 s keep
// every sum of engine time exact.
const char kTimerLogic[] = "setupTypeTable([\n"
                           "'Timer',\n"
                           "'LogicProbe',\n"
                           "'HnAlarmListener',\n"
                           "'HnPlain',\n"
                           "])\n"
                           "def setup():\n"
                           "    t = f(0, 'T')\n"
                           "    fired = f(1, 'Fired')\n"
                           "    before = f(1, 'Before')\n"
                           "    paused = f(1, 'Paused')\n"
                           "    after = f(1, 'After')\n"
                           "    a = f(2, 'A')\n"
                           "    x = f(3, 'X')\n"
                           "    b = f(2, 'B')\n"
                           "    t.Callbacks = '{a, x, b}'\n"
                           "    t.connect('alarm', fired, 'void')\n"
                           "    t.connect('beforeAlarm', before, 'void')\n"
                           "    t.connect('pausedAlarm', paused, 'void')\n"
                           "    t.connect('afterAlarm', after, 'void')\n"
                           "    return\n";

const float kTimerDt = 0.25f;

struct TimerRig {
    explicit TimerRig(bool reset = true) : scope(log), runner(engine, kTimerDt)
    {
        loaded = zztest::loadLogic(engine, kTimerLogic, reset);
        timer = static_cast<Timer*>(engine.node("t"));
    }
    // The frames in which "alarm" fired, as "3 5".
    std::string firedFrames() const
    {
        std::string out;
        for (const SignalLog::Entry& e : log.entries()) {
            if (e.node == "Fired")
                out += (out.empty() ? "" : " ") + std::to_string(e.frame);
        }
        return out;
    }
    // The status signal "alarmStatus" fires now.
    std::string status()
    {
        log.clear();
        timer->OnalarmStatus();
        return log.size() == 1 ? log.entries()[0].node : "?";
    }

    SignalLog log;
    ProbeLogScope scope;
    TestLogicEngine engine;
    LogicFrameRunner runner;
    bool loaded = false;
    Timer* timer = nullptr;
};

TEST(HnTimerTest, ArmingFiresInTheFirstPassStrictlyAfterTheAlarmTime)
{
    struct Case {
        float delay;
        const char* fired; // frames of 0.25 s
    };
    const Case cases[] = {
        {0.5f, "3"},  // t = 0.5 equals the alarm time: no alarm yet
        {0.6f, "3"},  //
        {1.0f, "5"},  //
        {0.0f, "1"},  // 0 becomes 0.00001
        {-1.0f, "1"}, // a past alarm fires in the next pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        TimerRig rig;
        ASSERT_TRUE(rig.loaded);
        rig.timer->OnsetAlarmDelta(c.delay);
        rig.runner.step(8);
        EXPECT_EQ(rig.firedFrames(), c.fired);
    }
}

TEST(HnTimerTest, AlarmThenCallbacksInListOrderAndAlarmedForOnePass)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(0.5f);
    rig.runner.step(2);
    EXPECT_TRUE(rig.timer->m_ProcessEnabled);
    EXPECT_FALSE(rig.timer->IsAlarmed());
    rig.runner.step(1);
    // The node of another class in the list is skipped.
    EXPECT_EQ(zztest::traceOf(rig.log), "3:Fired.void() 3:A.Alarmed(T) 3:B.Alarmed(T)");
    EXPECT_TRUE(rig.timer->IsAlarmed());
    EXPECT_TRUE(rig.timer->m_ProcessEnabled);
    rig.runner.step(1);
    EXPECT_FALSE(rig.timer->IsAlarmed());
    EXPECT_FALSE(rig.timer->m_ProcessEnabled);
    EXPECT_EQ(rig.status(), "After");
    rig.runner.step(4);
    EXPECT_EQ(rig.firedFrames(), "");
}

TEST(HnTimerTest, ACallbackThatRearmsKeepsTheTimerRunning)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    static_cast<hntest::HnAlarmListener*>(rig.engine.node("b"))->Rearm = 0.5f;
    rig.timer->OnsetAlarmDelta(0.25f); // fires in frame 2 (t 0.5 > 0.25)
    rig.runner.step(8);
    // Re-armed at 0.5 for 0.5: fires when t > 1.0, and so on.
    EXPECT_EQ(rig.firedFrames(), "2 5 8");
    EXPECT_TRUE(rig.timer->m_ProcessEnabled);
}

TEST(HnTimerTest, PauseAndContinueKeepTheTimeLeft)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(1.0f);
    rig.runner.step(2); // t 0.5
    rig.timer->Onpause();
    EXPECT_EQ(rig.timer->Remaining(), 0.5f);
    EXPECT_EQ(rig.status(), "Paused");
    rig.timer->Onpause(); // already paused: nothing
    EXPECT_EQ(rig.timer->GetPauseSave(), 0.5f);
    rig.runner.step(4); // t 1.5, nothing fires while paused
    EXPECT_EQ(rig.firedFrames(), "");
    rig.timer->Oncont(); // alarm at 2.0
    EXPECT_LT(rig.timer->GetPauseSave(), 0.0f);
    EXPECT_EQ(rig.status(), "Before");
    rig.timer->Oncont(); // not paused: nothing
    rig.log.clear();
    rig.runner.step(3);
    EXPECT_EQ(rig.firedFrames(), "9");
}

TEST(HnTimerTest, PausingInTheFiringPassStoresZeroAndContinueFiresAgain)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(0.25f);
    rig.runner.step(2); // fired in frame 2
    ASSERT_EQ(rig.firedFrames(), "2");
    rig.timer->Onpause();
    EXPECT_EQ(rig.timer->GetPauseSave(), 0.0f);
    EXPECT_EQ(rig.timer->Remaining(), 0.0f);
    rig.timer->Oncont(); // 0 left becomes 0.00001
    rig.runner.step(1);
    EXPECT_EQ(rig.firedFrames(), "2 3");
}

TEST(HnTimerTest, StretchingOnlyARunningTimerWithTimeLeft)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(4.0f);
    rig.timer->MulRemainingTime(1.0f);
    EXPECT_EQ(rig.timer->Remaining(), 8.0f);
    rig.timer->MulRemainingTime(0.5f);
    EXPECT_EQ(rig.timer->Remaining(), 12.0f);
    rig.timer->MulRemainingTime(0.0f);
    rig.timer->MulRemainingTime(-1.0f);
    EXPECT_EQ(rig.timer->Remaining(), 12.0f);
    rig.timer->Onpause();
    rig.timer->MulRemainingTime(1.0f);
    EXPECT_EQ(rig.timer->Remaining(), 12.0f);
    rig.timer->Oncancel();
    rig.timer->MulRemainingTime(1.0f);
    EXPECT_EQ(rig.timer->Remaining(), 0.0f); // idle
    // Overdue (alarm time not later than now): left alone.
    rig.timer->OnsetAlarmDelta(-1.0f);
    const float alarm = rig.timer->GetAlarmTime();
    rig.timer->MulRemainingTime(1.0f);
    EXPECT_EQ(rig.timer->GetAlarmTime(), alarm);
}

TEST(HnTimerTest, CancelStopsWithoutSignalAndStatusAtEqualTimeIsAfter)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(0.5f);
    EXPECT_EQ(rig.status(), "Before");
    rig.runner.step(2); // t equals the alarm time
    EXPECT_EQ(rig.status(), "After");
    EXPECT_EQ(rig.firedFrames(), "");
    rig.timer->Oncancel();
    EXPECT_EQ(rig.timer->GetAlarmTime(), 0.0f);
    rig.log.clear();
    rig.runner.step(4);
    EXPECT_EQ(rig.log.size(), 0u);
    EXPECT_EQ(rig.status(), "After");
}

TEST(HnTimerTest, AFreshTimerReadsAsPausedWithNothingLeft)
{
    TimerRig rig(false); // never reset
    ASSERT_TRUE(rig.loaded);
    EXPECT_EQ(rig.status(), "Paused");
    EXPECT_EQ(rig.timer->Remaining(), 0.0f);
    rig.timer->Onpause();
    EXPECT_EQ(rig.timer->GetPauseSave(), 0.0f);
    rig.timer->Oncont(); // armed for 0.00001 s
    rig.runner.step(1);
    EXPECT_EQ(rig.firedFrames(), "1");
}

TEST(HnTimerTest, EnableProcessOnAnIdleOrPausedTimer)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    // Idle: its alarm time 0 lies in the past.
    rig.timer->EnableProcess();
    rig.runner.step(1);
    EXPECT_EQ(rig.firedFrames(), "1");
    rig.runner.step(1);
    // Paused: runs towards its old alarm time, PauseSave stays.
    rig.timer->OnsetAlarmDelta(1.0f); // t 0.5: alarm 1.5
    rig.timer->Onpause();
    rig.timer->EnableProcess();
    rig.runner.step(4); // t 1.5: not yet
    EXPECT_EQ(rig.firedFrames(), "1");
    rig.runner.step(1);
    EXPECT_EQ(rig.firedFrames(), "1 7");
    EXPECT_EQ(rig.timer->GetPauseSave(), 1.0f);
}

TEST(HnTimerTest, ResetFiresATimerWhoseFileEnabledProcessing)
{
    std::string text = kTimerLogic;
    text.insert(text.find("    return"), "    t.processEnabled = True\n");
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, text));
    LogicFrameRunner runner(engine, kTimerDt);
    runner.step(1);
    EXPECT_EQ(log.count("void"), 1u);
    // Idle after reset without the flag: see the other tests.
}

TEST(HnTimerTest, SaveAndLoadKeepTheTimeLeft)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.timer->OnsetAlarmDelta(1.0f);
    rig.runner.step(2); // t 0.5, 0.5 left
    RCOReference<DataBuffer> running = zztest::storeLogicState(rig.engine);
    rig.timer->Onpause();
    RCOReference<DataBuffer> paused = zztest::storeLogicState(rig.engine);
    rig.timer->Oncancel();
    RCOReference<DataBuffer> idle = zztest::storeLogicState(rig.engine);

    {
        TimerRig copy;
        ASSERT_EQ(zztest::restoreLogicState(copy.engine, running), zztest::LogicRestore::Restored);
        copy.runner.setFrame(2);
        copy.runner.step(4);
        EXPECT_EQ(copy.firedFrames(), "5"); // t 1.25 > 1.0, as without the save
    }
    {
        TimerRig copy;
        ASSERT_EQ(zztest::restoreLogicState(copy.engine, paused), zztest::LogicRestore::Restored);
        EXPECT_EQ(copy.timer->GetPauseSave(), 0.5f);
        EXPECT_FALSE(copy.timer->m_ProcessEnabled);
        copy.runner.step(4);
        EXPECT_EQ(copy.firedFrames(), "");
    }
    {
        TimerRig copy;
        copy.timer->OnsetAlarmDelta(0.25f); // to be overwritten by the idle state
        ASSERT_EQ(zztest::restoreLogicState(copy.engine, idle), zztest::LogicRestore::Restored);
        EXPECT_EQ(copy.timer->RemainingSave, -3.4028235e38f);
        copy.runner.step(4);
        EXPECT_EQ(copy.firedFrames(), "");
        EXPECT_FALSE(copy.timer->m_ProcessEnabled);
    }
}

TEST(HnTimerTest, HotseatSnapshotsLeaveOutATimerThatSkipsThem)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    auto savedCount = [&] {
        int n = 0;
        for (int i = 0; i < rig.timer->GetDesc()->GetPropertyCount(); ++i)
            n += rig.timer->IsPropertySerializable(rig.timer->GetProperty(static_cast<unsigned>(i))) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(savedCount(), 7);
    rig.timer->skipHotseat = true;
    EXPECT_EQ(savedCount(), 7); // no user flag: saved as usual
    rig.engine.hotseatSaveMode = true;
    EXPECT_EQ(savedCount(), 0);
    rig.timer->skipHotseat = false;
    EXPECT_EQ(savedCount(), 7);
}

TEST(HnTimerTest, TimersStayOutOfTheIndexByType)
{
    TimerRig rig;
    ASSERT_TRUE(rig.loaded);
    EXPECT_EQ(rig.engine.GetTypeManager().GetSingleton("Timer"), nullptr);
    FRTarget* inner = rig.engine.add("Timer", "Owner._Timer", true);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetTypeName(), "Timer");
}

} // namespace
