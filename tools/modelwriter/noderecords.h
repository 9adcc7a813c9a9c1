#pragma once
// Our writer's records of the mesh collection, static meshes, the
// transformable kinds, cameras, lights, look-at constraints and splines.
//
// Like the rest of the writer these write every field as given and check
// nothing, so that tests can write damaged records. The byte order follows
// the engine: mesh and surface heads little-endian, stream declarations,
// node trees and counts big-endian, the vertex and index data in the byte
// order of the surface's platform (vertexBytes lays vertices out so).
#include <optional>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace ModelTool {

// ---------------------------------------------------------------- meshes

// An element declaration: the full form (usage not 0, type code) or the
// short form (usage 0, kind).
struct VertexElementDescription {
    u32 offset = 0; // written as 16 bits
    u8 usage = 0;   // 0: the short form
    u8 usageIndex = 0;
    u32 type = 0;   // full form
    u8 kind = 0;    // short form
    u32 reserved = 0;

    static VertexElementDescription shortForm(u32 offset, u8 kind, u8 usageIndex = 0);
    static VertexElementDescription fullForm(u32 offset, u8 usage, u32 type, u8 usageIndex = 0);
    // The type the declaration gives (the short form's by its kind).
    u32 typeCode() const;
};

struct StreamDescription {
    u32 stride = 0;
    std::vector<VertexElementDescription> elements;
    // The vertex data as stored (see vertexBytes).
    std::vector<u8> data;
    // Written instead of the data's size when set.
    std::optional<u32> sizeField;
};

// Vertices laid out by the stream's declaration: for each vertex its values,
// element after element, as many as each element's type has components
// (floats as f32, halves as half floats, bytes rounded from the values:
// normalised types from 0..1 or -1..1). Floats are byte-swapped for a
// big-endian platform; halves and bytes never are.
std::vector<u8> vertexBytes(const StreamDescription& stream, const std::vector<std::vector<float>>& vertices,
                            bool bigEndian);

struct MeshNodeRecordDescription {
    float sphere[4] = {0, 0, 0, 0};
    u32 firstIndex = 0;
    u32 indexCount = 0;
    u32 secondChild = 0;
};

struct StaticSurfaceDescription {
    u32 reserved = 0;
    u8 platform = 3; // little-endian data
    u8 reservedBytes[3] = {0, 0, 0};
    u32 reservedWords[4] = {0, 0, 0, 0};
    u32 materialIndex = 0;
    u8 indexType = 1; // 16-bit indices
    std::vector<StreamDescription> streams;
    std::optional<u32> streamCountField;
    std::vector<MeshNodeRecordDescription> nodes;
    // Written as 16 or 32 bits by the index type (none for other types), in
    // the platform's byte order.
    std::vector<u32> indices;
    std::optional<u32> indexCountField;
};

struct StaticMeshDescription {
    float sphere[4] = {0, 0, 0, 0};
    std::vector<StaticSurfaceDescription> surfaces;
};

// A skinned surface: the static surface's fields without the node tree, and
// the number of its skeleton in the skeleton collection.
struct SkeletalSurfaceDescription : StaticSurfaceDescription {
    u32 skeleton = 0;
};

// A skinned mesh (type 49234): its bounding sphere lies in the space of the
// bounding joint.
struct SkeletalMeshDescription {
    u32 reserved[3] = {0, 0, 0};
    u32 boundingJoint = 0;
    float sphere[4] = {0, 0, 0, 0};
    std::vector<SkeletalSurfaceDescription> surfaces;
};

// True for the platforms whose data is big-endian (0, 1, 2 and 9).
bool platformIsBigEndian(u8 platform);

std::vector<u8> staticMeshRecord(const StaticMeshDescription& mesh);
std::vector<u8> skeletalMeshRecord(const SkeletalMeshDescription& mesh);
// The mesh collection (component 45057): (type id, record) entries.
std::vector<u8> meshCollectionRecord(const std::vector<RecordDescription>& meshes);

// ---------------------------------------------------------------- nodes

// What each kind appends to the transformable record (NodeDescription::kindRecord).
std::vector<u8> meshNodeRecord(u32 meshNumber);
std::vector<u8> sphereShapeRecord(float radius);
std::vector<u8> boxShapeRecord(float a, float b, float c);
std::vector<u8> capsuleShapeRecord(float a, float b);
// Extent along the node's y axis, then along its x axis.
std::vector<u8> rectangleShapeRecord(float extentY, float extentX);
std::vector<u8> materialLibRecord(const std::vector<u32>& materialIndexes);

struct LineStripDescription {
    std::vector<float> points; // x, y, z per point
    bool closed = false;
};
std::vector<u8> lineStripsRecord(const std::vector<LineStripDescription>& strips);

// Bezier segments: 12 floats each (x c0..c3, y c0..c3, z c0..c3).
struct SplineDescription {
    u32 typeId = 0x10001; // 0 writes an empty entry
    std::vector<std::vector<float>> segments;
};
std::vector<u8> splinesRecord(const std::vector<SplineDescription>& splines);

// Horizontal field of view (radians), aspect, near, far.
std::vector<u8> perspectiveCameraRecord(float fov, float aspect, float nearZ, float farZ);
std::vector<u8> orthoCameraRecord(float left, float right, float bottom, float top, float nearZ, float farZ);
// First colour, light colour, second light colour (RGBA each), multiplier.
std::vector<u8> directionalLightRecord(const float first[4], const float colour[4], const float second[4],
                                       float multiplier);

// A constraint entry (type id and record) for NodeDescription::constraints.
std::vector<u8> lookAtConstraint(u32 ownerTransformable, u32 targetSpace);

} // namespace ModelTool
