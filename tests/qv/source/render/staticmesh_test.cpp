// Static multi-stream meshes from model files: the records (declarations,
// byte order, the checks on what a record gives), bounding boxes and
// spheres, the ray test, copies, surface removal, the attribute table and
// damaged records.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../scene/fuzzsupport.h"
#include "base/memoryinputstream.h"
#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"
#include "support/effects/meshmodels.h"
#include "support/logcapture.h"

namespace {

using effecttest::Loaded;
using meshtest::Position;
using ModelTool::StaticMeshDescription;
using ModelTool::StaticSurfaceDescription;
using ModelTool::StreamDescription;
using ModelTool::VertexElementDescription;
using Qv::MultiStreamGeometry;
using Qv::MultiStreamStaticMesh;
using Qv::u32;
using Qv::u8;

// Its box runs from (1, 0, -1) to (3, 2, 3), which gives the centre (2, 1, 1) and half extents (1,
// 1, 2) expected further down.
const std::vector<Position> triangle = {{{1, 2, 3}}, {{3, 2, -1}}, {{2, 0, 0}}};

// A stream of a Half3 position (and a pad), a UByte4N colour and a Float3
// normal: stride 24.
StreamDescription mixedStream(const std::vector<std::vector<float>>& vertices, bool bigEndian)
{
    // The position takes 6 bytes and 2 of padding, the colour bytes 8 to 11 and the normal bytes
    // 12 to 23, which makes the stride of 24. A full vertex is ten numbers in that order; callers
    // may give fewer.
    StreamDescription s;
    s.stride = 24;
    s.elements = {VertexElementDescription::fullForm(0, 1, Qv::VertexElementType::Half3),
                  VertexElementDescription::fullForm(8, 10, Qv::VertexElementType::UByte4N),
                  VertexElementDescription::fullForm(12, 4, Qv::VertexElementType::Float3)};
    s.data = ModelTool::vertexBytes(s, vertices, bigEndian);
    return s;
}

TEST(StaticMeshTest, ReadsTheRecord)
{
    // The first argument is the material index, so this surface uses the second material.
    StaticSurfaceDescription s = meshtest::surface(1, triangle);
    // The full form names offset, usage, type and usage index. Here it is texture set 3 at byte
    // 24, and all four must come back unchanged.
    s.streams[0].elements[2] = VertexElementDescription::fullForm(24, 6, Qv::VertexElementType::Float2, 3);
    // A second stream of one colour per vertex.
    StreamDescription colours;
    colours.stride = 4;
    // The short form gives only an offset and a kind; the usage and type are filled in from the
    // kind on reading.
    colours.elements = {VertexElementDescription::shortForm(0, 5)};
    // Twelve bytes at a stride of 4 make three vertices, the same number as in the first stream.
    colours.data = std::vector<u8>(12, 0x80);
    s.streams.push_back(colours);
    Loaded l(meshtest::model({effecttest::material("a"), effecttest::material("b")}, {meshtest::mesh({s})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(l.model(), "mesh0");
    ASSERT_EQ(mesh.nSurfaces(), 1);
    EXPECT_EQ(mesh.boundingSphere()->radius, mesh.m_sphere.radius);
    auto& surface = mesh.m_surfaces[0];
    EXPECT_EQ(surface.material(), &l.material(1));
    EXPECT_EQ(surface.m_platform, 3u);
    EXPECT_EQ(surface.m_streamFlags[0], 1);
    EXPECT_EQ(surface.m_streamFlags[1], 1);
    const MultiStreamGeometry& g = *surface.m_geometry;
    EXPECT_EQ(g.m_streamCount, 2);
    EXPECT_EQ(g.m_indexType, MultiStreamGeometry::Index16);
    EXPECT_EQ(g.m_indexCount, 3);
    // The vertex count follows the last stream read.
    EXPECT_EQ(g.m_vertexCount, 3);
    EXPECT_EQ(g.m_nodeCount, 1);
    // The only node covers the whole index list. A second child stored as 0 means there is none
    // and is read as a null pointer.
    EXPECT_EQ(g.m_nodes[0].indexCount, 3u);
    EXPECT_EQ(g.m_nodes[0].secondChild, nullptr);
    ASSERT_EQ(g.m_streams[0].elements.getCount(), 4);
    const Qv::VertexElement& tex = g.m_streams[0].elements[2];
    EXPECT_EQ(tex.usage, Qv::VertexElementUsage::TexCoord);
    EXPECT_EQ(tex.usageIndex, 3);
    EXPECT_EQ(tex.type, Qv::VertexElementType::Float2);
    EXPECT_EQ(tex.offset, 24);
    EXPECT_EQ(g.m_streams[0].elements[3].type, Qv::VertexElementType::UByte4N);
    EXPECT_EQ(g.m_streams[1].elements[0].usage, Qv::VertexElementUsage::Color);
    // The mesh and its material are registered with the model.
    EXPECT_EQ(l.model().getRenderableSurfaces().getCount(), 1);
    // The model points at the mesh's own surface object, not at a copy of it.
    EXPECT_EQ(l.model().getRenderableSurfaces()[0], &surface);
}

// (platform, data written big-endian, normal read back as written)
struct ByteOrderCase {
    u8 platform;
    // Tells the writer how to lay out the floats. It is separate from the platform code so that
    // one case can make the two disagree.
    bool bigEndianData;
    // False only where the bytes were written in an order that the platform code does not
    // announce.
    bool normalIntact;
};

class StaticMeshByteOrderTest : public ::testing::TestWithParam<ByteOrderCase> {};

TEST_P(StaticMeshByteOrderTest, FloatsAndIndicesSwapForBigEndianPlatforms)
{
    const ByteOrderCase c = GetParam();
    // The first vertex is the position (1, 2, 0.5), the colour (1, 0, 0.5, 1) and the normal
    // (0.25, -1.5, 3). The other two only make up the three vertices that the indices need.
    const std::vector<std::vector<float>> vertices = {
        {1.0f, 2.0f, 0.5f, 1, 0, 0.5f, 1, 0.25f, -1.5f, 3.0f}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0}};
    StaticSurfaceDescription s;
    s.platform = c.platform;
    s.streams = {mixedStream(vertices, c.bigEndianData)};
    s.indices = {2, 0, 1};
    s.nodes = {{{0, 0, 0, 3}, 0, 3, 0}};
    Loaded l(meshtest::model({effecttest::material("a")}, {meshtest::mesh({s})}));
    const MultiStreamGeometry& g = *meshtest::meshOf(l.model(), "mesh0").m_surfaces[0].m_geometry;
    const Qv::VertexStream& stream = g.m_streams[0];
    // The half-float position and the colour bytes stay as stored.
    EXPECT_EQ(Qv::readPosition(stream, stream.elements[0], 0), Qv::Point3_float(1, 2, 0.5f));
    // Colour components are stored as value * 255 rounded, so 1 becomes 255 and 0.5 becomes 128.
    EXPECT_EQ(stream.data[8], 255);
    EXPECT_EQ(stream.data[10], 128);
    // The float normal is swapped exactly when the platform says so.
    float normal[3];
    // Copying the bytes avoids reading floats through a byte pointer, which would need the right
    // alignment and break the aliasing rules.
    std::memcpy(normal, stream.data + 12, 12);
    if (c.normalIntact) {
        EXPECT_EQ(normal[0], 0.25f);
        EXPECT_EQ(normal[1], -1.5f);
        EXPECT_EQ(normal[2], 3.0f);
    } else {
        // The bytes of -1.5 taken in reverse order make a number very close to 0, so this
        // component shows clearly that no swap took place.
        EXPECT_NE(normal[1], -1.5f);
    }
    // Indices (written in the platform's order) read back.
    Qv::u16 first;
    // The first index is 2, which differs from its byte-swapped value 512, so a missing or extra
    // swap would show.
    std::memcpy(&first, g.m_indexData, 2);
    EXPECT_EQ(first, 2);
}

// Codes 0, 1 and 9 are read as big-endian and codes 3 and 10 as little-endian. The last case feeds
// big-endian floats under code 3 to show that the code decides, not the data.
INSTANTIATE_TEST_SUITE_P(Platforms, StaticMeshByteOrderTest,
                         ::testing::Values(ByteOrderCase{0, true, true}, ByteOrderCase{1, true, true},
                                           ByteOrderCase{9, true, true}, ByteOrderCase{3, false, true},
                                           ByteOrderCase{10, false, true},
                                           // code 3 leaves big-endian bytes as they are
                                           ByteOrderCase{3, true, false}));

TEST(StaticMeshTest, BoundingBoxAndWorldSphere)
{
    // All three points have y = 2, so the box is flat. A half extent of 0 must not make it count
    // as empty.
    Loaded l(meshtest::model({effecttest::material("a")},
                             {meshtest::mesh({meshtest::surface(0, {{{1, 2, 3}}, {{3, 2, -1}}, {{2, 2, 1}}})})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(l.model(), "mesh0");
    Qv::Aabb_float box;
    mesh.calculateAabb(box);
    EXPECT_EQ(box.getCentre(), Qv::Point3_float(2, 2, 1));
    EXPECT_EQ(box.getHalfExtents(), Qv::Vector3_float(1, 0, 2));

    // Half-float positions give the same box.
    std::vector<std::vector<float>> vertices = {{1, 2, 3}, {3, 2, -1}};
    // Two vertices are enough, as they hold the extremes of the box. The index list repeats vertex
    // 0 to complete a triangle.
    StaticSurfaceDescription halves;
    halves.streams = {mixedStream(vertices, false)};
    halves.indices = {0, 1, 0};
    Loaded h(meshtest::model({effecttest::material("a")}, {meshtest::mesh({halves})}));
    meshtest::meshOf(h.model(), "mesh0").calculateAabb(box);
    EXPECT_EQ(box.getCentre(), Qv::Point3_float(2, 2, 1));

    // The world sphere scales the radius by the longest axis row.
    auto& node = static_cast<Qv::Fp::Transformable&>(l.model().getSpaceByName("mesh0"));
    // The matrix has axis rows of length 3, 1 and 1. The longest one scales the radius, so the
    // sphere still encloses the mesh when the scale is uneven.
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m.m[0] = 0.0f; // x axis (0, 3, 0): rotated and scaled by 3
    m.m[1] = 3.0f;
    m.m[4] = -1.0f;
    m.m[5] = 0.0f;
    m.m[12] = 10.0f;
    node.setMatrix(m);
    Qv::BoundingSphere_float world;
    mesh.getBoundingSphere(node, world);
    EXPECT_FLOAT_EQ(world.radius, 3.0f * mesh.m_sphere.radius);
    // The centre goes through the whole matrix, with rotation and translation, while the radius
    // only takes the scale.
    EXPECT_EQ(world.centre, m.transformPoint(mesh.m_sphere.centre));
}

// Positions that the bounding box and the hits cannot read stop at load,
// naming the model file; positions of four components are read for x, y, z.
TEST(StaticMeshDeathTest, UnreadablePositionsStopAtLoadNamingTheFile)
{
    // Each case replaces element 0, the position of the stream. The first turns it into a texture
    // coordinate, so no position is left; the second keeps the usage but gives only two
    // components.
    const struct {
        const char* name;
        VertexElementDescription element;
        const char* message;
    } cases[] = {
        {"no position", VertexElementDescription::fullForm(0, 6, Qv::VertexElementType::Float3, 1),
         "stream 0 has no position"},
        {"two components", VertexElementDescription::fullForm(0, 1, Qv::VertexElementType::Float2),
         "positions of type 0xB08049 are not supported"},
    };
    for (const auto& c : cases) {
        StaticSurfaceDescription s = meshtest::surface(0, triangle);
        s.streams[0].elements[0] = c.element;
        // The message is a regular expression, so the parentheses and the dot of the file name are
        // escaped.
        EXPECT_DEATH(effecttest::loadNamed(meshtest::model({effecttest::material("a")}, {meshtest::mesh({s})}),
                                           "gfx/table.qvm"),
                     std::string("fatal stop: model file: mesh surface: ") + c.message + " \\(gfx/table\\.qvm\\)")
            << c.name;
    }

    // Four components at offset 0 also cover the start of the next element. The fourth is not
    // used, so the box is that of the plain triangle.
    StaticSurfaceDescription four = meshtest::surface(0, triangle);
    four.streams[0].elements[0] = VertexElementDescription::fullForm(0, 1, Qv::VertexElementType::Float4);
    Loaded l(meshtest::model({effecttest::material("a")}, {meshtest::mesh({four})}));
    Qv::Aabb_float box;
    meshtest::meshOf(l.model(), "mesh0").calculateAabb(box);
    EXPECT_EQ(box.getCentre(), Qv::Point3_float(2, 1, 1));
    EXPECT_EQ(box.getHalfExtents(), Qv::Vector3_float(1, 1, 2));
}

TEST(StaticMeshTest, SegmentTests)
{
    // A unit square in the xy plane of two triangles, in its own surface,
    // after a surface far away.
    const std::vector<Position> square = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
    const std::vector<Position> far = {{{50, 0, 0}}, {{51, 0, 0}}, {{50, 1, 0}}};
    // The far surface comes first, so the expected hit on surface 1 shows that the search goes on
    // past a surface that is missed. The six indices split the square along the diagonal from (0,
    // 0) to (1, 1).
    Loaded l(meshtest::model({effecttest::material("a")},
                             {meshtest::mesh({meshtest::surface(0, far), meshtest::surface(0, square, {0, 1, 2, 0, 2, 3})})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(l.model(), "mesh0");
    auto& node = static_cast<Qv::Fp::Transformable&>(l.model().getSpaceByName("mesh0"));
    // With the mesh at z = -2, the start (0.25, 0.75, 0) is at z = 2 in the mesh's space. A
    // segment of length 4 down z meets the square half-way, at 0.5, in the second triangle because
    // y is larger than x.
    node.setTranslation(Qv::Point3_float(0, 0, -2));
    const Qv::Fp::RenderableSurface* hit = nullptr;
    // The segment is moved into the mesh's space with the node's matrix.
    EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {0.25f, 0.75f, 0}, {0, 0, -4}, hit), 0.5f);
    EXPECT_EQ(hit, mesh.surface(1));
    // Starts as a surface instead of null, so a miss that cleared or replaced the pointer would
    // show.
    const Qv::Fp::RenderableSurface* untouched = mesh.surface(0);
    EXPECT_EQ(mesh.intersectSegmentMin(node, {2, 2, 0}, {0, 0, -4}, untouched), 2.0f);
    EXPECT_EQ(untouched, mesh.surface(0));

    // After the data leaves main memory the surfaces offer nothing.
    for (Qv::s32 i = 0; i < mesh.nSurfaces(); ++i)
        mesh.surface(i)->freeFromMainMemory();
    // Without vertex data the same segment as before must now miss, give 2 and leave the pointer
    // null.
    hit = nullptr;
    EXPECT_EQ(mesh.intersectSegmentMin(node, {0.25f, 0.75f, 0}, {0, 0, -4}, hit), 2.0f);
    EXPECT_EQ(hit, nullptr);
    Qv::Aabb_float box;
    mesh.calculateAabb(box);
    // No point was added to the box, so it is empty rather than a box at the origin.
    EXPECT_TRUE(box.isEmpty());
    Qv::DynamicArray<Qv::Point3_float> points;
    mesh.m_surfaces[1].getGeometry(points);
    EXPECT_EQ(points.getCount(), 0);
}

TEST(StaticMeshTest, CopiesForAnotherModel)
{
    // The surfaces use materials 1 and 0, in the opposite order of their own numbers, so a copy
    // that used the surface number as material index would be caught.
    Loaded l(meshtest::model({effecttest::material("a"), effecttest::material("b")},
                             {meshtest::mesh({meshtest::surface(1, triangle), meshtest::surface(0, triangle)})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(l.model(), "mesh0");
    Qv::ModelMeta source;
    l.model().getModelMeta(source);
    // The other model has materials but no mesh. It needs as many materials as the source, because
    // the copy looks them up by the source's indexes.
    Loaded other(meshtest::model({effecttest::material("x"), effecttest::material("y")}, {}));
    Qv::ModelMeta target;
    other.model().getModelMeta(target);
    ASSERT_EQ(target.m_materials.getCount(), 2);

    // Word 0: the target's materials of the same indexes.
    std::unique_ptr<Qv::Fp::Mesh> byIndex(mesh.clone(0u, source, target));
    auto& copy = static_cast<MultiStreamStaticMesh&>(*byIndex);
    ASSERT_EQ(copy.nSurfaces(), 2);
    // The material is first looked up in the source to get its index, and the same index in the
    // target gives the copy's material. Names play no part: "b" is replaced by "y".
    EXPECT_EQ(copy.m_surfaces[0].material(), target.m_materials[source.index(*mesh.m_surfaces[0].material())].get());
    EXPECT_EQ(copy.m_surfaces[1].material(), target.m_materials[source.index(*mesh.m_surfaces[1].material())].get());
    // The geometry is shared.
    EXPECT_EQ(copy.m_surfaces[0].m_geometry, mesh.m_surfaces[0].m_geometry);
    // One reference belongs to the original surface and one to the copy.
    EXPECT_EQ(mesh.m_surfaces[0].m_geometry->m_referenceCount, 2);
    EXPECT_EQ(copy.m_sphere.radius, mesh.m_sphere.radius);

    // 0xFFFFFFFF: a new material for every surface, in the repository.
    std::unique_ptr<Qv::Fp::Mesh> duplicated(mesh.clone(0xFFFFFFFFu, source, target));
    auto& fresh = static_cast<MultiStreamStaticMesh&>(*duplicated);
    for (Qv::s32 i = 0; i < 2; ++i) {
        // Each new material is a separate object that keeps the name of the one it was made from.
        // An index of 0 or more shows that the repository holds it.
        Qv::Material* m = fresh.m_surfaces[i].material();
        EXPECT_NE(m, mesh.m_surfaces[i].material());
        EXPECT_EQ(m->getName(), mesh.m_surfaces[i].material()->getName());
        EXPECT_GE(m->getRepositoryIndex(), 0);
    }
    // The second copy shares the geometry as well; only its materials are new.
    EXPECT_EQ(mesh.m_surfaces[0].m_geometry->m_referenceCount, 3);
    duplicated.reset();
    byIndex.reset();
    // Deleting a copy gives back its reference, and the original keeps the geometry alive.
    EXPECT_EQ(mesh.m_surfaces[0].m_geometry->m_referenceCount, 1);

    // In place: shared materials; duplicating the geometry is not supported.
    std::unique_ptr<Qv::Fp::Mesh> shared(mesh.clone(false, false));
    // The second argument of this overload asks for the geometry to be duplicated, so only false
    // is accepted for a mesh like this one.
    EXPECT_EQ(shared->surface(1)->material(), mesh.surface(1)->material());
    EXPECT_DEATH(std::unique_ptr<Qv::Fp::Mesh>(mesh.clone(false, true)), "duplicating the geometry is not supported");
    // The copy goes before the repository is cleaned up, so none of the copied surfaces still
    // holds a material at that point.
    shared.reset();
    Qv::materialRepository.cleanup();
}

TEST(StaticMeshTest, EqualsRemovalAndScenes)
{
    // Three surfaces with three different materials make it visible which one was removed. The
    // second mesh has no surfaces at all.
    Loaded l(meshtest::model(
        {effecttest::material("a"), effecttest::material("b"), effecttest::material("c")},
        {meshtest::mesh({meshtest::surface(0, triangle), meshtest::surface(1, triangle), meshtest::surface(2, triangle)}),
         meshtest::mesh({})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(l.model(), "mesh0");
    MultiStreamStaticMesh& empty = meshtest::meshOf(l.model(), "mesh1");
    EXPECT_FALSE(mesh.equals(empty));
    EXPECT_TRUE(empty.equals(empty));
    EXPECT_DEATH(mesh.equals(mesh), "comparing meshes with surfaces is not supported");

    // Remembered before the removal, since the surface that holds it moves from place 2 to place
    // 1.
    MultiStreamGeometry* third = mesh.m_surfaces[2].m_geometry;
    mesh.removeSurface(1);
    ASSERT_EQ(mesh.nSurfaces(), 2);
    EXPECT_EQ(mesh.m_surfaces[0].material(), &l.material(0));
    EXPECT_EQ(mesh.m_surfaces[1].material(), &l.material(2));
    EXPECT_EQ(mesh.m_surfaces[1].m_geometry, third);
    // Moving a surface down must carry its reference along. A count of 2 would leak the geometry
    // and a count of 0 would mean it was released too early.
    EXPECT_EQ(third->m_referenceCount, 1);
    // The stream flags belong to the surface and have to move together with its geometry and
    // material.
    EXPECT_EQ(mesh.m_surfaces[1].m_streamFlags[0], 1);

    // A mesh without surfaces does not join a scene.
    Qv::Fp::Scene scene;
    scene.add(l.model());
    // The model has two mesh nodes, but only the one with surfaces becomes a renderable.
    EXPECT_EQ(scene.getRenderables().getCount(), 1);
    EXPECT_EQ(scene.getRenderables()[0], &l.model().getSpaceByName("mesh0"));
}

TEST(StaticMeshTest, GeometriesTakeAndGiveBackSurfaceSlots)
{
    auto* a = new MultiStreamGeometry();
    auto* b = new MultiStreamGeometry();
    // Copied out now because the object is gone after its last release, while its slot number is
    // still needed for the checks.
    const Qv::s32 slotA = a->m_slot;
    EXPECT_NE(b->m_slot, slotA);
    // A new geometry starts with one reference. After this pair of calls it is back at one and
    // must still own its slot.
    a->addReference();
    a->release();
    EXPECT_NE(Qv::simpleMeshSurfaceRepository.getFirstFree(), slotA);
    // The last release destroys the geometry and makes its slot the first free one, so the next
    // geometry made takes it over.
    a->release();
    EXPECT_EQ(Qv::simpleMeshSurfaceRepository.getFirstFree(), slotA);
    auto* c = new MultiStreamGeometry();
    EXPECT_EQ(c->m_slot, slotA);
    b->release();
    c->release();
}

TEST(VertexFormatTest, AttributesOfElements)
{
    Qv::PassParameters pass;
    // Each attribute gets a different location, so the number returned tells exactly which
    // attribute was chosen.
    for (Qv::s32 i = 0; i < Qv::PassParameters::AttributeCount; ++i)
        pass.m_attributes[i] = Qv::s16(20 + i);
    // OpenGL gives -1 for an attribute that the program does not have, and the lookup must hand
    // that on as it is.
    pass.m_attributes[Qv::PassParameters::AttributeNormal] = -1;
    auto element = [](u32 usage, u8 index) {
        Qv::VertexElement e;
        e.usage = usage;
        e.usageIndex = index;
        return e;
    };
    using Qv::VertexElementUsage;
    // The last argument says which usages the kind of surface may draw; the skeletal one also
    // admits joint indices.
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::Position, 0), Qv::staticVertexUsages), 20);
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::TexCoord, 3), Qv::staticVertexUsages),
              20 + Qv::PassParameters::AttributeTex0 + 3);
    // A set above 7 has no attribute; a program without the name gives -1.
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::TexCoord, 9), Qv::staticVertexUsages), -1);
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::Normal, 0), Qv::staticVertexUsages), -1);
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::Color, 0), Qv::staticVertexUsages),
              20 + Qv::PassParameters::AttributeColor);
    EXPECT_EQ(vertexAttributeLocation(pass, element(VertexElementUsage::JointIndices, 0), Qv::skeletalVertexUsages),
              20 + Qv::PassParameters::AttributeJointIndices);
    // Usages a static surface does not draw, reserved ones and larger ones stop.
    for (u32 usage : {2u, 3u, 5u, 7u, 0u, 11u, 200u})
        EXPECT_DEATH(vertexAttributeLocation(pass, element(usage, 0), Qv::staticVertexUsages),
                     "vertex usage " + std::to_string(usage) + " is not drawn");

    struct FormatCase {
        u32 type;
        Qv::s32 count;
        u32 glType;
        // When set, OpenGL maps the integer range to 0 to 1, or to -1 to 1 for signed bytes.
        // Floats and half floats are passed on unchanged.
        bool normalized;
    };
    using Qv::VertexElementType;
    const FormatCase formats[] = {
        {VertexElementType::Byte4N, 4, GL_BYTE, true},          {VertexElementType::UByte4N, 4, GL_UNSIGNED_BYTE, true},
        {VertexElementType::Half4, 4, GL_HALF_FLOAT_OES, false}, {VertexElementType::Float4, 4, GL_FLOAT, false},
        {VertexElementType::Half3, 3, GL_HALF_FLOAT_OES, false}, {VertexElementType::Float3, 3, GL_FLOAT, false},
        {VertexElementType::Half2, 2, GL_HALF_FLOAT_OES, false}, {VertexElementType::Float2, 2, GL_FLOAT, false},
    };
    // The type is streamed in hexadecimal, so a failure names the code in the form the log
    // messages use.
    for (const FormatCase& f : formats) {
        const Qv::VertexAttributeFormat got = Qv::vertexAttributeFormat(f.type, false);
        EXPECT_EQ(got.count, f.count) << std::hex << f.type;
        EXPECT_EQ(got.glType, f.glType) << std::hex << f.type;
        EXPECT_EQ(got.normalized, f.normalized) << std::hex << f.type;
    }
    // UByte4 is accepted only when the second argument is true; with false it stops just like a
    // code that is not known, as the next check shows.
    EXPECT_EQ(Qv::vertexAttributeFormat(VertexElementType::UByte4, true).glType, u32(GL_UNSIGNED_BYTE));
    for (u32 type : {VertexElementType::UByte4, VertexElementType::UByte4N_Rotated, VertexElementType::UByte4_Reversed,
                     0x12345u})
        EXPECT_DEATH(Qv::vertexAttributeFormat(type, false), "cannot be drawn");
    // Element sizes, packed codes included.
    EXPECT_EQ(VertexElementType::size(VertexElementType::Float3), 12);
    EXPECT_EQ(VertexElementType::size(VertexElementType::Half3), 6);
    EXPECT_EQ(VertexElementType::size(VertexElementType::UByte4N), 4);
    EXPECT_EQ(VertexElementType::size(VertexElementType::UByte4N_Rotated), 4);
}

