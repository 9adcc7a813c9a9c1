#pragma once
// Stand-in of the table scene (Table) as the logic host and the play table
// use it, until the real scene (model, cameras, rendering, stored state)
// exists: the physics scene with its step, the hold switch, the players
// that stopped this frame, the operator-menu mode and display overrides,
// the debug-key names, the nudge request, the arcade-effect flags and the
// multiplayer index. Its frame steps the physics scene unless held. Calls
// are recorded (Standins::recordCall, "Table::reset 0", ...).
#include "Physics/scene.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class AnimationPlayer;
namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv
class DotMatrixDevice;
class FRTarget;
class TableInfo;

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv

class Table {
public:
    explicit Table(TableInfo* info);
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    virtual void initialize(bool unused);
    // Before the logic's reset (with true at every table reset).
    void preReset(bool full);
    virtual void reset(bool full);
    virtual void restart();
    void shutdown();
    // The scene's stored state; the stand-in has none of its own. Load
    // answers false (table unchanged) for a block that does not fit.
    virtual void saveState(Qv::OutputStream& stream);
    virtual bool loadState(Qv::InputStream& stream, int version);
    void addToLoadRepository(const Qv::PureString& model, const Qv::PureString& score);

    // The frame: with paused nothing runs (physicsRan false, tablePaused
    // true); else the physics scene steps dt.
    void process(float dt, bool paused, bool& physicsRan, bool& tablePaused);
    // Ignored while a nudge runs.
    void nudge(float x, float z);
    // The gravity of the named node's position; the stand-in has no model
    // and keeps the default.
    void setGravity(const Qv::PureString& node);
    Qv::u32 arcadeFxFlags() const { return m_arcadeFxFlags; }
    int multiPlayerIndex(int player) const;
    void setOperatorMenuMode(int mode) { m_operatorMenuMode = mode; }
    // The table model's node of that name; the stand-in has none.
    Qv::Fp::Transformable* findSpaceByName(const Qv::PureString& name);
    // Appends a debug-key name and gives its index.
    int addDebugKeyName(const Qv::PureString& name);
    void setFixedCameraMode(const Qv::PureString& name, bool now);
    // Five camera names each.
    void setSixaxisCameraMode(const Qv::PureString* names);
    void setSingleBallCameraMode(int ball, const Qv::PureString* names, bool now);
    AnimationPlayer* addAnimationPlayer(FRTarget& owner, const Qv::PureString& name);
    AnimationPlayer* addBallAnimationPlayer(FRTarget& owner, const Qv::PureString& name, int ball);

    TableInfo* m_tableInfo;
    Physics::Scene m_physicsScene;
    float m_physicsStep = Physics::defaultMaximumSubStep;
    bool m_hold = false;
    Qv::DynamicArray<AnimationPlayer*> m_finishedPlayers;
    int m_operatorMenuMode = 0;
    int m_dmdPositionOverride = 0;
    int m_dmdSizeOverride = 0;
    Qv::DynamicArray<Qv::String> m_debugKeyNames;
    int m_debugKeyIndex = -1;
    bool m_isMultiplayGame = false;
    DotMatrixDevice* m_dotMatrixDevice = nullptr;
    Qv::u32 m_arcadeFxFlags = 0;
    int m_multiplayPenalty = 0;
    // The nudge in progress: phase (-1 idle) and amplitudes.
    float m_nudgePhase = -1.0f;
    float m_nudgeAmplitudeX = 0.0f;
    float m_nudgeAmplitudeZ = 0.0f;
    // -1 without a meta game.
    int m_multiplayerColor = -1;
    int frames = 0;
};
