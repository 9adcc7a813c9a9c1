// The engine object: nodes by type name and short ID, connections, the
// lifecycle passes, reset order, generated names, the type and interface
// indexes, the multi-map and sorted array, the fan-out nodes and the
// resource-owner reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/Common/FRStringPool.h"
#include "base/crc32.h"
#include "frtestnodes.h"
#include "support/logic/logicengine.h"

namespace {

// Builds the text from pointer and length, so it does not depend on a terminating zero.
std::string engStr(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// The names the iterator gives, in order.
template<class It>
std::string engNames(It it)
{
    // The iterator comes in by value, so walking it to the end leaves the caller's copy where it
    // was. An empty result means that no node matched.
    std::string out;
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        if (!out.empty())
            out += ",";
        out += engStr(node->GetName());
    }
    return out;
}

// Gives each test a new engine and signal log. The phase log is shared by the whole process and
// would otherwise still hold the lines of the previous test. The scope refers to the log, so it is
// declared after it and is destroyed before it.
class FREngineTest : public ::testing::Test {
protected:
    void SetUp() override { frtest::phaseLog().clear(); }

    zztest::TestLogicEngine engine;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
};

} // namespace

TEST_F(FREngineTest, HostSideDefaults)
{
    // Each constructor argument answers two getters: 12 comes back as check level 1 and logic
    // version, 2 as check level 2 and type check level.
    zztest::TestLogicEngine host(12, 2);
    EXPECT_EQ(host.GetCheckLevel1(), 12);
    EXPECT_EQ(host.GetLogicVersion(), 12);
    EXPECT_EQ(host.GetCheckLevel2(), 2);
    EXPECT_EQ(host.GetTypeCheckLevel(), 2);
    EXPECT_EQ(host.GetSaveVersion(), 44);
    EXPECT_TRUE(host.GetID().IsEmpty());
    EXPECT_TRUE(host.IsLocalizedText());
    EXPECT_EQ(host.GetTime(), 0.0f);
    // The flags are looked up by name at the time of the call: GodMode is false until the field is
    // set and true right after. An unknown name is simply false.
    host.hotseatSaveMode = true;
    EXPECT_TRUE(host.CheckUserFlag(FRStr::Ref("HotseatSaveMode")));
    EXPECT_FALSE(host.CheckUserFlag(FRStr::Ref("GodMode")));
    host.godMode = true;
    EXPECT_TRUE(host.CheckUserFlag(FRStr::Ref("GodMode")));
    EXPECT_FALSE(host.CheckUserFlag(FRStr::Ref("Other")));
    // The engine without the test host shows the base answers: no save version (-1), no user
    // flags, and an item owner that is accepted.
    FREngine plain(16, 0, 0, "plain");
    EXPECT_EQ(plain.GetSaveVersion(), -1);
    EXPECT_FALSE(plain.CheckUserFlag(FRStr::Ref("GodMode")));
    EXPECT_TRUE(plain.SetItemOwner(*host.add("TstRelay", "r"), FRStr::Ref("x"), true));
    plain.SetRandomSeed(77);
    EXPECT_EQ(plain.GetRandomSeed(), 77);
    // Setting the same seed again restarts the generator, so the first number has to repeat.
    const Qv::u32 first = plain.GetRandom().getU32();
    plain.SetRandomSeed(77);
    EXPECT_EQ(plain.GetRandom().getU32(), first);
}

