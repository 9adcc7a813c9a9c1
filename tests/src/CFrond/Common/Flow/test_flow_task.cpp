// Tasks and task managers: start and stop by priority, pre-emption, pausable
// and uninterruptable tasks, refused priorities, stop-all, priority changes,
// the interface, the queue's forms, resets and missing managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/Flow/Task.h"
#include "flowtest.h"

using zztest::call;
using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

struct TaskEntry {
    const char* id; // short ID; the node's name is the same
    const char* type;
    // 64 bits wide, as one test gives a priority beyond 32 bits.
    long long priority;
};

// The signals of a task type, each with the probe slot its value needs.
std::vector<std::pair<std::string, std::string>> taskSignals(const std::string& type)
{
    // These five are common to the task types. TaskBase and Task have no others, and the two
    // special types add theirs below.
    std::vector<std::pair<std::string, std::string>> signals = {
        {"can_Start", "void"}, {"cannot_Start", "void"}, {"Started", "void"}, {"prioritySlotBusy", "void"},
        {"Stopped", "void"}};
    if (type == "TaskPausable") {
        signals.push_back({"Continue", "void"});
        signals.push_back({"Pause", "void"});
    } else if (type == "TaskUnInterruptable") {
        signals.push_back({"InterruptNeed", "void"});
        signals.push_back({"InterruptNeed_with_priority", "int"});
    }
    return signals;
}

// A manager m and its interface mi, and the tasks; every signal reaches a
// probe named "<node>:<signal>".
std::vector<std::string> taskLines(const std::vector<TaskEntry>& tasks, const std::vector<std::string>& extra = {})
{
    // The manager comes first because the interface and each task refer to it by name.
    std::vector<std::string> lines = {"m = TaskManager('m')", "mi = TaskManagerInterface('mi')", "mi.TaskManager = m"};
    auto probe = [&lines](const std::string& node, const std::string& signal, const std::string& slot) {
        // For node a and signal Started this adds "a_Started = LogicProbe('a:Started')" and
        // "a.connect('Started', a_Started, 'void')". The ID needs the underscore to be a valid
        // name in the logic text, while the log shows the name with the colon.
        const std::string id = node + "_" + signal;
        lines.push_back(id + " = LogicProbe('" + node + ":" + signal + "')");
        lines.push_back(node + ".connect('" + signal + "', " + id + ", '" + slot + "')");
    };
    probe("m", "empty", "void");
    probe("m", "prioritySlotIsAlreadyUsed", "int");
    probe("mi", "activePriority", "int");
    probe("mi", "noActiveTask", "void");
    for (const TaskEntry& t : tasks) {
        lines.push_back(std::string(t.id) + " = " + t.type + "('" + t.id + "')");
        lines.push_back(std::string(t.id) + ".priority = " + std::to_string(t.priority));
        lines.push_back(std::string(t.id) + ".TaskManager = m");
        for (const auto& [signal, slot] : taskSignals(t.type))
            probe(t.id, signal, slot);
    }
    // The extra lines come last, so they can name the manager and any task, and can redirect a
    // signal that was wired to a probe above.
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

TaskManager* managerOf(TestLogicEngine& engine)
{
    return static_cast<TaskManager*>(engine.node("m"));
}

// The queue as "a b" (active task first when it heads the queue), then the
// active task after a bar.
std::string queueOf(TestLogicEngine& engine)
{
    // Queue and Active are read separately because they can disagree: a waiting task may head the
    // queue while an uninterruptable one is still active. With both empty the result is " |".
    TaskManager* m = managerOf(engine);
    std::string out;
    for (TaskBase* t : m->Queue)
        out += (out.empty() ? "" : " ") + std::string(t->GetName().GetText(), t->GetName().GetLength());
    out += " |";
    if (m->Active)
        out += " " + std::string(m->Active->GetName().GetText(), m->Active->GetName().GetLength());
    return out;
}

// Runs slot calls ("a.Start", "m.stopAll", "b.changePriority=12") and gives
// the signals they caused.
std::string steps(TestLogicEngine& engine, SignalLog& log, const std::vector<std::string>& calls)
{
    // Only the log is cleared. The queue and the task states carry over from one steps call to the
    // next, so the calls within a test build on each other.
    log.clear();
    for (const std::string& c : calls) {
        const size_t dot = c.find('.');
        // In "b.changePriority=12" the dot is at 1 and the equals sign at 16, which gives node
        // "b", a slot name of 16 - 1 - 1 = 14 characters and the value 12. Without an equals sign
        // the rest of the text is the slot, called with no value.
        const size_t eq = c.find('=');
        const std::string node = c.substr(0, dot);
        if (eq == std::string::npos) {
            EXPECT_TRUE(call(engine, node, c.substr(dot + 1))) << c;
        } else {
            EXPECT_TRUE(callInt(engine, node, c.substr(dot + 1, eq - dot - 1), std::stoll(c.substr(eq + 1)))) << c;
        }
    }
    return nodeSummary(log);
}

} // namespace

