// Text and binary logic files, and our converter from one to the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CFrond/Common/FRBinaryLoader.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/FRStreamReader.h"
#include "base/memoryinputstream.h"
#include "base/qvstring.h"
#include "frlogicnodes.h"
#include "logicconvert.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicsupport.h"
#include "support/testsupport.h"

using frlogic::TstLfHolder;
using frlogic::TstLfLamp;
using zztest::TestLogicEngine;

namespace {

// The name is relative to the logic directory of the test data, so callers pass a bare file name
// such as table_small.py.
std::string lfFixture(const std::string& name)
{
    return zztest::readFile(zztest::dataPath("logic/" + name));
}

// The stream is built over the characters of text itself, with the length passed separately, so
// text must stay alive and unchanged until ParseTxt returns. A null report is allowed; the return
// value is ParseTxt's own result, which can be true although lines were reported.
bool lfLoadText(FREngine& engine, const std::string& text, FRLoadReport* report = nullptr)
{
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    return engine.ParseTxt(stream, true, report);
}

// Binary logic files contain zero bytes, so the length comes from bytes.size() and not from a
// terminator.
bool lfLoadBin(FREngine& engine, const std::string& bytes, FRLoadReport* report = nullptr)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    return engine.ParseBin(stream, true, report);
}

// Runs the converter in memory and returns the binary file's bytes as a string. The converter
// needs a report to write to, so a local one stands in when the caller passes none. Success is
// passed out through ok, because an empty result alone does not say why nothing came back.
std::string lfConvert(const std::string& text, FRLoadReport* report = nullptr, bool* ok = nullptr)
{
    FRLoadReport local;
    std::vector<Qv::u8> binary;
    const bool converted = LogicConvert::convertTextToBinary(std::vector<Qv::u8>(text.begin(), text.end()), binary,
                                                             report ? *report : local);
    if (ok)
        *ok = converted;
    return std::string(binary.begin(), binary.end());
}

// A null text and an empty one both come out as an empty string, so a test that must tell them
// apart has to ask the source object. The explicit length keeps any zero bytes inside the text.
std::string lfStd(const Qv::PureString& text)
{
    return text.isNull() ? std::string() : std::string(text.chars(), static_cast<size_t>(text.length()));
}

std::string lfMessages(const FRLoadReport& report)
{
    return lfStd(report.GetMessages());
}

// Every node's text form in table order.
std::string lfDump(FREngine& engine)
{
    // Table order makes the dumps of two engines comparable: equal strings mean the same nodes in
    // the same order with the same printed values.
    std::string out;
    for (int i = 0; i < engine.GetObjectCount(); ++i)
        out += lfStd(engine.GetObject(static_cast<unsigned>(i))->ToString());
    return out;
}

// Bytes of a binary logic file, written field by field.
class LfBin {
public:
    // The cast keeps one byte, so 255 is stored as 0xFF. Each writer returns the object itself,
    // which lets a record be written as one chain in file order.
    LfBin& u8(int v)
    {
        m_Bytes += static_cast<char>(v);
        return *this;
    }
    // The low byte goes first: 0x0102 is written as 02 01. The marker 0xFFFF is the same either
    // way round.
    LfBin& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // One length byte, then the characters without a terminator. Pass fewer than 255 characters:
    // the length byte 255 is how the tests write a null string, which they do directly with
    // u8(255).
    LfBin& str(const std::string& s)
    {
        u8(static_cast<int>(s.size()));
        m_Bytes += s;
        return *this;
    }
    // A new dictionary entry.
    LfBin& def(const std::string& s) { return u16(0xFFFF).str(s); }
    const std::string& bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// The text of a two-node graph and its binary twin, field by field.
const char kLfTwoNodes[] = "bd = 'demo'\n"
                           "setupTypeTable([\n"
                           "'TstLfLamp',\n"
                           "'TstLfHolder',\n"
                           "])\n"
                           "m = f(0, 'Mode')\n"
                           "r = f(1, 'Route')\n"
                           "m.Brightness = 10\n"
                           "r.Lamp = m\n"
                           "m.connect('changed', r, 'input')\n";

std::string lfTwoNodesBinary()
{
    // The layout is the engine ID, the object records up to "END", the property lists up to
    // 0xFFFF, then the connections up to 0xFFFF. Only strings written with def get a dictionary
    // index; the engine ID and the node names do not, which is why "TstLfHolder" is entry 1
    // although "Mode" stands before it.
    LfBin b;
    b.str("demo");
    b.def("TstLfLamp").str("Mode");    // dict 0
    b.def("TstLfHolder").str("Route"); // dict 1
    b.def("END");                    // dict 2
    // Node 0, property name, value, and then entry 2, the "END" that closes this node's property
    // list. "Brightness" and "10" become entries 3 and 4.
    b.u16(0).def("Brightness").def("10").u16(2);
    // A reference is stored as a node index, not as a dictionary index: the 0 after "Lamp" means
    // node 0, Mode, and not entry 0, "TstLfLamp". The closing 2 is "END" again.
    b.u16(1).def("Lamp").u16(0).u16(2);
    b.u16(0xFFFF);
    // A connection is source node, signal name, target node, slot name: node 0's "changed" feeds
    // node 1's "input".
    b.u16(0).def("changed").u16(1).def("input");
    b.u16(0xFFFF);
    return b.bytes();
}

// T must be the node's real type or a base of it, because static_cast checks nothing. The short ID
// is the variable name in a text file but the node's name in a binary one, so the same node may
// need a different key in each form.
template<class T>
T& lfNode(FREngine& engine, const char* shortID)
{
    FRTarget* node = engine.FindObjectByShortID(shortID);
    EXPECT_NE(node, nullptr) << shortID;
    return *static_cast<T*>(node);
}

} // namespace