TEST_F(FREngineTest, NodesByTypeNameShortIDAndName)
{
    FRTarget* a = engine.add("TstRelay", "a");
    // Short ID and name differ on this node, which lets the lookups below show that each searches
    // its own key and does not fall back to the other.
    FRTarget* b = engine.AddObject("TstRelay", "b", "named", false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine.AddObject("NoSuchType", "c", "c", false), nullptr);
    EXPECT_EQ(engine.GetObjectCount(), 2);
    EXPECT_EQ(a->GetTableIndex(), 0u);
    EXPECT_EQ(b->GetTableIndex(), 1u);
    EXPECT_EQ(engine.FindObjectByShortID("b"), b);
    EXPECT_EQ(engine.FindObjectByShortID("named"), nullptr);
    EXPECT_EQ(engine.FindObjectByID("named"), b);
    EXPECT_EQ(engine.FindObjectByID("b"), nullptr);
    // An empty or null text finds nothing, rather than some node without an ID.
    EXPECT_EQ(engine.FindObjectByShortID(""), nullptr);
    EXPECT_EQ(engine.FindObjectByShortID(Qv::PureString()), nullptr);
    EXPECT_EQ(engine.GetObject(1), b);
    // Indexes at and beyond the count give null, including the largest unsigned value, which is
    // what -1 turns into.
    EXPECT_EQ(engine.GetObject(2), nullptr);
    EXPECT_EQ(engine.GetObject(0xFFFFFFFFu), nullptr);
    // A second node under the same short ID: both in the table, the index
    // finds the second.
    FRTarget* again = engine.add("TstRelay", "a");
    EXPECT_EQ(engine.GetObjectCount(), 3);
    EXPECT_EQ(engine.FindObjectByShortID("a"), again);
    // The lookup by name still gives the first of the two nodes, while the short-ID index above
    // gives the latest.
    EXPECT_EQ(engine.FindObjectByID("a"), a);
    EXPECT_FALSE(engine.AddObject(nullptr, FRStr::Ref("n")));
    // Texts built on the fly are copied.
    std::string id = "temp";
    FRTarget* t = engine.AddObject("TstRelay", id.c_str(), id.c_str(), false);
    // Overwriting the caller's string has to leave both the index and the node's name as they
    // were.
    id = "xxxx";
    EXPECT_EQ(engine.FindObjectByShortID("temp"), t);
    EXPECT_EQ(engStr(t->GetName()), "temp");
}

TEST_F(FREngineTest, ConnectionsByNameLastConnectWins)
{
    engine.add("TstRelay", "x");
    engine.add("LogicProbe", "y");
    engine.add("LogicProbe", "z");
    // Unknown names leave the connection out and the table unchanged.
    EXPECT_FALSE(engine.connect("x", "out", "y", "nope"));
    EXPECT_FALSE(engine.connect("x", "nope", "y", "int"));
    EXPECT_FALSE(FRTarget::Connect(engine.node("x"), "out", nullptr, "int"));
    EXPECT_FALSE(FRTarget::Connect(engine.node("x"), 5, engine.node("y"), 0));
    EXPECT_FALSE(FRTarget::Connect(engine.node("x"), -1, engine.node("y"), 0));
    EXPECT_EQ(engine.GetConnectorCount(), 0);
    // A slot's connection entry is an index into the engine's connector table, and 0xFFFF marks a
    // slot with no connection. The refused attempts above must leave it that way.
    EXPECT_EQ(engine.node("x")->GetConnectionEntry(0), 0xFFFFu);

    ASSERT_TRUE(engine.connect("x", "out", "y", "int"));
    Qv::s64 v = 41;
    // Fires the output slot directly through its handler, passing the value by address, so the
    // test needs no node that sends by itself.
    engine.node("x")->GetSlot(0).m_Handler._Call(engine.node("x"), &v);
    // Reconnecting replaces: only z hears it; the first connector stays.
    ASSERT_TRUE(engine.connect("x", "out", "z", "int"));
    v = 42;
    engine.node("x")->GetSlot(0).m_Handler._Call(engine.node("x"), &v);
    EXPECT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].node, "y");
    EXPECT_EQ(log.entries()[0].value, "41");
    EXPECT_EQ(log.entries()[1].node, "z");
    EXPECT_EQ(log.entries()[1].value, "42");
    // Replacing adds a connector and moves the slot's entry from 0 to 1, while the old connector
    // keeps its place. The next connection is therefore number 2.
    EXPECT_EQ(engine.GetConnectorCount(), 2);
    EXPECT_EQ(engine.node("x")->GetConnectionEntry(0), 1u);
    // By indices.
    ASSERT_TRUE(FRTarget::Connect(engine.node("x"), 0, engine.node("y"), engine.node("y")->FindSlot("int")));
    EXPECT_EQ(engine.GetConnector(2).m_Target, engine.node("y"));
    EXPECT_EQ(engine.GetConnector(2).m_SlotIndex, engine.node("y")->FindSlot("int"));
}

