// Arrays: the pointer and its signals, the three item kinds, conversions for
// other nodes, initialisation, reset and stored states.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/Arrays.h"
#include "CFrond/Common/Flow/FlowValues.h"
#include "flowtest.h"
#include "support/logic/logichost.h"
#include "support/logic/logicinterface.h"

using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Collects the lines of the table logic's channel while it lives.
class LogicLogCapture : public Qv::LogSink {
public:
    LogicLogCapture() : Qv::LogSink(Qv::LogDebug)
    {
        Qv::Log::update();
        m_saved = log_logic.getLevel();
        log_logic.setLevel(Qv::LogDebug);
        log_logic.addSink(this);
    }
    // The sink leaves the channel before the object dies; otherwise the channel would write into a
    // destroyed object. The level found at the start is then put back for later tests.
    ~LogicLogCapture() override
    {
        log_logic.removeSink(this);
        log_logic.setLevel(m_saved);
    }
    void write(const Qv::Log&, Qv::LogLevel, const Qv::PureString& text) override
    {
        // Copied by length, since the text is only valid for certain during the call.
        lines.emplace_back(text.chars(), static_cast<size_t>(text.length()));
    }
    std::vector<std::string> lines;

private:
    Qv::LogLevel m_saved;
};

// The probe input of the array type's item kind.
std::string itemSlot(const std::string& type)
{
    // Searches for a part of the name instead of comparing it whole, so a type with a size, such
    // as ArrayINT16, finds its kind too.
    if (type.find("FLOAT") != std::string::npos)
        return "float";
    return type.find("STRING") != std::string::npos ? "string" : "int";
}

// Array a of the type, each signal into a probe of its own: item, none,
// out (outOfRange), under, over, ptr (pointer).
std::vector<std::string> arrayLines(const std::string& type, const std::vector<std::string>& extra = {})
{
    // The order of the lines matters: the array is made first, then the extra lines fill its
    // items, then the signals are connected. withProbes puts the probes in front of them all.
    std::vector<std::string> lines = {"a = " + type + "('Array')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    const std::vector<std::string> wires = {"a.connect('item', item, '" + itemSlot(type) + "')",
                                            "a.connect('noItem', none, 'void')",
                                            "a.connect('outOfRange', out, 'void')",
                                            "a.connect('underflow', under, 'void')",
                                            "a.connect('overflow', over, 'void')",
                                            "a.connect('pointer', ptr, 'int')"};
    lines.insert(lines.end(), wires.begin(), wires.end());
    return flowtest::withProbes(lines, {"item", "none", "out", "under", "over", "ptr"});
}

// Runs "slot" or "slot argument" steps on node a; the argument is read as
// the slot's kind.
void runSteps(TestLogicEngine& engine, const std::vector<std::string>& steps)
{
    for (const std::string& step : steps) {
        // Only the first blank divides a step. "pop" has none and is called without an argument,
        // while "set " has one with nothing after it and so passes an empty text.
        const size_t space = step.find(' ');
        const std::string slot = step.substr(0, space);
        if (space == std::string::npos) {
            ASSERT_TRUE(zztest::call(engine, "a", slot)) << step;
            continue;
        }
        const std::string arg = step.substr(space + 1);
        FRTarget* a = engine.node("a");
        // The kind is asked from the slot and not from the array, because one array mixes them:
        // "set" of an ArraySTRING takes a text, its "idx" an integer.
        const FRStr type = a->GetSlot(static_cast<unsigned>(a->FindSlot(slot.c_str()))).m_ArgType;
        if (type == "float")
            zztest::callFloat(engine, "a", slot, std::stof(arg));
        else if (type == "FRUcs2")
            zztest::callText(engine, "a", slot, arg);
        else
            zztest::callInt(engine, "a", slot, std::stoll(arg));
    }
}

