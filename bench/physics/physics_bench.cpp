// Time per 1/60 s frame of the ball simulation (14 sub-steps, the table
// host's iteration limits 3/3/3) for 1, 4 and 32 balls on a floor whose cells
// list 2, 16 or 64 triangles, with the balls resting or rolling.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Physics/scene.h"
#include "base/memoryinputstream.h"
#include "meshwriter.h"
#include "scene/space.h"

namespace {

using Physics::Ball;
using Qv::Vector3_float;

constexpr float frameTime = 1.0f / 60.0f;
constexpr float floorHalf = 1.0f;
constexpr float cellSize = 0.25f;

struct Table
{
    Table(int balls, int trianglesPerCell, bool rolling)
    {
        // Quads of a cells' worth: 1 x 1, 2 x 4 or 4 x 8 per cell.
        const int quads = trianglesPerCell / 2;
        // Splits the quads of a cell into a by b: 64 triangles are 32 quads, so a is 4 and b is 8.
        // It fits the three counts that are registered; 6 triangles, for example, would give b = 3
        // / 4 = 0 and no floor.
        const int a = quads == 1 ? 1 : (quads == 8 ? 2 : 4);
        const int b = quads / a;
        // 2 m over cells of 0.25 m makes 8 cells a side. With 64 triangles per cell the floor is
        // 32 by 64 quads, 4096 triangles in all.
        const int cells = static_cast<int>(2.0f * floorHalf / cellSize);
        MeshTool::GridOptions options;
        options.cellSize = cellSize;
        options.margin = 0.0f; // exactly the triangles inside each cell
        const auto triangles =
            MeshTool::makeFloor(-floorHalf, floorHalf, -floorHalf, floorHalf, 0.0f, cells * a, cells * b, 2);
        const auto bytes = MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options));
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        if (!mesh.load(stream))
            std::abort();
        body.setCollidable(mesh);
        body.m_transformable = &node;
        body.m_matrix.set(node.getWorldMatrix());

        Physics::MaterialProperties &m = scene.m_materials[2];
        m.restitution = 0.5f;
        m.staticFriction = 1.0f;
        m.kineticFriction = 0.3f;
        scene.m_snappingIterations = 3;
        scene.m_bluntIterations = 3;
        scene.m_separationIterations = 3;
        // The rolling case tilts gravity by 6.5 degrees towards +z and leaves the floor level; the
        // resting case pulls straight down.
        scene.setGravity(rolling ? Vector3_float(0.0f, -9.74694f, 1.1105233f) : Vector3_float(0.0f, -9.81f, 0.0f));
        scene.add(body);

        for (int i = 0; i < balls; ++i) {
            auto ball = std::make_unique<Ball>();
            // Eight balls to a row, 20 cm apart, so that they start well clear of each other: ball
            // 31 is at x 0.7, z -0.1.
            const float x = -0.7f + 0.2f * static_cast<float>(i % 8);
            const float z = -0.7f + 0.2f * static_cast<float>(i / 8);
            ball->m_radius = 0.0135f;
            ball->m_spinFactor = 1.0f / (0.4f * 0.0135f * 0.0135f);
            ball->m_inverseMass = 1000.0f / 80.0f;
            // The floor is at height 0, so a centre one radius above it starts the ball in touch
            // with the floor, without a fall.
            ball->m_position = Qv::Point3_float(x, 0.0135f, z);
            ball->m_previousPosition = ball->m_position;
            if (rolling) {
                ball->m_velocity = Vector3_float(0.3f, 0.0f, 1.0f);
                ball->m_linearDamping[1] = 0.5f;
            }
            scene.add(*ball);
            this->balls.push_back(std::move(ball));
        }
        // Warm-up: arrays sized, balls settled.
        for (int f = 0; f < 30; ++f)
            step();
    }

    // One frame, then the wrap. The wrap keeps each ball over the floor, so the load stays the
    // same however many iterations run.
    void step()
    {
        scene.stepFrame(frameTime);
        // Rolling balls leave at one edge and come back at the other.
        for (auto &ball : balls)
            for (int k : {0, 2}) {
                // Only x and z wrap; the height belongs to the simulation.
                float &p = ball->m_position[k];
                if (p > 0.9f || p < -0.9f) {
                    // A ball at 0.91 comes back at -0.69. The wrap starts at 0.9, before the floor
                    // ends at 1.0, and lands well inside the opposite limit, so the ball does not
                    // wrap straight back.
                    const float shift = p > 0.0f ? -1.6f : 1.6f;
                    p += shift;
                    // Shifted by the same amount, so that the distance between the two positions,
                    // the ball's motion, is unchanged.
                    ball->m_previousPosition[k] += shift;
                }
            }
    }

    // Over the cells that hold floor (the grid has a row of empty cells at
    // its far edges).
    double meanListLength() const
    {
        // The first entry of a cell's list is its number of triangles. Cells with 0 are left out
        // of the mean, and a mesh without any filled cell gives 0.
        double sum = 0.0;
        int cells = 0;
        for (const Qv::u16 *list : mesh.m_cells)
            if (list[0] != 0) {
                sum += list[0];
                ++cells;
            }
        return cells ? sum / cells : 0.0;
    }

    // The mesh and the node come before the body that refers to them, so they are destroyed after
    // it.
    Physics::Mesh mesh;
    Qv::Fp::Transformable node;
    Physics::RigidBody body;
    Physics::Scene scene;
    std::vector<std::unique_ptr<Ball>> balls;
};

void BM_PhysicsFrame(benchmark::State &state)
{
    Table table(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    // Copied after the warm-up in the constructor, so that its 30 frames are not in the rates.
    const Physics::Scene::Statistics before = table.scene.m_statistics;
    for (auto _ : state)
        table.step();
    const Physics::Scene::Statistics &after = table.scene.m_statistics;
    state.counters["ball_substeps"] = benchmark::Counter(static_cast<double>(after.ballSubSteps - before.ballSubSteps),
                                                         benchmark::Counter::kIsRate);
    state.counters["triangle_tests"] = benchmark::Counter(
        static_cast<double>(after.triangleTests - before.triangleTests), benchmark::Counter::kIsRate);
    state.counters["contacts"] = benchmark::Counter(
        static_cast<double>(after.resolvedContacts - before.resolvedContacts), benchmark::Counter::kIsRate);
    // Reported so that a run shows whether the grid really holds the triangle count that was asked
    // for.
    state.counters["tris_per_cell"] = table.meanListLength();
}

BENCHMARK(BM_PhysicsFrame)
    ->ArgsProduct({{1, 4, 32}, {2, 16, 64}, {0, 1}})
    ->ArgNames({"balls", "tris", "rolling"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
