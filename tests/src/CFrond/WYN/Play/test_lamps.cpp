// The table logic's lamps and lamp lists through a logic file on the test
// table: binding, fallback geometry, intensity, flattening of nested lists,
// the controllers kept per list, the all-lamps controller's lists, and the
// light programs that need the table's nodes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFrond/WYN/WYNLight.h"
#include "CFrond/WYN/light.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "support/table/tablehost.h"

namespace {

// The nodes go into the host before loadLogic runs, because the lights look up their geometry by
// node name. Node i stands at x = i, so lamp0 to lamp3 are one unit apart and running-light waits
// can be worked out by hand.
struct LampTable {
    explicit LampTable(const std::vector<std::string>& lines)
    {
        const char* names[] = {"lamp0", "lamp1", "lamp2", "lamp3", "flash0"};
        for (int i = 0; i < 5; ++i)
            host.addNode(names[i], Qv::Point3_float(float(i), 0.0f, 0.0f));
        loaded = host.loadLogic(lines);
    }
    // Both casts are unchecked: the id must name an element of the script that really has that
    // type. A light may also be fetched through list(), since it answers the list interface as a
    // list of one.
    FRLight* lamp(const char* id) { return static_cast<FRLight*>(host.node(id)); }
    LampListBase* list(const char* id) { return static_cast<LampListBase*>(host.node(id)); }
    std::vector<std::string> lampNames(const char* id)
    {
        std::vector<std::string> out;
        LampListBase* l = list(id);
        for (unsigned i = 0; i < l->GetLampNum(); ++i)
            out.emplace_back(l->GetLamp(i)->GetName().View().chars(), l->GetLamp(i)->GetName().View().length());
        return out;
    }
    zztest::TestTableHost host;
    bool loaded = false;
};

// Variety matters here: b gives its node through Altgeometry alone, and f is a flasher with its
// own intensity, while the others leave intensity at its default.
const std::vector<std::string> kLamps = {
    "a = Light('A')",  "a.geometry = 'lamp0'", "b = Light('B')",         "b.Altgeometry = 'lamp1'",
    "c = Light('C')",  "c.geometry = 'lamp2'", "d = Light('D')",         "d.geometry = 'lamp3'",
    "f = Light('F')",  "f.geometry = 'flash0'", "f.isFlasher = True",    "f.intensity = 3.0",
};

// The extra lines come after the lamps, so they may refer to a, b, c, d and f by name.
std::vector<std::string> withLamps(std::vector<std::string> extra)
{
    std::vector<std::string> lines = kLamps;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

} // namespace

TEST(Lamps, BindTheirNodeWithTheFallbackGeometryAndRegister)
{
    LampTable t(kLamps);
    ASSERT_TRUE(t.loaded);
    FRLight* b = t.lamp("b");
    ASSERT_NE(b->GetLamp(), nullptr);
    // The script set just Altgeometry; after loading, geometry itself must hold that name.
    EXPECT_EQ(std::string(b->geometry.View().chars(), b->geometry.View().length()), "lamp1");
    EXPECT_EQ(b->GetLamp()->node, t.host.FindTransformable(Qv::PureString("lamp1")));
    EXPECT_EQ(b->GetLamp()->onValue, 1.4f);
    EXPECT_EQ(b->GetLamp()->riseRate, 20.0f);
    EXPECT_EQ(b->GetLamp()->fallRate, 10.0f);
    EXPECT_TRUE(b->GetLamp()->autoHide);
    EXPECT_EQ(t.lamp("f")->GetLamp()->onValue, 3.0f);
    EXPECT_EQ(b->GetLampNum(), 1u);
    // A light ignores the index and returns itself, even for 7 where GetLampNum is 1.
    EXPECT_EQ(b->GetLamp(7), b);

    AllLightController& all = t.host.GetAllLightController();
    ASSERT_EQ(all.registeredLamps.getCount(), 5);
    // Registration follows the script order a, b, c, d, f, which puts the flasher at index 4 and
    // the four plain lamps in lampIndices.
    EXPECT_EQ(all.lampIndices.getCount(), 4);
    ASSERT_EQ(all.flasherIndices.getCount(), 1);
    EXPECT_EQ(all.flasherIndices[0], 4);
    ASSERT_NE(all.allController, nullptr);
    EXPECT_EQ(all.allController->priority, 1);
    EXPECT_EQ(all.allController->lampCount(), 5);

    // The dark floor holds every lamp dark at priority 1.
    all.InitAllCtrl1();
    // The second InitAllCtrl2 must change nothing: the lamp still has to end up under
    // allController.
    all.InitAllCtrl2();
    all.InitAllCtrl2();
    all.allController->process(0.016f);
    Light1* lamp = b->GetLamp();
    // With fallRate 10 a frame of 0.1 s may drop the power by 1.0, more than the 0.5 left, so one
    // step lands exactly on 0.
    lamp->current = 0.5f;
    lamp->process(0.1f);
    EXPECT_EQ(lamp->current, 0.0f);
    EXPECT_EQ(lamp->currentController, all.allController);
}

TEST(Lamps, IntensityAndReset)
{
    LampTable t(withLamps({"p = LogicProbe('P')", "p.connect('outFloat', a, 'setIntensity')"}));
    ASSERT_TRUE(t.loaded);
    FRLight* a = t.lamp("a");
    Light1* lamp = a->GetLamp();
    // Equal current and applied stand for a lamp whose power is already on its material. The
    // intensity change then has to reset applied, or the new onValue would wait until the power
    // next moved.
    lamp->current = 1.0f;
    lamp->applied = 1.0f;
    static_cast<zztest::LogicProbe*>(t.host.node("p"))->emitFloat(2.5f);
    EXPECT_EQ(a->intensity, 2.5f);
    EXPECT_EQ(lamp->onValue, 2.5f);
    EXPECT_EQ(lamp->applied, Light1::kForceWrite);
    EXPECT_EQ(lamp->current, 1.0f) << "the power stays";
    a->Reset();
    EXPECT_EQ(lamp->current, 0.0f);
    EXPECT_EQ(lamp->applied, Light1::kForceWrite);
}

TEST(Lamps, MissingNodeKeepsADrivableLamp)
{
    // The capture has to exist before the table, because the message is logged while the logic
    // loads.
    zztest::LogCapture capture(log_wyn);
    LampTable t({"x = Light('X')", "x.geometry = 'nowhere'"});
    ASSERT_TRUE(t.loaded);
    Light1* lamp = t.lamp("x")->GetLamp();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->node, nullptr);
    EXPECT_EQ(capture.countContaining("no node \"nowhere\""), 1);
    SimpleLightController c;
    c.addLight(*lamp);
    c.initialize();
    // Count 0 with hold keeps the lamp lit without the controller being processed.
    c.setFlashing(0, 1, 1, 0, true, 0, true);
    // 100 per second over 0.1 s would give 10; the ramp stops at the target power 1.
    lamp->riseRate = 100.0f;
    lamp->process(0.1f);
    EXPECT_EQ(lamp->current, 1.0f);
}

