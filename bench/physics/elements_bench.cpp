// Time per 1/60 s frame of a small table with moving elements: a walled
// playfield, two flippers that fire in turn, three bumpers and a spinner,
// with 1, 4 or 8 balls that are put back at the top once they drain between
// the flippers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Physics/bumper.h"
#include "Physics/flipper.h"
#include "Physics/scene.h"
#include "Physics/spinner.h"
#include "base/memoryinputstream.h"
#include "meshwriter.h"
#include "scene/space.h"

namespace {

using Physics::Ball;
using Qv::Point3_float;
using Qv::Vector3_float;

constexpr float frameTime = 1.0f / 60.0f;

// Appends the six faces of the axis-aligned box between the corners lo and hi. Each quad is a
// corner and two edge vectors, and the faces come in pairs: the two z ends, the two x sides, then
// bottom and top. lo has to be the smaller corner on each axis for the edges to point from lo to
// hi.
void addBox(std::vector<MeshTool::Triangle> &out, MeshTool::Vec3 lo, MeshTool::Vec3 hi)
{
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    MeshTool::addQuad(out, lo, {dx, 0.0f, 0.0f}, {0.0f, dy, 0.0f}, 2);
    MeshTool::addQuad(out, {lo.x, lo.y, hi.z}, {dx, 0.0f, 0.0f}, {0.0f, dy, 0.0f}, 2);
    MeshTool::addQuad(out, lo, {0.0f, dy, 0.0f}, {0.0f, 0.0f, dz}, 2);
    MeshTool::addQuad(out, {hi.x, lo.y, lo.z}, {0.0f, dy, 0.0f}, {0.0f, 0.0f, dz}, 2);
    MeshTool::addQuad(out, lo, {dx, 0.0f, 0.0f}, {0.0f, 0.0f, dz}, 2);
    MeshTool::addQuad(out, {lo.x, hi.y, lo.z}, {dx, 0.0f, 0.0f}, {0.0f, 0.0f, dz}, 2);
}

// Takes the triangles through the record writer and back through the mesh's own loader. The bytes
// are a local of this function, so they outlive the stream that reads them. A mesh that does not
// load ends the program, as there would be nothing to measure.
std::unique_ptr<Physics::Mesh> loadMesh(const std::vector<MeshTool::Triangle> &triangles, float cellSize)
{
    MeshTool::GridOptions options;
    options.cellSize = cellSize;
    options.padding = 0.01f;
    const auto bytes = MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options));
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    auto mesh = std::make_unique<Physics::Mesh>();
    if (!mesh->load(stream))
        std::abort();
    return mesh;
}

Qv::Matrix_float frame(Vector3_float x, Vector3_float y, Vector3_float z, Point3_float t)
{
    return Qv::Matrix_float(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, t.x, t.y, t.z, 1.0f);
}

// A body with its node and shape, placed as the table host places it.
template<class T>
struct Element
{
    // The body keeps the address of the node beside it, so an Element must stay where it was
    // built. The bumpers therefore sit behind unique_ptr, and their vector can grow without moving
    // them.
    Element(std::unique_ptr<Physics::Mesh> m, const Qv::Matrix_float &world) : mesh(std::move(m))
    {
        node.m_matrix = world;
        // The matrix was written straight into the node, so the node is told of it before its
        // world matrix is read for the body.
        node.transformChanged();
        body.m_matrix.set(node.getWorldMatrix());
        body.setCollidable(*mesh);
        body.m_transformable = &node;
    }
    // Declared before the body that collides with it, so it is destroyed after that body.
    std::unique_ptr<Physics::Mesh> mesh;
    Qv::Fp::Transformable node;
    T body;
};

