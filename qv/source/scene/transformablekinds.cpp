/*
 * Builds the mesh, shape, material library, line strip and spline nodes of a model, and the
 * constraint that turns a node to face another. A type id in the stream leads through the type
 * infos to a creator, which calls the stream constructor of its kind; the base constructor reads
 * the common record first and the body then reads the kind's own fields, so the order of the reads
 * is the file format. The look-at is loaded with indices only and works once resolveReferences has
 * turned them into nodes. Clones start from an empty node, take the common data through copyTo_
 * and then add their own.
 */
#include "scene/transformablekinds.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/intersect.h"
#include "base/syserror.h"
#include "scene/forcelink.h"
#include "scene/mesh.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/spline.h"

namespace Qv {

namespace Fp {
namespace {

// Each type info below is handed one of these objects, which hold no data of a particular node and
// serve every load.
Transformable_Mesh_creator meshNodeCreator;
Transformable_Sphere_creator sphereNodeCreator;
Transformable_MaterialLib_creator materialLibCreator;
Transformable_CorneredUnitCube_creator cubeCreator;
Transformable_MaxBox_creator boxCreator;
Transformable_MaxCapsule_creator capsuleCreator;
Transformable_MaxRectangle_creator rectangleCreator;
Transformable_LineStrips3_creator lineStripsCreator;
Transformable_Spline3_creator splinesCreator;
TransformableConstraint_LookAt_creator lookAtCreator;

} // namespace
} // namespace Fp

// Ties the type id to its name, its parent kind and its creator. The parent given here must match
// the C++ base, because lookup by id follows these links.
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Mesh, Fp::Transformable, Fp::Transformable_Mesh,
                        Fp::Transformable_Mesh_creator>::m_stypeInfo(Fp::kTypeTransformable_Mesh,
                                                                     "Fp::Transformable_Mesh",
                                                                     Fp::Transformable::m_stypeInfo,
                                                                     Fp::meshNodeCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Sphere, Fp::Transformable, Fp::Transformable_Sphere,
                        Fp::Transformable_Sphere_creator>::m_stypeInfo(Fp::kTypeTransformable_Sphere,
                                                                       "Fp::Transformable_Sphere",
                                                                       Fp::Transformable::m_stypeInfo,
                                                                       Fp::sphereNodeCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaterialLib, Fp::Transformable, Fp::Transformable_MaterialLib,
                        Fp::Transformable_MaterialLib_creator>::m_stypeInfo(Fp::kTypeTransformable_MaterialLib,
                                                                            "Fp::Transformable_MaterialLib",
                                                                            Fp::Transformable::m_stypeInfo,
                                                                            Fp::materialLibCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_CorneredUnitCube, Fp::Transformable,
                        Fp::Transformable_CorneredUnitCube, Fp::Transformable_CorneredUnitCube_creator>::
        m_stypeInfo(Fp::kTypeTransformable_CorneredUnitCube, "Fp::Transformable_CorneredUnitCube",
                    Fp::Transformable::m_stypeInfo, Fp::cubeCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxBox, Fp::Transformable, Fp::Transformable_MaxBox,
                        Fp::Transformable_MaxBox_creator>::m_stypeInfo(Fp::kTypeTransformable_MaxBox,
                                                                       "Fp::Transformable_MaxBox",
                                                                       Fp::Transformable::m_stypeInfo,
                                                                       Fp::boxCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxCapsule, Fp::Transformable, Fp::Transformable_MaxCapsule,
                        Fp::Transformable_MaxCapsule_creator>::m_stypeInfo(Fp::kTypeTransformable_MaxCapsule,
                                                                           "Fp::Transformable_MaxCapsule",
                                                                           Fp::Transformable::m_stypeInfo,
                                                                           Fp::capsuleCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxRectangle, Fp::Transformable, Fp::Transformable_MaxRectangle,
                        Fp::Transformable_MaxRectangle_creator>::m_stypeInfo(Fp::kTypeTransformable_MaxRectangle,
                                                                             "Fp::Transformable_MaxRectangle",
                                                                             Fp::Transformable::m_stypeInfo,
                                                                             Fp::rectangleCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_LineStrips3, Fp::Transformable, Fp::Transformable_LineStrips3,
                        Fp::Transformable_LineStrips3_creator>::m_stypeInfo(Fp::kTypeTransformable_LineStrips3,
                                                                            "Fp::Transformable_LineStrips3",
                                                                            Fp::Transformable::m_stypeInfo,
                                                                            Fp::lineStripsCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Spline3, Fp::Transformable, Fp::Transformable_Spline3,
                        Fp::Transformable_Spline3_creator>::m_stypeInfo(Fp::kTypeTransformable_Spline3,
                                                                        "Fp::Transformable_Spline3",
                                                                        Fp::Transformable::m_stypeInfo,
                                                                        Fp::splinesCreator);
// This one hangs below the constraint root, not below Transformable, so its id is found by
// TransformableConstraint::create and not by Space::create.
template<>
TypeInfo_WithCreatorDerived<Fp::TransformableConstraint_creator>
    TypeInfoableDerived<Fp::kTypeTransformableConstraint_LookAt, Fp::TransformableConstraint,
                        Fp::TransformableConstraint_LookAt, Fp::TransformableConstraint_LookAt_creator>::
        m_stypeInfo(Fp::kTypeTransformableConstraint_LookAt, "Fp::TransformableConstraint_LookAt",
                    Fp::TransformableConstraint::m_stypeInfo, Fp::lookAtCreator);

namespace Fp {

// ---------------------------------------------------------------- creators

Space *Transformable_Mesh_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_Mesh(stream, meta);
}

Space *Transformable_Sphere_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_Sphere(stream, meta);
}

Space *Transformable_MaterialLib_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_MaterialLib(stream, meta);
}

Space *Transformable_CorneredUnitCube_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_CorneredUnitCube(stream, meta);
}

Space *Transformable_MaxBox_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_MaxBox(stream, meta);
}

Space *Transformable_MaxCapsule_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_MaxCapsule(stream, meta);
}

Space *Transformable_MaxRectangle_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_MaxRectangle(stream, meta);
}

Space *Transformable_LineStrips3_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_LineStrips3(stream, meta);
}

Space *Transformable_Spline3_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable_Spline3(stream, meta);
}

TransformableConstraint *TransformableConstraint_LookAt_creator::create(InputStream &stream, ModelMeta &) const
{
    // The record is two u32 values, owner first. Both stay indices here, since the nodes they name
    // need not be loaded yet; resolveReferences looks them up later.
    TransformableConstraint_LookAt *c = new TransformableConstraint_LookAt();
    c->m_ownerIndex = stream.fread_u32();
    c->m_targetIndex = stream.fread_u32();
    return c;
}

// ---------------------------------------------------------------- mesh nodes

Transformable_Mesh::Transformable_Mesh(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // The node's record holds just a number. The mesh itself is looked up in the meta's mesh
    // collection, so that collection has to be in place before the nodes are read.
    const u32 number = stream.fread_u32();
    auto &meshes = static_cast<ModelComponentCollection_Mesh &>(
        meta.getModelComponentByTypeId(kTypeModelComponentCollection_Mesh));
    setMesh(meshes.meshAt(number, "mesh node mesh number"));
}

Mesh *Transformable_Mesh::getMesh() const
{
    // The cast is unchecked, so the renderable of a mesh node must be a Mesh or null; setting
    // another kind through setRenderable would break every caller of getMesh.
    return static_cast<Mesh *>(getRenderable());
}

void Transformable_Mesh::setMesh(Mesh *mesh)
{
    setRenderable(mesh);
}

Space *Transformable_Mesh::clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const
{
    // copyTo_ does not cover the renderable, so the mesh is handled here. With flags = 2 the copy
    // gets its own clone of the mesh; with flags = 0 or 1 both nodes hold the same mesh, and a
    // change to it shows in both.
    Transformable_Mesh *copy = new Transformable_Mesh();
    copyTo_(*copy, flags);
    if (Mesh *mesh = getMesh())
        copy->setMesh((flags & 2u) ? mesh->clone(flags, source, destination) : mesh);
    return copy;
}

void Transformable_Mesh::addTo(BoundingSphereCalculator_Fast_float &)
{
    // Overrides the Transformable version so that a mesh node reaching this calculator stops the
    // program instead of being measured as a plain node.
    fatalStop("mesh node: the fast bounding-sphere calculator is not supported");
}

void Transformable_Mesh::addTo_pass1(BoundingSphereCalculator_Simple_float &)
{
    fatalStop("mesh node: the simple bounding-sphere calculator is not supported");
}

void Transformable_Mesh::addTo_pass2(BoundingSphereCalculator_Simple_float &)
{
    fatalStop("mesh node: the simple bounding-sphere calculator is not supported");
}

void Transformable_Mesh::addTo(ModelMeta &meta)
{
    // The node registers itself before its mesh; a node without a mesh registers nothing more.
    Transformable::addTo(meta);
    if (Mesh *mesh = getMesh())
        ModelComponentCollection_Mesh::of(meta).add(*mesh);
}

void Transformable_Mesh::accept(AcyclicVisitor &visitor)
{
    // A visitor of another kind makes the cast null and the call does nothing. The base kind's
    // accept is not tried, so a visitor for plain transformables does not see mesh nodes through
    // this call.
    if (auto *v = dynamic_cast<Transformable_Mesh_avisitor *>(&visitor))
        v->visit(*this);
}

void Transformable_Mesh::accept(AcyclicVisitor &visitor) const
{
    // Const nodes go to a separate visitor class, so a visitor that should handle both has to
    // derive from both.
    if (auto *v = dynamic_cast<Transformable_Mesh_acvisitor *>(&visitor))
        v->visit(*this);
}

bool Transformable_Mesh::load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor)
{
    // The result tells the caller whether the visitor took the node. On false nothing has been
    // read from the stream, so the caller may go on with another visitor.
    if (auto *v = dynamic_cast<Transformable_Mesh_loadVisitor *>(&visitor)) {
        v->visit(*this, parameter, stream);
        return true;
    }
    return false;
}