// Items 0 .. N - 1 of an array, "_" for an empty one (by the "idx" test).
std::string itemsOf(FRTarget* node)
{
    std::ostringstream out;
    auto* array = static_cast<ArrayBase*>(node);
    // GetItemCount() is N, the size of the array type, not the size of the store behind it. Items
    // beyond N, such as item 9 of eight, do not appear here.
    for (int k = 0; k < array->GetItemCount(); ++k) {
        if (k)
            out << ' ';
        const FRStr type = node->GetTypeName();
        // The type name comes without the size, so the ArrayINT16 row takes this branch as well.
        if (type == "ArrayINT") {
            const Qv::s64 v = static_cast<ArrayINT*>(node)->Item[k];
            // An empty item is a reserved value of its kind: kFREmptyInt here, kFRLowestFloat for
            // floats and a null text for strings.
            out << (v == kFREmptyInt ? std::string("_") : std::to_string(v));
        } else if (type == "ArrayFLOAT") {
            const float v = static_cast<ArrayFLOAT*>(node)->Item[k];
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
            out << (v == kFRLowestFloat ? std::string("_") : std::string(text));
        } else {
            const FRUcs2& v = static_cast<ArraySTRING*>(node)->Item[k];
            // A null text prints as "_" and a set but empty text as two quotes, so the two stay
            // apart in the expected strings.
            out << (FRIsNullText(v) ? std::string("_") : "'" + zztest::utf8Of(v.View()) + "'");
        }
    }
    return out.str();
}

// One row: an array of the type, the steps made on it, and what must be seen afterwards.
struct StepCase {
    const char* name;
    const char* type;
    std::vector<std::string> extra; // logic lines
    std::vector<std::string> steps;
    // The probes' signals in the order they came, joined by ", ".
    const char* sent;
    const char* items;    // items 0 .. N - 1 afterwards
    long long pointer;    // Pointer afterwards
};

// Runs one row on an engine of its own, so no row sees the pointer or the items of another. The
// log and its scope are made before the engine and so outlive it.
void checkSteps(const StepCase& c)
{
    SCOPED_TRACE(c.name);
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, arrayLines(c.type, c.extra)));
    runSteps(engine, c.steps);
    EXPECT_EQ(nodeSummary(log), c.sent);
    EXPECT_EQ(itemsOf(engine.node("a")), c.items);
    // The pointer is checked apart from the signals, since "idx", "shiftUp" and "deleteItem" must
    // leave it alone without saying so.
    EXPECT_EQ(static_cast<ArrayBase*>(engine.node("a"))->Pointer, c.pointer);
}

} // namespace

