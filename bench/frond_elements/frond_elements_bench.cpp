// The logic step of one 1/60 s frame of a full table whose game mode has its
// playfield elements on: two flippers, three bumpers, two sling shots, ten
// sensors, two spinners, a diverter, five moving targets, a button on a
// collider with its lamps, an animated spring and two animated toys, every
// kicker, sensor, spinner, diverter, target and the collider with an
// interface of the running mode (the spinners' measuring ones), the first toy
// with a mechanics controller and a manual controller, the second the
// button's. Before each step the kickers', spinners', the diverter's, the
// targets' and the collider's bodies hold two contacts each and the kickers a
// hit, two balls enter or leave every sensor, and the spinners turn in runs of
// a few frames with pauses between, as a physics step would leave them; the
// flippers change power every frame and the spring is drawn and released; a
// resting first toy is sent on to its next state, the button is pressed and
// re-arms itself, and the toys' players advance with their clip ends
// reported. Physics and players have benchmarks of their own. Counts the heap
// allocations per frame (there should be none).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/WYN/AnimatedSpring.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Bumper.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/Diverter.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/MechanicsController.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/Spinner.h"
#include "Physics/bumper.h"
#include "Physics/collider.h"
#include "Physics/sensor.h"
#include "CFrond/WYN/VariTarget.h"
#include "Physics/diverter.h"
#include "Physics/spinner.h"
#include "Physics/target.h"
#include "CFrond/WYN/animation_player.h"
#include "support/logic/logichost.h"
#include "support/table/tablehost.h"
#include "support/table/toyanimation.h"
#include "tests/support/countingnew.h"

