#pragma once
// Spinners: the element ("Spinner") and the interfaces through which game
// modes hear and steer it ("SpinnerInterface", "SpinnerInterfaceNG").
//
// A spinner is a flap on an axle (the model node's x axis) that a passing
// ball sets turning. Its body (the physics Spinner) does the turning in the
// physics sub-steps: gravity on the flap, up to eight return springs and
// eight pairs of end stops, a bearing friction, and the answer to the ball;
// it counts completed turns and can be locked. The element copies its
// settings into the body when the geometry is built (later changes reach it
// only through the friction slots) and records a spring and an end stop for
// each member 0 to N-1 whose angle is set (the member count N comes from the
// type name, "Spinner2"; 8 by default).
//
// Springs, end stops and the lock are enabled only by the interfaces. An
// enable bit reaches the body only for a member that got its record: a stop
// without one would act at angle 0.
//
// "SpinnerInterface" reports completed turns ("rotate" with their number,
// once in a frame) and the flap's position on request. "SpinnerInterfaceNG"
// measures the rotation frame by frame in fractions of a turn: the start of a
// run forward or backward, its end with its largest step, each full turn of
// a run, the angle, every contact the body listed; it switches the members'
// springs and stops and the lock, and a table reset brings back the values
// its logic file gave.
//
// Table data never stops the table: a spinner whose model node is missing
// goes without its body (one log line); an interface without "Resource" or
// "Owner" logs one line and does nothing.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"

class Spinner;

// "Spinner": the element on the model node "geometry".
class FRSpinner : public FRResourceTarget {
    FR_NODE(FRSpinner, FRResourceTarget);

    static constexpr int kMembers = 8;

    FRSpinner() = default;
    ~FRSpinner() override;

    // Makes the body, gives it the settings and the members' records.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // The flap stops turning where it stands; springs and stops off, the
    // lock kept.
    void Reset() override;

    // Slots "setFriction0" .. "setFriction2": the property and the body's
    // friction at once.
    void OnsetFriction0(const float& value);
    void OnsetFriction1(const float& value);
    void OnsetFriction2(const float& value);

    Spinner* GetBody() const { return body; }
    // The enable bits (the body's layout) of the members that got a record.
    Qv::u32 GetConfiguredBits() const { return configured; }
    // Sets or clears the body's enable bits given (springs and end stops);
    // bits of members without a record stay clear.
    void SetEnableBits(Qv::u32 bits, bool on);
    // The body's springs and end stops become exactly the bits given (of
    // the members with a record); the lock stays.
    void ReplaceEnableBits(Qv::u32 bits);
    void SetLocked(bool locked);
    bool IsLocked() const;

    // Properties, in their order.
    FRStr geometry;
    float mass = 10.0f;
    float friction0 = 1.5f;
    float friction1 = 0.0f;
    float friction2 = 0.015f;
    float MomentOfInertiaInverse = 20000.0f;
    float CenterOfMass = 0.005f;
    float SpringAngle[kMembers] = {};
    float SpringStrength[kMembers] = {};
    float LimitAngle[kMembers] = {};
    float LimitBounce[kMembers] = {};
    float contactRegistrationVelocity = 0.02f;

private:
    Spinner* body = nullptr;
    Qv::u32 configured = 0;
};

FR_OBJECT_PVP(FRSpinnerPVP, FRSpinner, "Spinner");

// What both spinner interfaces share: the spinner, its owner, the request
// kept while the owner does not run.
class SpinnerInterfaceCommon : public FRResourceInterfaceRo {
public:
    // Binds to the spinner and the owner; one log line when either is
    // missing.
    void PreInitialize() override;
    // "LastProcessEnabled" = whether it processes; then off.
    void Pause(bool release) override;

    // The body of the spinner of "Resource" when the interface has an
    // owner; null otherwise (the interface then does nothing).
    Spinner* GetBody();

    bool LastProcessEnabled = false;
    FRSpinner* Resource = nullptr;
};

// "SpinnerInterface": completed turns.
class SpinnerInterface : public SpinnerInterfaceCommon {
    FR_NODE(SpinnerInterface, SpinnerInterfaceCommon);

