// A chain of value nodes loaded from a text logic file, run frame by frame,
// with the graph stored and restored into a fresh engine half way.
#include <gtest/gtest.h>

#include "support/logic/logictext.h"

namespace {

// Joins the log into one string with one "frame:node(value) " piece per signal, so a single
// comparison checks order, value and frame together. A signal that comes one frame late already
// makes two traces differ.
std::string valueChainTrace(const zztest::SignalLog& log)
{
    std::string out;
    for (const zztest::SignalLog::Entry& e : log.entries())
        out += std::to_string(e.frame) + ":" + e.node + "(" + e.value + ") ";
    return out;
}

void valueChainStart(zztest::TestLogicEngine& e)
{
    ASSERT_TRUE(zztest::loadLogic(e, zztest::logicFixture("nodes2/value_chain.py")));
    zztest::callFloat(e, "sweep", "setGoal", 100.0f);
    zztest::callFloat(e, "dial", "setGoal", 10.0f);
}

} // namespace

TEST(ValueChain, TraceSurvivesSaveAndLoad)
{
    zztest::SignalLog whole;
    {
        zztest::ProbeLogScope scope(whole);
        zztest::TestLogicEngine e(8);
        valueChainStart(e);
        zztest::LogicFrameRunner frames(e, 1.0f / 60.0f);
        frames.step(120);
    }
    const std::string expected = valueChainTrace(whole);
    // These landmarks must be in the unbroken run first; otherwise two empty or cut-off traces
    // would compare as equal.
    ASSERT_NE(expected.find("60:over(60)"), std::string::npos) << expected;
    ASSERT_NE(expected.find("50:text(v=050)"), std::string::npos) << expected;
    ASSERT_NE(expected.find("done()"), std::string::npos) << expected;
    ASSERT_NE(expected.find("120:over(80)"), std::string::npos) << expected;

    zztest::SignalLog split;
    // This scope outlives the first engine, so frames 1 to 57 of one engine and 58 to 120 of the
    // other land in the same log.
    zztest::ProbeLogScope scope(split);
    RCOReference<DataBuffer> state;
    {
        zztest::TestLogicEngine first(8);
        valueChainStart(first);
        zztest::LogicFrameRunner frames(first, 1.0f / 60.0f);
        frames.step(57);
        state = zztest::storeLogicState(first);
    }
    zztest::TestLogicEngine second(8);
    ASSERT_TRUE(zztest::loadLogic(second, zztest::logicFixture("nodes2/value_chain.py")));
    ASSERT_EQ(zztest::restoreLogicState(second, state), zztest::LogicRestore::Restored);
    zztest::LogicFrameRunner frames(second, 1.0f / 60.0f);
    // A new runner has its own frame count. Starting it at 57 makes the next step log as frame 58,
    // and 57 + 63 gives the 120 frames of the whole run.
    frames.setFrame(57);
    frames.step(63);
    EXPECT_EQ(valueChainTrace(split), expected);
}
