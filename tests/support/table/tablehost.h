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
//   - animations held in memory under their names, and the animation players
//     elements ask for, bound to the nodes by the animations' node names (or
//     model indices in the order the nodes were added);
//   - the controller adapter (FRController), served to the logic as the
//     table's (ControllerHost), initialised with the logic and reset with
//     the table; the elements' vibrations are recorded and reach it;
//   - the frame of the table: the application's input step (a hook), the
//     adapter's Process, the players advance (those that stop are listed for
//     the frame), the physics step, then the logic step (engine time, the
//     nudge hook when the adapter latched a gesture, queues 5, 7 and 6, the
//     stuck-ball hook, the animation-end notices of the players that stopped
//     (ElementHost's list), the animation-end hook, queues 4, 0, 2 and 3), then a
//     test's script for the frame, the probes stamped with the frame number;
//   - the stored table state: the physics snapshot, the players (as the
//     table stores them), then the logic graph.
//
// Build the model and the balls first, then load the logic (loadLogic runs
// the engine's phases, geometry included, and the reset before play).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYNController.h"
#include "CFrond/WYN/animation_player.h"
#include "Physics/mesh.h"
#include "Physics/scene.h"
#include "base/outputstream.h"
#include "meshwriter.h"
#include "scene/model.h"
#include "support/table/codemodel.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"
#include "support/logic/logictext.h"

namespace Qv {
namespace Fp {
class Animation;
class Transformable;
} // namespace Fp
} // namespace Qv

namespace zztest {

// A collision mesh of the triangles, as the model reader would read it; null
// when the writer's record does not load.
std::unique_ptr<Physics::Mesh> meshOf(const std::vector<MeshTool::Triangle>& triangles, float cellSize);

// Keeps every byte written to it.
class ByteVectorOutputStream : public Qv::OutputStream {
public:
    explicit ByteVectorOutputStream(std::vector<Qv::u8>& bytes) : m_bytes(bytes) {}
    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override;
    void writeSafe(const void* data, Qv::s32 count) override;
    Qv::s32 position() const override { return static_cast<Qv::s32>(m_bytes.size()); }

private:
    std::vector<Qv::u8>& m_bytes;
};

// The table's usual frame and gravity (a playfield at 6.5 degrees, up the
// table towards -z).
constexpr float kTableFrame = 1.0f / 60.0f;
extern const Qv::Vector3_float kTableGravity;

class TestTableHost : public TestLogicEngine, public ElementHost, public ControllerHost {
public:
    // The logic version is the one the table catalogue would give (13, a
    // recent table, unless told).
    explicit TestTableHost(int logicVersion = 13, Qv::Vector3_float gravity = kTableGravity);
    // Destroys the elements' bodies before the scene and the model.
    ~TestTableHost() override;
    // The table's start: the nodes add what they load (players) to the load
    // repository, then the engine's four phases.
    void Initialize() override;
    // The table's reset: every player reset, the players' time stamps from
    // 0, then the engine's reset, then the controller adapter's.
    void Reset() override;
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

    // --- animations and the controller

    // The animation file "<name>.qva" of the table, for players asked for
    // later (build the nodes it drives first).
    void addAnimation(const std::string& name, std::unique_ptr<Qv::Fp::Animation> animation);
    // The players elements asked for, in that order.
    int playerCount() const { return static_cast<int>(m_players.size()); }
    AnimationPlayer& player(int index) { return *m_players[static_cast<size_t>(index)]; }
    // The time stamps of the table's players (0 at the reset and before a
    // restore).
    int animationTimeStamp = 0;
    // The players that stopped playing in the last frame.
    const std::vector<AnimationPlayer*>& stoppedPlayers() const { return m_stoppedPlayers; }

    struct Vibration {
        float duration;
        float strength;
        long long frame;
    };
    std::vector<Vibration> vibrations;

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

    // The application's step before the table's frame (the input mapper's
    // process; zztest::ScriptedInput::step), with the frame's dt.
    std::function<void(float dt)> inputStep;
    // The nudge manager's nudge, in the logic step of a frame whose adapter
    // Process latched a gesture.
    std::function<void()> nudgeStep;
    // The nudge manager and stuck-ball barrier step, and what the frame
    // does after the animation-end notices; empty hooks do nothing.
    std::function<void(float dt)> stuckBallStep;
    std::function<void()> animationEndStep;
    // What the player and the table's other parts do in each frame, after
    // its logic step, with the frame's number (probes record that frame).
    void setScript(std::function<void(long long frame)> script) { m_script = std::move(script); }

    // --- the stored table state

    struct StoredState {
        std::vector<Qv::u8> physics;
        std::vector<Qv::u8> players;
        RCOReference<DataBuffer> logic;
        long long frame = 0;
    };
    StoredState store();
    // Physics, players, then the logic graph; false when one is refused.
    bool restore(const StoredState& state);

    // --- ElementHost

    // Both kinds of add: logic nodes by type and name (TestLogicEngine),
    // bodies and sensors at model nodes (ElementHost).
    using TestLogicEngine::add;
    using ElementHost::add;
    Qv::Fp::Transformable* FindTransformable(const Qv::PureString& name) override;
    Physics::Ball* GetRegisteredBall(int index) override;
    Physics::Scene* GetScene() override { return &m_scene; }
    AnimationPlayer* AddAnimationPlayer(FRTarget& owner, const Qv::PureString& name) override;
    AnimationPlayer* AddAnimationBallPlayer(FRTarget& owner, const Qv::PureString& name, int ball) override;
    void SetLeftVibration(float duration, float strength) override;
    float GetTimeScale() override { return timeScale; }
    // Kept in gadgets (the fake table draws nothing).
    bool AddBigyo(Bigyo& gadget) override
    {
        gadgets.push_back(&gadget);
        return true;
    }
    std::vector<Bigyo*> gadgets;

    // The table's slow-motion factor: each frame's dt after the input step
    // is scaled by it (players, physics and logic).
    float timeScale = 1.0f;

    // --- ControllerHost

    FRController* GetController() override { return &m_adapter; }
    FRController& adapter() { return m_adapter; }

protected:
    Physics::Collidable* TakeCollidable(Qv::Fp::Transformable& node) override;

private:
    struct ModelNode {
        std::string name;
        // Owned by the model.
        Qv::Fp::Transformable* node = nullptr;
        std::unique_ptr<Physics::Collidable> shape;
        bool taken = false;
    };
    ModelNode& makeNode(const std::string& name, const Qv::Matrix_float& world);
    AnimationPlayer* makePlayer(const Qv::PureString& name, int ballModel);
    void advancePlayers(float dt);
    bool restorePlayers(const std::vector<Qv::u8>& bytes);

    // The model's nodes outlive everything that points at them.
    Qv::Fp::Model m_model;
    CodeModel m_codeModel{m_model};
    Physics::Scene m_scene;
    std::vector<std::unique_ptr<ModelNode>> m_nodes;
    std::vector<std::unique_ptr<Physics::Ball>> m_balls;
    std::unique_ptr<Physics::Collidable> m_playfieldShape;
    std::unique_ptr<Qv::Fp::Transformable> m_playfieldNode;
    std::unique_ptr<Physics::RigidBody> m_playfield;
    // Animations before players: the players go first.
    std::vector<std::pair<std::string, std::unique_ptr<Qv::Fp::Animation>>> m_animations;
    std::vector<std::unique_ptr<AnimationPlayer>> m_players;
    std::vector<AnimationPlayer*> m_stoppedPlayers;
    long long m_frame = 0;
    std::function<void(long long frame)> m_script;
    FRController m_adapter{this};
};

} // namespace zztest
