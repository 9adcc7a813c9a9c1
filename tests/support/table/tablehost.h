#pragma once
// zztest::TestTableHost: a table for the element tests, without a model file,
// a renderer or the table's other services. It is a logic engine (a
// TestLogicEngine) and the elements' host (ElementHost), and it holds:
//   - a physics scene (material 2 solid, the table host's iteration limits,
//     the gravity given);
//   - a model made in code: named nodes placed by world matrices, each with
//     a sphere or mesh shape or none, which elements find by name and whose
//     shapes their bodies and sensors take;
//   - the playfield, a static mesh body of the table's own;
//   - balls, registered in slots 0, 1, ... as the table registers its logic
//     balls (the slot is the ball's mask bit);
//   - the frame of the table: the physics step, then the logic step (engine
//     time, queues 5, 7 and 6, the stuck-ball hook, the animation-end hook,
//     queues 4, 0, 2 and 3), then a test's script for the frame, the probes
//     stamped with the frame number;
//   - the stored table state: the physics snapshot, then the logic graph.
//
// Build the model and the balls first, then load the logic (loadLogic runs
// the engine's phases, geometry included, and the reset before play).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/ElementHost.h"
#include "Physics/scene.h"
#include "meshwriter.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"
#include "support/logic/logictext.h"

namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace zztest {

// The table's usual frame and gravity (a playfield at 6.5 degrees, up the
// table towards -z).
constexpr float kTableFrame = 1.0f / 60.0f;
extern const Qv::Vector3_float kTableGravity;

class TestTableHost : public TestLogicEngine, public ElementHost {
public:
    // The logic version is the one the table catalogue would give (13, a
    // recent table, unless told).
    explicit TestTableHost(int logicVersion = 13, Qv::Vector3_float gravity = kTableGravity);
    // Destroys the elements' bodies before the scene and the model.
    ~TestTableHost() override;
    TestTableHost(const TestTableHost&) = delete;
    TestTableHost& operator=(const TestTableHost&) = delete;

    Physics::Scene& scene() { return m_scene; }

    // --- the model

    // A node without a shape (wires, magnets), placed at the world matrix or
    // at a position.
    Qv::Fp::Transformable& addNode(const std::string& name, const Qv::Matrix_float& world);
    Qv::Fp::Transformable& addNode(const std::string& name, Qv::Point3_float position);
    // A node whose shape is a sphere (material 1 senses without touching).
    Qv::Fp::Transformable& addSphereNode(const std::string& name, Qv::Point3_float position, float radius,
                                         int material = 1);
    // A node whose shape is the mesh of the triangles, in the node's frame.
    Qv::Fp::Transformable& addMeshNode(const std::string& name, const std::vector<MeshTool::Triangle>& triangles,
                                       const Qv::Matrix_float& world, float cellSize = 0.05f);
    // The playfield's static body (triangles in world coordinates).
    void addPlayfield(const std::vector<MeshTool::Triangle>& triangles, float cellSize = 0.1f);

    // --- balls (radius 0.0135 m, 80 g)

    // Registers a ball in the next slot and gives the slot; -1 when the
    // scene is full.
    int addBall(Qv::Point3_float position, Qv::Vector3_float velocity = {0.0f, 0.0f, 0.0f});
    Physics::Ball& ball(int slot) { return *m_balls[static_cast<size_t>(slot)]; }
    int ballCount() const { return static_cast<int>(m_balls.size()); }
    // Moves a ball (its previous position too) and sets its velocity.
    void putBall(int slot, Qv::Point3_float position, Qv::Vector3_float velocity = {0.0f, 0.0f, 0.0f});

    // --- logic

    // Parses a text logic file, runs the four phases and (with reset) the
    // engine reset the table runs before play.
    bool loadLogic(const std::string& text, bool reset = true);
    bool loadLogic(const std::vector<std::string>& lines, bool reset = true);

    // --- the frame

    // One table frame of dt.
    void stepFrame(float dt = kTableFrame);
    void step(int frames, float dt = kTableFrame);
    // The frames run so far (or the frame a restored state was taken at).
    long long frame() const { return m_frame; }

    // The nudge manager and stuck-ball barrier step, and the animation-end
    // notices; empty hooks do nothing.
    std::function<void(float dt)> stuckBallStep;
    std::function<void()> animationEndStep;
    // What the player and the table's other parts do in each frame, after
    // its logic step, with the frame's number (probes record that frame).
    void setScript(std::function<void(long long frame)> script) { m_script = std::move(script); }

    // --- the stored table state

    struct StoredState {
        std::vector<Qv::u8> physics;
        RCOReference<DataBuffer> logic;
        long long frame = 0;
    };
    StoredState store();
    // Physics first, then the logic graph; false when either is refused.
    bool restore(const StoredState& state);

    // --- ElementHost

    // Both kinds of add: logic nodes by type and name (TestLogicEngine),
    // bodies and sensors at model nodes (ElementHost).
    using TestLogicEngine::add;
    using ElementHost::add;
    Qv::Fp::Transformable* FindTransformable(const Qv::PureString& name) override;
    Physics::Ball* GetRegisteredBall(int index) override;
    Physics::Scene* GetScene() override { return &m_scene; }

protected:
    Physics::Collidable* TakeCollidable(Qv::Fp::Transformable& node) override;

private:
    struct ModelNode {
        std::string name;
        std::unique_ptr<Qv::Fp::Transformable> node;
        std::unique_ptr<Physics::Collidable> shape;
        bool taken = false;
    };
    ModelNode& makeNode(const std::string& name, const Qv::Matrix_float& world);

    Physics::Scene m_scene;
    std::vector<std::unique_ptr<ModelNode>> m_nodes;
    std::vector<std::unique_ptr<Physics::Ball>> m_balls;
    std::unique_ptr<Physics::Collidable> m_playfieldShape;
    std::unique_ptr<Qv::Fp::Transformable> m_playfieldNode;
    std::unique_ptr<Physics::RigidBody> m_playfield;
    long long m_frame = 0;
    std::function<void(long long frame)> m_script;
};

} // namespace zztest
