/*
 * Each frame this turns the hit flags and contact lists of the kickers' physics bodies into
 * signals, a vibration, a hit clip and calls on the interfaces in Callbacks. AskForPlayer has to
 * run before LookUpClip, which searches the stored player, and the bodies exist only between
 * InitializeGeometry and DestroyGeometry, so code that touches them checks for null. Process reads
 * the bodies and passes the results to ReportHit and ForwardContacts. Tilt works through the
 * bodies' speed thresholds: a bumper's settings are frozen meanwhile, while a sling shot goes on
 * listing contacts.
 */
#include "CFrond/WYN/Bumper.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRAnimationPVP.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/bumper.h"
#include "animation_player.h"

namespace {

// A threshold no ball reaches: the body neither kicks nor (for a bumper)
// lists contacts.
constexpr float kTiltedBumperSpeed = 99999.0f;
// Serves as kick threshold only; OnDisable pairs it with a registration speed of 0, so contacts
// are still listed while the kick is off.
constexpr float kSlingOffThreshold = 9999.0f;

// The hit the controller feels.
constexpr float kHitVibrationTime = 0.1f;
constexpr float kHitVibrationStrength = 1.0f;

} // namespace

// What both kickers' descriptors start with: the processing states and
// slots, the two interfaces and the interface list.
#define FR_KICKER_HEAD()                                                                                               \
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);                           \
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);                                            \
    FR_SLOT("enableProcess", EnableProcess);                                                                           \
    FR_SLOT("disableProcess", DisableProcess);                                                                         \
    FR_INTERFACE(FRResource);                                                                                          \
    FR_INTERFACE(Tiltable);                                                                                            \
    FR_PROP(Callbacks, FRSBInterfaceArrayPVP, FRKeepDefault(), 3)

// ---------------------------------------------------------------------------
// What both kickers share

KickerElement::~KickerElement() = default;

void KickerElement::RegisterInterface(SBInterfaceBase* iface)
{
    // A second entry would call the interface twice per hit, and UnregisterInterface, which
    // removes one entry, would leave the other behind.
    for (SBInterfaceBase* listed : Callbacks)
        if (listed == iface)
            return;
    Callbacks.add(iface);
    // The hit's copy has room for every interface from now on.
    callbackSnapshot.reserve(Callbacks.getCapacity());
}

void KickerElement::UnregisterInterface(SBInterfaceBase* iface)
{
    // Stopping at the first match is enough because RegisterInterface keeps the entries unique.
    for (Qv::s32 i = 0; i < Callbacks.getCount(); ++i) {
        if (Callbacks[i] == iface) {
            Callbacks.removeAt(i);
            return;
        }
    }
}

// With a player the argument is ignored. Without one the argument is the answer: FRBumper passes
// false and so reports no hit, though its contacts are still forwarded, while SlingShot passes
// true and reports every frame that has a hit.
bool KickerElement::IsHitClipIdle(bool withoutPlayer) const
{
    return player ? !player->playing : withoutPlayer;
}

void KickerElement::ReportHit(int hitSignal, bool activate)
{
    ElementHost::VibrateLeft(*this, kHitVibrationTime, kHitVibrationStrength);
    EmitSignal(hitSignal);
    // The clip started here is what IsHitClipIdle checks in later frames, so it spaces out the
    // reports.
    if (player)
        player->playClip(clipIndex);
    if (!activate)
        return;
    // With A, B, C listed, A switching itself off leaves B, C in Callbacks, and a loop over that
    // list would go on at index 1 with C and miss B. The copy still reaches B, but also an
    // interface that was switched off earlier in the same pass.
    callbackSnapshot.removeAll();
    callbackSnapshot.addArray(Callbacks.getItems(), Callbacks.getCount());
    for (SBInterfaceBase* iface : callbackSnapshot)
        if (iface)
            iface->Activated();
    callbackSnapshot.removeAll();
}

void KickerElement::ForwardContacts(const Qv::DynamicArray<Physics::Contact>& contacts)
{
    for (const Physics::Contact& listed : contacts) {
        // The copy is renewed for each contact, so an interface switched off during the first
        // contact no longer gets the second. Two contacts and three interfaces make six calls,
        // contact by contact.
        callbackSnapshot.removeAll();
        callbackSnapshot.addArray(Callbacks.getItems(), Callbacks.getCount());
        for (SBInterfaceBase* iface : callbackSnapshot) {
            // Each interface gets its own copy of the record to pass on.
            Physics::Contact contact = listed;
            if (iface)
                iface->Contact(contact);
        }
        callbackSnapshot.removeAll();
    }
}

