// The game flow without a display: a change to a flow object that journals
// what it is asked, the current object's frame, the refused changes (one at
// a time, none after quit), the pause request and its session-end event,
// and the end of the application.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Events/Vocabulary/SessionEvents.h"
#include "support/callrecord.h"
#include "game_flow.h"
#include "render/graphics.h"
#include "support/eventcount.h"

namespace {

using Qv::FlowManager;

// Collects the objects' calls in one list, so the order across several objects shows too. An
// object writes its last entry from its destructor, so a journal has to outlive every object that
// refers to it.
struct Journal {
    std::vector<std::string> calls;
    void add(const std::string& call) { calls.push_back(call); }
    bool has(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
};

// Each override that matters appends its name and the call. addTo returns 0, which lets the load
// succeed. The objects are made with new and handed to the flow, which deletes them; the "deleted"
// entry from the destructor is how a test sees that happen.
class JournalObject : public GameFlowObject {
public:
    JournalObject(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    ~JournalObject() override { m_journal.add(m_name + " deleted"); }
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void removeFrom() override { m_journal.add(m_name + " removeFrom"); }
    void destroy() override { m_journal.add(m_name + " destroy"); }
    // std::to_string writes six decimals, so a step of 0.0125f is journaled as "process 0.012500".
    void process(float dt) override { m_journal.add(m_name + " process " + std::to_string(dt)); }
    void prerender() override { m_journal.add(m_name + " prerender"); }
    void render(Qv::Graphics&) override { m_journal.add(m_name + " render"); }
    void onPauseRequest() override { m_journal.add(m_name + " pause"); }
    void onResume() override { m_journal.add(m_name + " resume"); }
    void onResolutionChanged() override { m_journal.add(m_name + " resolution"); }

private:
    Journal& m_journal;
    std::string m_name;
};

// Processes until the change settles; the last result (-1 after a minute).
Qv::s32 settle(GameFlow& flow, float dt = 0.02f)
{
    // The steady clock keeps the limit right when the system time is changed during a run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const Qv::s32 r = flow.process(dt);
        if (r != FlowManager::Result_Changing)
            return r;
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        // Gives other threads the processor between two polls.
        std::this_thread::yield();
    }
}

// The session ends since the last clearSessionEnds.
zztest::EventCount<cSessionEndEvent>& sessionEndCount()
{
    // One counter for the whole program, built on first use and shared by all the tests here.
    // Counts therefore carry over from test to test, and a test has to call clearSessionEnds
    // before the event it measures; that call also makes sure the counter exists by then.
    static zztest::EventCount<cSessionEndEvent> count;
    return count;
}
int sessionEnds()
{
    return sessionEndCount().count;
}
void clearSessionEnds()
{
    sessionEndCount().count = 0;
}

TEST(GameFlow, UploadsOneHundredTwentyEighthOfASecondPerFrame)
{
    GameFlow flow;
    // The budget's unit follows from the two checks: 131072 units are 1/128 s, so a second is
    // 131072 * 128 = 16777216 units.
    EXPECT_EQ(flow.getFlowManager().getUploadBudget().getValue(), 131072);
    EXPECT_FLOAT_EQ(flow.getFlowManager().getUploadBudget().toFloatSeconds(), 1.0f / 128.0f);
    EXPECT_FALSE(flow.isQuitting());
    EXPECT_EQ(flow.getCurrent(), nullptr);
}

TEST(GameFlow, WithoutAnObjectNothingRunsAndNoSessionEnds)
{
    GameFlow flow;
    zztest::clearRecordedCalls();
    clearSessionEnds();
    EXPECT_EQ(flow.process(0.02f), FlowManager::Result_Idle);
    flow.prerender();
    // True asks for the session end, yet with no current object none is counted.
    flow.onPauseRequest(true);
    flow.onResume();
    flow.onResolutionChanged();
    EXPECT_EQ(sessionEnds(), 0);
}

TEST(GameFlow, ChangeMakesTheObjectCurrentAndRunsItsFrames)
{
    Journal journal;
    GameFlow flow;
    flow.initialize();
    auto* first = new JournalObject(journal, "first");
    // changeTo only starts the change; the process calls in settle carry it to its end.
    ASSERT_TRUE(flow.changeTo(first));
    EXPECT_TRUE(flow.isChanging());
    // Until the change completes no object's frame runs.
    ASSERT_EQ(settle(flow, 0.02f), FlowManager::Result_Changed);
    EXPECT_EQ(flow.getCurrent(), first);
    EXPECT_FALSE(flow.isChanging());
    // The completing call already runs the new object's process.
    EXPECT_EQ(journal.calls, std::vector<std::string>{"first process 0.020000"});
    journal.calls.clear();
    flow.process(0.0125f);
    flow.prerender();
    flow.onResolutionChanged();
    flow.onResume();
    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"first process 0.012500", "first prerender", "first resolution",
                                        "first resume"}));

    // The next change lets the first object go.
    journal.calls.clear();
    auto* second = new JournalObject(journal, "second");
    ASSERT_TRUE(flow.changeTo(second));
    // Once Result_Changed is back the first object is already deleted, so its pointer must not be
    // used any more and only the journal can tell what happened to it.
    ASSERT_EQ(settle(flow), FlowManager::Result_Changed);
    EXPECT_EQ(flow.getCurrent(), second);
    EXPECT_TRUE(journal.has("first removeFrom"));
    EXPECT_TRUE(journal.has("first destroy"));
    EXPECT_TRUE(journal.has("first deleted"));

    journal.calls.clear();
    flow.end();
    EXPECT_EQ(flow.getCurrent(), nullptr);
    // The order matters: the object is taken out and destroyed before it is deleted.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"second removeFrom", "second destroy", "second deleted"}));
    // Ending twice finds nothing to end.
    flow.end();
    EXPECT_EQ(journal.calls.size(), 3u);
}

