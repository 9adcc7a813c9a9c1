// Object movers and showers on code-made model nodes: placements with and
// without a name, local and world moves under a parent, the reset placement
// of old and new logic, the interfaces' mode rule and pause, and what the
// stored state keeps (skipSave, a never-set shower, hot-seat snapshots).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/ObjectMover.h"
#include "scene/space.h"
#include "support/logic/logicengine.h"
#include "wyntest.h"

namespace {

using zztest::TestTableHost;

Qv::Point3_float worldPosition(const Qv::Fp::Transformable& node)
{
    const Qv::Matrix_float& m = node.getWorldMatrix();
    return Qv::Point3_float(m.m[12], m.m[13], m.m[14]);
}

// The object node "obj" below a parent "frame" at (1, 0, 0); the placements
// "p0" at (0, 0, 1) and "p1" at (0, 2, 0) below the model's root; the
// shower's node "lamp". A mover "m" of three placements (the last without a
// name, hiding the object) and a shower "s", each with an interface of mode
// A (priority 1) and of mode B (priority 2).
struct MoverTable {
    explicit MoverTable(const std::vector<std::string>& extra = {}, int logicVersion = 13) : host(logicVersion)
    {
        frame = &host.addNode("frame", Qv::Point3_float(1.0f, 0.0f, 0.0f));
        obj = &host.addNode("obj", Qv::Point3_float(5.0f, 5.0f, 5.0f));
        obj->remove();
        frame->addChild(*obj);
        host.addNode("p0", Qv::Point3_float(0.0f, 0.0f, 1.0f));
        host.addNode("p1", Qv::Point3_float(0.0f, 2.0f, 0.0f));
        lamp = &host.addNode("lamp", Qv::Point3_float(0.0f, 0.0f, 0.0f));
        std::vector<std::string> lines = {
            "A = ResourceOwner('A')", "A.priority = 1", "B = ResourceOwner('B')", "B.priority = 2",
            "m = ObjectMover3('M')", "m.geometry = 'obj'", "m.position_00 = 'p0'", "m.position_01 = 'p1'",
            "m.visible_02 = False",
            "ma = ObjectMoverInterface('MA')", "ma.Owner = A", "ma.Resource = m",
            "mb = ObjectMoverInterface('MB')", "mb.Owner = B", "mb.Resource = m",
            "s = ObjectShower('S')", "s.geometry = 'lamp'",
            "sa = ObjectShowerInterdace('SA')", "sa.Owner = A", "sa.Resource = s",
            "sb = ObjectShowerInterdace('SB')", "sb.Owner = B", "sb.Resource = s",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        EXPECT_TRUE(host.loadLogic(lines));
        mover = static_cast<ObjectMover*>(host.node("m"));
        shower = static_cast<ObjectShower*>(host.node("s"));
    }
    void move(const char* iface, long long placement) { EXPECT_TRUE(zztest::callInt(host, iface, "move", placement)); }
    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)) << node << slot; }
    void callBool(const char* node, const char* slot, bool value)
    {
        FRTarget* target = host.node(node);
        const int index = target ? target->FindSlot(slot) : -1;
        ASSERT_GE(index, 0) << node << slot;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, &value);
    }

    TestTableHost host;
    Qv::Fp::Transformable* frame = nullptr;
    Qv::Fp::Transformable* obj = nullptr;
    Qv::Fp::Transformable* lamp = nullptr;
    ObjectMover* mover = nullptr;
    ObjectShower* shower = nullptr;
};

void expectAt(const Qv::Fp::Transformable& node, Qv::Point3_float p, const char* what)
{
    const Qv::Point3_float at = worldPosition(node);
    EXPECT_NEAR(at.x, p.x, 1e-5f) << what;
    EXPECT_NEAR(at.y, p.y, 1e-5f) << what;
    EXPECT_NEAR(at.z, p.z, 1e-5f) << what;
}

} // namespace

TEST(ObjectMover, TheFamiliesAreNumberedInTwoDigitsAndTheSizeLimitsThem)
{
    MoverTable t;
    EXPECT_EQ(t.mover->GetMemberCount(), 3);
    EXPECT_GE(t.mover->FindProperty("position_31"), 0);
    EXPECT_GE(t.mover->FindProperty("visible_00"), 0);
    EXPECT_LT(t.mover->FindProperty("position_0"), 0);
    EXPECT_EQ(t.mover->GetResetPriority(), 129);
}

TEST(ObjectMover, MovesLocallyOrInTheWorldUnderAParent)
{
    MoverTable local;
    // The reset put it at placement 0; local: the placement's local matrix
    // below the object's own parent.
    local.call("A", "activate");
    local.move("ma", 1);
    EXPECT_EQ(local.mover->Pos, 1);
    expectAt(*local.obj, {1.0f, 2.0f, 0.0f}, "local");

    MoverTable world({"m.moveLocaly = False"});
    world.call("A", "activate");
    world.move("ma", 1);
    expectAt(*world.obj, {0.0f, 2.0f, 0.0f}, "world");
    world.move("ma", 0);
    expectAt(*world.obj, {0.0f, 0.0f, 1.0f}, "world back");
    EXPECT_TRUE(world.obj->getVisible());
}

TEST(ObjectMover, AnEmptyPlacementOnlyHidesAndOutsidePlacementsDoNothing)
{
    MoverTable t({"m.moveLocaly = False"});
    t.call("A", "activate");
    t.move("ma", 1);
    t.move("ma", 2);
    EXPECT_EQ(t.mover->Pos, 1);
    EXPECT_FALSE(t.obj->getVisible());
    expectAt(*t.obj, {0.0f, 2.0f, 0.0f}, "stays");
    for (long long outside : {-1LL, 3LL, 40LL}) {
        t.move("ma", outside);
        EXPECT_EQ(t.mover->Pos, 1) << outside;
        EXPECT_FALSE(t.obj->getVisible()) << outside;
    }
    t.move("ma", 0);
    EXPECT_TRUE(t.obj->getVisible());
}