// b (5) starts first and a (10) then takes over, while b stays in the queue. A plain task is
// stopped and later started again; a pausable one gets Pause and Continue instead.
TEST(FlowTask, AHigherTaskPushesTheActiveOneAside)
{
    struct Case {
        const char* typeB;
        const char* startBoth;
        const char* stopA;
    };
    const Case cases[] = {
        {"Task", "b:Started(), b:Stopped(), a:Started()", "a:Stopped(), b:Started()"},
        {"TaskPausable", "b:Started(), b:Pause(), a:Started()", "a:Stopped(), b:Continue()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeB);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"a", "Task", 10}, {"b", c.typeB, 5}})));
        EXPECT_EQ(steps(engine, log, {"b.Start", "a.Start"}), c.startBoth);
        EXPECT_EQ(queueOf(engine), "a b | a");
        auto* a = static_cast<TaskBase*>(engine.node("a"));
        auto* b = static_cast<TaskBase*>(engine.node("b"));
        // A task's state is 2 while active, 1 while it waits in the queue and 0 outside it. The
        // manager's state is the priority of the active task, here 10.
        EXPECT_EQ(a->GetState(), 2);
        EXPECT_EQ(b->GetState(), 1);
        EXPECT_EQ(managerOf(engine)->GetState(), 10);
        EXPECT_EQ(steps(engine, log, {"a.Stop"}), c.stopA);
        EXPECT_EQ(a->GetState(), 0);
        // A lower task started later waits without a signal; stopping it
        // while it waits says nothing either.
        EXPECT_EQ(steps(engine, log, {"a.Start"}), std::string(c.typeB) == "Task" ? "b:Stopped(), a:Started()"
                                                                                  : "b:Pause(), a:Started()");
        // b left and came back while waiting, so it starts afresh.
        EXPECT_EQ(steps(engine, log, {"b.Stop", "b.Start", "a.Stop"}), "a:Stopped(), b:Started()");
        // b is the last task in the queue, so after its own Stopped the manager reports empty,
        // once.
        EXPECT_EQ(steps(engine, log, {"b.Stop"}), "b:Stopped(), m:empty()");
    }
}

// Each priority can be held by one queued task at a time. A refusal is reported twice, first by
// the manager with the number and then by the task, and leaves the queue as it was.
TEST(FlowTask, APriorityInUseIsRefused)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"a", "Task", 5}, {"b", "Task", 5}, {"c", "Task", 3}})));
    EXPECT_EQ(steps(engine, log, {"a.Start", "b.Start"}), "a:Started(), m:prioritySlotIsAlreadyUsed(5), b:prioritySlotBusy()");
    EXPECT_EQ(queueOf(engine), "a | a");
    // Starting a queued task again changes nothing.
    EXPECT_EQ(steps(engine, log, {"a.Start"}), "");
    // A change to a priority in use, the task's own included, is refused.
    EXPECT_EQ(steps(engine, log, {"c.Start", "c.changePriority=5"}),
              "m:prioritySlotIsAlreadyUsed(5), c:prioritySlotBusy()");
    // c already holds 3 itself, and the check makes no exception for that.
    EXPECT_EQ(steps(engine, log, {"c.changePriority=3"}), "m:prioritySlotIsAlreadyUsed(3), c:prioritySlotBusy()");
    EXPECT_EQ(queueOf(engine), "a c | a");
    // A waiting task raised above the active one takes its place.
    EXPECT_EQ(steps(engine, log, {"c.changePriority=8"}), "a:Stopped(), c:Started()");
    // c went from 3 to 8 and passed a (5), so the queue is sorted anew and the active task changes
    // with it. The plain task a is stopped but keeps its place as a waiting task.
    EXPECT_EQ(queueOf(engine), "c a | c");
    EXPECT_EQ(static_cast<TaskBase*>(engine.node("c"))->priority, 8);
    // Lowered below a waiting task, the active one gives way.
    EXPECT_EQ(steps(engine, log, {"c.changePriority=1"}), "c:Stopped(), a:Started()");
    EXPECT_EQ(queueOf(engine), "a c | a");
    // Outside the queue a change only stores the priority.
    EXPECT_EQ(steps(engine, log, {"b.changePriority=5"}), "m:prioritySlotIsAlreadyUsed(5), b:prioritySlotBusy()");
    // b was refused 5 above because a holds it in the queue, although b itself is outside. 7 is
    // free and is stored without a signal; it counts at b.Start, where it beats a's 5.
    EXPECT_EQ(steps(engine, log, {"b.changePriority=7", "b.Start"}), "a:Stopped(), b:Started()");
}

