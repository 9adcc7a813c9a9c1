// Far send: receivers in logic-file order, one copy per send, re-entrant
// sends, sends during initialisation, variants, missing senders, resets and
// stored states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/FarSend.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// A test node whose first "int" sends "out" with its "Value"; later ones
// send nothing.
class FlowResend : public FRTarget {
    FR_NODE(FlowResend, FRTarget);
    // Sent in place of the argument received, so a log shows which send a value came from.
    Qv::s64 Value = 0;
    // Ends the loop when "out" leads back to this node, as in the test of re-entrant sends.
    bool m_Sent = false;
    // Position of the signal, shared by all instances. It stays -1 until the FR_SIGNAL line below
    // registers the signal.
    static inline int s_out = -1;
    void Onint(const Qv::s64&)
    {
        if (m_Sent)
            return;
        // Set before the signal goes out, because the receivers run inside EmitSignal and can call
        // this slot again before it returns. Set afterwards, the nested call would send once more,
        // without end.
        m_Sent = true;
        EmitSignal(s_out, Value);
    }
};

// A test node that sends 7 through the FarSendINT its "Sender" names while
// the engine initialises it.
class FlowInitSend : public FRTarget {
    FR_NODE(FlowInitSend, FRTarget);
    FRTarget* Sender = nullptr;
    void Initialize() override
    {
        // The property is declared for FRTarget in general, so the pointer and the type name are
        // checked before the unchecked cast.
        if (Sender && Sender->IsInstanceOf("FarSendINT"))
            static_cast<FarSendINT*>(Sender)->OnSend(7);
    }
};

FR_NODE_BEGIN(FlowResend, "FlowResend")
    FR_PROP(Value, FRInt64PVP, 0, 0);
    // The slot is named "int" in scripts, like the probe slot, while the C++ handler is Onint.
    FR_SLOT("int", Onint);
    FR_SIGNAL(s_out, "out", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(FlowInitSend, "FlowInitSend")
    FR_PROP(Sender, FRObjectPVPFRTarget, nullptr, 0);
FR_NODE_END()

// Receivers of the sender s, named r<k> and wired to probes p<k>.
std::vector<std::string> receivers(const std::string& type, const std::string& sender, int from, int count,
                                   const std::string& slot = "int")
{
    std::vector<std::string> lines;
    // The number k ties a receiver to its probe: from 2 and count 1 give just r2, wired to p2.
    // This lets a test place receivers at several points of one script without name clashes.
    for (int k = from; k < from + count; ++k) {
        const std::string r = "r" + std::to_string(k);
        lines.push_back(r + " = " + type + "('" + r + "')");
        lines.push_back(r + ".Sender = " + sender);
        lines.push_back(r + ".connect('Receive', p" + std::to_string(k) + ", '" + slot + "')");
    }
    return lines;
}

std::vector<std::string> probes(int count)
{
    // Numbered from 1 to match the receivers.
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k)
        names.push_back("p" + std::to_string(k));
    return names;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts)
{
    // The parts keep their order. It becomes the order of the logic file and with it the order in
    // which receivers are served.
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(FlowFarSend, ReceiversFireInFileOrderAndSendersKeepTheirOwn)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // r1 stands before its sender; the two senders' receivers interleave.
    // (Nodes are created first, then their properties are set, as in a
    // logic file.)
    std::vector<std::string> lines;
    // Pairs of a node and its sender. An empty second text marks the node as a sender itself.
    const char* order[][2] = {{"r1", "a"}, {"a", ""}, {"r2", "b"}, {"r3", "a"}, {"b", ""}, {"r4", "b"}, {"r5", "a"}};
    for (const auto& [node, sender] : order)
        lines.push_back(std::string(node) + " = " + (*sender ? "FarReceiverINT" : "FarSendINT") + "('" + node + "')");
    // A second pass, because r1 names a before a is created. All nodes must exist before the first
    // Sender is set.
    for (const auto& [node, sender] : order) {
        if (!*sender)
            continue;
        lines.push_back(std::string(node) + ".Sender = " + sender);
        // node + 1 skips the letter r, so "r3" gives "3" and the receiver is wired to p3.
        lines.push_back(std::string(node) + ".connect('Receive', p" + (node + 1) + ", 'int')");
    }
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, probes(5))));
    callInt(engine, "a", "Send", 42);
    // The receivers of a in file order are r1, r3 and r5. Those of b stand between them and must
    // stay silent.
    EXPECT_EQ(nodeSummary(log), "p1(42), p3(42), p5(42)");
    log.clear();
    callInt(engine, "b", "Send", -1);
    EXPECT_EQ(nodeSummary(log), "p2(-1), p4(-1)");
    EXPECT_EQ(static_cast<FarSendBase*>(engine.node("a"))->m_Receivers.getCount(), 3);
    // A reset and a stored state leave the lists as they are.
    engine.Reset();
    RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    // If restoring entered the receivers again, the send below would reach each probe twice. If it
    // emptied the list, nothing would arrive.
    ASSERT_EQ(zztest::restoreLogicState(engine, state), zztest::LogicRestore::Restored);
    log.clear();
    callInt(engine, "a", "Send", 1);
    EXPECT_EQ(nodeSummary(log), "p1(1), p3(1), p5(1)");
}