TEST(ObjectMover, TheResetPlacement)
{
    struct Case {
        std::vector<std::string> lines;
        int logicVersion;
        Qv::s64 defaultAfterInit;
        int pos;
    };
    const Case cases[] = {
        {{}, 13, ObjectMoverBase::kNone, 0},
        {{}, 7, ObjectMoverBase::kNone, 0},
        {{}, 6, 0, 0},
        {{"m.default = 1"}, 13, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back("m.moveLocaly = False");
        MoverTable t(lines, c.logicVersion);
        EXPECT_EQ(t.mover->defaultPos, c.defaultAfterInit) << c.logicVersion;
        EXPECT_EQ(t.mover->Pos, c.pos) << c.logicVersion;
        expectAt(*t.obj, c.pos == 0 ? Qv::Point3_float(0.0f, 0.0f, 1.0f) : Qv::Point3_float(0.0f, 2.0f, 0.0f),
                 "reset");
    }
    // A plain mover has no placements: its reset moves nothing.
    TestTableHost host;
    Qv::Fp::Transformable& obj = host.addNode("obj", Qv::Point3_float(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(host.loadLogic(std::vector<std::string>{"m = ObjectMover('M')", "m.geometry = 'obj'"}));
    EXPECT_EQ(static_cast<ObjectMover*>(host.node("m"))->GetMemberCount(), 0);
    expectAt(obj, {5.0f, 0.0f, 0.0f}, "plain");
}

TEST(ObjectMover, InterfacesActOnlyWhileTheirModeRunsAndReturnAfterAPause)
{
    MoverTable t({"m.moveLocaly = False"});
    t.move("ma", 1);
    t.call("sa", "hide");
    EXPECT_EQ(t.mover->Pos, 0);
    EXPECT_TRUE(t.lamp->getVisible());

    t.call("A", "activate");
    t.move("ma", 1);
    t.call("sa", "hide");
    // B pauses A; B moves and shows; A returns when B ends.
    t.call("B", "activate");
    EXPECT_EQ(static_cast<ObjectMoverInterface*>(t.host.node("ma"))->PausedState, 1);
    EXPECT_EQ(static_cast<ObjectShowerInterface*>(t.host.node("sa"))->PausedState, 0);
    t.move("ma", 0);
    EXPECT_EQ(t.mover->Pos, 1);
    t.move("mb", 0);
    t.callBool("sb", "visible", true);
    EXPECT_TRUE(t.lamp->getVisible());
    t.call("B", "deactivate");
    EXPECT_EQ(t.mover->Pos, 1);
    expectAt(*t.obj, {0.0f, 2.0f, 0.0f}, "back");
    EXPECT_FALSE(t.lamp->getVisible());
    EXPECT_EQ(static_cast<ObjectMoverInterface*>(t.host.node("ma"))->PausedState, -1);

    // A continue without a pause: the mover stays, the shower shows.
    static_cast<ObjectMoverInterface*>(t.host.node("ma"))->Continue();
    static_cast<ObjectShowerInterface*>(t.host.node("sa"))->Continue();
    EXPECT_EQ(t.mover->Pos, 1);
    EXPECT_TRUE(t.lamp->getVisible());
}

TEST(ObjectMover, TheStoredStateKeepsWhatTheSwitchesSay)
{
    // Stored at placement 1 and hidden, then moved to 0 and shown, then
    // restored (in a hot-seat snapshot or not).
    struct Case {
        std::vector<std::string> lines;
        bool hotseat;
        int pos;
        bool lampVisible;
    };
    const Case cases[] = {
        {{}, false, 1, false},
        {{}, true, 1, false},
        {{"m.skipSave = True"}, false, 0, false},
        {{"m.skipHotseat = True", "s.skipHotseat = True"}, true, 0, true},
        {{"m.skipHotseat = True", "s.skipHotseat = True"}, false, 1, false},
    };
    for (const Case& c : cases) {
        MoverTable t(c.lines);
        t.call("A", "activate");
        t.move("ma", 1);
        t.call("sa", "hide");
        t.host.hotseatSaveMode = c.hotseat;
        const TestTableHost::StoredState stored = t.host.store();
        t.move("ma", 0);
        t.call("sa", "show");
        ASSERT_TRUE(t.host.restore(stored));
        EXPECT_EQ(t.mover->Pos, c.pos) << c.lines.size() << c.hotseat;
        EXPECT_EQ(t.lamp->getVisible(), c.lampVisible) << c.lines.size() << c.hotseat;
    }
}

TEST(ObjectShower, ANeverSetShowerHidesAfterALoadAndResetTakesTheDefault)
{
    TestTableHost host;
    Qv::Fp::Transformable& lamp = host.addNode("lamp", Qv::Point3_float(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(host.loadLogic(
        std::vector<std::string>{"s = ObjectShower('S')", "s.geometry = 'lamp'", "s.defaultVisible = False"}, false));
    auto* shower = static_cast<ObjectShower*>(host.node("s"));
    EXPECT_EQ(shower->State, ObjectMoverBase::kNone);
    EXPECT_TRUE(lamp.getVisible());
    const TestTableHost::StoredState stored = host.store();
    ASSERT_TRUE(host.restore(stored));
    EXPECT_FALSE(lamp.getVisible());
    shower->defaultVisible = true;
    host.Reset();
    EXPECT_TRUE(lamp.getVisible());
    EXPECT_EQ(shower->State, 1);
}