TEST_F(FREngineTest, ValuesTravelAlongChains)
{
    // An s64 passes ten relays and arrives at the probe.
    std::string previous;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "r" + std::to_string(i);
        engine.add("TstRelay", name);
        if (!previous.empty()) {
            ASSERT_TRUE(engine.connect(previous, "out", name, "in"));
        }
        previous = name;
    }
    engine.add("LogicProbe", "end");
    ASSERT_TRUE(engine.connect(previous, "out", "end", "int"));
    // Needs more than 32 bits, so a narrowing conversion in any relay would change what arrives.
    const Qv::s64 value = -1234567890123LL;
    static_cast<frtest::TstRelay*>(engine.node("r0"))->Onin(value);
    EXPECT_EQ(log.summary(), "int(-1234567890123)");
}

TEST_F(FREngineTest, LifecyclePhasesRunOnceEach)
{
    engine.add("TstPhases", "a");
    engine.add("TstPhases", "b");
    engine.AddToLoadRepository("", "");
    engine.Initialize();
    engine.Initialize();
    // The phases run one after the other over the whole table: every node has finished a phase
    // before any node starts the next, and nodes follow table order within it. The second
    // Initialize adds no line.
    EXPECT_EQ(frtest::phaseLog(),
              (std::vector<std::string>{"a:Load", "b:Load", "a:PreInitialize", "b:PreInitialize", "a:Geometry",
                                        "b:Geometry", "a:Initialize", "b:Initialize", "a:PostInitialize",
                                        "b:PostInitialize"}));
    // A node created at run time with initialisation is skipped by passes it
    // already ran, but not by the geometry pass.
    frtest::phaseLog().clear();
    engine.add("TstPhases", "c", true);
    engine.PreInitialize();
    engine.InitializeGeometry();
    // The qualified name runs the base class's pass itself and bypasses any override in the test
    // engine.
    engine.FREngine::Initialize();
    engine.PostInitialize();
    // Geometry comes last although its pass was called second, which shows that the other three
    // phases already ran inside add.
    EXPECT_EQ(frtest::phaseLog(), (std::vector<std::string>{"c:PreInitialize", "c:Initialize", "c:PostInitialize",
                                                            "c:Geometry"}));
    frtest::phaseLog().clear();
    engine.DestroyGeometry();
    // The second call must do nothing, so each node appears once with DestroyGeometry below.
    engine.DestroyGeometry();
    // Equal dump keys do not keep table order (the sorted insert puts an
    // equal item first).
    engine.DumpState();
    EXPECT_EQ(frtest::phaseLog(), (std::vector<std::string>{"a:DestroyGeometry", "b:DestroyGeometry",
                                                            "c:DestroyGeometry", "c:AutoDump", "b:AutoDump",
                                                            "a:AutoDump"}));
}

