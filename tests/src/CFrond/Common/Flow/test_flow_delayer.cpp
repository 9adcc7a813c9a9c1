// Delayers, frame by frame at 1/60 s: inputs, replacement, force, pause and
// continuation, scaling, game modes pausing and releasing, the pause-mode
// texts.
//
// Timeouts are chosen off the frame grid (0.31 s is 18.6 frames), so that an
// input in the script of frame n comes out in frame n + 19 whatever the
// float rounding of the engine time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/Flow/Delayer.h"
#include "flowtest.h"

using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;
using zztest::traceOf;

namespace {

// What the rest of the table does to the logic in one frame's script.
struct Action {
    long long frame;
    const char* node; // a short ID
    const char* slot;
    // Reaches slots that take a float or a Qv::s64. Other slots are called without it, so the
    // tables write 0 there.
    double value; // for a slot that takes an integer or a float
};

// Calls the slot with the value in the slot's own argument type.
void perform(TestLogicEngine& engine, const Action& a)
{
    // ASSERT leaves just this function: a wrong node or slot name marks the test as failed, but
    // the remaining frames still run. gtest allows ASSERT in functions returning void, so
    // runDelays, which returns a string, could not make these checks itself.
    FRTarget* node = engine.node(a.node);
    ASSERT_NE(node, nullptr) << a.node;
    // A missing slot gives a negative index. It has to be caught before the cast to unsigned
    // below, which would turn it into a huge position.
    const int slot = node->FindSlot(a.slot);
    ASSERT_GE(slot, 0) << a.slot;
    // The declared type of the slot picks the helper, so one table can drive all variants: "input"
    // is a Qv::s64 on a DelayerINT, a float on a DelayerFLOAT and takes nothing on a DelayerVOID.
    const FRStr type = node->GetSlot(static_cast<unsigned>(slot)).m_ArgType;
    if (type == "float")
        zztest::callFloat(engine, a.node, a.slot, static_cast<float>(a.value));
    else if (type == "Qv::s64")
        zztest::callInt(engine, a.node, a.slot, static_cast<long long>(a.value));
    else
        zztest::call(engine, a.node, a.slot);
}

// Runs the frames with the actions in the frames' scripts; the probes' trace.
std::string runDelays(TestLogicEngine& engine, const std::vector<Action>& actions, int frames)
{
    // The log is declared before the scope and the runner, so it is destroyed after them and
    // outlives whatever still writes to it.
    SignalLog log;
    ProbeLogScope scope(log);
    LogicFrameRunner runner(engine);
    // The script captures the actions and the engine by reference, which holds because the runner
    // ends with this function. Actions of one frame run in the order of the vector, and some tests
    // depend on that.
    runner.setScript([&](long long frame) {
        for (const Action& a : actions)
            if (a.frame == frame)
                perform(engine, a);
    });
    // An expected empty trace proves something only if the run goes past the frame in which the
    // value would have come out, so the callers pass more than 20 frames for a delay started in
    // frame 1.
    runner.step(frames);
    return traceOf(log);
}

// A DelayerINT d (timeout 0.31) whose output and remaining time reach p.
std::vector<std::string> delayerLines(const std::vector<std::string>& extra)
{
    // The defaults come first and the extra lines after them, so a case can override a default:
    // with "d.timeout = 0" in extra, the script sets 0.31 and then 0. The extra lines may also
    // refer to d and p, which exist by then.
    std::vector<std::string> lines = {"d = DelayerINT('Delay')", "d.timeout = 0.31", "d.connect('output', p, 'int')",
                                      "d.connect('remainingTime', p, 'float')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    return flowtest::withProbes(lines, {"p"});
}

} // namespace

TEST(FlowDelayer, InputsForceCancelPauseAndScaling)
{
    // One row is a complete scenario: the script lines that configure d, the slot calls by frame
    // and the output expected from them.
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<Action> actions;
        // Entries read frame:probe.slot(value), parted by blanks. An empty text means that nothing
        // reached the probe.
        const char* trace;
    };
    // Frames are counted in whole steps. A timeout of 0.11 s is 6.6 frames, so the input of frame
    // 21 comes out 7 frames later, in 28. A pause at frame 5 leaves 0.31 - 4/60 = 0.243333 s or
    // 14.6 frames, so a continuation at frame 10 sends in 25, while Restart counts the full 19
    // frames from 10 and sends in 29. Rows that set no PauseMode and still pause show the default
    // mode, Cancel.
    const Case cases[] = {
        {"timeout 0 ends in the next step", {"d.timeout = 0"}, {{3, "d", "input", 5}}, "4:p.int(5)"},
        {"a second input replaces and restarts", {}, {{1, "d", "input", 5}, {5, "d", "input", 7}}, "24:p.int(7)"},
        {"new_input_ignored drops it",
         {"d.new_input_ignored = True"},
         {{1, "d", "input", 5}, {5, "d", "input", 7}, {25, "d", "input", 9}},
         "20:p.int(5) 44:p.int(9)"},
        {"send_out_if_a_new_input_comming sends the first",
         {"d.send_out_if_a_new_input_comming = True"},
         {{1, "d", "input", 5}, {5, "d", "input", 7}},
         "5:p.int(5) 24:p.int(7)"},
        {"an input during a pause restarts in full",
         {"d.PauseMode = 'Pause'"},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {10, "d", "input", 7}},
         "29:p.int(7)"},
        {"force skips a pause, ultraForce sends",
         {"d.PauseMode = 'Pause'"},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {6, "d", "force", 0}, {7, "d", "ultraForce", 0},
          {8, "d", "cont", 0}},
         "7:p.int(5)"},
        {"force sends a running delay", {}, {{1, "d", "input", 5}, {3, "d", "force", 0}}, "3:p.int(5)"},
        {"cancel drops the value",
         {},
         {{1, "d", "input", 5}, {3, "d", "cancel", 0}, {4, "d", "force", 0}, {5, "d", "ultraForce", 0}},
         ""},
        // 0.31 - 4/60 left at frame 5, doubled: 29.2 frames on.
        {"multiplyRemainingTime 1 doubles the rest",
         {},
         {{1, "d", "input", 5}, {5, "d", "multiplyRemainingTime", 1}},
         "35:p.int(5)"},
        {"factors 0 and below change nothing",
         {},
         {{1, "d", "input", 5}, {3, "d", "multiplyRemainingTime", 0}, {4, "d", "multiplyRemainingTime", -1}},
         "20:p.int(5)"},
        {"a paused delay is not scaled",
         {"d.PauseMode = 'Pause'"},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {6, "d", "multiplyRemainingTime", 1}, {8, "d", "getRemainingTime", 0},
          {10, "d", "cont", 0}},
         "8:p.float(0.243333) 25:p.int(5)"},
        {"the remaining time of an idle delayer is 0", {}, {{2, "d", "getRemainingTime", 0}}, "2:p.float(0)"},
        {"setTimeout waits for the next input",
         {},
         {{1, "d", "input", 5}, {2, "d", "setTimeout", 0.11}, {21, "d", "input", 6}},
         "20:p.int(5) 28:p.int(6)"},
        {"a negative timeout ignores inputs", {"d.timeout = -1"}, {{1, "d", "input", 5}}, ""},
        {"pause in Cancel mode drops the value",
         {},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {10, "d", "cont", 0}},
         ""},
        {"pause in Force mode sends at once",
         {"d.PauseMode = 'Force'"},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {10, "d", "cont", 0}},
         "5:p.int(5)"},
        {"Restart starts the full timeout on continuation",
         {"d.PauseMode = 'Restart'"},
         {{1, "d", "input", 5}, {5, "d", "pause", 0}, {10, "d", "cont", 0}},
         "29:p.int(5)"},
        {"a pause without a delay keeps nothing",
         {"d.PauseMode = 'Pause'"},
         {{1, "d", "pause", 0}, {2, "d", "cont", 0}, {3, "d", "input", 5}},
         "22:p.int(5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps timers, values and frame numbers of one case out of the
        // next.
        TestLogicEngine engine;
        // A script that fails to load ends the whole test here, while a wrong trace below lets the
        // other cases run.
        ASSERT_TRUE(zztest::loadLogic(engine, delayerLines(c.extra)));
        // 50 frames reach past the latest output in the table, at frame 44.
        EXPECT_EQ(runDelays(engine, c.actions, 50), c.trace);
    }
}