bool Transformable_Mesh::saveSize(s32 &size, AcyclicVisitor &visitor) const
{
    // saveSize and save test for the same visitor class, so a visitor that answers one also
    // answers the other. The size it computes here should agree with what it later writes.
    if (auto *v = dynamic_cast<Transformable_Mesh_saveVisitor *>(&visitor)) {
        v->visit(*this, size);
        return true;
    }
    return false;
}

bool Transformable_Mesh::save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const
{
    if (auto *v = dynamic_cast<Transformable_Mesh_saveVisitor *>(&visitor)) {
        v->visit(*this, stream);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- shapes

Transformable_Sphere::Transformable_Sphere(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // The base constructor has already consumed the common record, so the stream stands at the
    // radius.
    m_radius = stream.fread_float();
}

Space *Transformable_Sphere::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    // A shape holds plain values and nothing shared, so the two metas are not needed and flag bit
    // 1 changes nothing here.
    Transformable_Sphere *copy = new Transformable_Sphere();
    copyTo_(*copy, flags);
    copy->m_radius = m_radius;
    return copy;
}

// The cube has no fields of its own: its record ends with the transformable's, and its size and
// place come from the node's matrix alone.
Transformable_CorneredUnitCube::Transformable_CorneredUnitCube(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
}

Space *Transformable_CorneredUnitCube::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    Transformable_CorneredUnitCube *copy = new Transformable_CorneredUnitCube();
    copyTo_(*copy, flags);
    return copy;
}

