// Value providers of node references, lists and maps.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRStreamReader.h"
#include "base/memoryinputstream.h"
#include "frlogicnodes.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicsupport.h"

using frlogic::TstLfHolder;
using frlogic::TstLfLamp;

namespace {

// The copy goes by length and not by a closing zero, so a text with a wrong length fails its
// comparison.
std::string rpText(const FRStr& text)
{
    return std::string(text.GetText(), text.GetLength());
}

Qv::PureString rpView(const char* text)
{
    return Qv::PureString(text);
}

// An engine with the lamps l0 (index 0), l1, a blinker b2 and a probe p3.
struct RpGraph {
    // The order of the add calls fixes each node's table index, which the byte tests spell out (b2
    // is "02 00"). A node added between these would shift the later ones and break those tests.
    // The level goes to the engine, where the providers' type check takes it from.
    explicit RpGraph(int typeCheckLevel = 0) : engine(0, typeCheckLevel, 64)
    {
        engine.add("TstLfLamp", "l0");
        engine.add("TstLfLamp", "l1");
        engine.add("TstLfBlinker", "b2");
        engine.add("LogicProbe", "p3");
    }
    FRTarget* node(const char* id) { return engine.node(id); }
    zztest::TestLogicEngine engine;
};

// The bytes a provider saves for a value.
template<class P, class T>
std::string rpSaved(P& provider, const T& value, unsigned capacity = 64)
{
    // The dump ends at the handler's position, so a provider that writes nothing gives "" whatever
    // the capacity is.
    RCOReference<DataBuffer> buffer;
    buffer.Set(new DataBuffer(capacity));
    DataBufferIOHandler handler(buffer);
    provider.SaveValue(handler, value, 44);
    return zztest::hexBytes(buffer, handler.GetPosition());
}

// The value goes in and out: the caller fills it first, so that a load which leaves it alone is
// told from one that overwrites it.
template<class P, class T>
void rpLoad(P& provider, FREngine* engine, const std::string& hex, T& value)
{
    RCOReference<DataBuffer> buffer = zztest::bufferFromHex(hex);
    DataBufferIOHandler handler(buffer);
    provider.LoadValue(engine, handler, value, 44);
}

} // namespace

TEST(FRObjectPVPTest, TextFormIsTheShortIDAndTheName)
{
    RpGraph g;
    FRObjectPVPFRTarget p;
    EXPECT_TRUE(p.IsObject());
    EXPECT_EQ(rpText(p.GetSignature()), "FRTarget");
    EXPECT_EQ(rpText(p.GetDefinition(0)), "ObjectSelector(FRTarget,True)");
    // Parsing looks the node up by its short ID in the given engine. An unknown name, an empty
    // text and a null text all end as a null pointer, and null prints as "None".
    EXPECT_EQ(p.ParseValue(&g.engine, rpView("l1")), g.node("l1"));
    EXPECT_EQ(p.ParseValue(&g.engine, rpView("nobody")), nullptr);
    EXPECT_EQ(p.ParseValue(&g.engine, rpView("")), nullptr);
    EXPECT_EQ(p.ParseValue(&g.engine, Qv::PureString()), nullptr);
    EXPECT_EQ(rpText(p.ToString(&g.engine, g.node("b2"))), "b2");
    EXPECT_EQ(rpText(p.ToString(&g.engine, static_cast<FRTarget*>(nullptr))), "None");
}

TEST(FRObjectPVPTest, TypeCheck)
{
    // The node base accepts every node at every level.
    for (int level : {0, 1, 2, 3}) {
        // Each level gets a graph and providers of its own, so an error raised at one level cannot
        // show up at the next.
        RpGraph g(level);
        FRObjectPVPFRTarget any;
        EXPECT_EQ(any.ParseValue(&g.engine, rpView("p3")), g.node("p3")) << level;
        EXPECT_FALSE(any.HasError());

        frlogic::FRObjectPVPTstLfLamp lamp;
        EXPECT_EQ(rpText(lamp.GetDefinition(0)), "ObjectSelector(TstLfLamp,True)");
        // A derived class passes by its type chain.
        EXPECT_EQ(lamp.ParseValue(&g.engine, rpView("b2")), g.node("b2")) << level;
        EXPECT_FALSE(lamp.HasError());
        // Another class is none at every level; the message from level 2 up.
        EXPECT_EQ(lamp.ParseValue(&g.engine, rpView("p3")), nullptr) << level;
        EXPECT_EQ(lamp.HasError(), level >= 2) << level;
        if (level >= 2) {
            EXPECT_EQ(rpText(lamp.GetErrorText()), "Type mismatch !\nExpected type : TstLfLamp\nActual type : LogicProbe");
        }
    }
}

