// Boolean fields, their passive interface and their circular controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/Flow/BooleanField.h"
#include "flowrows.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// A field f of the type with every signal of its first members wired to a
// probe named after it: on<k>, off<k>, ch<k>, v<k> for the numbered
// families, on, off, allOn, allOff, int for the others.
std::vector<std::string> fieldLines(const std::string& type, int members, const std::vector<std::string>& extra)
{
    // The extra lines go in right after the one that creates f, so they can set its members, such
    // as Field, or add further nodes.
    std::vector<std::string> lines = {"f = " + type + "('Field')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    std::vector<std::string> probes = {"on", "off", "allOn", "allOff", "int"};
    // Each row gives the signal's base name, the probe's prefix and the signal's type. The member
    // number is appended to the first two, so k = 3 with the first row wires turnOn3 to the probe
    // on3.
    const char* families[][3] = {{"turnOn", "on", "void"},
                                 {"turnOff", "off", "void"},
                                 {"changed", "ch", "bool"},
                                 {"value", "v", "bool"}};
    // Numbered signals count members from 1, while index arguments count them from 0. Turning on
    // the member at index 2 therefore shows up as on3(), on(2), ch3(true).
    for (int k = 1; k <= members; ++k) {
        for (const auto& f : families) {
            // One string serves both the probe list and the connect line, so the two cannot drift
            // apart.
            const std::string probe = f[1] + std::to_string(k);
            probes.push_back(probe);
            lines.push_back("f.connect('" + std::string(f[0]) + std::to_string(k) + "', " + probe + ", '" + f[2] +
                            "')");
        }
    }
    // Here turnOn and turnOff carry the member's index as an int, the two "all" signals carry
    // nothing, and intValue carries the whole field.
    lines.push_back("f.connect('turnOn', on, 'int')");
    lines.push_back("f.connect('turnOff', off, 'int')");
    lines.push_back("f.connect('allTurnedOn', allOn, 'void')");
    lines.push_back("f.connect('allTurnedOff', allOff, 'void')");
    lines.push_back("f.connect('intValue', int, 'int')");
    return flowtest::withProbes(lines, probes);
}

// Slot calls on the field f.
flowrows::SlotCall plain(const char* slot)
{
    return flowrows::callNone("f", slot);
}
flowrows::SlotCall withInt(const char* slot, long long value)
{
    // The row only describes the call, and flowrows::apply makes it later. The qualifier matters,
    // because plain callInt in this file is the one from zztest, which takes an engine. The value
    // is a long long so that a row can pass numbers beyond 32 bits, such as 1LL << 32.
    return flowrows::callInt("f", slot, value);
}
flowrows::SlotCall withBool(const char* slot, bool value)
{
    return flowrows::callBool("f", slot, value);
}

} // namespace

