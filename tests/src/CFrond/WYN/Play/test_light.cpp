// The render side of the lamps: controller selection, the per-lamp timers of
// SimpleLightController (flashes, waits, running lights), their stored
// state, and Light1's ramp into a material parameter with auto-hide.
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CFrond/WYN/ElementHost.h"
#include "base/memoryinputstream.h"
#include "CFrond/WYN/light.h"
#include "render/effectmaterial.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "support/table/tablehost.h"

namespace {

// A material with one float parameter of the name.
std::unique_ptr<Qv::EffectMaterial> fakeMaterial(const char* parameter)
{
    // The wanted parameter sits at index 1 behind an unrelated one, so a lamp that simply took the
    // first parameter would be caught. Tests therefore read index 1.
    auto material = std::make_unique<Qv::EffectMaterial>();
    Qv::EffectMaterial::Parameter p;
    p.m_name = Qv::PureString("unrelated");
    p.m_type = Qv::EffectMaterial::ParameterFloat;
    material->m_parameters.add(p);
    p.m_name = Qv::PureString(parameter);
    material->m_parameters.add(p);
    return material;
}

float parameterValue(const Qv::EffectMaterial& material, int index)
{
    return material.m_parameters[index].floatAt(0);
}

// n plain lamps under one controller.
struct Rig {
    // The controller is given references to the lamps, so they live behind unique_ptr and keep
    // their addresses while the vector grows. initialize comes after the last addLight, once the
    // set of lamps is complete. The controller is declared after the lamps and is thus destroyed
    // before them.
    explicit Rig(int n)
    {
        for (int i = 0; i < n; ++i) {
            lamps.push_back(std::make_unique<Light1>());
            controller.addLight(*lamps.back());
        }
        controller.initialize();
    }
    const SimpleLightController::Data& r(int i) const { return controller.data[i]; }
    std::vector<std::unique_ptr<Light1>> lamps;
    SimpleLightController controller;
};

std::vector<Qv::u8> saved(const Processable& p)
{
    std::vector<Qv::u8> bytes;
    zztest::ByteVectorOutputStream out(bytes);
    p.saveState(out);
    return bytes;
}

// The stream reads straight from the vector, which has to outlive the call.
void load(Processable& p, const std::vector<Qv::u8>& bytes)
{
    Qv::MemoryInputStream in(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    p.loadState(in);
}

} // namespace

TEST(LightSelection, HighestPriorityOnAndHoldingWinsFirstRegisteredAmongEquals)
{
    // All three controllers drive the same lamp and start with the same priority; the order of the
    // addLight calls a, b, c is what settles a tie.
    Light1 lamp;
    SimpleLightController a, b, c;
    for (SimpleLightController* s : {&a, &b, &c}) {
        s->addLight(lamp);
        s->initialize();
    }
    a.setFlashing(0, 1, 1, 0, true, 0, true);  // lit
    b.setFlashing(0, 1, 1, 0, false, 0, true); // dark, same priority
    EXPECT_EQ(lamp.powerFromController(), 1.0f);
    EXPECT_EQ(lamp.currentController, &a);

    // b wins although it is dark: the power comes from the winning controller alone, not from the
    // brightest one.
    b.setPriority(5); // marks the lamp
    EXPECT_EQ(lamp.powerFromController(), 0.0f);
    EXPECT_EQ(lamp.currentController, &b);

    b.setOn(false);
    EXPECT_EQ(lamp.powerFromController(), 1.0f);

    // c holds nothing: a still wins; once a lets go nobody drives the lamp,
    // which keeps its last power.
    a.setFlashing(0, 1, 1, 1, true, 0, false);
    a.process(1.0f); // the phase ends: a goes dark and lets go at once
    EXPECT_FALSE(a.isActive(0));
    EXPECT_EQ(lamp.powerFromController(), 1.0f) << "an undriven lamp keeps its last power";
    EXPECT_EQ(lamp.currentController, nullptr);
    // While b is on it drives the lamp to 0. Switched off again it leaves nobody, and the lamp now
    // keeps 0, where earlier it kept 1: what stays is the last power given, not a fixed default.
    b.setOn(true);
    EXPECT_EQ(lamp.powerFromController(), 0.0f);
    b.setOn(false);
    EXPECT_EQ(lamp.powerFromController(), 0.0f);
}

TEST(LightSelection, OnlyMarkedLampsSelectAgain)
{
    Rig rig(3);
    // The first selection uses up the marks left by the rig's setup; without it the baseline below
    // would be one too low.
    for (auto& l : rig.lamps)
        l->powerFromController();
    const Qv::s64 before = rig.lamps[1]->selections;
    for (int frame = 0; frame < 10; ++frame)
        for (auto& l : rig.lamps)
            l->process(0.016f);
    EXPECT_EQ(rig.lamps[1]->selections, before);
    // The mark goes to lamp 1 alone, so its neighbour under the same controller must not select
    // again.
    rig.controller.setFlashing(1, 0.1f, 0.1f, 0, true, 0, true); // lamp 1 becomes held
    rig.lamps[0]->process(0.016f);
    rig.lamps[1]->process(0.016f);
    EXPECT_EQ(rig.lamps[1]->selections, before + 1);
    EXPECT_EQ(rig.lamps[0]->selections, before);
    rig.controller.setOn(true); // unchanged: no marks
    rig.lamps[1]->process(0.016f);
    EXPECT_EQ(rig.lamps[1]->selections, before + 1);
}

TEST(SimpleLightController, FlashCountsPhasesAndHold)
{
    // Both phases last 0.1 s and the lamp starts lit. The last three fields are the state after
    // the given number of frames. A count is the number of changes still to make: with 2 the lamp
    // goes dark at 0.1 s and lit again at 0.2 s, and is then finished but still active because of
    // hold.
    struct Case {
        int count;
        bool hold;
        float frame;
        int frames;
        bool lit, active, finished;
    } cases[] = {
        // count 1: lit for onTime, then off; released without hold.
        {1, false, 0.05f, 1, true, true, false},
        {1, false, 0.05f, 2, false, false, true},
        {1, true, 0.05f, 2, false, true, true},
        // count 2: on, off after onTime, on after offTime.
        {2, true, 0.1f, 1, false, true, false},
        {2, true, 0.1f, 2, true, true, true},
        // a frame of several phases: 5 changes, one whole cycle (2) made in
        // 0.35 s.
        {5, true, 0.35f, 1, true, true, false},
        // endless: never finished lamp by lamp.
        {-1, false, 0.35f, 1, true, true, false},
    };
    for (const Case& c : cases) {
        Rig rig(1);
        rig.controller.setFlashing(0, 0.1f, 0.1f, c.count, true, 0.0f, c.hold);
        // Without a wait the lamp is held and lit as soon as the program is set, before the first
        // process.
        EXPECT_TRUE(rig.r(0).active);
        EXPECT_TRUE(rig.r(0).lit);
        for (int i = 0; i < c.frames; ++i)
            rig.controller.process(c.frame);
        SCOPED_TRACE(testing::Message() << "count " << c.count << " hold " << c.hold << " frames " << c.frames);
        EXPECT_EQ(rig.r(0).lit, c.lit);
        EXPECT_EQ(rig.r(0).active, c.active);
        EXPECT_EQ(rig.controller.isFinished(0), c.finished);
    }
    Rig rig(1);
    rig.controller.setFlashing(0, 0.1f, 0.1f, 5, true, 0.0f, true);
    // 0.25 s covers changes at 0.1 and 0.2 s, taking the count from 5 to 3 and leaving 0.05 s of
    // the next lit phase.
    rig.controller.process(0.25f);
    EXPECT_EQ(rig.r(0).count, 3);
    EXPECT_NEAR(rig.r(0).time, 0.05f, 1e-6f) << "time keeps the remainder";
    // Beyond one whole cycle the rest of the frame is dropped.
    rig.controller.process(0.3f);
    // The 0.05 s kept plus 0.3 s make 0.35 s. Two changes use 0.2 s and bring the count from 3 to
    // 1; the remaining 0.15 s would be enough for a third change, but it is thrown away and time
    // restarts at 0.
    EXPECT_EQ(rig.r(0).count, 1);
    EXPECT_EQ(rig.r(0).time, 0.0f);
}

TEST(SimpleLightController, WaitReleasesThenStartsWithTheOvershootCounted)
{
    Rig rig(1);
    rig.controller.setFlashing(0, 0.1f, 0.1f, 1, true, 0.25f, false);
    // A waiting lamp is not held, which leaves it free for other controllers until the wait is
    // over.
    EXPECT_FALSE(rig.r(0).active);
    EXPECT_FALSE(rig.r(0).lit);
    rig.controller.process(0.2f);
    EXPECT_FALSE(rig.r(0).active);
    rig.controller.process(0.1f); // starts 0.05 s into the frame
    EXPECT_TRUE(rig.r(0).active);
    EXPECT_TRUE(rig.r(0).lit);
    EXPECT_NEAR(rig.r(0).time, 0.05f, 1e-6f);
    // The 0.05 s already counted plus 0.06 s pass the 0.1 s phase. Had the overshoot been lost,
    // the lamp would still be lit here.
    rig.controller.process(0.06f);
    EXPECT_FALSE(rig.r(0).lit);
    EXPECT_FALSE(rig.r(0).active) << "hold false releases the lamp at the end";
    EXPECT_FALSE(rig.controller.hasControlledLights());
}

TEST(SimpleLightController, CountZeroKeepsTheStartStateUntilTheNextProcess)
{
    for (bool hold : {true, false}) {
        Rig rig(2);
        // The delta of 0 gives both lamps a wait of 0. Lamp 1 is the one checked, since a delay
        // between lamps would show there first.
        rig.controller.setRunningLight_idx(0, 0, 0, false, 0, hold); // the dark floor when hold
        EXPECT_TRUE(rig.r(1).active);
        EXPECT_FALSE(rig.r(1).lit);
        // Count 0 has no change to make, so this call just settles whether the lamp stays held:
        // with hold it does, without hold it is released.
        rig.controller.process(0.016f);
        EXPECT_EQ(rig.r(1).active, hold);
    }
}

TEST(SimpleLightController, EndlessCountWithZeroPhasesChangesOncePerFrame)
{
    Rig rig(1);
    // A phase of length 0 uses up no time, so a loop that ran until the frame was spent would not
    // end. One change a frame keeps it bounded.
    rig.controller.setFlashing(0, 0.0f, 0.0f, -1, true, 0.0f, true);
    rig.controller.process(0.016f);
    EXPECT_FALSE(rig.r(0).lit);
    rig.controller.process(0.016f);
    EXPECT_TRUE(rig.r(0).lit);
    // A finite count too: one change a frame, not all of them at once.
    rig.controller.setFlashing(0, 0.0f, 0.0f, 7, true, 0.0f, true);
    rig.controller.process(0.016f);
    EXPECT_EQ(rig.r(0).count, 6);
    EXPECT_FALSE(rig.r(0).lit);
}

TEST(SimpleLightController, AFrameMakesAtMostOneCycleWhateverThePhasesAndCount)
{
    // Each case starts lit. Phases with some length allow a whole cycle of two changes in a frame;
    // where both phases are zero or NaN, a single change is made.
    struct Case {
        const char* what;
        float onTime;
        float offTime;
        int count;
        int changes; // in one frame of 1/60 s
    };
    // A frame of 1/60 s would hold more than ten billion phases of this length, so working through
    // them one by one would stall the game.
    const float tiny = 1e-12f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"endless, phases of 1e-12 s", tiny, tiny, -1, 2},
        {"2^31-1 changes, no time", 0.0f, 0.0f, INT_MAX, 1},
        {"2^31-1 changes of 1e-12 s", tiny, tiny, INT_MAX, 2},
        {"a lit phase of no time", 0.0f, tiny, -1, 2},
        {"endless, NaN phases", nan, nan, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(1);
        rig.controller.setFlashing(0, c.onTime, c.offTime, c.count, true, 0.0f, true);
        for (int frame = 0; frame < 3; ++frame) {
            const int before = rig.r(0).count;
            rig.controller.process(1.0f / 60.0f);
            // The endless count of -1 has no remaining changes to compare; for those cases only
            // the lit state below is checked.
            if (c.count > 0) {
                EXPECT_EQ(before - rig.r(0).count, c.changes);
            }
            // The lamp starts lit, so it is lit again after an even total of changes. With 1
            // change a frame it reads dark, lit, dark; with 2 it is lit after each frame.
            EXPECT_EQ(rig.r(0).lit, (frame + 1) * c.changes % 2 == 0);
        }
    }
    // The running light of every lamp: the same bound, lamp by lamp.
    Rig rig(8);
    // The last lamp waits about 7e-12 s, so all eight start within the first frame.
    rig.controller.setRunningLight_idx(tiny, tiny, -1, true, tiny, true);
    for (int frame = 0; frame < 3; ++frame)
        rig.controller.process(1.0f / 60.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(rig.r(i).active) << i;
}

TEST(SimpleLightController, FlashIndexOutsideTheLampsAppliesNothing)
{
    Rig rig(2);
    // Valid indices are 0 and 1. The index just past the end and a negative one are both ignored,
    // as is setActive on 7 below.
    rig.controller.setFlashing(2, 0.1f, 0.1f, 3, true, 0.0f, true);
    rig.controller.setFlashing(-1, 0.1f, 0.1f, 3, true, 0.0f, true);
    rig.controller.setActive(7);
    // An index without a lamp counts as finished, so a program aimed at it ends instead of
    // blocking its caller.
    EXPECT_TRUE(rig.controller.isFinished(2));
    EXPECT_FALSE(rig.controller.isActive(2));
    EXPECT_FALSE(rig.controller.hasControlledLights());
}

TEST(SimpleLightController, RunningLights)
{
    // Lamps on the x axis at 3, 1, 2 and 0.
    const float xs[] = {3, 1, 2, 0};
    Rig rig(4);
    Qv::Fp::Transformable nodes[4];
    for (int i = 0; i < 4; ++i) {
        // The radial and linear programs take the lamp positions from these nodes, whereas the idx
        // program goes by lamp index alone. The positions are out of index order so that the two
        // cannot be confused.
        nodes[i].setTranslation(Qv::Tuple3_float(xs[i], 0, 0));
        rig.lamps[i]->node = &nodes[i];
    }
    struct Case {
        const char* what;
        int kind;
        // For kind 0 this is the delay in seconds between neighbouring indices; for the other
        // kinds it is a speed in units per second.
        float speed;
        // The earliest lamp gets a wait of 0. Inward, the lamp at distance 3 leads and the one at
        // 1 waits (3 - 1) / 10 = 0.2 s. Along -x the positions project to -3, -1, -2 and 0, and
        // subtracting the smallest gives 0, 2, 1 and 3 units, hence 0, 0.2, 0.1 and 0.3 s.
        float waits[4];
    } cases[] = {
        {"idx delta 0.1", 0, 0.1f, {0.0f, 0.1f, 0.2f, 0.3f}},
        {"radial outward", 1, 10.0f, {0.3f, 0.1f, 0.2f, 0.0f}},
        {"radial inward", 1, -10.0f, {0.0f, 0.2f, 0.1f, 0.3f}},
        {"linear along -x", 2, 10.0f, {0.0f, 0.2f, 0.1f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.kind) {
        case 0:
            rig.controller.setRunningLight_idx(0.1f, 0.1f, 1, true, c.speed, true);
            break;
        case 1:
            rig.controller.setRunningLight_radial(0.1f, 0.1f, 1, true, Qv::Point3_float(0, 0, 0), c.speed, true);
            break;
        default:
            rig.controller.setRunningLight_linear(0.1f, 0.1f, 1, true, Qv::Vector3_float(-1, 0, 0), c.speed, true);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rig.r(i).wait, c.waits[i], 1e-6f) << i;
            // The exact comparison with 0 is intended: a lamp is held at once just when its
            // expected wait is 0. The rig is reused, so each program must replace the waits and
            // flags of the one before.
            EXPECT_EQ(rig.r(i).active, c.waits[i] == 0.0f) << i;
        }
    }
    // Speed 0: no lamp ever starts, the one at the centre included.
    rig.controller.setRunningLight_radial(0.1f, 0.1f, 1, true, Qv::Point3_float(0, 0, 0), 0.0f, true);
    rig.controller.process(100.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rig.r(i).active) << i;
    // Endless running lights: finished as a whole, not lamp by lamp.
    rig.controller.setRunningLight_idx(0.1f, 0.1f, -1, true, 0.0f, true);
    rig.controller.process(0.5f);
    // isFinished() without an index speaks for the whole program, so a caller can move on while
    // the endless light keeps running; isFinished(i) stays false for a lamp with an endless count.
    EXPECT_TRUE(rig.controller.isFinished());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rig.controller.isFinished(i));
}

