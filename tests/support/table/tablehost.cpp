#include "support/table/tablehost.h"

#include "CFrond/Common/FREngine.h"
#include "Physics/ball.h"
#include "Physics/collidable.h"
#include "Physics/mesh.h"
#include "Physics/rigidbody.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "scene/space.h"

namespace zztest {

const Qv::Vector3_float kTableGravity(0.0f, -9.74694f, 1.1105233f);

namespace {

// Keeps every byte written to it.
class ByteVectorOutputStream : public Qv::OutputStream {
public:
    explicit ByteVectorOutputStream(std::vector<Qv::u8>& bytes) : m_bytes(bytes) {}
    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override
    {
        writeSafe(data, count);
        return count;
    }
    void writeSafe(const void* data, Qv::s32 count) override
    {
        if (count <= 0)
            return;
        const Qv::u8* p = static_cast<const Qv::u8*>(data);
        m_bytes.insert(m_bytes.end(), p, p + count);
    }
    Qv::s32 position() const override { return static_cast<Qv::s32>(m_bytes.size()); }

private:
    std::vector<Qv::u8>& m_bytes;
};

std::unique_ptr<Physics::Mesh> meshOf(const std::vector<MeshTool::Triangle>& triangles, float cellSize)
{
    MeshTool::GridOptions options;
    options.cellSize = cellSize;
    options.padding = 0.01f;
    const std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options));
    auto mesh = std::make_unique<Physics::Mesh>();
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    if (!mesh->load(stream))
        return nullptr;
    return mesh;
}

Qv::Matrix_float translation(Qv::Point3_float position)
{
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(position);
    return world;
}

} // namespace

TestTableHost::TestTableHost(int logicVersion, Qv::Vector3_float gravity) : TestLogicEngine(logicVersion)
{
    Physics::MaterialProperties& solid = m_scene.m_materials[2];
    solid.restitution = 0.5f;
    solid.staticFriction = 1.0f;
    solid.kineticFriction = 0.3f;
    m_scene.m_snappingIterations = 3;
    m_scene.m_bluntIterations = 3;
    m_scene.m_separationIterations = 3;
    m_scene.setGravity(gravity);
}

TestTableHost::~TestTableHost()
{
    DestroyGeometry();
}

TestTableHost::ModelNode& TestTableHost::makeNode(const std::string& name, const Qv::Matrix_float& world)
{
    auto entry = std::make_unique<ModelNode>();
    entry->name = name;
    entry->node = std::make_unique<Qv::Fp::Transformable>();
    entry->node->setName(Qv::PureString(name.data(), static_cast<Qv::s32>(name.size())));
    entry->node->m_matrix = world;
    entry->node->transformChanged();
    m_nodes.push_back(std::move(entry));
    return *m_nodes.back();
}

Qv::Fp::Transformable& TestTableHost::addNode(const std::string& name, const Qv::Matrix_float& world)
{
    return *makeNode(name, world).node;
}

Qv::Fp::Transformable& TestTableHost::addNode(const std::string& name, Qv::Point3_float position)
{
    return addNode(name, translation(position));
}

Qv::Fp::Transformable& TestTableHost::addSphereNode(const std::string& name, Qv::Point3_float position, float radius,
                                                    int material)
{
    ModelNode& entry = makeNode(name, translation(position));
    entry.shape = std::make_unique<Physics::Sphere>(radius, material);
    return *entry.node;
}

Qv::Fp::Transformable& TestTableHost::addMeshNode(const std::string& name,
                                                  const std::vector<MeshTool::Triangle>& triangles,
                                                  const Qv::Matrix_float& world, float cellSize)
{
    ModelNode& entry = makeNode(name, world);
    entry.shape = meshOf(triangles, cellSize);
    return *entry.node;
}

