/*
 * Reads the morph and skin modifiers of a model file and applies them to a mesh surface. A type id
 * is turned into an object by looking up its creator below the root's type info, and the creator's
 * constructor reads the record straight from the stream. A skin first holds only a skeleton
 * number, so resolveReferences must run before its modify, while a morph can be applied as soon as
 * it is read. In modify the source surface is only read: a morph adds to positions and normals
 * that the target already holds, a skin overwrites them from the source.
 */
#include "render/meshsurfacemodifier.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "render/generalmesh.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {
namespace Fp {

namespace {

// The creators stand above the type infos because static objects of one file are constructed from
// top to bottom, and each type info below is given its creator.
MeshSurfaceModifier_creator modifierCreator;
MeshSurfaceModifier_Morph_creator morphCreator;
MeshSurfaceModifier_Skin_creator skinCreator;

// A vertex count of a skin without weights has no bytes behind it: keep it
// within what a surface can hold.
constexpr u32 maxSkinVertices = 1u << 24;


Vector3_float normalized(const Vector3_float &v) { return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

} // namespace

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::MeshSurfaceModifier_creator>
    TypeInfoableRoot<Fp::kTypeMeshSurfaceModifierFirst, Fp::MeshSurfaceModifier,
                     Fp::MeshSurfaceModifier_creator>::m_stypeInfo(Fp::kTypeMeshSurfaceModifierFirst,
                                                                   "Fp::MeshSurfaceModifier", Fp::modifierCreator);
// Takes the root's type info as its parent, so it has to stay below the root's definition; the
// same holds for the skin's.
template<>
TypeInfo_WithCreatorDerived<Fp::MeshSurfaceModifier_creator>
    TypeInfoableDerived<0x9001u, Fp::MeshSurfaceModifier, Fp::MeshSurfaceModifier_Morph,
                        Fp::MeshSurfaceModifier_Morph_creator>::m_stypeInfo(0x9001u, "Fp::MeshSurfaceModifier_Morph",
                                                                            Fp::MeshSurfaceModifier::m_stypeInfo,
                                                                            Fp::morphCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::MeshSurfaceModifier_creator>
    TypeInfoableDerived<0x9002u, Fp::MeshSurfaceModifier, Fp::MeshSurfaceModifier_Skin,
                        Fp::MeshSurfaceModifier_Skin_creator>::m_stypeInfo(0x9002u, "Fp::MeshSurfaceModifier_Skin",
                                                                           Fp::MeshSurfaceModifier::m_stypeInfo,
                                                                           Fp::skinCreator);

namespace Fp {

// ---------------------------------------------------------------- the root

MeshSurfaceModifier_creator::~MeshSurfaceModifier_creator() = default;

MeshSurfaceModifier *MeshSurfaceModifier_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("mesh surface modifier: the root kind cannot be created");
}

MeshSurfaceModifier::~MeshSurfaceModifier() = default;
bool MeshSurfaceModifier::transformsToWorldSpace() const { return false; }
// The empty default serves kinds that refer to nothing else in the model, such as the morph.
void MeshSurfaceModifier::resolveReferences(ModelMeta &) {}

// The caller receives an object made with new by one of the creators below and has to take
// ownership of it.
MeshSurfaceModifier *createMeshSurfaceModifier(u32 typeId, InputStream &stream, ModelMeta &meta)
{
    return findCreatorBelow(MeshSurfaceModifier::m_stypeInfo, typeId, "mesh surface modifier").create(stream, meta);
}

// ---------------------------------------------------------------- morph

MeshSurfaceModifier *MeshSurfaceModifier_Morph_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new MeshSurfaceModifier_Morph(stream, meta);
}

MeshSurfaceModifier_Morph::MeshSurfaceModifier_Morph(InputStream &stream, ModelMeta &)
{
    // The 8 is the smallest size of one target in the stream: four bytes of weight and four of
    // offset count, with no offsets after them.
    m_targets.resize(readModelCount(stream, 8, "morph target count"));
    for (Node &node : m_targets) {
        node.weight = stream.fread_float();
        // Each offset index takes 24 bytes, 12 for the position and 12 for the normal. All
        // positions come first, then all normals, so the two blocks are read separately.
        const s32 n = readModelCount(stream, 24, "morph offset count");
        node.positions.resize(n);
        node.normals.resize(n);
        if (n > 0) {
            stream.fread_(node.positions.getItems(), n * 12);
            stream.fread_(node.normals.getItems(), n * 12);
        }
    }
}

MeshSurfaceModifier *MeshSurfaceModifier_Morph::clone() const { fatalStop("morph modifier: copying is not supported"); }

MeshSurfaceModifier *MeshSurfaceModifier_Morph::clone(const ModelMeta &, ModelMeta &) const
{
    fatalStop("morph modifier: copying is not supported");
}

bool MeshSurfaceModifier_Morph::areVerticesWeldable(s32, s32)
{
    fatalStop("morph modifier: welding is not supported");
}

void MeshSurfaceModifier_Morph::map(const StaticArrayBase<s32> &)
{
    fatalStop("morph modifier: renumbering is not supported");
}

// Positions and normals choose their base independently: whichever array the target already has is
// changed in place, and a missing one is built from the source. The loops stop at the shorter of
// the arrays involved, so a target with fewer entries is not extended.
void MeshSurfaceModifier_Morph::modify(const GeneralMeshSurface &source, GeneralMeshSurface &target)
{
    const s32 p = source.m_positions.getCount();
    // The weighted offset sums of vertex i.
    auto positionOffset = [this](s32 i) {
        Vector3_float sum(0, 0, 0);
        for (const Node &node : m_targets)
            if (i < node.positions.getCount())
                sum += Vector3_float(node.positions[i]) * node.weight;
        return sum;
    };
    auto normalOffset = [this](s32 i) {
        Vector3_float sum(0, 0, 0);
        for (const Node &node : m_targets)
            if (i < node.normals.getCount())
                sum += node.normals[i] * node.weight;
        return sum;
    };

    if (target.m_positions.isEmpty()) {
        target.m_positions.resize(p);
        for (s32 i = 0; i < p; ++i)
            target.m_positions[i] = source.m_positions[i] + positionOffset(i);
    } else {
        const s32 n = p < target.m_positions.getCount() ? p : target.m_positions.getCount();
        for (s32 i = 0; i < n; ++i)
            target.m_positions[i] += positionOffset(i);
    }

    if (!target.m_normals.isEmpty()) {
        const s32 n = p < target.m_normals.getCount() ? p : target.m_normals.getCount();
        // Adding offsets changes the length of a normal, so the sum is scaled back to length 1.
        for (s32 i = 0; i < n; ++i)
            target.m_normals[i] = normalized(target.m_normals[i] + normalOffset(i));
    } else {
        // Normals only for the vertices that the source has normals for.
        const s32 n = p < source.m_normals.getCount() ? p : source.m_normals.getCount();
        target.m_normals.resize(n);
        for (s32 i = 0; i < n; ++i)
            target.m_normals[i] = normalized(source.m_normals[i] + normalOffset(i));
    }
}

void MeshSurfaceModifier_Morph::addTo(ModelMeta &meta) { Animatable::addTo(meta); }

// The parameter index is the target's index. The new weight shows at the next modify, which reads
// the weights afresh.
void MeshSurfaceModifier_Morph::animatableSet(s32 parameter, float value)
{
    if (parameter >= 0 && parameter < m_targets.getCount())
        m_targets[parameter].weight = value;
}

// ---------------------------------------------------------------- skin

MeshSurfaceModifier *MeshSurfaceModifier_Skin_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new MeshSurfaceModifier_Skin(stream, meta);
}

// A single 0 is the form of a skin without vertices: getVertexCount subtracts one from the number
// of ranges and would give -1 for an empty list.
MeshSurfaceModifier_Skin::MeshSurfaceModifier_Skin() { m_ranges.add(0); }

MeshSurfaceModifier_Skin::MeshSurfaceModifier_Skin(InputStream &stream, ModelMeta &)
{
    m_skeletonNumber = s32(stream.fread_u32());
    // A number with the top bit set turns negative in s32 and would look like the unset value -1
    // or worse, so it is refused here.
    if (m_skeletonNumber < 0)
        stopOnModelFileValue("skin skeleton number", u32(m_skeletonNumber), 0x80000000u);
    const s32 w = readModelCount(stream, 8, "skin weight count");
    m_weights.resize(w);
    if (w > 0)
        stream.fread_(m_weights.getItems(), w * 8);
    const u32 v = stream.fread_u32();
    if (w != 0) {
        // Must come before the check below, where v - 1 would wrap around to a huge count for v =
        // 0.
        if (v == 0)
            stopOnModelFile("a skin with weights has no vertices");
        checkModelCount(stream, u64(v) - 1, 4, "skin vertex count");
    } else if (v > maxSkinVertices) {
        // The last argument is the first value refused, hence the limit plus one.
        stopOnModelFileValue("skin vertex count", v, maxSkinVertices + 1);
    }
    // One entry more than vertices, so that vertex i always ends where i + 1 starts. With 5
    // weights, 3 vertices and the stored starts 2 and 4 the ranges become 0, 2, 4, 5. Without
    // weights no starts are read and all entries are 0.
    m_ranges.resize(s32(v) + 1);
    m_ranges[0] = 0;
    for (s32 i = 1; i < s32(v); ++i) {
        const u32 start = w != 0 ? stream.fread_u32() : 0;
        // The comparison with w comes first: a start that passes it fits in s32, so the cast in
        // the second test cannot turn negative. Equal neighbours are allowed and mean a vertex
        // without weights.
        if (start > u32(w) || s32(start) < m_ranges[i - 1])
            stopOnModelFileValue("skin vertex start", start, u64(w) + 1);
        m_ranges[i] = s32(start);
    }
    m_ranges[s32(v)] = w;
}

MeshSurfaceModifier_Skin::~MeshSurfaceModifier_Skin() = default;

void MeshSurfaceModifier_Skin::copyInto(MeshSurfaceModifier_Skin &copy) const
{
    copy.m_skeletonNumber = m_skeletonNumber;
    copy.m_skeleton = m_skeleton;
    copy.m_weights = m_weights;
    copy.m_ranges = m_ranges;
}

MeshSurfaceModifier *MeshSurfaceModifier_Skin::clone() const
{
    MeshSurfaceModifier_Skin *copy = new MeshSurfaceModifier_Skin();
    copyInto(*copy);
    return copy;
}

// The copy cannot be applied until resolveReferences has run on it with the destination's meta.
// The number is looked up anew from the skeleton itself, not taken from m_skeletonNumber.
MeshSurfaceModifier *MeshSurfaceModifier_Skin::clone(const ModelMeta &source, ModelMeta &) const
{
    const ModelComponentCollection_Skeleton *skeletons = ModelComponentCollection_Skeleton::find(source);
    const s32 number = m_skeleton && skeletons ? skeletons->indexOf(*m_skeleton) : -1;
    if (number < 0)
        fatalStop("skin modifier: the skeleton is not in the source model's skeleton collection");
    MeshSurfaceModifier_Skin *copy = new MeshSurfaceModifier_Skin();
    copyInto(*copy);
    copy->m_skeleton = nullptr;
    copy->m_skeletonNumber = number;
    return copy;
}

void MeshSurfaceModifier_Skin::resolveReferences(ModelMeta &meta)
{
    auto &skeletons = static_cast<ModelComponentCollection_Skeleton &>(
        meta.getModelComponentByTypeId(kTypeModelComponentCollection_Skeleton));
    Skeleton &skeleton = skeletons.skeletonAt(u32(m_skeletonNumber), "skin skeleton number");
    // The joints can be checked only now that the skeleton's size is known, and modify relies on
    // it because it indexes the matrices without a test. The cast makes a negative joint a huge
    // number, which fails too.
    for (const Weight &weight : m_weights)
        checkModelIndex(u32(weight.joint), skeleton.getNJoints(), "skin joint index");
    m_skeleton = &skeleton;
}

// An unresolved skin has no skeleton to hand over and adds nothing.
void MeshSurfaceModifier_Skin::addTo(ModelMeta &meta)
{
    if (m_skeleton)
        ModelComponentCollection_Skeleton::of(meta).add(*m_skeleton);
}

bool MeshSurfaceModifier_Skin::transformsToWorldSpace() const { return true; }

void MeshSurfaceModifier_Skin::modify(const GeneralMeshSurface &source, GeneralMeshSurface &target)
{
    fatalUnless(m_skeleton.get() != nullptr, "skin modifier: the skeleton is not resolved");
    const s32 p = source.m_positions.getCount();
    target.m_positions.resize(p);
    target.m_normals.resize(p);
    const Matrix_float *matrices = m_skeleton->getVertexMatrices();
    const s32 vertices = getVertexCount();
    for (s32 i = 0; i < p; ++i) {
        const Point3_float &position = source.m_positions[i];
        const Vector3_float normal = i < source.m_normals.getCount() ? source.m_normals[i] : Vector3_float(0, 0, 0);
        Vector3_float sum(0, 0, 0);
        const Weight *dominant = nullptr;
        // Starts below zero so that a weight of 0 can still become the dominant one. The strict
        // comparison keeps the earlier of two equal weights.
        float largest = -1.0f;
        // A source vertex beyond the skin's count gets the empty range 0 to 0, so m_ranges is not
        // read past its end.
        const s32 end = i < vertices ? m_ranges[i + 1] : 0;
        for (s32 k = i < vertices ? m_ranges[i] : 0; k < end; ++k) {
            const Weight &weight = m_weights[k];
            // The sum is not divided by the total weight: weights 0.5 and 0.25 under identity
            // matrices put the vertex at 0.75 of its position.
            sum += matrices[weight.joint].transformPoint(position).asVector() * weight.weight;
            if (weight.weight > largest) {
                largest = weight.weight;
                dominant = &weight;
            }
        }
        target.m_positions[i] = Point3_float(sum);
        target.m_normals[i] = dominant ? matrices[dominant->joint].transformVector(normal) : normal;
    }
}

bool MeshSurfaceModifier_Skin::areVerticesWeldable(s32 a, s32 b)
{
    const s32 n = getVertexCount();
    fatalUnless(a >= 0 && a < n && b >= 0 && b < n, "skin modifier: a vertex outside the skin");
    // Sorting works on copies, since the stored order decides which of equal weights modify treats
    // as dominant. Weights are compared exactly, without a tolerance.
    DynamicArray<Weight> first;
    first.addArray(m_weights.getItems() + m_ranges[a], m_ranges[a + 1] - m_ranges[a]);
    DynamicArray<Weight> second;
    second.addArray(m_weights.getItems() + m_ranges[b], m_ranges[b + 1] - m_ranges[b]);
    if (first.getCount() != second.getCount())
        return false;
    first.sort(ByJointIndex());
    second.sort(ByJointIndex());
    for (s32 i = 0; i < first.getCount(); ++i)
        if (first[i].weight != second[i].weight || first[i].joint != second[i].joint)
            return false;
    return true;
}

// Old vertices may be repeated or left out, and the vertex count becomes the length of order. With
// ranges 0, 2, 5 the order 1, 0 gives 0, 3, 5, and the order 1, 1 gives 0, 3, 6. The new lists are
// built aside because the old ones are read until the last vertex is done.
void MeshSurfaceModifier_Skin::map(const StaticArrayBase<s32> &order)
{
    const s32 n = getVertexCount();
    DynamicArray<Weight> weights;
    DynamicArray<s32> ranges;
    ranges.reserve(order.getCount() + 1);
    ranges.add(0);
    for (s32 i = 0; i < order.getCount(); ++i) {
        const s32 old = order[i];
        fatalUnless(old >= 0 && old < n, "skin modifier: a vertex outside the skin");
        weights.addArray(m_weights.getItems() + m_ranges[old], m_ranges[old + 1] - m_ranges[old]);
        ranges.add(weights.getCount());
    }
    m_weights = std::move(weights);
    m_ranges = std::move(ranges);
}

} // namespace Fp
} // namespace Qv
