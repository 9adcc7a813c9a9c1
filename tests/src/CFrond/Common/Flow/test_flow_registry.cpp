// The flow-control node types as a logic file names them: registration,
// bases, member counts from type names, numbered member names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/Flow/Case.h"
#include "CFrond/Common/Flow/Switch.h"
#include "support/logic/logicengine.h"

namespace {

// One registered type: its name, the registered type it derives from
// directly ("" for the node base itself) and the member count of a node made
// from the bare name.
struct FlowType {
    // Matched exactly, including case: StateSwitchINT and StateSwitchInt are two types, the second
    // derived from the first.
    const char* name;
    // Names just the nearest base. TaskPausable lists Task, and Task has its own entry that lists
    // TaskBase.
    const char* base;
    // Zero is a valid count here. Many types have no members until a number is appended to the
    // name.
    int defaultCount;
};

// The area name is only a label for failure messages; the checks work on the types.
struct FlowArea {
    const char* area;
    std::vector<FlowType> types;
};

// The library's types by area, each area in registration order: all 109.
const std::vector<FlowArea>& flowAreas()
{
    // A function-local static, built on the first call and shared afterwards. A newly registered
    // type needs an entry here, and the total expected in the first test has to go up with it.
    static const std::vector<FlowArea> areas = {
        {"fan-out and start",
         {{"ReplicatorVOID", "", 0},
          {"ReplicatorBOOL", "", 0},
          {"ReplicatorINT", "", 0},
          {"ReplicatorFLOAT", "", 0},
          {"ReplicatorSTRING", "", 0},
          {"StartSignal", "", 0}}},
        {"arrays",
         {{"ArrayBase", "", 0},
          {"ArrayINT", "ArrayBase", 8},
          {"ArrayFLOAT", "ArrayBase", 8},
          {"ArraySTRING", "ArrayBase", 8}}},
        {"state arrays",
         {{"StateArrayBase", "", 0},
          {"StateArrayINT", "StateArrayBase", 0},
          {"StateArrayFLOAT", "StateArrayBase", 0},
          {"StateArraySTRING", "StateArrayBase", 0}}},
        {"collector and selectable diverter", {{"Collector", "", 2}, {"DiverterX", "", 2}}},
        {"cases",
         {{"Case", "", 0},
          {"CaseVOID", "Case", 0},
          {"CaseINT", "Case", 2},
          {"CaseFLOAT", "Case", 2},
          {"CaseSTRING", "Case", 2}}},
        {"state cases",
         {{"StateCaseBase", "", 0},
          {"StateCaseVOID", "StateCaseBase", 0},
          {"StateCaseINT", "StateCaseBase", 0},
          {"StateCaseFLOAT", "StateCaseBase", 0},
          {"StateCaseSTRING", "StateCaseBase", 0}}},
        {"constant routers",
         {{"ConstSwitchINT", "", 0},
          {"ConstSwitchFLOAT", "", 0},
          {"ConstDiverterVOID", "", 0},
          {"ConstDiverterINT", "", 0}}},
        {"state diverters",
         {{"StateDiverterBase", "", 0},
          {"StateDiverterVOID", "StateDiverterBase", 0},
          {"StateDiverterINT", "StateDiverterBase", 0},
          {"StateDiverterFLOAT", "StateDiverterBase", 0},
          {"StateDiverterSTRING", "StateDiverterBase", 0},
          {"StateDiverterInt", "StateDiverterINT", 0}}},
        {"state switches",
         {{"StateSwitchBase", "", 0},
          {"StateSwitchVOID", "StateSwitchBase", 0},
          {"StateSwitchINT", "StateSwitchBase", 0},
          {"StateSwitchFLOAT", "StateSwitchBase", 0},
          {"StateSwitchSTRING", "StateSwitchBase", 0},
          {"StateSwitchInt", "StateSwitchINT", 0}}},
        {"switches",
         {{"SwitchBase", "", 0},
          {"SwitchVOID", "SwitchBase", 0},
          {"SwitchINT", "SwitchBase", 0},
          {"SwitchFLOAT", "SwitchBase", 0},
          {"SwitchSTRING", "SwitchBase", 0},
          {"SwitchInt", "SwitchINT", 0},
          {"SwitchFloat", "SwitchFLOAT", 0},
          {"SwitchString", "SwitchSTRING", 0}}},
        {"array set-up", {{"SetupArrayFromSwitchForLooter", "", 0}}},
        {"weighted choice", {{"WeightedChoice", "", 0}}},
        {"delayers",
         {{"DelayerBase", "StateHolder", 0},
          {"DelayerVOID", "DelayerBase", 0},
          {"DelayerINT", "DelayerBase", 0},
          {"DelayerFLOAT", "DelayerBase", 0}}},
        {"delayed calls",
         {{"DelayedCallBase", "", 0},
          {"DelayedCallVOID", "DelayedCallBase", 0},
          {"DelayedCallINT", "DelayedCallBase", 0},
          {"DelayedCallFLOAT", "DelayedCallBase", 0}}},
        {"far send",
         {{"FarSendBase", "", 0},
          {"FarSendVOID", "FarSendBase", 0},
          {"FarSendBOOL", "FarSendBase", 0},
          {"FarSendINT", "FarSendBase", 0},
          {"FarSendFLOAT", "FarSendBase", 0},
          {"FarSendSTRING", "FarSendBase", 0},
          {"FarReceiverBase", "", 0},
          {"FarReceiverVOID", "FarReceiverBase", 0},
          {"FarReceiverBOOL", "FarReceiverBase", 0},
          {"FarReceiverINT", "FarReceiverBase", 0},
          {"FarReceiverFLOAT", "FarReceiverBase", 0},
          {"FarReceiverSTRING", "FarReceiverBase", 0}}},
        {"tasks",
         {{"TaskBase", "StateHolder", 0},
          {"TaskManager", "StateHolder", 0},
          {"TaskManagerInterface", "", 0},
          {"Task", "TaskBase", 0},
          {"TaskPausable", "Task", 0},
          {"TaskUnInterruptable", "Task", 0}}},
        {"circular random switches",
         {{"CircularRandomSwitchBase", "", 0},
          {"CircularRandomSwitchVOID", "CircularRandomSwitchBase", 2},
          {"CircularRandomSwitchINT", "CircularRandomSwitchBase", 2}}},
        {"boolean fields",
         {{"BooleanFieldBase", "", 0},
          {"SemiAutomaticCircularSwitchControllOverABooleanField", "", 0},
          {"BooleanField", "BooleanFieldBase", 1},
          {"BooleanFieldPassiveInterface", "", 2}}},
        {"math",
         {{"BaseMathINT", "", 0},
          {"BaseMathFLOAT", "", 0},
          {"ConstMathINT", "BaseMathINT", 0},
          {"ConstMathFLOAT", "BaseMathFLOAT", 0},
          {"MathINT", "", 0},
          {"MathFLOAT", "", 0}}},
        {"variable interfaces",
         {{"VariableInterfaceInt", "", 0},
          {"VariableInterfaceFloat", "", 0},
          {"VariableInterface", "VariableInterfaceInt", 0}}},
        {"reports",
         {{"ReportBoxVOID", "", 0},
          {"ReportBoxBOOL", "", 0},
          {"ReportBoxINT", "", 0},
          {"ReportBoxFLOAT", "", 0},
          {"ReportBoxSTRING", "", 0},
          {"ReporterVOID", "", 0},
          {"ReporterBOOL", "", 0},
          {"ReporterINT", "", 0},
          {"ReporterFLOAT", "", 0},
          {"ReporterSTRING", "", 0}}},
        {"assert boxes",
         {{"AssertBoxBase", "", 0},
          {"AssertBoxVOID", "AssertBoxBase", 0},
          {"AssertBoxINT", "AssertBoxBase", 0},
          {"AssertBoxFLOAT", "AssertBoxBase", 0},
          {"AssertBoxSTRING", "AssertBoxBase", 0}}},
    };
    return areas;
}

} // namespace

