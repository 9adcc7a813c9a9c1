// The routers of one logic file driven frame by frame, with the graph stored
// and restored into a fresh engine half way.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/Numbers.h"
#include "support/logic/logictext.h"

namespace {

// What the rest of the table does each frame: a new number (from the
// number's own value, so a restored state matters), and now and then a new
// switch value or case.
void routerScript(zztest::TestLogicEngine& engine, long long frame)
{
    const Qv::s64 value = static_cast<IntNumber*>(engine.node("n"))->value;
    if (frame % 5 == 2)
        zztest::callInt(engine, "sw", "intSetValue", frame % 25);
    if (frame % 7 == 3)
        zztest::callInt(engine, "cs", "case", frame % 4);
    if (frame % 11 == 0)
        zztest::call(engine, "cs", "case3");
    zztest::callInt(engine, "n", "set", (value * 7 + frame) % 19);
}

void startRouters(zztest::TestLogicEngine& engine)
{
    ASSERT_TRUE(zztest::loadLogic(engine, zztest::logicFixture("flow/routers.py")));
}

} // namespace

TEST(FlowRun, TheTraceSurvivesAStoredState)
{
    zztest::SignalLog whole;
    {
        zztest::ProbeLogScope scope(whole);
        zztest::TestLogicEngine engine;
        startRouters(engine);
        zztest::LogicFrameRunner frames(engine);
        frames.setScript([&engine](long long frame) { routerScript(engine, frame); });
        frames.step(100);
    }
    const std::string trace = zztest::traceOf(whole);
    // Every router took part.
    for (const char* output : {"sw1", "sw2", "sw3", "cs1", "cs3", "sc0", "sc7", "scOut", "ssElse", "ss1", "ss3",
                               "sdElse", "sd1", "sd2", "sd3"})
        EXPECT_NE(trace.find(std::string(":") + output + "."), std::string::npos) << output << " in " << trace;
    const size_t from51 = trace.find(" 51:");
    ASSERT_NE(from51, std::string::npos);

    zztest::SignalLog split;
    zztest::ProbeLogScope scope(split);
    RCOReference<DataBuffer> state;
    {
        zztest::TestLogicEngine first;
        startRouters(first);
        zztest::LogicFrameRunner frames(first);
        frames.setScript([&first](long long frame) { routerScript(first, frame); });
        frames.step(50);
        state = zztest::storeLogicState(first);
    }
    split.clear();
    zztest::TestLogicEngine second;
    startRouters(second);
    ASSERT_EQ(zztest::restoreLogicState(second, state), zztest::LogicRestore::Restored);
    zztest::LogicFrameRunner frames(second);
    frames.setFrame(50);
    frames.setScript([&second](long long frame) { routerScript(second, frame); });
    frames.step(50);
    EXPECT_EQ(zztest::traceOf(split), trace.substr(from51 + 1));
}
