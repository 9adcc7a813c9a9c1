// Boolean fields, math nodes, variable interfaces, reporters and a circular
// random switch of one logic file driven frame by frame: the graph stored and
// restored into a fresh engine half way, and hot-seat snapshots.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/BooleanField.h"
#include "flowtest.h"

namespace {

Qv::s64 numberOf(zztest::TestLogicEngine& engine, const char* node)
{
    return static_cast<IntNumber*>(engine.node(node))->value;
}

// What the rest of the table does each frame; most values come from the
// graph's own state, so a restored state matters. The engine's generator is
// not part of the stored state: every run seeds it alike when it starts and
// again before frame 51 (where the resumed run begins).
void fieldScript(zztest::TestLogicEngine& engine, long long frame)
{
    if (frame == 1 || frame == 51)
        engine.SetRandomSeed(static_cast<int>(frame));
    const Qv::s64 n = numberOf(engine, "n");
    zztest::callInt(engine, "field", (frame * 5) % 3 == 0 ? "invert" : "setOn", (frame * 5 + n) % 8);
    if (frame % 7 == 0)
        zztest::call(engine, "field", "shiftUp");
    if (frame % 13 == 0)
        zztest::callInt(engine, "field", "setIntValue", n * 37);
    if (frame % 17 == 0)
        zztest::call(engine, "field", "setAllOff");
    if (frame % 23 == 0)
        zztest::call(engine, "field", "setAllOn");
    zztest::call(engine, "ctl", frame % 5 == 0 ? "setDifferentRandom" : frame % 9 == 0 ? "setRandom" : "setNext");
    zztest::callInt(engine, "look", "get", numberOf(engine, "ptr"));
    zztest::callInt(engine, "vi", "add", frame % 4);
    zztest::callInt(engine, "vi", "test", 8);
    if (frame % 6 == 0)
        zztest::callInt(engine, "vi", "set", frame % 11);
    zztest::callInt(engine, "m", frame % 2 ? "mod" : "inv_mod", numberOf(engine, "n") % 7);
    zztest::callFloat(engine, "mf", "mul", static_cast<float>(frame) / 4.0f);
    zztest::callInt(engine, frame % 2 ? "r1" : "r2", "report", numberOf(engine, "ptr") * 100 + frame);
    zztest::call(engine, "crs", "input");
    if (frame % 29 == 0)
        zztest::call(engine, "crs", "reset");
}

void startFields(zztest::TestLogicEngine& engine)
{
    ASSERT_TRUE(zztest::loadLogic(engine, zztest::logicFixture("flow/fields.py")));
}

} // namespace

TEST(FlowFieldRun, TheTraceSurvivesAStoredState)
{
    const flowtest::ResumedRun run = flowtest::runAndResume("flow/fields.py", fieldScript);
    // Every part took part.
    for (const char* output : {"allOn", "allOff", "on", "off", "pv", "look1", "look5", "mod", "dbz", "fm", "changed",
                               "above", "report", "c1", "c2", "c3", "c4"})
        EXPECT_NE(run.whole.find(std::string(":") + output + "."), std::string::npos) << output << " in " << run.whole;
    EXPECT_EQ(run.resumed, run.wholeFrom51);
}

TEST(FlowFieldRun, HotSeatSnapshotsSkipAFieldThatAsksTo)
{
    zztest::TestLogicEngine engine;
    startFields(engine);
    auto* field = static_cast<BooleanField*>(engine.node("field"));
    auto* skip = static_cast<BooleanField*>(engine.node("skip"));
    zztest::callInt(engine, "field", "setIntValue", 0x5);
    zztest::callInt(engine, "skip", "setIntValue", 0x3);
    // The first player's snapshot of a game of two players.
    const RCOReference<DataBuffer> player = zztest::startGame(engine, 2);
    ASSERT_TRUE(engine.hotseatSaveMode);
    zztest::call(engine, "field", "setAllOn");
    zztest::call(engine, "skip", "setAllOff");
    ASSERT_EQ(zztest::restoreLogicState(engine, player), zztest::LogicRestore::Restored);
    EXPECT_EQ(field->Field, 0x5);
    EXPECT_EQ(skip->Field, 0);
    // The whole table state holds both.
    engine.hotseatSaveMode = false;
    zztest::callInt(engine, "skip", "setIntValue", 0x9);
    const RCOReference<DataBuffer> table = zztest::storeLogicState(engine);
    zztest::call(engine, "field", "setAllOff");
    zztest::call(engine, "skip", "setAllOff");
    ASSERT_EQ(zztest::restoreLogicState(engine, table), zztest::LogicRestore::Restored);
    EXPECT_EQ(field->Field, 0x5);
    EXPECT_EQ(skip->Field, 0x9);
    EXPECT_TRUE(skip->skipHotseat);
}
