#pragma once
// Walks over the effect materials of a table's model.
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "scene/modelmeta.h"

// Every material of the model (shared ones once per use).
template<class Visit>
void forEachEffectMaterial(const Qv::tModel<Qv::Fp::Tc, 32u>& model, Visit visit)
{
    Qv::ModelMeta meta;
    model.getModelMeta(meta);
    for (Qv::s32 i = 0; i < meta.m_materials.getCount(); ++i)
        if (auto* material = dynamic_cast<Qv::EffectMaterial*>(meta.m_materials[i].get()))
            visit(*material);
}