// ---------------------------------------------------------------- damaged records

struct StaticMeshDamageCase {
    const char* name;
    // A plain function pointer is enough, because none of the lambdas below captures anything.
    void (*damage)(StaticSurfaceDescription& s);
    const char* message;
};

// Every damage starts from a surface with three vertices, three indices, one node and a single
// material, which gives the upper limits named in the messages.
const StaticMeshDamageCase staticMeshDamages[] = {
    {"three streams", [](StaticSurfaceDescription& s) { s.streams.resize(3, s.streams[0]); },
     "mesh surface stream count 3 is outside 0 to 2"},
    {"stride 0", [](StaticSurfaceDescription& s) { s.streams[0].stride = 0; }, "a stride of 0"},
    {"element outside its stride",
     [](StaticSurfaceDescription& s) { s.streams[0].elements[3] = VertexElementDescription::shortForm(34, 5); },
     "a vertex element lies outside its stride"},
    {"index past the vertices", [](StaticSurfaceDescription& s) { s.indices[1] = 3; },
     "mesh surface index 3 is outside 0 to 2"},
    {"index past the second stream",
     [](StaticSurfaceDescription& s) {
         // Eight bytes at a stride of 4 make only two vertices. Index 2 is good for the first
         // stream but not for this one, so the indices must fit every stream.
         StreamDescription two;
         two.stride = 4;
         two.elements = {VertexElementDescription::shortForm(0, 5)};
         two.data = std::vector<u8>(8, 0);
         s.streams.push_back(two);
     },
     "mesh surface index 2 is outside 0 to 1"},
    {"node range past the indices", [](StaticSurfaceDescription& s) { s.nodes[0].indexCount = 4; },
     "index range lies outside the index list"},
    {"second child before its node",
     [](StaticSurfaceDescription& s) {
         // The copied node is node 1 of two. As its own second child it would lead a walk of the
         // tree round in a circle, so a second child must have a higher number than its node.
         s.nodes.push_back(s.nodes[0]);
         s.nodes[1].secondChild = 1;
     },
     "second child is not between the node and the node count"},
    {"second child past the nodes", [](StaticSurfaceDescription& s) { s.nodes[0].secondChild = 1; },
     "second child is not between the node and the node count"},
    {"material index", [](StaticSurfaceDescription& s) { s.materialIndex = 5; },
     "mesh surface material index 5 is outside 0 to 0"},
    {"skeletal element kind", [](StaticSurfaceDescription& s) { s.streams[0].elements[3].kind = 7; },
     "vertex element kind 7 is outside 0 to 6"},
    {"platform code", [](StaticSurfaceDescription& s) { s.platform = 11; }, "platform code 11 is outside 0 to 10"},
    {"short index data", [](StaticSurfaceDescription& s) { s.indexCountField = 0x40000000u; },
     "mesh surface index count 1073741824 does not fit"},
    // What would make the surface impossible to draw stops at load, naming the file.
    {"no indices", [](StaticSurfaceDescription& s) { s.indexType = 0; },
     "a mesh surface of index type 0 cannot be drawn"},
    {"joint weights on a static surface",
     [](StaticSurfaceDescription& s) { s.streams[0].elements[3] = VertexElementDescription::fullForm(0, 2, 0x2A187); },
     "a vertex element of usage 2 cannot be drawn by this surface"},
};

