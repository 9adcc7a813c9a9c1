/*
 * Gives a collider node its physics body and reports that body's ball contacts to game modes.
 * InitializeGeometry makes the body, and DestroyGeometry or the destructor deletes it; while it
 * exists, the registration speed is held both in the node and in the body. ColliderInterface owns
 * no body: while it processes, it hands its collider's body to EmitBallContacts each frame. Onset,
 * Pause and Continue share LastProcessEnabled to carry the switch across times when the mode does
 * not run.
 */
#include "CFrond/WYN/Collider.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/collider.h"
#include "base/utf8util.h"

// ---------------------------------------------------------------------------
// The debug colours

FRStr DebugColorList::GetLabel(unsigned index)
{
    // Labels and values are paired by index, so both tables must keep the same order: index 6 is
    // CYAN here and (0, 255, 255) in GetValue.
    static const char* const kLabels[kCount] = {"NONE", "RED", "GREEN", "BLUE", "YELLOW",
                                                "PURPLE", "CYAN", "WHITE", "BLACK"};
    return index < kCount ? FRStr::Ref(kLabels[index]) : FRStr::Ref("");
}

Qv::ColorRgb3f DebugColorList::GetValue(unsigned index)
{
    // PURPLE has RED's value and BLACK NONE's, so they read back as RED and NONE.
    static const Qv::ColorRgb3f kValues[kCount] = {
        {0.0f, 0.0f, 0.0f},     {255.0f, 0.0f, 0.0f},   {0.0f, 255.0f, 0.0f},
        {0.0f, 0.0f, 255.0f},   {255.0f, 255.0f, 0.0f}, {255.0f, 0.0f, 0.0f},
        {0.0f, 255.0f, 255.0f}, {255.0f, 255.0f, 255.0f}, {0.0f, 0.0f, 0.0f},
    };
    return index < kCount ? kValues[index] : Qv::ColorRgb3f(-1.0f, -1.0f, -1.0f);
}

DebugColorPVP::DebugColorPVP()
{
    // The same triple GetValue returns for an index past the list, so one value marks a missing
    // colour either way.
    m_InvalidValue = Qv::ColorRgb3f(-1.0f, -1.0f, -1.0f);
}

// ---------------------------------------------------------------------------
// "Collider"

FRCollider::~FRCollider()
{
    delete body;
    body = nullptr;
}

void FRCollider::InitializeGeometry()
{
    // Overwrites the pointer without deleting, so a second call needs DestroyGeometry in between.
    body = ElementHost::NewBody<Collider>(*this, geometry);
    if (!body)
        return;
    // A speed set before the body existed was only stored; this passes it on.
    body->m_registrationSpeed = ContactRegistrationVelocity;
}

void FRCollider::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

void FRCollider::SetContactRegistrationVelocity(const float& value)
{
    ContactRegistrationVelocity = value;
    if (body)
        body->m_registrationSpeed = value;
}

void FRCollider::OnsetDebugRenderColor(const FRUcs2& label)
{
    char utf8[1024];
    const Qv::s32 n = Qv::Utf8Util::encode(label.GetText(), static_cast<Qv::s32>(label.GetLength()), utf8,
                                           static_cast<Qv::s32>(sizeof utf8));
    // A text longer than the buffer is no label.
    if (n < 0)
        return;
    const int index = DebugColorPVP::FindLabel(Qv::PureString(utf8, n));
    if (index >= 0)
        debugColor = DebugColorList::GetValue(static_cast<unsigned>(index));
}

FR_NODE_BEGIN(FRCollider, "Collider")
    FR_PROP(include_StickChecking, FRBoolPVP, false, 0);
    FR_PROP(debugColor, DebugColorPVP, Qv::ColorRgb3f(0.0f, 0.0f, 0.0f), 2);
    FR_PROP(geometry, FRGeometryPVPTable, "", 0);
    // Written through the setter, since a plain property would change the node's copy and leave an
    // existing body at its old speed.
    FR_PROP_FN("ContactRegistrationVelocity", SetContactRegistrationVelocity, GetContactRegistrationVelocity,
               FRFloatPVP, 0.0f, 0);
    FR_SLOT("setDebugRenderColor", OnsetDebugRenderColor);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "ColliderInterface"

void ColliderInterface::PreInitialize()
{
    BindElementInterface(*this, Resource != nullptr);
}

void ColliderInterface::Reset()
{
    DisableProcess();
}

void ColliderInterface::Onset(const bool& on)
{
    SwitchOrKeep(*this, on, LastProcessEnabled);
}

void ColliderInterface::Pause(bool)
{
    PauseInterface(*this, LastProcessEnabled);
}

void ColliderInterface::Continue()
{
    Onset(LastProcessEnabled);
}

void ColliderInterface::Process(float)
{
    Contacted();
}

void ColliderInterface::Contacted()
{
    // Process does not test Resource, so the choice here keeps a node without a collider from
    // following a null pointer.
    EmitBallContacts(*this, s_contact, Resource ? Resource->GetBody() : nullptr);
}

FR_NODE_BEGIN(ColliderInterface, "ColliderInterface")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 2);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP(Exclusive, FRBoolPVP, false, 0);
    FR_PROP(Resource, FRColliderPVP, nullptr, 0);
    FR_PROP(AutoOn, FRBoolPVP, false, 2);
    FR_PROP(AutoOff, FRBoolPVP, false, 2);
    FR_SIGNAL(s_contact, "contact", "Physics::Contact");
FR_NODE_END()