Transformable_MaxBox::Transformable_MaxBox(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // Three floats in stored order; clone copies them by the same index, so their meaning does not
    // matter here.
    for (float &d : m_dimensions)
        d = stream.fread_float();
}

Space *Transformable_MaxBox::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    Transformable_MaxBox *copy = new Transformable_MaxBox();
    copyTo_(*copy, flags);
    for (int i = 0; i < 3; ++i)
        copy->m_dimensions[i] = m_dimensions[i];
    return copy;
}

Transformable_MaxCapsule::Transformable_MaxCapsule(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    // Two floats, against three for the box; reading a different number would shift everything
    // that follows in the stream.
    for (float &d : m_dimensions)
        d = stream.fread_float();
}

Space *Transformable_MaxCapsule::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    Transformable_MaxCapsule *copy = new Transformable_MaxCapsule();
    copyTo_(*copy, flags);
    for (int i = 0; i < 2; ++i)
        copy->m_dimensions[i] = m_dimensions[i];
    return copy;
}

Transformable_MaxRectangle::Transformable_MaxRectangle(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    // The Y extent comes before the X extent in the record. Swapping the two reads would turn a 4
    // x 2 rectangle into a 2 x 4 one.
    m_extentY = stream.fread_float();
    m_extentX = stream.fread_float();
}

Space *Transformable_MaxRectangle::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    Transformable_MaxRectangle *copy = new Transformable_MaxRectangle();
    copyTo_(*copy, flags);
    copy->m_extentY = m_extentY;
    copy->m_extentX = m_extentX;
    return copy;
}

