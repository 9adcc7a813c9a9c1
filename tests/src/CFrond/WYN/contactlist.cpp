/*
 * Makes contacts by hand and swaps them in for a body's own through a one-shot host hook.
 */
#include "contactlist.h"

namespace wyntest {

Physics::Contact contactOf(Physics::Ball* ball, float speed, float distance)
{
    Physics::Contact contact;
    contact.ball = ball;
    contact.approachSpeed = speed;
    // Stored squared: the default distance 0.0135 becomes 0.00018225.
    contact.distanceSquared = distance * distance;
    return contact;
}

// The hook copies the contacts but refers to the body, which must live until that frame has run.
void listNextFrame(zztest::TestTableHost& host, Physics::RigidBodyBase& body,
                   const std::vector<Physics::Contact>& contacts)
{
    // Once: the hook stays in place afterwards and does nothing.
    host.stuckBallStep = [&body, contacts, done = false](float) mutable {
        if (done)
            return;
        done = true;
        body.m_contacts.removeAll();
        for (const Physics::Contact& c : contacts)
            body.m_contacts.add(c);
    };
}

} // namespace wyntest
