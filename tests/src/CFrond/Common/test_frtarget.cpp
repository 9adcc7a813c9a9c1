// The node base: creation, phases, reflection, signals, node records, text
// forms and counted nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRTarget.h"
#include "base/qvstring.h"
#include "frtestnodes.h"
#include "support/logic/logicengine.h"

namespace {

// Checks the node base through small test node types, each test working inside an engine of its
// own. Nodes usually come from the engine by type and name, are changed through fields, setters or
// signals, and are then judged by what they report: phase log, lookups, probe log, record bytes,
// text or reference count. Records go through the node's Save and Load over an in-memory buffer
// and are compared as hex, so byte order and bit positions are pinned down exactly. The phase log
// and the static type descriptors are shared between tests, so the log is cleared before each test
// and a changed descriptor has to be put back.
std::string tgtStr(const Qv::PureString& s)
{
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// The record a node writes at the version, as hex.
std::string tgtRecord(FRTarget* node, unsigned version = 44, unsigned capacity = 256)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
    DataBufferIOHandler handler(buffer);
    node->Save(handler, version);
    // The dump is bounded by the capacity as well as by the position, so a handler position past
    // the end can never make it read outside the buffer.
    return zztest::hexBytes(buffer->GetData(), handler.GetPosition() < capacity ? handler.GetPosition() : capacity);
}

// Loads into an existing node, so a test can see which old values are overwritten, which fall back
// to defaults and which are left alone.
void tgtLoad(FRTarget* node, const std::string& hex, unsigned version = 44)
{
    RCOReference<DataBuffer> buffer = zztest::bufferFromHex(hex);
    DataBufferIOHandler handler(buffer);
    node->Load(handler, version);
}

// gtest builds a new fixture for each test, so table indices and node names start afresh. The
// engine member is constructed before SetUp runs, so phases logged while it is built are cleared
// too.
class FRTargetTest : public ::testing::Test {
protected:
    void SetUp() override { frtest::phaseLog().clear(); }

    template<class C>
    C* make(const char* type, const char* name)
    {
        // The cast is unchecked: C has to be the class behind the type name. Digits for a member
        // count may follow, as in "TstBank4" for TstBank.
        return static_cast<C*>(engine.add(type, name));
    }

    zztest::TestLogicEngine engine;
};

} // namespace

TEST_F(FRTargetTest, CreationSetsUpNodes)
{
    frtest::TstRecord* r = make<frtest::TstRecord>("TstRecord", "r1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetEngine(), &engine);
    EXPECT_EQ(r->GetDesc(), &frtest::TstRecord::GetDescStatic());
    EXPECT_EQ(tgtStr(r->GetName()), "r1");
    // The first node added to this engine, hence table index 0. The flags stay 0 because adding a
    // node runs none of its phases.
    EXPECT_EQ(r->GetTableIndex(), 0u);
    EXPECT_EQ(r->GetResetPriority(), 128);
    EXPECT_EQ(r->GetPostPostLoadPriority(), 0);
    EXPECT_EQ(r->GetPhaseFlags(), 0);
    EXPECT_EQ(r->GetRefCount(), 0);
    // Defaults through the setters, including a function setter.
    EXPECT_EQ(tgtStr(r->Tag), "tag");
    EXPECT_EQ(r->clamped_, 50);
    // Unknown types and abstract bases give no node.
    EXPECT_EQ(FRTarget::Create(&engine, "NoSuchType", "x", false), nullptr);
    EXPECT_EQ(FRTarget::Create(&engine, "TstShape", "x", false), nullptr);
    // Created with the flag: pre-, main and post-initialisation, no geometry.
    FRTarget* p = FRTarget::Create(&engine, "TstPhases", "p", true);
    ASSERT_NE(p, nullptr);
    // A node made by Create directly is not entered in the engine's table, and 0xFFFF marks that.
    EXPECT_EQ(p->GetTableIndex(), 0xFFFFu);
    EXPECT_EQ(frtest::phaseLog(), (std::vector<std::string>{"p:PreInitialize", "p:Initialize", "p:PostInitialize"}));
    EXPECT_EQ(p->GetPhaseFlags(), 1 | 4 | 8);
    // The destructor is called by hand because the node is not in the engine's table. This ends
    // the node without handing its memory to delete.
    p->~FRTarget();
}

TEST_F(FRTargetTest, MemberCountsComeFromTypeNamesAndAreClamped)
{
    struct Case {
        const char* type;
        int members;
    };
    // Three rules show here. A count in the name is used up to the type's limit, so 40 becomes 8.
    // Without digits the type's own default applies, which is 2 for TstDiverterX and 0 for
    // TstBank. TstRelay takes far larger counts but stops at 65535, the largest 16-bit value, so
    // 70000 is cut down.
    const Case cases[] = {{"TstBank3", 3}, {"TstBank", 0}, {"TstBank8", 8}, {"TstBank40", 8},
                          {"TstDiverterX", 2}, {"TstDiverterX99", 8}, {"TstRelay70000", 65535}};
    int n = 0;
    for (const Case& c : cases) {
        FRTarget* node = engine.add(c.type, "m" + std::to_string(n++));
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->GetMemberCount(), c.members) << c.type;
    }
}

