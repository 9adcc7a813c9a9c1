// Game modes sharing table elements: resource binding, pause and continue
// between modes of different priority, the processing gate of interfaces,
// pauser nodes and game-mode switches, all from text logic files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGameModeSwitch.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRPauser.h"
#include "CFrond/Common/FRResource.h"
#include "base/memoryinputstream.h"
#include "frresourcenodes.h"
#include "support/logic/logicengine.h"

namespace {

using frres::trace;
using frres::traceText;
using zztest::TestLogicEngine;

// These are the signal names as the nodes declare them, "stoped" included. They are used both for
// connecting and in the trace names, so the expected texts below carry the same spelling.
const char* const kResOwnerSignals[] = {"started", "delayedStart", "beforeStopped", "stoped",
                                        "beforePause", "Paused", "continued"};

// A text logic file assembled line by line.
class ResLogic {
public:
    // Gives the position of the type name in the type table and appends it on first use. In
    // resPair this makes ResourceOwner 0, TstTrace 1, TstLamp 2 and TstLampInterface 3. Lines
    // already written hold these numbers, so entries must not be moved or removed.
    int type(const std::string& name)
    {
        for (size_t i = 0; i < m_types.size(); ++i)
            if (m_types[i] == name)
                return static_cast<int>(i);
        m_types.push_back(name);
        return static_cast<int>(m_types.size() - 1);
    }
    // Writes a line such as "L = f(2, 'L')". The name is put between quotes as it is, so it must
    // not contain a quote itself.
    void node(const std::string& id, const std::string& typeName, const std::string& name)
    {
        m_body += id + " = f(" + std::to_string(type(typeName)) + ", '" + name + "')\n";
    }
    // The value is written as it stands: node ids, numbers and True go in bare, and a caller who
    // wants a quoted text adds the quotes, as the multi-switch test does for mode_2.
    void set(const std::string& id, const std::string& property, const std::string& value)
    {
        m_body += id + "." + property + " = " + value + "\n";
    }
    void connect(const std::string& source, const std::string& signal, const std::string& target,
                 const std::string& slot)
    {
        m_body += source + ".connect('" + signal + "', " + target + ", '" + slot + "')\n";
    }
    // A trace node named "<name>" on the signal.
    void traceSignal(const std::string& source, const std::string& signal, const std::string& name,
                     const std::string& slot = "hit")
    {
        // The ids t0, t1 and so on are taken by trace nodes, so a test must not give such an id to
        // a node of its own. The name is separate from the id because it is the name that appears
        // in the trace.
        const std::string id = "t" + std::to_string(m_traces++);
        // The node line comes before the connect line that refers to it.
        node(id, "TstTrace", name);
        connect(source, signal, id, slot);
    }
    // A game mode whose seven signals are traced as "<id>:<signal>".
    void owner(const std::string& id, Qv::s64 priority)
    {
        node(id, "ResourceOwner", id);
        set(id, "priority", std::to_string(priority));
        // Every signal gets its own trace node, so an expected text shows the exact order of the
        // signals and also that no other one fired.
        for (const char* signal : kResOwnerSignals)
            traceSignal(id, signal, id + ":" + signal);
    }
    // A lamp interface named id of the owner on the lamp.
    void iface(const std::string& id, const std::string& owner, const std::string& lamp,
               const std::string& typeName = "TstLampInterface")
    {
        node(id, typeName, id);
        // An empty owner or lamp leaves the property out of the file altogether, which is how a
        // test gets an interface that is not bound.
        if (!owner.empty())
            set(id, "Owner", owner);
        if (!lamp.empty())
            set(id, "Lamp", lamp);
    }
    std::string text() const
    {
        // The table has to stand before the body, whose node lines refer to it by number. It is
        // put together only here because the types are collected while the body grows. Nothing is
        // changed, so one logic can feed several engines.
        std::string out = "setupTypeTable([\n";
        for (const std::string& t : m_types)
            out += "'" + t + "',\n";
        return out + "])\n" + m_body;
    }

private:
    std::vector<std::string> m_types;
    std::string m_body;
    int m_traces = 0;
};

// Loads the logic and starts the table as the host does.
void resStart(TestLogicEngine& engine, const ResLogic& logic)
{
    const std::string text = logic.text();
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    // A failed ASSERT returns from the function it stands in, which has to return void; that is
    // why the engine is passed in and not returned.
    ASSERT_TRUE(engine.ParseTxt(stream, false));
    engine.Initialize();
    // The trace is shared by all engines and may hold events from loading, so it is emptied before
    // the test makes its own calls.
    trace().clear();
}

// Calls a slot of a node by names and gives what it traced.
std::string resCall(TestLogicEngine& engine, const std::string& id, const std::string& slot)
{
    // Emptying the trace first makes the result the events of this one call, including those it
    // causes in other modes.
    trace().clear();
    FRTarget* node = engine.node(id);
    EXPECT_NE(node, nullptr) << id;
    // This function returns a text, so ASSERT cannot be used here; the check is an EXPECT followed
    // by a return before the null pointer is used.
    if (!node)
        return "";
    const int s = node->FindSlot(slot.c_str());
    EXPECT_GE(s, 0) << slot;
    // The handler is called directly with the void payload, so this suits only slots that take no
    // value. Slots that take a number get a pointer to it, as in resInput42.
    if (s >= 0)
        node->GetDesc()->m_Slots[s].m_Handler._Call(node, FRTarget::VoidPayload());
    return traceText();
}

FRResourceOwner* resOwner(TestLogicEngine& engine, const std::string& id)
{
    // The cast is not checked at run time: the id must name an existing node of a resource owner
    // class.
    return static_cast<FRResourceOwner*>(engine.node(id));
}

// The expected text is the whole trace of one call, in order and joined by commas. An empty text
// means that the call must cause nothing at all.
struct ResStep {
    const char* node;
    const char* slot;
    const char* expected;
};

void resRun(TestLogicEngine& engine, const std::vector<ResStep>& steps)
{
    // The steps run on one engine, each starting from the state the previous one left. EXPECT lets
    // the later steps run after a failure, and the step number tells which one it was.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(resCall(engine, steps[i].node, steps[i].slot), steps[i].expected)
            << "step " << i << ": " << steps[i].node << "." << steps[i].slot;
}

// A(10) and B(5) on one lamp; A's interface is of the given type.
ResLogic resPair(Qv::s64 priorityA, Qv::s64 priorityB, const std::string& typeA = "TstLampInterface")
{
    ResLogic logic;
    // A larger number is a higher priority. With the default types and 10 against 5, A pauses B;
    // the lamp they share is their only link.
    logic.owner("A", priorityA);
    logic.owner("B", priorityB);
    logic.node("L", "TstLamp", "L");
    logic.iface("iA", "A", "L", typeA);
    logic.iface("iB", "B", "L");
    return logic;
}

TEST(FRResourceOwnerTest, HigherModePausesLowerAndLetsItContinue)
{
    TestLogicEngine engine;
    resStart(engine, resPair(10, 5));
    // The lamp changes hands without overlap: iB lets go of L before iA allocates it, and on the
    // way back iA lets go before iB allocates. B has already continued when A reports that it
    // stopped.
    resRun(engine, {
                       {"B", "activate", "iB:Allocate(L), B:started"},
                       {"A", "activate",
                        "B:beforePause, iB:Pause(1), iB:Deallocate(L), B:Paused, iA:Allocate(L), A:started"},
                       {"A", "deactivate",
                        "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), iB:Continue, B:continued, A:stoped"},
                   });
    EXPECT_TRUE(resOwner(engine, "B")->IsRunning());
    EXPECT_FALSE(resOwner(engine, "A")->IsActivated());
    // The engine lists its modes by ascending priority.
    ASSERT_EQ(engine.GetResourceOwners().GetCount(), 2);
    // The order is by priority and not by creation: A comes first in the file but last in the
    // list.
    EXPECT_EQ(engine.GetResourceOwners()[0], resOwner(engine, "B"));
    EXPECT_EQ(engine.GetResourceOwners()[1], resOwner(engine, "A"));
}

TEST(FRResourceOwnerTest, DelayedStartStartsWhenThePauserStops)
{
    TestLogicEngine engine;
    resStart(engine, resPair(10, 5));
    // While A runs, activating B only notes the wish: iB allocates nothing and B:delayedStart
    // fires. The real start follows from A's deactivate, and since B never ran before, it reports
    // started and not continued.
    resRun(engine, {
                       {"A", "activate", "iA:Allocate(L), A:started"},
                       {"B", "activate", "B:delayedStart"},
                       {"A", "deactivate", "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), B:started, A:stoped"},
                   });
    // One activate call leads to a count of 2: the delayed activation counts, and so does the
    // start that follows when A stops.
    EXPECT_EQ(resOwner(engine, "B")->GetActivationCount(), 2);
    EXPECT_TRUE(resOwner(engine, "B")->IsRunning());
}

TEST(FRResourceOwnerTest, NonExclusiveAndEqualPriorityNeverPause)
{
    // The first case has different priorities but a read-only interface for A; the second has the
    // ordinary interface but equal priorities. Each lacks one of the two conditions for pausing.
    struct Case {
        Qv::s64 a, b;
        const char* typeA;
    } cases[] = {{10, 5, "TstLampInterfaceRo"}, {5, 5, "TstLampInterface"}};
    for (const Case& c : cases) {
        TestLogicEngine engine;
        ResLogic logic = resPair(c.a, c.b, c.typeA);
        resStart(engine, logic);
        // The bound interface shows that the modes do share the lamp, so the empty pausing lists
        // are not just the result of a failed binding.
        EXPECT_EQ(resOwner(engine, "A")->entries.getCount(), 1) << c.typeA;
        EXPECT_TRUE(resOwner(engine, "A")->GetPausing().getCount() == 0) << c.typeA;
        EXPECT_TRUE(resOwner(engine, "B")->GetPausing().getCount() == 0) << c.typeA;
        // The lower mode goes first, the order in which A would pause B if there were a relation
        // between them.
        resCall(engine, "B", "activate");
        resCall(engine, "A", "activate");
        EXPECT_TRUE(resOwner(engine, "A")->IsRunning()) << c.typeA;
        EXPECT_TRUE(resOwner(engine, "B")->IsRunning()) << c.typeA;
    }
}

TEST(FRResourceOwnerTest, ExclusiveRoInterfacePauses)
{
    TestLogicEngine engine;
    ResLogic logic = resPair(10, 5, "TstLampInterfaceRo");
    // The same pair without this line gives no pausing relation in the test above, so the property
    // alone makes the read-only interface exclusive.
    logic.set("iA", "Exclusive", "True");
    resStart(engine, logic);
    ASSERT_EQ(resOwner(engine, "A")->GetPausing().getCount(), 1);
    EXPECT_EQ(resOwner(engine, "A")->GetPausing()[0], resOwner(engine, "B"));
}

TEST(FRResourceOwnerTest, ThreeModeChainKeepsTheLowestPaused)
{
    TestLogicEngine engine;
    ResLogic logic;
    logic.owner("A", 3);
    logic.owner("B", 2);
    logic.owner("C", 1);
    logic.node("L", "TstLamp", "L");
    logic.iface("iA", "A", "L");
    logic.iface("iB", "B", "L");
    logic.iface("iC", "C", "L");
    resStart(engine, logic);
    // A pauses B before C: descending priority.
    ASSERT_EQ(resOwner(engine, "A")->GetPausing().getCount(), 2);
    EXPECT_EQ(resOwner(engine, "A")->GetPausing()[0], resOwner(engine, "B"));
    // Going from the lowest to the highest, each activation pauses the mode that ran before it. At
    // the end only A runs, while B and C are activated and paused.
    resCall(engine, "C", "activate");
    resCall(engine, "B", "activate");
    resCall(engine, "A", "activate");
    EXPECT_TRUE(resOwner(engine, "A")->IsRunning());
    EXPECT_TRUE(resOwner(engine, "B")->IsPausedAndActivated());
    EXPECT_TRUE(resOwner(engine, "C")->IsPausedAndActivated());
    const std::string stop = resCall(engine, "A", "deactivate");
    // No event of C appears: A's stop frees B, but B runs again and still holds C, so the lamp
    // goes to iB only.
    EXPECT_EQ(stop, "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), iB:Continue, B:continued, A:stoped");
    EXPECT_TRUE(resOwner(engine, "B")->IsRunning());
    EXPECT_TRUE(resOwner(engine, "C")->IsPausedAndActivated());
}

TEST(FRResourceOwnerTest, RepeatedAndIdleSignalsAreIgnored)
{
    TestLogicEngine engine;
    resStart(engine, resPair(10, 5));
    resRun(engine, {
                       {"B", "deactivate", ""},
                       {"A", "activate", "iA:Allocate(L), A:started"},
                       {"A", "activate", ""},
                   });
    EXPECT_EQ(resOwner(engine, "A")->GetActivationCount(), 1);
    // Reset clears the flags without stopping anything.
    trace().clear();
    // A is running at this point. Reset sets it back without beforeStopped, stoped or a Deallocate
    // from its interface.
    resOwner(engine, "A")->Reset();
    EXPECT_EQ(traceText(), "");
    EXPECT_FALSE(resOwner(engine, "A")->IsActivated());
    EXPECT_FALSE(resOwner(engine, "A")->Allocated);
}

TEST(FRResourceOwnerTest, InterfaceOnTwoLampsPausesOnceButAllocatesPerLamp)
{
    TestLogicEngine engine;
    ResLogic logic;
    logic.owner("A", 10);
    logic.owner("B", 5);
    logic.node("L", "TstLamp", "L");
    logic.node("M", "TstLamp", "M");
    logic.iface("iA", "A", "L");
    logic.iface("iB", "B", "L");
    // One interface now holds two lamps, while A uses only L.
    logic.set("iB", "Lamp2", "M");
    logic.set("iB", "AutoOn", "True");
    logic.set("iB", "AutoOff", "True");
    resStart(engine, logic);
    // A needs only L, yet B gives up M as well, because a mode is paused as a whole. Pause comes
    // once per interface, Allocate and Deallocate once per lamp. AutoOn acts after the start and
    // AutoOff before the lamps are released; neither acts on pause or continue.
    resRun(engine, {
                       {"B", "activate", "iB:Allocate(L), iB:Allocate(M), B:started, iB:setOn, iB:setOn"},
                       {"A", "activate",
                        "B:beforePause, iB:Pause(1), iB:Deallocate(L), iB:Deallocate(M), B:Paused, "
                        "iA:Allocate(L), A:started"},
                       {"A", "deactivate",
                        "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), iB:Allocate(M), iB:Continue, "
                        "B:continued, A:stoped"},
                       {"B", "deactivate",
                        "B:beforeStopped, iB:setOff, iB:setOff, iB:Deallocate(L), iB:Deallocate(M), B:stoped"},
                   });
}

TEST(FRResourceOwnerTest, LastOwnerPropertyWinsAndOwnerlessInterfacesStayUnbound)
{
    TestLogicEngine engine;
    ResLogic logic;
    logic.owner("A", 10);
    logic.owner("B", 5);
    logic.node("L", "TstLamp", "L");
    logic.iface("iX", "A", "L");
    // Owner names A and Owner2 names B. The binding goes to B alone, and A gets no entry for iX.
    logic.set("iX", "Owner2", "B");
    logic.iface("iN", "", "L");
    resStart(engine, logic);
    auto* iX = static_cast<frres::TstLampInterface*>(engine.node("iX"));
    auto* iN = static_cast<frres::TstLampInterface*>(engine.node("iN"));
    EXPECT_EQ(iX->GetCachedOwner(), resOwner(engine, "B"));
    EXPECT_EQ(resOwner(engine, "A")->entries.getCount(), 0);
    EXPECT_EQ(resOwner(engine, "B")->entries.getCount(), 1);
    EXPECT_EQ(iN->GetCachedOwner(), nullptr);
    auto* lamp = engine.node("L")->GetInterface<FRResource>();
    ASSERT_NE(lamp, nullptr);
    // Both interfaces name L, but the lamp lists only iX: without an owner, iN is not registered
    // with its resource.
    ASSERT_EQ(lamp->interfaces.getCount(), 1);
    EXPECT_EQ(lamp->interfaces[0], static_cast<FRResourceInterfaceBase*>(iX));
    // Without an owner there is no running mode to allow processing, so the request has no effect.
    resCall(engine, "iN", "enableProcess");
    EXPECT_FALSE(iN->IsProcessActive());
}

TEST(FRResourceOwnerTest, ProcessingRunsOnlyWhileTheOwnerRuns)
{
    TestLogicEngine engine;
    ResLogic logic = resPair(10, 5);
    // Asking for processing in the file makes the first check below meaningful: it is the binding
    // that turns it off again.
    logic.set("iB", "processEnabled", "True");
    resStart(engine, logic);
    auto* iB = static_cast<frres::TstLampInterface*>(engine.node("iB"));
    EXPECT_FALSE(iB->IsProcessActive()); // binding disables whatever the file set
    resCall(engine, "iB", "enableProcess");
    EXPECT_FALSE(iB->IsProcessActive());
    resCall(engine, "B", "activate");
    // The request made while B was idle was refused, so it is made again now that B runs.
    resCall(engine, "iB", "enableProcess");
    EXPECT_TRUE(iB->IsProcessActive());
    resCall(engine, "A", "activate"); // pausing with release disables it
    EXPECT_FALSE(iB->IsProcessActive());
    resCall(engine, "A", "deactivate");
    // The pause switched processing off, so it is requested again once B has continued.
    resCall(engine, "iB", "enableProcess");
    EXPECT_TRUE(iB->IsProcessActive());
    resCall(engine, "iB", "disableProcess");
    EXPECT_FALSE(iB->IsProcessActive());
}

TEST(FRResourceOwnerTest, EngineReportsCoverItsModes)
{
    TestLogicEngine engine;
    resStart(engine, resPair(10, 5));
    resCall(engine, "A", "activate");
    // These are in ascending order, the order of the engine's own list, because the checksum is
    // compared with one computed from this array.
    const Qv::s64 priorities[] = {5, 10};
    EXPECT_EQ(engine.GetResourceOwnerCRC(), FREngine::ResourceOwnerCRC(priorities, 2));
    int bytes = 0;
    Qv::u8* report = engine.GetResourceOwnerUsageReport(bytes);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(bytes, 1);
    // Each mode has one bit, the lowest priority at bit 0. B is bit 0 and was never activated; A
    // is bit 1, which gives 0x02. Two modes fit into one byte.
    EXPECT_EQ(report[0], 0x02); // the second mode in priority order, A, was activated
    // The report is an array that belongs to the caller, so it is released here.
    delete[] report;
}

// Three modes on one lamp, the lowest through a read-only interface, with a
// pauser and both switch forms watching the middle one.
TEST(FRResourceOwnerTest, ThreeModeTableScript)
{
    ResLogic logic;
    logic.owner("A", 10);
    logic.owner("B", 5);
    logic.owner("C", 1);
    logic.node("L", "TstLamp", "L");
    logic.iface("iA", "A", "L");
    logic.iface("iB", "B", "L");
    // The read-only type does not protect C: B's ordinary interface on the same lamp is enough for
    // B to pause it.
    logic.iface("iC", "C", "L", "TstLampInterfaceRo");
    // This pauser repeats a relation that the shared lamp already gives, A over B.
    logic.node("p", "Pauser", "p");
    logic.set("p", "Game", "A");
    logic.set("p", "Pause", "B");
    logic.node("ng", "GameModeSwitchNG_VOID", "ng");
    logic.set("ng", "resource_owner", "B");
    logic.node("pl", "GameModeSwitchVOID", "pl");
    logic.set("pl", "resource_owner", "B");
    for (const char* out : {"running", "paused", "notRunning"})
        logic.traceSignal("ng", out, std::string("ng>") + out);
    // The plain switch is traced on two outputs only; a paused mode comes out of it as notRunning.
    for (const char* out : {"running", "notRunning"})
        logic.traceSignal("pl", out, std::string("pl>") + out);
    TestLogicEngine engine;
    resStart(engine, logic);
    // The lamp and the pauser name the same pair, yet A is listed once, so B needs only one
    // release to continue.
    EXPECT_EQ(resOwner(engine, "B")->GetPausers().getCount(), 1);
    // The modes start from the lowest up. When A starts, C gives no event because B has paused it
    // already; when A stops, C stays paused, and it continues only when B stops. The switch calls
    // in between read the state of B and must not change it.
    resRun(engine, {
                       {"ng", "input", "ng>notRunning"},
                       {"C", "activate", "iC:Allocate(L), C:started"},
                       {"B", "activate",
                        "C:beforePause, iC:Pause(1), iC:Deallocate(L), C:Paused, iB:Allocate(L), B:started"},
                       {"ng", "input", "ng>running"},
                       {"pl", "input", "pl>running"},
                       {"A", "activate",
                        "B:beforePause, iB:Pause(1), iB:Deallocate(L), B:Paused, iA:Allocate(L), A:started"},
                       {"ng", "input", "ng>paused"},
                       {"pl", "input", "pl>notRunning"},
                       {"A", "deactivate",
                        "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), iB:Continue, B:continued, A:stoped"},
                       {"B", "deactivate",
                        "B:beforeStopped, iB:Deallocate(L), iC:Allocate(L), iC:Continue, C:continued, B:stoped"},
                       {"ng", "input", "ng>notRunning"},
                       {"pl", "input", "pl>notRunning"},
                   });
}

TEST(FRResourceOwnerTest, SnapshotRestoresModeStatesAndRelationsComeFromInitialisation)
{
    // Both engines are built from the same text, so their nodes have the same table indices and a
    // snapshot of one fits the other.
    const ResLogic logic = resPair(10, 5);
    TestLogicEngine first;
    resStart(first, logic);
    resCall(first, "B", "activate");
    resCall(first, "A", "activate");
    RCOReference<DataBuffer> buffer(new DataBuffer(65536));
    DataBufferIOHandler writer(buffer);
    ASSERT_TRUE(first.Save(writer));

    TestLogicEngine second;
    resStart(second, logic);
    // The hashes agree although the modes of the first engine are active and those of the second
    // idle, so the hash does not depend on the modes' running state.
    EXPECT_EQ(FRHash::Compare(first.GetSaveGameHash(44), second.GetSaveGameHash(44)), 0);
    // A second handler on the same buffer reads from its beginning; the writer's own position
    // stands at the end of the data.
    DataBufferIOHandler reader(buffer);
    ASSERT_TRUE(second.Load(reader, true));
    EXPECT_TRUE(resOwner(second, "A")->IsRunning());
    EXPECT_TRUE(resOwner(second, "B")->IsPausedAndActivated());
    // Allocated is also set for a paused mode, although its interface let go of the lamp when the
    // pause began.
    EXPECT_TRUE(resOwner(second, "B")->Allocated);
    // No mode of the second engine was ever activated by a call. The usual trace shows that the
    // loaded state and the pausing relation work together as in the first engine.
    EXPECT_EQ(resCall(second, "A", "deactivate"),
              "A:beforeStopped, iA:Deallocate(L), iB:Allocate(L), iB:Continue, B:continued, A:stoped");
}

// ---------------------------------------------------------------------------
// Pausers

TEST(FRPauserTest, PauserHoldsAHigherModeWhileItsGameRuns)
{
    TestLogicEngine engine;
    ResLogic logic;
    // A has the lower priority and there is no lamp at all, so whatever holds B here comes from
    // the pauser nodes and not from the priorities.
    logic.owner("A", 1);
    logic.owner("B", 5);
    logic.node("p", "Pauser", "p");
    logic.set("p", "Game", "A");
    logic.set("p", "Pause", "B");
    logic.node("q", "Pauser", "q"); // the same pair again
    logic.set("q", "Game", "A");
    logic.set("q", "Pause", "B");
    logic.node("r", "Pauser", "r"); // Pause unset: nothing
    logic.set("r", "Game", "B");
    resStart(engine, logic);
    // The nodes p and q name the same pair, which counts as one pauser.
    EXPECT_EQ(resOwner(engine, "B")->GetPausers().getCount(), 1);
    // B is the Game of r, but with no Pause set it gets nothing to pause.
    EXPECT_EQ(resOwner(engine, "B")->GetPausing().getCount(), 0);
    resRun(engine, {
                       {"A", "activate", "A:started"},
                       {"B", "activate", "B:delayedStart"},
                       {"A", "deactivate", "A:beforeStopped, B:started, A:stoped"},
                   });
}

TEST(FRPauserTest, PauserXUsesItsMemberCountOnly)
{
    TestLogicEngine engine;
    ResLogic logic;
    // All priorities are equal and no lamps are shared, so each relation counted below comes from
    // a pauser.
    logic.owner("G", 1);
    logic.owner("T1", 1);
    logic.owner("T3", 1);
    logic.owner("T4", 1);
    logic.node("x", "PauserX3", "x");
    logic.set("x", "Game", "G");
    // Pause2 stays unset between two used members: it is skipped, and Pause3 behind it still
    // counts.
    logic.set("x", "Pause1", "T1");
    logic.set("x", "Pause3", "T3");
    logic.node("y", "PauserX40", "y"); // more targets than a pauser holds
    logic.set("y", "Game", "G");
    // The type name asks for 40 members but the node has 16, so Pause16 is the last one that can
    // be set.
    logic.set("y", "Pause16", "T4");
    resStart(engine, logic);
    EXPECT_EQ(engine.node("y")->GetMemberCount(), 16);
    const auto& pausing = resOwner(engine, "G")->GetPausing();
    // T1 and T3 come from x and T4 from y: several pausers add to the list of one game.
    ASSERT_EQ(pausing.getCount(), 3);
    EXPECT_EQ(resOwner(engine, "T1")->GetPausers().getCount(), 1);
    EXPECT_EQ(resOwner(engine, "T3")->GetPausers().getCount(), 1);
    EXPECT_EQ(resOwner(engine, "T4")->GetPausers().getCount(), 1);
}

// ---------------------------------------------------------------------------
// Game-mode switches

TEST(FRGameModeSwitchTest, SwitchesRouteByTheModeState)
{
    TestLogicEngine engine;
    ResLogic logic = resPair(10, 5);
    // C has no interface, so neither A nor B affects it, and its state can be set directly below.
    logic.owner("C", 1);
    logic.node("ng", "GameModeSwitchNG_VOID", "ng");
    logic.set("ng", "resource_owner", "B");
    logic.node("pl", "GameModeSwitchVOID", "pl");
    logic.set("pl", "resource_owner", "B");
    logic.node("ngC", "GameModeSwitchNG_VOID", "ngC");
    logic.set("ngC", "resource_owner", "C");
    // This switch gets no owner, and its input then goes to notRunning.
    logic.node("none", "GameModeSwitchNG_VOID", "none");
    logic.node("ni", "GameModeSwitchINT", "ni");
    logic.set("ni", "resource_owner", "A");
    // The condition leaves out one pair, the paused output for the plain switch: 4 * 3 - 1 = 11
    // traces.
    for (const char* sw : {"ng", "pl", "ngC", "none"})
        for (const char* out : {"running", "paused", "notRunning"})
            if (std::string(sw) != "pl" || std::string(out) != "paused")
                logic.traceSignal(sw, out, std::string(sw) + ">" + out);
    // The slot "value" also records the number it receives, shown in brackets behind the name.
    logic.traceSignal("ni", "running", "ni>running", "value");
    logic.traceSignal("ni", "notRunning", "ni>notRunning", "value");
    resStart(engine, logic);

    EXPECT_EQ(resCall(engine, "ng", "input"), "ng>notRunning");
    EXPECT_EQ(resCall(engine, "none", "input"), "none>notRunning");
    resCall(engine, "B", "activate");
    EXPECT_EQ(resCall(engine, "ng", "input"), "ng>running");
    EXPECT_EQ(resCall(engine, "pl", "input"), "pl>running");
    // B is stopped before A starts, so that the next activate finds A running and B has to wait
    // without having been started again.
    resCall(engine, "B", "deactivate");
    resCall(engine, "A", "activate");
    resCall(engine, "B", "activate"); // delayed start
    EXPECT_EQ(resCall(engine, "ng", "input"), "ng>paused");
    EXPECT_EQ(resCall(engine, "pl", "input"), "pl>notRunning");
    // Idle with a pause pending.
    resOwner(engine, "C")->Pause(true);
    EXPECT_TRUE(resOwner(engine, "C")->IsPaused());
    EXPECT_EQ(resCall(engine, "ngC", "input"), "ngC>notRunning");

    trace().clear();
    const Qv::s64 seven = 7;
    FRTarget* ni = engine.node("ni");
    // The payload is a pointer to the number. The handler takes a pointer to non-const, hence the
    // cast, and the number only has to live until the call returns. A is running, so the 7 comes
    // out at running.
    ni->GetDesc()->m_Slots[ni->FindSlot("input")].m_Handler._Call(ni, const_cast<Qv::s64*>(&seven));
    EXPECT_EQ(traceText(), "ni>running(7)");
}

TEST(FRGameModeSwitchTest, FakeOwnerRunsForThePlainFormOnly)
{
    TestLogicEngine engine;
    ResLogic logic;
    logic.node("F", "FakeResourceOwner", "F");
    logic.node("ng", "GameModeSwitchNG_VOID", "ng");
    logic.set("ng", "resource_owner", "F");
    logic.node("pl", "GameModeSwitchVOID", "pl");
    logic.set("pl", "resource_owner", "F");
    logic.traceSignal("ng", "running", "ng>running");
    logic.traceSignal("ng", "notRunning", "ng>notRunning");
    logic.traceSignal("pl", "running", "pl>running");
    logic.traceSignal("pl", "notRunning", "pl>notRunning");
    resStart(engine, logic);
    // Nothing has activated F. The two forms judge it differently: the NG form sees no running
    // mode, the plain form takes it as running.
    EXPECT_EQ(resCall(engine, "ng", "input"), "ng>notRunning");
    EXPECT_EQ(resCall(engine, "pl", "input"), "pl>running");
}

// ---------------------------------------------------------------------------
// Game-mode multi-switches

// Sends 42 to the input of the switch and gives what its outputs traced.
std::string resInput42(TestLogicEngine& engine, const std::string& id)
{
    trace().clear();
    // The number lives in this function, which is enough because the trace is read only after the
    // call has returned.
    const Qv::s64 value = 42;
    FRTarget* node = engine.node(id);
    node->GetDesc()->m_Slots[node->FindSlot("input")].m_Handler._Call(node, const_cast<Qv::s64*>(&value));
    return traceText();
}

TEST(FRGameModeMultiSwitchTest, RoutesByMemberConditionsInOrder)
{
    // Members are tried in order. After a match, a mode ending in _stop ends the pass and one
    // ending in _next goes on: case 0 stops at A, case 1 fires both. Else fires only when nothing
    // matched, as in case 2, where A runs and C is idle.
    struct Case {
        const char* owner1;
        const char* mode1;
        const char* owner2;
        const char* mode2;
        const char* expected;
    } cases[] = {
        {"A", "RUN_stop", "B", "RUN_next", "m0>Signal1(42)"},
        {"A", "RUN_next", "B", "RUN_next", "m1>Signal1(42), m1>Signal2(42)"},
        {"A", "NOT_run_next", "C", "RUN_next", "m2>Else(42)"},
        {nullptr, "NOT_run_stop", "B", "RUN_next", "m3>Signal2(42)"},
        {"D", "PAUSED_next", "D", "ACTIVAED_stop", "m4>Signal1(42), m4>Signal2(42)"},
        {"D", "NOT_run_next", "D", "RUN_next", "m5>Signal1(42)"},
        {"C", "NOT_ACTIVATED_stop", "A", "RUN_next", "m6>Signal1(42)"},
    };
    ResLogic logic;
    // With equal priorities and no lamps the modes leave each other alone, so A and B can run at
    // the same time. Only D is held, by P through the pauser.
    for (const char* id : {"A", "B", "C", "D", "P"})
        logic.owner(id, 1);
    logic.node("pz", "Pauser", "pz");
    logic.set("pz", "Game", "P");
    logic.set("pz", "Pause", "D");
    int k = 0;
    for (const Case& c : cases) {
        const std::string id = "m" + std::to_string(k++);
        logic.node(id, "GameModeMultiSwitchINT2", id);
        // Case 3 has no first owner. Such a member does not match even NOT_run, and its _stop does
        // not end the pass, so the second member still fires.
        if (c.owner1)
            logic.set(id, "resourceOwner_1", c.owner1);
        logic.set(id, "mode_1", c.mode1);
        logic.set(id, "resourceOwner_2", c.owner2);
        // The first mode is written bare and the second in quotes, so both spellings of a label
        // are covered.
        logic.set(id, "mode_2", std::string("'") + c.mode2 + "'");
        for (const char* out : {"Signal1", "Signal2", "Else"})
            logic.traceSignal(id, out, id + ">" + out, "value");
    }
    TestLogicEngine engine;
    resStart(engine, logic);
    // P has to come before D: D is then activated but paused, so in cases 4 and 5 it matches
    // PAUSED, ACTIVAED and NOT_run but not RUN. C is left idle for cases 2 and 6.
    for (const char* id : {"A", "B", "P", "D"})
        resCall(engine, id, "activate");
    ASSERT_TRUE(resOwner(engine, "D")->IsPausedAndActivated());
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(resInput42(engine, "m" + std::to_string(i)), cases[i].expected) << "case " << i;
}

TEST(FRGameModeMultiSwitchTest, NoMembersFireElseAndCountsAreClamped)
{
    ResLogic logic;
    logic.node("m", "GameModeMultiSwitchINT0", "m");
    logic.traceSignal("m", "Else", "m>Else", "value");
    logic.node("big", "GameModeMultiSwitchVOID40", "big");
    TestLogicEngine engine;
    resStart(engine, logic);
    // With no members there is nothing to match, so Else fires and passes the number on.
    EXPECT_EQ(resInput42(engine, "m"), "m>Else(42)");
    // The type name asks for 40 members and the node gets 32.
    EXPECT_EQ(engine.node("big")->GetMemberCount(), 32);
    EXPECT_EQ(resCall(engine, "big", "input"), ""); // nothing connected, nothing read past the members
}

TEST(FREnumPVPTest, LabelsParsePrintAndStore)
{
    FRGameModeEnumPVP pvp;
    EXPECT_EQ(std::string(pvp.GetSignature().GetText(), pvp.GetSignature().GetLength()), "int");
    const FRStr definition = pvp.GetDefinition(0);
    const std::string expectedDefinition =
        "StringListProvider([\"RUN_next\", \"RUN_stop\", \"NOT_run_next\", \"NOT_run_stop\", "
        "\"PAUSED_next\", \"PAUSED_stop\", \"NOT_PAUSED_next\", \"NOT_PAUSED_stop\", \"ACTIVAED_next\", "
        "\"ACTIVAED_stop\", \"NOT_ACTIVATED_next\", \"NOT_ACTIVATED_stop\"])";
    EXPECT_EQ(std::string(definition.GetText(), definition.GetLength()), expectedDefinition);

    // The value is the label's place in the list counted from 0, where PAUSED_stop is 5. The order
    // of the labels is therefore part of what gets stored.
    EXPECT_EQ(pvp.ParseValue(nullptr, "PAUSED_stop"), 5);
    EXPECT_FALSE(pvp.HasError());
    // Labels are case-sensitive. The invalid value is the smallest int, written as a difference
    // because 2147483648 on its own does not fit into an int.
    EXPECT_EQ(pvp.ParseValue(nullptr, "run_stop"), -2147483647 - 1);
    ASSERT_TRUE(pvp.HasError());
    EXPECT_EQ(std::string(pvp.GetErrorText().GetText(), pvp.GetErrorText().GetLength()),
              "Invalid enum value : run_stop\nEnum definition:\n" + expectedDefinition);

    const FRStr five = pvp.ToString(nullptr, 5);
    EXPECT_EQ(std::string(five.GetText(), five.GetLength()), "\"PAUSED_stop\"");
    const FRStr none = pvp.ToString(nullptr, -2147483647 - 1);
    EXPECT_EQ(std::string(none.GetText(), none.GetLength()), "None");
    // Compare gives the difference of the two values, here 0 - 11.
    EXPECT_EQ(pvp.Compare(0, 11), -11);

    RCOReference<DataBuffer> buffer(new DataBuffer(4));
    DataBufferIOHandler writer(buffer);
    pvp.SaveValue(writer, 3, 44);
    // The list has 12 labels, 0 to 11, so 12 is just past its end and is stored as FF, like -1.
    pvp.SaveValue(writer, 12, 44);
    pvp.SaveValue(writer, -1, 44);
    EXPECT_EQ(buffer->GetData()[0], 3);
    EXPECT_EQ(buffer->GetData()[1], 0xFF);
    EXPECT_EQ(buffer->GetData()[2], 0xFF);
    DataBufferIOHandler reader(buffer);
    // The start value -7 is none of the expected results, so the first load must really write.
    int value = -7;
    pvp.LoadValue(nullptr, reader, value, 44);
    EXPECT_EQ(value, 3);
    pvp.LoadValue(nullptr, reader, value, 44);
    // The byte comes back as the plain number 255, not as the invalid value that a failed parse
    // gives.
    EXPECT_EQ(value, 255);
    // Position 4 is the end of the four-byte buffer.
    reader.SetPosition(4);
    pvp.LoadValue(nullptr, reader, value, 44);
    EXPECT_EQ(value, 0); // nothing left
}

// A list whose values are texts: indices beyond it give the invalid value.
struct ResColourList {
    enum { kCount = 2 };
    // Every index other than 0 gives the second entry, so the provider has to check against kCount
    // before it asks for a label or a value.
    static FRStr GetLabel(unsigned i) { return FRStr::Ref(i == 0 ? "Red" : "Green"); }
    static FRStr GetValue(unsigned i) { return FRStr::Ref(i == 0 ? "r" : "g"); }
    static FRStr GetSignature() { return FRStr::Ref("FRStr"); }
};

TEST(FREnumPVPTest, TableValuedListsRejectIndicesBeyondTheList)
{
    FREnumPVP<ResColourList, FRStr> pvp;
    // The label is what is parsed and the value is what comes out: "Green" gives "g".
    EXPECT_TRUE(pvp.ParseValue(nullptr, "Green") == "g");
    RCOReference<DataBuffer> buffer(new DataBuffer(3));
    DataBufferIOHandler writer(buffer);
    // What is stored is the place of the value in the list, one byte each: "g" is 1, while "blue"
    // is not in the list and has no place.
    pvp.SaveValue(writer, FRStr::Ref("g"), 44);
    pvp.SaveValue(writer, FRStr::Ref("blue"), 44);
    // The byte 2 is written directly because it equals kCount, the first index past the list,
    // which no value of the list would produce.
    writer.se_write<Qv::u8>(2);
    DataBufferIOHandler reader(buffer);
    FRStr value;
    pvp.LoadValue(nullptr, reader, value, 44);
    EXPECT_TRUE(value == "g");
    // The variable still holds "g" from the load before, so the empty text shows that it was
    // overwritten.
    pvp.LoadValue(nullptr, reader, value, 44);
    EXPECT_TRUE(value.IsEmpty());
    // The load before left the variable empty, so it is filled again; otherwise the last check
    // would pass even if nothing were written.
    value = FRStr::Ref("x");
    pvp.LoadValue(nullptr, reader, value, 44);
    EXPECT_TRUE(value.IsEmpty());
}

} // namespace