struct ElementTable
{
    // The blades pivot at x -0.12 and 0.12 and reach 8 cm inwards, which leaves a gap from -0.04
    // to 0.04 at z 0.35 for the balls to drain through.
    explicit ElementTable(int ballCount)
        : playfield(loadMesh(makePlayfield(), 0.05f), frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0})),
          left(makeBlade(1.0f), frame({1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {-0.12f, 0.0f, 0.35f})),
          right(makeBlade(-1.0f), frame({-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {0.12f, 0.0f, 0.35f})),
          spinner(makeFlap(), frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.0f, 0.03f, -0.32f}))
    {
        Physics::MaterialProperties &m = scene.m_materials[2];
        m.restitution = 0.5f;
        m.staticFriction = 1.0f;
        m.kineticFriction = 0.3f;
        scene.m_snappingIterations = 3;
        scene.m_bluntIterations = 3;
        scene.m_separationIterations = 3;
        // Ordinary gravity of 9.81 tilted by 6.5 degrees: 9.81 * cos is 9.74694 and 9.81 * sin is
        // 1.1105. The floor can so stay level in the mesh while the balls run towards +z, where
        // the flippers are.
        scene.setGravity(Vector3_float(0.0f, -9.74694f, 1.1105233f));
        scene.add(playfield.body);

        // Both flippers get the same values; what mirrors them is the mesh and the frame.
        // setInertiaTensorInverse() takes no argument, so the inverse moment is set ahead of it,
        // and initialize() comes once the fields are filled.
        for (Element<Arm> *flipper : {&left, &right}) {
            Arm &arm = flipper->body;
            scene.add(arm);
            arm.m_maximumAngle = 0.9f;
            arm.m_upAcceleration = 2000.0f;
            arm.m_upAccelerationRandomness = 0.1f;
            arm.m_upAccelerationDelta = 0.0f;
            arm.m_downAcceleration = 300.0f;
            arm.m_maximumVelocity = 40.0f;
            arm.m_inverseMomentOfInertia = 5000.0f;
            arm.setInertiaTensorInverse();
            arm.m_registrationSpeed = 0.0f;
            arm.m_inverseMomentOfInertiaRandomness = 0.1f;
            arm.initialize();
        }

        Spinner &s = spinner.body;
        scene.add(s);
        s.m_mass = 0.005f;
        s.m_inverseMomentOfInertia = 1.0e5f;
        s.m_centreOfMass = 0.01f;
        s.m_friction[0] = 0.5f;
        s.m_friction[1] = 0.05f;
        s.m_registrationSpeed = 0.5f;
        s.initialize();

        // Two posts side by side and one behind them in the middle, all between the balls' start
        // near z -0.45 and the flippers at z 0.35.
        const Point3_float places[3] = {{-0.1f, 0.0f, -0.15f}, {0.1f, 0.0f, -0.15f}, {0.0f, 0.0f, -0.02f}};
        for (const Point3_float &p : places) {
            std::vector<MeshTool::Triangle> post;
            // The post begins 1 cm below the floor, so that it leaves no gap there, and ends at 4
            // cm, above the top of a ball 2.7 cm across.
            addBox(post, {-0.015f, -0.01f, -0.015f}, {0.015f, 0.04f, 0.015f});
            auto bumper = std::make_unique<Element<Bumper>>(loadMesh(post, 0.05f),
                                                            frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, p));
            Bumper &b = bumper->body;
            scene.add(b);
            b.m_kickSpeed = b.m_registrationSpeed = 0.3f;
            b.m_strength = 1.0f;
            b.m_randomness = 0.2f;
            b.initialize();
            bumpers.push_back(std::move(bumper));
        }

        for (int i = 0; i < ballCount; ++i) {
            auto ball = std::make_unique<Ball>();
            ball->m_radius = 0.0135f;
            // The inverse of a solid sphere's moment of inertia per unit of mass, 2/5 r squared: 1
            // / (0.4 * 0.0135 * 0.0135) is about 13717. It has to change with the radius.
            ball->m_spinFactor = 1.0f / (0.4f * 0.0135f * 0.0135f);
            // A ball of 80 g, as 1 / 0.08 kg = 12.5.
            ball->m_inverseMass = 1000.0f / 80.0f;
            ball->m_linearDamping[1] = 0.1f;
            scene.add(*ball);
            putAtTheTop(*ball, i);
            balls.push_back(std::move(ball));
        }
        // Warm-up: arrays sized, contact lists at their high-water marks.
        for (int f = 0; f < 120; ++f)
            step();
    }

    // The floor 0.6 m by 1 m, walls at the sides and the top.
    static std::vector<MeshTool::Triangle> makePlayfield()
    {
        // Six by ten squares of 10 cm. There is no wall at z 0.5, as step() takes the balls back
        // before they reach that edge.
        std::vector<MeshTool::Triangle> out = MeshTool::makeFloor(-0.3f, 0.3f, -0.5f, 0.5f, 0.0f, 6, 10, 2);
        addBox(out, {-0.32f, -0.01f, -0.5f}, {-0.3f, 0.05f, 0.5f});
        addBox(out, {0.3f, -0.01f, -0.5f}, {0.32f, 0.05f, 0.5f});
        addBox(out, {-0.3f, -0.01f, -0.52f}, {0.3f, 0.05f, -0.5f});
        return out;
    }
    // A blade 8 cm long along its node's x axis; up is the node's z axis
    // (side 1) or its -z axis (side -1).
    static std::unique_ptr<Physics::Mesh> makeBlade(float side)
    {
        // The right node's z axis points down, so its box is mirrored in z. Both blades then span
        // world heights from -0.01 to 0.04.
        std::vector<MeshTool::Triangle> out;
        if (side > 0.0f)
            addBox(out, {-0.01f, -0.01f, -0.01f}, {0.08f, 0.01f, 0.04f});
        else
            addBox(out, {-0.01f, -0.01f, -0.04f}, {0.08f, 0.01f, 0.01f});
        return loadMesh(out, 0.05f);
    }
    static std::unique_ptr<Physics::Mesh> makeFlap()
    {
        std::vector<MeshTool::Triangle> out;
        // One flat quad that hangs from the node's x axis. With the node at height 0.03 it covers
        // 0.005 to 0.03, so a ball's centre at 0.0135 meets it.
        MeshTool::addQuad(out, {-0.02f, -0.025f, 0.0f}, {0.04f, 0.0f, 0.0f}, {0.0f, 0.025f, 0.0f}, 2);
        return loadMesh(out, 0.05f);
    }

    void putAtTheTop(Ball &ball, int i)
    {
        // Four balls to a row, and each further row 3 cm nearer the top wall: ball 5 starts at x
        // -0.01, z -0.48.
        const float x = -0.03f + 0.02f * static_cast<float>(i % 4);
        // The previous position moves along with the position, so that the jump from the drain to
        // the top does not look like a distance travelled in one step.
        ball.m_position = ball.m_previousPosition = Point3_float(x, 0.0135f, -0.45f - 0.03f * static_cast<float>(i / 4));
        ball.m_velocity = Vector3_float(0.0f, 0.0f, 1.2f);
        ball.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    }

    void step()
    {
        // The flippers fire in turn, a stroke of 8 frames every 40.
        left.body.setPower(frameCount % 40 < 8 ? 1.0f : 0.0f);
        // Half a period after the left one: the left flipper has power in frames 0 to 7, the right
        // one in frames 20 to 27, then both repeat from frame 40.
        right.body.setPower((frameCount + 20) % 40 < 8 ? 1.0f : 0.0f);
        ++frameCount;
        scene.stepFrame(frameTime);
        for (const auto &bumper : bumpers)
            bumperHits += bumper->body.m_hit ? 1 : 0;
        // Adds the contacts listed once the frame is over, so a ball that lies on a blade counts
        // again in each frame.
        flipperContacts += left.body.m_contacts.getCount() + right.body.m_contacts.getCount();
        for (int i = 0; i < static_cast<int>(balls.size()); ++i) {
            const Point3_float &p = balls[i]->m_position;
            // Past z 0.45 a ball has gone by the flippers. The other limits catch one that left
            // the table through a wall, the floor or the top.
            if (p.z > 0.45f || p.y < -0.1f || p.y > 0.3f || p.x < -0.35f || p.x > 0.35f)
                putAtTheTop(*balls[i], i);
        }
    }

    // Declared ahead of the bodies and balls, so it exists before the constructor adds them.
    Physics::Scene scene;
    Element<Physics::RigidBody> playfield;
    Element<Arm> left;
    Element<Arm> right;
    Element<Spinner> spinner;
    std::vector<std::unique_ptr<Element<Bumper>>> bumpers;
    std::vector<std::unique_ptr<Ball>> balls;
    int frameCount = 0;
    // What the elements did, so that a run shows they took part.
    Qv::s64 bumperHits = 0;
    Qv::s64 flipperContacts = 0;
};