// The higher task t enters at the head of the queue, but u remains active until it is stopped. All
// that u gets is the two InterruptNeed signals, the second with the priority of the task that
// wants its place.
TEST(FlowTask, AnUninterruptableTaskIsOnlyAskedToGiveWay)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"u", "TaskUnInterruptable", 5}, {"t", "Task", 8}})));
    EXPECT_EQ(steps(engine, log, {"u.Start", "t.Start"}),
              "u:Started(), u:InterruptNeed(), u:InterruptNeed_with_priority(8)");
    EXPECT_EQ(queueOf(engine), "t u | u");
    // Heading the queue does not make a task active: t is still in the waiting state.
    EXPECT_EQ(static_cast<TaskBase*>(engine.node("t"))->GetState(), 1);
    // Stopping u is what hands over to t; no second t.Start is needed.
    EXPECT_EQ(steps(engine, log, {"u.Stop"}), "u:Stopped(), t:Started()");
}

// The request to give way belongs to the start of t. The two further u.Start calls find u queued
// and active, so they must not send the pair of InterruptNeed signals again.
TEST(FlowTask, ARepeatedStartOfTheActiveUninterruptableTaskAsksOnce)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"u", "TaskUnInterruptable", 5}, {"t", "Task", 8}})));
    // Starting the active task again while t waits asks nothing more.
    EXPECT_EQ(steps(engine, log, {"u.Start", "t.Start", "u.Start", "u.Start"}),
              "u:Started(), u:InterruptNeed(), u:InterruptNeed_with_priority(8)");
    EXPECT_EQ(queueOf(engine), "t u | u");
    EXPECT_EQ(steps(engine, log, {"u.Stop"}), "u:Stopped(), t:Started()");
}