TEST(FlowDelayer, AnOutputWiredBackToTheInputStartsANewDelay)
{
    TestLogicEngine engine;
    // The second connect of 'output' takes the place of the one made by delayerLines, so p hears
    // the delayer through the fan, once per delay. The fan serves p first and then calls the input
    // of d while d is still sending. The new delay must therefore survive the end of the old one.
    ASSERT_TRUE(zztest::loadLogic(engine, delayerLines({"fan = ReplicatorINT('Fan')", "d.connect('output', fan, 'input')",
                                                        "fan.connect('Signal1', p, 'int')",
                                                        "fan.connect('Signal2', d, 'input')"})));
    // The first output in frame 20 starts a delay that ends in 20 + 19 = 39. The next one would be
    // due in 58, after the 40 frames of this run.
    EXPECT_EQ(runDelays(engine, {{1, "d", "input", 5}}, 40), "20:p.int(5) 39:p.int(5)");
}

TEST(FlowDelayer, StatesTimerAndReset)
{
    TestLogicEngine engine;
    // The false leaves out the reset after loading, so the test can look at the timer first and
    // then make the reset itself.
    ASSERT_TRUE(zztest::loadLogic(engine, delayerLines({"d.PauseMode = 'Pause'", "d.originalProcessEnabled = True"}), false));
    // The cast is unchecked and relies on the script line that creates d as a DelayerINT.
    auto* d = static_cast<DelayerINT*>(engine.node("d"));
    // The inner timer, made and initialised with the delayer.
    FRTarget* timer = engine.node("Delay._Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetTypeName(), "Timer");
    EXPECT_EQ(timer->GetName(), "Delay._Timer");
    EXPECT_EQ(d->m_Timer, timer);
    // The reset takes processEnabled from originalProcessEnabled and enters the delayer in the
    // callback list of its timer, which is how it learns that the time is up.
    engine.Reset();
    EXPECT_TRUE(d->processEnabled); // "originalProcessEnabled" after the reset
    ASSERT_EQ(d->m_Timer->GetCallbacks()->getCount(), 1);

    // The states are 0 for idle, 1 for a running delay and 2 for a paused one.
    EXPECT_EQ(d->GetState(), 0);
    zztest::callInt(engine, "d", "input", 4);
    EXPECT_EQ(d->GetState(), 1);
    // The delayer was already listed by the reset. If the input listed it a second time, one
    // timeout would be reported twice.
    EXPECT_EQ(d->m_Timer->GetCallbacks()->getCount(), 1); // listed once
    zztest::call(engine, "d", "pause");
    EXPECT_EQ(d->GetState(), 2);
    EXPECT_EQ(d->GetStateF(), 2.0f);
    // A pause takes the delayer off the list, so the timer has nobody to call until the
    // continuation.
    EXPECT_EQ(d->m_Timer->GetCallbacks()->getCount(), 0);
    zztest::call(engine, "d", "cont");
    EXPECT_EQ(d->GetState(), 1);
    // The slot changes the working timeout, not the one given by the script, and the reset below
    // brings back 0.31. That reset also ends the running delay and clears the value 4 it was
    // carrying.
    zztest::callFloat(engine, "d", "setTimeout", 2.0f);
    EXPECT_EQ(d->timeout, 2.0f);
    engine.Reset();
    EXPECT_EQ(d->timeout, 0.31f);
    EXPECT_EQ(d->GetState(), 0);
    EXPECT_EQ(d->Data, 0);
}

TEST(FlowDelayer, AFreshDelayerIsIdleNotPausedBeforeTheFirstReset)
{
    TestLogicEngine engine;
    // Loaded without a reset, so the checks see what initialisation alone leaves behind.
    ASSERT_TRUE(zztest::loadLogic(engine, delayerLines({}), false));
    auto* d = static_cast<DelayerINT*>(engine.node("d"));
    EXPECT_FALSE(d->IsPaused());
    EXPECT_EQ(d->GetState(), 0);
    // A paused delay keeps its remaining time here, which can't be below zero. A negative value
    // therefore says that nothing is kept, whereas a 0 could be read as a pause with no time left.
    EXPECT_LT(d->m_Timer->GetPauseSave(), 0.0f);
    // Nothing to continue: no delay starts.
    zztest::call(engine, "d", "cont");
    EXPECT_EQ(d->GetState(), 0);
    // The state alone would not show a timer that was switched on without a value to send, so the
    // timer is checked as well.
    EXPECT_FALSE(d->m_Timer->m_ProcessEnabled);
}

TEST(FlowDelayer, VoidAndFloatDelayersCarryTheirValues)
{
    TestLogicEngine engine;
    // Both delayers share the probe p but use different slots, so the trace still tells them
    // apart.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"v = DelayerVOID('V')", "f = DelayerFLOAT('F')", "v.timeout = 0.11",
                                      "f.timeout = 0.21", "v.connect('output', p, 'void')",
                                      "f.connect('output', p, 'float')"},
                                     {"p"})));
    // 0.11 s is 6.6 frames, so v sends 7 frames after frame 1, in 8. 0.21 s is 12.6 frames, so f
    // sends 13 frames after it, in 14. A float holds 0.75 exactly, so the printed value needs no
    // rounding.
    EXPECT_EQ(runDelays(engine, {{1, "v", "input", 0}, {1, "f", "input", 0.75}}, 20), "8:p.void() 14:p.float(0.75)");
    // Sending clears the stored value.
    EXPECT_EQ(static_cast<DelayerFLOAT*>(engine.node("f"))->Data, 0.0f);
}