void BM_PhysicsElementsFrame(benchmark::State &state)
{
    ElementTable table(static_cast<int>(state.range(0)));
    // A copy and not a reference, since the scene goes on counting in the same object. It is taken
    // after the constructor's 120 warm-up frames, so the differences below cover the measured
    // frames alone.
    const Physics::Scene::Statistics before = table.scene.m_statistics;
    const Qv::s64 hitsBefore = table.bumperHits, flipperBefore = table.flipperContacts;
    const Qv::s32 turnsBefore = table.spinner.body.m_turnCount;
    for (auto _ : state)
        table.step();
    const Physics::Scene::Statistics &after = table.scene.m_statistics;
    // kIsRate divides by the elapsed time, so this and the contacts are per second, while the
    // counters further down are divided by the frames.
    state.counters["ball_substeps"] = benchmark::Counter(static_cast<double>(after.ballSubSteps - before.ballSubSteps),
                                                         benchmark::Counter::kIsRate);
    state.counters["contacts"] = benchmark::Counter(
        static_cast<double>(after.resolvedContacts - before.resolvedContacts), benchmark::Counter::kIsRate);
    const double frames = static_cast<double>(state.iterations());
    state.counters["bumper_hits_per_frame"] = static_cast<double>(table.bumperHits - hitsBefore) / frames;
    state.counters["flipper_contacts_per_frame"] = static_cast<double>(table.flipperContacts - flipperBefore) / frames;
    state.counters["spinner_turns_per_frame"] =
        static_cast<double>(table.spinner.body.m_turnCount - turnsBefore) / frames;
}

BENCHMARK(BM_PhysicsElementsFrame)->Arg(1)->Arg(4)->Arg(8)->ArgName("balls")->Unit(benchmark::kMicrosecond);

} // namespace