// A lower task gets cannot_Start, and with no active task the answer is can_Start. For a higher
// one it depends on which task is asked whether it can be interrupted. Version 5 asks the active
// one: u refuses hi, and a lets uhi in. Version 4 asks the asking one: hi gets can_Start even
// against u, and uhi gets cannot_Start even against a.
TEST(FlowTask, IsCanStartByLogicVersion)
{
    struct Case {
        int version;
        // Null when no task is active at the time of the question.
        const char* active; // started first
        const char* asking;
        const char* answer;
    };
    // a: Task 5, u: TaskUnInterruptable 5, hi: Task 9, uhi: TaskUnInterruptable 9, lo: Task 1.
    const Case cases[] = {
        {5, nullptr, "lo", "lo:can_Start()"},
        {5, "a", "lo", "lo:cannot_Start()"},
        {5, "a", "hi", "hi:can_Start()"},
        {5, "u", "hi", "hi:cannot_Start()"},  // the active task cannot stop
        {4, "u", "hi", "hi:can_Start()"},     // older tables asked the asking task
        {4, "a", "uhi", "uhi:cannot_Start()"},
        {5, "a", "uhi", "uhi:can_Start()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + (c.active ? c.active : "-") + " " + c.asking);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine(c.version);
        // a and u share priority 5, and hi and uhi share 9. This causes no refusal, as at most one
        // task is started in each case and only queued tasks hold their priority.
        ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"a", "Task", 5},
                                                         {"u", "TaskUnInterruptable", 5},
                                                         {"hi", "Task", 9},
                                                         {"uhi", "TaskUnInterruptable", 9},
                                                         {"lo", "Task", 1}})));
        if (c.active)
            call(engine, c.active, "Start");
        // Taken after the first start, to show that the question leaves both queue and active task
        // alone.
        const std::string before = queueOf(engine);
        EXPECT_EQ(steps(engine, log, {std::string(c.asking) + ".isCanStart"}), c.answer);
        EXPECT_EQ(queueOf(engine), before); // nothing is started
    }
}

// stopAll stops the active task, which starts the next one, which is stopped in its turn, so each
// interruptable task in the queue shows up in the signals. An uninterruptable task that becomes
// active ends this, and the tasks still waiting are dropped without a signal. forcedStopAll stops
// such a task as well.
TEST(FlowTask, StopAllAndForcedStopAll)
{
    struct Case {
        std::vector<TaskEntry> tasks; // started in this order
        const char* slot;
        const char* signals;
        const char* left;
    };
    // In the first case empty comes twice: once when c, the last task, leaves the queue, and once
    // from stopAll itself. With no tasks only the second remains, as the forcedStopAll case
    // without tasks shows. In the second case u starts after a and stays, and c, which never ran,
    // is gone from the queue. stopThisPriority=5 removes the waiting b silently, 10 stops the
    // active a and starts b, and 4 matches no task and changes nothing.
    const Case cases[] = {
        {{{"a", "Task", 10}, {"b", "Task", 5}, {"c", "Task", 1}},
         "m.stopAll",
         "a:Stopped(), b:Started(), b:Stopped(), c:Started(), c:Stopped(), m:empty(), m:empty()",
         " |"},
        {{{"a", "Task", 10}, {"u", "TaskUnInterruptable", 5}, {"c", "Task", 1}},
         "m.stopAll",
         "a:Stopped(), u:Started()",
         "u | u"},
        {{{"u", "TaskUnInterruptable", 10}, {"b", "Task", 5}}, "m.stopAll", "", "u | u"},
        {{{"u", "TaskUnInterruptable", 10}, {"b", "Task", 5}},
         "m.forcedStopAll",
         "u:Stopped(), b:Started(), b:Stopped(), m:empty(), m:empty()",
         " |"},
        {{}, "m.forcedStopAll", "m:empty()", " |"},
        {{{"u", "TaskUnInterruptable", 10}, {"b", "Task", 5}}, "mi.forcedStopAll",
         "u:Stopped(), b:Started(), b:Stopped(), m:empty(), m:empty()", " |"},
        {{{"a", "Task", 10}, {"b", "Task", 5}}, "m.stopThisPriority=5", "", "a | a"},
        {{{"a", "Task", 10}, {"b", "Task", 5}}, "m.stopThisPriority=10", "a:Stopped(), b:Started()", "b | b"},
        {{{"a", "Task", 10}}, "m.stopThisPriority=4", "", "a | a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot + std::string(" ") + c.signals);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, taskLines(c.tasks)));
        // Started from the highest priority down, so the first task becomes active and the others
        // queue up behind it. The signals of these starts are not part of the expectation, as
        // steps clears the log.
        for (const TaskEntry& t : c.tasks)
            call(engine, t.id, "Start");
        EXPECT_EQ(steps(engine, log, {c.slot}), c.signals);
        EXPECT_EQ(queueOf(engine), c.left);
    }
}

// The two connections form a ring: b and c would start each other for as long as stopAll kept
// stopping them. Starts that arrive while it runs are therefore ignored.
TEST(FlowTask, AStartDuringStopAllIsIgnored)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // b's "Stopped" starts c, and c's "Stopped" starts b again.
    ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"a", "Task", 10}, {"b", "Task", 5}, {"c", "Task", 3}},
                                                    {"b.connect('Stopped', c, 'Start')",
                                                     "c.connect('Stopped', b, 'Start')"})));
    // Only a and b are queued. c stays outside, so an accepted start of it would show as
    // c:Started().
    call(engine, "a", "Start");
    call(engine, "b", "Start");
    // There is no b:Stopped() here although b is stopped: the extra line connects that signal to c
    // in place of its probe.
    EXPECT_EQ(steps(engine, log, {"m.stopAll"}), "a:Stopped(), b:Started(), m:empty(), m:empty()");
    EXPECT_EQ(queueOf(engine), " |");
}

