#pragma once
// Hand-built contact lists for the element tests: a body's list of a frame
// as the physics would leave it, for the exact cases real balls cannot set
// up (equal speeds, chosen order, a ball the table does not list).
#include <vector>

#include "Physics/rigidbody.h"
#include "support/table/tablehost.h"

namespace wyntest {

// The ball's radius on the test table.
constexpr float kBallRadius = 0.0135f;

// A contact of the ball approaching at the speed, its centre at the distance
// from the contact point (the ball's radius: touching).
Physics::Contact contactOf(Physics::Ball* ball, float speed, float distance = kBallRadius);

// In the next frame of the table, after its physics step and before the
// logic's element queues, the body's list is the given one (in place of
// what the physics listed). Uses the host's stuck-ball hook.
void listNextFrame(zztest::TestTableHost& host, Physics::RigidBodyBase& body,
                   const std::vector<Physics::Contact>& contacts);

} // namespace wyntest
