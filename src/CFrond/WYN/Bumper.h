#pragma once
// The kickers: bumpers ("Bumper") and sling shots ("SlingShot"), and the
// interfaces through which game modes reach them ("BumperInterface",
// "SlingShotInterface", both "SBInterfaceBase").
//
// A kicker's physics bodies do the kicking in the physics sub-steps: a ball
// that arrives fast enough is shot away and the body raises its hit flag;
// contacts faster than the body's registration speed are listed. Once a frame
// (queue 4) the element turns that into one "hit" (with a controller
// vibration and its hit clip), however many kicks there were, while its hit
// clip is not still playing, and hands every listed contact to the
// interfaces that are on.
//
// Interfaces: a game mode switches its interface on and off ("setOn",
// "setOff", "set"); while the mode does not run a request is only kept in
// "LastProcessEnabled" and applied when the mode continues. An interface that
// is on receives the kicker's hits and contacts and fires them as its own
// "hit" and "contact". The kicker keeps the interfaces that are on in
// "Callbacks" (the order they were switched on) and calls a copy of that list,
// so that a called interface may switch itself or others off.
//
// A bumper's interface may also override the bumper's three kick settings
// while it is on; switching any interface off (or releasing the bumper)
// gives the bumper back its own settings from the logic file. No setting
// reaches a tilted bumper.
//
// Table data never stops the table: a kicker whose model node is missing goes
// without its body; a missing animation file or clip leaves it without a hit
// clip (one log line each); an interface without "Resource" or "Owner" logs
// one line and does nothing.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/Tiltable.h"
#include "base/dynamicarray.h"

class AnimationPlayer;
class Bumper;
class HalfSlingShot;
class SBInterfaceBase;

namespace Physics {
struct Contact;
} // namespace Physics

// What bumpers and sling shots share: the per-frame logic node (queue 4), a
// resource of game modes, tiltable, with its interface list and hit clip.
class KickerElement : public FRProcessableTarget<4>, public FRResource, public Tiltable {
public:
    ~KickerElement() override;

    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }

    // Appends the interface unless it is listed already.
    void RegisterInterface(SBInterfaceBase* iface);
    // Removes it when listed; the entries behind it move up.
    void UnregisterInterface(SBInterfaceBase* iface);

    AnimationPlayer* GetPlayer() const { return player; }
    int GetClipIndex() const { return clipIndex; }

    // The interfaces that are on, in the order they were switched on.
    Qv::DynamicArray<SBInterfaceBase*> Callbacks;

protected:
    // The hit clip is not playing (no clip at all counts as not playing when
    // the kicker needs none).
    bool IsHitClipIdle(bool withoutPlayer) const;
    // The controller's left motor for 0.1 s at full strength, the kicker's
    // "hit", its hit clip; then Activated on the interfaces when told.
    void ReportHit(int hitSignal, bool activate);
    // Every contact to every interface that is on, in list order.
    void ForwardContacts(const Qv::DynamicArray<Physics::Contact>& contacts);
    // The player of the animation, asked of the table when one is named.
    void AskForPlayer(const FRStr& animation);
    void LookUpClip(const FRStr& animation, const FRStr& clip);

    AnimationPlayer* player = nullptr;
    int clipIndex = -1;
    // The copy of Callbacks each pass calls (it keeps its storage).
    Qv::DynamicArray<SBInterfaceBase*> callbackSnapshot;
};

// "Bumper": a pop bumper on the model node "geometry".
class FRBumper : public KickerElement {
    FR_NODE(FRBumper, KickerElement);

    FRBumper() = default;
    ~FRBumper() override;

    // The player of "Animation", when named.
    void AddToLoadRepository() override;
    // Registers for processing and keeps the kick settings of the logic file
    // as the bumper's own.
    void PreInitialize() override;
    // Looks up the hit clip, makes the body and gives it the settings.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // No interfaces, not tilted, processing as registered, own settings.
    void Reset() override;
    void Process(float dt) override;
    // Kicks again at the current velocity (with tiltAutoDisable).
    void TiltEnable() override;
    // With tiltAutoDisable the body no longer kicks or lists contacts; the
    // settings are frozen either way.
    void TiltDisable() override;

    // Back to the settings of the logic file, unless tilted.
    void RestoreOriginalSettings();

    // The setters of "velocity", "strength" and "randomness" (also what the
    // interfaces call): stored and passed to the body, unless tilted.
    void SetVelocity(const float& value);
    void SetStrength(const float& value);
    void SetRandomness(const float& value);
    float* GetVelocity() { return &velocity; }
    float* GetStrength() { return &strength; }
    float* GetRandomness() { return &randomness; }

    bool IsTiltEnabled() const { return tiltEnabled; }
    Bumper* GetBody() const { return body; }

    static inline int s_hit = -1;

    // Properties, in their order (after Callbacks).
    float origVelocity = 0.0f;
    float origStrength = 0.0f;
    float origRandomness = 0.0f;
    bool tiltAutoDisable = true;
    FRStr geometry;
    float velocity = 0.01f;
    float strength = 0.3f;
    float randomness = 6.0f;
    FRStr Animation;
    FRStr Clipname;

private:
    void SetKickSpeed(float speed);