TEST_F(FRTargetTest, PhasesRunOnce)
{
    FRTarget* p = engine.add("TstPhases", "p");
    // The second call must add nothing to the log. Geometry differs: destroying it clears its
    // state, so a later check initialises it again, which is why "p:Geometry" appears twice below.
    p->CheckInitialized();
    p->CheckInitialized();
    // Geometry never initialised: nothing to destroy.
    p->CheckGeometryDestroyed();
    p->CheckGeometryInitialized();
    p->CheckGeometryDestroyed();
    p->CheckGeometryInitialized();
    EXPECT_EQ(frtest::phaseLog(),
              (std::vector<std::string>{"p:Initialize", "p:Geometry", "p:DestroyGeometry", "p:Geometry"}));
}

TEST_F(FRTargetTest, ReflectionLookups)
{
    // The node has four members, yet "set8" is still found: name lookups go by the type's full
    // declaration, not by the node's member count. Names count from 1 and indices from 0, so
    // "Value3" is property 2, and "sum" and "total" follow the eight numbered entries at index 8.
    frtest::TstBank* bank = make<frtest::TstBank>("TstBank4", "b");
    EXPECT_EQ(bank->FindProperty("Value3"), 2);
    EXPECT_EQ(bank->FindProperty("Value"), -1);
    EXPECT_EQ(bank->FindProperty("value3"), -1);
    EXPECT_EQ(bank->FindSlot("set8"), 7);
    EXPECT_EQ(bank->FindSlot("sum"), 8);
    EXPECT_EQ(bank->FindSignal("total"), 8);
    EXPECT_EQ(bank->FindSignal("Out9"), -1);

    bank->value_[1] = 77;
    EXPECT_EQ(bank->GetProperty<Qv::s64>("Value2"), 77);
    EXPECT_EQ(bank->GetProperty<Qv::s64>(1u, nullptr), 77);
    // A missing name yields the zero of the requested type rather than an error, so a caller can't
    // tell it from a property that really holds 0.
    EXPECT_EQ(bank->GetProperty<Qv::s64>("Missing"), 0);
    EXPECT_EQ(bank->GetProperty<float>("Missing"), 0.0f);
    EXPECT_EQ(bank->GetPropertyPointer(1), &bank->value_[1]);
    EXPECT_EQ(bank->GetPropertyPointer(8), nullptr);
    EXPECT_EQ(tgtStr(bank->GetProperty(7u).m_Name), "Value8");

    EXPECT_EQ(tgtStr(bank->GetSlot(8).m_Name), "sum");
    // An index past the end returns a blank descriptor: -1 for the indices, empty names, and
    // 0xFFFF as the handler's "no member" number. Callers have to test m_Index before using the
    // result.
    const FRSlotDesc none = bank->GetSlot(9);
    EXPECT_EQ(none.m_Index, -1);
    EXPECT_EQ(none.m_MemberIndex, -1);
    EXPECT_TRUE(none.m_Name.IsEmpty());
    EXPECT_TRUE(none.m_Handler.IsEmpty());
    EXPECT_EQ(none.m_Handler.m_MemberIndex, 0xFFFF);
    EXPECT_EQ(bank->GetSignal(100).m_Index, -1);
    EXPECT_TRUE(bank->DuplicateCheck(FRStr::Ref("anything")));
    EXPECT_TRUE(bank->IsInstanceOf("TstBank"));

    // Properties reached through numbered functions learn their number.
    frtest::TstLampHandlerX4* lamps = make<frtest::TstLampHandlerX4>("TstLampHandlerX4", "l");
    EXPECT_EQ(lamps->GetMemberCount(), 4);
    // The setter doubles what it is given, so the default 0.5 is stored as 1.0, and the 3.0 sent
    // to Lamp3 below is stored as 6.0.
    EXPECT_EQ(lamps->lamps_[3], 1.0f); // the default 0.5 through the setter
    const float v = 3.0f;
    const int lamp3 = lamps->FindProperty("Lamp3");
    // The setter takes a pointer to non-const, hence the cast. It carries the member number of
    // Lamp3 itself, so the caller passes only node and value and lamps_[2] is written.
    lamps->GetProperty(static_cast<unsigned>(lamp3)).m_Setter._Call(lamps, const_cast<float*>(&v));
    EXPECT_EQ(lamps->lamps_[2], 6.0f);
    EXPECT_EQ(lamps->GetPropertyPointer(static_cast<unsigned>(lamp3)), &lamps->lamps_[2]);
}

