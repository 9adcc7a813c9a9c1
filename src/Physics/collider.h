#pragma once
// Collider: a static body of the table whose ball contacts the table logic
// watches. It adds nothing to a static body: balls bounce off it with the
// material of its shape, and the contacts faster than its registration speed
// are listed each frame like any body's.
#include "Physics/rigidbody.h"

class Collider : public Physics::RigidBody
{
};