// Checks each listed type twice, through the static lookup by name and through a node made by the
// engine, so that the registry and the created object have to agree on name and member count.
TEST(FlowRegistry, EveryTypeResolvesCreatesAndDerivesAsListed)
{
    zztest::TestLogicEngine engine;
    // Collects the names for the total and the duplicate check, and its size also supplies a fresh
    // node name, n0, n1 and so on, within the shared engine.
    std::vector<std::string> seen;
    for (const FlowArea& area : flowAreas()) {
        for (const FlowType& t : area.types) {
            SCOPED_TRACE(std::string(area.area) + ": " + t.name);
            // A negative index means that the name is not registered.
            EXPECT_GE(FRTarget::FindTypeIndex(t.name), 0);
            FRTargetDesc* desc = nullptr;
            // Starts at -1, which no entry expects, so a lookup that leaves the count untouched
            // fails the comparison below.
            int count = -1;
            // Stops the test on failure, because desc is dereferenced right after this.
            ASSERT_TRUE(FRTarget::FindType(t.name, desc, count));
            EXPECT_EQ(desc->m_Name, t.name);
            EXPECT_EQ(count, t.defaultCount);
            // The chain: the bases, then the type itself.
            const int chain = desc->m_TypeChain.getCount();
            // Asserted so that the index chain - 1 is valid.
            ASSERT_GE(chain, 1);
            EXPECT_EQ(desc->m_TypeChain[chain - 1], desc);
            if (*t.base) {
                // A derived type needs at least two entries. For SwitchInt the last two are
                // SwitchINT and then SwitchInt itself.
                ASSERT_GE(chain, 2);
                EXPECT_EQ(desc->m_TypeChain[chain - 2]->m_Name, t.base);
            } else {
                // A type listed without a base must stand alone in its chain, so gaining a
                // registered base shows up here.
                EXPECT_EQ(chain, 1);
            }
            // Every registered type can be made, the bases included.
            FRTarget* node = engine.add(t.name, std::string("n") + std::to_string(seen.size()));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetTypeName(), t.name);
            EXPECT_EQ(node->GetMemberCount(), t.defaultCount);
            seen.push_back(t.name);
        }
    }
    // Guards against entries being dropped from the table, which the loop alone would not notice.
    EXPECT_EQ(seen.size(), 109u);
    // No type is listed twice.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// The C++ class is CaseBase, but the name known to logic files is Case. The descriptor's address
