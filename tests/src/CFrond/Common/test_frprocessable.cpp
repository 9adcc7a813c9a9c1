// Processing queues: membership, the pass with its lazy removal, the host's
// queue order, reset and re-queueing after a load.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "frprocessnodes.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace {

using frproc::processLog;

// Five workers "A".."E" of queue 2, initialised (registered, none enabled).
class QueueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is shared by all workers and outlives the engine, so it is cleared before and
        // after each test to keep entries from leaking into the next.
        processLog().clear();
        for (const char* name : {"A", "B", "C", "D", "E"})
            ASSERT_NE(engine.add("TstWorkerC", name), nullptr);
        engine.Initialize();
    }
    void TearDown() override { processLog().clear(); }

    FRProcessableBase* worker(const std::string& name)
    {
        // Returns null if the node is not processable. The tests use the result unchecked, so the
        // name must be one of the five.
        return dynamic_cast<FRProcessableBase*>(engine.node(name));
    }
    frproc::TstWorker<2>* workerNode(const std::string& name)
    {
        // The cast is not checked: it holds because SetUp creates each node as TstWorkerC, the
        // worker type of queue 2.
        return static_cast<frproc::TstWorker<2>*>(engine.node(name));
    }
    // The members of queue 2 in order, checking that every stored position
    // matches and that every other worker has none.
    std::vector<std::string> members()
    {
        std::vector<std::string> names;
        ProcessableQueue* queue = engine.GetProcessableQueue(2);
        for (int i = 0; i < queue->GetCount(); ++i) {
            FRProcessableBase* m = queue->GetMember(i);
            EXPECT_EQ(m->GetQueuePosition(), i);
            const FRStr& name = m->GetProcessableTarget()->GetName();
            names.emplace_back(name.GetText(), name.GetLength());
        }
        // A worker that left the queue must also have lost its position, or a later enable could
        // take it for a member.
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            bool member = false;
            for (const std::string& n : names)
                member = member || n == name;
            if (!member) {
                EXPECT_EQ(worker(name)->GetQueuePosition(), -1) << name;
            }
        }
        return names;
    }
    std::vector<std::string> pass()
    {
        // Clearing first makes the returned copy hold this pass alone, in the order in which the
        // workers ran.
        processLog().clear();
        engine.ProcessQueue(2, 1.0f / 60.0f);
        return processLog();
    }

    zztest::TestLogicEngine engine;
};

typedef std::vector<std::string> Names;

// One row of the table. The script entry {"A", '-', "B"} makes A disable B during A's turn, and
// '+' enables. A script acts once: in the row where A disables B and C enables it again, the
// second pass runs B.
struct QueueCase {
    const char* what;
    Names enabled;                                                // enabled in this order before the pass
    std::vector<std::tuple<std::string, char, std::string>> script; // worker, '+'/'-', other worker
    Names processed;                                              // the first pass
    Names after;                                                  // members after it
    Names processed2;                                             // a second pass
    Names after2;
};