TEST(FlowDelayer, GameModesPauseDelaysByTheirPauseMode)
{
    struct Case {
        const char* mode;
        const char* trace;
    };
    // lo runs from frame 1 with a delay from frame 1 (due in frame 20); hi
    // pauses lo from frame 5 to frame 10; an input at frame 7, while lo is
    // paused, is ignored.
    const Case cases[] = {
        {"Pause", "25:p.int(5)"},   // 0.31 - 4/60 left, from frame 10
        {"Cancel", ""},             // dropped
        {"Force", "5:p.int(5)"},    // out at the pause
        {"Restart", "29:p.int(5)"}, // the full timeout from frame 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The argument is the logic version. The next test shows where versions 18 and 19 differ.
        TestLogicEngine engine(19);
        // The Pauser links the modes: while hi is active, lo is paused. d follows lo through its
        // Owner and applies its own PauseMode when that happens.
        ASSERT_TRUE(zztest::loadLogic(
            engine, delayerLines({"lo = ResourceOwner('lo')", "lo.priority = 1", "hi = ResourceOwner('hi')",
                                  "hi.priority = 5", "pz = Pauser('pz')", "pz.Game = hi", "pz.Pause = lo",
                                  "d.Owner = lo", std::string("d.PauseMode = '") + c.mode + "'"})));
        // In frame 1 the activation stands before the input, so lo is active when the value
        // arrives. The 9 sent at frame 7 would show up in a trace if it were taken. This differs
        // from a pause through the slot of d itself, where an input starts a new delay.
        EXPECT_EQ(runDelays(engine,
                            {{1, "lo", "activate", 0},
                             {1, "d", "input", 5},
                             {5, "hi", "activate", 0},
                             {7, "d", "input", 9},
                             {10, "hi", "deactivate", 0}},
                            50),
                  c.trace);
    }
}