// ---------------------------------------------------------------------------
// Text form

TEST(FRTextLoaderTest, LoadsTheSmallTable)
{
    TestLogicEngine engine(0, 2, 64);
    FRLoadReport report;
    ASSERT_TRUE(lfLoadText(engine, lfFixture("table_small.py"), &report));
    // Errors and value errors are separate counters: the one misfit value below leaves the error
    // count at zero and the load successful.
    EXPECT_EQ(report.GetErrorCount(), 0) << lfMessages(report);
    // The probe in the lamp list is no lamp (reported at check level 2).
    EXPECT_EQ(report.GetValueErrorCount(), 1) << lfMessages(report);
    EXPECT_EQ(lfStd(engine.GetID().View()), "test_table");

    ASSERT_EQ(engine.GetObjectCount(), 5);
    // Comment and blank lines in the type table do not shift the indices.
    EXPECT_EQ(lfStd(engine.GetObject(1)->GetTypeName().View()), "TstLfBlinker");
    EXPECT_EQ(lfStd(engine.GetObject(3)->GetTypeName().View()), "LogicProbe");
    EXPECT_EQ(lfStd(engine.GetObject(0)->GetName().View()), "Lamp1");
    // In text form the short ID is the name left of the equals sign. The quoted name, here Lamp1,
    // is a different thing and finds nothing.
    EXPECT_EQ(engine.FindObjectByShortID("l1"), engine.GetObject(0));
    EXPECT_EQ(engine.FindObjectByShortID("Lamp1"), nullptr);

    TstLfLamp& l1 = lfNode<TstLfLamp>(engine, "l1");
    TstLfHolder& h = lfNode<TstLfHolder>(engine, "h");
    EXPECT_EQ(l1.Brightness, 7);
    EXPECT_TRUE(l1.On);
    // 0.5 and the -1.25 below have exact float forms, so comparing with == is sound here.
    EXPECT_EQ(lfNode<frlogic::TstLfBlinker>(engine, "l2").Period, 0.5f);
    EXPECT_EQ(h.Any, engine.FindObjectByShortID("spare"));
    EXPECT_EQ(h.Lamp, engine.FindObjectByShortID("l2"));
    ASSERT_EQ(h.Lamps.getCount(), 3);
    EXPECT_EQ(h.Lamps[2], engine.FindObjectByShortID("p"));
    ASSERT_EQ(h.LampList.getCount(), 3);
    // An empty place in a list still counts as an element, so the entry after it keeps its
    // position.
    EXPECT_EQ(h.LampList[1], nullptr);
    EXPECT_EQ(h.Numbers.getCount(), 3);
    EXPECT_EQ(h.Ints.getCount(), 2);
    EXPECT_EQ(h.Scores.GetCount(), 2);
    EXPECT_EQ(h.Targets.GetCount(), 2);
    EXPECT_EQ(h.Speed, -1.25f);
    EXPECT_EQ(zztest::utf8Of(h.Label.View()), "Hello world");
    // 'None' in quotes is a text; None alone is no value.
    EXPECT_EQ(lfStd(h.Tag.View()), "None");
    EXPECT_TRUE(h.Note.IsEmpty());
    EXPECT_EQ(h.Count, 16);
    EXPECT_TRUE(h.Enabled);

    // A signal reaches its slot, and the holder passes the value to the probe.
    zztest::SignalLog log;
    // The log is declared before the scope, so it is destroyed after it and outlives the
    // recording.
    zztest::ProbeLogScope scope(log);
    // Count was 16 from the file, so the 42 seen below can only have come through the connection.
    l1.emitChanged(42);
    EXPECT_EQ(h.Count, 42);
    EXPECT_EQ(log.summary(), "int(42)");
}

TEST(FRTextLoaderTest, StatementForms)
{
    TestLogicEngine engine(0, 0, 64);
    FRLoadReport report;
    // The table entries have no commas, and 'LogicProbe' stands in it twice. Each occurrence holds
    // its own index, so index 3 exists; merging the duplicates would leave only 0 to 2.
    const std::string text = "setupTypeTable([\n"
                             "'LogicProbe'\n"
                             "'TstLfLamp'\n"
                             "'TstLfHolder'\n"
                             "'LogicProbe'\n"
                             "])\n"
                             "X = f(3, 'Lamp1')\n"
                             "def setup():\n"
                             "return\n"
                             "anything else at all\n"
                             "   \n"
                             "Y = whatever(2, \"holder two\", extra)\n"
                             "X.connect('outVoid', Y, 'input')\n";
    ASSERT_TRUE(lfLoadText(engine, text, &report));
    // Lines that match no statement form, such as "def setup():" or the free text, are passed over
    // without any message, and so is the extra argument of the line that creates Y.
    EXPECT_TRUE(report.IsClean()) << lfMessages(report);
    ASSERT_EQ(engine.GetObjectCount(), 2);
    // The fourth type, named Lamp1, under the short ID X; the word f is not looked at.
    FRTarget* x = engine.FindObjectByShortID("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(lfStd(x->GetTypeName().View()), "LogicProbe");
    EXPECT_EQ(lfStd(x->GetName().View()), "Lamp1");
    EXPECT_EQ(lfStd(engine.GetObject(1)->GetName().View()), "holder two");
    // The text has no bd line, and that leaves the ID empty without being reported.
    EXPECT_TRUE(engine.GetID().IsEmpty());
    EXPECT_EQ(engine.GetConnectorCount(), 1);
}

TEST(FRTextLoaderTest, ConnectingASignalTwiceKeepsTheSecond)
{
    TestLogicEngine engine(0, 0, 64);
    const std::string text = "setupTypeTable([\n'LogicProbe',\n])\n"
                             "a = f(0, 'A')\nb = f(0, 'B')\nc = f(0, 'C')\n"
                             "a.connect('outInt', b, 'int')\n"
                             "a.connect('outInt', c, 'int')\n";
    ASSERT_TRUE(lfLoadText(engine, text));
    // Both connect lines leave a connector behind, so this count is not the number of routes in
    // effect: the signal below arrives at C alone.
    EXPECT_EQ(engine.GetConnectorCount(), 2);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    static_cast<zztest::LogicProbe*>(engine.FindObjectByShortID("a"))->emitInt(5);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].node, "C");
}