void KickerElement::AskForPlayer(const FRStr& animation)
{
    player = animation.GetLength() > 0 ? ElementHost::PlayerFor(*this, animation) : nullptr;
}

void KickerElement::LookUpClip(const FRStr& animation, const FRStr& clip)
{
    clipIndex = FindElementClip(*this, player, animation, clip);
}

// ---------------------------------------------------------------------------
// "Bumper"

FRBumper::~FRBumper()
{
    // The destructor is defined here because delete needs the complete Bumper type, which the
    // header only declares. After DestroyGeometry the pointer is null and the delete does nothing.
    delete body;
    body = nullptr;
}

void FRBumper::AddToLoadRepository()
{
    AskForPlayer(Animation);
}

void FRBumper::PreInitialize()
{
    RegisterProcessable();
    // These copies must be taken before an interface overrides the settings, since
    // RestoreOriginalSettings hands them back as the bumper's own.
    origVelocity = velocity;
    origStrength = strength;
    origRandomness = randomness;
}

void FRBumper::InitializeGeometry()
{
    DuplicateCheck(geometry);
    LookUpClip(Animation, Clipname);
    Bumper* made = new Bumper();
    // On failure the element still owns the new body and deletes it. The null body then makes
    // Process return early and the setters store their values only.
    if (!ElementHost::AddToTable(*this, geometry, *made)) {
        delete made;
        return;
    }
    body = made;
    tiltEnabled = true;
    // SetKickSpeed writes through body, so the pointer is assigned first; all settings are in
    // place before initialize runs.
    SetKickSpeed(velocity);
    body->m_strength = strength;
    body->m_randomness = randomness;
    body->initialize();
}

void FRBumper::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

void FRBumper::Reset()
{
    Callbacks.removeAll();
    // Tilt is lifted before the restore, which does nothing on a tilted bumper. With an override
    // of 0.02 over an own velocity of 0.01, TiltEnable first puts 0.02 back into the body, then
    // RestoreOriginalSettings sets 0.01.
    TiltEnable();
    ResetProcess();
    RestoreOriginalSettings();
}

void FRBumper::SetKickSpeed(float speed)
{
    // Both speeds move together, so the body lists contacts from the speed at which it kicks. The
    // velocity property is left alone, which lets TiltEnable find the value to return to.
    if (!body)
        return;
    body->m_kickSpeed = speed;
    body->m_registrationSpeed = speed;
}

void FRBumper::RestoreOriginalSettings()
{
    if (!tiltEnabled)
        return;
    SetVelocity(origVelocity);
    SetStrength(origStrength);
    SetRandomness(origRandomness);
}

void FRBumper::SetVelocity(const float& value)
{
    // A value that arrives during tilt is dropped, not kept for later; TiltEnable goes back to the
    // velocity from before the tilt.
    if (!tiltEnabled)
        return;
    velocity = value;
    SetKickSpeed(value);
}

void FRBumper::SetStrength(const float& value)
{
    if (!tiltEnabled)
        return;
    strength = value;
    if (body)
        body->m_strength = value;
}

void FRBumper::SetRandomness(const float& value)
{
    if (!tiltEnabled)
        return;
    randomness = value;
    if (body)
        body->m_randomness = value;
}

void FRBumper::TiltEnable()
{
    tiltEnabled = true;
    if (tiltAutoDisable)
        SetKickSpeed(velocity);
}

void FRBumper::TiltDisable()
{
    // Without tiltAutoDisable the body keeps kicking and its hits still give the signal, vibration
    // and clip, but Process no longer passes them to the interfaces.
    if (tiltAutoDisable)
        SetKickSpeed(kTiltedBumperSpeed);
    tiltEnabled = false;
}

void FRBumper::Process(float)
{
    if (!body)
        return;
    // One report a frame, and none while the hit clip still plays (the body
    // kicks anyway); a tilted bumper's hits do not reach the game modes.
    if (body->m_hit && IsHitClipIdle(false))
        ReportHit(s_hit, tiltEnabled);
    // Contacts do not wait for the hit clip. They follow the hit, so an interface gets Activated
    // before the contacts of the same frame.
    ForwardContacts(body->m_contacts);
}