TEST(SimpleLightController, SwitchedOffKeepsTimingUntilNoLampIsHeld)
{
    Rig rig(2);
    // Lamp 0 is lit from 0 to 0.1 s and lamp 1 from 0.3 to 0.4 s; without hold each is released
    // when its phase ends.
    rig.controller.setRunningLight_idx(0.1f, 0.1f, 1, true, 0.3f, false);
    rig.controller.setOn(false);
    rig.controller.process(0.2f);
    EXPECT_FALSE(rig.r(0).active) << "lamp 0 ended";
    EXPECT_NEAR(rig.r(1).wait, 0.1f, 1e-6f) << "lamp 1 still waits";
    // Lamp 1 starts 0.1 s into this frame, and by the end of the following one its phase is
    // certainly over, whatever the rounding.
    rig.controller.process(0.2f);
    rig.controller.process(0.2f);
    EXPECT_FALSE(rig.controller.hasControlledLights());
    // One more frame with no lamp held is given before running is expected to be false.
    rig.controller.process(0.2f);
    EXPECT_FALSE(rig.controller.running);
}

TEST(SimpleLightController, StoredState)
{
    Rig rig(2);
    rig.controller.setOn(false);
    // Switched off, the controller stores a single 0 byte and no lamp records.
    EXPECT_EQ(saved(rig.controller), std::vector<Qv::u8>{0});

    rig.controller.setFlashing(0, 0.5f, 0.25f, -3, true, 0.0f, true);
    rig.controller.setFlashing(1, 1.0f, 2.0f, 4, false, 1.5f, false);
    rig.controller.setOn(true);
    const std::vector<Qv::u8> bytes = saved(rig.controller);
    // One byte for on, then 23 per lamp: onTime, offTime, count, time and wait at offsets 0, 4, 8,
    // 12 and 16, four bytes each, then lit, active and hold as one byte each. Changing this layout
    // breaks states already stored.
    ASSERT_EQ(bytes.size(), 1u + 2 * 23);
    EXPECT_EQ(bytes[0], 1);
    // Lamp 0: onTime 0.5 big-endian, count -3 big-endian, lit active hold.
    EXPECT_EQ(std::vector<Qv::u8>(bytes.begin() + 1, bytes.begin() + 5), (std::vector<Qv::u8>{0x3F, 0, 0, 0}));
    EXPECT_EQ(std::vector<Qv::u8>(bytes.begin() + 9, bytes.begin() + 13),
              (std::vector<Qv::u8>{0xFF, 0xFF, 0xFF, 0xFD}));
    EXPECT_EQ(std::vector<Qv::u8>(bytes.begin() + 21, bytes.begin() + 24), (std::vector<Qv::u8>{1, 1, 1}));

    Rig other(2);
    other.controller.setOn(false);
    load(other.controller, bytes);
    EXPECT_TRUE(other.controller.on);
    EXPECT_EQ(saved(other.controller), bytes);
    EXPECT_EQ(other.r(1).wait, 1.5f);
    // The loaded record drives the lamp right away, with no process call in between.
    EXPECT_EQ(other.lamps[0]->powerFromController(), 1.0f);

    // Loading an off record switches off and leaves the records.
    load(other.controller, {0});
    EXPECT_FALSE(other.controller.on);
    EXPECT_EQ(other.r(0).count, -3);

    // What a stored state may hold: phases and a wait that are numbers (an
    // endless wait is one), a time within the phase that is finite.
    EXPECT_TRUE(rig.controller.stateSane(bytes.data()));
    EXPECT_TRUE(rig.controller.stateSane(std::vector<Qv::u8>{0}.data()));
    // Big-endian bit patterns of a quiet NaN and of positive infinity, in the byte order of the
    // stored floats.
    const Qv::u8 nan[4] = {0x7F, 0xC0, 0, 0};
    const Qv::u8 inf[4] = {0x7F, 0x80, 0, 0};
    struct Case {
        const char* what;
        // Offset of the float to overwrite: 1 for the leading byte, 23 more for the second lamp,
        // then the field's place in the record.
        size_t at;
        const Qv::u8* value;
        bool sane;
    } cases[] = {{"on phase no number", 1, nan, false},   {"off phase no number", 1 + 23 + 4, nan, false},
                 {"time infinite", 1 + 12, inf, false},   {"wait no number", 1 + 23 + 16, nan, false},
                 {"endless wait", 1 + 23 + 16, inf, true}, {"endless on phase", 1 + 23, inf, true}};
    for (const Case& c : cases) {
        std::vector<Qv::u8> record = bytes;
        std::copy(c.value, c.value + 4, record.begin() + long(c.at));
        EXPECT_EQ(rig.controller.stateSane(record.data()), c.sane) << c.what;
    }
    // A program given no numbers stores numbers: no time for a phase, an
    // endless wait.
    rig.controller.setFlashing(0, std::nanf(""), std::nanf(""), 2, true, std::nanf(""), true);
    EXPECT_EQ(rig.r(0).onTime, 0.0f);
    EXPECT_EQ(rig.r(0).offTime, 0.0f);
    // Infinity rather than 0 means a wait that is no number keeps the lamp from starting, and the
    // result still passes stateSane.
    EXPECT_TRUE(std::isinf(rig.r(0).wait));
    EXPECT_TRUE(rig.controller.stateSane(saved(rig.controller).data()));
}

