// Constant routers, a selectable diverter, arrays, a state array, a
// weighted choice with a memory and the array set-up in one logic file,
// driven frame by frame, with the graph stored and restored into a fresh
// engine half way.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/Numbers.h"
#include "base/random.h"
#include "flowtest.h"

namespace {

// What the rest of the table does each frame: a new number (from the
// number's own value, so a restored state matters), draws, reads of the
// ring and now and then a new weight.
void itemScript(zztest::TestLogicEngine& engine, long long frame)
{
    const Qv::s64 value = static_cast<IntNumber*>(engine.node("n"))->value;
    zztest::callInt(engine, "n", "set", (value * 7 + frame) % 19);
    if (frame % 3 == 0)
        zztest::call(engine, "choice", "setDifferentRandom");
    if (frame % 4 == 1)
        zztest::call(engine, "ring", "pop");
    if (frame % 5 == 2)
        zztest::call(engine, "ring", "get");
    if (frame % 13 == 6) {
        zztest::callInt(engine, "weights", "setPointer", frame % 4);
        zztest::callFloat(engine, "weights", "set", static_cast<float>(frame % 3));
    }
}

} // namespace

TEST(FlowItemRun, TheTraceSurvivesAStoredState)
{
    // The weighted choice draws from the shared generator: both runs start
    // it alike, and the resumed engine goes on from where the first left it.
    const flowtest::ResumedRun run =
        flowtest::runAndResume("flow/arrays.py", itemScript, [] { Qv::goodRandom.setSeed(4242); });
    // Every output took part.
    for (const char* output : {"csElse", "cs1", "cs2", "cs3", "cdElse", "cd1", "cd2", "cd3", "dxElse", "ringItem",
                               "ringNone", "ringPtr", "ringOver", "ringUnder", "tItem", "tNone", "tOut", "option"})
        EXPECT_NE(run.whole.find(std::string(":") + output + "."), std::string::npos) << output << " in " << run.whole;
    EXPECT_EQ(run.resumed, run.wholeFrom51);
}