FR_NODE_BEGIN(FRBumper, "Bumper")
    FR_KICKER_HEAD();
    FR_PROP(origVelocity, FRFloatPVP, 0.0f, 3);
    FR_PROP(origStrength, FRFloatPVP, 0.0f, 3);
    FR_PROP(origRandomness, FRFloatPVP, 0.0f, 3);
    FR_PROP(tiltAutoDisable, FRBoolPVP, true, 2);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    // These three go through the setters, so a write reaches the body at once and is ignored while
    // tilted.
    FR_PROP_FN("velocity", SetVelocity, GetVelocity, FRFloatPVP, 0.01f, 2);
    FR_PROP_FN("strength", SetStrength, GetStrength, FRFloatPVP, 0.3f, 2);
    FR_PROP_FN("randomness", SetRandomness, GetRandomness, FRFloatPVP, 6.0f, 2);
    FR_PROP(Animation, FRAnimationPVP, "", 2);
    FR_PROP(Clipname, FRClipSelectorPVPAnimation, "", 2);
    FR_SIGNAL(s_hit, "hit", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// "SlingShot"

SlingShot::~SlingShot()
{
    delete body1;
    delete body2;
    body1 = nullptr;
    body2 = nullptr;
}

void SlingShot::AddToLoadRepository()
{
    AskForPlayer(Animation);
}

HalfSlingShot* SlingShot::MakeFace(const FRStr& node)
{
    HalfSlingShot* face = new HalfSlingShot();
    // A face whose node cannot be added becomes null and the other face works on alone, since
    // SetKick and Process test each one. The caller owns the returned face.
    if (!ElementHost::AddToTable(*this, node, *face)) {
        delete face;
        return nullptr;
    }
    // Velocity serves as both registration speed and kick threshold, the same pair that OnEnable
    // sets again later.
    face->m_registrationSpeed = velocity;
    face->m_kickThreshold = velocity;
    face->m_baseStrength = base_strength;
    face->m_strength = strength;
    face->m_randomness = randomness;
    face->initialize();
    return face;
}

void SlingShot::InitializeGeometry()
{
    DuplicateCheck(geometry1);
    DuplicateCheck(geometry2);
    LookUpClip(Animation, Clipname);
    body1 = MakeFace(geometry1);
    body2 = MakeFace(geometry2);
}

void SlingShot::DestroyGeometry()
{
    delete body1;
    delete body2;
    body1 = nullptr;
    body2 = nullptr;
}

void SlingShot::SetKick(float threshold, float registration)
{
    for (HalfSlingShot* face : {body1, body2}) {
        if (!face)
            continue;
        face->m_kickThreshold = threshold;
        face->m_registrationSpeed = registration;
    }
    // Records the threshold in force even without faces: 0.001 with the default velocity, 9999
    // while switched off.
    ActVelocity = threshold;
}

void SlingShot::OnEnable()
{
    SetKick(velocity, velocity);
}

void SlingShot::OnDisable()
{
    // Every contact with a positive approach speed is listed.
    SetKick(kSlingOffThreshold, 0.0f);
}

void SlingShot::Reset()
{
    Callbacks.removeAll();
    OnEnable();
    ResetProcess();
    // clipIndex starts at -1, so a negative value means there is no clip to rewind to.
    if (player && clipIndex >= 0)
        player->seek(Clipname.View());
}

void SlingShot::Process(float)
{
    // Both faces feed one flag, so kicks on both in the same frame give a single report.
    const bool hit = (body1 && body1->m_hit) || (body2 && body2->m_hit);
    // Without a hit clip the sling counts as never playing one. While tilted
    // the faces do not kick, so no hit arises.
    if (hit && IsHitClipIdle(true))
        ReportHit(s_hit, true);
    // The contacts of body2 go out before those of body1, and they do so while the sling is
    // disabled too.
    if (body2)
        ForwardContacts(body2->m_contacts);
    if (body1)
        ForwardContacts(body1->m_contacts);
}

FR_NODE_BEGIN(SlingShot, "SlingShot")
    FR_KICKER_HEAD();
    FR_PROP(ActVelocity, FRFloatPVP, 0.0f, 3);
    FR_PROP(geometry1, FRGeometryPVPTable, "", 2);
    FR_PROP(geometry2, FRGeometryPVPTable, "", 2);
    // Unlike the bumper's, these are plain fields: writing one does not touch the faces.
    FR_PROP(velocity, FRFloatPVP, 0.001f, 2);
    FR_PROP(strength, FRFloatPVP, 0.8f, 2);
    FR_PROP(base_strength, FRFloatPVP, 0.8f, 2);
    FR_PROP(randomness, FRFloatPVP, 3.0f, 2);
    FR_PROP(Animation, FRAnimationPVP, "", 2);
    FR_PROP(Clipname, FRClipSelectorPVPAnimation, "", 2);
    FR_SLOT("disable", OnDisable);
    FR_SLOT("enable", OnEnable);
    FR_SIGNAL(s_hit, "hit", "void");
FR_NODE_END()