TEST(Light1, RampsIntoTheMaterialAndHidesWhenDark)
{
    auto material = fakeMaterial("additiveAmount");
    auto lampMaterial = fakeMaterial("alpha");
    Qv::Fp::Transformable node;
    Rig rig(1);
    Light1& lamp = *rig.lamps[0];
    lamp.setMaterial(*material, *lampMaterial);
    // The name is matched, not the position: index 0 holds the unrelated parameter.
    EXPECT_EQ(lamp.parameterIndex, 1);
    lamp.node = &node;
    lamp.onValue = 1.4f;
    // Rates are in power per second: full rise takes 0.05 s and full fall 0.1 s.
    lamp.riseRate = 1.0f / 0.05f;
    lamp.fallRate = 1.0f / 0.1f;
    lamp.autoHide = true;

    lamp.process(0.016f); // dark: the forced first write hides the node
    EXPECT_FALSE(node.getVisible());
    EXPECT_EQ(parameterValue(*material, 1), 0.0f);

    rig.controller.setFlashing(0, 1, 1, 0, true, 0, true);
    // 0.025 s at 20 per second gives power 0.5, and 0.5 * 1.4 = 0.7 goes into both materials. The
    // node must become visible as soon as the power leaves 0.
    lamp.process(0.025f);
    EXPECT_NEAR(parameterValue(*material, 1), 0.7f, 1e-5f);
    EXPECT_NEAR(parameterValue(*lampMaterial, 1), 0.7f, 1e-5f);
    EXPECT_TRUE(node.getVisible());
    lamp.process(0.025f);
    EXPECT_NEAR(parameterValue(*material, 1), 1.4f, 1e-5f);
    lamp.process(0.0f);
    EXPECT_NEAR(lamp.current, 1.0f, 1e-6f);

    rig.controller.setFlashing(0, 1, 1, 0, false, 0, true);
    // Falling at 10 per second, 0.05 s takes away 0.5. The 0.5 s frame that follows would take 5
    // and must stop at 0, since the node is hidden when the lamp is dark.
    lamp.process(0.05f);
    EXPECT_NEAR(lamp.current, 0.5f, 1e-5f);
    lamp.process(0.5f);
    EXPECT_EQ(lamp.current, 0.0f);
    EXPECT_FALSE(node.getVisible());

    // A changed onValue is written on the next frame when forced.
    lamp.current = 1.0f;
    lamp.setPowerOnMaterial();
    lamp.onValue = 2.0f;
    // The power is 1 before and after, so nothing else would tell the lamp to write; the forced
    // write is what carries the new onValue to the material.
    lamp.applied = Light1::kForceWrite;
    rig.controller.setFlashing(0, 1, 1, 0, true, 0, true);
    lamp.process(0.016f);
    EXPECT_EQ(parameterValue(*material, 1), 2.0f);
}

