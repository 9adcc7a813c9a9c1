/*
 * Shared helpers for interface nodes that act on a playfield element under an owner: they bind the
 * node and warn about a missing property, switch its processing, and pass ball contacts on as
 * signals. Switching takes effect at once only while the owner runs; otherwise the wish is stored
 * in the caller's flag.
 */
#include "CFrond/WYN/ElementInterface.h"

#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "Physics/rigidbody.h"

bool IsOwnerRunning(FRResourceInterfaceBase& iface)
{
    FRResourceOwnerBase* owner = iface.GetCachedOwner();
    return owner && owner->IsRunning();
}

void BindElementInterface(FRResourceInterfaceBase& iface, bool hasElement, const char* elementProperty)
{
    iface.InitializeResources();
    FRTarget* node = iface.GetFRTarget();
    if (!node)
        return;
    // Tested before the owner, so a node that lacks both logs one line.
    if (!hasElement) {
        Qv::EmbeddedString<128> text;
        text.format("no \"%n\" is set; it does nothing", Qv::PureString(elementProperty));
        LogElementProblem(*node, text);
    } else if (!iface.GetCachedOwner()) {
        LogElementProblem(*node, "no \"Owner\" is set; it does nothing");
    }
}

void SwitchOrKeep(FRResourceInterfaceBase& iface, bool on, bool& kept)
{
    if (!IsOwnerRunning(iface))
        kept = on;
    else if (on)
        iface.EnableProcess();
    else
        iface.DisableProcess();
}

void PauseInterface(FRResourceInterfaceBase& iface, bool& last)
{
    // Read before the disable, which would otherwise hide whether the interface had been active.
    last = iface.IsProcessActive();
    iface.DisableProcess();
}

BallContactSelection::BallContactSelection(const Qv::DynamicArray<Physics::Contact>& contacts)
{
    // Contacts of ball A at speed 2, B at 5 and A at 3 give A at 3, then B at 5: a faster contact
    // takes over its ball's place in the order.
    for (const Physics::Contact& contact : contacts) {
        int i = 0;
        while (i < m_Count && m_Chosen[i]->ball != contact.ball)
            ++i;
        if (i < m_Count) {
            // Only a strictly faster contact replaces the ball's first choice.
            if (contact.approachSpeed > m_Chosen[i]->approachSpeed)
                m_Chosen[i] = &contact;
        } else if (m_Count < kCapacity) {
            // Once the selection is full, further new balls are dropped, while those already
            // chosen can still get a faster contact.
            m_Chosen[m_Count++] = &contact;
        }
    }
}

void EmitBallContacts(FRTarget& node, int signal, const Physics::RigidBodyBase* body)
{
    if (!body || body->m_contacts.getCount() == 0)
        return;
    const BallContactSelection chosen(body->m_contacts);
    // The chosen contacts point into the body's own list, which must stay unchanged until the last
    // signal is sent.
    for (int i = 0; i < chosen.GetCount(); ++i)
        node.EmitSignal(signal, chosen.Get(i));
}