float Transformable_MaxRectangle::intersectSegmentMin(const Point3_float &start, const Vector3_float &vector) const
{
    // Fetching the matrix through the accessor refreshes it when stale, so a node moved since the
    // last frame is tested at its present place.
    const Matrix_float &world = getWorldMatrix();
    const Point3_float c = world.getTranslation();
    // The extents are full lengths, hence the halves. The axes carry any scale of the node, so the
    // rectangle scales with it. Example: at the origin with unit axes, extentX = 4 and extentY = 2
    // give x = (2, 0, 0) and y = (0, 1, 0), so a = (-2, -1, 0), b = (2, -1, 0) and d = (2, 1, 0).
    const Vector3_float x = world.getAxisX() * (m_extentX * 0.5f);
    const Vector3_float y = world.getAxisY() * (m_extentY * 0.5f);
    const Point3_float a = c - x - y;
    const Point3_float b = c + x - y;
    const Point3_float d = c + x + y;
    // The corners in order are a, b, d: b is the corner between the other two.
    return intersectSegmentVsRectangle(start, vector, b, a, d, 1e-6f);
}

// ---------------------------------------------------------------- material libraries

Transformable_MaterialLib::Transformable_MaterialLib(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    m_materials.load(stream, meta);
}

Space *Transformable_MaterialLib::clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const
{
    Transformable_MaterialLib *copy = new Transformable_MaterialLib();
    copyTo_(*copy, flags);
    // The materials are matched by index, not cloned: the material with index 5 in the source meta
    // becomes the one with index 5 in the destination. The destination must therefore already hold
    // its materials in the same order. Empty entries are skipped but keep their position, so
    // indices into the library stay valid in the copy.
    const s32 n = m_materials.getCount();
    copy->m_materials.m_materials.resize(n);
    for (s32 i = 0; i < n; ++i)
        if (Material *m = m_materials.get(i))
            copy->m_materials.m_materials[i] =
                destination.materialAt(u32(source.index(*m)), "material library copy");
    return copy;
}

// Both overrides are empty so that a library can sit in the tree without ever entering the scene
// as something to draw.
void Transformable_MaterialLib::addTo(Scene &) {}
void Transformable_MaterialLib::removeFrom(Scene &) {}

void Transformable_MaterialLib::addTo(ModelMeta &meta)
{
    // Registering the library also registers its materials with the meta, after the node itself.
    Transformable::addTo(meta);
    m_materials.addTo(meta);
}

// ---------------------------------------------------------------- line strips and splines

Transformable_LineStrips3::Transformable_LineStrips3(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    // 5 is the least a strip can take: a 4-byte point count, no points and the closed byte. A
    // strip of two points takes 4 + 24 + 1 = 29 bytes.
    const s32 n = readModelCount(stream, 5, "line strip count");
    m_strips.resize(n);
    for (LineStrip &strip : m_strips) {
        // 12 is one point, three floats of 4 bytes.
        const s32 k = readModelCount(stream, 12, "line strip point count");
        strip.points.resize_tight(k);
        for (Tuple3_float &p : strip.points) {
            p.x = stream.fread_float();
            p.y = stream.fread_float();
            p.z = stream.fread_float();
        }
        strip.pointCount = k;
        // The closed byte follows the points, and any value but 0 counts as closed.
        strip.closed = stream.fread_u8() != 0;
    }
}

Transformable_Spline3::Transformable_Spline3(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // 4 is the least an entry can take, a bare type id. An id of 0 gives a null spline, which is
    // still added so that later entries keep their index; users of m_splines must expect nulls.
    const s32 n = readModelCount(stream, 4, "spline count");
    m_splines.reserve(n);
    for (s32 i = 0; i < n; ++i)
        m_splines.add(Spline3_float::create(stream, meta));
}

Transformable_Spline3::~Transformable_Spline3()
{
    // The node owns its splines. Deleting a null entry does nothing, so empty entries need no
    // test.
    for (Spline3_float *s : m_splines)
        delete s;
    m_splines.destroy();
}

void Transformable_Spline3::addTo(Scene &) {}
void Transformable_Spline3::removeFrom(Scene &) {}

// ---------------------------------------------------------------- look-at

TransformableConstraint_LookAt::~TransformableConstraint_LookAt()
{
    // The target's list holds a pointer to this object. Without the removal, the target's death
    // would call spaceDied on a destroyed constraint.
    if (m_target)
        m_target->removeDependent(*this);
}

void TransformableConstraint_LookAt::setTarget(Space *target)
{
    // The old link is undone before the new one is made, so the constraint is on one list at a
    // time, even when the same target is set again. Null just detaches it, and apply then leaves
    // the matrix alone. Assigning m_target directly would skip this bookkeeping.
    if (m_target)
        m_target->removeDependent(*this);
    m_target = target;
    if (m_target)
        m_target->addDependent(*this);
}

