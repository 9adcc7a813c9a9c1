/*
 * Binds a lamp to one or two materials by address, without owning them, and moves its power to and
 * from the table record.
 */
#include "Standins/Light1.h"

#include "Physics/snapshot.h"
#include "base/inputstream.h"
#include "base/outputstream.h"

Processable::~Processable() = default;

void Light1::setMaterial(Qv::EffectMaterial& material)
{
    materials[0] = &material;
    // Drops a second material left by an earlier two-material call.
    materials[1] = nullptr;
}

void Light1::setMaterial(Qv::EffectMaterial& first, Qv::EffectMaterial& second)
{
    materials[0] = &first;
    materials[1] = &second;
}

void Light1::process(float)
{
}

void Light1::saveState(Qv::OutputStream& stream) const
{
    // Writes four bytes, which must match stateSize and what loadState reads.
    Physics::Snapshot::writeBeFloat(stream, current);
}

void Light1::loadState(Qv::InputStream& stream)
{
    current = stream.fread_be_float();
}