TEST(FRTextLoaderTest, ReadsCRLFAndALastLineWithoutLineFeed)
{
    TestLogicEngine engine(0, 0, 64);
    // The carriage returns must not end up in the type name or the values, and the last statement
    // ends with the stream instead of a line feed.
    const std::string text = "setupTypeTable([\r\n'TstLfLamp',\r\n])\r\nm = f(0, 'M')\r\nm.Brightness = 3";
    ASSERT_TRUE(lfLoadText(engine, text));
    EXPECT_EQ(lfNode<TstLfLamp>(engine, "m").Brightness, 3);
}

TEST(FRTextLoaderTest, MalformedLinesAreLeftOutAndReported)
{
    const std::string head = "setupTypeTable([\n'TstLfLamp',\n'TstLfHolder',\n'LogicProbe',\n'NoSuchType',\n])\n"
                             "l = f(0, 'L')\nh = f(1, 'H')\np = f(2, 'P')\n";
    struct Case {
        const char* name;
        std::string line;
        // In these cases it is false only when a node's type cannot be determined: a bad index or
        // an unknown type. The other lines are dropped and reported, and the load still counts as
        // successful.
        bool result;   // ParseTxt's result
        int nodes;     // nodes in the engine afterwards
        // Value errors are not included, so "bad number" expects 0 here. The over-long line
        // expects 0 because it is valid and loads in full.
        int errors;    // errors reported
    };
    const Case cases[] = {
        {"short creation", "x = f(", true, 3, 1},
        {"creation without a name", "x = f(0", true, 3, 1},
        {"short connection", "l.connect('changed', h", true, 3, 1},
        {"property without value", "l.Brightness =", true, 3, 1},
        {"property with only blanks", "l.Brightness =   ", true, 3, 1},
        {"engine ID without ID", "bd =", true, 3, 1},
        {"type index past the table", "x = f(9, 'X')", false, 3, 1},
        {"negative type index", "x = f(-1, 'X')", false, 3, 1},
        {"type index not a number", "x = f(z, 'X')", false, 3, 1},
        {"type index in octal trouble", "x = f(08, 'X')", false, 3, 1},
        {"unknown type", "x = f(3, 'X')", false, 3, 1},
        {"unknown node in a property", "q.Brightness = 1", true, 3, 1},
        {"unknown property", "l.Missing = 1", true, 3, 1},
        {"unknown source", "q.connect('changed', h, 'input')", true, 3, 1},
        {"unknown target", "l.connect('changed', q, 'input')", true, 3, 1},
        {"unknown signal", "l.connect('nothing', h, 'input')", true, 3, 1},
        {"unknown slot", "l.connect('changed', h, 'nothing')", true, 3, 1},
        {"bad number", "l.Brightness = 12abc", true, 3, 0},
        {"over-long line", "h.Tag = '" + std::string(200000, 'x') + "'", true, 3, 0},
    };
    for (const Case& c : cases) {
        TestLogicEngine engine(0, 0, 64);
        FRLoadReport report;
        // The statement after the case line shows that reading goes on, even in the cases where
        // ParseTxt ends up returning false.
        EXPECT_EQ(lfLoadText(engine, head + c.line + "\nl.On = True\n", &report), c.result) << c.name;
        // A creation that fails adds no node, so the count stays at the head's three throughout.
        EXPECT_EQ(engine.GetObjectCount(), c.nodes) << c.name;
        EXPECT_EQ(report.GetErrorCount(), c.errors) << c.name << "\n" << lfMessages(report);
        // The lines after it still load.
        EXPECT_TRUE(lfNode<TstLfLamp>(engine, "l").On) << c.name;
    }

    // A bad number is stored as the provider gives it and reported as a value.
    TestLogicEngine engine(0, 0, 64);
    FRLoadReport report;
    report.SetSource("bad.py");
    ASSERT_TRUE(lfLoadText(engine, head + "l.Brightness = 12abc\nh.Tag = '" + std::string(200000, 'y') + "'\n",
                           &report));
    EXPECT_EQ(report.GetValueErrorCount(), 1);
    // The whole value is refused; the leading 12 is not kept. The expected number is asked of the
    // provider, so the test does not repeat it.
    EXPECT_EQ(lfNode<TstLfLamp>(engine, "l").Brightness, FRInt64PVP().GetInvalid());
    EXPECT_EQ(lfNode<TstLfHolder>(engine, "h").Tag.GetLength(), 200000u);
    // rfind with position 0 can match only at the start, so this tests that the first message
    // begins with source, line and property.
    EXPECT_EQ(lfMessages(report).rfind("bad.py:10: l.Brightness: ", 0), 0u) << lfMessages(report);
}