TEST(Light1, ZeroFramesAndInfiniteRatesStayNumbers)
{
    auto material = fakeMaterial("amount");
    Rig rig(1);
    Light1& lamp = *rig.lamps[0];
    lamp.setMaterial(*material);
    lamp.riseRate = 1.0f / 0.0f;
    lamp.fallRate = 1.0f / 0.0f;
    rig.controller.setFlashing(0, 1, 1, 0, true, 0, true);
    // An infinite rate times a frame of 0 s is NaN in float arithmetic. Once in current it would
    // stay there, so a frame without time has to leave the power alone.
    lamp.process(0.0f);
    EXPECT_EQ(lamp.current, 0.0f);
    lamp.process(0.016f);
    EXPECT_EQ(lamp.current, 1.0f);
    lamp.fallRate = std::numeric_limits<float>::quiet_NaN();
    rig.controller.setFlashing(0, 1, 1, 0, false, 0, true);
    // A NaN rate must take the lamp straight to its target of 0 and must not reach the material.
    lamp.process(0.016f);
    EXPECT_EQ(lamp.current, 0.0f);
    EXPECT_FALSE(std::isnan(parameterValue(*material, 1)));
}

TEST(Light1, StoredStateRewritesTheMaterial)
{
    auto material = fakeMaterial("additiveAmount");
    Light1 lamp;
    lamp.setMaterial(*material);
    lamp.current = 0.75f;
    const std::vector<Qv::u8> bytes = saved(lamp);
    // Just the power is stored, as one big-endian float: 0.75 is 3F 40 00 00. onValue is not part
    // of it, so the loading lamp applies its own.
    EXPECT_EQ(bytes, (std::vector<Qv::u8>{0x3F, 0x40, 0, 0}));
    Light1 other;
    other.setMaterial(*material);
    other.onValue = 2.0f;
    other.currentIndex = 0;
    load(other, bytes);
    EXPECT_EQ(other.current, 0.75f);
    // Loading drops the remembered controller, so the lamp has to select again instead of trusting
    // an index from before the load.
    EXPECT_EQ(other.currentIndex, -1);
    // The load itself writes 0.75 * 2.0 = 1.5 to the material, with no process call needed.
    EXPECT_EQ(parameterValue(*material, 1), 1.5f);
    // A stored power that is no finite number is refused with the state.
    EXPECT_TRUE(lamp.stateSane(bytes.data()));
    // The two records are a quiet NaN and negative infinity.
    for (std::vector<Qv::u8> bad : {std::vector<Qv::u8>{0x7F, 0xC0, 0, 0}, std::vector<Qv::u8>{0xFF, 0x80, 0, 0}})
        EXPECT_FALSE(lamp.stateSane(bad.data()));
}

TEST(Light1, MaterialWithoutALampParameterStaysUnbound)
{
    zztest::LogCapture capture(log_wyn);
    // Neither of this material's two names is accepted as a lamp parameter, so the lamp drops the
    // material instead of binding to a wrong one.
    auto material = fakeMaterial("colour");
    Light1 lamp;
    lamp.setMaterial(*material);
    EXPECT_EQ(lamp.material, nullptr);
    EXPECT_EQ(capture.countContaining("no parameter \"additiveAmount\""), 1);
    lamp.current = 1.0f;
    // Without a bound material the write does nothing, so lamp code may call it without checking
    // first.
    lamp.setPowerOnMaterial();
    EXPECT_EQ(parameterValue(*material, 1), 0.0f);
}
