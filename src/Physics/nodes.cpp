/*
 * Places, shows and locates scene nodes for the physics, converting a wanted world matrix into the
 * local matrix that the node stores.
 */
#include "Physics/nodes.h"

#include "scene/space.h"

namespace Physics {

void markNodeDirty(Qv::Fp::Transformable &node) { node.transformChanged(); }

void setNodeWorldMatrix(Qv::Fp::Transformable &node, const Qv::Matrix_float &world)
{
    Qv::Matrix_float local;
    if (const Qv::Fp::Space *parent = node.getParent()) {
        // local = parent world^-1 x world: the node's own transform first.
        Qv::Matrix_float inverse;
        parent->getWorldMatrix().getInverse(inverse);
        Qv::multiply(&local, &inverse, &world);
    } else {
        // Without a parent, local and world space coincide, so no inverse is needed.
        local = world;
    }
    markNodeDirty(node);
    node.m_matrix = local;
}

void showNode(Qv::Fp::Transformable &node, bool visible) { node.setVisible(visible); }

Qv::Point3_float getNodeWorldPosition(const Qv::Fp::Transformable &node)
{
    return node.getWorldMatrix().getTranslation();
}

ParticleDriver::~ParticleDriver() = default;

} // namespace Physics