// Each row loads a new field, makes its calls in order and compares the signals of each call with
// that call's own string. The calls of a row share the field, so a later string depends on the
// state the earlier calls left.
TEST(FlowBooleanField, SignalOrders)
{
    struct Case {
        const char* name;
        const char* type;
        // Mostly the starting Field, from which the shifts can be traced: 8 (binary 1000) shifted
        // up wraps to 1, and 3 (0011) shifted down wraps to 1001, which is 9. In 23 (10111) bit 4
        // stays put while the low four bits go from 0111 to 1110. Four bits are still set, as many
        // as there are members, so allOn() is sent.
        std::vector<std::string> extra;
        // Indices are checked at full width: invert with 1LL << 32 does nothing, although its low
        // 32 bits are 0. setIntValue instead uses the low bits of its number, so (1LL << 32) +
        // 0x12 comes down to 0010 for four members.
        std::vector<flowrows::SlotCall> calls;
        // An empty string means that the call must send nothing. For one member the numbered
        // signal comes first, then the one with the index, then the changed signal; allOn() or
        // allOff() comes last in the call. Repeating setIntValue(15) sends allOn() again, while
        // repeating setAllOn sends nothing.
        std::vector<const char*> sent; // per call
        // Compared as a whole int, including bits above the members. The last row has only bit 31
        // set, written as -2147483647 - 1 because 2147483648 does not fit an int.
        int field;                     // "Field" at the end
    };
    // Member k sits in bit k - 1 of Field: a start of 7 (0111) has members 1 to 3 on, and setOn4
    // makes it 15. setOn(2) and setOn3 name the same member, so the second call of the first row
    // changes nothing. setIntValue(5) is 0101 and turns on members 1 and 3.
    const Case cases[] = {
        {"a member already on", "BooleanField4", {},
         {withInt("setOn", 2), plain("setOn3")}, {"on3(), on(2), ch3(true)", ""}, 4},
        {"the last member on", "BooleanField4", {"f.Field = 7"},
         {plain("setOn4")}, {"on4(), on(3), ch4(true), allOn()"}, 15},
        {"the last member off", "BooleanField4", {"f.Field = 2"},
         {withInt("setOff", 1)}, {"off2(), off(1), ch2(false), allOff()"}, 0},
        {"from an integer, always checked", "BooleanField4", {},
         {withInt("setIntValue", 5), withInt("setIntValue", 5), withInt("setIntValue", 15), withInt("setIntValue", 15)},
         {"on1(), on(0), ch1(true), on3(), on(2), ch3(true)", "", "on2(), on(1), ch2(true), on4(), on(3), ch4(true), allOn()",
          "allOn()"},
         15},
        {"from an integer: its low bits, members only", "BooleanField4", {},
         {withInt("setIntValue", (1LL << 32) + 0x12)}, {"on2(), on(1), ch2(true)"}, 2},
        {"all on, then again", "BooleanField3", {"f.Field = 1"},
         {plain("setAllOn"), plain("setAllOn")},
         {"on2(), on(1), ch2(true), on3(), on(2), ch3(true), allOn()", ""}, 7},
        {"all to false", "BooleanField3", {"f.Field = 5"},
         {withBool("setAll", false)}, {"off1(), off(0), ch1(false), off3(), off(2), ch3(false), allOff()"}, 0},
        {"shift up wraps the top member", "BooleanField4", {"f.Field = 8"},
         {plain("shiftUp")}, {"off4(), off(3), ch4(false), on1(), on(0), ch1(true)"}, 1},
        {"shift down wraps member 0", "BooleanField4", {"f.Field = 3"},
         {plain("shiftDown")}, {"off2(), off(1), ch2(false), on4(), on(3), ch4(true)"}, 9},
        {"a shift whose wrap changes checks", "BooleanField3", {"f.Field = 4"},
         {plain("shiftUp"), plain("shiftDown")},
         {"off3(), off(2), ch3(false), on1(), on(0), ch1(true)", "off1(), off(0), ch1(false), on3(), on(2), ch3(true)"},
         4},
        // With a bit above the members (bit 4) counted, a wrapping step that
        // turns a member off still completes the count.
        {"a shift wraps into allTurnedOn", "BooleanField4", {"f.Field = 23"},
         {plain("shiftUp"), plain("shiftDown")},
         {"on4(), on(3), ch4(true), off1(), off(0), ch1(false), allOn()",
          "on1(), on(0), ch1(true), off4(), off(3), ch4(false), allOn()"},
         23},
        {"a one-member field does not shift", "BooleanField", {"f.Field = 1"},
         {plain("shiftUp"), plain("shiftDown")}, {"", ""}, 1},
        {"invert and ask", "BooleanField4", {},
         {withInt("invert", 3), withInt("invert", 3), withInt("get", 1), plain("get2"), plain("getIntValue")},
         {"on4(), on(3), ch4(true)", "off4(), off(3), ch4(false), allOff()", "v2(false)", "v2(false)", "int(0)"}, 0},
        {"indices outside the members", "BooleanField4", {},
         {withInt("setOn", -1), withInt("setOn", 4), plain("setOn5"), withInt("get", 4), plain("get20"),
          withInt("invert", 1LL << 32)},
         {"", "", "", "", "", ""}, 0},
        // The check counts all 32 bits: with member 4 (bit 4) set from the
        // file, a row with member 0 off counts as full, and the full row does
        // not.
        {"bits above the members count", "BooleanField4", {"f.Field = 31"},
         {plain("setOff1"), plain("setOn1"), plain("getIntValue")},
         {"off1(), off(0), ch1(false), allOn()", "on1(), on(0), ch1(true)", "int(31)"}, 31},
        {"bits above the members: never empty", "BooleanField4", {"f.Field = 17"},
         {plain("setAllOff"), withInt("setIntValue", 0)}, {"off1(), off(0), ch1(false)", ""}, 16},
        {"the sign of Field", "BooleanField20", {"f.Field = -2147483648"},
         {plain("getIntValue")}, {"int(-2147483648)"}, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop below uses the index of a call for sent as well, so a row with too few strings
        // would read past the end. The ASSERT leaves the whole test before that, skipping the
        // remaining rows.
        ASSERT_EQ(c.calls.size(), c.sent.size());
        // Locals are destroyed in reverse order, so the engine goes before the scope and the log
        // that its probes report to.
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        // Loaded without the reset (which clears "Field").
        ASSERT_TRUE(zztest::loadLogic(engine, fieldLines(c.type, 4, c.extra), false));
        for (size_t i = 0; i < c.calls.size(); ++i) {
            SCOPED_TRACE(c.calls[i].slot);
            // Drops the signals of the load and of earlier calls, so that each comparison sees one
            // call alone.
            log.clear();
            flowrows::apply(engine, c.calls[i]);
            // nodeSummary names the receiving probe, as in on3(), whereas log.summary, used
            // further down, names the type, as in bool(true).
            EXPECT_EQ(nodeSummary(log), c.sent[i]);
        }
        // The static_cast is not checked at run time, so f must really be a BooleanField; the
        // numbered types are read through that class.
        EXPECT_EQ(static_cast<BooleanField*>(engine.node("f"))->Field, c.field);
    }
}

TEST(FlowBooleanField, LengthMembersAndReset)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Skipping the reset keeps Field at -1, which has all 32 bits set, for the GetAt checks.
    ASSERT_TRUE(zztest::loadLogic(
        engine, fieldLines("BooleanField20", 2, {"g = BooleanField25('Wide')", "b = BooleanFieldBase('Base')",
                                                 "f.Field = -1", "f.skipHotseat = True"}),
        false));
    auto* f = static_cast<BooleanField*>(engine.node("f"));
    EXPECT_EQ(f->GetLength(), 20);
    // GetAt goes by the bits of the int and not by the length: bit 31 lies beyond the 20 members
    // but is set in -1, while index 32 lies beyond the int and reads as false.
    EXPECT_TRUE(f->GetAt(31));
    EXPECT_FALSE(f->GetAt(32));
    // A name asking for more than 20 members gets 20.
    EXPECT_EQ(static_cast<BooleanField*>(engine.node("g"))->GetLength(), 20);
    auto* base = static_cast<BooleanFieldBase*>(engine.node("b"));
    EXPECT_EQ(base->GetLength(), 0);
    EXPECT_FALSE(base->GetAt(0));
    // A reset clears the members without a signal; skipHotseat stays.
    engine.Reset();
    // The bits above the 20 members are cleared too, as nothing of the -1 is left.
    EXPECT_EQ(f->Field, 0);
    EXPECT_TRUE(f->skipHotseat);
    // The log has not been cleared since the load, so this covers the load as well as the reset.
    EXPECT_EQ(log.size(), 0u);
}