TEST(FlowTask, CancelIfNotActivatedAndTheInterface)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // A priority beyond 32 bits compares by its low 32 bits (7) and is
    // reported whole (until a reset, which keeps the low 32 bits).
    ASSERT_TRUE(
        zztest::loadLogic(engine, taskLines({{"a", "Task", (1LL << 33) + 7}, {"b", "TaskPausable", 5}}), false));
    EXPECT_EQ(steps(engine, log, {"mi.getActivePriority"}), "mi:noActiveTask()");
    // b (5) is active first and is then paused by a, whose priority compares as 7. This leaves one
    // waiting and one active task for the cancel calls below.
    call(engine, "b", "Start");
    call(engine, "a", "Start");
    // 2^33 + 7 is 8589934599, the whole number. The manager's state below gives only the low 32
    // bits, 7.
    EXPECT_EQ(steps(engine, log, {"mi.getActivePriority"}), "mi:activePriority(8589934599)");
    EXPECT_EQ(managerOf(engine)->GetState(), 7);
    // a is the active task, so the cancel does nothing to it.
    EXPECT_EQ(steps(engine, log, {"a.Cancel_IfNotActivated"}), "");
    EXPECT_EQ(steps(engine, log, {"b.Cancel_IfNotActivated"}), ""); // a waiting task leaves silently
    EXPECT_EQ(queueOf(engine), "a | a");
    // b has left the queue, so a has no successor and no Continue follows. The first empty comes
    // from a leaving, the second from stopAll, here called through the interface.
    EXPECT_EQ(steps(engine, log, {"mi.stopAll"}), "a:Stopped(), m:empty(), m:empty()");
}

TEST(FlowTask, ResetRestoresPrioritiesButNotAPausableOnes)
{
    TestLogicEngine engine;
    ASSERT_TRUE(
        zztest::loadLogic(engine, taskLines({{"a", "Task", 10}, {"b", "TaskPausable", 5}}, {"u = Task('u')"}), false));
    auto* a = static_cast<TaskBase*>(engine.node("a"));
    auto* b = static_cast<TaskPausable*>(engine.node("b"));
    auto* u = static_cast<TaskBase*>(engine.node("u"));
    // u has no priority line, and until a reset it holds a marker of its own for this, not 0.
    EXPECT_EQ(u->priority, TaskBase::kUnsetPriority);
    call(engine, "b", "Start");
    call(engine, "a", "Start");
    // Both changes keep the order, 12 before 6, so a remains active and b paused.
    callInt(engine, "a", "changePriority", 12);
    callInt(engine, "b", "changePriority", 6);
    EXPECT_TRUE(b->Paused);
    engine.Reset();
    // a goes back from 12 to the 10 of the logic file. The pausable b keeps the 6 set at run time,
    // and only its Paused flag is cleared.
    EXPECT_EQ(a->priority, 10);
    EXPECT_EQ(b->priority, 6);
    EXPECT_FALSE(b->Paused);
    EXPECT_EQ(u->priority, 0); // never set: 0 after a reset
    // A reset also empties the queue and leaves no active task, so a is back in state 0.
    EXPECT_EQ(queueOf(engine), " |");
    EXPECT_EQ(a->GetState(), 0);
}