// is compared, which proves that the created node uses that very class's descriptor and not one
// that merely has the same name.
TEST(FlowRegistry, CaseBaseRegistersAsCase)
{
    EXPECT_LT(FRTarget::FindTypeIndex("CaseBase"), 0);
    zztest::TestLogicEngine engine;
    FRTarget* node = engine.add("Case", "c");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetDesc(), &CaseBase::GetDescStatic());
}

// A number at the end of a type name asks for that many members. CaseINT and CaseINT0 both give 2,
// CaseINT8 gives 8 and CaseINT40 is cut to 32. The limit belongs to the type: CaseVOID20 ends at
// 16, ArrayINT300 at 256.
TEST(FlowRegistry, MemberCountsFromTypeNames)
{
    struct Case {
        // As a logic file would write it, with or without a count.
        const char* typeName;
        // The registered name, which the node reports with the count stripped off.
        const char* type;
        int count;
    };
    // A count above the class's smallest numbered group (an array's or a
    // selectable diverter's store, a collector's slots) is cut to it; an
    // explicit 0 takes the first member size.
    const Case cases[] = {
        {"CaseINT8", "CaseINT", 8},
        {"CaseINT", "CaseINT", 2},
        {"CaseINT0", "CaseINT", 2},
        {"CaseINT40", "CaseINT", 32},
        {"CaseVOID", "CaseVOID", 0},
        {"CaseVOID20", "CaseVOID", 16},
        {"StateCaseVOID", "StateCaseVOID", 0},
        {"StateCaseINT8", "StateCaseINT", 8},
        {"StateCaseINT300", "StateCaseINT", 256},
        {"ArrayINT0", "ArrayINT", 8},
        {"ArrayINT64", "ArrayINT", 64},
        {"ArrayINT300", "ArrayINT", 256},
        {"ArrayFLOAT256", "ArrayFLOAT", 256},
        {"ArraySTRING24", "ArraySTRING", 24},
        {"StateArrayINT40", "StateArrayINT", 32},
        {"ConstSwitchINT40", "ConstSwitchINT", 32},
        {"ConstDiverterVOID3", "ConstDiverterVOID", 3},
        {"Collector16", "Collector", 16},
        {"Collector200", "Collector", 128},
        {"DiverterX8", "DiverterX", 8},
        {"DiverterX300", "DiverterX", 256},
        {"SwitchINT3", "SwitchINT", 3},
        {"SwitchINT40", "SwitchINT", 32},
        {"SwitchInt5", "SwitchInt", 5},
        {"StateSwitchINT20", "StateSwitchINT", 16},
        {"StateDiverterINT40", "StateDiverterINT", 32},
        {"ReplicatorINT4", "ReplicatorINT", 4},
        {"Case7", "Case", 7},
        {"CircularRandomSwitchVOID12", "CircularRandomSwitchVOID", 12},
        {"CircularRandomSwitchINT40", "CircularRandomSwitchINT", 32},
        {"BooleanField0", "BooleanField", 1},
        {"BooleanField25", "BooleanField", 20},
        {"BooleanFieldPassiveInterface20", "BooleanFieldPassiveInterface", 18},
    };
    zztest::TestLogicEngine engine;
    // Numbers the nodes m0, m1 and so on, so that each row adds a node of its own to the shared
    // engine.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        FRTarget* node = engine.add(c.typeName, "m" + std::to_string(n++));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetTypeName(), c.type);
        EXPECT_EQ(node->GetMemberCount(), c.count);
    }
}