TEST_F(FRTargetTest, UnconnectedSignalsReachTheEmptyConnector)
{
    FRTarget* relay = engine.add("TstRelay", "r");
    FRTarget* bank = engine.add("TstBank", "b");
    // One entry per signal: eight numbered outputs plus "total". An entry of 0xFFFF means that the
    // signal is not connected.
    ASSERT_EQ(bank->GetConnectionCount(), 9);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(bank->GetConnectionEntry(i), 0xFFFFu);
    // Addresses are compared, not just contents: unconnected signals, indices out of range and
    // different nodes all share one empty connector. Code may therefore call through the returned
    // reference without checking for null.
    const FRConnector& empty = relay->GetConnection(0);
    EXPECT_EQ(empty.m_Target, nullptr);
    EXPECT_EQ(empty.m_SignalIndex, 0);
    EXPECT_EQ(empty.m_SlotIndex, 0);
    EXPECT_EQ(&relay->GetConnection(1), &empty);
    EXPECT_EQ(&relay->GetConnection(0xFFFFFFFFu), &empty);
    EXPECT_EQ(&bank->GetConnection(3), &empty);
    // Firing them does nothing.
    relay->TriggerSignal<Qv::s64>("out", 5);
    relay->TriggerSignal<Qv::s64>("nope", 5);
    EXPECT_EQ(engine.GetConnectorCount(), 0);
}

TEST_F(FRTargetTest, SignalsReachSlotsWithTheirValues)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    frtest::TstBank* bank = make<frtest::TstBank>("TstBank2", "b");
    engine.add("LogicProbe", "p");
    // Only Out2 and total lead to the probe. Whatever set1 sends on Out1 goes nowhere and must not
    // show up in the log.
    ASSERT_TRUE(engine.connect("b", "Out2", "p", "int"));
    ASSERT_TRUE(engine.connect("b", "total", "p", "int"));
    FRTarget::Connect(engine.node("p"), "outInt", bank, "set1");
    // A numbered slot learns its number.
    bank->GetConnection(0)._Call(nullptr); // unconnected: nothing
    Qv::s64 v = 9;
    FRTarget::Connect(engine.node("p"), "outVoid", bank, "sum");
    // The value 4 reaches set1 and is stored in value_[0]. The direct call of set2 then stores 9
    // and sends it on through Out2, which logs int(9). Finally the void signal runs sum, which
    // sends 4 + 9 through total and logs int(13).
    static_cast<zztest::LogicProbe*>(engine.node("p"))->emitInt(4);
    bank->GetSlot(static_cast<unsigned>(bank->FindSlot("set2"))).m_Handler._Call(bank, &v);
    static_cast<zztest::LogicProbe*>(engine.node("p"))->emitVoid();
    EXPECT_EQ(bank->value_[0], 4);
    EXPECT_EQ(bank->value_[1], 9);
    EXPECT_EQ(log.summary(), "int(9), int(13)");
    // By name, of each kind.
    log.clear();
    engine.add("LogicProbe", "q");
    FRTarget* q = engine.node("q");
    for (const char* kind : {"Void", "Bool", "Int", "Float", "String"}) {
        // Builds the slot name from the signal's suffix by lowering its first letter. In ASCII
        // that is adding 32, so 'B' (66) becomes 'b' (98) and "Bool" gives "bool".
        const std::string slot = kind == std::string("Void") ? "void" : std::string(1, char(kind[0] + 32)) + (kind + 1);
        ASSERT_TRUE(engine.connect("q", std::string("out") + kind, "p", slot)) << kind;
    }
    q->TriggerSignal("outBool", true);
    // The signal value's type is deduced from the argument, so the cast makes this an s64 like the
    // probe's integer signal; a bare -3 would be passed as an int.
    q->TriggerSignal("outInt", Qv::s64(-3));
    q->TriggerSignal("outFloat", 0.5f);
    FRUcs2 text;
    text.Set("hi");
    q->TriggerSignal("outString", text);
    // This one goes by signal index and needs no lookup by name.
    q->EmitSignal(zztest::LogicProbe::s_outVoid);
    EXPECT_EQ(log.summary(), "bool(true), int(-3), float(0.5), string(hi), void()");
}