// The rows pin one rule: a member leaves the queue when the pass skipped it and it is still
// disabled at the end. In the last row A disables itself and B; A has run and stays, B is dropped,
// and the second pass runs nobody and drops A.
TEST_F(QueueFixture, PassesFollowTheirScripts)
{
    const QueueCase cases[] = {
        {"enabled twice is in once", {"A", "A"}, {}, {"A"}, {"A"}, {"A"}, {"A"}},
        {"disabled by an earlier member is skipped and dropped",
         {"A", "B", "C"},
         {{"A", '-', "B"}},
         {"A", "C"},
         {"A", "C"},
         {"A", "C"},
         {"A", "C"}},
        {"disables itself and is enabled again by a later member",
         {"A", "B", "C"},
         {{"B", '-', "B"}, {"C", '+', "B"}},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"disabled before its turn and enabled again after it keeps its place",
         {"A", "B", "C"},
         {{"A", '-', "B"}, {"C", '+', "B"}},
         {"A", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"disabled and enabled at once before its turn runs",
         {"A", "B", "C"},
         {{"A", '-', "C"}, {"A", '+', "C"}},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"enabled during the pass is appended and runs in it",
         {"A", "B"},
         {{"A", '+', "D"}},
         {"A", "B", "D"},
         {"A", "B", "D"},
         {"A", "B", "D"},
         {"A", "B", "D"}},
        {"disabled after its turn stays until the next pass",
         {"A", "B", "C"},
         {{"C", '-', "A"}},
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"B", "C"},
         {"B", "C"}},
        {"several dropped keep the order of the rest",
         {"A", "B", "C", "D", "E"},
         {{"A", '-', "B"}, {"A", '-', "D"}},
         {"A", "C", "E"},
         {"A", "C", "E"},
         {"A", "C", "E"},
         {"A", "C", "E"}},
        {"the first and the last dropped",
         {"A", "B", "C", "D", "E"},
         {{"B", '-', "A"}, {"B", '-', "E"}},
         {"A", "B", "C", "D"},
         {"A", "B", "C", "D"},
         {"B", "C", "D"},
         {"B", "C", "D"}},
        {"a member that disables itself has had its turn",
         {"A", "B"},
         {{"A", '-', "A"}, {"A", '-', "B"}},
         {"A"},
         {"A"},
         {},
         {}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Disabling alone would leave the members of the last row in place until a pass, so the
        // queue is emptied first. Flags and scripts are then cleared by hand because the workers
        // are shared by the rows.
        engine.RemoveAllProcessables();
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            worker(name)->DisableProcess();
            workerNode(name)->script.clear();
        }
        // The order of these calls is the order in the queue, so the names in a row must not be
        // sorted.
        for (const std::string& name : c.enabled)
            worker(name)->EnableProcess();
        for (const auto& step : c.script)
            workerNode(std::get<0>(step))->script.emplace_back(std::get<1>(step), std::get<2>(step));

        EXPECT_EQ(pass(), c.processed);
        EXPECT_EQ(members(), c.after);
        // Nothing is enabled or disabled between the passes, so this one shows what the first left
        // behind, such as a member that was disabled after its turn.
        EXPECT_EQ(pass(), c.processed2);
        EXPECT_EQ(members(), c.after2);
    }
}

TEST_F(QueueFixture, DroppedNodeEnabledAgainGoesToTheEnd)
{
    for (const char* name : {"A", "B", "C"})
        worker(name)->EnableProcess();
    workerNode("A")->script.emplace_back('-', "B");
    // B is skipped and still disabled when the pass ends, so it loses its place. Had C enabled it
    // again within the pass, it would have kept position 1, as in the table above.
    pass();
    EXPECT_EQ(members(), (Names{"A", "C"}));
    worker("B")->EnableProcess();
    EXPECT_EQ(members(), (Names{"A", "C", "B"}));
    EXPECT_EQ(pass(), (Names{"A", "C", "B"}));
}

TEST_F(QueueFixture, DisablingOnlyClearsTheFlagsUntilThePass)
{
    worker("A")->EnableProcess();
    ASSERT_TRUE(workerNode("A")->m_ProcessEnabled);
    // Leaving the queue at once would shift members under a running pass. So the flags go now, the
    // position stays 0, and the next pass skips A and sets the position to -1.
    worker("A")->DisableProcess();
    EXPECT_FALSE(workerNode("A")->m_ProcessEnabled);
    EXPECT_FALSE(worker("A")->IsProcessActive());
    EXPECT_EQ(worker("A")->GetQueuePosition(), 0);
    EXPECT_EQ(pass(), Names{});
    EXPECT_EQ(worker("A")->GetQueuePosition(), -1);
}

TEST_F(QueueFixture, ResetProcessReturnsToTheRegisteredState)
{
    // B registers enabled, A disabled.
    zztest::TestLogicEngine other;
    FRTarget* a = other.add("TstWorkerC", "A");
    FRTarget* b = other.add("TstWorkerC", "B");
    // Must come before Initialize, which records the flag as the state that ResetProcess returns
    // to.
    ASSERT_TRUE(zztest::setLogicProperty(b, "processEnabled", "True"));
    other.Initialize();
    auto* pa = dynamic_cast<FRProcessableBase*>(a);
    auto* pb = dynamic_cast<FRProcessableBase*>(b);
    EXPECT_FALSE(pa->GetOriginalProcessEnabledRef());
    EXPECT_TRUE(pb->GetOriginalProcessEnabledRef());

    // Both workers are moved away from their registered state, so a reset that only enables or
    // only disables would fail for one of them.
    pa->EnableProcess();
    pb->DisableProcess();
    pa->ResetProcess();
    pb->ResetProcess();
    EXPECT_FALSE(pa->GetProcessEnabledRef());
    EXPECT_TRUE(pb->GetProcessEnabledRef());
    EXPECT_TRUE(pb->IsProcessActive());

    processLog().clear();
    // The reset leaves A disabled, so this pass drops it without running it, and B is the sole
    // member at position 0.
    other.ProcessQueue(2, 0.1f);
    EXPECT_EQ(processLog(), Names{"B"});
    EXPECT_EQ(pa->GetQueuePosition(), -1);
    EXPECT_EQ(pb->GetQueuePosition(), 0);
}

