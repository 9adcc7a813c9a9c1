// The routers of one logic file driven frame by frame, with the graph stored
// and restored into a fresh engine half way.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/Numbers.h"
#include "flowtest.h"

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

} // namespace

TEST(FlowRun, TheTraceSurvivesAStoredState)
{
    const flowtest::ResumedRun run = flowtest::runAndResume("flow/routers.py", routerScript);
    // Every router took part.
    for (const char* output : {"sw1", "sw2", "sw3", "cs1", "cs3", "sc0", "sc7", "scOut", "ssElse", "ss1", "ss3",
                               "sdElse", "sd1", "sd2", "sd3"})
        EXPECT_NE(run.whole.find(std::string(":") + output + "."), std::string::npos) << output << " in " << run.whole;
    EXPECT_EQ(run.resumed, run.wholeFrom51);
}
