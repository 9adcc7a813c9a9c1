/*
 * Builds a diverter's physics body from its table settings and keeps the blocked sides of body,
 * diverter and interface in step. A side slot goes through Block to SetBlocked, which writes the
 * diverter's state and, when there is a body, its flag; Block then records the value in the
 * interface. Continue sends that record back to the diverter. Process passes the body to
 * EmitBallContacts to report the balls that hit it.
 */
#include "CFrond/WYN/Diverter.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/diverter.h"

// ---------------------------------------------------------------------------
// "Diverter"

FRDiverter::~FRDiverter()
{
    delete body;
    body = nullptr;
}

void FRDiverter::InitializeGeometry()
{
    DuplicateCheck(geometry);
    body = ElementHost::NewBody<Diverter>(*this, geometry);
    if (!body)
        return;
    // The setting is in grams: 10 becomes 0.01. All settings are in place before initialize runs.
    body->m_mass = mass / 1000.0f;
    body->m_inverseMomentOfInertia = MomentOfInertiaInverse;
    body->m_centreOfMass = CenterOfMass;
    body->m_friction[0] = friction0;
    body->m_friction[1] = friction1;
    body->m_friction[2] = friction2;
    body->m_registrationSpeed = ContactRegistrationVelocity;
    body->initialize();
}

void FRDiverter::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

bool FRDiverter::PostLoad()
{
    if (body) {
        body->m_side0Blocked = State0;
        body->m_side1Blocked = State1;
    }
    return false;
}

// A side other than 0 counts as side 1. The state is kept even without a body.
void FRDiverter::SetBlocked(int side, bool blocked)
{
    (side == 0 ? State0 : State1) = blocked;
    if (body)
        (side == 0 ? body->m_side0Blocked : body->m_side1Blocked) = blocked;
}

FR_NODE_BEGIN(FRDiverter, "Diverter")
    FR_PROP(State0, FRBoolPVP, false, 3);
    FR_PROP(State1, FRBoolPVP, false, 3);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(mass, FRFloatPVP, 10.0f, 2);
    FR_PROP(friction0, FRFloatPVP, 0.0f, 2);
    FR_PROP(friction1, FRFloatPVP, 3.0f, 2);
    FR_PROP(friction2, FRFloatPVP, 0.1f, 2);
    FR_PROP(MomentOfInertiaInverse, FRFloatPVP, 200000.0f, 2);
    FR_PROP(CenterOfMass, FRFloatPVP, 0.005f, 2);
    FR_PROP(ContactRegistrationVelocity, FRFloatPVP, 0.0f, 2);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "DiverterInterface"

void DiverterInterface::PreInitialize()
{
    BindElementInterface(*this, Resource != nullptr);
}

void DiverterInterface::Block(int side, bool blocked)
{
    // Returning before both writes leaves Blocked0 and Blocked1 unchanged, so Continue does not
    // later apply a request that came while the mode was not running.
    if (!Resource || !IsOwnerRunning(*this))
        return;
    Resource->SetBlocked(side, blocked);
    (side == 0 ? Blocked0 : Blocked1) = blocked;
}

void DiverterInterface::Reset()
{
    // The interface's own values are cleared even without Resource, and whether the mode runs does
    // not matter here.
    Blocked0 = false;
    Blocked1 = false;
    if (Resource) {
        Resource->SetBlocked(0, false);
        Resource->SetBlocked(1, false);
    }
    ResetProcess();
}

void DiverterInterface::Continue()
{
    if (!Resource)
        return;
    // SetBlocked is called directly, because Block would refuse while the owner is not running.
    Resource->SetBlocked(0, Blocked0);
    Resource->SetBlocked(1, Blocked1);
}

void DiverterInterface::Process(float)
{
    Contacted();
}

void DiverterInterface::Contacted()
{
    EmitBallContacts(*this, s_contact, Resource ? Resource->GetBody() : nullptr);
}

FR_NODE_BEGIN(DiverterInterface, "DiverterInterface")
    FR_PROP(Blocked0, FRBoolPVP, false, 2);
    FR_PROP(Blocked1, FRBoolPVP, false, 2);
    FR_PROP(Resource, FRDiverterPVP, nullptr, 2);
    FR_SLOT("side0_Open", Onside0_Open);
    FR_SLOT("side0_Block", Onside0_Block);
    FR_SLOT("side1_Open", Onside1_Open);
    FR_SLOT("side1_Block", Onside1_Block);
    FR_SLOT("setOn", OnenableProcess);
    FR_SLOT("setOff", OndisableProcess);
    FR_SIGNAL(s_contact, "contact", "Physics::Contact");
FR_NODE_END()
