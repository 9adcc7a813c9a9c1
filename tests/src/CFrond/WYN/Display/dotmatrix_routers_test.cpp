// The routers of the events' outcome payload on the classic layer's test
// table: the replicator's order and copy, the case and state routers, the
// game-mode switch before and after its mode stops, two reporters into one
// box, the cast into a void slot; events chained on one layer through a
// replicator and a case router, also across a stored state; the registry
// of the display's logic types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixRouters.h"
#include "base/memoryinputstream.h"
#include "dmdlayertable.h"

using namespace dmdtest;

namespace {

// The payload of the layer with the text.
DMI_AND_Data_Ref payload(DMInterface* layer, const char* text)
{
    DMI_AND_Data_Ref ref;
    ref.layer = layer;
    ref.text.Set(text);
    return ref;
}

// Probes "p1" .. "p<n>" for the router's outputs.
std::vector<std::string> probes(int n)
{
    std::vector<std::string> lines = {"v = LogicProbe('v')"};
    for (int i = 1; i <= n; ++i)
        lines.push_back("p" + std::to_string(i) + " = EventProbe('p" + std::to_string(i) + "')");
    return lines;
}

std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

} // namespace

class DotMatrixRouterTest : public DotMatrixLayerTest {};

TEST_F(DotMatrixRouterTest, ReplicatorSendsOneCopyInOrder)
{
    Table t(with(probes(5), {"r = ReplicatorDMI_AND_Data_Ref('R')", "r.connect('Signal1', p1, 'spoil')",
                             "r.connect('Signal2', p2, 'ref')", "r.connect('Signal5', p5, 'ref')"}));
    ASSERT_TRUE(t.ok);
    // The first receiver also changes the text that came in.
    DMI_AND_Data_Ref ref = payload(t.layer, "same");
    EventProbe::onReport = [&] { ref.text.Set("changed"); };
    EXPECT_TRUE(zztest::call(t.host, "r", "input", ref));
    EventProbe::onReport = nullptr;
    EXPECT_EQ(EventProbe::lastLayer, t.layer);
    EXPECT_EQ(zztest::utf8Of(ref.text.View()), "changed");
    // The copy itself is shared by the outputs: a receiver that changes it
    // is seen by the later ones.
    EXPECT_EQ(plain(t.trace()), "1.spoil(same) 2.ref(spoilt) 5.ref(spoilt)");
}

TEST_F(DotMatrixRouterTest, CaseAndStateRoutersPickTheirOutput)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* slot; // a void slot called before the input, or ""
        const char* trace;
    } cases[] = {
        {"case3", {"c = CaseDMI_AND_Data_Ref8('C')", "c.connect('Signal3', p3, 'ref')"}, "case3", "3.ref(x)"},
        {"case 9", {"c = CaseDMI_AND_Data_Ref32('C')", "c.Case = 9", "c.connect('Signal8', p8, 'ref')"}, "", ""},
        {"state 5 of 4", {"n = IntNumber('N')", "n.Number = 5", "c = StateCaseDMI_AND_Data_Ref4('C')",
                          "c.StateHolder = n", "c.connect('Signal4', p4, 'ref')", "c.connect('outOfRange', v, 'void')"},
         "", "4.ref(x)"},
        {"out of range", {"n = IntNumber('N')", "n.Number = 5", "c = StateCaseDMI_AND_Data_Ref4('C')",
                          "c.StateHolder = n", "c.RangeCheck = True", "c.connect('Signal4', p4, 'ref')",
                          "c.connect('outOfRange', v, 'void')"},
         "", "v.void()"},
        {"diverter", {"n = IntNumber('N')", "n.Number = 2", "c = StateDiverterDMI_AND_Data_Ref4('C')",
                      "c.StateHolder = n", "c.limit_2 = 2", "c.connect('Signal2', p2, 'ref')",
                      "c.connect('Else', p1, 'ref')"},
         "", "2.ref(x)"},
        {"switch else", {"n = IntNumber('N')", "n.Number = 1", "c = StateSwitchX4DMI_AND_Data_Ref('C')",
                         "c.StateHolder = n", "c.limit_3 = 2", "c.connect('Signal3', p3, 'ref')",
                         "c.connect('Else', p1, 'ref')"},
         "", "1.ref(x)"},
        {"random", {"c = CircularRandomSwitchDMI_AND_DataRef2('C')", "c.connect('Signal2', p2, 'ref')"}, "",
         "2.ref(x)"},
        {"cast", {"c = Cast_DMI_AND_Data_Ref_VOID('C')", "c.connect('signal', v, 'void')"}, "", "v.void()"},
    };
    for (const Case& c : cases) {
        Table t(with(probes(8), c.lines));
        ASSERT_TRUE(t.ok) << c.name;
        if (*c.slot) {
            EXPECT_TRUE(zztest::call(t.host, "c", c.slot)) << c.name;
        }
        const char* input = std::string(c.name) == "cast" ? "cast" : "input";
        EXPECT_TRUE(zztest::call(t.host, "c", input, payload(t.layer, "x"))) << c.name;
        EXPECT_EQ(plain(t.trace()), c.trace) << c.name;
    }
}