// The pointer wraps modulo N, here 8: 17 becomes 1 with "overflow", and -9 becomes 7 with
// "underflow". The new pointer is sent first and the wrap after it. "set" and "get" use the item
// and then step up; "pop" steps down first, then sends the item and empties it.
TEST(FlowArrays, ThePointerWrapsAndSignals)
{
    const char* empty8 = "_ _ _ _ _ _ _ _";
    // In the first row the eighth set writes item 7 and steps to 8, which wraps to 0; hence
    // "ptr(0), over()" at its end, with all items kept.
    const StepCase cases[] = {
        {"eight sets fill the default eight items",
         "ArrayINT",
         {},
         {"set 1", "set 2", "set 3", "set 4", "set 5", "set 6", "set 7", "set 8"},
         "ptr(1), ptr(2), ptr(3), ptr(4), ptr(5), ptr(6), ptr(7), ptr(0), over()",
         "1 2 3 4 5 6 7 8",
         0},
        {"pop on a fresh array", "ArrayINT", {}, {"pop"}, "ptr(7), under(), none()", empty8, 7},
        {"setPointer -1", "ArrayINT", {}, {"setPointer -1"}, "ptr(7), under()", empty8, 7},
        {"setPointer 8", "ArrayINT", {}, {"setPointer 8"}, "ptr(0), over()", empty8, 0},
        {"setPointer 17", "ArrayINT", {}, {"setPointer 17"}, "ptr(1), over()", empty8, 1},
        {"setPointer -9", "ArrayINT", {}, {"setPointer -9"}, "ptr(7), under()", empty8, 7},
        {"setPointer within", "ArrayINT", {}, {"setPointer 3"}, "ptr(3)", empty8, 3},
        {"idx out of range and unwritten", "ArrayINT", {}, {"idx -1", "idx 8", "idx 7"}, "out(), out(), none()",
         empty8, 0},
        {"get on an empty item still advances", "ArrayINT", {}, {"get"}, "none(), ptr(1)", empty8, 1},
        {"set, set, pop, pop",
         "ArrayINT",
         {},
         {"set 5", "set 6", "pop", "pop"},
         "ptr(1), ptr(2), ptr(1), item(6), ptr(0), item(5)",
         empty8,
         0},
        {"get reads and advances", "ArrayINT16", {"a.Item0 = 4"}, {"get", "idx 0"},
         "item(4), ptr(1), item(4)", "4 _ _ _ _ _ _ _ _ _ _ _ _ _ _ _", 1},
        {"shiftUp rotates the last item to the front",
         "ArrayINT",
         {"a.Item0 = 1", "a.Item1 = 2", "a.Item2 = 3"},
         {"shiftUp"},
         "",
         "_ 1 2 3 _ _ _ _",
         0},
        {"shiftDown undoes it",
         "ArrayINT",
         {"a.Item0 = 1", "a.Item1 = 2", "a.Item2 = 3", "a.Item7 = 9"},
         {"shiftUp", "shiftDown"},
         "",
         "1 2 3 _ _ _ _ 9",
         0},
        {"deleteItem empties one item", "ArrayINT", {"a.Item0 = 1", "a.Item1 = 2"}, {"deleteItem 1", "idx 1"},
         "none()", "1 _ _ _ _ _ _ _", 0},
        {"deleteItem outside the store does nothing", "ArrayINT", {"a.Item0 = 1"},
         {"deleteItem -1", "deleteItem 256", "deleteItem 9223372036854775807"}, "", "1 _ _ _ _ _ _ _", 0},
        {"float items", "ArrayFLOAT", {}, {"set 2.5", "set -0.5", "pop", "pop"},
         "ptr(1), ptr(2), ptr(1), item(-0.5), ptr(0), item(2.5)", empty8, 0},
        {"a set empty text is an item", "ArraySTRING", {}, {"set ", "idx 0", "deleteItem 0", "idx 0"},
         "ptr(1), item(), none()", empty8, 1},
        {"texts", "ArraySTRING", {"a.Item1 = \"b\""}, {"set x", "get", "pop"},
         "ptr(1), item(b), ptr(2), ptr(1), item(b)", "'x' _ _ _ _ _ _ _", 1},
        {"a text given as None is empty", "ArraySTRING", {"a.Item0 = None", "a.Item1 = \"\""},
         {"idx 0", "idx 1"}, "none(), item()", "_ '' _ _ _ _ _ _", 0},
    };
    for (const StepCase& c : cases)
        checkSteps(c);
}

// The three slots compare differently. "idx" finds an item empty only if it equals the lowest
// float, "get" if it lies below the bound, and "pop" unless it lies above the bound. So -2e38 is
// an item for "idx" alone. NaN fails every comparison, which makes it an item for "idx" and "get"
// but not for "pop".
TEST(FlowArrays, TheThreeEmptyTestsOfFloatItems)
{
    struct Case {
        float item;
        const char* idx;
        const char* get;
        const char* pop;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {kFRLowestFloat, "none()", "none()", "none()"},
        {-2e38f, "item(-2e+38)", "none()", "none()"},
        // Exactly -(2^127 - 2^103): not below the bound, not above it.
        {kFRUnsetLimitBound, "item(-1.70141e+38)", "item(-1.70141e+38)", "none()"},
        {nan, "item(nan)", "item(nan)", "none()"},
        {0.0f, "item(0)", "item(0)", "item(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"a = ArrayFLOAT('Array')",
                                                                    "a.connect('item', item, 'float')",
                                                                    "a.connect('noItem', none, 'void')"},
                                                                   {"item", "none"})));
        auto* array = static_cast<ArrayFLOAT*>(engine.node("a"));
        // Written straight into the store, because the "set" slot would also move the pointer away
        // from item 0.
        array->Item[0] = c.item;
        zztest::callInt(engine, "a", "idx", 0);
        EXPECT_EQ(nodeSummary(log), c.idx);
        log.clear();
        // "idx" left the pointer at 0, so this reads the same item. "get" does not take it out,
        // and it is still there for the "pop" below.
        zztest::call(engine, "a", "get");
        EXPECT_EQ(nodeSummary(log), c.get);
        log.clear();
        // "pop" steps down before it reads, so the pointer has to stand at 1 to reach item 0.
        array->Pointer = 1;
        zztest::call(engine, "a", "pop");
        EXPECT_EQ(nodeSummary(log), c.pop);
    }
}

