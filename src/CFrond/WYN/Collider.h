#pragma once
// Colliders ("Collider"): passive pieces of the table's geometry whose ball
// contacts the logic watches, and their game modes' interfaces
// ("ColliderInterface").
//
// A collider's static body (the collision shape of its model node
// "geometry") lists each frame the ball contacts that approach faster than
// "ContactRegistrationVelocity" (a change reaches the body at once, so it
// acts from the next frame's contacts). An interface that is on reports,
// once a frame, one "contact" per ball that touched: the ball's fastest
// contact of the frame (the first of equal ones), in the order the balls
// first touched.
//
// Interfaces switch as element interfaces do (ElementInterface.h): "set",
// "setOn" and "setOff" act while the game mode runs, are kept otherwise and
// applied when it continues.
//
// "debugColor" is a colour from DebugColorList, kept and saved for the
// table's tools; "PURPLE" has RED's value and reads back as "RED".
//
// Table data never stops the table: a collider whose model node is missing
// goes without its body; an interface without "Resource" or "Owner" logs one
// line and does nothing.
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "base/colorrgb3f.h"

class Collider;

// The nine debug colours (components 0 to 255).
class DebugColorList {
public:
    static constexpr unsigned kCount = 9;
    static FRStr GetLabel(unsigned index);
    static Qv::ColorRgb3f GetValue(unsigned index);
    static FRStr GetSignature() { return FRStr::Ref("ColorRgb3f"); }
};

// "debugColor": a label of the list; the invalid value (-1, -1, -1) for a
// label or a stored index the list lacks.
class DebugColorPVP : public FREnumPVP<DebugColorList, Qv::ColorRgb3f> {
public:
    DebugColorPVP();
};

class FRCollider : public FRResourceTarget {
    FR_NODE(FRCollider, FRResourceTarget);

    FRCollider() = default;
    ~FRCollider() override;

    // Makes the body on the model node and gives it the registration speed.
    void InitializeGeometry() override;
    void DestroyGeometry() override;

    // Stored, and given to the body at once.
    void SetContactRegistrationVelocity(const float& value);
    float* GetContactRegistrationVelocity() { return &ContactRegistrationVelocity; }
    // Slot "setDebugRenderColor": the colour of the label given exactly;
    // any other text changes nothing.
    void OnsetDebugRenderColor(const FRUcs2& label);

    Collider* GetBody() const { return body; }

    bool include_StickChecking = false;
    Qv::ColorRgb3f debugColor;
    FRStr geometry;
    float ContactRegistrationVelocity = 0.0f;

private:
    Collider* body = nullptr;
};

FR_OBJECT_PVP(FRColliderPVP, FRCollider, "Collider");

// "ColliderInterface": one game mode's view of one collider (a state holder
// whose state is always 0).
class ColliderInterface : public StateHolder, public FRResourceInterfaceBase {
    FR_NODE(ColliderInterface, StateHolder);

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return Exclusive; }

    // Binds to the collider and the owner (processing off); one log line
    // when either is missing.
    void PreInitialize() override;
    // Off.
    void Reset() override;
    // "LastProcessEnabled" = whether it was on; then off.
    void Pause(bool release) override;
    // "set" with LastProcessEnabled.
    void Continue() override;
    // Reports the frame's contacts when the collider's body listed any.
    void Process(float dt) override;

    // "set", "setOn", "setOff".
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    // One "contact" per ball of the body's list.
    void Contacted();

    static inline int s_contact = -1;

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    bool LastProcessEnabled = false;
    FRResourceOwnerBase* Owner = nullptr;
    bool Exclusive = false;
    FRCollider* Resource = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};
