/*
 * Builds a model's node tree in code. Each added or adopted node goes through place, which sets
 * its name and matrix, enters it in the model's three lists and links it into the tree.
 */
#include "support/table/codemodel.h"

#include "scene/model.h"
#include "scene/space.h"

namespace zztest {

CodeModel::CodeModel(Qv::Fp::Model& model) : m_model(model)
{
    // Made here because root() dereferences the model's root, and place falls back on it for nodes
    // without a parent.
    if (!m_model.getRoot())
        place(new Qv::Fp::Transformable, std::string(), Qv::Matrix_float::identity, nullptr);
}

Qv::Fp::Space& CodeModel::root() const
{
    return *m_model.getRoot();
}

void CodeModel::place(Qv::Fp::Transformable* node, const std::string& name, const Qv::Matrix_float& local,
                      Qv::Fp::Space* parent)
{
    if (!name.empty())
        node->setName(Qv::PureString(name.data(), static_cast<Qv::s32>(name.size())));
    node->m_matrix = local;
    node->transformChanged();
    m_model.m_spaces.add(node);
    m_model.m_transformables.add(node);
    m_model.m_animatables.add(node);
    // Only a model without a root takes this branch; parent is then ignored.
    if (!m_model.m_root)
        m_model.m_root = node;
    else
        (parent ? *parent : root()).addChild(*node);
}

Qv::Fp::Transformable& CodeModel::add(const std::string& name, const Qv::Matrix_float& local, Qv::Fp::Space* parent)
{
    auto* node = new Qv::Fp::Transformable;
    place(node, name, local, parent);
    return *node;
}

Qv::Fp::Transformable& CodeModel::add(const std::string& name, Qv::Point3_float position, Qv::Fp::Space* parent)
{
    Qv::Matrix_float local = Qv::Matrix_float::identity;
    local.setTranslation(position);
    return add(name, local, parent);
}

} // namespace zztest
