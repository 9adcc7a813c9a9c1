/*
 * Builds a physics body for a table model node, fills it from the element's properties and then
 * controls which of its springs and end stops may act. The body pointer is null until the geometry
 * is built, and stays so when the node cannot be attached, so the later methods test it first.
 * InitializeGeometry also notes in configured which members got a record. SetEnableBits and
 * ReplaceEnableBits set a bit in the body only if it is noted there, and the interfaces do their
 * switching through these two.
 */
#include "CFrond/WYN/Spinner.h"

#include <cfloat>
#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/spinner.h"

namespace {

// An angle at or below half the lowest float is not set: the member gets no
// spring (or end stop).
constexpr float kUnsetBelow = -1.7014117e38f;
// The springs' and end stops' enable bits of the body's flag word.
constexpr Qv::u32 kEnableBits = Spinner::springFlags | Spinner::limitFlags;

} // namespace

FRSpinner::~FRSpinner()
{
    delete body;
    body = nullptr;
}

void FRSpinner::InitializeGeometry()
{
    DuplicateCheck(geometry);
    Spinner* made = new Spinner();
    if (!ElementHost::AddToTable(*this, geometry, *made)) {
        // The table did not take the body, so it is still owned here and must be freed; the
        // element then goes on without one.
        delete made;
        return;
    }
    body = made;
    // The property is a thousand times the body's value: the default 10 becomes 0.01.
    body->m_mass = mass / 1000.0f;
    body->m_inverseMomentOfInertia = MomentOfInertiaInverse;
    body->m_centreOfMass = CenterOfMass;
    body->m_friction[0] = friction0;
    body->m_friction[1] = friction1;
    body->m_friction[2] = friction2;
    body->m_registrationSpeed = contactRegistrationVelocity;
    body->initialize();
    configured = 0;
    // The smaller number keeps the index inside the arrays, whatever member count the object
    // reports.
    const int members = GetMemberCount() < kMembers ? GetMemberCount() : kMembers;
    for (int n = 0; n < members; ++n) {
        // The default -FLT_MAX, about -3.4e38, lies below the bound and gives no record, whereas 0
        // is a real angle and gives one.
        if (SpringAngle[n] > kUnsetBelow) {
            body->m_springs[n] = Spinner::Spring{SpringAngle[n], SpringStrength[n]};
            configured |= Spinner::springFlag(n);
        }
        // One angle serves both stops of the pair, so both flags are noted together; they can
        // still be switched separately.
        if (LimitAngle[n] > kUnsetBelow) {
            body->m_limits[n] = Spinner::Limit{LimitAngle[n], LimitBounce[n]};
            configured |= Spinner::lowerStopFlag(n) | Spinner::upperStopFlag(n);
        }
    }
}

void FRSpinner::DestroyGeometry()
{
    delete body;
    body = nullptr;
    configured = 0;
}

void FRSpinner::Reset()
{
    if (!body)
        return;
    body->m_angularVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    // Only the body's bits are cleared. configured is kept, so the interfaces can enable the same
    // members again without rebuilding the geometry.
    body->m_flags &= ~kEnableBits;
}

void FRSpinner::OnsetFriction0(const float& value)
{
    // Stored even without a body, because InitializeGeometry copies the property into a body made
    // later.
    friction0 = value;
    if (body)
        body->m_friction[0] = value;
}

void FRSpinner::OnsetFriction1(const float& value)
{
    friction1 = value;
    if (body)
        body->m_friction[1] = value;
}

void FRSpinner::OnsetFriction2(const float& value)
{
    friction2 = value;
    if (body)
        body->m_friction[2] = value;
}

void FRSpinner::SetEnableBits(Qv::u32 bits, bool on)
{
    if (!body)
        return;
    // This mask keeps callers away from the lock and the other flags of the word. Switching on is
    // limited further to configured; switching off needs no such limit.
    bits &= kEnableBits;
    if (on)
        body->m_flags |= bits & configured;
    else
        body->m_flags &= ~bits;
}

void FRSpinner::ReplaceEnableBits(Qv::u32 bits)
{
    if (body)
        body->m_flags = (body->m_flags & ~kEnableBits) | (bits & configured);
}

void FRSpinner::SetLocked(bool locked)
{
    if (!body)
        return;
    if (locked)
        body->m_flags |= Spinner::lockedFlag;
    else
        body->m_flags &= ~Spinner::lockedFlag;
}

bool FRSpinner::IsLocked() const
{
    return body && (body->m_flags & Spinner::lockedFlag) != 0;
}

FR_NODE_BEGIN(FRSpinner, "Spinner")
    desc.SetMultiSizes(kMembers);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(mass, FRFloatPVP, 10.0f, 2);
    FR_PROP(friction0, FRFloatPVP, 1.5f, 2);
    FR_PROP(friction1, FRFloatPVP, 0.0f, 2);
    FR_PROP(friction2, FRFloatPVP, 0.015f, 2);
    FR_PROP(MomentOfInertiaInverse, FRFloatPVP, 20000.0f, 2);
    FR_PROP(CenterOfMass, FRFloatPVP, 0.005f, 2);
    FR_PROP_FAMILY_FROM("SpringAngle_", 0, SpringAngle, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP_FAMILY_FROM("SpringStrength_", 0, SpringStrength, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP_FAMILY_FROM("LimitAngle_", 0, LimitAngle, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP_FAMILY_FROM("LimitBounce_", 0, LimitBounce, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP(contactRegistrationVelocity, FRFloatPVP, 0.02f, 2);
    FR_GROUP("SpringAngle_", "SpringStrength_");
    FR_GROUP("SpringAngle_", "LimitAngle_");
    FR_GROUP("SpringAngle_", "LimitBounce_");
    FR_SLOT("setFriction0", OnsetFriction0);
    FR_SLOT("setFriction1", OnsetFriction1);
    FR_SLOT("setFriction2", OnsetFriction2);
FR_NODE_END()