TEST(GameFlow, PauseRequestFiresTheSessionEndOnlyWhenAsked)
{
    struct Case {
        bool endOfUse;
        int sessionEnds;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        Journal journal;
        GameFlow flow;
        ASSERT_TRUE(flow.changeTo(new JournalObject(journal, "object")));
        ASSERT_EQ(settle(flow), FlowManager::Result_Changed);
        // Drops the "process" entry that the completing call in settle left, so that only the
        // pause remains to compare.
        journal.calls.clear();
        zztest::clearRecordedCalls();
        clearSessionEnds();
    clearSessionEnds();
        flow.onPauseRequest(c.endOfUse);
        EXPECT_EQ(journal.calls, std::vector<std::string>{"object pause"}) << c.endOfUse;
        EXPECT_EQ(sessionEnds(), c.sessionEnds) << c.endOfUse;
        flow.end();
    }
}

TEST(GameFlow, RefusedChangesDeleteTheObject)
{
    Journal journal;
    GameFlow flow;
    ASSERT_TRUE(flow.changeTo(new JournalObject(journal, "first")));
    // One change at a time: the second object goes unloaded.
    EXPECT_FALSE(flow.changeTo(new JournalObject(journal, "second")));
    // The refused object is deleted inside changeTo, so a caller must not touch it after a false.
    // It has no "removeFrom" entry, unlike an object that was current.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"second destroy", "second deleted"}));
    ASSERT_EQ(settle(flow), FlowManager::Result_Changed);
    EXPECT_FALSE(flow.changeTo(nullptr));

    // After quit no change starts, until initialize clears the flag.
    journal.calls.clear();
    // Quitting leaves the current object alone: the journal below holds the third object's entries
    // and none of the first's.
    flow.quit();
    EXPECT_TRUE(flow.isQuitting());
    EXPECT_FALSE(flow.changeTo(new JournalObject(journal, "third")));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"third destroy", "third deleted"}));
    // reinitialize keeps the quit flag; initialize is the call that clears it.
    flow.reinitialize();
    EXPECT_TRUE(flow.isQuitting());
    flow.initialize();
    EXPECT_FALSE(flow.isQuitting());
    EXPECT_TRUE(flow.changeTo(new JournalObject(journal, "fourth")));
    ASSERT_EQ(settle(flow), FlowManager::Result_Changed);
    flow.end();
}

TEST(GameFlow, EndDuringAChangeStopsIt)
{
    Journal journal;
    GameFlow flow;
    ASSERT_TRUE(flow.changeTo(new JournalObject(journal, "first")));
    // No process call has run since changeTo, so end meets the change while it is still pending.
    flow.end();
    EXPECT_FALSE(flow.isChanging());
    EXPECT_EQ(flow.getCurrent(), nullptr);
    // Stopped before it was current, or current and ended: either way gone.
    EXPECT_TRUE(journal.has("first deleted"));
}

TEST(GameFlow, IsChangingFollowsAWatchedManager)
{
    GameFlow flow;
    FlowManager other;
    // From here isChanging also reports changes of the other manager, although the flow itself has
    // none under way.
    flow.setFlowManager(&other);
    EXPECT_FALSE(flow.isChanging());
    Journal journal;
    auto* object = new JournalObject(journal, "other");
    other.change(*object);
    EXPECT_TRUE(flow.isChanging());
    Qv::s32 r = FlowManager::Result_Changing;
    while (r == FlowManager::Result_Changing)
        r = other.process();
    // settle would not do here, as it steps the flow and this change belongs to the other manager.
    EXPECT_EQ(r, FlowManager::Result_Changed);
    EXPECT_FALSE(flow.isChanging());
    // Ends the object while its journal still exists: the journal is declared last and so is
    // destroyed before both managers.
    other.endCurrent();
    // The other manager is destroyed before the flow, so the flow must let go of its pointer
    // first.
    flow.setFlowManager(nullptr);
}

} // namespace