TEST_F(FRTargetTest, VoidSignalsFeedZerosToTypedSlots)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    engine.add("LogicProbe", "src");
    engine.add("LogicProbe", "dst");
    ASSERT_TRUE(engine.connect("src", "outVoid", "dst", "int"));
    static_cast<zztest::LogicProbe*>(engine.node("src"))->emitVoid();
    // A signal holds one connection, so this replaces the one to "int". The second emit therefore
    // logs string() alone; had both stayed, int(0) would appear twice.
    ASSERT_TRUE(engine.connect("src", "outVoid", "dst", "string"));
    static_cast<zztest::LogicProbe*>(engine.node("src"))->emitVoid();
    EXPECT_EQ(log.summary(), "int(0), string()");
}

TEST_F(FRTargetTest, RecordsHoldOnlyChangedValues)
{
    struct Case {
        const char* what;
        void (*change)(frtest::TstRecord&);
        const char* bytes;
    };
    // A record opens with one bit per saved property, lowest bit first, padded to whole bytes.
    // Nine properties need two bytes, so Last, the ninth, is bit 0 of the second byte: "00 01".
    // Values of the marked properties follow in property order, little-endian, and strings start
    // with their length. For "two", Big is bit 2 (04) and Extra2 is bit 7 (80), which together
    // make 84.
    const Case cases[] = {
        {"defaults", [](frtest::TstRecord&) {}, "00 00"},
        // Only the ninth of nine saved properties differs.
        {"ninth", [](frtest::TstRecord& r) { r.Last = 7; }, "00 01 07 00 00 00 00 00 00 00"},
        {"first", [](frtest::TstRecord& r) { r.Flag = true; }, "01 00 01"},
        {"int", [](frtest::TstRecord& r) { r.Small = -1; }, "02 00 FF FF FF FF"},
        {"float", [](frtest::TstRecord& r) { r.Ratio = 1.0f; }, "08 00 00 00 80 3F"},
        {"ucs2", [](frtest::TstRecord& r) { r.Title.Set("ab"); }, "10 00 02 61 62"},
        {"str", [](frtest::TstRecord& r) { r.Tag = FRStr::Ref("x"); }, "20 00 01 78"},
        // Unsaved and function-reached (flag 0) properties never appear.
        {"unsaved", [](frtest::TstRecord& r) { r.Scratch = 5; r.SetClamped(9); }, "00 00"},
        {"two", [](frtest::TstRecord& r) { r.Big = 1; r.Extra2 = 2; },
         "84 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        frtest::TstRecord* r = make<frtest::TstRecord>("TstRecord", ("r" + std::to_string(n++)).c_str());
        c.change(*r);
        EXPECT_EQ(tgtRecord(r), c.bytes) << c.what;
        // Loading the record into a fresh node gives the same record.
        frtest::TstRecord* copy = make<frtest::TstRecord>("TstRecord", ("c" + std::to_string(n)).c_str());
        tgtLoad(copy, c.bytes);
        EXPECT_EQ(tgtRecord(copy), c.bytes) << c.what;
    }
    // A property of later versions only joins the record from its version on.
    frtest::TstRecord* late = make<frtest::TstRecord>("TstRecord", "late");
    // At version 49 Late does not count, so nine properties are saved and no bit is set. From 50
    // on it is the tenth, bit 1 of the second byte, giving "00 02".
    late->Late = 3;
    EXPECT_EQ(tgtRecord(late, 49), "00 00");
    EXPECT_EQ(tgtRecord(late, 50), "00 02 03 00 00 00 00 00 00 00");
    EXPECT_EQ(late->GetSerializableProprtyNum(49), 9);
    EXPECT_EQ(late->GetSerializableProprtyNum(50), 10);
}

TEST_F(FRTargetTest, LoadingResetsUnmarkedPropertiesToDefaults)
{
    frtest::TstRecord* r = make<frtest::TstRecord>("TstRecord", "r");
    r->Flag = true;
    r->Big = 99;
    r->Tag = FRStr::Ref("changed");
    r->Scratch = 4; // not saved: loading leaves it alone
    // Only bit 2 is set, so Big is read as 5. Flag and Tag are unmarked and return to their
    // defaults instead of keeping the values set above.
    tgtLoad(r, "04 00 05 00 00 00 00 00 00 00");
    EXPECT_FALSE(r->Flag);
    EXPECT_EQ(r->Big, 5);
    EXPECT_EQ(tgtStr(r->Tag), "tag");
    EXPECT_EQ(r->Scratch, 4);
    // A short record: the bit field takes what there is, missing values read
    // as zeros.
    tgtLoad(r, "04");
    EXPECT_EQ(r->Big, 0);
}

TEST_F(FRTargetTest, RecordsRespectMemberCountsAndBuffers)
{
    frtest::TstBank* bank = make<frtest::TstBank>("TstBank3", "b");
    for (int k = 0; k < 8; ++k)
        bank->value_[k] = k + 1;
    // Value1..Value3 only: one byte of bits, then three values.
    EXPECT_EQ(tgtRecord(bank), "07 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00");
    tgtLoad(bank, "02 09 00 00 00 00 00 00 00");
    EXPECT_EQ(bank->value_[0], 0);
    EXPECT_EQ(bank->value_[1], 9);
    EXPECT_EQ(bank->value_[2], 0);
    EXPECT_EQ(bank->value_[3], 4); // beyond the member count: untouched
    // A buffer too small for the value: it is dropped (the handler reports
    // the overflow), the bit field still fits; a buffer without room for the
    // bit field gets nothing.
    EXPECT_EQ(tgtRecord(bank, 44, 5), "02");
    EXPECT_EQ(tgtRecord(bank, 44, 0), "");
    // A type whose version range excludes the version writes and reads
    // nothing.
    frtest::TstBank::GetDescStatic().m_MinVersion = 45;
    EXPECT_EQ(tgtRecord(bank, 44), "");
    tgtLoad(bank, "07 01 00 00 00 00 00 00 00");
    // Still 9 means that the bytes were not read at all: bit 1 is set in them but its value is
    // missing, so a real load would have made it 0.
    EXPECT_EQ(bank->value_[1], 9);
    frtest::TstBank::GetDescStatic().m_MinVersion = 0;
}

TEST_F(FRTargetTest, TextForms)
{
    frtest::TstBank* bank = make<frtest::TstBank>("TstBank2", "b1");
    bank->value_[0] = -4;
    FRTarget* relay = engine.add("TstRelay", "r");
    frtest::TstRecord* rec = make<frtest::TstRecord>("TstRecord", "rec");
    rec->Title.Set("x");
    const struct {
        FRTarget* node;
        const char* text;
    } cases[] = {
        {bank, "[TstBank]b1 = \n{\nValue1 = -4\nValue2 = 0\n}\n"},
        {relay, "[TstRelay]r = \n{\n}\n"},
        {rec, "[TstRecord]rec = \n{\nFlag = False\nSmall = 0\nBig = 0\nRatio = 0.000\nTitle = \"x\"\n"
              "Tag = \"tag\"\nExtra1 = 0\nExtra2 = 0\nLast = 0\nScratch = 0\nClamped = 50\nLate = 0\n}\n"},
    };
    for (const auto& c : cases) {
        const Qv::String text = c.node->ToString();
        EXPECT_EQ(tgtStr(text), c.text);
        // The head of the text makes a fresh node of the same type and name
        // with default values, not in the table.
        FRTarget* copy = FRTarget::Parse(&engine, text);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetDesc(), c.node->GetDesc());
        EXPECT_EQ(copy->GetName(), c.node->GetName());
        EXPECT_EQ(copy->GetTableIndex(), 0xFFFFu);
        EXPECT_EQ(copy->GetPhaseFlags(), 1 | 4 | 8);
        copy->~FRTarget();
    }
    // In turn: nothing at all, no opening bracket, no closing bracket, no " = " after the name, an
    // equals sign inside the brackets, and a type that is not registered.
    for (const char* bad : {"", "TstRelay]r = ", "[TstRelay r = ", "[TstRelay]r", "[Tst=Relay]r", "[NoType]r = "})
        EXPECT_EQ(FRTarget::Parse(&engine, bad), nullptr) << bad;
    EXPECT_EQ(FRTarget::Parse(&engine, Qv::PureString()), nullptr);
}

