#pragma once
// The collision data a model node carries as its application data, read for
// the table's model loading hook. The node's kind (its class type id) says
// what follows:
// - a mesh node: a collision mesh record (Physics::Mesh);
// - a sphere node: a big-endian s32 material (the sphere's radius is the
//   node's own);
// - a line-strip node: a big-endian s32 material; 2 and above make the node's
//   first strip a rail;
// - any other node: a big-endian s32 that means nothing.
#include <memory>

#include "Physics/material.h"
#include "Physics/mesh.h"

namespace Qv {
class InputStream;
class PureString;
} // namespace Qv

namespace Physics {

struct CollisionData
{
    enum Kind
    {
        none,
        mesh,
        sphere,
        rail,
    };
    Kind kind = none;
    // The material of a sphere or rail.
    int material = 0;
    // The loaded mesh of a mesh node; the caller keeps it for the table's
    // lifetime.
    std::unique_ptr<Mesh> loadedMesh;
};

// Reads one node's collision data. A damaged mesh record, or a rail material
// above 31, stops in an orderly way with a message that names the model file
// and the node.
CollisionData readCollisionData(Qv::u32 nodeKind, Qv::InputStream &stream, const Qv::PureString &fileName,
                                const Qv::PureString &nodeName);

} // namespace Physics
