#pragma once
// Animated toys: a moving figure, a lifting ramp, a door... one model
// animation cut into clips and seen as a state machine ("MechanicsBaseX",
// "MechanicsBase", "MechanicsX", "Mechanics"; other objects refer to any toy
// as "MechanicsBaseBase"), and "Animation", an object that only owns a
// player of a named animation.
//
// A toy has as many states as its size (the number after its type name);
// "clip<n>" names the clip that brings it into state n. Entering a state
// plays that state's clip on the toy's animation player; when the clip
// reaches its end the table tells the toy (its animation-end list, priority
// 10), and the toy then rests in the state, or plays the clip of the state
// asked for meanwhile (only the last request counts). While it waits for a
// clip end its processing flag is on ("processEnabled", Changeing); the
// queue it registers with (8) is never run. The toy chooses nothing itself:
// controllers, resolvers and buttons call it.
//
// Hot seat: in a hot-seat game each player has the toy's state of their own,
// restored when their turn comes (by a jump, or animated with
// "hotseatRestoreWithAnim"); with "skipHotseat" all players share it.
//
// Table data never stops the table: an animation the table lacks or a clip
// the animation lacks is one log line, and the states concerned have no
// clip; state numbers are clamped to the toy's states and stored values
// outside its tables count as "no clip".
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/WYN/AnimFinishedNotificationTarget.h"
#include "base/dynamicarray.h"

class AnimationPlayer;

// "MechanicsBaseBase": the type references to toys are typed by.
class MechanicsBaseBase : public StateHolder {
    FR_NODE(MechanicsBaseBase, StateHolder);
};