TEST_F(DotMatrixRouterTest, GameModeSwitchAndReporters)
{
    Table t(with(probes(3), {"gm = ResourceOwner('Mode')", "g = GameModeSwitchDMI_AND_Data_Ref('G')",
                             "g.resource_owner = gm", "g.connect('running', p1, 'ref')",
                             "g.connect('notRunning', p2, 'ref')", "box = ReportBoxDMI_AND_Data_Ref('Box')",
                             "box.connect('Report', p3, 'ref')", "r1 = ReporterDMI_AND_Data_Ref('R1')",
                             "r1.ReportBox = box", "r2 = ReporterDMI_AND_Data_Ref('R2')", "r2.ReportBox = box",
                             "g0 = GameModeSwitchDMI_AND_Data_Ref('G0')", "r0 = ReporterDMI_AND_Data_Ref('R0')"}));
    ASSERT_TRUE(t.ok);
    EXPECT_TRUE(zztest::call(t.host, "gm", "activate"));
    zztest::call(t.host, "g", "input", payload(t.layer, "on"));
    zztest::call(t.host, "gm", "deactivate");
    zztest::call(t.host, "g", "input", payload(t.layer, "off"));
    zztest::call(t.host, "r2", "report", payload(t.layer, "second"));
    zztest::call(t.host, "r1", "report", payload(t.layer, "first"));
    // Without an owner or a box: nothing.
    zztest::call(t.host, "g0", "input", payload(t.layer, "-"));
    zztest::call(t.host, "r0", "report", payload(t.layer, "-"));
    EXPECT_EQ(plain(t.trace()), "1.ref(on) 2.ref(off) 3.ref(second) 3.ref(first)");
}

// Events chained on one layer: A's animation end goes through a replicator
// to B and through a case router to C or D.
TEST_F(DotMatrixRouterTest, EventsChainThroughRoutersAlsoAfterAStoredState)
{
    const std::vector<std::string> lines = {
        "m2 = Message('M2')", "m2.msg = 'SHOW'", "m2.font = font", "m2.time = 0.3",
        "eA = Event('A')", "eA.animation = anim", "pA = EventProbe('pA')", "eA.connect('emitted', pA, 'emitted')",
        "eB = Event('B')", "eB.msg = m", "pB = EventProbe('pB')", "eB.connect('emitted', pB, 'emitted')",
        "eB.connect('msg_end', pB, 'msg_end')",
        "eC = Event('C')", "eC.msg = m2", "pC = EventProbe('pC')", "eC.connect('emitted', pC, 'emitted')",
        "eC.connect('last_message_end', pC, 'last_message_end')",
        "eD = Event('D')", "pD = EventProbe('pD')", "eD.connect('emitted', pD, 'emitted')",
        "r = ReplicatorDMI_AND_Data_Ref('R')", "eA.connect('anim_end', r, 'input')",
        "r.connect('Signal1', eB, 'emit_on_this')", "c = CaseDMI_AND_Data_Ref4('C')",
        "r.connect('Signal2', c, 'input')", "c.connect('Signal1', eD, 'emit_on_this')",
        "c.connect('Signal2', eC, 'emit_on_this')"};
    Table first(lines);
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(zztest::call(first.host, "c", "case2"));
    first.call("A", "go");
    first.step(3);
    RCOReference<DataBuffer> logic = zztest::storeLogicState(first.host);
    const std::string movies = dmdtest::savedState(first.host.device);
    first.trace();
    first.step(40);
    const std::string rest = first.trace();
    EXPECT_EQ(rest, "7:B.emitted(go) 7:C.emitted(go) 19:B.msg_end(go) 26:C.last_message_end(go) 26:Layer.finished()");

    Table second(lines);
    ASSERT_EQ(zztest::restoreLogicState(second.host, logic), zztest::LogicRestore::Restored);
    Qv::MemoryInputStream in(movies.data(), Qv::s32(movies.size()));
    ASSERT_TRUE(second.host.device.loadState(in));
    second.runner->setFrame(3);
    second.step(40);
    EXPECT_EQ(second.trace(), rest);
}

TEST_F(DotMatrixRouterTest, RegistryHoldsTheDisplayLogicTypes)
{
    Table t({});
    for (const char* type :
         {"DMInterface", "Event", "EventEmiter", "EventEmiterInterface", "EventEmiterNG", "ScoreingForwarder",
          "Cast_DMI_AND_Data_Ref_VOID", "ReplicatorDMI_AND_Data_Ref", "CaseDMI_AND_Data_Ref",
          "StateCaseDMI_AND_Data_Ref", "StateDiverterDMI_AND_Data_Ref", "StateSwitchDMI_AND_Data_Ref",
          "GameModeSwitchDMI_AND_Data_Ref", "CircularRandomSwitchDMI_AND_DataRef", "ReportBoxDMI_AND_Data_Ref",
          "ReporterDMI_AND_Data_Ref"})
        EXPECT_GE(FRTarget::FindTypeIndex(Qv::PureString(type)), 0) << type;
}