TEST(FlowBooleanField, ThePassiveInterfaceReadsEighteenMembers)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Field = 8 is binary 1000, so only the member at index 3 is on.
    std::vector<std::string> lines = {"f = BooleanField20('Field')", "i = BooleanFieldPassiveInterface20('Iface')",
                                      "i.field = f", "f.Field = 8", "j = BooleanFieldPassiveInterface('Loose')",
                                      "j.field = p"};
    for (int k = 1; k <= 18; ++k)
        lines.push_back("i.connect('value" + std::to_string(k) + "', p, 'bool')");
    // Wires the signal that get(0) would answer on, so that the silence checked at the end means
    // something.
    lines.push_back("j.connect('value1', p, 'bool')");
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"p"}), false));
    EXPECT_EQ(engine.node("i")->GetMemberCount(), 18);
    // Indices 3, 2 and 17 give the three answers expected below. 18 and 19 give none, although the
    // field itself has 20 members, and neither do 20 and -1.
    for (long long index : {3LL, 2LL, 17LL, 18LL, 19LL, 20LL, -1LL})
        callInt(engine, "i", "get", index);
    EXPECT_EQ(log.summary(), "bool(true), bool(false), bool(false)");
    // A "field" that names no boolean field is none: nothing happens.
    log.clear();
    callInt(engine, "j", "get", 0);
    EXPECT_EQ(log.size(), 0u);
}

namespace {

// A controller c over the field f with the pointer n (an IntNumber), its
// three signals wired to probes step, closed and ptr.
std::vector<std::string> controllerLines(const std::string& field, const std::string& pointer, bool selectable)
{
    // The controller's reference to the field is spelled filed. A member can be picked when its
    // state equals selectableValue: Field 5 (0101) with False leaves the indices 1 and 3.
    return flowtest::withProbes({"f = BooleanField4('Field')", "f.Field = " + field, "n = IntNumber('Pointer')",
                                 "n.Number = " + pointer,
                                 "c = SemiAutomaticCircularSwitchControllOverABooleanField('Controller')",
                                 "c.filed = f", "c.pointer = n",
                                 std::string("c.selectableValue = ") + (selectable ? "True" : "False"),
                                 "c.connect('cantStep', step, 'void')", "c.connect('allCasesClosed', closed, 'void')",
                                 "c.connect('pointerValue', ptr, 'int')"},
                                {"step", "closed", "ptr"});
}

} // namespace