void TestTableHost::addPlayfield(const std::vector<MeshTool::Triangle>& triangles, float cellSize)
{
    m_playfieldShape = meshOf(triangles, cellSize);
    m_playfieldNode = std::make_unique<Qv::Fp::Transformable>();
    m_playfield = std::make_unique<Physics::RigidBody>();
    if (!m_playfieldShape)
        return;
    m_playfield->setCollidable(*m_playfieldShape);
    m_playfield->m_transformable = m_playfieldNode.get();
    m_playfield->m_matrix.set(m_playfieldNode->getWorldMatrix());
    m_scene.add(*m_playfield);
}

int TestTableHost::addBall(Qv::Point3_float position, Qv::Vector3_float velocity)
{
    auto made = std::make_unique<Physics::Ball>();
    made->m_radius = 0.0135f;
    made->m_spinFactor = 1.0f / (0.4f * made->m_radius * made->m_radius);
    made->m_inverseMass = 1000.0f / 80.0f;
    made->m_material = 0;
    if (!m_scene.add(*made))
        return -1;
    m_balls.push_back(std::move(made));
    const int slot = static_cast<int>(m_balls.size()) - 1;
    putBall(slot, position, velocity);
    return slot;
}

void TestTableHost::putBall(int slot, Qv::Point3_float position, Qv::Vector3_float velocity)
{
    Physics::Ball& b = ball(slot);
    b.m_position = position;
    b.m_previousPosition = position;
    b.m_velocity = velocity;
}

bool TestTableHost::loadLogic(const std::string& text, bool reset)
{
    if (!zztest::loadLogic(*this, text, false))
        return false;
    m_scene.postInitialize();
    if (reset)
        Reset();
    return true;
}

bool TestTableHost::loadLogic(const std::vector<std::string>& lines, bool reset)
{
    return loadLogic(logicText(lines), reset);
}

void TestTableHost::stepFrame(float dt)
{
    m_scene.stepFrame(dt);
    ++m_frame;
    LogicProbe::frame = m_frame;
    AddTime(dt);
    ProcessQueue(5, dt);
    ProcessQueue(7, dt);
    ProcessQueue(6, dt);
    if (stuckBallStep)
        stuckBallStep(dt);
    if (animationEndStep)
        animationEndStep();
    ProcessQueue(4, dt);
    ProcessQueue(0, dt);
    ProcessQueue(2, dt);
    ProcessQueue(3, dt);
    if (m_script)
        m_script(m_frame);
    LogicProbe::frame = -1;
}

void TestTableHost::step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        stepFrame(dt);
}

TestTableHost::StoredState TestTableHost::store()
{
    StoredState state;
    ByteVectorOutputStream physics(state.physics);
    m_scene.saveState(physics);
    state.logic = storeLogicState(*this);
    state.frame = m_frame;
    return state;
}

bool TestTableHost::restore(const StoredState& state)
{
    Qv::MemoryInputStream physics(state.physics.data(), static_cast<Qv::s32>(state.physics.size()));
    if (!m_scene.loadState(physics))
        return false;
    if (restoreLogicState(*this, state.logic) != LogicRestore::Restored)
        return false;
    m_frame = state.frame;
    return true;
}

Qv::Fp::Transformable* TestTableHost::FindTransformable(const Qv::PureString& name)
{
    for (const auto& entry : m_nodes)
        if (Qv::PureString(entry->name.data(), static_cast<Qv::s32>(entry->name.size())) == name)
            return entry->node.get();
    return nullptr;
}

Physics::Collidable* TestTableHost::TakeCollidable(Qv::Fp::Transformable& node)
{
    for (const auto& entry : m_nodes) {
        if (entry->node.get() != &node)
            continue;
        if (entry->taken || !entry->shape)
            return nullptr;
        entry->taken = true;
        return entry->shape.get();
    }
    return nullptr;
}

Physics::Ball* TestTableHost::GetRegisteredBall(int index)
{
    return index >= 0 && index < ballCount() ? m_balls[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace zztest
