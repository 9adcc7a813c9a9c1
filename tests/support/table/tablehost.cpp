/*
 * Runs logic elements against a real physics scene and a model made in code, frame by frame.
 * Nodes, shapes, balls and animations are stored first; loading the logic then lets elements find
 * nodes by name, borrow their shapes and ask for animation players. Each frame moves the players
 * and the physics before the logic queues see the result. The position of a node, ball or player
 * in its vector serves as its index for animations, logic and stored states, so these vectors only
 * ever grow.
 */
#include "support/table/tablehost.h"

#include <algorithm>

#include "CFrond/Common/FREngine.h"
#include "Physics/ball.h"
#include "Physics/collidable.h"
#include "Physics/mesh.h"
#include "Physics/rigidbody.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "scene/animation.h"
#include "scene/space.h"

namespace zztest {

// Standard gravity 9.81 tilted by 6.5 degrees: 9.81 * cos is 9.74694 downwards and 9.81 * sin is
// 1.11052 along +z, towards the player.
const Qv::Vector3_float kTableGravity(0.0f, -9.74694f, 1.1105233f);

Qv::s32 ByteVectorOutputStream::writeRaw(const void* data, Qv::s32 count)
{
    writeSafe(data, count);
    return count;
}

void ByteVectorOutputStream::writeSafe(const void* data, Qv::s32 count)
{
    // A count of zero or less adds nothing and leaves data untouched, so it may be null then.
    if (count <= 0)
        return;
    const Qv::u8* p = static_cast<const Qv::u8*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
}

std::unique_ptr<Physics::Mesh> meshOf(const std::vector<MeshTool::Triangle>& triangles, float cellSize)
{
    MeshTool::GridOptions options;
    options.cellSize = cellSize;
    options.padding = 0.01f;
    // The triangles are written as a record and read back through the mesh's own loader, so tests
    // collide with what a model file would give. The bytes only have to last until load returns.
    const std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options));
    auto mesh = std::make_unique<Physics::Mesh>();
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    if (!mesh->load(stream))
        return nullptr;
    return mesh;
}

namespace {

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
    // Has to happen in this body: the members holding the scene and the shapes are destroyed right
    // after it, and the base classes only after those, when bodies still pointing at them would be
    // too late to remove.
    DestroyGeometry();
}

