/*
 * Drives a logic fixture twice, once straight through and once with a store and restore in the
 * middle, and returns the signal traces for comparison. It also defines the test nodes and
 * connects the fake host to the delayed calls, so that pending calls are run and dropped as the
 * engine steps and resets.
 */
#include "flowtest.h"

#include <gtest/gtest.h>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/DelayedCall.h"

namespace flowtest {

// The table host runs the delayed calls at the end of its logic step and
// drops them when it resets, restores or shuts down; the fake host does the
// same through its hooks.
[[maybe_unused]] const bool kHostHooks = [] {
    // Set by a static initialiser, so the hooks are in place before any test of the program runs.
    zztest::LogicHostHooks::afterQueues = [](FREngine& engine) { DelayedCallBase::ProcessDelayedCalls(&engine); };
    zztest::LogicHostHooks::dropPending = [](FREngine& engine) { DelayedCallBase::ResetDelayedCalls(&engine); };
    return true;
}();

void FlowBump::Onbump()
{
    if (Number)
        Number->value += 100;
}

FR_NODE_BEGIN(FlowBump, "FlowBump")
    FR_PROP(Number, FRObjectPVPIntNumber, nullptr, 2);
    FR_SLOT("bump", Onbump);
FR_NODE_END()

FR_NODE_BEGIN(FlowAddress, "FlowAddress")
    FR_SLOT("int", Onint);
FR_NODE_END()

std::vector<std::string> withProbes(const std::vector<std::string>& lines, const std::vector<std::string>& probes)
{
    std::vector<std::string> all;
    // The probes come first because the logic lines name them as targets of their connections.
    for (const std::string& p : probes)
        all.push_back(p + " = LogicProbe('" + p + "')");
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

ResumedRun runAndResume(const std::string& fixture,
                        const std::function<void(zztest::TestLogicEngine&, long long frame)>& script,
                        const std::function<void()>& beforeRun)
{
    ResumedRun run;
    const std::string text = zztest::logicFixture(fixture);
    zztest::SignalLog whole;
    {
        zztest::ProbeLogScope scope(whole);
        if (beforeRun)
            beforeRun();
        zztest::TestLogicEngine engine;
        EXPECT_TRUE(zztest::loadLogic(engine, text)) << fixture;
        zztest::LogicFrameRunner frames(engine);
        frames.setScript([&](long long frame) { script(engine, frame); });
        frames.step(100);
    }
    run.whole = zztest::traceOf(whole);
    // The blank in front keeps the search on a frame number's start; the substring then begins one
    // character later, at "51:".
    const size_t from51 = run.whole.find(" 51:");
    EXPECT_NE(from51, std::string::npos) << "no signal in frame 51";
    if (from51 != std::string::npos)
        run.wholeFrom51 = run.whole.substr(from51 + 1);

    zztest::SignalLog split;
    // This scope covers both engines of the split run, so their signals go to one log.
    zztest::ProbeLogScope scope(split);
    RCOReference<DataBuffer> state;
    if (beforeRun)
        beforeRun();
    {
        zztest::TestLogicEngine first;
        EXPECT_TRUE(zztest::loadLogic(first, text));
        zztest::LogicFrameRunner frames(first);
        frames.setScript([&](long long frame) { script(first, frame); });
        frames.step(50);
        // Stored while the first engine still lives; the reference carries the data on to the
        // second.
        state = zztest::storeLogicState(first);
    }
    // Drops the signals of frames 1 to 50 and of the first engine's end, leaving only the resumed
    // part.
    split.clear();
    zztest::TestLogicEngine second;
    EXPECT_TRUE(zztest::loadLogic(second, text));
    EXPECT_EQ(zztest::restoreLogicState(second, state), zztest::LogicRestore::Restored);
    zztest::LogicFrameRunner frames(second);
    // The frame count goes on from 50, so the script sees frames 51 to 100 and the trace carries
    // the same numbers as the whole run.
    frames.setFrame(50);
    frames.setScript([&](long long frame) { script(second, frame); });
    frames.step(50);
    run.resumed = zztest::traceOf(split);
    return run;
}

} // namespace flowtest
