#include "CFrond/WYN/ElementInterface.h"

#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/ElementHost.h"
#include "Physics/rigidbody.h"

bool IsInterfaceOwnerRunning(FRResourceInterfaceBase& iface)
{
    FRResourceOwnerBase* owner = iface.GetCachedOwner();
    return owner && owner->IsRunning();
}

void SetInterface(FRResourceInterfaceBase& iface, bool on, bool& last)
{
    if (!IsInterfaceOwnerRunning(iface)) {
        last = on;
        return;
    }
    if (on)
        iface.EnableProcess();
    else
        iface.DisableProcess();
}

void PauseInterface(FRResourceInterfaceBase& iface, bool& last)
{
    last = iface.IsProcessActive();
    iface.DisableProcess();
}

void ReportUnboundInterface(FRResourceInterfaceBase& iface, bool hasResource)
{
    FRTarget* node = iface.GetFRTarget();
    if (!node)
        return;
    if (!hasResource)
        LogElementProblem(*node, "no \"Resource\" is set; it does nothing");
    else if (!iface.GetCachedOwner())
        LogElementProblem(*node, "no \"Owner\" is set; it does nothing");
}

BallContactSelection::BallContactSelection(const Qv::DynamicArray<Physics::Contact>& contacts)
{
    for (const Physics::Contact& contact : contacts) {
        int i = 0;
        while (i < m_Count && m_Chosen[i]->ball != contact.ball)
            ++i;
        if (i < m_Count) {
            // Only a strictly faster contact replaces the ball's first choice.
            if (contact.approachSpeed > m_Chosen[i]->approachSpeed)
                m_Chosen[i] = &contact;
        } else if (m_Count < kCapacity) {
            m_Chosen[m_Count++] = &contact;
        }
    }
}

void EmitBallContacts(FRTarget& node, int signal, const Physics::RigidBodyBase* body)
{
    if (!body || body->m_contacts.getCount() == 0)
        return;
    const BallContactSelection chosen(body->m_contacts);
    for (int i = 0; i < chosen.GetCount(); ++i)
        node.EmitSignal(signal, chosen.Get(i));
}