// The four nodes are made from bare names and have a member count of 0, yet high numbers such as
// Signal32 or case16 are found. The lookup goes by the full groups that the type declares, not by
// the count of the node.
TEST(FlowRegistry, NumberedMembersAreNamedFromTheirFirstNumber)
{
    zztest::TestLogicEngine engine;
    FRTarget* replicator = engine.add("ReplicatorINT", "r");
    FRTarget* stateCase = engine.add("StateCaseINT", "sc");
    FRTarget* caseNode = engine.add("CaseVOID", "c");
    FRTarget* stateSwitch = engine.add("StateSwitchINT", "ss");
    ASSERT_TRUE(replicator && stateCase && caseNode && stateSwitch);

    // This group counts from 1 while indices count from 0, so Signal10 sits at index 9.
    EXPECT_EQ(replicator->FindSignal("Signal1"), 0);
    EXPECT_EQ(replicator->FindSignal("Signal10"), 9);
    EXPECT_EQ(replicator->FindSignal("Signal32"), 31);
    // Below the first number of the group, and therefore unknown.
    EXPECT_LT(replicator->FindSignal("Signal0"), 0);
    // A leading zero is not accepted as another spelling of Signal1.
    EXPECT_LT(replicator->FindSignal("Signal01"), 0);

    // "outOfRange" first, then "Signal0" .. "Signal255", a group counted from
    // member index 0.
    EXPECT_EQ(stateCase->FindSignal("outOfRange"), 0);
    // outOfRange takes index 0, which moves each numbered signal up by one: Signal255 is at 256.
    EXPECT_EQ(stateCase->FindSignal("Signal0"), 1);
    EXPECT_EQ(stateCase->FindSignal("Signal255"), 256);
    EXPECT_LT(stateCase->FindSignal("Signal256"), 0);
    // A member of a group is described by the shared base name and its position, not by the joined
    // name Signal255.
    const FRSignalDesc last = stateCase->GetSignal(256);
    EXPECT_EQ(last.m_BaseName, "Signal");
    EXPECT_EQ(last.m_MemberIndex, 255);
    EXPECT_EQ(last.m_ArgType, "Qv::s64");

    // The "case" slot, then "input", the sixteen numbered "case" slots.
    EXPECT_EQ(caseNode->FindSlot("case"), 0);
    EXPECT_EQ(caseNode->FindSlot("input"), 1);
    EXPECT_EQ(caseNode->FindSlot("case1"), 2);
    EXPECT_EQ(caseNode->FindSlot("case16"), 17);
    EXPECT_LT(caseNode->FindSlot("case17"), 0);
    // The member index counts from 0 although the names start at 1, so case16 has index 15.
    EXPECT_EQ(caseNode->GetSlot(17).m_MemberIndex, 15);
    EXPECT_EQ(caseNode->GetSlot(17).m_ArgType, "void");

    // "Else" before the numbered outputs; the limits follow the reference.
    EXPECT_EQ(stateSwitch->FindSignal("Else"), 0);
    EXPECT_EQ(stateSwitch->FindSignal("Signal1"), 1);
    EXPECT_EQ(stateSwitch->FindProperty("StateHolder"), 0);
    // StateHolder is property 0, so for the limits the number in the name equals the property
    // index.
    EXPECT_EQ(stateSwitch->FindProperty("limit_16"), 16);
    EXPECT_LT(stateSwitch->FindProperty("limit_17"), 0);
}