TEST(FRQueues, HostRunsTheQueuesInItsOrder)
{
    processLog().clear();
    zztest::TestLogicEngine engine;
    // The index in this list is the queue number, and each node is named after it, so the log
    // reads directly as the order of the queues.
    const char* types[] = {"TstWorkerA", "TstWorkerB", "TstWorkerC", "TstWorkerD", "TstWorkerE",
                           "TstWorkerF", "TstWorkerG", "TstWorkerH", "TstWorkerI"};
    for (int q = 0; q < kFRProcessableTypeCount; ++q) {
        FRTarget* node = engine.add(types[q], "q" + std::to_string(q));
        ASSERT_NE(node, nullptr) << types[q];
        ASSERT_TRUE(zztest::setLogicProperty(node, "processEnabled", "True"));
    }
    engine.Initialize();
    for (int q = 0; q < kFRProcessableTypeCount; ++q) {
        // Looks the node up by index, which relies on the engine keeping its objects in the order
        // they were added. The type check below would catch a shift.
        auto* p = dynamic_cast<FRProcessableBase*>(engine.GetObject(static_cast<unsigned>(q)));
        EXPECT_EQ(p->GetProcessableType(), q);
        p->EnableProcess();
    }
    zztest::runLogicFrame(engine, 0.5f);
    // Seven of the nine queues run in a frame. The workers of queues 1 and 8 are enabled as well
    // but have no entry, so adding either queue to the host's frame would break this line.
    EXPECT_EQ(processLog(), (Names{"q5", "q7", "q6", "q4", "q0", "q2", "q3"}));
    EXPECT_FLOAT_EQ(engine.GetTime(), 0.5f);
    processLog().clear();
}

TEST(FRQueues, QueuesAreMadeOnDemandAndOnlyNineExist)
{
    zztest::TestLogicEngine engine;
    ProcessableQueue* q3 = engine.GetProcessableQueue(3);
    ASSERT_NE(q3, nullptr);
    EXPECT_EQ(engine.GetProcessableQueue(3), q3);
    EXPECT_EQ(q3->GetCount(), 0);
    // 8 is the last valid number; 9 and -1 lie just outside the range and give null instead of a
    // new queue.
    EXPECT_NE(engine.GetProcessableQueue(8), nullptr);
    EXPECT_EQ(engine.GetProcessableQueue(9), nullptr);
    EXPECT_EQ(engine.GetProcessableQueue(-1), nullptr);
    engine.ProcessQueue(9, 0.1f); // nothing to run, nothing broken
    // No expectation follows: the test passes if the call returns, so a null processable has to be
    // tolerated.
    engine.EnableProcessable(nullptr);
}

TEST(FRQueues, LoadRequeuesByTheLoadedState)
{
    processLog().clear();
    zztest::TestLogicEngine engine;
    for (const char* name : {"A", "B", "C"})
        engine.add("TstWorkerC", name);
    engine.Initialize();
    auto worker = [&](const char* name) { return dynamic_cast<FRProcessableBase*>(engine.node(name)); };
    worker("A")->EnableProcess();
    worker("C")->EnableProcess();

    RCOReference<DataBuffer> buffer(new DataBuffer(4096));
    DataBufferIOHandler out(buffer);
    ASSERT_TRUE(engine.Save(out));

    // No pass runs before the load, so the queue still holds the disabled A and C, now with B
    // enabled. Loading has to undo both changes.
    worker("A")->DisableProcess();
    worker("C")->DisableProcess();
    worker("B")->EnableProcess();
    // A second handler on the same buffer reads from the start, while the first stands behind the
    // data it wrote.
    DataBufferIOHandler in(buffer);
    ASSERT_TRUE(engine.Load(in, true));

    // Checked before any pass, so the load itself must take B out and cannot leave that to the
    // lazy removal.
    EXPECT_EQ(worker("B")->GetQueuePosition(), -1);
    EXPECT_FALSE(worker("B")->GetProcessEnabledRef());
    EXPECT_TRUE(worker("A")->IsProcessActive());
    EXPECT_TRUE(worker("C")->IsProcessActive());
    processLog().clear();
    engine.ProcessQueue(2, 0.1f);
    // A and C run once each. Entries left over from before the load would show up here as repeated
    // names or as B.
    EXPECT_EQ(processLog(), (Names{"A", "C"}));
    processLog().clear();
}

} // namespace