TEST_F(FRTargetTest, CountedNodesDieWithTheirLastReference)
{
    FRTarget* node = FRTarget::Parse(&engine, "[TstPhases]dyn = \n{\n}\n");
    ASSERT_NE(node, nullptr);
    {
        FRPtr<FRTarget> a;
        a.Set(node);
        EXPECT_EQ(node->GetRefCount(), 1);
        FRPtr<FRTarget> b(a);
        EXPECT_EQ(node->GetRefCount(), 2);
        // Setting the node that is already held must leave the count at 2.
        a.Set(node);
        EXPECT_EQ(node->GetRefCount(), 2);
        b.Set(nullptr);
        EXPECT_EQ(node->GetRefCount(), 1);
        // The log can't be empty here, because Parse has already run the node's initialisation
        // phases, so back() is valid.
        EXPECT_TRUE(frtest::phaseLog().back() != "dyn:Destroyed");
    }
    // Leaving the scope dropped the last reference, held by a, and that destroyed the node. The
    // raw pointer must not be used from here on.
    EXPECT_EQ(frtest::phaseLog().back(), "dyn:Destroyed");
    FRTarget* other = FRTarget::Parse(&engine, "[TstPhases]dyn2 = \n{\n}\n");
    other->AddRef();
    EXPECT_EQ(other->RemoveRef(), 0);
    EXPECT_EQ(frtest::phaseLog().back(), "dyn2:Destroyed");
}