TEST(FlowFarSend, EveryReceiverGetsTheValueOfTheSend)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The number hands over its own field; behind r1 the number changes.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes(joined({{"n = IntNumber('N')", "s = FarSendINT('S')", "n.connect('setted', s, 'Send')",
                                              "bump = FlowBump('Bump')", "bump.Number = n", "fan = ReplicatorINT('Fan')"},
                                             receivers("FarReceiverINT", "s", 1, 3),
                                             {"r1.connect('Receive', fan, 'input')", "fan.connect('Signal1', bump, 'bump')",
                                              "fan.connect('Signal2', p1, 'int')"}}),
                                     probes(3))));
    callInt(engine, "n", "set", 5);
    EXPECT_EQ(nodeSummary(log), "p1(5), p2(5), p3(5)");
    // Proves that the bump really ran during the send, 5 having become 105. Without it the equal
    // values above would show nothing.
    EXPECT_EQ(static_cast<IntNumber*>(engine.node("n"))->value, 105);
}

TEST(FlowFarSend, ASendFromWithinASendRunsFirst)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The loop runs from s through r1 and the fan to again, which sends back into s. The fan
    // serves p1 first, so the outer value is logged before the nested send begins.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes(joined({{"s = FarSendINT('S')", "again = FlowResend('Again')", "again.Value = 99",
                                              "fan = ReplicatorINT('Fan')", "again.connect('out', s, 'Send')"},
                                             receivers("FarReceiverINT", "s", 1, 3),
                                             {"r1.connect('Receive', fan, 'input')", "fan.connect('Signal1', p1, 'int')",
                                              "fan.connect('Signal2', again, 'int')"}}),
                                     probes(3))));
    callInt(engine, "s", "Send", 42);
    // The 42 reaches p1, then again sends 99 to all three receivers before it returns. Its second
    // call, caused by that 99, does nothing. The outer send then goes on at r2 with its own 42, so
    // neither its place in the list nor its value may be lost to the nested send.
    EXPECT_EQ(nodeSummary(log), "p1(42), p1(99), p2(99), p3(99), p2(42), p3(42)");
}

TEST(FlowFarSend, ASendDuringInitialisationReachesTheReceiversBeforeIt)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Nodes are initialised in file order, and a receiver joins its sender at that point. x stands
    // between r1 and r2, so its 7 finds r1 in the list but not r2. The value is sent while
    // loading, so the log has to be in place before this call.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes(joined({{"s = FarSendINT('S')"}, receivers("FarReceiverINT", "s", 1, 1),
                                             {"x = FlowInitSend('X')", "x.Sender = s"},
                                             receivers("FarReceiverINT", "s", 2, 1)}),
                                     probes(2))));
    EXPECT_EQ(nodeSummary(log), "p1(7)");
}