TEST(FlowArrays, SignalReceiversMayMoveThePointerOnTheWay)
{
    // "get" advances from where the receiver of "item" left the pointer;
    // "pop" empties the item the pointer names after "item" returned.
    SignalLog log;
    // The array's own "item" signal is connected back to its "setPointer", so each item sent moves
    // the pointer in the middle of the slot that sent it.
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"a = ArrayINT('Array')", "a.Item0 = 5",
                                                                "a.Item1 = 3", "a.Item3 = 4",
                                                                "a.connect('item', a, 'setPointer')",
                                                                "a.connect('pointer', ptr, 'int')"},
                                                               {"ptr"})));
    // Item 0 holds 5: sending it sets the pointer to 5, and "get" then steps on to 6. Had it kept
    // the old pointer, the second signal would be ptr(1).
    zztest::call(engine, "a", "get");
    EXPECT_EQ(nodeSummary(log), "ptr(5), ptr(6)");
    log.clear();
    auto* array = static_cast<ArrayINT*>(engine.node("a"));
    array->Pointer = 2;
    zztest::call(engine, "a", "pop");
    // Item 1 (3) is sent, the pointer goes to 3, and item 3 is taken out.
    EXPECT_EQ(nodeSummary(log), "ptr(1), ptr(3)");
    EXPECT_EQ(array->Item[1], 3);
    EXPECT_EQ(array->Item[3], kFREmptyInt);
}

TEST(FlowArrays, APointerOutsideTheStoreReadsAndWritesNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, arrayLines("ArrayINT")));
    auto* array = static_cast<ArrayINT*>(engine.node("a"));
    // As a stored state may leave it.
    array->Pointer = 1000;
    zztest::callInt(engine, "a", "set", 5);
    array->Pointer = -3;
    zztest::call(engine, "a", "get");
    array->Pointer = std::numeric_limits<Qv::s64>::max();
    zztest::call(engine, "a", "get");
    // From -3 the step gives -2, which wraps to 6 with "underflow". From the largest integer the
    // step goes round to the lowest one; that is a multiple of 8 and negative, hence ptr(0) with
    // "underflow".
    EXPECT_EQ(nodeSummary(log), "ptr(1), over(), none(), ptr(6), under(), none(), ptr(0), under()");
    EXPECT_EQ(itemsOf(array), "_ _ _ _ _ _ _ _");
}

TEST(FlowArrays, WithoutItemsTheSlotsDoNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, arrayLines("ArrayINT")));
    // A member count of 0 comes only from code (a type name's 0 takes the
    // first size).
    FRTargetDesc& desc = ArrayINT::GetDescStatic();
    // Made through the type's own create function, the one way to hand over a count of 0. The
    // object is then added under the name z and connected to the probes that the fixture lines
    // already made.
    FRTarget* empty = desc.m_Create(&engine, &desc, 0, FRStr::Ref("Empty"), true);
    ASSERT_TRUE(engine.AddObject(empty, FRStr::Ref("z")));
    ASSERT_TRUE(engine.connect("z", "outOfRange", "out", "void"));
    ASSERT_TRUE(engine.connect("z", "pointer", "ptr", "int"));
    ASSERT_TRUE(engine.connect("z", "noItem", "none", "void"));
    // None of these may send a signal, not even "noItem" or "pointer": with N = 0 there is no item
    // to name and no range to wrap into.
    for (const char* slot : {"get", "pop", "shiftUp", "shiftDown"})
        zztest::call(engine, "z", slot);
    for (const char* slot : {"set", "setPointer", "deleteItem"})
        zztest::callInt(engine, "z", slot, 1);
    zztest::callInt(engine, "z", "idx", 0);
    // Only "idx" answers, since index 0 is already outside an array of no items.
    EXPECT_EQ(nodeSummary(log), "out()");
    // A bare ArrayBase has nothing to read.
    FRTarget* base = engine.add("ArrayBase", "b", true);
    auto* bare = static_cast<ArrayBase*>(base);
    // The base class answers with plain zeros and a null text, not with the empty marks that the
    // typed arrays return.
    EXPECT_EQ(bare->GetItemAsInt(0), 0);
    EXPECT_EQ(bare->GetItemAsFloat(0), 0.0f);
    EXPECT_TRUE(FRIsNullText(bare->GetItemAsStr(0)));
    bare->SetItemAsInt(0, 1);
    bare->OnsetPointer(3);
    // Neither the write nor the pointer call has any effect, as the base has no items of its own.
    EXPECT_EQ(bare->Pointer, 0);
}