// Neither the tasks nor the interface has a TaskManager set. Their slots must then return without
// a signal and without changing the task.
TEST(FlowTask, WithoutAManagerNothingHappens)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    std::vector<std::string> lines = {"base = TaskBase('base')", "lone = TaskPausable('lone')",
                                      "mi = TaskManagerInterface('mi')", "lone.priority = 3"};
    // Every signal is connected to the one probe p, so that an empty log shows real silence and
    // not a missing connection. TaskBase stands for the types with the five common signals only.
    for (const char* node : {"base", "lone"})
        for (const auto& [signal, slot] : taskSignals(std::string(node) == "base" ? "TaskBase" : "TaskPausable"))
            lines.push_back(std::string(node) + ".connect('" + signal + "', p, '" + slot + "')");
    lines.push_back("mi.connect('noActiveTask', p, 'void')");
    lines.push_back("mi.connect('activePriority', p, 'int')");
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"p"})));
    for (const char* node : {"base", "lone"}) {
        for (const char* slot : {"Start", "isCanStart", "Cancel_IfNotActivated", "Stop"})
            call(engine, node, slot);
        // The 9 is not stored: without a manager lone keeps its 3, unlike a task that has a
        // manager but is outside the queue.
        callInt(engine, node, "changePriority", 9);
    }
    // getActivePriority stays silent as well. noActiveTask is sent for a manager with nothing
    // active, not for a missing manager.
    for (const char* slot : {"stopAll", "forcedStopAll", "getActivePriority"})
        call(engine, "mi", slot);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(static_cast<TaskBase*>(engine.node("lone"))->priority, 3);
    EXPECT_FALSE(static_cast<TaskPausable*>(engine.node("lone"))->Paused);
}