TEST(FlowFarSend, VariantsCarryTheirValues)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // r5 stands last in the script but belongs to v, so it fires with r1 in the first send.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes(joined({{"v = FarSendVOID('V')", "b = FarSendBOOL('B')", "f = FarSendFLOAT('F')",
                                              "t = FarSendSTRING('T')"},
                                             receivers("FarReceiverVOID", "v", 1, 1, "void"),
                                             receivers("FarReceiverBOOL", "b", 2, 1, "bool"),
                                             receivers("FarReceiverFLOAT", "f", 3, 1, "float"),
                                             receivers("FarReceiverSTRING", "t", 4, 1, "string"),
                                             // a void receiver into an integer slot reads zero
                                             receivers("FarReceiverVOID", "v", 5, 1, "int")}),
                                     probes(5))));
    zztest::call(engine, "v", "Send");
    zztest::call(engine, "b", "Send", true);
    zztest::callFloat(engine, "f", "Send", 2.5f);
    zztest::callText(engine, "t", "Send", "far");
    // This summary names the probe slots and not the nodes, which shows the type in which each
    // value arrived. The int(0) is the void send read by r5.
    EXPECT_EQ(log.summary(), "void(), int(0), bool(true), float(2.5), string(far)");
}

TEST(FlowFarSend, MissingOrMismatchedSendersJoinNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine(0, 2);
    // The three receivers fail to join for different reasons: none has no Sender, wrong names a
    // sender of another type, and bare is the base, which has no such property. none and wrong are
    // wired to p1, so a value delivered by mistake would appear in the log.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"s = FarSendINT('S')", "f = FarSendFLOAT('F')", "lonely = FarSendVOID('Lonely')",
                                      "none = FarReceiverINT('None')", "wrong = FarReceiverINT('Wrong')",
                                      "wrong.Sender = f", "bare = FarReceiverBase('Bare')",
                                      "none.connect('Receive', p1, 'int')", "wrong.connect('Receive', p1, 'int')"},
                                     {"p1"})));
    // The mismatched sender is refused when it is assigned and leaves a null pointer, so it is
    // never kept under the wrong type.
    EXPECT_EQ(static_cast<FarReceiverINT*>(engine.node("wrong"))->m_Sender, nullptr);
    // Sending with an empty list must simply do nothing.
    callInt(engine, "s", "Send", 1);
    zztest::callFloat(engine, "f", "Send", 1.0f);
    zztest::call(engine, "lonely", "Send");
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(static_cast<FarSendBase*>(engine.node("s"))->m_Receivers.getCount(), 0);
    EXPECT_EQ(static_cast<FarSendBase*>(engine.node("f"))->m_Receivers.getCount(), 0);
}

TEST(FlowFarSend, OnlyTheFloatReceiverSavesItsSender)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"si = FarSendINT('SI')", "sf = FarSendFLOAT('SF')",
                                           "ri = FarReceiverINT('RI')", "ri.Sender = si", "rf = FarReceiverFLOAT('RF')",
                                           "rf.Sender = sf", "bare = FarReceiverBase('Bare')"}));
    struct Case {
        const char* node;
        int saved;
        const char* typeText;
    };
    // The columns give the node, its number of saved properties and the type its Sender accepts.
    // An empty type text means that there is no Sender to check.
    const Case cases[] = {{"si", 0, ""}, {"sf", 0, ""}, {"ri", 0, "FarSendINT"}, {"rf", 1, "FarSendFLOAT"}, {"bare", 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        FRTarget* node = engine.node(c.node);
        EXPECT_EQ(node->GetSerializableProprtyNum(44), c.saved);
        if (*c.typeText) {
            // Checked first, because reading property 0 below needs at least one property.
            ASSERT_EQ(node->GetDesc()->GetPropertyCount(), 1);
            EXPECT_EQ(node->GetProperty(0).m_TypeText, c.typeText);
            const std::string definition = std::string("ObjectSelector(") + c.typeText + ",True)";
            EXPECT_EQ(node->GetProperty(0).m_Provider->GetDefinition(0), definition.c_str());
        }
    }
    // The stored sender comes back; the list is the one built at
    // initialisation whatever the stored state says.
    auto* rf = static_cast<FarReceiverFLOAT*>(engine.node("rf"));
    RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    // Cleared after the state was stored, so a pointer found after restoring must have come from
    // that state.
    rf->m_Sender = nullptr;
    ASSERT_EQ(zztest::restoreLogicState(engine, state), zztest::LogicRestore::Restored);
    // The same node in the engine is expected, not a copy of it.
    EXPECT_EQ(rf->m_Sender, engine.node("sf"));
}