// Reset must undo both kinds of change: items written since the start become empty again, and
// items deleted since then come back.
TEST(FlowArrays, ResetRestoresTheItemsInitialisationFound)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"a = ArrayINT('Array')", "a.Item0 = 5", "a.Pointer = 3",
                                           "s = ArraySTRING('Words')", "s.Item2 = \"two\""}));
    auto* array = static_cast<ArrayINT*>(engine.node("a"));
    // A "Pointer" of the logic file does not last.
    EXPECT_EQ(array->Pointer, 0);
    // The two sets write items 0 and 1, which shows that the pointer began at 0 and not at the 3
    // of the logic file.
    zztest::callInt(engine, "a", "set", 9);
    zztest::callInt(engine, "a", "set", 8);
    EXPECT_EQ(itemsOf(array), "9 8 _ _ _ _ _ _");
    engine.Reset();
    // Item 0 is back at its 5, while item 1, empty at initialisation, loses the 8.
    EXPECT_EQ(itemsOf(array), "5 _ _ _ _ _ _ _");
    EXPECT_EQ(array->Pointer, 0);
    auto* words = static_cast<ArraySTRING*>(engine.node("s"));
    zztest::callText(engine, "s", "set", "zero");
    // Item 2 comes from the logic file, so its deletion must be undone as well as the "zero"
    // written to item 0.
    zztest::callInt(engine, "s", "deleteItem", 2);
    engine.Reset();
    EXPECT_EQ(itemsOf(words), "_ _ 'two' _ _ _ _ _");
}

// An empty text and a missing item look alike once the difference between null and empty is lost,
// so the state has to carry it.
TEST(FlowArrays, AStoredStateKeepsEmptyTextItemsApartFromNoItem)
{
    const std::vector<std::string> lines = {"s = ArraySTRING('Words')", "s.Item3 = \"three\""};
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, lines));
    zztest::callText(engine, "s", "set", "");
    zztest::callText(engine, "s", "set", "x");
    zztest::callText(engine, "s", "set", "");
    // The fresh engine loads "three" into item 3 again. The restore therefore has to write the
    // missing item too, not only the items that hold something.
    zztest::callInt(engine, "s", "deleteItem", 3);
    const std::string before = itemsOf(engine.node("s"));
    ASSERT_EQ(before, "'' 'x' '' _ _ _ _ _");
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh;
    ASSERT_TRUE(zztest::loadLogic(fresh, lines));
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    EXPECT_EQ(itemsOf(fresh.node("s")), before);
    // And back again: nothing changes on a second round.
    const RCOReference<DataBuffer> again = zztest::storeLogicState(fresh);
    TestLogicEngine third;
    ASSERT_TRUE(zztest::loadLogic(third, lines));
    ASSERT_EQ(zztest::restoreLogicState(third, again), zztest::LogicRestore::Restored);
    EXPECT_EQ(itemsOf(third.node("s")), before);
}