namespace {

using Qv::Point3_float;

// Starts from the identity, so the node is moved but neither turned nor scaled.
Qv::Matrix_float at(Point3_float position)
{
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(position);
    return world;
}

// Two contacts of ball 0 with the body, kept in its list.
void listContacts(zztest::TestTableHost& host, Physics::RigidBodyBase* body)
{
    // Lets callers hand over the result of a GetBody() call without testing it first; an element
    // without a body simply gets no contacts.
    if (!body)
        return;
    for (int i = 0; i < 2; ++i) {
        Physics::Contact contact;
        // Stores a pointer into the host, so ball 0 must have been added before this runs and the
        // host must outlive the body's list.
        contact.ball = &host.ball(0);
        contact.body = body;
        contact.approachSpeed = 1.0f;
        body->m_contacts.add(contact);
    }
}

void BM_ElementsLogicStep(benchmark::State& state)
{
    zztest::TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    host.addBall(Point3_float(0.5f, 0.0135f, 0.5f));
    host.addBall(Point3_float(0.6f, 0.0135f, 0.5f));
    // Box corners are relative to the node's origin, which at() then places. The blade reaches
    // 0.08 to one side of it and 0.01 to the other, so a flipper's or the diverter's origin lies
    // near one end.
    const std::vector<MeshTool::Triangle> blade = MeshTool::makeBox({-0.01f, -0.01f, -0.01f}, {0.08f, 0.01f, 0.04f}, 2);
    const std::vector<MeshTool::Triangle> post = MeshTool::makeBox({-0.02f, -0.01f, -0.02f}, {0.02f, 0.04f, 0.02f}, 2);
    std::vector<MeshTool::Triangle> rubber;
    MeshTool::addQuad(rubber, {-0.05f, -0.01f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 2);
    // The script is gathered line by line and loaded in one go further down. A name has to be
    // assigned before a later line uses it, so the owner A, which all the interfaces refer to,
    // comes first.
    std::vector<std::string> lines = {"A = ResourceOwner('A')"};
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        // The node's name must equal the string assigned to .geometry below, here 'flipper1' and
        // 'flipper2'; the other elements with a mesh are tied to their nodes in the same way.
        host.addMeshNode("flipper" + n, blade, at(Point3_float(-0.2f + 0.3f * float(i), 0.0f, 0.4f)));
        lines.push_back("f" + n + " = Arm('Flipper" + n + "')");
        lines.push_back("f" + n + ".geometry = 'flipper" + n + "'");
    }
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        host.addMeshNode("bumper" + n, post, at(Point3_float(-0.2f + 0.1f * float(i), 0.0f, -0.2f)));
        lines.push_back("b" + n + " = Bumper('Bumper" + n + "')");
        lines.push_back("b" + n + ".geometry = 'bumper" + n + "'");
        lines.push_back("b" + n + ".processEnabled = True");
        lines.push_back("bi" + n + " = BumperInterface('BumperMode" + n + "')");
        lines.push_back("bi" + n + ".Owner = A");
        lines.push_back("bi" + n + ".Resource = b" + n);
        // Interfaces with AutoOn get no explicit setOn later. Those of the sensors, the diverter
        // and the targets lack this line and are switched on by a call once A is active.
        lines.push_back("bi" + n + ".AutoOn = True");
    }
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        // A sling shot has two faces, each with a mesh node of its own: face 1 at z 0.25 and face
        // 2 at z 0.30. They return later as GetBody1() and GetBody2().
        for (int face = 1; face <= 2; ++face)
            host.addMeshNode("sling" + n + "_" + std::to_string(face), rubber,
                             at(Point3_float(-0.3f + 0.2f * float(i), 0.0f, 0.2f + 0.05f * float(face))));
        lines.push_back("s" + n + " = SlingShot('Sling" + n + "')");
        lines.push_back("s" + n + ".geometry1 = 'sling" + n + "_1'");
        lines.push_back("s" + n + ".geometry2 = 'sling" + n + "_2'");
        lines.push_back("s" + n + ".processEnabled = True");
        lines.push_back("si" + n + " = SlingShotInterface('SlingMode" + n + "')");
        lines.push_back("si" + n + ".Owner = A");
        lines.push_back("si" + n + ".Resource = s" + n);
        lines.push_back("si" + n + ".AutoOn = True");
    }
    // Shared by the loop that creates the sensors and the one that looks them up by number after
    // loading, so both cover the same nodes.
    constexpr int kSensors = 10;
    for (int i = 1; i <= kSensors; ++i) {
        const std::string n = std::to_string(i);
        host.addSphereNode("sensor" + n, Point3_float(-0.5f + 0.1f * float(i), 0.0135f, 0.0f), 0.03f);
        lines.push_back("n" + n + " = PolySensor('Sensor" + n + "')");
        lines.push_back("n" + n + ".Geometry = 'sensor" + n + "'");
        lines.push_back("ni" + n + " = SensorInterface('SensorMode" + n + "')");
        lines.push_back("ni" + n + ".Owner = A");
        // This interface takes its element through the property sensor, where the others here use
        // Resource.
        lines.push_back("ni" + n + ".sensor = n" + n);
    }
    std::vector<MeshTool::Triangle> flap;
    MeshTool::addQuad(flap, {-0.02f, -0.025f, 0.0f}, {0.04f, 0.0f, 0.0f}, {0.0f, 0.025f, 0.0f}, 2);
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        host.addMeshNode("spinner" + n, flap, at(Point3_float(-0.3f + 0.2f * float(i), 0.03f, -0.35f)));
        lines.push_back("r" + n + " = Spinner2('Spinner" + n + "')");
        lines.push_back("r" + n + ".geometry = 'spinner" + n + "'");
        lines.push_back("r" + n + ".SpringAngle_0 = 0.0");
        lines.push_back("r" + n + ".SpringStrength_0 = 10.0");
        lines.push_back("ri" + n + " = SpinnerInterfaceNG2('SpinnerMode" + n + "')");
        lines.push_back("ri" + n + ".Owner = A");
        lines.push_back("ri" + n + ".Resource = r" + n);
        lines.push_back("ri" + n + ".autoAngleReport = True");
        lines.push_back("ri" + n + ".AutoOn = True");
    }
    host.addMeshNode("diverter", blade, at(Point3_float(0.0f, 0.0f, -0.4f)));
    lines.push_back("d = Diverter('Diverter')");
    lines.push_back("d.geometry = 'diverter'");
    lines.push_back("di = DiverterInterface('DiverterMode')");
    lines.push_back("di.Owner = A");
    lines.push_back("di.Resource = d");
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        host.addMeshNode("target" + n, post, at(Point3_float(-0.3f + 0.1f * float(i), 0.0f, -0.5f)));
        lines.push_back("t" + n + " = VariTarget('Target" + n + "')");
        lines.push_back("t" + n + ".geometry = 'target" + n + "'");
        lines.push_back("ti" + n + " = VariTargetInterface('TargetMode" + n + "')");
        lines.push_back("ti" + n + ".Owner = A");
        lines.push_back("ti" + n + ".Resource = t" + n);
    }
    // Toys of four and two states, clips of 4 frames at 30 a second: the
    // first ends a clip about every ninth frame of the logic.
    const std::vector<zztest::ToyClip> clips = {{"s0", 4.0f}, {"s1", 4.0f}, {"s2", 4.0f}, {"s3", 4.0f}};
    // The state count picks the type, MechanicsX4 for the first toy and MechanicsX2 for the
    // second. Both animations carry all four clips, but the second toy is given only s0 and s1.
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        const int states = i == 1 ? 4 : 2;
        host.addNode("toy" + n, Point3_float(0.1f * float(i), 0.0f, -0.4f));
        host.addAnimation("toy" + n, zztest::toyAnimation("toy" + n, clips));
        lines.push_back("m" + n + " = MechanicsX" + std::to_string(states) + "('Toy" + n + "')");
        lines.push_back("m" + n + ".Animation = 'toy" + n + "'");
        for (int c = 0; c < states; ++c)
            lines.push_back("m" + n + ".clip" + std::to_string(c) + " = 's" + std::to_string(c) + "'");
    }
    lines.push_back("c1 = MechanicsControllerX4('ToyMode1')");
    lines.push_back("c1.Owner = A");
    lines.push_back("c1.Resource = m1");
    // The manual controller shares m1 with the controller c1. The step below drives the toy
    // through c1 alone.
    lines.push_back("mc1 = ManualAnimationController4('ToyHand1')");
    lines.push_back("mc1.Owner = A");
    lines.push_back("mc1.Resource = m1");
    // The button: a post, the second toy, two lamps.
    host.addMeshNode("post", post, at(Point3_float(0.3f, 0.0f, -0.2f)));
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        host.addNode("lamp" + n, Point3_float(0.4f, 0.0f, 0.1f * float(i)));
        lines.push_back("l" + n + " = Light('Lamp" + n + "')");
        lines.push_back("l" + n + ".geometry = 'lamp" + n + "'");
    }
    // These lines refer to A, m2, l0 and l1, so they have to follow the loops that define them.
    // The button ties together the collider k, the second toy and the lamp list.
    for (const char* line :
         {"on = Flash('On')", "on.count = 0", "dark = Flash('Dark')", "dark.count = 0", "dark.isOnAtBegin = False",
          "blink = Flash('Blink')", "blink.count = -1", "lamps = LampListX2('ButtonLamps')", "lamps.Lamp_00 = l0",
          "lamps.Lamp_01 = l1", "g = GlobalLampOnOffHandler('Lamps')", "g.OnFx = on", "g.OffFx = dark",
          "g.BlinkFx = blink", "k = Collider('Post')", "k.geometry = 'post'", "ki = ColliderInterface('PostMode')",
          "ki.Owner = A", "ki.Resource = k", "ki.AutoOn = True", "btn = Button('Button')", "btn.Owner = A",
          "btn.Collider = k", "btn.Mechanics = m2", "btn.Lamps = lamps", "btn.AutoOut = True", "btn.AutoOn = True"})
        lines.push_back(line);
    // The spring, posed by the first toy's animation.
    host.addMeshNode("spring", post, at(Point3_float(0.4f, 0.0f, 0.4f)));
    // The spring has an animation of its own with the single clip "pull"; the script wraps it as
    // sa and hands that to the spring as its mecha.
    host.addAnimation("stroke", zztest::toyAnimation("spring", {{"pull", 6.0f}}));
    for (const char* line : {"sa = Animation('Stroke')", "sa.Animation = 'stroke'", "sp = AnimatedSpring('Plunger')",
                             "sp.geometry = 'spring'", "sp.mecha = sa"})
        lines.push_back(line);
    // Everything below looks nodes up by their script names and uses them at once, so a failed
    // load has to end the benchmark here.
    if (!host.loadLogic(lines)) {
        state.SkipWithError("the logic does not load");
        return;
    }
    // The owner is activated before any setOn call, so the interfaces are switched on while their
    // mode is running.
    zztest::call(host, "A", "activate");
    std::vector<Physics::Sensor*> sensors;
    for (int i = 1; i <= kSensors; ++i) {
        const std::string n = std::to_string(i);
        zztest::call(host, "ni" + n, "setOn");
        auto* sensor = static_cast<FRSensor*>(host.node("n" + n));
        sensors.push_back(static_cast<Physics::Sensor*>(sensor->GetPhysicsSensor()));
    }
    zztest::call(host, "di", "setOn");
    listContacts(host, static_cast<FRDiverter*>(host.node("d"))->GetBody());
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        zztest::call(host, "ti" + n, "setOn");
        listContacts(host, static_cast<FRVariTarget*>(host.node("t" + n))->GetBody());
    }
    // Gathers bumpers and sling faces under their common base: 3 bumpers and 2 faces for each of 2
    // sling shots make 7 bodies.
    std::vector<Physics::Effector*> kickers;
    for (int i = 1; i <= 3; ++i)
        kickers.push_back(static_cast<FRBumper*>(host.node("b" + std::to_string(i)))->GetBody());
    for (int i = 1; i <= 2; ++i) {
        auto* sling = static_cast<SlingShot*>(host.node("s" + std::to_string(i)));
        kickers.push_back(sling->GetBody1());
        kickers.push_back(sling->GetBody2());
    }
    // The contacts are put in once, during setup; the step itself adds none, so the lists are
    // meant to last for the whole run.
    for (Physics::Effector* body : kickers)
        listContacts(host, body);
    std::vector<Spinner*> spinners;
    for (int i = 1; i <= 2; ++i) {
        Spinner* body = static_cast<FRSpinner*>(host.node("r" + std::to_string(i)))->GetBody();
        listContacts(host, body);
        spinners.push_back(body);
    }
    listContacts(host, static_cast<FRCollider*>(host.node("k"))->GetBody());
    FRArm* flippers[2] = {static_cast<FRArm*>(host.node("f1")), static_cast<FRArm*>(host.node("f2"))};
    MechanicsBase* toys[2] = {MechanicsBase::Of(host.node("m1")), MechanicsBase::Of(host.node("m2"))};
    MechanicsController* controller = static_cast<MechanicsController*>(host.node("c1"));
    FRAnimatedSpring* spring = static_cast<FRAnimatedSpring*>(host.node("sp"));
    std::vector<AnimationPlayer*> stopped;
    // At most both players can stop in one frame, so with room for two the push_back in the step
    // does not allocate and cannot blur the count.
    stopped.reserve(2);
    // Room for over a million entries keeps the growth of this list out of the allocation count;
    // the timed loop empties it before it is full.
    host.vibrations.reserve(1 << 20);

    long long frame = 0;
    long long clipEnds = 0;
    long long presses = 0;
    // One frame in three stages: the inputs that physics and the players would have left, the
    // logic frame, then the report of the clips that ended. The frame number alone decides the
    // pattern of hits, sensor masks, turns and flipper power.
    auto step = [&] {
        ++frame;
        for (Physics::Effector* body : kickers) {
            // The hit flag is reached through the concrete type, hence the casts. For a null body
            // both casts give null and it is skipped.
            if (auto* bumper = dynamic_cast<Bumper*>(body))
                bumper->m_hit = true;
            else if (auto* face = dynamic_cast<HalfSlingShot*>(body))
                face->m_hit = true;
        }
        // Bits 0 and 1 stand for the two balls: 0x3 on odd frames puts both inside, 0x0 on even
        // ones takes both out, so from one frame to the next both cross the border.
        const Qv::u32 in = frame % 2 ? 0x3u : 0x0u;
        for (Physics::Sensor* sensor : sensors) {
            // The old mask must be saved before the new one is written; the other way round the
            // two would be equal and no ball would seem to enter or leave.
            sensor->m_previousMask = sensor->m_currentMask;
            sensor->m_currentMask = in;
        }
        // Six frames turning 0.07 of a turn each, then two standing.
        if (frame % 8 < 6)
            for (Spinner* spinner : spinners)
                spinner->m_matrix.rotateX(0.07f * 6.2831855f);
        // Power is on in odd frames and off in even ones, so each flipper gets a change in every
        // step and not a repeated command.
        for (FRArm* flipper : flippers) {
            if (frame % 2)
                flipper->OnPowerOn();
            else
                flipper->OnPowerOff();
        }
        // At frame 30 the target is 1.0, at frame 60 it is 0.0, at frame 90 again 1.0: one draw
        // and one release per second of logic time.
        if (frame % 30 == 0)
            spring->OnsetTargetPosition(frame % 60 ? 1.0f : 0.0f);
        // Clearing keeps the reserved capacity, so the list can be refilled without allocating.
        stopped.clear();
        for (int i = 0; i < 2; ++i) {
            // Only the first toy is sent on from here, and only while it is not changing: from
            // state 3 the next is (3 + 1) % 4 = 0. The second toy is left to the button.
            AnimationPlayer* player = toys[i]->GetPlayer();
            if (i == 0 && !toys[i]->Changeing())
                controller->OnenterState(Qv::s64((toys[i]->GetState() + 1) % 4));
            // Read after the controller's call and just before the player advances, so a clip
            // started by that call counts as playing. Only the change from playing to stopped is
            // noted; a player that stays stopped is not reported again.
            const bool wasPlaying = player->playing;
            player->process(1.0f / 60.0f);
            if (wasPlaying && !player->playing) {
                stopped.push_back(player);
                ++clipEnds;
            }
        }
        // Remembered before the logic runs, because both the logic frame and the clip-end report
        // can move the toy; a press is counted when it goes from 0 to 1 across the two.
        const Qv::s32 buttonToy = toys[1]->GetState();
        zztest::runLogicFrame(host, 1.0f / 60.0f);
        // Comes after the logic frame, so the toys learn of a clip's end once that frame's logic
        // is done. The call is made even when nothing stopped, with a count of 0.
        host.NotifyAnimationEnds(stopped.data(), static_cast<int>(stopped.size()));
        if (buttonToy == 0 && toys[1]->GetState() == 1)
            ++presses;
    };
    // One untimed step first, so that whatever is allocated only on the first frame stays out of
    // the count. It does raise clipEnds and presses.
    step();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        step();
        // Empties the list when fewer than 16 free places are left. The capacity stays, so a step
        // that adds up to 16 entries finds room without allocating.
        if (host.vibrations.size() + 16 > host.vibrations.capacity())
            host.vibrations.clear();
    }
    // Switched off before the counters are filled in, because adding them allocates and the total
    // is read only in the last of them.
    zztest::countAllocations = false;
    // Divides by one frame more than the loop ran, since the step before it is included: 900 timed
    // iterations mean 901 frames.
    state.counters["toy_clip_ends_per_frame"] =
        static_cast<double>(clipEnds) / static_cast<double>(state.iterations() + 1);
    state.counters["button_presses_per_frame"] =
        static_cast<double>(presses) / static_cast<double>(state.iterations() + 1);
    // Here the plain iteration count is right, as the starting value was read after the untimed
    // step.
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ElementsLogicStep);

} // namespace