// The saved flag belongs to each declaration and not to the property's type. TaskManager is saved
// in TaskManagerInterface but not in TaskPausable, and Sender is saved in FarReceiverFLOAT but not
// in FarReceiverSTRING.
TEST(FlowRegistry, PropertyLayoutsAndSavedFlags)
{
    struct Layout {
        const char* type;
        std::vector<std::string> properties; // "name:type text:saved"
    };
    // An empty list, as for FarSendINT, states that the type has no properties at all.
    const Layout layouts[] = {
        {"Case", {"Case:int:1", "SkipHotseat:bool:1"}},
        {"StateCaseINT", {"StateHolder:StateHolder:1", "RangeCheck:bool:1", "onlyWarningInRangeCheck:bool:1"}},
        {"SwitchBase", {"Value:float:1"}},
        {"DelayedCallFLOAT", {"maxOncePerFrame:bool:1", "maxOncePerTime:bool:1", "Data:float:1"}},
        {"DelayedCallVOID", {"maxOncePerFrame:bool:1", "maxOncePerTime:bool:1"}},
        {"TaskPausable", {"priority:s64:1", "TaskManager:TaskManager:0", "Paused:bool:1"}},
        {"TaskManager", {"Queue:[TaskBase]:1", "Priorities:[TaskBase]:1", "Active:TaskBase:1", "SkipHotseat:bool:1"}},
        {"TaskManagerInterface", {"TaskManager:TaskManager:1"}},
        {"FarReceiverFLOAT", {"Sender:FarSendFLOAT:1"}},
        {"FarReceiverSTRING", {"Sender:FarSendSTRING:0"}},
        {"FarSendINT", {}},
        {"CircularRandomSwitchINT", {"Cases:[s64]:1", "LastCases:[s64]:1", "minDistance:s64:1"}},
        {"BooleanField", {"Field:int:1", "skipHotseat:bool:1"}},
        {"BooleanFieldPassiveInterface", {"field:BooleanFieldBase:1"}},
        {"SemiAutomaticCircularSwitchControllOverABooleanField",
         {"filed:BooleanFieldBase:1", "pointer:IntNumber:1", "selectableValue:bool:1"}},
    };
    zztest::TestLogicEngine engine;
    int n = 0;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.type);
        FRTarget* node = engine.add(l.type, "l" + std::to_string(n++));
        ASSERT_NE(node, nullptr);
        std::vector<std::string> got;
        // Goes through the descriptor in declaration order, so the comparison also fails when
        // properties are merely reordered.
        for (const FRPropertyDesc& p : node->GetDesc()->m_Properties)
            got.push_back(std::string(p.m_Name.GetText(), p.m_Name.GetLength()) + ":" +
                          std::string(p.m_TypeText.GetText(), p.m_TypeText.GetLength()) + ":" +
                          (p.IsSaved() ? "1" : "0"));
        EXPECT_EQ(got, l.properties);
    }
    // Limits are never saved; a switch stamp has Value, then its 32 limits.
    FRTarget* sw = engine.add("SwitchINT3", "sw");
    // The 3 in SwitchINT3 does not shorten the list: 1 Value and 32 limits make 33. Asserted
    // because index 32 is read next.
    ASSERT_EQ(sw->GetDesc()->GetPropertyCount(), 33);
    // Value occupies index 0, which puts limit_32 at index 32.
    EXPECT_EQ(sw->GetProperty(32).m_Name, "limit_32");
    EXPECT_FALSE(sw->GetProperty(32).IsSaved());
    FRTarget* sd = engine.add("StateDiverterINT3", "sd");
    EXPECT_EQ(sd->GetDesc()->GetPropertyCount(), 33);
    // None of the 33 is saved here, unlike in the switch, where the Value that comes from
    // SwitchBase is.
    for (const FRPropertyDesc& p : sd->GetDesc()->m_Properties)
        EXPECT_FALSE(p.IsSaved()) << p.m_Name.GetText();
}

// Comparing addresses alone would miss a descriptor that is filled again on each call. The counts
// are taken before the second call, so members appended twice would show as larger numbers
// afterwards.
TEST(FlowRegistry, DescriptorsAreBuiltOnce)
{
    // Held by reference, so the later counts are read from the live descriptor and not from a
    // copy.
    FRTargetDesc& first = SwitchBase::GetDescStatic();
    const int properties = first.GetPropertyCount();
    const int slots = first.GetSlotCount();
    EXPECT_EQ(&SwitchBase::GetDescStatic(), &first);
    EXPECT_EQ(first.GetPropertyCount(), properties);
    EXPECT_EQ(first.GetSlotCount(), slots);
}