void TransformableConstraint_LookAt::spaceDied(Space &space)
{
    // The dying node has already taken this dependent off its list.
    if (&space == m_target)
        m_target = nullptr;
}

TransformableConstraint *TransformableConstraint_LookAt::clone(const ModelMeta &source, ModelMeta &) const
{
    // The copy carries indices, not pointers, because the pointers lead into the source model.
    // They are taken from the live nodes where resolved, else passed on as read. The copy does
    // nothing until resolveReferences is called on it with the destination meta, whose nodes must
    // be in the same order as the source's.
    TransformableConstraint_LookAt *c = new TransformableConstraint_LookAt();
    c->m_ownerIndex = m_owner ? u32(source.indexOfTransformable(*m_owner)) : m_ownerIndex;
    c->m_targetIndex = m_target ? u32(source.indexOfSpace(*m_target)) : m_targetIndex;
    return c;
}

void TransformableConstraint_LookAt::resolveReferences(ModelMeta &meta)
{
    // The base sets the owner; setTarget then also enters this constraint in the target's list of
    // dependents.
    TransformableConstraint::resolveReferences(meta);
    setTarget(&meta.spaceAt(m_targetIndex, "look-at target"));
}

void TransformableConstraint_LookAt::apply(Matrix_float &m)
{
    // A target whose matrix depends on this look-at (a target below the
    // owner, the owner itself, two look-ats aimed at each other) reaches it
    // again while it applies: the matrix is then left as it is instead of
    // recursing without end.
    if (!m_target || m_applying)
        return;
    // Must be set before the world matrices below are fetched, since those calls are what can lead
    // back here. The local struct clears it on each way out, the early return for zero length
    // included.
    m_applying = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_applying};

    const Point3_float t = m_target->getWorldMatrix().getTranslation();
    // The owner's position is worked out from its parent's world matrix and m. Asking the owner
    // for its own world matrix would need the local matrix that is just being computed.
    const Space *parent = m_owner ? m_owner->getParent() : nullptr;
    // Elements 12 to 14 are the translation in the parent's space, so it goes through the parent's
    // world matrix to be compared with the target; without a parent it is already in world space.
    const Point3_float own(m.m[12], m.m[13], m.m[14]);
    const Point3_float p = parent ? parent->getWorldMatrix().transformPoint(own) : own;
    // The direction runs from the target to the owner and becomes the z axis, so it is the
    // negative z axis that faces the target.
    Vector3_float d = p - t;
    const float length = d.length();
    // An owner at the target's place has no direction to face.
    if (!(length > 0.0f))
        return;
    d = d / length;
    // The rows written below are in the parent's space, so the world direction is brought back
    // through the inverse. Without this, a turned parent would turn the node away from its target.
    if (parent) {
        Matrix_float inverse;
        parent->getWorldMatrix().getInverse(inverse);
        d = inverse.transformVector(d);
    }
    // The defaults serve a target straight above or below, where x and z are both 0 and the
    // division would fail. For d = (0, 1, 0) they give x = (1, 0, 0), y = (0, 0, -1) and z = (0,
    // 1, 0).
    float s = 0.0f, c = 1.0f;
    if (d.x != 0.0f || d.z != 0.0f) {
        const float k = 1.0f / std::sqrt(d.x * d.x + d.z * d.z);
        s = -d.x * k;
        c = d.z * k;
    }
    // The x row is level and at right angles to d, and the y row is the cross product z x x, so
    // the node does not roll. Example without a parent: owner at (3, 0, 4), target at the origin,
    // d = (0.6, 0, 0.8), s = -0.6, c = 0.8, giving x = (0.8, 0, -0.6), y = (0, 1, 0), z = (0.6, 0,
    // 0.8). The old rotation and scale are overwritten; the translation stays.
    m.m[0] = c;
    m.m[1] = 0.0f;
    m.m[2] = s;
    m.m[4] = s * d.y;
    m.m[5] = c * d.z - s * d.x;
    m.m[6] = -c * d.y;
    m.m[8] = d.x;
    m.m[9] = d.y;
    m.m[10] = d.z;
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// The values carry no information. Referring to one of these symbols makes a linker take this
// object file out of a static library, and with it the type infos above, which nothing else may
// name directly.
u8 transformable_mesh = 1;
u8 transformable_sphere = 1;
u8 transformable_materialLib = 1;
u8 transformable_corneredUnitCube = 1;
u8 transformable_maxBox = 1;
u8 transformable_maxCapsule = 1;
u8 transformable_maxRectangle = 1;
u8 transformable_lineStrips3 = 1;
u8 transformable_spline3 = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