TEST(FlowBooleanField, TheControllerSteps)
{
    struct Case {
        const char* name;
        // Field and pointer are text because they are pasted into the script lines unchanged.
        const char* field;
        const char* pointer;
        bool selectable;
        std::vector<const char*> slots;
        const char* sent;
        long long pointerAfter;
    };
    // In the first row the pointer goes from 1 to 3, wraps to 1, then goes back to 3 and 1.
    // 4294967297 is 2^32 + 1, so it counts as 1 and the next member is 2. Field 11 (1011) has only
    // index 2 off: each slot then sends step() before ptr(2), even when the pointer is already
    // there.
    const Case cases[] = {
        {"next and previous wrap", "5", "1", false, {"setNext", "setNext", "setPrev", "setPrev"},
         "ptr(3), ptr(1), ptr(3), ptr(1)", 1},
        {"on members", "6", "0", true, {"setNext", "setNext", "setNext", "setPrev"}, "ptr(1), ptr(2), ptr(1), ptr(2)", 2},
        {"a pointer outside the members", "15", "-7", true, {"setPrev", "setNext"}, "ptr(3), ptr(0)", 0},
        {"the low 32 bits of the pointer", "15", "4294967297", true, {"setNext"}, "ptr(2)", 2},
        {"no selectable member", "15", "2", false,
         {"setNext", "setPrev", "setRandom", "setDifferentRandom"}, "closed(), closed(), closed(), closed()", 2},
        {"one selectable member", "11", "0", false,
         {"setNext", "setPrev", "setRandom", "setDifferentRandom"},
         "step(), ptr(2), step(), ptr(2), step(), ptr(2), step(), ptr(2)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, controllerLines(c.field, c.pointer, c.selectable), false));
        // The log is not cleared between slots, so the row's single string covers the whole run.
        for (const char* slot : c.slots)
            zztest::call(engine, "c", slot);
        EXPECT_EQ(nodeSummary(log), c.sent);
        // The script's Number is the C++ member value. With no selectable member it must keep its
        // starting 2.
        EXPECT_EQ(static_cast<IntNumber*>(engine.node("n"))->value, c.pointerAfter);
    }
}

TEST(FlowBooleanField, TheControllerDrawsFromTheEngine)
{
    // Two selectable members (1 and 3): a different draw always moves the
    // pointer to the other one.
    {
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, controllerLines("5", "1", false), false));
        // The seed makes the run repeatable, but the expected string would hold for any seed:
        // leaving out the current member leaves just one choice.
        engine.SetRandomSeed(5);
        for (int i = 0; i < 10; ++i)
            zztest::call(engine, "c", "setDifferentRandom");
        EXPECT_EQ(nodeSummary(log), "ptr(3), ptr(1), ptr(3), ptr(1), ptr(3), ptr(1), ptr(3), ptr(1), ptr(3), ptr(1)");
    }
    // With a pointer that holds neither, the first draw is taken: the same
    // as a plain random step from the same seed. Random steps reach all.
    for (int seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE(seed);
        std::string picked[2];
        const char* slots[2] = {"setDifferentRandom", "setRandom"};
        for (int k = 0; k < 2; ++k) {
            SignalLog log;
            ProbeLogScope scope(log);
            TestLogicEngine engine;
            ASSERT_TRUE(zztest::loadLogic(engine, controllerLines("0", "9", true), false));
            engine.SetRandomSeed(seed);
            zztest::call(engine, "c", slots[k]);
            picked[k] = nodeSummary(log);
        }
        EXPECT_EQ(picked[0], picked[1]);
    }
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Field 0 with False makes all four members selectable.
    ASSERT_TRUE(zztest::loadLogic(engine, controllerLines("0", "0", false), false));
    for (int i = 0; i < 64; ++i)
        zztest::call(engine, "c", "setRandom");
    // With even draws, the chance that 64 of them miss some member is about 4 in 100 million.
    for (const char* member : {"ptr(0)", "ptr(1)", "ptr(2)", "ptr(3)"})
        EXPECT_NE(nodeSummary(log).find(member), std::string::npos) << member;
}

// Node c has a field but no pointer, and d has both references set to nodes of the wrong type. Not
// even allCasesClosed may be sent, which is why that signal is wired on both.
TEST(FlowBooleanField, TheControllerWithoutItsReferencesDoesNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The pointer names a field, the field names a number: both are none.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"f = BooleanField4('Field')", "n = IntNumber('Pointer')",
                                      "c = SemiAutomaticCircularSwitchControllOverABooleanField('A')", "c.filed = f",
                                      "d = SemiAutomaticCircularSwitchControllOverABooleanField('B')", "d.filed = n",
                                      "d.pointer = f", "c.connect('allCasesClosed', p, 'void')",
                                      "d.connect('allCasesClosed', p, 'void')"},
                                     {"p"})));
    for (const char* node : {"c", "d"}) {
        for (const char* slot : {"setRandom", "setDifferentRandom", "setNext", "setPrev"})
            zztest::call(engine, node, slot);
    }
    EXPECT_EQ(log.size(), 0u);
}