TEST_F(FREngineTest, ResetOrderByPriority)
{
    // A lower number is reset earlier. Nodes 0 to 3 hold 200, 128, 0 and 128, which gives the
    // order 2, 1, 3, 0. The two with 128 keep their table order.
    const int priorities[] = {200, 128, 0, 128};
    for (int i = 0; i < 4; ++i) {
        FRTarget* node = engine.add("TstPhases", "n" + std::to_string(i));
        // Has to be set before Initialize, which fixes the order; the order holds table indexes,
        // not node pointers.
        static_cast<frtest::TstPhases*>(node)->ResetPriority = priorities[i];
    }
    engine.Initialize();
    const Qv::DynamicArray<Qv::u16>& order = engine.GetResetOrder();
    ASSERT_EQ(order.getCount(), 4);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 0);
    // Nodes added after post-initialisation are not reset.
    engine.add("TstPhases", "late", true);
    engine.PostInitialize();
    EXPECT_EQ(engine.GetResetOrder().getCount(), 4);
    // Moves both clocks, and Reset has to bring both back to zero.
    engine.AddTime(2.5f);
    EXPECT_EQ(engine.GetTime(), 2.5f);
    EXPECT_EQ(engine.GetSecondTime(), 2.5f);
    frtest::phaseLog().clear();
    engine.Reset();
    EXPECT_EQ(engine.GetTime(), 0.0f);
    EXPECT_EQ(engine.GetSecondTime(), 0.0f);
    // The host hears of a reset once, not once per node.
    EXPECT_EQ(engine.resetCount, 1);
    EXPECT_EQ(frtest::phaseLog(), (std::vector<std::string>{"n2:Reset", "n1:Reset", "n3:Reset", "n0:Reset"}));
}

