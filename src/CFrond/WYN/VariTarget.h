#pragma once
// Moving targets ("VariTarget"): a target that a ball pushes back along its
// model node's x axis, which a spring draws back to rest; after a driving
// hit it holds its place for "lockTime" seconds. And the interfaces through
// which game modes hear it and tune it ("VariTargetInterface").
//
// The body does all the motion in the physics sub-steps, whether or not an
// interface listens; the element's settings reach it when the geometry is
// built (later changes of the properties do not). A ball contact faster than
// "velocity" is a hit; a slower one still drives the target.
//
// An interface that is on looks at the body once a frame (queue 2, after the
// physics):
//   - a frame with hits fires "hit" once and marks the target hit;
//   - a hit target that stands still while its hold runs is locked:
//     "targetLocked", then "peek" with how far in it stands; a locked target
//     whose hold ended (its time ran out, "unlock", the table's reset) fires
//     "targetUnlocked" once;
//   - while the target stands in, "posUpTo0" with how far.
// Its "unlock", "setStrength" and "setLockTime" act on the body while its
// game mode runs (on or not); switching follows ElementInterface.h, and
// every switch forgets the hit.
//
// Table data never stops the table: a target whose model node is missing, or
// whose node has no usable x axis to move along, goes without its body (one
// log line); an interface without "Resource" or "Owner" logs one line and
// does nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"

class VariTarget;

class FRVariTarget : public FRResourceTarget {
    FR_NODE(FRVariTarget, FRResourceTarget);

    FRVariTarget() = default;
    ~FRVariTarget() override;

    // Makes the body on the model node with the target's settings, at rest.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // Ends a running hold; the body keeps its spring and lock time.
    void Reset() override;

    VariTarget* GetBody() const { return body; }

    FRStr geometry;
    float strength = 200.0f;
    float massInverse = 2.0f;
    float maxDistance = 1.0f;
    float friction0 = 0.0f;
    float friction1 = 0.0f;
    float friction2 = 0.0f;
    float velocity = 0.1f;
    float lockTime = 1.0f;

private:
    // The node's x axis can be normalised; otherwise one log line.
    bool HasUsableAxis();

    VariTarget* body = nullptr;
};

FR_OBJECT_PVP(FRVariTargetPVP, FRVariTarget, "VariTarget");

// "VariTargetInterface": one game mode's view of one moving target.
class VariTargetInterface : public FRResourceInterface {
    FR_NODE(VariTargetInterface, FRResourceInterface);

    // Binds to the target and the owner; one log line when either is
    // missing.
    void PreInitialize() override;
    // Off, not locked.
    void Reset() override;
    // Forget the hit; on only while the mode runs.
    void EnableProcess() override;
    // Forget the hit; off.
    void DisableProcess() override;
    // "LastProcessEnabled" = whether it was on; then off.
    void Pause(bool release) override;
    // "set" with LastProcessEnabled.
    void Continue() override;
    // Off when its mode lets the target go.
    void Deallocate(FRResource* resource) override;
    void Process(float dt) override;

    // "set", "setOn", "setOff".
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    // While the mode runs: the hold ends and the hit is forgotten.
    void Onunlock();
    // While the mode runs: the body's spring, and its lock time from the
    // next hit.
    void OnsetStrength(const float& value);
    void OnsetLockTime(const float& value);

    static inline int s_posUpTo0 = -1;
    static inline int s_peek = -1;
    static inline int s_targetLocked = -1;
    static inline int s_targetUnlocked = -1;
    static inline int s_hit = -1;

    bool LastProcessEnabled = false;
    bool Locked = false;
    bool Hitted = false;
    FRVariTarget* Resource = nullptr;

private:
    // The body of the target while the mode runs; null otherwise.
    VariTarget* RunningBody();
};
