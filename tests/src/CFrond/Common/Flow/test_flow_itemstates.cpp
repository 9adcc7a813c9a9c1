// What the item-holding nodes and the constant routers keep in stored graph
// states, by state version.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/Arrays.h"
#include "CFrond/Common/Flow/ConstRouters.h"
#include "CFrond/Common/Flow/FlowValues.h"
#include "CFrond/Common/Flow/StateArrays.h"
#include "flowtest.h"

using zztest::TestLogicEngine;

namespace {

// Stores the state of a small logic graph, restores it into a second engine and checks which
// values came across. Both tests load kLines, overwrite node fields through changeAll and store
// the result. The second engine loads the same lines but skips changeAll, so a value that the
// state leaves out still shows what the lines gave it. keptValues flattens the graph into one
// string, so one comparison covers each state version. The other test resets the restored engine
// and expects the values of the lines again.
const std::vector<std::string> kLines = {
    "a = ArrayINT('Ints')",         "a.Item0 = 1",         "t = ArraySTRING('Texts')",
    "sw = ConstSwitchINT2('CSI')",  "sw.limit_1 = 5",      "sf = ConstSwitchFLOAT2('CSF')",
    "sf.limit_1 = 0.5",             "dv = ConstDiverterINT2('CDI')",   "dv.limit_1 = 7",
    "sa = StateArrayINT2('States')", "sa.Item1 = 4",        "n = IntNumber('Holder')"};

// Changes every kept value of the graph of kLines.
void changeAll(TestLogicEngine& engine)
{
    auto* a = static_cast<ArrayINT*>(engine.node("a"));
    a->Item[0] = 10;
    // Index 7 is the last member of an ArrayINT made from the bare type name, which gets 8
    // members.
    a->Item[7] = 17;
    a->Item[8] = 18; // beyond the member count: never stored
    a->Pointer = 3;
    static_cast<ArraySTRING*>(engine.node("t"))->Item[2].Set("two");
    // limit_[0] is the member that the logic lines call limit_1, so 50 replaces the 5 set in
    // kLines.
    static_cast<ConstSwitchINT*>(engine.node("sw"))->limit_[0] = 50;
    static_cast<ConstSwitchFLOAT*>(engine.node("sf"))->limit_[0] = 5.5f;
    static_cast<ConstDiverterINT*>(engine.node("dv"))->limit_[0] = 70;
    auto* sa = static_cast<StateArrayINT*>(engine.node("sa"));
    sa->Item[1] = 40;
    // kLines never sets this reference, so a holder found in the fresh engine must have come from
    // the stored state.
    sa->m_StateHolder = static_cast<StateHolder*>(engine.node("n"));
}

// The kept values of the graph as one line.
std::string keptValues(TestLogicEngine& engine)
{
    auto* a = static_cast<ArrayINT*>(engine.node("a"));
    auto* sa = static_cast<StateArrayINT*>(engine.node("sa"));
    const FRUcs2& text = static_cast<ArraySTRING*>(engine.node("t"))->Item[2];
    // std::to_string prints a float with six decimals, hence 0.500000 and 5.500000 in the expected
    // lines.
    return "items " + std::to_string(a->Item[0]) + " " + std::to_string(a->Item[7]) + " " +
           std::to_string(a->Item[8]) + " pointer " + std::to_string(a->Pointer) + " text '" +
           zztest::utf8Of(text.View()) + "' switch " +
           std::to_string(static_cast<ConstSwitchINT*>(engine.node("sw"))->limit_[0]) + " float switch " +
           std::to_string(static_cast<ConstSwitchFLOAT*>(engine.node("sf"))->limit_[0]) + " diverter " +
           std::to_string(static_cast<ConstDiverterINT*>(engine.node("dv"))->limit_[0]) + " state item " +
           std::to_string(sa->Item[1]) + (sa->m_StateHolder ? " holder" : " no holder");
}

} // namespace

TEST(FlowItemStates, EachVersionKeepsItsShareOfTheValues)
{
    const long long empty = kFREmptyInt;
    const std::string none = std::to_string(empty);
    struct Case {
        int version;
        std::string kept;
    };
    // Array items from version 8 on; the constant switches' limits up to
    // version 8, the float switch at version 8 alone; the rest always.
    const Case cases[] = {
        {7, "items 1 " + none + " " + none + " pointer 3 text '' switch 50 float switch 0.500000 diverter 70 "
                                             "state item 40 holder"},
        {8, "items 10 17 " + none + " pointer 3 text 'two' switch 50 float switch 5.500000 diverter 70 "
                                    "state item 40 holder"},
        {9, "items 10 17 " + none + " pointer 3 text 'two' switch 5 float switch 0.500000 diverter 70 "
                                    "state item 40 holder"},
        {44, "items 10 17 " + none + " pointer 3 text 'two' switch 5 float switch 0.500000 diverter 70 "
                                     "state item 40 holder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, kLines));
        changeAll(engine);
        // The last argument sets the state version to write; the restore below is handed nothing
        // but the buffer.
        const RCOReference<DataBuffer> state = zztest::storeLogicState(engine, 1u << 20, c.version);
        TestLogicEngine fresh;
        ASSERT_TRUE(zztest::loadLogic(fresh, kLines));
        ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
        // For example, the integer switch reads 50 from a version 8 state, but 5 from a version 9
        // state, which is the limit in kLines.
        EXPECT_EQ(keptValues(fresh), c.kept);
    }
}

TEST(FlowItemStates, ALoadedStateLeavesTheResetCopyAlone)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kLines));
    changeAll(engine);
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh;
    ASSERT_TRUE(zztest::loadLogic(fresh, kLines));
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    // The restore brought in 10, 17 and pointer 3. The reset has to go back to what the lines set
    // up: 1, the empty marker and pointer 0.
    fresh.Reset();
    auto* a = static_cast<ArrayINT*>(fresh.node("a"));
    EXPECT_EQ(a->Item[0], 1);
    EXPECT_EQ(a->Item[7], kFREmptyInt);
    EXPECT_EQ(a->Pointer, 0);
}