    void Initialize() override {}
    // Off, Last 0, then the processing reset.
    void Reset() override;
    // "set" with LastProcessEnabled; turns made meanwhile are never
    // reported.
    void Continue() override;
    // "rotate" with the turns completed since the last report.
    void Process(float dt) override;

    // "set", "setOn", "setOff": on or off while the owner runs; otherwise
    // the request is kept in LastProcessEnabled.
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    // "getRotation": "RotationPosition" with the flap's position in turns.
    void OngetRotation();

    static inline int s_rotate = -1;
    static inline int s_RotationPosition = -1;

    // The body's turn count at the last report.
    Qv::s64 Last = 0;
};

// "SpinnerInterfaceNG": runs, turn-arounds, the angle, contacts; the
// members' springs and stops and the lock.
class SpinnerInterfaceNG : public SpinnerInterfaceCommon {
    FR_NODE(SpinnerInterfaceNG, SpinnerInterfaceCommon);

    static constexpr int kMembers = 8;

    // Takes the snapshot of the logic file's values, resets, post-load
    // order 42.
    void Initialize() override;
    // Asks for PostPostLoad when processing is to be on.
    bool PostLoad() override;
    // While the owner runs: members 0 to N-1's choices into the body.
    void PostPostLoad() override;
    // The logic file's values again, processing off.
    void Reset() override;
    // "set" with LastProcessEnabled.
    void Continue() override;
    void Process(float dt) override;

    // Every saved property back to its value at Initialize.
    virtual void PreReset();

    // "set", "setOn", "setOff": on or off while the owner runs, otherwise
    // kept in LastProcessEnabled; on also restarts the measuring from the
    // flap's position and writes all members' choices into the body, whether
    // the owner runs or not.
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    // "getAngle": "Angle" with LastRot (the position at the last frame with
    // motion or at the last switch-on).
    void OngetAngle();
    // Member slots: the member's choice, and the body's bit while the owner
    // runs. Members outside 0 to 7 change nothing.
    void OnenableSpring(const Qv::s64& member) { SetMember(kSpring, member, true); }
    void OndisableSpring(const Qv::s64& member) { SetMember(kSpring, member, false); }
    void OnenableLimit0(const Qv::s64& member) { SetMember(kLimit0, member, true); }
    void OndisableLimit0(const Qv::s64& member) { SetMember(kLimit0, member, false); }
    void OnenableLimit1(const Qv::s64& member) { SetMember(kLimit1, member, true); }
    void OndisableLimit1(const Qv::s64& member) { SetMember(kLimit1, member, false); }
    // "lock", "unlock": the body's lock while the owner runs.
    void Onlock();
    void Onunlock();
    // "isLocked": "Locked" with the body's lock.
    void OnisLocked();

    static inline int s_Angle = -1;
    static inline int s_RotationStopped = -1;
    static inline int s_RotationStoppedWithSpeed = -1;
    static inline int s_RotationStartForward = -1;
    static inline int s_RotationStartBackward = -1;
    static inline int s_TurnAround = -1;
    static inline int s_Contact = -1;
    static inline int s_Locked = -1;

    // Properties, in their order (after LastProcessEnabled).
    float LastRot = 0.0f;
    float LastDelta = 0.0f;
    float MaxDelta = 0.0f;
    float SummaRotation = 0.0f;
    bool autoAngleReport = false;
    float deltaLimit = 0.01f;
    float stopDeltaLimit = 0.001f;
    bool SpringEnable[kMembers] = {};
    bool LimitEnable0[kMembers] = {};
    bool LimitEnable1[kMembers] = {};

private:
    // The three choices of a member.
    enum Family { kSpring, kLimit0, kLimit1 };
    void SetMember(Family family, const Qv::s64& member, bool on);
    // The member's choice in the family and its bit in the body's word.
    bool& ChoiceOf(Family family, int m);
    static Qv::u32 BitOf(Family family, int m);
    // The enable bits of the choices of all members.
    Qv::u32 ChosenBits();

    RCOReference<DataBuffer> initialValues;
};
