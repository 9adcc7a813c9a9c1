/*
 * Turns a contact record into one plain value, or passes it on several times, each node doing its
 * work inside the slot call. The index nodes share ContactBallIndex, the speed nodes send
 * approachSpeed as it is or as text, and Contact2Depth uses depthOf. No node stores anything
 * between calls, so one contact does not affect the next. ReplicatorContact relies on its outputs
 * having consecutive signal indices.
 */
#include "CFrond/WYN/ContactCasts.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "Physics/ball.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "base/embeddedstring.h"
#include "base/format.h"

Qv::s64 ContactBallIndex(FRTarget& node, const Physics::Contact& contact)
{
    ElementHost* host = ElementHost::Of(node.GetEngine());
    // A null ball is turned away first, as it would otherwise match any slot that returns null.
    if (!host || !contact.ball)
        return -1;
    // Slots without a ball are skipped.
    for (int i = 0; i < Physics::maximumBalls; ++i)
        if (host->GetRegisteredBall(i) == contact.ball)
            return i;
    return -1;
}

namespace {

float depthOf(const Physics::Contact& contact)
{
    // Radius 13.5 and a squared distance of 169 give 13.5 - 13 = 0.5; a contact point outside the
    // ball gives a negative depth. A missing ball counts as radius 0, so its depth is never above
    // zero.
    const float radius = contact.ball ? contact.ball->m_radius : 0.0f;
    return radius - std::sqrt(contact.distanceSquared);
}

} // namespace

void Cast_Contact_VOID::Oncast(const Physics::Contact&)
{
    EmitSignal(s_signal);
}

FR_NODE_BEGIN(Cast_Contact_VOID, "Cast_Contact_VOID")
    FR_SLOT("cast", Oncast, "Physics::Contact");
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

void Cast_Contact_INT::Oncast(const Physics::Contact& contact)
{
    // A ball without a slot still fires, with -1, so receivers must test the value before using it
    // as an index.
    EmitSignal(s_signal, ContactBallIndex(*this, contact));
}

FR_NODE_BEGIN(Cast_Contact_INT, "Cast_Contact_INT")
    FR_SLOT("cast", Oncast, "Physics::Contact");
    FR_SIGNAL(s_signal, "signal", "Qv::s64");
FR_NODE_END()

void Cast_Contact_FLOAT::Oncast(const Physics::Contact& contact)
{
    EmitSignal(s_signal, contact.approachSpeed);
}

FR_NODE_BEGIN(Cast_Contact_FLOAT, "Cast_Contact_FLOAT")
    FR_SLOT("cast", Oncast, "Physics::Contact");
    FR_SIGNAL(s_signal, "signal", "float");
FR_NODE_END()

void Cast_Contact_STRING::Oncast(const Physics::Contact& contact)
{
    Qv::EmbeddedString<2048> text;
    // A speed of 12.5 becomes "v: 12.500000".
    text.format("v: %n", Qv::ffloat(contact.approachSpeed, ".6f"));
    // A pooled copy: a receiver that keeps the text (a copy of a borrowed
    // text borrows too) must not point into this frame.
    FRStr value;
    value.Set(text.chars(), unsigned(text.length()));
    EmitSignal(s_signal, value);
}

FR_NODE_BEGIN(Cast_Contact_STRING, "Cast_Contact_STRING")
    FR_SLOT("cast", Oncast, "Physics::Contact");
    FR_SIGNAL(s_signal, "signal", "FRStr");
FR_NODE_END()

void Contact2BallIdx::Oncontact(const Physics::Contact& contact)
{
    EmitSignal(s_ballIdx, ContactBallIndex(*this, contact));
}

FR_NODE_BEGIN(Contact2BallIdx, "Contact2BallIdx")
    FR_SLOT("contact", Oncontact, "Physics::Contact");
    FR_SIGNAL(s_ballIdx, "ballIdx", "Qv::s64");
FR_NODE_END()

void Contact2Velocity::Oncontact(const Physics::Contact& contact)
{
    EmitSignal(s_velocity, contact.approachSpeed);
}

FR_NODE_BEGIN(Contact2Velocity, "Contact2Velocity")
    FR_SLOT("contact", Oncontact, "Physics::Contact");
    FR_SIGNAL(s_velocity, "velocity", "float");
FR_NODE_END()

void Contact2Depth::Oncontact(const Physics::Contact& contact)
{
    EmitSignal(s_depth, depthOf(contact));
}

FR_NODE_BEGIN(Contact2Depth, "Contact2Depth")
    FR_SLOT("contact", Oncontact, "Physics::Contact");
    FR_SIGNAL(s_depth, "depth", "float");
FR_NODE_END()

void ReplicatorContact::Oninput(const Physics::Contact& contact)
{
    // Taken before the first signal, so a receiver that changes the source record does not alter
    // what later outputs send.
    Physics::Contact copy = contact;
    // The node's size was kept within the 32 outputs when it was made.
    for (int i = 0; i < GetMemberCount(); ++i)
        EmitSignal(s_Signal + i, copy);
}

FR_NODE_BEGIN(ReplicatorContact, "ReplicatorContact")
    desc.m_MinVersion = 7;
    FR_SLOT("input", Oninput, "Physics::Contact");
    // Oninput adds up to 31 to the first index, so the family must be registered as one unbroken
    // run.
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kSignalCount, "Physics::Contact");
FR_NODE_END()