TEST(FlowDelayer, AReleaseCancelsFromLogicVersion19)
{
    struct Case {
        int version;
        const char* mode;
        std::vector<Action> actions; // lo runs from frame 1, with a delay due in frame 20
        const char* trace;
    };
    // A silent delay and a cancelled one give the same empty trace, so most rows call force or
    // ultraForce after the release: the 5 comes out if the value was kept, and nothing comes out
    // if it was cancelled. ultraForce is needed in the paused rows because force skips a paused
    // delay.
    const Case cases[] = {
        // Deactivated while the delay runs: before 19 the delayer only stops
        // listening, so the delay runs out silently but can still be forced.
        {18, "Cancel", {{8, "lo", "deactivate", 0}}, ""},
        {18, "Cancel", {{8, "lo", "deactivate", 0}, {9, "d", "force", 0}}, "9:p.int(5)"},
        {19, "Cancel", {{8, "lo", "deactivate", 0}, {9, "d", "force", 0}}, ""},
        // Paused by hi at frame 5 and deactivated at 8: the kept delay is
        // cancelled from 19 on.
        {18, "Pause", {{5, "hi", "activate", 0}, {8, "lo", "deactivate", 0}, {9, "d", "ultraForce", 0}},
         "9:p.int(5)"},
        {19, "Pause", {{5, "hi", "activate", 0}, {8, "lo", "deactivate", 0}, {9, "d", "ultraForce", 0}}, ""},
        // The releasing pause of a mode that stays activated keeps it.
        {19, "Pause", {{5, "hi", "activate", 0}, {10, "hi", "deactivate", 0}}, "25:p.int(5)"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // The mode names repeat in the table, so the index identifies the case.
        SCOPED_TRACE("case " + std::to_string(i));
        TestLogicEngine engine(c.version);
        ASSERT_TRUE(zztest::loadLogic(
            engine, delayerLines({"lo = ResourceOwner('lo')", "lo.priority = 1", "hi = ResourceOwner('hi')",
                                  "hi.priority = 5", "pz = Pauser('pz')", "pz.Game = hi", "pz.Pause = lo",
                                  "d.Owner = lo", std::string("d.PauseMode = '") + c.mode + "'"})));
        // These two actions begin all cases and must stay in front, because lo has to be active
        // before the input of the same frame.
        std::vector<Action> actions = {{1, "lo", "activate", 0}, {1, "d", "input", 5}};
        actions.insert(actions.end(), c.actions.begin(), c.actions.end());
        EXPECT_EQ(runDelays(engine, actions, 30), c.trace);
    }
}

TEST(FlowDelayer, PauseModeTextsAndPositionsOutsideTheList)
{
    FRPauseModePVP provider;
    EXPECT_EQ(provider.GetSignature(), "int");
    // The order of the texts is the stored number: Pause is 0, Cancel 1, Force 2 and Restart 3.
    // Reordering them would change the meaning of stored modes.
    EXPECT_EQ(provider.GetDefinition(0), "StringListProvider([\"Pause\", \"Cancel\", \"Force\", \"Restart\"])");
    EXPECT_EQ(provider.ToString(nullptr, 3), "\"Restart\"");
    EXPECT_EQ(provider.ParseValue(nullptr, "Restart"), 3);
    EXPECT_FALSE(provider.HasError());
    // The texts are case-sensitive. A failed parse returns the smallest int, which is no position
    // in the list. It is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would not give an int expression.
    EXPECT_EQ(provider.ParseValue(nullptr, "restart"), -2147483647 - 1);
    EXPECT_TRUE(provider.HasError());
    EXPECT_EQ(provider.GetErrorText(),
              "Invalid enum value : restart\nEnum definition:\nStringListProvider([\"Pause\", \"Cancel\", \"Force\", "
              "\"Restart\"])");

    // A stored position beyond the list is no pause mode: a pause only stops
    // listening (the delay runs out silently) and a continuation does
    // nothing.
    RCOReference<DataBuffer> stored = zztest::bufferFromHex("07");
    DataBufferIOHandler handler(stored);
    // Starts at a valid position, so the 7 below can only come from the buffer.
    int mode = 0;
    provider.LoadValue(nullptr, handler, mode, 44);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(provider.ToString(nullptr, mode), "None");
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, delayerLines({})));
    auto* d = static_cast<DelayerINT*>(engine.node("d"));
    // Set directly on the member after loading, in place of the default mode.
    d->PauseMode = mode;
    EXPECT_EQ(runDelays(engine, {{1, "d", "input", 5}, {5, "d", "pause", 0}, {10, "d", "cont", 0}}, 30), "");
    EXPECT_EQ(d->GetState(), 0);
    // The send would have cleared the value, so the 5 left here shows that the delay ended without
    // sending.
    EXPECT_EQ(d->Data, 5); // never sent
}