// An element of a type OpenGL does not take loads with one line; the draw
// leaves it unbound.
TEST(StaticMeshTest, ElementOfAnUndrawableTypeLoadsWithOneLine)
{
    // Unlike a position of an unreadable type, a texture coordinate of an unknown type does not
    // stop the load, since neither the box nor the hits need it.
    StaticSurfaceDescription s = meshtest::surface(0, triangle);
    s.streams[0].elements[3] = VertexElementDescription::fullForm(0, 6, 0x1A440);
    // The capture has to exist before the model is loaded, because the line is written during the
    // load.
    zztest::LogCapture log(Qv::log_qv);
    Loaded l(meshtest::model({effecttest::material("a")}, {meshtest::mesh({s})}));
    EXPECT_EQ(log.countContaining("a vertex element of type 0x1A440 is not drawn"), 1);
}

class StaticMeshDamageTest : public ::testing::TestWithParam<StaticMeshDamageCase> {};

TEST_P(StaticMeshDamageTest, EndsInTheOrderlyStop)
{
    StaticSurfaceDescription s = meshtest::surface(0, triangle);
    // The damage is done to the description, before the model is written, so everything around the
    // changed field stays consistent.
    GetParam().damage(s);
    const ModelTool::ModelDescription d = meshtest::model({effecttest::material("a")}, {meshtest::mesh({s})});
    // Only the load runs in the death statement: a damaged record must be refused there and not
    // later, when the mesh is drawn or hit.
    EXPECT_DEATH({ Loaded l(d); }, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Records, StaticMeshDamageTest, ::testing::ValuesIn(staticMeshDamages),
                         [](const ::testing::TestParamInfo<StaticMeshDamageCase>& info) {
                             std::string n = info.param.name;
                             // gtest names take letters, digits and underscores, so "stride 0"
                             // becomes stride_0. The cast matters because isalnum is undefined for
                             // negative char values.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

std::vector<u8> staticMeshFuzzBase()
{
    StaticSurfaceDescription big = meshtest::surface(0, {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}},
                                                      {0, 1, 2, 0, 2, 3});
    // The root covers all six indices. Its first child is the node right after it and its second
    // child is node 2, each with one triangle of three indices.
    big.nodes = {{{0, 0, 0, 2}, 0, 6, 2}, {{0, 0, 0, 1}, 0, 3, 0}, {{0, 0, 0, 1}, 3, 3, 0}};
    StaticSurfaceDescription halves;
    // The second surface takes the other paths of the reader: big-endian data, half-float
    // positions and 32-bit indices.
    halves.platform = 1;
    halves.streams = {mixedStream({{1, 2, 3, 1, 1, 1, 1, 0, 0, 1}, {2, 2, 2}, {3, 3, 3}}, true)};
    halves.indices = {0, 1, 2};
    halves.indexType = 2;
    halves.nodes = {{{0, 0, 0, 5}, 0, 3, 0}};
    return ModelTool::writeModel(meshtest::model({effecttest::material("a")}, {meshtest::mesh({big, halves})}));
}

void staticMeshFuzzLoadAndUse(const std::vector<u8>& bytes)
{
    // The fuzz test has no fixture, so the type information is updated here before each load.
    Qv::TypeInfo::update();
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::Fp::Model model;
    // Reads the header as well, so changes to the first bytes of the file are tested too.
    model.loadWithHeader("fuzz/mesh.qvm", stream, nullptr, nullptr);
    float sum = 0.0f;
    for (Qv::Fp::Space* s : model.getSpaces()) {
        auto* node = dynamic_cast<Qv::Fp::Transformable_Mesh*>(s);
        // A changed file can hold other kinds of nodes and meshes; these give null here and are
        // passed over.
        auto* mesh = node ? dynamic_cast<MultiStreamStaticMesh*>(node->getMesh()) : nullptr;
        if (!mesh)
            continue;
        Qv::Aabb_float box;
        mesh->calculateAabb(box);
        const Qv::Fp::RenderableSurface* hit = nullptr;
        // In the unchanged file this segment goes down through the middle of the unit square and
        // meets it at 0.5.
        sum += mesh->intersectSegmentMin(*s, {0.5f, 0.5f, 1}, {0, 0, -2}, hit);
        // An empty box has no usable maximum, so it adds 0 to the sum.
        sum += box.isEmpty() ? 0.0f : box.maximum.x;
    }
    std::printf("%f\n", double(sum));
    // The model lets go of its materials first, and then the repository, which outlives it, is
    // cleaned up for the next load.
    model.destroy();
    Qv::materialRepository.cleanup();
}

TEST(StaticMeshFuzzTest, MutatedRecordsLoadOrStopInOrder)
{
    const std::vector<u8> base = staticMeshFuzzBase();
    testing::internal::CaptureStdout();
    // Shows that the unchanged file loads and can be used; its printed sum is captured so that it
    // does not appear in the test's output.
    staticMeshFuzzLoadAndUse(base);
    testing::internal::GetCapturedStdout();
    // The replacement values mix small counts, the limits of 32-bit integers and numbers that
    // occur in the format, such as the stride 24, so that some changes pass the first checks and
    // reach later ones.
    scenetest::expectMutationsEndInOrder(base, {0, 1, 2, 3, 255, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 49217, 45057,
                                                0x1002, 36, 24, 0x3F800000u, 0xA8804Au},
                                         7000, 120,
                                         [](const std::vector<u8>& bytes, int) { staticMeshFuzzLoadAndUse(bytes); });
}

} // namespace
