/*
 * Describes a small test model in memory, has the model writer turn it into bytes and feeds those
 * to the engine's own loader. The two sides meet in node kind 0x1FF8: model() writes its record as
 * a count and indexes, and the stream constructor reads them back in that order. Both loading
 * paths call TypeInfo::update() before reading a byte, so that the kind defined at the end is
 * linked by then.
 */
#include "support/effects/effectmaterialmodels.h"

#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "base/typeinfo.h"

namespace effecttest {

namespace {
// Stands above m_stypeInfo, which is built from it, because these objects are initialised in the
// order of their definitions.
MaterialNode_creator materialNodeCreator;
} // namespace

Qv::Fp::Space* MaterialNode_creator::create(Qv::InputStream& stream, Qv::ModelMeta& meta) const
{
    return new MaterialNode(stream, meta);
}

MaterialNode::MaterialNode(Qv::InputStream& stream, Qv::ModelMeta& meta) : TypeInfoableDerived(stream, meta)
{
    const u32 count = stream.fread_u32();
    for (u32 i = 0; i < count; ++i)
        materials.emplace_back(meta.materialAt(stream.fread_u32(), "test material index"));
}

Qv::Fp::Space* MaterialNode::clone(u32 flags, const Qv::ModelMeta& source, Qv::ModelMeta& destination) const
{
    auto* n = new MaterialNode();
    copyTo_(*n, flags);
    // Materials carry over by position: one at index 2 of the source list becomes entry 2 of the
    // destination list, which must therefore already hold its materials in the same order.
    for (const Qv::SharedPointer<Qv::Material>& m : materials)
        n->materials.emplace_back(destination.m_materials[source.index(*m)].get());
    return n;
}

ModelDescription model(const std::vector<EffectMaterialDescription>& materials,
                       const std::vector<ShaderProgramDescription>& programList,
                       const std::vector<std::vector<u8>>& blobList)
{
    ModelDescription m;
    for (const EffectMaterialDescription& material : materials)
        m.materials.push_back({Qv::Fp::kTypeEffectMaterial, ModelTool::effectMaterialRecord(material)});
    // The order counts: the programs become component 0 and the raw blobs component 1, the slot
    // that meshtest::flatModel overwrites.
    m.components.push_back(
        {Qv::Fp::kTypeModelComponentCollection_ShaderProgram, ModelTool::shaderProgramCollectionRecord(programList)});
    m.components.push_back({Qv::Fp::kTypeModelComponentRawCollection, ModelTool::rawCollectionRecord(blobList)});
    m.root.named("root");
    NodeDescription lamp;
    lamp.named("lamp").translated(1, 2, 3);
    // Rows: x axis (1, 0, 0), y axis (0, 0, -1), z axis (0, 1, 0).
    lamp.matrix[5] = 0;
    // Entries count four to a row, so 5 and 6 lie in row 1, and 9 and 10 in row 2.
    lamp.matrix[6] = -1;
    lamp.matrix[9] = 1;
    lamp.matrix[10] = 0;
    NodeDescription sun;
    sun.typeId = Qv::Fp::kTypeDirectionalLight;
    sun.named("sun");
    sun.kindRecord = lightRecord(1.0f, 0.5f, 0.25f, 2.0f);
    NodeDescription user;
    user.typeId = MaterialNode::typeId;
    user.named("user");
    ModelTool::ByteWriter indexes;
    indexes.u32_(u32(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        indexes.u32_(u32(i));
    user.kindRecord = indexes.get();
    m.root.add(lamp).add(sun).add(user);
    return m;
}

Loaded::Loaded(const ModelDescription& description)
{
    Qv::TypeInfo::update();
    const std::vector<u8> bytes = ModelTool::writeModel(description);
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    // load() starts behind the two leading words, whereas loadWithHeader() below gets the stream
    // from its first byte.
    stream.fread_u32();
    stream.fread_u32();
    m_model.load(stream, m_meta, nullptr, nullptr);
}

void loadNamed(const ModelDescription& description, const char* name)
{
    Qv::TypeInfo::update();
    const std::vector<u8> bytes = ModelTool::writeModel(description);
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::Fp::Model model;
    model.loadWithHeader(name, stream, nullptr, nullptr);
    // The model lets go of its references first, since cleanup() deletes just the materials that
    // nothing else holds.
    model.destroy();
    Qv::materialRepository.cleanup();
}

void MaterialNode::addTo(Qv::ModelMeta& meta)
{
    Transformable::addTo(meta);
    for (const Qv::SharedPointer<Qv::Material>& m : materials)
        m->addTo(meta);
}

} // namespace effecttest

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Space_creator>
    Qv::TypeInfoableDerived<0x1FF8u, Qv::Fp::Transformable, effecttest::MaterialNode,
                            effecttest::MaterialNode_creator>::m_stypeInfo(0x1FF8u, "MaterialNode (test)",
                                                                           Qv::Fp::Transformable::m_stypeInfo,
                                                                           effecttest::materialNodeCreator);