// The typed arrays are used through the accessors of ArrayBase, where each one converts between
// its own kind and the kind asked for.
TEST(FlowArrays, AccessorsConvertBetweenKinds)
{
    LogicLogCapture capture;
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"i = ArrayINT('Ints')", "f = ArrayFLOAT('Floats')",
                                           "s = ArraySTRING('Texts')"}));
    auto* ints = static_cast<ArrayBase*>(engine.node("i"));
    auto* floats = static_cast<ArrayBase*>(engine.node("f"));
    auto* texts = static_cast<ArrayBase*>(engine.node("s"));
    auto textOf = [](const FRUcs2& t) { return FRIsNullText(t) ? std::string("(null)") : zztest::utf8Of(t.View()); };
    auto text = [](const char* utf8) {
        FRUcs2 t;
        t.Set(utf8);
        return t;
    };

    // A float into an integer: plus 0.5, truncated toward zero, saturating.
    struct Rounding {
        float value;
        Qv::s64 stored;
    };
    // Adding 0.5 and truncating gives 2.5 -> 3.0 -> 3, but -1.7 -> -1.2 -> -1 and -2.5 -> -2.0 ->
    // -2. Three values stand apart: too large a float stops at the largest integer, the empty
    // float becomes the empty integer, and NaN becomes 0.
    const Rounding roundings[] = {{2.5f, 3},
                                  {-1.7f, -1},
                                  {-2.5f, -2},
                                  {0.49f, 0},
                                  {1e30f, std::numeric_limits<Qv::s64>::max()},
                                  {kFRLowestFloat, kFREmptyInt},
                                  {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Rounding& r : roundings) {
        SCOPED_TRACE(r.value);
        // The integer array converts when it is written, the float array below when it is read;
        // both ways must give the same integer.
        ints->SetItemAsFloat(0, r.value);
        EXPECT_EQ(ints->GetItemAsInt(0), r.stored);
        floats->SetItemAsFloat(0, r.value);
        EXPECT_EQ(floats->GetItemAsInt(0), r.stored);
    }

    ints->SetItemAsInt(1, -12);
    EXPECT_EQ(textOf(ints->GetItemAsStr(1)), "-12");
    // 16777217 is 2^24 + 1, one more than a float can hold exactly, so it reads back as 16777216.
    ints->SetItemAsInt(1, 16777217);
    EXPECT_EQ(ints->GetItemAsFloat(1), 16777216.0f);
    floats->SetItemAsFloat(1, 1.5f);
    // Floats become texts with six decimals.
    EXPECT_EQ(textOf(floats->GetItemAsStr(1)), "1.500000");
    floats->SetItemAsInt(1, -3);
    EXPECT_EQ(floats->GetItemAsFloat(1), -3.0f);
    texts->SetItemAsInt(1, -12);
    EXPECT_EQ(textOf(texts->GetItemAsStr(1)), "-12");
    texts->SetItemAsFloat(1, 2.5f);
    EXPECT_EQ(textOf(texts->GetItemAsStr(1)), "2.500000");
    EXPECT_EQ(texts->GetItemAsFloat(1), 2.5f);
    // Item 2 was not written, and reading it as a text gives null, not an empty text.
    EXPECT_TRUE(FRIsNullText(texts->GetItemAsStr(2)));

    // Texts read as numbers: wholly a number, else 0 with a log line.
    struct Parse {
        const char* text;
        Qv::s64 asInt;
        float asFloat;
        int logLines; // for the two readings together
    };
    // The integer reading heeds prefixes, so "010" is octal 8, while the float reading takes it as
    // 10. A large integer stops at 2147483647, the 32-bit limit, although items hold 64 bits.
    // "1.5" and "1e3" fail only as integers and log once; "4x" fails both ways and logs twice; an
    // empty text gives 0 without a line.
    const Parse parses[] = {
        {"42", 42, 42.0f, 0},
        {"-7", -7, -7.0f, 0},
        {"0x10", 16, 16.0f, 0},
        {"010", 8, 10.0f, 0},
        {"99999999999", 2147483647, 99999999999.0f, 0},
        {"1.5", 0, 1.5f, 1},
        {"1e3", 0, 1000.0f, 1},
        {"", 0, 0.0f, 0},
        {"4x", 0, 0.0f, 2},
        {"abc", 0, 0.0f, 2},
        {"\xc3\xa9", 0, 0.0f, 2},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text);
        // Cleared for each row, so the count covers just its two readings.
        capture.lines.clear();
        texts->SetItemAsStr(3, text(p.text));
        EXPECT_EQ(texts->GetItemAsInt(3), p.asInt);
        EXPECT_EQ(texts->GetItemAsFloat(3), p.asFloat);
        EXPECT_EQ(static_cast<int>(capture.lines.size()), p.logLines);
    }
    capture.lines.clear();
    // Here the conversion happens at the write, which logs its one line; the read after it finds a
    // stored 0 and adds none.
    ints->SetItemAsStr(2, text("4x"));
    EXPECT_EQ(ints->GetItemAsInt(2), 0);
    ASSERT_EQ(capture.lines.size(), 1u);
    // The line names the array by the text given to its constructor, "Ints", not by the logic name
    // i.
    EXPECT_EQ(capture.lines[0], "Ints: the text \"4x\" is not a number; 0 is taken");
    ints->SetItemAsStr(2, text("-300"));
    EXPECT_EQ(ints->GetItemAsInt(2), -300);
    floats->SetItemAsStr(2, text("0.25"));
    EXPECT_EQ(floats->GetItemAsFloat(2), 0.25f);

    // Indices outside the store: nothing written, an empty item read.
    ints->SetItemAsInt(256, 5);
    // An index this large would be negative as a signed 32-bit number, so the bound has to hold
    // for the unsigned value.
    floats->SetItemAsFloat(4000000000u, 5.0f);
    texts->SetItemAsStr(256, text("x"));
    // Reading outside gives the empty mark of the array's kind, the same as an unwritten item
    // inside.
    EXPECT_EQ(ints->GetItemAsInt(256), kFREmptyInt);
    EXPECT_EQ(floats->GetItemAsFloat(300), kFRLowestFloat);
    EXPECT_TRUE(FRIsNullText(texts->GetItemAsStr(256)));
    // Inside the store, beyond N: the accessors work there too.
    ints->SetItemAsInt(255, 7);
    EXPECT_EQ(ints->GetItemAsInt(255), 7);
}