TEST_F(FREngineTest, GeneratedNames)
{
    // The names are base-52 numbers with the lowest digit first, where a to z stand for 0 to 25
    // and A to Z for 26 to 51. So 53 = 1 + 1 * 52 gives "bb", 104 = 0 + 2 * 52 gives "ac", and
    // 2704 = 52 * 52 gives "aab". A negative number gives the same name as 0.
    const struct {
        int n;
        const char* name;
    } cases[] = {{0, "a"},   {1, "b"},    {25, "z"},   {26, "A"},     {51, "Z"},
                 {52, "ab"}, {53, "bb"},  {104, "ac"}, {2704, "aab"}, {-3, "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(engStr(engine.GenName(c.n)), c.name) << c.n;
    // Every name stays valid with the engine.
    const FRStr first = engine.GenName(2);
    engine.GenName(3);
    EXPECT_EQ(engStr(first), "c");
}

TEST_F(FREngineTest, TypeAndInterfaceIndexes)
{
    engine.add("TstSquare", "s1");
    engine.add("TstTriangle", "t1");
    engine.add("TstSquare", "s2");
    engine.add("TstRelay", "r");
    engine.add("TstSquare", "s3");
    FRTypeManager& types = engine.GetTypeManager();
    EXPECT_EQ(engNames(types.GetIterator("TstSquare")), "s1,s2,s3");
    // Asking for a base type also gives the nodes of its derived types, merged in the order they
    // were added rather than grouped by type.
    EXPECT_EQ(engNames(types.GetIterator("TstShape")), "s1,t1,s2,s3");
    EXPECT_EQ(engNames(types.GetIterator("TstTriangle")), "t1");
    // A known type without nodes and an unknown type name both give an iterator that ends at once.
    EXPECT_EQ(engNames(types.GetIterator("TstBank")), "");
    EXPECT_EQ(engNames(types.GetIterator("NoSuchType")), "");
    // Gives the first node of the type and does not insist that it is the only one; without any
    // node it gives null.
    EXPECT_EQ(types.GetSingleton("TstSquare"), engine.node("s1"));
    EXPECT_EQ(types.GetSingleton("TstBank"), nullptr);
    EXPECT_EQ(engStr(types.KeyToString(FRTarget::FindTypeIndex("TstSquare"))), "TstSquare");
    EXPECT_EQ(engStr(types.KeyToString(-1)), "<Unknown type>");
    EXPECT_EQ(engStr(types.ValueToString(engine.node("r"))), "r");
    // An iterator ends for good.
    FRTypeManager::Iterator it = types.GetIterator("TstTriangle");
    FRTarget* node = nullptr;
    EXPECT_TRUE(it.GetNext(node));
    EXPECT_FALSE(it.GetNext(node));
    EXPECT_FALSE(it.GetNext(node));

    // Found by what the class implements, not by its type: the squares have this interface, the
    // triangle and the relay do not.
    EXPECT_EQ(engNames(engine.GetInterfaceIterator("TstPingable")), "s1,s2,s3");
    EXPECT_EQ(engNames(engine.GetInterfaceIterator("FRResource")), "");
    frtest::TstPingable* ping = engine.node("s2")->GetInterface<frtest::TstPingable>();
    ASSERT_NE(ping, nullptr);
    static_cast<frtest::TstShape*>(engine.node("s2"))->Size = 2;
    EXPECT_EQ(ping->Ping(), 42);
    // A node without the interface answers null, so callers have to test the pointer before they
    // use it.
    EXPECT_EQ(engine.node("t1")->GetInterface<frtest::TstPingable>(), nullptr);
}

TEST_F(FREngineTest, UnindexedTypesStayOutOfTheTypeIndex)
{
    // The descriptor is static and shared by every relay in the process, so the flag has to be
    // cleared again or later tests would miss their relays. It counts at the moment a node is
    // added: "hidden" stays out of the index even after the flag is cleared.
    FRTargetDesc& relay = frtest::TstRelay::GetDescStatic();
    relay.m_NotIndexed = 1;
    engine.add("TstRelay", "hidden");
    relay.m_NotIndexed = 0;
    engine.add("TstRelay", "shown");
    EXPECT_EQ(engNames(engine.GetTypeManager().GetIterator("TstRelay")), "shown");
    // Only the type index leaves the node out; it still has its table place and its short ID.
    EXPECT_EQ(engine.FindObjectByShortID("hidden")->GetTableIndex(), 0u);
}

TEST(FRMultiMapTest, FirstEntrySearchAndIteration)
{
    FRMultiMap<int, int, FRDefaultCompare<int>, FRDefaultCompare<int>> map;
    EXPECT_EQ(map.FindFirstEntry(3), -1);
    const int keys[] = {5, 3, 5, 1, 3, 5, 9};
    // The values 0, 10, 20 and so on record the insertion order, so the checks below can see
    // whether equal keys keep it.
    for (int i = 0; i < 7; ++i)
        map.Add(keys[i], i * 10);
    EXPECT_TRUE(map.m_Dirty);
    // Sorted by key, then by insertion: 1 | 3 3 | 5 5 5 | 9.
    EXPECT_EQ(map.FindFirstEntry(3), 1);
    // Adding only marks the map as dirty. The first search sorts it and clears the mark, so
    // positions are valid only until the next Add.
    EXPECT_FALSE(map.m_Dirty);
    EXPECT_EQ(map.FindFirstEntry(5), 3);
    EXPECT_EQ(map.FindFirstEntry(1), 0);
    EXPECT_EQ(map.FindFirstEntry(9), 6);
    struct Case {
        int key;
        std::vector<int> values;
    };
    // Key 5 was added at steps 0, 2 and 5, hence 0, 20, 50. The missing keys lie between, below
    // and above the stored ones, and each has to give an iterator that ends at once.
    const Case cases[] = {{5, {0, 20, 50}}, {3, {10, 40}}, {9, {60}}, {4, {}}, {0, {}}, {10, {}}};
    for (const Case& c : cases) {
        auto it = map.GetIterator(c.key);
        std::vector<int> got;
        int v = 0;
        while (it.GetNext(v))
            got.push_back(v);
        EXPECT_EQ(got, c.values) << c.key;
    }
}

TEST(FRSortedArrayTest, InsertKeepsAscendingOrder)
{
    struct IntOrder {
        static int compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
    };
    // Covers mixed, rising and falling input, repeats, a single item, no item, and new values at
    // both ends. Equal ints look alike, so this test says nothing about the order among equal
    // items.
    const std::vector<std::vector<int>> inputs = {
        {5, 1, 4, 2, 3}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {2, 2, 1, 3, 2, 1}, {7}, {}, {9, 1, 9, 1, 5, 5, 0, 10},
    };
    for (const std::vector<int>& input : inputs) {
        FRSortedArray<int, IntOrder> array;
        for (int v : input)
            array.Insert(v);
        std::vector<int> got;
        for (int i = 0; i < array.GetCount(); ++i)
            got.push_back(array[i]);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(FREngineTest, ReplicatorsFanOutInSignalOrder)
{
    // The lambdas capture nothing, which is what lets them be stored as plain function pointers.
    struct Case {
        const char* type;
        const char* slot;
        void (*fire)(zztest::LogicProbe&);
        const char* value;
    };
    const Case cases[] = {
        {"ReplicatorVOID", "void", [](zztest::LogicProbe& p) { p.emitVoid(); }, ""},
        {"ReplicatorBOOL", "bool", [](zztest::LogicProbe& p) { p.emitBool(true); }, "true"},
        {"ReplicatorINT", "int", [](zztest::LogicProbe& p) { p.emitInt(-8); }, "-8"},
        {"ReplicatorFLOAT", "float", [](zztest::LogicProbe& p) { p.emitFloat(1.25f); }, "1.25"},
        {"ReplicatorSTRING", "string", [](zztest::LogicProbe& p) { p.emitString("\xC3\xA9"); }, "\xC3\xA9"},
    };
    int n = 0;
    for (const Case& c : cases) {
        log.clear();
        // All cases share one engine, so the number keeps the short IDs of one case apart from
        // those of the others. The log is cleared for the same reason: its four entries must
        // belong to this case alone.
        const std::string k = std::to_string(n++);
        ASSERT_NE(engine.add(c.type, "rep" + k), nullptr) << c.type;
        engine.add("LogicProbe", "src" + k);
        // Turns the input slot's name into the matching output: "void" becomes "outVoid".
        // Subtracting 32 makes a capital only of a lower-case ASCII letter.
        const std::string source = std::string("out") + char(c.slot[0] - 32) + (c.slot + 1);
        ASSERT_TRUE(engine.connect("src" + k, source, "rep" + k, "input"));
        // Connected out of order and with gaps; Signal32 is the last.
        for (const char* signal : {"Signal5", "Signal1", "Signal32", "Signal2"}) {
            const std::string probe = "p" + k + signal;
            engine.add("LogicProbe", probe);
            ASSERT_TRUE(engine.connect("rep" + k, signal, probe, c.slot));
        }
        EXPECT_FALSE(engine.connect("rep" + k, "Signal33", "src" + k, c.slot));
        c.fire(*static_cast<zztest::LogicProbe*>(engine.node("src" + k)));
        ASSERT_EQ(log.size(), 4u) << c.type;
        // The order follows the signal number. It is neither the order of connecting (5, 1, 32, 2)
        // nor that of the names as text, where "Signal32" would come before "Signal5".
        const char* order[] = {"Signal1", "Signal2", "Signal5", "Signal32"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(log.entries()[i].node, "p" + k + order[i]) << c.type;
            EXPECT_EQ(log.entries()[i].value, c.value) << c.type;
        }
    }
}

TEST(FREngineReportTest, ResourceOwnerReports)
{
    // Starts at -1 so that the 0 below is seen to be written by the call.
    int bytes = -1;
    EXPECT_EQ(FREngine::ResourceOwnerUsageReport(nullptr, 0, bytes), nullptr);
    EXPECT_EQ(bytes, 0);
    // The report has one bit per owner, lowest bit first, set when the owner's number is not zero.
    // Owner 0 sets bit 0 of the first byte and owner 8 bit 0 of the second, so nine owners need
    // two bytes. The 3 sets a single bit just as the 1 does. The caller frees the report with
    // delete[].
    const Qv::s32 nine[] = {1, 0, 0, 0, 0, 0, 0, 0, 3};
    Qv::u8* report = FREngine::ResourceOwnerUsageReport(nine, 9, bytes);
    ASSERT_EQ(bytes, 2);
    EXPECT_EQ(report[0], 0x01);
    EXPECT_EQ(report[1], 0x01);
    delete[] report;
    // Beyond 1024 owners the report stays at 128 bytes and sets no more bits.
    std::vector<Qv::s32> many(2000, 1);
    report = FREngine::ResourceOwnerUsageReport(many.data(), 2000, bytes);
    ASSERT_EQ(bytes, 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(report[i], 0xFF);
    delete[] report;

    EXPECT_EQ(FREngine::ResourceOwnerCRC(nullptr, 0), 0u);
    // Only the low 16 bits of each priority enter the sum, low byte first: 0x1234 gives 34 12 and
    // 0x70000005 gives 05 00. Priorities that differ only in higher bits give the same sum.
    const Qv::s64 priorities[] = {0x1234, -1, 0x70000005};
    const Qv::u8 expected[] = {0x34, 0x12, 0xFF, 0xFF, 0x05, 0x00};
    EXPECT_EQ(FREngine::ResourceOwnerCRC(priorities, 3), Qv::crc32(expected, 6));
}

TEST(FREngineLimitTest, TableAndShutdown)
{
    zztest::TestLogicEngine engine(0, 0, 16);
    for (int i = 0; i < FREngine::kMaxObjects; ++i)
        ASSERT_TRUE(engine.AddObject(FRTarget::Create(&engine, "TstLampHandlerX4", "", false), FRStr())) << i;
    // Index 0xFFFF means "no engine": the table is full.
    FRTarget* extra = FRTarget::Create(&engine, "TstLampHandlerX4", "", false);
    // A full table refuses a ready-made node with false and a node asked for by type name with
    // null.
    EXPECT_FALSE(engine.AddObject(extra, FRStr()));
    EXPECT_EQ(engine.AddObject("TstRelay", "r", "r", false), nullptr);
    EXPECT_EQ(engine.GetObject(65534)->GetTableIndex(), 65534u);
    // Shutting down destroys the nodes before the blocks go.
    engine.add("TstPhases", "never");
    engine.Shutdown();
    EXPECT_EQ(engine.GetObjectCount(), 0);
    EXPECT_EQ(engine.GetBlockCount(), 0);
    // Shutdown empties the engine but does not end it: the table takes nodes again.
    engine.add("TstPhases", "after");
    EXPECT_EQ(engine.GetObjectCount(), 1);
}

namespace {
// A global, because the manager stores plain function pointers that carry no data of their own.
int g_engineCleanups = 0;
void countEngineCleanup()
{
    ++g_engineCleanups;
}
} // namespace

TEST(FREngineLifetimeTest, TheLastEngineToGoRunsTheGlobalCleanups)
{
    // The cleanups run when the live count falls to zero, so an engine left over from another test
    // would make the counts below wrong.
    ASSERT_EQ(FREngine::GetLiveCount(), 0);
    FRGlobalMemoryHolderManager* manager = FRGlobalMemoryHolderManager::Get();
    // The manager is shared by the process and earlier use may already have entered the pool's
    // cleanup, so it is registered only when the list does not have it.
    bool poolRegistered = false;
    for (Qv::s32 i = 0; i < manager->GetCount(); ++i)
        poolRegistered = poolRegistered || manager->GetFunction(i) == &FRStringPool::CleanupGlobalMemory;
    if (!poolRegistered) {
        ASSERT_TRUE(manager->Register(&FRStringPool::CleanupGlobalMemory));
    }
    ASSERT_TRUE(manager->Register(&countEngineCleanup));
    g_engineCleanups = 0;

    // A text the pool lends outlives both engines and stays intact.
    FRStr kept;
    kept.Set("a text that outlives the engines");
    // Held by pointer so that it can be ended by hand. The second engine leaves first and the
    // count falls from 2 to 1, which must not run the cleanups; only the reset below brings it to
    // 0.
    auto first = std::make_unique<zztest::TestLogicEngine>();
    {
        zztest::TestLogicEngine second;
        EXPECT_EQ(FREngine::GetLiveCount(), 2);
    }
    EXPECT_EQ(g_engineCleanups, 0);
    first.reset();
    EXPECT_EQ(FREngine::GetLiveCount(), 0);
    EXPECT_EQ(g_engineCleanups, 1);
    EXPECT_EQ(engStr(kept), "a text that outlives the engines");
    // The cleanup did run, but the pool keeps what is still lent out, here the text in kept.
    EXPECT_GT(FRStringPool::Get()->GetLiveCount(), 0);

    // Once nothing holds a pooled text, the last engine releases the pool.
    kept.Clear();
    {
        zztest::TestLogicEngine engine;
        // Declared after the engine and therefore destroyed before it. In the other order the text
        // would still be lent when the engine ends, and the pool could not be emptied.
        FRStr text;
        text.Set("short");
    }
    // Counted again without a new registration, so the functions stay in the list after they have
    // run.
    EXPECT_EQ(g_engineCleanups, 2);
    EXPECT_EQ(FRStringPool::Get()->GetLiveCount(), 0);
    // Nothing may wait for reuse in any size class either, which shows the memory was given back
    // and not just returned to the pool.
    for (int c = 0; c < FRStringPool::kClassCount; ++c)
        EXPECT_EQ(FRStringPool::Get()->GetFreeCount(c), 0) << c;
    // The pool serves again afterwards.
    FRStr again;
    again.Set("again");
    EXPECT_EQ(engStr(again), "again");
}

TEST(FREngineClockTest, TimeAddsUpWithoutDrift)
{
    // The start times are where adding to a plain float goes wrong. From 2^18 its step is 1/32 s,
    // so each 1/60 s frame would round up to a whole step and 60 frames would make 1.875 s. From
    // 2^19 the step is 1/16 s, a frame is less than half of it, and the clock would stand still.
    struct Case {
        const char* name;
        float start;
        int frames;
        double expected;
    } cases[] = {
        {"2,000 s of 1/60 s frames", 0.0f, 120000, 2000.0},
        {"one second past 2^18 s", 262144.0f, 60, 262145.0},
        {"ten seconds past 524,288 s", 524288.0f, 600, 524298.0},
    };
    for (const Case& c : cases) {
        zztest::TestLogicEngine engine;
        engine.SetTime(c.start);
        for (int i = 0; i < c.frames; ++i)
            engine.AddTime(1.0f / 60.0f);
        // Within the float's own step at that size (1/16 s at 2^19).
        const double step = c.expected >= 524288.0 ? 0.0625 : c.expected >= 262144.0 ? 0.03125 : 0.001;
        EXPECT_NEAR(double(engine.GetTime()), c.expected, step) << c.name;
        // The second clock counts only the added frames and not the time set at the start, so it
        // should read 1 s in the second case. Its tolerance grows with the start value.
        EXPECT_NEAR(double(engine.GetSecondTime()), c.expected - double(c.start), 0.001 + double(c.start) * 1e-7)
            << c.name;
    }
    // Ten million frames keep time too.
    zztest::TestLogicEngine engine;
    for (int i = 0; i < 10000000; ++i)
        engine.AddTime(1.0f / 60.0f);
    // The float nearest to 1/60 is about 8.7e-10 too large, which adds up to roughly 0.009 s over
    // ten million frames. A float's step at 166,667 s is 1/64 s, and the tolerance leaves room for
    // both.
    EXPECT_NEAR(double(engine.GetTime()), 10000000.0 / 60.0, 0.03);
}