TEST(LampLists, FlattenInSlotOrderWhateverTheOrderOfInitialisation)
{
    // "outer" reads "inner" before inner's own Initialize has run.
    LampTable t(withLamps({
        "outer = LampListX8('Outer')", "inner = LampListX4('Inner')", "outer.Lamp_00 = a",
        "outer.Lamp_02 = inner", "outer.Lamp_03 = a", "inner.Lamp_00 = b", "inner.Lamp_01 = c", "inner.Lamp_03 = d",
        "none = LampListBase('None')",
    }));
    ASSERT_TRUE(t.loaded);
    // Slot 00 gives A, the empty slot 01 is skipped, slot 02 expands to B, C, D and slot 03 gives
    // A again. Duplicates stay, so a lamp may appear twice in a flattened list.
    EXPECT_EQ(t.lampNames("outer"), (std::vector<std::string>{"A", "B", "C", "D", "A"}));
    EXPECT_EQ(t.lampNames("inner"), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(t.list("none")->GetLampNum(), 0u);
    // The list is an X8, yet slot names far past eight are found on it; the number in the type
    // name does not limit the properties.
    EXPECT_GE(t.list("outer")->FindProperty(FRStr::Ref("Lamp_09"), false), 0);
    EXPECT_GE(t.list("outer")->FindProperty(FRStr::Ref("Lamp_255"), false), 0);
}

TEST(LampLists, AListContainingItselfIsLoggedAndAddsNothingTwice)
{
    zztest::LogCapture capture(log_wyn);
    LampTable t(withLamps({
        "p = LampListX4('P')", "q = LampListX4('Q')", "p.Lamp_00 = a", "p.Lamp_01 = q", "q.Lamp_00 = b", "q.Lamp_01 = p", "q.Lamp_02 = q",
    }));
    ASSERT_TRUE(t.loaded);
    // Flattening p takes A, enters q for B, then meets p and q again while both are still open.
    // Those two references add nothing, which is what ends the recursion.
    EXPECT_EQ(t.lampNames("p"), (std::vector<std::string>{"A", "B"}));
    EXPECT_GE(capture.countContaining("contains itself"), 1);
}

TEST(LampLists, ControllersByPriority)
{
    LampTable t(kLamps);
    LampListBase* a = t.list("a");
    SimpleLightController c7, c7b, c13;
    // Added as 13, 7, 7, the entries must end up in ascending order of priority: 7, 7, 13.
    a->AddController(13, &c13);
    a->AddController(7, &c7);
    a->AddController(7, &c7b);
    EXPECT_EQ(a->controllerEntries[0].priority, 7);
    EXPECT_EQ(a->controllerEntries[2].priority, 13);
    EXPECT_EQ(a->GetController(13), &c13);
    // Two controllers share priority 7, and the test leaves open which of them is returned.
    EXPECT_NE(a->GetController(7), nullptr);
    EXPECT_EQ(a->GetController(1), nullptr);
    // 10 lies between the stored 7 and 13: the lookup wants an exact match and does not fall back
    // to a neighbour.
    EXPECT_EQ(a->GetController(10), nullptr);
}

TEST(LightPrograms, RadialCentreFromTheTableAndAMissingCentre)
{
    zztest::LogCapture capture(log_wyn);
    LampTable t(withLamps({
        "r = RunningLight_radial('R')", "r.center = 'lamp3'", "r.speed = 10.0", "r.count = 1",
        "m = RunningLight_radial('M')", "m.center = 'nowhere'", "m.speed = 10.0",
        "l = RunningLight_linear('Lin')", "l.X = 1.0", "l.speed = 10.0",
        "fl = Flash('Fl')", "fl.idx = 9",
    }));
    ASSERT_TRUE(t.loaded);
    SimpleLightController c;
    for (const char* id : {"a", "b", "c", "d"})
        c.addLight(*t.lamp(id)->GetLamp());
    c.initialize();
    auto* r = static_cast<LampFx*>(t.host.node("r"));
    r->Apply(&c, true);
    // The centre lamp3 is at x = 3 and the speed is 10 units per second, so lamp a at distance 3
    // waits 3 / 10 = 0.3 s and lamp d, at the centre itself, starts at once.
    EXPECT_NEAR(c.data[0].wait, 0.3f, 1e-6f);
    EXPECT_EQ(c.data[3].wait, 0.0f);
    EXPECT_FALSE(r->IsFinished(&c));
    EXPECT_TRUE(r->IsMultiLamp());

    SimpleLightController other;
    other.addLight(*t.lamp("a")->GetLamp());
    other.initialize();
    static_cast<LampFx*>(t.host.node("m"))->Apply(&other, true);
    // The program has to give up before touching the controller; falling back to some default
    // centre would leave lamps held here.
    EXPECT_FALSE(other.hasControlledLights()) << "a missing centre applies nothing";
    EXPECT_EQ(capture.countContaining("no node \"nowhere\""), 1);

    auto* lin = static_cast<LampFx*>(t.host.node("l"));
    lin->Apply(&c, true);
    EXPECT_NEAR(c.data[2].wait, 0.2f, 1e-6f);
    // Lamps b, c and d are still waiting at this point, so this answer says nothing about the
    // timers, unlike that of the radial program above.
    EXPECT_TRUE(lin->IsFinished(&c)) << "linear keeps the base's answer";

    auto* fl = static_cast<LampFx*>(t.host.node("fl"));
    EXPECT_FALSE(fl->IsMultiLamp());
    // Index 9 is outside the four lamps of c. The flash must report itself finished, or whoever
    // waits for it would wait forever.
    fl->Apply(&c, true);
    EXPECT_TRUE(fl->IsFinished(&c));
}