TEST(FlowArrays, TextsAreTheHostsDisplayTexts)
{
    // Stands before the engines are made, because loading already hands the items to the host.
    zztest::TestInterfaceScope host;
    host->strings.setEnglish("hello", "Hello");
    host->strings.setLocal("hello", "Hallo");
    struct Case {
        bool engineSwitch;
        bool hostLocalisation;
        const char* sent;
    };
    // The local text is sent only if both the engine's switch and the host's are on; with either
    // one off the English text goes out.
    const Case cases[] = {
        {true, true, "p(Hallo), p(Hallo), p(Hallo)"},
        {true, false, "p(Hello), p(Hello), p(Hello)"},
        {false, true, "p(Hello), p(Hello), p(Hello)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.engineSwitch) + std::to_string(c.hostLocalisation));
        host->strings.setLocalizationEnabled(c.hostLocalisation);
        // The host outlives the rows, so its list is emptied or the count below would include the
        // rows before.
        host->registered.clear();
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        engine.SetLocalizedText(c.engineSwitch);
        ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"a = ArraySTRING('Array')", "a.Item0 = \"hello\"",
                                                                    "a.Item9 = \"x\"",
                                                                    "a.connect('item', p, 'string')"},
                                                                   {"p"})));
        // "idx", "get" and "pop" send the display text.
        zztest::callInt(engine, "a", "idx", 0);
        // "get" sends item 0 and steps to 1; "pop" steps back to 0, sends the same item and
        // empties it. That is why one text is expected three times.
        zztest::call(engine, "a", "get");
        zztest::call(engine, "a", "pop");
        EXPECT_EQ(nodeSummary(log), c.sent);
        // Initialisation handed items 0 .. 7 to the host, item 9 not.
        ASSERT_EQ(host->registered.size(), 8u);
        EXPECT_EQ(host->registered[0], std::make_pair(std::string("Array"), std::string("hello")));
        // Item 1 was not set, and the host still receives it, as an empty text.
        EXPECT_EQ(host->registered[1].second, "");
        // The accessor gives the stored text itself; the pop took item 0 out.
        auto* array = static_cast<ArrayBase*>(engine.node("a"));
        EXPECT_TRUE(FRIsNullText(array->GetItemAsStr(0)));
        // Item 9 lies beyond N but inside the store, so the accessor reaches it. Its text is
        // copied as stored, without a look-up at the host.
        array->SetItemAsStr(1, array->GetItemAsStr(9));
        EXPECT_EQ(zztest::utf8Of(array->GetItemAsStr(1).View()), "x");
    }
}