TEST_F(FRTargetTest, SetPropertiesToDefault)
{
    frtest::TstRecord* r = make<frtest::TstRecord>("TstRecord", "r");
    r->Big = 4;
    r->Scratch = 4;
    r->SetClamped(1000);
    EXPECT_EQ(r->clamped_, 100);
    // With true only the saved properties are reset: Big returns to 0, while Scratch and the
    // clamped value, cut from 1000 to 100, stay. With false those two are reset as well.
    r->SetPropertiesToDefault(true);
    EXPECT_EQ(r->Big, 0);
    EXPECT_EQ(r->Scratch, 4);
    EXPECT_EQ(r->clamped_, 100);
    r->SetPropertiesToDefault(false);
    EXPECT_EQ(r->Scratch, 0);
    EXPECT_EQ(r->clamped_, 50);
}

TEST_F(FRTargetTest, MemoryStatistics)
{
    frtest::TstRecord* r = make<frtest::TstRecord>("TstRecord", "r");
    r->Big = 1;
    r->Tag = FRStr::Ref("abc");
    FRMemStat root;
    // The tree has to be laid out beforehand: statistics are entered only where a child of the
    // matching name exists.
    FRMemStat* type = root.AddChild(FRStr::Ref("TstRecord"));
    FRMemStat* big = type->AddChild(FRStr::Ref("Big"));
    r->GetMemStats(root, 44);
    EXPECT_EQ(type->m_UseCount, 1);
    // The two bytes are the record's bit field for nine saved properties. With the eight bytes of
    // Big the type's total comes to 10, and the total of the root includes it.
    EXPECT_EQ(type->m_ByteCount, 2);
    EXPECT_EQ(big->m_UseCount, 1);
    EXPECT_EQ(big->m_ByteCount, 8);
    // "Tag" has no statistics node: left out.
    EXPECT_EQ(type->m_TotalByteCount, 10);
    EXPECT_EQ(root.m_TotalByteCount, 10);
}