TEST(FRTextLoaderTest, ReportKeepsTheFirstMessages)
{
    TestLogicEngine engine(0, 0, 64);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "nobody.x = 1\n";
    FRLoadReport report;
    EXPECT_TRUE(lfLoadText(engine, text, &report));
    // The counter goes on past the point where messages stop being stored, so it gives the true
    // number of errors.
    EXPECT_EQ(report.GetErrorCount(), 200);
    const std::string messages = lfMessages(report);
    // The extra line is the closing note that messages were left out. The 200 errors must exceed
    // kMaxMessages for it to appear, so raising that limit to 200 or more needs a longer text
    // here.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), FRLoadReport::kMaxMessages + 1);
    EXPECT_NE(messages.find("further messages left out"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Binary form

TEST(FRBinaryLoaderTest, LoadsTheTwoNodeGraph)
{
    TestLogicEngine engine(0, 0, 64);
    FRLoadReport report;
    ASSERT_TRUE(lfLoadBin(engine, lfTwoNodesBinary(), &report)) << lfMessages(report);
    EXPECT_TRUE(report.IsClean()) << lfMessages(report);
    EXPECT_EQ(lfStd(engine.GetID().View()), "demo");
    ASSERT_EQ(engine.GetObjectCount(), 2);
    // The short ID is the name.
    TstLfLamp& mode = lfNode<TstLfLamp>(engine, "Mode");
    TstLfHolder& route = lfNode<TstLfHolder>(engine, "Route");
    EXPECT_EQ(mode.Brightness, 10);
    EXPECT_EQ(route.Lamp, &mode);
    mode.emitChanged(6);
    EXPECT_EQ(route.Count, 6);
}

TEST(FRBinaryLoaderTest, EdgeCases)
{
    // "END" as the first object record: no nodes, and the sections end at once.
    {
        TestLogicEngine engine(0, 0, 64);
        LfBin b;
        // After "END" the two 0xFFFF markers close an empty property section and an empty
        // connection section; both are required even without nodes.
        b.str("").def("END").u16(0xFFFF).u16(0xFFFF);
        EXPECT_TRUE(lfLoadBin(engine, b.bytes()));
        EXPECT_EQ(engine.GetObjectCount(), 0);
    }
    // Empty and null names take the generated name of their table index.
    {
        TestLogicEngine engine(0, 0, 64);
        LfBin b;
        // 255 is a null engine ID. Three records follow: "first", "second" and, at index 2, an
        // empty name. The loop adds indices 3 to 53, null for odd ones and empty for even ones,
        // which makes 54 nodes.
        b.u8(255).def("TstLfLamp").str("first").u16(0).str("second").u16(0).u8(0);
        for (int i = 3; i < 54; ++i)
            b.u16(0).u8(i % 2 ? 255 : 0);
        b.def("END").u16(0xFFFF).u16(0xFFFF);
        ASSERT_TRUE(lfLoadBin(engine, b.bytes()));
        ASSERT_EQ(engine.GetObjectCount(), 54);
        // The name follows the table index, not the number of unnamed nodes: index 2 gives the
        // third letter although it is the first node without a name.
        EXPECT_EQ(lfStd(engine.GetObject(2)->GetName().View()), "c");
        // The low letter comes first and there is no zero digit: 52 is 2 * 26 + 0, which gives 'a'
        // and then 'b', and 53 moves the first letter on to "bb".
        EXPECT_EQ(lfStd(engine.GetObject(52)->GetName().View()), "ab");
        EXPECT_EQ(lfStd(engine.GetObject(53)->GetName().View()), "bb");
        EXPECT_EQ(engine.FindObjectByShortID("c"), engine.GetObject(2));
        EXPECT_TRUE(engine.GetID().IsEmpty());
    }
    // Two connections of one signal: both connectors exist, the second is in
    // effect; a record with an unknown slot is left out and not counted.
    {
        TestLogicEngine engine(0, 0, 64);
        LfBin b;
        b.str("x").def("LogicProbe").str("A").u16(0).str("B").u16(0).str("C").def("END"); // dict 0, 1
        b.u16(0xFFFF);
        // Node 0 is A and node 1 is B. The def calls make "outInt" entry 2 and "int" entry 3 for
        // the records below.
        b.u16(0).def("outInt").u16(1).def("int"); // dict 2, 3
        // The two 2s mean different things: the first is dictionary entry "outInt", the second is
        // node C.
        b.u16(0).u16(2).u16(2).def("missing");    // dict 4
        b.u16(0).u16(2).u16(2).u16(3);
        b.u16(0xFFFF);
        FRLoadReport report;
        // A connection with an unknown slot is skipped and the load succeeds, whereas an unknown
        // property ends a binary load with false.
        ASSERT_TRUE(lfLoadBin(engine, b.bytes(), &report));
        EXPECT_EQ(report.GetErrorCount(), 1) << lfMessages(report);
        EXPECT_EQ(engine.GetConnectorCount(), 2);
        FRTarget* a = engine.FindObjectByShortID("A");
        // Connectors are numbered from 0 and the refused record takes no number, so the second
        // accepted one is 1, the entry now held for the signal.
        EXPECT_EQ(a->GetConnectionEntry(static_cast<unsigned>(a->FindSignal("outInt"))), 1u);
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        static_cast<zztest::LogicProbe*>(engine.FindObjectByShortID("A"))->emitInt(1);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.entries()[0].node, "C");
    }
    // A repeated dictionary index gives the text of its definition; the
    // null string is no value.
    {
        TestLogicEngine engine(0, 0, 64);
        LfBin b;
        b.str("").def("TstLfHolder").str("H").def("END"); // dict 0, 1
        // "Tag" is entry 2 and "shared" entry 3. The marker 0xFFFF with length 255 defines a null
        // string as the value of "Note", and it takes index 5 like any other entry. "Label" then
        // reuses entry 3, and the final 1 is "END".
        b.u16(0).def("Tag").def("shared").def("Note").u16(0xFFFF).u8(255).def("Label").u16(3).u16(1);
        b.u16(0xFFFF).u16(0xFFFF);
        FRLoadReport report;
        ASSERT_TRUE(lfLoadBin(engine, b.bytes(), &report)) << lfMessages(report);
        TstLfHolder& h = lfNode<TstLfHolder>(engine, "H");
        EXPECT_EQ(lfStd(h.Tag.View()), "shared");
        EXPECT_TRUE(h.Note.IsEmpty());
        EXPECT_EQ(zztest::utf8Of(h.Label.View()), "shared");
    }
}

TEST(FRBinaryLoaderTest, DamagedFilesStopWithFalse)
{
    const std::string whole = lfTwoNodesBinary();
    // Cut anywhere: a missing end marker or a value cut short.
    for (size_t n = 0; n < whole.size(); ++n) {
        TestLogicEngine engine(0, 0, 64);
        FRLoadReport report;
        // The cut stops one byte short of the full file at most, and even that fails, since the
        // last two bytes are the connection section's end marker. An empty input, n = 0, fails as
        // well.
        EXPECT_FALSE(lfLoadBin(engine, whole.substr(0, n), &report)) << n;
        EXPECT_GE(report.GetErrorCount(), 1) << n;
    }

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each call returns a new builder by value, so the cases do not add to each other's bytes. It
    // holds nodes 0 and 1 and ends the object records; the next def in a case becomes entry 3.
    auto objects = [] {
        LfBin b;
        b.str("").def("TstLfLamp").str("L").def("TstLfHolder").str("H").def("END"); // dict 0, 1, 2
        return b;
    };
    // bytes() refers into a temporary builder, and Case copies the string before that temporary is
    // gone. In the second case "On" becomes entry 3, so index 7 names nothing; in the fifth, node
    // 2 is one past the last node.
    const Case cases[] = {
        {"dictionary index of no entry", LfBin().str("").u16(0).bytes()},
        {"dictionary index past the entries", objects().u16(0).def("On").u16(7).bytes()},
        {"unknown type", LfBin().str("").def("NoSuchType").str("x").def("END").bytes()},
        {"empty type name", LfBin().str("").def("").str("x").def("END").bytes()},
        {"object index past the nodes", objects().u16(2).def("On").def("1").u16(2).u16(0xFFFF).bytes()},
        {"unknown property", objects().u16(0).def("Missing").def("1").u16(2).u16(0xFFFF).bytes()},
        {"reference cut short", objects().u16(1).def("Lamp").u8(0).bytes()},
        {"connection past the nodes",
         objects().u16(0xFFFF).u16(0).def("changed").u16(5).def("input").u16(0xFFFF).bytes()},
    };
    for (const Case& c : cases) {
        TestLogicEngine engine(0, 0, 64);
        FRLoadReport report;
        report.SetSource("skeleton.bfr");
        EXPECT_FALSE(lfLoadBin(engine, c.bytes, &report)) << c.name;
        EXPECT_GE(report.GetErrorCount(), 1) << c.name;
        EXPECT_EQ(lfMessages(report).rfind("skeleton.bfr:", 0), 0u) << c.name;
    }
}

TEST(FRBinaryLoaderTest, StreamReaderAndDictionary)
{
    // This holds a definition of "ab", a use of entry 0, a definition of a null string, a use of
    // entry 1, and an index 2 that was never defined.
    const std::string bytes = LfBin().u16(0xFFFF).str("ab").u16(0).u16(0xFFFF).u8(255).u16(1).u16(2).bytes();
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    FRStreamReader reader(stream);
    Dictionary dictionary;
    EXPECT_EQ(lfStd(dictionary.Read(reader).View()), "ab");
    EXPECT_EQ(lfStd(dictionary.Read(reader).View()), "ab");
    // Defining an entry also returns its index, so a reader need not know whether the text was new
    // or repeated.
    EXPECT_EQ(dictionary.ReadIndex(reader), 1);
    EXPECT_TRUE(dictionary.IsNull(1));
    // A null entry is a valid index with a null view, so a caller tells it apart from a failed
    // read by the index, which is -1 on failure.
    EXPECT_TRUE(dictionary.View(1).isNull());
    EXPECT_EQ(dictionary.ReadIndex(reader), 1);
    EXPECT_FALSE(dictionary.HasFailed());
    // Only entries 0 and 1 exist. The unknown index gives -1 and sets the failure flag, which the
    // successful reads before it left clear.
    EXPECT_EQ(dictionary.ReadIndex(reader), -1);
    EXPECT_TRUE(dictionary.HasFailed());
    // The bytes are used up by now, so this read fails too, and the reader itself reports failure
    // as well.
    EXPECT_EQ(dictionary.ReadIndex(reader), -1);
    EXPECT_TRUE(reader.HasFailed());
}

// ---------------------------------------------------------------------------
// The converter and the twins

TEST(LogicConvertTest, WritesTheBinaryTwinFieldByField)
{
    FRLoadReport report;
    bool ok = false;
    const std::string converted = lfConvert(kLfTwoNodes, &report, &ok);
    const std::string expected = lfTwoNodesBinary();
    EXPECT_TRUE(ok);
    // Comparing hex text instead of raw strings makes a mismatch readable, because most of the
    // differences would otherwise be unprintable bytes.
    EXPECT_EQ(zztest::hexBytes(reinterpret_cast<const unsigned char*>(converted.data()), converted.size()),
              zztest::hexBytes(reinterpret_cast<const unsigned char*>(expected.data()), expected.size()));
    EXPECT_TRUE(report.IsClean()) << lfMessages(report);
}

TEST(LogicConvertTest, TwinsLoadIntoTheSameGraph)
{
    const std::string text = lfFixture("table_small.py");
    ASSERT_FALSE(text.empty());
    FRLoadReport convertReport;
    bool ok = false;
    const std::string binary = lfConvert(text, &convertReport, &ok);
    ASSERT_TRUE(ok) << lfMessages(convertReport);
    EXPECT_TRUE(convertReport.IsClean()) << lfMessages(convertReport);

    // Both engines get the same arguments, so differences in the graphs or in the value error
    // counts come from the file form and not from the setup.
    TestLogicEngine fromText(0, 2, 64);
    TestLogicEngine fromBinary(0, 2, 64);
    FRLoadReport textReport, binaryReport;
    ASSERT_TRUE(lfLoadText(fromText, text, &textReport));
    ASSERT_TRUE(lfLoadBin(fromBinary, binary, &binaryReport)) << lfMessages(binaryReport);
    EXPECT_EQ(binaryReport.GetErrorCount(), 0) << lfMessages(binaryReport);
    EXPECT_EQ(binaryReport.GetValueErrorCount(), textReport.GetValueErrorCount());
    EXPECT_EQ(lfStd(fromText.GetID().View()), lfStd(fromBinary.GetID().View()));
    EXPECT_EQ(fromText.GetConnectorCount(), fromBinary.GetConnectorCount());
    // References are printed by node name, Lamp1 and not l1. That lets the dumps agree although
    // the two forms use different short IDs.
    const std::string dump = lfDump(fromText);
    EXPECT_EQ(dump, lfDump(fromBinary));
    // Two empty dumps would be equal too, so these checks make sure that lists and keyed targets
    // were really filled.
    EXPECT_NE(dump.find("Lamps = {Lamp1, Blinker, Probe}"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Targets = {\"first\":Lamp1, \"second\":Probe}"), std::string::npos) << dump;

    // The signal path works in both.
    for (FREngine* engine : {static_cast<FREngine*>(&fromText), static_cast<FREngine*>(&fromBinary)}) {
        engine->Initialize();
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        // Object 0 is Lamp1. Taking it by index avoids the short ID, which is "l1" in one engine
        // and "Lamp1" in the other.
        static_cast<TstLfLamp*>(engine->GetObject(0))->emitChanged(9);
        EXPECT_EQ(log.summary(), "int(9)");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.entries()[0].node, "Probe");
    }
}

TEST(LogicConvertTest, LeavesOutWhatTheTextLoaderLeavesOut)
{
    const std::string text = "setupTypeTable([\n'TstLfLamp',\n'TstLfHolder',\n])\n"
                             "h = f(1, 'H')\n"
                             "h.Lamps = '{a, b}'\n" // neither exists yet: none twice
                             "a = f(0, '')\n"       // no name: generated in binary
                             "b = f(0, 'B')\n"
                             "h.Missing = 1\n"
                             "h.Lamp = a\n"
                             "h.LampList = '{b, a}'\n"
                             "q.On = True\n"
                             "h.connect('out', a, 'nothing')\n";
    FRLoadReport report;
    bool ok = false;
    const std::string binary = lfConvert(text, &report, &ok);
    ASSERT_TRUE(ok) << lfMessages(report);
    // The three are the unknown property Missing, the unknown node q and the refused connection.
    // References to nodes not yet created are not among them.
    EXPECT_EQ(report.GetErrorCount(), 3) << lfMessages(report);
    EXPECT_EQ(report.GetWarningCount(), 1) << lfMessages(report);

    TestLogicEngine fromText(0, 0, 64);
    TestLogicEngine fromBinary(0, 0, 64);
    ASSERT_TRUE(lfLoadText(fromText, text));
    FRLoadReport binaryReport;
    ASSERT_TRUE(lfLoadBin(fromBinary, binary, &binaryReport));
    // The rejected lines never reach the binary file, so its loader has nothing to report.
    EXPECT_TRUE(binaryReport.IsClean()) << lfMessages(binaryReport);
    TstLfHolder& h = lfNode<TstLfHolder>(fromBinary, "H");
    // a and b were named before they existed, so both places are kept but hold null. The later
    // LampList line names the same nodes after their creation and resolves them.
    ASSERT_EQ(h.Lamps.getCount(), 2);
    EXPECT_EQ(h.Lamps[0], nullptr);
    ASSERT_EQ(h.LampList.getCount(), 2);
    // The unnamed node is found by its generated name.
    EXPECT_EQ(lfStd(fromBinary.GetObject(1)->GetName().View()), "b");
    EXPECT_EQ(h.Lamp, fromBinary.GetObject(1));
    EXPECT_EQ(h.LampList[1], fromBinary.GetObject(1));
    // Node 2 has an explicit name, so its text form does not depend on name generation and must be
    // equal in both engines.
    EXPECT_EQ(lfStd(fromBinary.GetObject(2)->ToString()), lfStd(fromText.GetObject(2)->ToString()));
}

TEST(LogicConvertTest, RefusedConnectionsReadAsTheLoadersWriteThem)
{
    const std::string text = "setupTypeTable([\n'TstLfLamp',\n'LogicProbe',\n])\n"
                             "m = f(0, 'Mode')\n"
                             "p = f(1, 'Probe')\n"
                             "m.connect('changed', p, 'float')\n"
                             "m.connect('changed', p, 'nothing')\n"
                             "m.connect('nothing', p, 'int')\n"
                             "m.connect('changed', p, 'int')\n";
    FRLoadReport report;
    bool ok = false;
    const std::string binary = lfConvert(text, &report, &ok);
    ASSERT_TRUE(ok) << lfMessages(report);
    TestLogicEngine engine(0, 0, 64);
    FRLoadReport loaderReport;
    ASSERT_TRUE(lfLoadText(engine, text, &loaderReport));
    // Four connections are tried: a slot with the wrong argument type, an unknown slot, an unknown
    // signal, and one that fits. Only the last is accepted.
    EXPECT_EQ(report.GetErrorCount(), 3) << lfMessages(report);
    for (const char* message : {"'m'.changed (Qv::s64) cannot feed 'p'.float (float)",
                                "'p' (LogicProbe) has no slot 'nothing'", "'m' (TstLfLamp) has no signal 'nothing'"}) {
        // The same fragment is looked for in both reports, so a change of wording in either the
        // converter or the text loader must be made in the other as well.
        EXPECT_NE(lfMessages(report).find(message), std::string::npos) << lfMessages(report);
        EXPECT_NE(lfMessages(loaderReport).find(message), std::string::npos) << lfMessages(loaderReport);
    }
    // The three refusals must keep their own reasons and not turn up as a lack of room for
    // connections.
    EXPECT_EQ(lfMessages(report).find("too many connections"), std::string::npos) << lfMessages(report);
}

TEST(LogicConvertTest, RefusesWhatTheBinaryFormCannotHold)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string types = "setupTypeTable([\n'TstLfLamp',\n'TstLfHolder',\n])\n";
    // A string's length is one byte and 255 is taken by the null string, so 254 characters is the
    // most it can hold. The 255-character value just misses, and the 300-character name does not
    // fit a byte at all. The text loader has no such limit.
    const Case cases[] = {
        {"unknown type", "setupTypeTable([\n'NoSuchType',\n])\nx = f(0, 'X')\n"},
        {"bad type index", types + "x = f(5, 'X')\n"},
        {"long name", types + "x = f(0, '" + std::string(300, 'n') + "')\n"},
        {"long value", types + "h = f(1, 'H')\nh.Tag = '" + std::string(255, 'v') + "'\n"},
    };
    for (const Case& c : cases) {
        FRLoadReport report;
        // Starting from true shows that the false was set by the conversion.
        bool ok = true;
        // A refused conversion yields no bytes at all, not the part written before the problem.
        EXPECT_TRUE(lfConvert(c.text, &report, &ok).empty()) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_GE(report.GetErrorCount(), 1) << c.name;
    }
}

TEST(LogicConvertTest, CommandLine)
{
    zztest::TempDir dir;
    const std::string input = dir.file("skeleton_00.py");
    const std::string output = dir.file("skeleton.bfr");
    // out and err are shared by the runs below, and each check looks at the output of the latest
    // run. The exit codes are 0 for success, 1 for a conversion that failed and 2 for a wrong
    // command line.
    auto run = [](const std::vector<std::string>& args, std::string& out, std::string& err) {
        return zztest::runTool(LogicConvert::logicconvertMain, "logicconvert", args, out, err);
    };
    std::string out, err;
    EXPECT_EQ(run({"--help"}, out, err), 0);
    EXPECT_NE(out.find("Usage: logicconvert"), std::string::npos);
    EXPECT_EQ(run({}, out, err), 2);
    EXPECT_EQ(run({"--bogus", input, output}, out, err), 2);
    // The arguments are valid here, but the input has not been written yet, so this is a failed
    // conversion and not a usage error.
    EXPECT_EQ(run({input, output}, out, err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;

    ASSERT_TRUE(zztest::writeFile(input, lfFixture("table_small.py")));
    EXPECT_EQ(run({input, output}, out, err), 0) << err;
    EXPECT_NE(out.find("5 nodes"), std::string::npos) << out;
    TestLogicEngine engine(0, 0, 64);
    EXPECT_TRUE(lfLoadBin(engine, zztest::readFile(output)));
    EXPECT_EQ(engine.GetObjectCount(), 5);

    // Errors in the input: nothing written unless allowed.
    ASSERT_TRUE(zztest::writeFile(input, std::string(kLfTwoNodes) + "m.Missing = 1\n"));
    // The earlier run left a valid output file. Without removing it, the check that nothing was
    // written would read that old file.
    std::remove(output.c_str());
    EXPECT_EQ(run({"-q", input, output}, out, err), 1);
    EXPECT_NE(err.find("skeleton_00.py:11: 'm' (TstLfLamp) has no property 'Missing'"), std::string::npos) << err;
    EXPECT_TRUE(zztest::readFile(output).empty());
    EXPECT_EQ(run({"--allow-errors", "-q", input, output}, out, err), 0) << err;
    EXPECT_TRUE(out.empty());
    // With errors allowed the bad line is simply left out, and the result is byte for byte the
    // twin of the text without it.
    EXPECT_EQ(zztest::readFile(output), lfTwoNodesBinary());

    // Not a logic file at all: prose without a node line, an empty file,
    // bytes that are no text. Nothing is written; file and line are named.
    const struct {
        std::string text;
        // For a text without nodes the number is that of the last line, 2 for the prose and 1 for
        // the empty file. For bytes that are not UTF-8 it is the line they stand on: C3 must be
        // followed by a byte from 80 to BF, which 28 is not.
        std::string message;
    } notLogic[] = {
        {"This is plain prose.\nIt makes no nodes.\n", "skeleton_00.py:2: no node line"},
        {"", "skeleton_00.py:1: no node line"},
        {std::string(kLfTwoNodes).substr(0, 20) + "\n\n" + std::string("\x89PNG\0\x1a\n", 7),
         "skeleton_00.py:4: not text"},
        {"a = 1\n\xC3\x28 = 2\n", "skeleton_00.py:2: not text"},
        // UTF-16 surrogates (U+D800, U+DFFF) have no UTF-8 form.
        {std::string(kLfTwoNodes) + "r.Tag = '\xED\xA0\x80'\n", "skeleton_00.py:11: not text"},
        {"a = 1\nb = 2\nc = '\xED\xBF\xBF'\n", "skeleton_00.py:3: not text"},
    };
    for (const auto& c : notLogic) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(zztest::writeFile(input, c.text));
        std::remove(output.c_str());
        // Allowing errors covers bad statements only; input that is no logic file is still refused
        // with 1.
        EXPECT_EQ(run({"--allow-errors", input, output}, out, err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(zztest::readFile(output).empty());
    }
    // Their neighbours U+D7FF and U+E000 are text.
    ASSERT_TRUE(zztest::writeFile(input, std::string(kLfTwoNodes) + "r.Tag = '\xED\x9F\xBF\xEE\x80\x80'\n"));
    // ED 9F BF is U+D7FF and EE 80 80 is U+E000, the last code point before the surrogates and the
    // first after them, so the refused range must not be wider than that.
    EXPECT_EQ(run({"-q", input, output}, out, err), 0) << err;
}

// ---------------------------------------------------------------------------
// Mutated files load without a crash or a sanitizer report.

TEST(FRLogicFilesFuzzTest, MutatedTextFiles)
{
    const std::string base = lfFixture("table_small.py");
    ASSERT_FALSE(base.empty());
    // The constant seed makes a failing round come back when the same build runs again.
    std::mt19937 random(20240611);
    // Mostly characters that mean something to the text form, so that an edit is likely to break a
    // statement's structure and not just a name.
    const std::string alphabet = " \t\n\r.,=()[]{}#'\"-0123456789abcxyzNone:_";
    for (int round = 0; round < 600; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(random() % 12);
        // An erase can leave nothing, and the modulo by text.size() needs at least one character.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            case 2:
                // substr makes a copy first, so inserting a piece of the text into itself is well
                // defined. The piece has 0 to 39 characters and duplicates whole or partial
                // statements.
                text.insert(at, text.substr(random() % text.size(), random() % 40));
                break;
            default:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            }
        }
        TestLogicEngine engine(0, 2, 64);
        FRLoadReport report;
        // The result is ignored on purpose: a mutated file may load or not, and both are
        // acceptable as long as the loader returns.
        lfLoadText(engine, text, &report);
        // Whatever loaded prints.
        lfDump(engine);
    }
}

TEST(FRLogicFilesFuzzTest, MutatedBinaryFiles)
{
    // The starting point is the converter's output, so the edits begin from a valid file and reach
    // deep into its sections before something breaks.
    const std::string base = lfConvert(lfFixture("table_small.py"));
    ASSERT_FALSE(base.empty());
    std::mt19937 random(777);
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = base;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random() & 0xFF);
                break;
            case 1:
                // Flips a single bit, which turns an index or a length into a near neighbour more
                // often than a random byte would.
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
                break;
            case 2:
                // at is below the size, so this always shortens the file; at 0 it becomes empty
                // and the loop ends.
                bytes.resize(at);
                break;
            default:
                // At least half of the inserted bytes are 0xFF, the null string's length and half
                // of the 0xFFFF marker. The insertion also shifts the fields behind it out of
                // step.
                bytes.insert(at, 1, static_cast<char>(random() % 2 ? 0xFF : random() & 0xFF));
                break;
            }
        }
        TestLogicEngine engine(0, 2, 64);
        FRLoadReport report;
        lfLoadBin(engine, bytes, &report);
        // This runs after failed loads too, so a partly built graph must still have nodes and
        // references that can be printed.
        lfDump(engine);
    }
}
