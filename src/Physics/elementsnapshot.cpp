// The snapshot records of the flipper, spinner, bumper and sling-shot bodies:
// the body record, then each body's own part.
#include "Physics/bumper.h"
#include "Physics/flipper.h"
#include "Physics/spinner.h"

void Arm::saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const
{
    // The qualified name calls the base version directly; a plain saveState would dispatch back
    // here and recurse without end.
    RigidBodyBase::saveState(scene, stream);
    saveElementState(stream);
}

void Arm::loadState(Physics::Scene &scene, Qv::InputStream &stream)
{
    // The body record has to be read first, which leaves the stream at the element part. That part
    // restores the angle without rebuilding the matrix from it.
    RigidBodyBase::loadState(scene, stream);
    loadElementState(stream);
}

void Spinner::saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const
{
    RigidBodyBase::saveState(scene, stream);
    saveElementState(stream);
}

void Spinner::loadState(Physics::Scene &scene, Qv::InputStream &stream)
{
    RigidBodyBase::loadState(scene, stream);
    loadElementState(stream);
}

void Bumper::saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const
{
    RigidBodyBase::saveState(scene, stream);
    // The element part carries no tag or length here, so only the matching call order keeps
    // loading aligned.
    saveElementState(stream);
}

void Bumper::loadState(Physics::Scene &scene, Qv::InputStream &stream)
{
    RigidBodyBase::loadState(scene, stream);
    loadElementState(stream);
}

void HalfSlingShot::saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const
{
    RigidBodyBase::saveState(scene, stream);
    saveElementState(stream);
}

void HalfSlingShot::loadState(Physics::Scene &scene, Qv::InputStream &stream)
{
    RigidBodyBase::loadState(scene, stream);
    // A field added to saveElementState needs its read at the same place here.
    loadElementState(stream);
}
