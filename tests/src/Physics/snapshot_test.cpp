// The physics snapshot: record sizes, byte layout, restore-and-resimulate,
// and refusal of damaged records.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "Physics/ballspline.h"
#include "Physics/bumper.h"
#include "Physics/collidable.h"
#include "Physics/diverter.h"
#include "Physics/flipper.h"
#include "Physics/sensor.h"
#include "Physics/spinner.h"
#include "Physics/spring.h"
#include "Physics/target.h"
#include "base/memoryinputstream.h"
#include "elementtest.h"
#include "physicstest.h"
#include "springtest.h"

namespace {

using ElementTest::ByteOutputStream;
using ElementTest::Placed;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// Saves a physics scene to bytes, loads it back and checks that the bytes, the positions and the
// later simulation agree. The small helpers read and patch single fields at fixed offsets, so the
// tests also pin down the layout: first the balls in the order they were added, then the bodies,
// then 36 bytes for the scene itself. SnapshotRig builds a table with many kinds of element for
// the tests that need more than balls. The last test damages one field at a time, or cuts the
// record short, and expects a refusal that leaves the scene as it was.
std::vector<std::uint8_t> saveScene(Scene &scene)
{
    ByteOutputStream out;
    scene.saveState(out);
    return out.bytes;
}

// The length is passed apart from the bytes, so that a test can offer only the first part of a
// record.
bool loadScene(Scene &scene, const std::vector<std::uint8_t> &bytes, size_t length)
{
    Qv::MemoryInputStream in(bytes.data(), static_cast<Qv::s32>(length));
    return scene.loadState(in);
}

// Saves one body alone, outside the whole scene's record. The scene is still needed, as contacts
// are written as indexes of balls, bodies and materials.
template<class T>
size_t recordSize(const Scene &scene, const T &body)
{
    ByteOutputStream out;
    body.saveState(scene, out);
    return out.bytes.size();
}

// Overwrites four bytes, lowest first: -5 is 0xFFFFFFFB and becomes FB FF FF FF. The caller must
// leave room for four bytes from at on.
void putS32(std::vector<std::uint8_t> &bytes, size_t at, Qv::s32 value)
{
    const Qv::u32 v = static_cast<Qv::u32>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Puts the value together from its lowest byte up, whatever the byte order of the machine: 00 00
// 80 3F gives 0x3F800000, which is 1.0. Each byte is widened to unsigned before the shift, so the
// top one cannot run into a sign bit.
float getFloat(const std::vector<std::uint8_t> &bytes, size_t at)
{
    Qv::u32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= Qv::u32(bytes[at + i]) << (8 * i);
    return std::bit_cast<float>(v);
}

Qv::Matrix_float snapshotFrameAt(Point3_float t)
{
    return ElementTest::frame({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, t);
}

std::unique_ptr<Physics::Mesh> snapshotBox(MeshTool::Vec3 lo, MeshTool::Vec3 hi)
{
    return ElementTest::makeBodyMesh(ElementTest::boxTriangles(lo, hi));
}

// A table with two balls and one body of every kind, a sphere sensor and a
// magnet, set up in the elements' orders.
struct SnapshotRig
{
    SnapshotRig()
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          post(0.015f, 2),
          flipper(snapshotBox({-0.01f, -0.01f, -0.01f}, {0.08f, 0.01f, 0.04f}),
                  ElementTest::frame({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {-0.04f, 0.0f, 0.2f})),
          spinner(snapshotBox({-0.02f, -0.025f, -0.001f}, {0.02f, 0.0f, 0.001f}), snapshotFrameAt({0.12f, 0.03f, 0.05f})),
          diverter(snapshotBox({-0.02f, -0.025f, -0.001f}, {0.02f, 0.0f, 0.001f}), snapshotFrameAt({-0.12f, 0.03f, 0.05f})),
          target(snapshotBox({-0.003f, 0.0f, -0.02f}, {0.003f, 0.03f, 0.02f}),
                 ElementTest::frame({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.28f})),
          bumper(snapshotBox({-0.02f, 0.0f, -0.02f}, {0.02f, 0.03f, 0.02f}), snapshotFrameAt({0.05f, 0.0f, 0.12f})),
          sling(snapshotBox({-0.03f, 0.0f, -0.003f}, {0.03f, 0.03f, 0.003f}), snapshotFrameAt({-0.08f, 0.0f, 0.15f})),
          spring(snapshotBox({-0.01f, 0.0f, -0.01f}, {0.01f, 0.02f, 0.01f}), snapshotFrameAt({0.2f, 0.0f, 0.2f})),
          sensorShape(0.03f, 1)
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);

        postNode.m_matrix.setTranslation(Point3_float(0.1f, 0.015f, 0.18f));
        // The post's node and body are separate members, so its world matrix has to be up to date
        // before it is copied into the body.
        postNode.transformChanged();
        postBody.m_matrix.set(postNode.getWorldMatrix());
        postBody.setCollidable(post);
        postBody.m_transformable = &postNode;
        postBody.m_registrationSpeed = 0.0f;
        scene.add(postBody);

        // This element and those below follow one order: add to the scene, set the parameters,
        // call initialize, and only then set what is in motion, such as power, spin or speed.
        Arm &a = flipper.body;
        scene.add(a);
        a.m_maximumAngle = 0.5f;
        a.m_upAcceleration = 2000.0f;
        a.m_downAcceleration = 300.0f;
        a.m_maximumVelocity = 40.0f;
        a.m_inverseMomentOfInertia = 5000.0f;
        // Comes after the inverse moment of inertia has been set, since it takes no argument and
        // has to work from the body's own values.
        a.setInertiaTensorInverse();
        a.m_registrationSpeed = 0.0f;
        a.initialize();
        a.setPower(1.0f);

        Spinner &s = spinner.body;
        scene.add(s);
        s.m_mass = 0.005f;
        s.m_inverseMomentOfInertia = 1.0e5f;
        s.m_centreOfMass = 0.01f;
        s.m_friction[0] = 0.1f;
        s.m_registrationSpeed = 0.0f;
        s.initialize();
        // A spin about the spinner's own x axis, so it is already turning when the first frame
        // starts.
        s.m_angularVelocity = s.m_matrix.getAxis(0) * 20.0f;

        Diverter &d = diverter.body;
        scene.add(d);
        d.m_mass = 0.005f;
        d.m_inverseMomentOfInertia = 1.0e5f;
        d.m_centreOfMass = 0.01f;
        d.m_friction[1] = 0.5f;
        d.m_registrationSpeed = 0.0f;
        d.initialize();
        d.m_angularVelocity = d.m_matrix.getAxis(0) * 10.0f;
        d.m_side1Blocked = true;

        VariTarget &t = target.body;
        scene.add(t);
        t.m_strength = 200.0f;
        t.m_inverseMass = 20.0f;
        t.m_maximumDistance = 0.01f;
        t.m_registrationSpeed = 0.0f;
        t.m_lockTime = 0.1f;
        t.initialize();
        t.m_speed = 0.3f;

        Bumper &b = bumper.body;
        scene.add(b);
        b.m_kickSpeed = b.m_registrationSpeed = 0.1f;
        b.m_strength = 1.0f;
        b.initialize();

        HalfSlingShot &h = sling.body;
        scene.add(h);
        h.m_kickThreshold = h.m_registrationSpeed = 0.01f;
        h.m_baseStrength = 0.5f;
        h.m_strength = 10.0f;
        h.initialize();

        AnimatedSpring &p = spring.body;
        scene.add(p);
        p.m_springNode = &spring.node;
        animation.node = &spring.node;
        // Taken from the node where it was placed, before the spring has moved it. The animation
        // and the spring share this node.
        animation.start = spring.node.getMatrix().getTranslation();
        animation.stroke = Vector3_float(0.0f, 0.0f, 0.03f);
        p.setAnimationPlayer(animation);
        p.m_strength = 1.0f;
        p.m_acceleration = 4.0f;
        p.initialize();
        p.setTargetPosition(1.0f);

        sensorNode.m_matrix.setTranslation(Point3_float(0.0f, 0.0135f, 0.0f));
        // The sensor's centre is as high as a ball resting on the floor. Ball 0 starts about 0.054
        // away, more than the 0.03 + 0.0135 at which they touch, so it begins outside and rolls
        // in.
        sensorNode.transformChanged();
        sensor.place(sensorShape, sensorNode);
        scene.add(sensor);

        // A roll-over wire across the first ball's way.
        wireNode.m_matrix.setTranslation(Point3_float(0.0f, 0.0f, 0.02f));
        wireNode.transformChanged();
        wire.setTransformable(wireNode);
        wire.m_points[0] = Point3_float(-0.05f, 0.0f, 0.0f);
        wire.m_points[1] = Point3_float(0.0f, 0.01f, 0.0f);
        wire.m_points[2] = Point3_float(0.05f, 0.0f, 0.0f);
        scene.add(wire);

        magnetNode.m_matrix.setTranslation(Point3_float(0.0f, 0.0f, -0.2f));
        magnetNode.transformChanged();
        magnet.m_transformable = &magnetNode;
        magnet.m_strength = 1e-5f;
        // Bit 0 stands for the first ball added, so ball 1 is not pulled.
        magnet.m_ballMask = 0x1;
        scene.add(magnet);

        for (Physics::Ball *ball : {&ball0, &ball1}) {
            ball->m_linearDamping[0] = 0.01f;
            ball->m_angularDamping[0] = 0.1f;
        }
        PhysicsTest::setUpBall(ball0, {-0.02f, 0.0135f, -0.05f}, {0.2f, 0.0f, 0.3f});
        PhysicsTest::setUpBall(ball1, {0.06f, 0.0135f, -0.1f}, {-0.1f, 0.0f, 0.5f});
        // The order of adding gives the balls their indexes in the record, which the tests rely
        // on: ball0 is 0 and ball1 is 1.
        scene.add(ball0);
        scene.add(ball1);
        scene.postInitialize();
    }

    // Uses the same frame time on each call, so that two runs of equal length can be compared bit
    // for bit.
    void run(int frames)
    {
        for (int k = 0; k < frames; ++k)
            scene.stepFrame(1.0f / 60.0f);
    }

    // Declared first, so it is built before the bodies that are added to it and destroyed after
    // them.
    Scene scene;
    PhysicsTest::StaticMesh floor;
    Physics::Sphere post;
    Qv::Fp::Transformable postNode;
    Physics::RigidBody postBody;
    Placed<Arm> flipper;
    Placed<Spinner> spinner;
    Placed<Diverter> diverter;
    Placed<VariTarget> target;
    Placed<Bumper> bumper;
    Placed<HalfSlingShot> sling;
    Placed<AnimatedSpring> spring;
    SpringTest::StrokeAnimation animation;
    Physics::Sphere sensorShape;
    Qv::Fp::Transformable sensorNode;
    Physics::Sensor sensor;
    Qv::Fp::Transformable wireNode;
    Physics::WireSensor wire;
    Qv::Fp::Transformable magnetNode;
    Physics::PointMagnet magnet;
    Physics::Ball ball0;
    Physics::Ball ball1;
};

TEST(PhysicsSnapshot, TwoBallsWriteTheirRecordsAndReloadByteForByte)
{
    Scene scene;
    PhysicsTest::setUpScene(scene);
    Physics::Ball a, b;
    PhysicsTest::setUpBall(a, {0.01f, 0.02f, 0.03f}, {0.1f, 0.0f, -0.2f});
    PhysicsTest::setUpBall(b, {-0.05f, 0.0135f, 0.1f});
    a.m_angularVelocity = Vector3_float(1.0f, 2.0f, 3.0f);
    a.m_linearDamping[1] = 0.25f;
    b.m_active = 0;
    scene.add(a);
    scene.add(b);
    Physics::BallSpline rails[3];
    for (Physics::BallSpline &rail : rails)
        scene.add(rail);
    // The rails have no points; only the index counts here. The third one is written as 2, and a
    // ball without a rail as 255.
    a.setSpline(&rails[2]);

    const std::vector<std::uint8_t> bytes = saveScene(scene);
    // A ball without contacts takes 110 bytes, so ball b starts at 110, its rail index lies at 110
    // + 69 = 179, and the scene's part starts at 220 with gravity. Its y is the second float, at
    // 224.
    ASSERT_EQ(bytes.size(), 2u * 110u + 36u);
    EXPECT_EQ(getFloat(bytes, 0), 0.01f);
    EXPECT_EQ(bytes[68], 1);   // active
    EXPECT_EQ(bytes[69], 2);   // the third rail
    EXPECT_EQ(bytes[179], 255); // no rail
    EXPECT_EQ(getFloat(bytes, 220 + 4), -9.74694f);

    // Another state, then the record again: every field comes back.
    std::vector<std::uint8_t> patched = bytes;
    const float secondInverseMass = 20.0f;
    // The inverse mass is in the record twice, at 52 and at 74. Only the second copy changes, so
    // the load below shows which one wins.
    std::memcpy(&patched[74], &secondInverseMass, 4);
    // These fields are changed so that the load has to write them back; without that, a load that
    // did nothing would pass as well.
    a.m_position = Point3_float(1.0f, 1.0f, 1.0f);
    a.setSpline(nullptr);
    b.m_active = 1;
    scene.setGravity(Vector3_float(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(loadScene(scene, bytes, bytes.size()));
    EXPECT_EQ(saveScene(scene), bytes);
    EXPECT_EQ(a.m_spline, &rails[2]);
    EXPECT_EQ(b.m_active, 0);

    // The second of the two inverse masses is the one kept.
    ASSERT_TRUE(loadScene(scene, patched, patched.size()));
    EXPECT_EQ(a.m_inverseMass, 20.0f);
}

TEST(PhysicsSnapshot, RecordSizesPerBodyKind)
{
    SnapshotRig rig;
    Scene &scene = rig.scene;
    scene.makeClean();
    EXPECT_EQ(recordSize(scene, rig.floor.body), 81u);
    EXPECT_EQ(recordSize(scene, rig.postBody), 85u);
    EXPECT_EQ(recordSize(scene, rig.flipper.body), 81u + 16u);
    EXPECT_EQ(recordSize(scene, rig.spinner.body), 81u + 12u);
    EXPECT_EQ(recordSize(scene, rig.diverter.body), 81u + 2u);
    EXPECT_EQ(recordSize(scene, rig.target.body), 81u + 32u);
    EXPECT_EQ(recordSize(scene, rig.bumper.body), 81u + 1u);
    EXPECT_EQ(recordSize(scene, rig.sling.body), 81u + 1u);
    EXPECT_EQ(recordSize(scene, rig.spring.body), 24u);

    // A recorded contact adds its 56 bytes.
    Physics::Contact c;
    // The contact is put in by hand, so its ball, body and material are known without running the
    // scene.
    c.ball = &rig.ball1;
    c.body = &rig.bumper.body;
    c.material = &scene.m_materials[3];
    rig.bumper.body.m_contacts.add(c);
    ByteOutputStream out;
    rig.bumper.body.saveState(scene, out);
    // The contact goes between the common 81 bytes and the bumper's own last byte. Its count is
    // the last of the common fields, at 77 to 80, so the contact itself starts at 81.
    ASSERT_EQ(out.bytes.size(), 81u + 56u + 1u);
    // Indexes start at 0, so the 2 + 1 + 4 bodies ahead of the bumper give it 7.
    const Qv::s32 bodyIndex = 7; // static 2, processable 1, responsive 4, then the bumper
    EXPECT_EQ(out.bytes[77], 1);          // contact count
    EXPECT_EQ(out.bytes[81], 1);          // ball 1
    EXPECT_EQ(out.bytes[85], bodyIndex); // in the all-bodies order
    EXPECT_EQ(out.bytes[81 + 52], 3);    // material

    // The spring's record is big-endian.
    ByteOutputStream springOut;
    rig.spring.body.saveState(scene, springOut);
    const float strength = 1.0f;
    Qv::u32 bits = std::bit_cast<Qv::u32>(strength);
    // 1.0 is 0x3F800000, so the first byte must be 3F and the fourth 00, the reverse of the other
    // records.
    EXPECT_EQ(springOut.bytes[0], static_cast<std::uint8_t>(bits >> 24));
    EXPECT_EQ(springOut.bytes[3], static_cast<std::uint8_t>(bits));
}

TEST(PhysicsSnapshot, RestoredSceneSimulatesTheSameAgain)
{
    SnapshotRig rig;
    rig.run(10);
    // Sends the spring back before the save, so that the frames run twice below include its
    // return.
    rig.spring.body.setTargetPosition(0.0f);
    const std::vector<std::uint8_t> saved = saveScene(rig.scene);

    rig.run(30);
    const Point3_float first0 = rig.ball0.m_position, first1 = rig.ball1.m_position;
    const std::vector<std::uint8_t> after = saveScene(rig.scene);
    // If nothing had changed in these 30 frames, the comparisons below would prove nothing.
    ASSERT_NE(after, saved);

    ASSERT_TRUE(loadScene(rig.scene, saved, saved.size()));
    // Checks the load by itself first, so that a field lost in loading is told apart from a
    // simulation that drifts.
    EXPECT_EQ(saveScene(rig.scene), saved);
    rig.run(30);
    // Compares the bits and not the values: the second run has to match without any tolerance.
    EXPECT_EQ(std::memcmp(&rig.ball0.m_position, &first0, sizeof first0), 0);
    EXPECT_EQ(std::memcmp(&rig.ball1.m_position, &first1, sizeof first1), 0);
    EXPECT_EQ(saveScene(rig.scene), after);
}

TEST(PhysicsSnapshot, LoadingShowsTheSavedPlaces)
{
    SnapshotRig rig;
    rig.run(5);
    const std::vector<std::uint8_t> saved = saveScene(rig.scene);
    // A copy and not a reference, because the frames run next go on turning the diverter.
    const Qv::Matrix3x4c_float diverterMatrix = rig.diverter.body.m_matrix;
    rig.run(20);
    ASSERT_TRUE(loadScene(rig.scene, saved, saved.size()));
    // The bodies' nodes and the spring's animation show the restored state
    // at once.
    const Qv::Matrix_float &diverterNode = rig.diverter.node.getWorldMatrix();
    // No frame has run since the load, so the node can only show this matrix if the load itself
    // passed it on.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(diverterNode.getAxisY()[k], diverterMatrix.getAxis(1)[k]);
    // The animation notes the time it was last posed at. If the load restored the spring but did
    // not pose it, this would still be the time from the later frames.
    EXPECT_EQ(rig.animation.lastPoseTime, rig.spring.body.getAnimationTime());
}

// Each case damages one field of a record that holds a ball contact and a
// body contact.
TEST(PhysicsSnapshot, DamagedRecordsAreRefusedAndChangeNothing)
{
    SnapshotRig rig;
    Physics::BallContact bc;
    bc.other = &rig.ball1;
    bc.normal = Vector3_float(1.0f, 0.0f, 0.0f);
    // Both contacts are added by hand and no frame runs before the save, so the offsets in the
    // cases below hold.
    rig.ball0.m_ballContacts.add(bc);
    Physics::Contact c;
    c.ball = &rig.ball0;
    c.body = &rig.floor.body;
    c.material = &rig.scene.m_materials[2];
    rig.floor.body.m_contacts.add(c);
    const std::vector<std::uint8_t> good = saveScene(rig.scene);
    // Shows that the undamaged record is accepted, so each refusal below comes from the damage.
    ASSERT_TRUE(loadScene(rig.scene, good, good.size()));

    // A different state to restore over: a refusal must keep it.
    rig.run(3);
    // What the scene must still give after each refusal. It differs from the good record, so a
    // load that wrote some fields before refusing would show.
    const std::vector<std::uint8_t> current = saveScene(rig.scene);
    const Point3_float position = rig.ball0.m_position;

    // Ball 0 holds one contact (134 bytes), ball 1 none; the floor's record
    // starts at 244 and its contact count lies 77 bytes in.
    struct Case
    {
        const char *what;
        size_t at;
        Qv::s32 value;
        // True for a field of a single byte, such as the rail index.
        bool byte;
    };
    // Where an index is too high it is the first one past the end: ball 2 of two and body 9 of
    // nine. The rig has no rails, so even rail 0 does not exist. In the floor's contact, which
    // starts at 244 + 81 = 325, the body follows at 329 and the material at 325 + 52 = 377.
    const Case cases[] = {
        {"rail index beyond the rails", 69, 0, true},
        {"ball contact count negative", 106, -1, false},
        {"ball contact count too large", 106, 1000, false},
        {"ball contact with no such ball", 110, 2, false},
        {"body contact count negative", 321, -5, false},
        {"body contact with no such ball", 325, -1, false},
        {"body contact with no such body", 329, 9, false},
        {"body contact with no such material", 377, 32, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh copy, so only one field is wrong at a time.
        std::vector<std::uint8_t> bad = good;
        // Four bytes written at 69 would reach into the radius at 70 and spoil a second field.
        if (k.byte)
            bad[k.at] = static_cast<std::uint8_t>(k.value);
        else
            putS32(bad, k.at, k.value);
        EXPECT_FALSE(loadScene(rig.scene, bad, bad.size()));
        EXPECT_EQ(saveScene(rig.scene), current);
    }

    // Values that are no finite number, or sizes and masses below zero.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct FloatCase
    {
        const char *what;
        size_t at;
        float value;
    };
    // The second ball's fields count from 134 and the floor's from 244. The last two cases count
    // back from the end, where the scene's 36 bytes lie: 32 from the end is the y of gravity, and
    // the last four bytes belong to the nudge velocity.
    const FloatCase floatCases[] = {
        {"ball position no number", 4, nan},
        {"ball orientation infinite", 24, inf},
        {"ball spin infinite", 44, -inf},
        {"ball inverse mass infinite", 52, inf},
        {"ball inverse mass negative", 52, -1.0f},
        {"ball rest speed negative", 56, -0.5f},
        {"ball radius negative", 70, -0.0135f},
        {"ball second inverse mass no number", 74, nan},
        {"ball damping infinite", 90, inf},
        {"ball contact normal no number", 118, nan},
        {"second ball's velocity infinite", 134 + 28, inf},
        {"body matrix no number", 244 + 20, nan},
        {"body velocity infinite", 244 + 48, inf},
        {"body contact point no number", 333, nan},
        {"gravity infinite", good.size() - 32, -inf},
        {"nudge velocity no number", good.size() - 4, nan},
    };
    for (const FloatCase &k : floatCases) {
        SCOPED_TRACE(k.what);
        std::vector<std::uint8_t> bad = good;
        std::memcpy(&bad[k.at], &k.value, 4);
        EXPECT_FALSE(loadScene(rig.scene, bad, bad.size()));
        EXPECT_EQ(saveScene(rig.scene), current);
    }

    // Every cut short of the whole record is refused as well.
    for (size_t length = 0; length < good.size(); ++length)
        ASSERT_FALSE(loadScene(rig.scene, good, length)) << length;
    // One check after all the cuts is enough, as nothing in between would put back a field that a
    // refused load had changed.
    EXPECT_EQ(saveScene(rig.scene), current);
    EXPECT_EQ(std::memcmp(&rig.ball0.m_position, &position, sizeof position), 0);

    // The good record still loads after all the refusals, so none of them left the scene unable to
    // take a load.
    ASSERT_TRUE(loadScene(rig.scene, good, good.size()));
    EXPECT_EQ(saveScene(rig.scene), good);
}

} // namespace