TEST(FlowTask, TheQueuesTextAndStoredForms)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, taskLines({{"t1", "Task", 10}, {"t2", "Task", 5}}, {"x = IntNumber('x')"})));
    call(engine, "t2", "Start");
    call(engine, "t1", "Start");
    TaskManager* m = managerOf(engine);
    // The property's provider converts the array to and from text and reads its stored form, so
    // the test can use it on arrays that belong to no manager.
    FRPropertyDesc& queue = m->GetProperty(static_cast<unsigned>(m->FindProperty("Queue")));
    EXPECT_EQ(queue.m_TypeText, "[TaskBase]");
    EXPECT_EQ(queue.m_Provider->GetDefinition(0), "TaskBase[]");
    EXPECT_EQ(queue.m_Provider->ToString(&engine, &m->Queue), "{t1, t2}");
    const Qv::DynamicArray<TaskBase*> none;
    EXPECT_EQ(queue.m_Provider->ToString(&engine, const_cast<Qv::DynamicArray<TaskBase*>*>(&none)), "{}");
    // Text: names that are no task stay as none.
    auto* parsed = static_cast<Qv::DynamicArray<TaskBase*>*>(queue.m_Provider->Parse(&engine, "{t2, nope, x, t1}"));
    // Parsing keeps the positions: "nope" names no node and x is a number node, and both leave a
    // null entry, so the count stays 4.
    ASSERT_EQ(parsed->getCount(), 4);
    EXPECT_EQ((*parsed)[1], nullptr);
    EXPECT_EQ((*parsed)[2], nullptr);
    EXPECT_EQ(queue.m_Provider->ToString(&engine, parsed), "{t2, None, None, t1}");
    // Cleared so that an error left by the two unusable names is not carried into the load below.
    queue.m_Provider->ClearError();
    // Stored: a count and table indices; entries that name no task are left
    // out.
    RCOReference<DataBuffer> stored(new DataBuffer(64));
    DataBufferIOHandler out(stored);
    // The stored form is built by hand: a 16-bit count, then one 16-bit table index for each
    // entry. The count includes the entries that will be dropped.
    out.se_write<short>(4);
    for (const char* node : {"t2", "nope", "x", "t1"}) {
        FRTarget* target = engine.node(node);
        // The two bad entries differ: "nope" has no node and is written as 0xFFFF, while x gives a
        // valid index of a node that is not a task.
        out.se_write<Qv::u16>(static_cast<Qv::u16>(target ? target->GetTableIndex() : 0xFFFF));
    }
    DataBufferIOHandler handler(stored);
    Qv::DynamicArray<TaskBase*> loaded;
    queue.m_Provider->LoadValue(&engine, handler, &loaded, 44);
    // Unlike the text form, loading leaves no null entries: four indices give an array of two, in
    // the stored order.
    EXPECT_EQ(queue.m_Provider->ToString(&engine, &loaded), "{t2, t1}");
    // The stored layout of a manager: the old "Priorities" list only up to
    // version 3.
    EXPECT_TRUE(m->IsPropertySerializable(m->GetProperty(1), 3));
    EXPECT_FALSE(m->IsPropertySerializable(m->GetProperty(1), 44));
}

// The expected texts list the members in the order of the type's descriptor, so a member that is
// moved, renamed or given another argument type fails here. For example changePriority, which
// takes a Qv::s64, reads "changePriority:Qv::s64", and Start reads just "Start".
TEST(FlowTask, SlotsAndSignalsInDeclarationOrder)
{
    struct Case {
        const char* type;
        const char* slots;
        const char* signals;
    };
    const Case cases[] = {
        {"TaskPausable", "isCanStart Start Stop Cancel_IfNotActivated changePriority:Qv::s64",
         "can_Start cannot_Start Started prioritySlotBusy Stopped Continue Pause"},
        {"TaskUnInterruptable", "isCanStart Start Stop Cancel_IfNotActivated changePriority:Qv::s64",
         "can_Start cannot_Start Started prioritySlotBusy Stopped InterruptNeed InterruptNeed_with_priority:Qv::s64"},
        {"TaskManager", "stopAll forcedStopAll stopThisPriority:Qv::s64", "empty prioritySlotIsAlreadyUsed:Qv::s64"},
        {"TaskManagerInterface", "stopAll forcedStopAll getActivePriority", "activePriority:Qv::s64 noActiveTask"},
    };
    // "name" for a member that carries nothing, "name:type" otherwise.
    auto member = [](const FRStr& name, const FRStr& type) {
        std::string text(name.GetText(), name.GetLength());
        if (type != "void")
            text += ":" + std::string(type.GetText(), type.GetLength());
        return text;
    };
    TestLogicEngine engine;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The counter gives each node a name of its own, n0 to n3, as all of them live in one
        // engine.
        FRTarget* node = engine.add(c.type, "n" + std::to_string(n++));
        // Has to end the test at once, since the loops below go through the pointer.
        ASSERT_NE(node, nullptr);
        std::string slots;
        for (const FRSlotDesc& s : node->GetDesc()->m_Slots)
            slots += (slots.empty() ? "" : " ") + member(s.m_Name, s.m_ArgType);
        std::string signals;
        for (const FRSignalDesc& s : node->GetDesc()->m_Signals)
            signals += (signals.empty() ? "" : " ") + member(s.m_Name, s.m_ArgType);
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(signals, c.signals);
    }
}
