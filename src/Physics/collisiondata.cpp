/*
 * Reads a node's collision record in the layout its type id calls for and returns it by value,
 * along with ownership of a loaded mesh. Bad data does not come back to the caller: it ends in a
 * fatal stop that names the node and the file.
 */
#include "Physics/collisiondata.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/typeids.h"

namespace Physics {

namespace {

[[noreturn]] void stopOnCollisionData(const char *what, const Qv::PureString &fileName, const Qv::PureString &nodeName)
{
    Qv::EmbeddedString<512> text;
    text.format("collision data: %n of node \"%n\" in \"%n\"", what, nodeName, fileName);
    // One byte longer than the text's 512, to leave room for the terminator.
    char message[513];
    std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
    message[text.length()] = '\0';
    Qv::fatalStop(message);
}

} // namespace

CollisionData readCollisionData(Qv::u32 nodeKind, Qv::InputStream &stream, const Qv::PureString &fileName,
                                const Qv::PureString &nodeName)
{
    CollisionData data;
    switch (nodeKind) {
    case Qv::Fp::kTypeTransformable_Mesh:
        data.kind = CollisionData::mesh;
        data.loadedMesh = std::make_unique<Mesh>();
        if (!data.loadedMesh->load(stream))
            stopOnCollisionData("a damaged mesh", fileName, nodeName);
        return data;
    case Qv::Fp::kTypeTransformable_Sphere:
        data.kind = CollisionData::sphere;
        data.material = stream.fread_be_s32();
        return data;
    case Qv::Fp::kTypeTransformable_LineStrips3:
        data.material = stream.fread_be_s32();
        // A lower material leaves the kind at none although the material is filled in, so a caller
        // has to test the kind first.
        if (data.material >= firstSolidMaterial) {
            if (data.material >= materialCount)
                stopOnCollisionData("a rail material above 31", fileName, nodeName);
            data.kind = CollisionData::rail;
        }
        return data;
    default:
        // The value is dropped, but reading it moves the stream past the record.
        stream.fread_be_s32();
        return data;
    }
}

} // namespace Physics