    Bumper* body = nullptr;
    bool tiltEnabled = true;
};

// "SlingShot": two kicking faces on the model nodes "geometry1" and
// "geometry2". "disable" and tilt switch the kick off (the faces then list
// every contact), "enable" and TiltEnable on again. Setting changes reach the
// faces only when the geometry is built, except velocity, which "enable",
// TiltEnable and Reset pass on.
class SlingShot : public KickerElement {
    FR_NODE(SlingShot, KickerElement);

    SlingShot() = default;
    ~SlingShot() override;

    // The player of "Animation", when named.
    void AddToLoadRepository() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // No interfaces, kick on, processing as registered, the animation at
    // the start of the hit clip.
    void Reset() override;
    void Process(float dt) override;
    void TiltEnable() override { OnEnable(); }
    void TiltDisable() override { OnDisable(); }

    // Slots "enable" and "disable".
    void OnEnable();
    void OnDisable();

    HalfSlingShot* GetBody1() const { return body1; }
    HalfSlingShot* GetBody2() const { return body2; }

    static inline int s_hit = -1;

    // Properties, in their order (after Callbacks).
    float ActVelocity = 0.0f;
    FRStr geometry1;
    FRStr geometry2;
    float velocity = 0.001f;
    float strength = 0.8f;
    float base_strength = 0.8f;
    float randomness = 3.0f;
    FRStr Animation;
    FRStr Clipname;

private:
    HalfSlingShot* MakeFace(const FRStr& node);
    void SetKick(float threshold, float registration);

    HalfSlingShot* body1 = nullptr;
    HalfSlingShot* body2 = nullptr;
};

// "SBInterfaceBase": one game mode's interface on one kicker.
class SBInterfaceBase : public FRResourceInterfaceRo {
    FR_NODE(SBInterfaceBase, FRResourceInterfaceRo);

    // Binds to the kicker and the owner; one log line when either is
    // missing.
    void PreInitialize() override;
    // Off.
    void Reset() override;
    // "LastProcessEnabled" = whether it was on; then off.
    void Pause(bool release) override;
    // "set" with LastProcessEnabled.
    void Continue() override;

    // "setOn", "setOff", "set": on or off at once while the owner runs;
    // otherwise the request is only kept in LastProcessEnabled.
    virtual void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    // What the kicker calls while the interface is on.
    virtual void Activated() {}
    virtual void Contact(Physics::Contact& contact) {}

    static inline int s_hit = -1;

    bool LastProcessEnabled = false;

protected:
    // The kicker of "Resource"; null for none.
    virtual KickerElement* GetKicker() { return nullptr; }
    bool IsOwnerRunning();
};

// "BumperInterface": also overrides the bumper's "velocity", "strength" and
// "randomness" while it is on (values left unset take the bumper's own);
// "setVelocity", "setStrength" and "setRandomness" change them and, while
// the owner runs, the bumper's at once.
class BumperInterface : public SBInterfaceBase {
    FR_NODE(BumperInterface, SBInterfaceBase);

    void PreInitialize() override;
    // Off, then its initial values through the three slots.
    void Reset() override;
    void EnableProcess() override;
    void DisableProcess() override;
    void Deallocate(FRResource* resource) override;
    void Activated() override;
    void Contact(Physics::Contact& contact) override;

    void OnsetVelocity(const float& value);
    void OnsetStrength(const float& value);
    void OnsetRandomness(const float& value);

    static inline int s_contact = -1;

    float velocity = 0.0f;
    float strength = 0.0f;
    float randomness = 0.0f;
    bool Locked = false;
    FRBumper* Resource = nullptr;

protected:
    KickerElement* GetKicker() override { return Resource; }

private:
    // Gives the bumper the value when the owner runs.
    bool MayChangeBumper();
    float initialVelocity = 0.0f;
    float initialStrength = 0.0f;
    float initialRandomness = 0.0f;
};

// "SlingShotInterface": hits and contacts only.
class SlingShotInterface : public SBInterfaceBase {
    FR_NODE(SlingShotInterface, SBInterfaceBase);

    // Only while the owner runs: on and registered.
    void EnableProcess() override;
    // Off and unregistered, whatever the owner's state.
    void DisableProcess() override;
    void Activated() override;
    void Contact(Physics::Contact& contact) override;

    static inline int s_contact = -1;

    SlingShot* Resource = nullptr;

protected:
    KickerElement* GetKicker() override { return Resource; }
};

// References to the kickers' interfaces, bumpers and sling shots.
FR_OBJECT_PVP(FRSBInterfacePVP, SBInterfaceBase, "SBInterfaceBase");
class FRSBInterfaceArrayPVP : public FRArrayPVP<SBInterfaceBase*, FRSBInterfacePVP> {};
FR_OBJECT_PVP(FRBumperPVP, FRBumper, "Bumper");
FR_OBJECT_PVP(FRSlingShotPVP, SlingShot, "SlingShot");