// "MechanicsBaseX" (sizes 2 to 150): the toy.
class MechanicsBase : public MechanicsBaseBase,
                      public AnimFinishedNotificationTarget,
                      public FRProcessable<8>,
                      public FRResource {
    FR_NODE(MechanicsBase, MechanicsBaseBase);

    static constexpr int kMaxStates = 150;
    // "state" and "ball_idx" before they are set.
    static constexpr Qv::s64 kUnset = Qv::s64(-9223372036854775807LL - 1);
    // A blend of PlayClip that asks for the toy's blendTime.
    static constexpr float kBlendTimeOfToy = -3.40282347e+38f;
    // The animation-end list's priority of toys and of their post-load.
    static constexpr int kNoticePriority = 10;
    static constexpr int kPostLoadOrder = 100;

    // The toy a reference names; null for none or a node that is no toy.
    static MechanicsBase* Of(FRTarget* node);

    // --- FRProcessable, FRResource

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetProcessableTarget() override { return this; }
    FRTarget* GetFRTarget() override { return this; }
    void AutoDump() override { FRResource::AutoDump(); }

    // --- what the others call

    // Asks for state s (clamped): true when the toy took it as its new state
    // (a clip will play, or s has no clip), false when nothing changed.
    virtual bool EnterState(int s);
    // Processing on; an idle toy starts the clip of its state at once.
    void EnableProcess() override;
    void DisableProcess() override;
    void Process(float) override {}
    // While it waits for a clip end.
    bool NeedAnimNotification() override;
    // The end of a clip (finished: reported by the table): "AnimFinished"
    // with the clip's state, then rest or the clip of the state asked for.
    void AnimFinished(bool finished) override;
    virtual int GetStateNum() { return m_MemberCount; }

    // Plays the clip of state s (clamped) now, making s the state. blend 0
    // plays without a cross-fade, above 0.0001 fades over that many seconds,
    // below -0.0001 over blendTime. A state without a clip ends at once.
    void PlayClip(int s, float blend);
    // Jumps to the end pose of the clip of state s (clamped), not playing,
    // at rest. A state without a clip leaves the player as it is.
    void GotoState(int s);
    // Makes s (clamped) the state and shows the first frame of its clip,
    // not playing.
    void GotoBegin(int s);
    // Shows the fraction x of the current state's clip.
    void SeekPercent(float x);
    // Moving to a state.
    bool Changeing() const { return processEnabled; }
    // The "Speed" setter: a new value fires "SpeedSetted" and becomes the
    // player's rate.
    void SetSpeed(const float& value);
    float* GetSpeed() { return &Speed; }

    Qv::s32 GetState() override { return static_cast<Qv::s32>(state); }
    float GetStateF() override { return static_cast<float>(state); }
    // The whole stored value, and a plain write of it (as a controller's
    // rewind does: no clamp, nothing played).
    Qv::s64 GetStateValue() const { return state; }
    void SetStateValue(Qv::s64 value) { state = value; }

    // The index of the state's clip in the animation; -1 for a state without
    // one and for a number outside the toy's states.
    int ClipOfState(Qv::s64 s);
    // The seconds of the state's clip; 0.0 without one.
    float ClipDuration(int s);
    AnimationPlayer* GetPlayer() const { return player; }
    bool IsPlaying() const;
    // The state of initialisation, which a reset brings back.
    int GetInitialState() const { return initialState; }

    // --- the lifecycle

    // The player of the animation (of the ball's model with ball_idx).
    void AddToLoadRepository() override;
    // Registers (queue 8, post-load order 100, the animation-end list) and
    // looks up the clips.
    void Initialize() override;
    // At the end pose of its state.
    void PostInitialize() override;
    void PreLoad() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    // Back in the state and at the speed of initialisation, at rest (unless
    // registered as processing).
    void Reset() override;

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    static inline int s_enteringState = -1;
    static inline int s_AnimFinished = -1;
    static inline int s_SpeedSetted = -1;
    static inline int s_debug_unhandled = -1;

    // Properties, in their order.
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    float OrigSpeed = 1.0f;
    float Speed = 1.0f;
    Qv::s64 ball_idx = kUnset;
    FRStr Animation;
    FRStr Geometry;
    Qv::s64 state = kUnset;
    float blendTime = 0.0f;
    bool totalManual = false;
    bool skipHotseat = false;
    bool hotseatRestoreWithAnim = false;
    bool hotseatRestoreWithBlend = false;
    FRStr clip[kMaxStates];

private:
    int Clamp(int s) const;
    int PlayedClip() const;
    // The state whose clip the clip is; -1 for none.
    int StateOfClip(int c) const;
    // clipState and stateClip from the clip names (once; a resolver may ask
    // for clip lengths before the toy's own initialisation).
    void BuildClipTables();

    AnimationPlayer* player = nullptr;
    // Per clip of the animation its state, per state its clip (-1: none).
    Qv::DynamicArray<int> clipState;
    Qv::DynamicArray<int> stateClip;
    bool clipTablesBuilt = false;
    int initialState = 0;
    int stateBeforeLoad = 0;
};

// "MechanicsBase": a toy of 8 states.
class MechanicsBase8 : public MechanicsBase {
    FR_NODE(MechanicsBase8, MechanicsBase);
};

// "MechanicsX": the same sizes as "MechanicsBaseX".
class MechanicsX : public MechanicsBase {
    FR_NODE(MechanicsX, MechanicsBase);
};

// "Mechanics": a toy of 8 states.
class Mechanics : public MechanicsBase {
    FR_NODE(Mechanics, MechanicsBase);
};

// "Animation": owns a player of "Animation" (of ball ball_idx's model when
// set), nothing else.
class FRAnimation : public FRTarget {
    FR_NODE(FRAnimation, FRTarget);

    void AddToLoadRepository() override;
    AnimationPlayer* GetPlayer() const { return player; }

    Qv::s64 ball_idx = MechanicsBase::kUnset;
    FRStr Animation;

private:
    AnimationPlayer* player = nullptr;
};

// References to toys.
FR_OBJECT_PVP(FRMechanicsBaseBasePVP, MechanicsBaseBase, "MechanicsBaseBase");