TEST(FRObjectPVPTest, BinaryFormIsTheTableIndex)
{
    RpGraph g(2);
    frlogic::FRObjectPVPTstLfLamp lamp;
    struct Case {
        std::string bytes;
        const char* node;
        bool error;
    };
    // An index is two bytes, low byte first: 01 00 is 1, the lamp l1. The lengths are given
    // because a string built from the bare literal would stop at its first zero byte.
    const Case cases[] = {
        {std::string("\x01\x00", 2), "l1", false},
        {std::string("\x02\x00", 2), "b2", false},
        {std::string("\xFF\xFF", 2), nullptr, false},
        {std::string("\x04\x00", 2), nullptr, false}, // past the table
        {std::string("\x03\x00", 2), nullptr, true},  // a probe is no lamp
        {std::string("\x01", 1), nullptr, false},      // cut short
    };
    for (const Case& c : cases) {
        Qv::MemoryInputStream stream(c.bytes.data(), static_cast<Qv::s32>(c.bytes.size()));
        FRStreamReader reader(stream);
        // Starting from l0 and not from null makes the null cases count: they pass only if Parse
        // overwrites the value.
        TstLfLamp* value = static_cast<TstLfLamp*>(g.node("l0"));
        // Through the base class the provider gets just the address of the value, so the variable
        // behind it must have the provider's own pointer type, here TstLfLamp*.
        FRPropertyValueProviderBase& untyped = lamp;
        untyped.Parse(&g.engine, reader, &value);
        EXPECT_EQ(value, c.node ? g.node(c.node) : nullptr) << zztest::hexBytes(
            reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(lamp.HasError(), c.error);
        // One provider serves all the cases, so the probe's error is cleared before the next case
        // asks for HasError.
        lamp.ClearError();
    }
}

TEST(FRObjectPVPTest, SnapshotIsTheTableIndex)
{
    RpGraph g;
    FRObjectPVPFRTarget any;
    EXPECT_EQ(rpSaved(any, g.node("p3")), "03 00");
    EXPECT_EQ(rpSaved(any, static_cast<FRTarget*>(nullptr)), "FF FF");
    // Room for less than the index writes nothing.
    EXPECT_EQ(rpSaved(any, g.node("p3"), 1), "");

    // The same variable runs through the three loads as l0, null, b2, null. Each step has to
    // change it, so a load that does nothing fails.
    FRTarget* value = g.node("l0");
    rpLoad(any, &g.engine, "FF FF", value);
    EXPECT_EQ(value, nullptr);
    rpLoad(any, &g.engine, "02 00", value);
    EXPECT_EQ(value, g.node("b2"));
    // A missing index is none, not the node at index 0.
    rpLoad(any, &g.engine, "00", value);
    EXPECT_EQ(value, nullptr);

    // A typed reference never restores a node of another class.
    frlogic::FRObjectPVPTstLfLamp lamp;
    TstLfLamp* typed = nullptr;
    rpLoad(lamp, &g.engine, "02 00", typed);
    EXPECT_EQ(typed, static_cast<FRTarget*>(g.node("b2")));
    // The variable still holds b2 here, so null shows that the refused probe clears the reference
    // and does not keep the old node.
    rpLoad(lamp, &g.engine, "03 00", typed);
    EXPECT_EQ(typed, nullptr);
}

TEST(FRObjectPVPTest, Compare)
{
    RpGraph g;
    FRObjectPVPFRTarget any;
    FRTarget* null = nullptr;
    EXPECT_EQ(any.Compare(g.node("l1"), g.node("l1")), 0);
    EXPECT_EQ(any.Compare(null, null), 0);
    // Null sorts behind a node: 1 when it stands on the left, -1 when it stands on the right.
    EXPECT_EQ(any.Compare(null, g.node("l1")), 1);
    EXPECT_EQ(any.Compare(g.node("l1"), null), -1);
    // Only the sign is checked for two nodes. Both pairs have the same order by table index and by
    // name, so either order would pass.
    EXPECT_LT(any.Compare(g.node("l0"), g.node("l1")), 0);
    EXPECT_GT(any.Compare(g.node("p3"), g.node("b2")), 0);
}

TEST(FRArrayPVPTest, TypeTexts)
{
    // A list has two type texts: the signature puts the element name in brackets, the definition
    // puts empty brackets after it.
    EXPECT_EQ(rpText(FRTargetArrayPVP().GetSignature()), "[FRTarget]");
    EXPECT_EQ(rpText(FRTargetArrayPVP().GetDefinition(0)), "FRTarget[]");
    EXPECT_EQ(rpText(FRInt64ArrayPVP().GetSignature()), "[s64]");
    EXPECT_EQ(rpText(FRIntArrayPVP().GetSignature()), "[int]");
    EXPECT_EQ(rpText(FRFloatArrayPVP().GetSignature()), "[float]");
    EXPECT_EQ(rpText(FRFloatArrayPVP().GetDefinition(0)), "float[]");
    // Without a fixed element name the element provider's type text serves.
    EXPECT_EQ(rpText(frlogic::TstLfLampArrayPVP().GetSignature()), "[TstLfLamp]");
    // A list of node references is itself no object, although its elements are.
    EXPECT_FALSE(FRTargetArrayPVP().IsObject());
}

TEST(FRArrayPVPTest, TextFormsOfAList)
{
    RpGraph g;
    FRTargetArrayPVP p;
    // Braces, commas and quotes are optional and blanks around the tokens do not count; all five
    // spellings give the same two nodes.
    for (const char* text : {"{l0, b2}", "{l0,b2}", "{ l0 , b2 }", "l0 b2", "'l0' \"b2\""}) {
        const Qv::DynamicArray<FRTarget*> list = p.ParseValue(&g.engine, rpView(text));
        ASSERT_EQ(list.getCount(), 2) << text;
        EXPECT_EQ(list[0], g.node("l0")) << text;
        EXPECT_EQ(list[1], g.node("b2")) << text;
    }
    for (const char* text : {"{}", "{ }", ""}) {
        EXPECT_EQ(p.ParseValue(&g.engine, rpView(text)).getCount(), 0) << text;
    }
    EXPECT_EQ(p.ParseValue(&g.engine, Qv::PureString()).getCount(), 0);
    // An unknown short ID keeps its place as none; so does an empty quoted one.
    const Qv::DynamicArray<FRTarget*> holes = p.ParseValue(&g.engine, rpView("{l1, nobody, ''}"));
    // The asserted count guards the indexing below. Dropping unknown names would move the later
    // elements to other places.
    ASSERT_EQ(holes.getCount(), 3);
    EXPECT_EQ(holes[0], g.node("l1"));
    EXPECT_EQ(holes[1], nullptr);
    EXPECT_EQ(holes[2], nullptr);
    EXPECT_EQ(rpText(p.ToString(&g.engine, holes)), "{l1, None, None}");
    EXPECT_EQ(rpText(p.ToString(&g.engine, Qv::DynamicArray<FRTarget*>())), "{}");

    // The printed form reads back.
    FRInt64ArrayPVP numbers;
    // Numbers are parsed and printed without an engine; node lists need one to look up the names.
    const Qv::DynamicArray<Qv::s64> parsed = numbers.ParseValue(nullptr, rpView("{1, -2, 30}"));
    const FRStr printed = numbers.ToString(nullptr, parsed);
    EXPECT_EQ(rpText(printed), "{1, -2, 30}");
    EXPECT_EQ(numbers.Compare(parsed, numbers.ParseValue(nullptr, printed.View())), 0);

    FRFloatArrayPVP ratios;
    // Floats print with three decimals, so the text form keeps no finer digits. A number may start
    // with its point: -.25 comes back as -0.250.
    EXPECT_EQ(rpText(ratios.ToString(nullptr, ratios.ParseValue(nullptr, rpView("{1.5, -.25}")))), "{1.500, -0.250}");
}

TEST(FRArrayPVPTest, ElementErrorsReachTheList)
{
    // Level 2 is the lowest at which a wrong class raises an error and not just a null.
    RpGraph g(2);
    frlogic::TstLfLampArrayPVP lamps;
    // The probe in the middle becomes null in its own place, and b2 stays at index 2.
    const Qv::DynamicArray<TstLfLamp*> list = lamps.ParseValue(&g.engine, rpView("{l0, p3, b2}"));
    ASSERT_EQ(list.getCount(), 3);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_TRUE(lamps.HasError());
    // The list takes the error over from its element provider and leaves that one cleared, so
    // callers ask the list.
    EXPECT_FALSE(lamps.ElementProvider().HasError());

    FRInt64ArrayPVP numbers;
    const Qv::DynamicArray<Qv::s64> bad = numbers.ParseValue(nullptr, rpView("{1, x}"));
    ASSERT_EQ(bad.getCount(), 2);
    // A text that is no number keeps its place too, holding the element provider's invalid value.
    EXPECT_EQ(bad[1], numbers.ElementProvider().GetInvalid());
    EXPECT_TRUE(numbers.HasError());
}

TEST(FRArrayPVPTest, SnapshotAndCompare)
{
    RpGraph g;
    FRInt64ArrayPVP numbers;
    Qv::DynamicArray<Qv::s64> list;
    list.add(1);
    list.add(2);
    EXPECT_EQ(rpText(numbers.ToString(nullptr, list)), "{1, 2}");
    // Two bytes of count, then eight bytes per element, low byte first: 2 + 2 * 8 = 18 bytes.
    EXPECT_EQ(rpSaved(numbers, list), "02 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
    Qv::DynamicArray<Qv::s64> loaded;
    // The 9 must be gone after the load: loading replaces the list and does not append to it.
    loaded.add(9);
    rpLoad(numbers, &g.engine, "02 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", loaded);
    EXPECT_EQ(numbers.Compare(list, loaded), 0);
    // A count of 0 or less, or none at all, is the empty list.
    for (const char* hex : {"00 00", "FF FF", ""}) {
        // The count is signed, so FF FF reads as -1 and not as 65535 elements to come.
        rpLoad(numbers, &g.engine, hex, loaded);
        EXPECT_EQ(loaded.getCount(), 0) << hex;
    }

    FRTargetArrayPVP nodes;
    Qv::DynamicArray<FRTarget*> a, b;
    for (const char* id : {"l0", "l1"}) {
        a.add(g.node(id));
        b.add(g.node(id));
    }
    b[1] = g.node("p3");
    // The lists are equally long and differ only at index 1 (l1 against p3), which gives 1.
    EXPECT_EQ(nodes.Compare(a, b), 1);
    EXPECT_EQ(rpSaved(nodes, b), "02 00 00 00 03 00");
    for (int i = 0; i < 3; ++i)
        b.add(nullptr);
    // With different lengths the result is the second length minus the first: 5 - 2 = 3, and -3
    // the other way round.
    EXPECT_EQ(nodes.Compare(a, b), 3);
    EXPECT_EQ(nodes.Compare(b, a), -3);
}

TEST(FRArrayPVPTest, LongListsSaveTheCountThatFits)
{
    FRIntArrayPVP ints;
    Qv::DynamicArray<int> list;
    list.resize(40000);
    // The buffer has room for all 40000 elements, so it is the signed two-byte count that cuts the
    // list at 32767, not the space.
    const unsigned capacity = 2 + 4 * 40000;
    RCOReference<DataBuffer> buffer;
    buffer.Set(new DataBuffer(capacity));
    DataBufferIOHandler writer(buffer);
    ints.SaveValue(writer, list, 44);
    EXPECT_EQ(writer.GetPosition(), 2u + 4u * 32767u);
    DataBufferIOHandler reader(buffer);
    Qv::DynamicArray<int> loaded;
    ints.LoadValue(nullptr, reader, loaded, 44);
    EXPECT_EQ(loaded.getCount(), 32767);
    // The reader must stop where the writer stopped, or whatever is saved after a cut list would
    // be read from the wrong place.
    EXPECT_EQ(reader.GetPosition(), writer.GetPosition());
}

TEST(FRMapPVPTest, TextForms)
{
    FRStrIntMapPVP scores;
    EXPECT_EQ(rpText(scores.GetSignature()), "FRStr->int");
    EXPECT_EQ(rpText(scores.GetDefinition(0)), "Map<FRStr,int>");
    // A token without ':' is skipped.
    const FRMap<FRStr, int> map = scores.ParseValue(nullptr, rpView("{b:2, skipped, a:1}"));
    // Entries keep the order of the text, b before a; the map is not sorted by key.
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(rpText(map.GetKey(0)), "b");
    EXPECT_EQ(map.GetValue(1), 1);
    // Keys are printed in quotes even when they were read without them.
    EXPECT_EQ(rpText(scores.ToString(nullptr, map)), "{\"b\":2, \"a\":1}");
    EXPECT_EQ(scores.ParseValue(nullptr, rpView("{ }")).GetCount(), 0);
    EXPECT_EQ(scores.ParseValue(nullptr, Qv::PureString()).GetCount(), 0);

    RpGraph g;
    frlogic::TstLfTargetMapPVP targets;
    EXPECT_EQ(rpText(targets.GetSignature()), "FRStr->FRTarget");
    // An entry whose node is unknown stays in the map with its key and a null value.
    const FRMap<FRStr, FRTarget*> refs = targets.ParseValue(&g.engine, rpView("{x:l1, y:nobody}"));
    ASSERT_EQ(refs.GetCount(), 2);
    EXPECT_EQ(refs.GetValue(0), g.node("l1"));
    EXPECT_EQ(refs.GetValue(1), nullptr);
    EXPECT_EQ(rpText(targets.ToString(&g.engine, refs)), "{\"x\":l1, \"y\":None}");
}

TEST(FRMapPVPTest, SnapshotAndCompare)
{
    RpGraph g;
    FRStrIntMapPVP scores;
    FRMap<FRStr, int> a = scores.ParseValue(nullptr, rpView("{ab:1, c:-1}"));
    // The count 02 00 comes first. Each entry is a length byte, the key's characters and a
    // four-byte value: 02 61 62 is "ab" with 1, then 01 63 is "c" with -1 as FF FF FF FF.
    EXPECT_EQ(rpSaved(scores, a), "02 00 02 61 62 01 00 00 00 01 63 FF FF FF FF");
    FRMap<FRStr, int> loaded = scores.ParseValue(nullptr, rpView("{old:5}"));
    rpLoad(scores, &g.engine, "02 00 02 61 62 01 00 00 00 01 63 FF FF FF FF", loaded);
    // The equality operator is used because Compare looks at the keys only and would miss wrong
    // values.
    EXPECT_TRUE(loaded == a);
    // The same keys with other values compare as equal; other keys do not.
    EXPECT_EQ(scores.Compare(a, scores.ParseValue(nullptr, rpView("{ab:7, c:8}"))), 0);
    EXPECT_NE(scores.Compare(a, scores.ParseValue(nullptr, rpView("{ab:7, d:8}"))), 0);
    // With different counts the result is the second count minus the first: 1 - 2 = -1.
    EXPECT_EQ(scores.Compare(a, scores.ParseValue(nullptr, rpView("{ab:7}"))), -1);
    rpLoad(scores, &g.engine, "", loaded);
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST(FRRefProvidersTest, PropertiesOfANodeClass)
{
    RpGraph g;
    FRTarget* holder = g.engine.add("TstLfHolder", "h");
    ASSERT_NE(holder, nullptr);
    const int lamps = holder->FindProperty("Lamps");
    // FindProperty gives a negative number for an unknown name, which the cast to unsigned below
    // would turn into a huge index.
    ASSERT_GE(lamps, 0);
    EXPECT_EQ(rpText(holder->GetProperty(static_cast<unsigned>(lamps)).m_TypeText), "[FRTarget]");
    // Lists and maps start empty; a node prints its references by name.
    const Qv::String dump = holder->ToString();
    const std::string text(dump.chars(), static_cast<size_t>(dump.length()));
    // The newline in the pattern pins the end of the value, so a list that starts with other
    // contents does not match.
    EXPECT_NE(text.find("Lamps = {}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Scores = {}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Lamp = None\n"), std::string::npos) << text;
}