void TestTableHost::Initialize()
{
    AddToLoadRepository(Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    TestLogicEngine::Initialize();
}

void TestTableHost::Reset()
{
    for (const auto& p : m_players)
        p->reset();
    animationTimeStamp = 0;
    TestLogicEngine::Reset();
    m_adapter.Reset();
}

TestTableHost::ModelNode& TestTableHost::makeNode(const std::string& name, const Qv::Matrix_float& world)
{
    auto entry = std::make_unique<ModelNode>();
    entry->name = name;
    entry->node = &m_codeModel.add(name, world);
    // The entry's place in m_nodes is the model index animations may refer to, so the order of
    // adding matters. Entries are allocated one by one, which keeps the returned reference valid
    // as the vector grows.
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
    // The node keeps its default transform, so the triangles' world coordinates apply as they are.
    m_playfieldNode = std::make_unique<Qv::Fp::Transformable>();
    m_playfield = std::make_unique<Physics::RigidBody>();
    // Without a loadable mesh the body exists but never enters the scene, and balls find no floor.
    if (!m_playfieldShape)
        return;
    m_playfield->setCollidable(*m_playfieldShape);
    m_playfield->m_transformable = m_playfieldNode.get();
    // The matrix is copied once here, which is enough for a body that does not move.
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
    // Only a ball the scene accepted is stored, so slot and vector index stay equal: the first
    // ball makes the size 1 and gets slot 0. A refused ball is freed on return and uses up no
    // slot.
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
    // The reset is held back with false, because the adapter and the scene must be initialised
    // first; Reset below then covers players, engine and adapter together. Logic that fails to
    // load returns before either is touched.
    if (!zztest::loadLogic(*this, text, false))
        return false;
    m_adapter.Initialize();
    m_scene.postInitialize();
    if (reset)
        Reset();
    return true;
}

bool TestTableHost::loadLogic(const std::vector<std::string>& lines, bool reset)
{
    return loadLogic(logicText(lines), reset);
}

void TestTableHost::addAnimation(const std::string& name, std::unique_ptr<Qv::Fp::Animation> animation)
{
    m_animations.emplace_back(name, std::move(animation));
}

AnimationPlayer* TestTableHost::makePlayer(const Qv::PureString& name, int ballModel)
{
    auto made = std::make_unique<AnimationPlayer>();
    made->ballModel = ballModel;
    // All players share the host's counter, which lets store sort them by when they last changed.
    made->stampCounter = &animationTimeStamp;
    // The search runs to the end, so of several animations with one name the last added is used.
    // With no match the player is still registered and returned, but has no animation.
    for (const auto& entry : m_animations)
        if (Qv::PureString(entry.first.data(), static_cast<Qv::s32>(entry.first.size())) == name)
            made->animation = entry.second.get();
    if (const Qv::Fp::Animation* animation = made->animation) {
        Qv::Fp::AnimationInstance& instance = made->instance;
        instance.m_length = animation->m_length;
        instance.m_rate = animation->m_rate;
        instance.m_loopMode = animation->m_loop;
        for (const Qv::Fp::Animation::Node& node : animation->m_nodes) {
            if (!node.channel)
                continue;
            Qv::Fp::Transformable* target = nullptr;
            // Targets from firstCategory up are looked up by node name; lower ones are indices
            // into m_nodes, so 0 is the first node added. A negative index, one past the end or an
            // unknown name leaves that channel unbound.
            if (node.target >= Qv::Fp::Animation::firstCategory)
                target = FindTransformable(node.name.view());
            else if (node.target >= 0 && node.target < static_cast<Qv::s32>(m_nodes.size()))
                target = m_nodes[static_cast<size_t>(node.target)]->node;
            if (target)
                instance.add(*target, node.parameter, *node.channel);
        }
        made->initializeInstance();
    }
    m_players.push_back(std::move(made));
    // Listing the stopped players of a frame allocates nothing.
    m_stoppedPlayers.reserve(m_players.size());
    return m_players.back().get();
}

AnimationPlayer* TestTableHost::AddAnimationPlayer(FRTarget&, const Qv::PureString& name)
{
    return makePlayer(name, -1);
}

AnimationPlayer* TestTableHost::AddAnimationBallPlayer(FRTarget&, const Qv::PureString& name, int ball)
{
    return makePlayer(name, ball);
}

void TestTableHost::SetLeftVibration(float duration, float strength)
{
    // The stamp is the current m_frame: a vibration from the logic queues of the first frame
    // carries 1, one from that frame's input step still 0.
    vibrations.push_back(Vibration{duration, strength, m_frame});
    ElementHost::SetLeftVibration(duration, strength);
}

void TestTableHost::advancePlayers(float dt)
{
    m_stoppedPlayers.clear();
    for (const auto& p : m_players) {
        // Read before process, so a player is listed only in the frame in which advancing it ended
        // its play, not again while it stays stopped.
        const bool wasPlaying = p->playing;
        p->process(dt);
        if (wasPlaying && !p->playing)
            m_stoppedPlayers.push_back(p.get());
    }
}

void TestTableHost::stepFrame(float dt)
{
    if (inputStep)
        inputStep(dt);
    // The input step above gets real time, everything below scaled time: with timeScale 0.5 a
    // frame of 1/60 s advances players, physics and logic by 1/120 s.
    dt *= timeScale;
    // The gesture is remembered here and acted on only after physics and engine time have moved
    // on.
    const bool nudged = m_adapter.Process();
    advancePlayers(dt);
    m_scene.stepFrame(dt);
    // Counted between physics and logic, so the queues, the hooks after them and the script all
    // see the same number, 1 in the first frame.
    ++m_frame;
    LogicProbe::frame = m_frame;
    AddTime(dt);
    if (nudged && nudgeStep)
        nudgeStep();
    ProcessQueue(5, dt);
    ProcessQueue(7, dt);
    ProcessQueue(6, dt);
    if (stuckBallStep)
        stuckBallStep(dt);
    // These players stopped before the physics step, but the logic hears of it only after queues
    // 5, 7 and 6. The list stays valid until the next frame clears it.
    NotifyAnimationEnds(m_stoppedPlayers.data(), static_cast<int>(m_stoppedPlayers.size()));
    if (animationEndStep)
        animationEndStep();
    ProcessQueue(4, dt);
    ProcessQueue(0, dt);
    ProcessQueue(2, dt);
    ProcessQueue(3, dt);
    if (m_script)
        m_script(m_frame);
    // Outside a frame the probes are stamped -1, which tells calls made during loading or a reset
    // from those of a frame.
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
    // The players that changed since the reset, in the order they last did,
    // so that a restore gives their time stamps out in the same order.
    std::vector<int> changed;
    for (size_t i = 0; i < m_players.size(); ++i)
        if (m_players[i]->timeStamp >= 0)
            changed.push_back(static_cast<int>(i));
    // With time stamps 5, -1 and 2 for players 0, 1 and 2, player 1 is left out and the order
    // becomes 2, 0.
    std::sort(changed.begin(), changed.end(),
              [&](int a, int b) { return m_players[size_t(a)]->timeStamp < m_players[size_t(b)]->timeStamp; });
    // Most significant byte first, as fread_be_u32 reads it back: 258 becomes 0, 0, 1, 2. The
    // lambda and the players stream append to the same vector, so each index lands directly before
    // its player's state.
    auto bigEndian = [&](Qv::u32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            state.players.push_back(static_cast<Qv::u8>(value >> shift));
    };
    bigEndian(static_cast<Qv::u32>(changed.size()));
    ByteVectorOutputStream players(state.players);
    for (int index : changed) {
        bigEndian(static_cast<Qv::u32>(index));
        m_players[size_t(index)]->saveState(players);
    }
    state.logic = storeLogicState(*this);
    state.frame = m_frame;
    return state;
}

bool TestTableHost::restore(const StoredState& state)
{
    // The parts load one after another, so a refusal leaves the ones before it already loaded;
    // m_frame changes only when all three went through.
    Qv::MemoryInputStream physics(state.physics.data(), static_cast<Qv::s32>(state.physics.size()));
    if (!m_scene.loadState(physics))
        return false;
    if (!restorePlayers(state.players))
        return false;
    if (restoreLogicState(*this, state.logic) != LogicRestore::Restored)
        return false;
    m_frame = state.frame;
    return true;
}

bool TestTableHost::restorePlayers(const std::vector<Qv::u8>& bytes)
{
    constexpr size_t entry = 4 + AnimationPlayer::kStateSize;
    Qv::MemoryInputStream in(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    if (bytes.size() < 4)
        return false;
    const Qv::u32 count = in.fread_be_u32();
    // The size must match exactly: two stored players need 4 + 2 * (4 + kStateSize) bytes.
    // Bounding count by the number of players first keeps the product small.
    if (count > m_players.size() || bytes.size() != 4 + count * entry)
        return false;
    for (Qv::u32 i = 0; i < count; ++i) {
        const size_t at = 4 + i * entry;
        // Decoded from the bytes rather than the stream, which stays just after the count for the
        // second pass. All indices are checked before any player is changed.
        const Qv::u32 index = (Qv::u32(bytes[at]) << 24) | (Qv::u32(bytes[at + 1]) << 16) |
                              (Qv::u32(bytes[at + 2]) << 8) | Qv::u32(bytes[at + 3]);
        if (index >= m_players.size())
            return false;
    }
    // Only players that had changed were stored, so the others must return to their reset state
    // here. With the counter back at 0, loading in stored order repeats the order of the stamps.
    for (const auto& p : m_players)
        p->reset();
    animationTimeStamp = 0;
    for (Qv::u32 i = 0; i < count; ++i)
        m_players[in.fread_be_u32()]->loadState(in);
    return true;
}

Qv::Fp::Transformable* TestTableHost::FindTransformable(const Qv::PureString& name)
{
    // The first node of a name wins, so a later node with the same name cannot be reached by name.
    for (const auto& entry : m_nodes)
        if (Qv::PureString(entry->name.data(), static_cast<Qv::s32>(entry->name.size())) == name)
            return entry->node;
    return nullptr;
}

Physics::Collidable* TestTableHost::TakeCollidable(Qv::Fp::Transformable& node)
{
    for (const auto& entry : m_nodes) {
        if (entry->node != &node)
            continue;
        // A shape is given out once: a second request, or a node without a shape, gets null. The
        // entry keeps ownership, so the taker must not delete it.
        if (entry->taken || !entry->shape)
            return nullptr;
        entry->taken = true;
        return entry->shape.get();
    }
    return nullptr;
}

Physics::Ball* TestTableHost::GetRegisteredBall(int index)
{
    // With two balls, indices 0 and 1 give a ball, while -1 and 2 give null.
    return index >= 0 && index < ballCount() ? m_balls[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace zztest