TEST(FlowDelayer, MembersInDeclarationOrder)
{
    TestLogicEngine engine;
    FRTarget* d = engine.add("DelayerINT", "d");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> properties;
    // The strings are built from text and length, so they don't depend on a terminating zero. The
    // last part is 1 for a saved property and 0 for the others.
    for (const FRPropertyDesc& p : d->GetDesc()->m_Properties)
        properties.push_back(std::string(p.m_Name.GetText(), p.m_Name.GetLength()) + ":" +
                             std::string(p.m_TypeText.GetText(), p.m_TypeText.GetLength()) + ":" +
                             (p.IsSaved() ? "1" : "0"));
    // The order is part of the check, so moving a declaration fails the test even if the members
    // stay the same. Data comes last, after the shared settings.
    EXPECT_EQ(properties, (std::vector<std::string>{
                              "originalProcessEnabled:bool:1", "processEnabled:bool:1", "AutoOn:bool:1",
                              "AutoOff:bool:1", "timeout:float:1", "send_out_if_a_new_input_comming:bool:0",
                              "new_input_ignored:bool:0", "Owner:ResourceOwnerBase:0", "PauseMode:int:0",
                              "skipHotseat:bool:0", "DEBUG_godMode_scale:float:0", "Data:s64:1"}));
    std::vector<std::string> slots;
    for (const FRSlotDesc& s : d->GetDesc()->m_Slots)
        slots.push_back(std::string(s.m_Name.GetText(), s.m_Name.GetLength()) + ":" +
                        std::string(s.m_ArgType.GetText(), s.m_ArgType.GetLength()));
    EXPECT_EQ(slots, (std::vector<std::string>{"enableProcess:void", "disableProcess:void", "getRemainingTime:void",
                                               "setTimeout:float", "cancel:void", "force:void", "ultraForce:void",
                                               "pause:void", "cont:void", "multiplyRemainingTime:float",
                                               "input:Qv::s64"}));
    // Signals are found by position: remainingTime comes first and the output of the variant
    // follows it.
    EXPECT_EQ(d->FindSignal("remainingTime"), 0);
    EXPECT_EQ(d->FindSignal("output"), 1);
    EXPECT_EQ(d->GetDesc()->m_InterfaceNames.getCount(), 2);
    EXPECT_NE(d->GetInterface<FRAlarmable>(), nullptr);
    EXPECT_NE(d->GetInterface<FRResource>(), nullptr);
    // The bare base has no input and no output.
    FRTarget* base = engine.add("DelayerBase", "b");
    // A negative index means that there is no such member. Input and output depend on the value
    // type and so come with the variants.
    EXPECT_LT(base->FindSlot("input"), 0);
    EXPECT_LT(base->FindSignal("output"), 0);
}
