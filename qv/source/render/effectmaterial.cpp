/*
 * Loads effect materials from a model file, binds them to shader code, textures and scene nodes,
 * and hashes, compares, copies and queries them. Loading runs in stages: the stream constructor
 * leaves plain indices in the parameter words, resolveReferences turns program, blob and node
 * indices into code, states and pointers, and resolveBitmapReferences turns texture slots into
 * counted textures. The parameter words are shared by all these stages, and their layout depends
 * on the parameter type. The prototype hash covers the structure and the code, the instance hash
 * the parameter values. Setters that change a value mark the material stale.
 */
#include "render/effectmaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/format.h"
#include "base/inputstream.h"
#include "base/jenkins.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "render/bitmaprepository.h"
#include "render/effectcodepool.h"
#include "render/effectmaterialcompiler.h"
#include "render/effectshadercode.h"
#include "render/light.h"
#include "render/shaderparameter.h"
#include "render/texture.h"
#include "render/texturerelease.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {

EffectMaterial_creator effectMaterialCreator;

// Reads a big-endian count of entries that take at least minBytesEach bytes
// each; a count that the rest of the file cannot hold stops.
s32 readBeCount(InputStream& stream, s64 minBytesEach, const char* what)
{
    // The product is taken in 64 bits so that a huge count cannot wrap past the test, and the
    // first comparison keeps the final cast to s32 in range. The limit reported is the first
    // refused count: with 20 bytes left and 8 per entry, 2 entries fit and the limit is 3.
    const u32 count = stream.fread_be_u32();
    const s64 left = Fp::modelBytesLeft(stream);
    if (count > 0x7FFFFFFFu || s64(count) * minBytesEach > left)
        Fp::stopOnModelFileValue(what, count, u64(left / minBytesEach) + 1);
    return s32(count);
}

// The words of a parameter that its value takes, as the instance hash and
// instanceEquals_hashSame see them (types 8 to 12: the object, apart).
s32 valueWordCount(u32 type)
{
    // A result of 0 tells the hash and the comparison to use the object pointer instead of words.
    // The default case covers the remaining one-word types; ParameterFloat3 is the highest type
    // known, so a new type above it needs a case here and in readParameter.
    switch (type) {
    case EffectMaterial::ParameterFloat4:
        return 4;
    case 3:
    case 4:
        return 12;
    case 5:
    case 6:
        return 16;
    case EffectMaterial::ParameterFloat2:
        return 2;
    case EffectMaterial::ParameterFloat3:
        return 3;
    case EffectMaterial::ParameterTexture:
    case EffectMaterial::ParameterNodeDirection:
    case EffectMaterial::ParameterLightColor:
    case EffectMaterial::ParameterNodePosition:
    case EffectMaterial::ParameterLightColorTimes:
        return 0;
    default:
        if (type > EffectMaterial::ParameterFloat3)
            fatalStop("effect material: a parameter of an unknown type");
        return 1;
    }
}

bool isNodeOrLight(u32 type)
{
    // Depends on the four node and light types having consecutive values; a type inserted between
    // them would be bound to a node as well.
    return type >= EffectMaterial::ParameterNodeDirection && type <= EffectMaterial::ParameterLightColorTimes;
}

bool isLightType(u32 type)
{
    return type == EffectMaterial::ParameterLightColor || type == EffectMaterial::ParameterLightColorTimes;
}

// The copies a node or light parameter keeps of its object's current values.
void refreshCopies(EffectMaterial::Parameter& parameter)
{
    // Without an object the copies keep whatever they held before.
    if (!parameter.m_object)
        return;
    // Each type has its own place for the copies: a direction in words 1 to 3, a position in words
    // 4 to 6, a light's colour in words 2 to 5 and its multiplier in word 6. Word 0 stays free for
    // the node index, and word 1 for the factor parameter of ParameterLightColorTimes, so the
    // light copies must not start earlier.
    switch (parameter.m_type) {
    case EffectMaterial::ParameterNodeDirection: {
        const Matrix_float& world = parameter.space()->getWorldMatrix();
        // Elements 8 to 10 of the world matrix are its z axis, taken as it stands and not
        // normalized.
        for (s32 i = 0; i < 3; ++i)
            parameter.setFloatAt(1 + i, world.m[8 + i]);
        break;
    }
    case EffectMaterial::ParameterNodePosition: {
        const Matrix_float& world = parameter.space()->getWorldMatrix();
        for (s32 i = 0; i < 3; ++i)
            parameter.setFloatAt(4 + i, world.m[12 + i]);
        break;
    }
    default: {
        // The cast behind light() is unchecked, so whoever sets m_object on a light parameter must
        // have tested the node's kind first, as bindNode and updateLightParametersFrom do.
        const Fp::DirectionalLight& light = *parameter.light();
        parameter.setFloatAt(2, light.m_lightColor.r);
        parameter.setFloatAt(3, light.m_lightColor.g);
        parameter.setFloatAt(4, light.m_lightColor.b);
        parameter.setFloatAt(5, light.m_lightColor.a);
        parameter.setFloatAt(6, light.m_multiplier);
        break;
    }
    }
}

void hashBytes(JenkinsHasher& hasher, const PureString& text) { hasher.add(text.chars(), text.length()); }

bool sameBytes(const StaticArray<u8>& a, const StaticArray<u8>& b)
{
    // The count test keeps memcmp from being handed the item pointers of empty arrays, which may
    // be null.
    return a.getCount() == b.getCount() &&
           (a.getCount() == 0 || std::memcmp(a.getItems(), b.getItems(), std::size_t(a.getCount())) == 0);
}

} // namespace

template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeEffectMaterial, Material, EffectMaterial, EffectMaterial_creator>::m_stypeInfo(
        Fp::kTypeEffectMaterial, "EffectMaterial", Material::m_stypeInfo, effectMaterialCreator);

Material* EffectMaterial_creator::create(InputStream& stream, ModelMeta& meta) const
{
    return new EffectMaterial(stream, meta);
}

float EffectMaterial::Parameter::floatAt(s32 i) const
{
    // The words are u32 storage for floats too; memcpy moves the bits without breaking the
    // aliasing rules.
    float f;
    std::memcpy(&f, &m_words[i], 4);
    return f;
}

void EffectMaterial::Parameter::setFloatAt(s32 i, float f) { std::memcpy(&m_words[i], &f, 4); }

Fp::DirectionalLight* EffectMaterial::Parameter::light() const
{
    return static_cast<Fp::DirectionalLight*>(space());
}

EffectMaterial::EffectMaterial() = default;

EffectMaterial::EffectMaterial(InputStream& stream, ModelMeta& meta)
    : TypeInfoableDerived(stream, meta)
{
    // The base constructor has already been given the stream, so the effect record is read from
    // where it left off. The file name is kept only when a named file is being read.
    const PureString file = Fp::modelFileBeingRead();
    if (file.length() > 0)
        m_modelFile = IString(file);
    readRecord(stream, meta);
}

EffectMaterial::~EffectMaterial() { releaseTextures(); }

void EffectMaterial::releaseTextures()
{
    // Texture references are counted by hand, one per resolved texture parameter, and given back
    // here. Clearing the pointer and the low byte of word 1 undoes the mark that
    // resolveBitmapReferences sets, while word 0 keeps the slot.
    for (Parameter& p : m_parameters) {
        if (p.m_type == ParameterTexture && p.isResolved()) {
            releaseTexture(p.texture());
            p.m_object = nullptr;
            p.m_words[1] &= ~0xFFu;
        }
    }
}

// ------------------------------------------------------------- the record

void EffectMaterial::readRecord(InputStream& stream, ModelMeta& meta)
{
    // Fields are read strictly in file order, and the byte orders are mixed: counts, sampler
    // states and pass indices use the big-endian reader, while the current technique and the
    // parameters use fread_u32.
    m_headerByte = stream.fread_u8();
    Fp::skipModelBytes(stream, 3 + 16);

    // A sampler takes at least 5 bytes: one for its name and four for its state count.
    const s32 samplers = readBeCount(stream, 5, "effect material sampler count");
    m_samplers.reserve(samplers);
    for (s32 s = 0; s < samplers; ++s) {
        Sampler& sampler = m_samplers.add();
        stream.fread_1l(sampler.m_name);
        const s32 states = readBeCount(stream, 8, "effect material sampler state count");
        sampler.m_states.reserve(states);
        for (s32 i = 0; i < states; ++i) {
            const u32 id = stream.fread_be_u32();
            sampler.m_states.add({id, stream.fread_be_u32()});
        }
    }

    // One byte is the least a technique can take, since an entry with a null name ends right after
    // the name.
    const s32 techniques = readBeCount(stream, 1, "effect material technique count");
    // Technique indices are stored as u8 in the mode maps, so the count is capped at 255; 256 is
    // the first value refused.
    if (techniques > 255)
        Fp::stopOnModelFileValue("effect material technique count", u32(techniques), 256);
    m_techniques.reserve(techniques);
    for (s32 t = 0; t < techniques; ++t) {
        Technique& technique = m_techniques.add();
        // Set before the name is looked at, because a technique with a null name reads no map of
        // its own and still has its entries checked below.
        technique.setModeMapTo(u8(t));
        stream.fread_1ln(technique.m_name);
        if (technique.m_name.isNull())
            continue;
        u8 modeMap[16];
        stream.fread_(modeMap, 16);
        // File byte m - 1 goes to entry m, so entry 0 is not in the file and keeps what
        // setModeMapTo gave it.
        for (s32 m = 1; m < Technique::modeCount; ++m)
            technique.m_modeMap[m] = modeMap[m - 1];
        technique.m_flags = stream.fread_be_u32();
        // A pass takes at least 13 bytes: one for the name and three indices of four bytes.
        const s32 passes = readBeCount(stream, 13, "effect material pass count");
        technique.m_passes.reserve(passes);
        for (s32 p = 0; p < passes; ++p) {
            Pass& pass = technique.m_passes.add();
            stream.fread_1l(pass.m_name);
            pass.m_vertexProgramIndex = stream.fread_be_u32();
            pass.m_fragmentProgramIndex = stream.fread_be_u32();
            pass.m_stateBlobIndex = stream.fread_be_u32();
        }
    }
    // Checked only after all techniques are read, since a map may point to a later one. The
    // lookups by mode index with these entries unchecked and depend on this test.
    for (const Technique& technique : m_techniques)
        for (u8 entry : technique.m_modeMap)
            Fp::checkModelIndex(entry, techniques, "effect material mode map entry");

    m_currentTechnique = Fp::checkModelIndex(stream.fread_u32(), techniques, "effect material current technique");

    const u32 parameters = stream.fread_u32();
    // Every parameter owns one bit of a 64-bit mask, so maxParameters must not exceed 64 or the
    // shift below would be undefined.
    if (parameters > u32(maxParameters))
        Fp::stopOnModelFileValue("effect material parameter count", parameters, maxParameters + 1);
    m_parameters.resize(s32(parameters));
    // All masks get their own bit before any parameter is read, because reading one can add a bit
    // to another's mask. If parameter 2 is a light colour with factor parameter 5, mask 5 becomes
    // 32 + 4 = 36; setting the masks inside the reading loop would put it back to 32.
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        m_parameters[i].m_dependents = u64(1) << i;
    m_alphaParameter = -1;
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        readParameter(stream, meta, i);

    // 0xFFFFFFFF (-1) for none; any other index is checked against the blobs at resolve.
    m_effectSourceIndex = s32(stream.fread_be_u32());
}

void EffectMaterial::readParameter(InputStream& stream, ModelMeta& meta, s32 index)
{
    Parameter& p = m_parameters[index];
    stream.fread_1l(p.m_name);
    // The top bit says whether a value follows and the other 31 bits are the type: 0x80000003 is
    // type 3 followed by twelve words, 0x00000003 the same type with no value.
    const u32 typeWord = stream.fread_u32();
    p.m_type = typeWord & 0x7FFFFFFFu;
    if (p.m_type > ParameterFloat3)
        Fp::stopOnModelFileValue("effect material parameter type", p.m_type, ParameterFloat3 + 1);
    const bool hasValue = (typeWord & 0x80000000u) != 0;
    auto readWords = [&stream, &p](s32 n) {
        for (s32 i = 0; i < n; ++i)
            p.m_words[i] = stream.fread_u32();
    };
    switch (p.m_type) {
    case ParameterInteger:
    case ParameterFloat:
        if (hasValue)
            readWords(1);
        break;
    case ParameterFloat4:
        if (hasValue)
            readWords(4);
        break;
    case 3:
    case 4:
        if (hasValue)
            readWords(12);
        break;
    case 5:
    case 6:
        if (hasValue)
            readWords(16);
        break;
    case ParameterBool:
        // For a bool the top bit is itself the value, and nothing more is read.
        p.m_words[0] = hasValue ? 1 : 0;
        break;
    case ParameterTexture:
        // Only the slot in the bitmap repository is stored here, with 0xFFFFFFFF for no texture.
        // The reference is taken later, in resolveBitmapReferences.
        p.m_words[0] = 0xFFFFFFFFu;
        if (hasValue) {
            IString name;
            stream.fread_1l(name);
            const String path = meta.fullPath(name.view());
            p.m_words[0] = u32(bitmapRepository.addTexture(path, name.view(), false));
        }
        break;
    case ParameterNodeDirection:
    case ParameterLightColor:
    case ParameterNodePosition:
        p.m_words[0] = hasValue ? stream.fread_u32() : 0xFFFFFFFFu;
        break;
    case ParameterLightColorTimes: {
        p.m_words[0] = hasValue ? stream.fread_u32() : 0xFFFFFFFFu;
        // The factor's index is in the file even when no node index is, so it must be read in both
        // cases to keep the stream in step.
        p.m_words[1] = stream.fread_u32();
        const s32 factor =
            Fp::checkModelIndex(p.m_words[1], m_parameters.getCount(), "effect material light factor parameter");
        // The factor parameter's mask gains this parameter's bit, which records that this one's
        // result depends on it as well.
        m_parameters[factor].m_dependents |= u64(1) << index;
        break;
    }
    case ParameterFloat2:
        if (hasValue)
            readWords(2);
        break;
    case ParameterFloat3:
        if (hasValue)
            readWords(3);
        break;
    }
    // If several parameters have this name, the last one read wins, whereas
    // findParameterIndexByName returns the first.
    if (p.m_name == "alpha")
        m_alphaParameter = index;
}

// ------------------------------------------------------------ resolving

void EffectMaterial::bindNode(Parameter& parameter, Fp::Space* space, const char* what)
{
    // A null node is accepted and leaves the parameter unbound. Only light types need a particular
    // kind of node; direction and position work with any space.
    if (space && isLightType(parameter.m_type) &&
        !space->isKindOf(Fp::DirectionalLight::m_stypeInfo)) {
        String message;
        message.format(PureString("model file: %n of effect material \"%n\" is not a directional light"),
                       PureString(what), m_name.view());
        Fp::stopWithMessage(message);
    }
    parameter.m_object = space;
    refreshCopies(parameter);
}

void EffectMaterial::resolveReferences(ModelMeta& meta)
{
    // Both collections are fetched on first use, so a material with no passes does not ask for the
    // programs, and one that also has no effect source does not ask for the blobs.
    ModelComponentCollection_ShaderProgram* programs = nullptr;
    tModelComponentRawCollection<Fp::Tc, 45311u>* blobs = nullptr;
    auto programsOf = [&]() -> ModelComponentCollection_ShaderProgram& {
        if (!programs)
            programs = static_cast<ModelComponentCollection_ShaderProgram*>(
                &meta.getModelComponentByTypeId(Fp::kTypeModelComponentCollection_ShaderProgram));
        return *programs;
    };
    auto blobsOf = [&]() -> tModelComponentRawCollection<Fp::Tc, 45311u>& {
        if (!blobs)
            blobs = static_cast<tModelComponentRawCollection<Fp::Tc, 45311u>*>(
                &meta.getModelComponentByTypeId(Fp::kTypeModelComponentRawCollection));
        return *blobs;
    };

    for (Technique& technique : m_techniques) {
        for (Pass& pass : technique.m_passes) {
            ModelComponentCollection_ShaderProgram& table = programsOf();
            // Vertex and fragment programs sit in one table, so both indices are checked against
            // the same count.
            const ModelComponent_ShaderProgram& vertex = table.m_programs[Fp::checkModelIndex(
                pass.m_vertexProgramIndex, table.m_programs.getCount(), "effect material vertex program")];
            const ModelComponent_ShaderProgram& fragment = table.m_programs[Fp::checkModelIndex(
                pass.m_fragmentProgramIndex, table.m_programs.getCount(), "effect material fragment program")];
            pass.setVertexCode(StaticArray<u8>(const_cast<u8*>(vertex.m_code.getItems()), vertex.m_code.getCount()));
            pass.m_vertexParameters = vertex.m_parameters;
            pass.setFragmentCode(
                StaticArray<u8>(const_cast<u8*>(fragment.m_code.getItems()), fragment.m_code.getCount()));
            pass.m_fragmentParameters = fragment.m_parameters;
            const String& blob = blobsOf().blockAt(pass.m_stateBlobIndex, "effect material state blob");
            // (id, value) pairs; a remainder shorter than a pair is dropped.
            const s32 pairs = blob.length() / 8;
            // Emptied first, so that resolving again replaces the states instead of appending them
            // a second time.
            pass.m_fileStates.removeAll();
            pass.m_fileStates.reserve(pairs);
            for (s32 i = 0; i < pairs; ++i) {
                EffectStatePair state;
                // Copied bytewise because the blob is a character string with no promise of u32
                // alignment.
                std::memcpy(&state, blob.chars() + 8 * i, 8);
                pass.m_fileStates.add(state);
            }
        }
    }

    if (m_effectSourceIndex != -1) {
        const String& source = blobsOf().blockAt(u32(m_effectSourceIndex), "effect source");
        if (source.length() > 0) {
            ConstString code;
            StaticArray<Sampler> samplers;
            StaticArray<Technique> compiled;
            effectMaterialCompiler.parse(ConstString(source), m_name.view(), ConstString("", 0), code, samplers,
                                         compiled);
            m_effectSamplers = samplers;
            m_shaderCode = code.isEmpty() ? IString() : IString(code);
            // Compiled techniques and passes are matched to the file's by position, not by name,
            // and the shorter list sets the limit: with 3 techniques in the file and 2 compiled,
            // the third keeps its fields untouched.
            const s32 techniques = std::min(m_techniques.getCount(), compiled.getCount());
            for (s32 t = 0; t < techniques; ++t) {
                Technique& own = m_techniques[t];
                const Technique& from = compiled[t];
                if (own.m_name.isNull() || from.m_passes.isEmpty())
                    continue;
                const s32 passes = std::min(own.m_passes.getCount(), from.m_passes.getCount());
                for (s32 p = 0; p < passes; ++p) {
                    Pass& pass = own.m_passes[p];
                    const Pass& compiledPass = from.m_passes[p];
                    // Only the function names, profiles and GL states come from the compiled
                    // source. Its states go to m_glStates, so the pass keeps the m_fileStates read
                    // from the blob, which are the ones hashed and compared.
                    pass.m_vertexFunction = compiledPass.m_vertexFunction;
                    pass.m_vertexProfile = compiledPass.m_vertexProfile;
                    pass.m_pixelFunction = compiledPass.m_pixelFunction;
                    pass.m_pixelProfile = compiledPass.m_pixelProfile;
                    pass.m_glStates = compiledPass.m_fileStates;
                }
            }
        }
    }

    for (Parameter& p : m_parameters) {
        if (!isNodeOrLight(p.m_type))
            continue;
        // Word 0 still holds the node index from the file, with 0xFFFFFFFF read as -1 for no node.
        const s32 index = s32(p.m_words[0]);
        bindNode(p, index == -1 ? nullptr : &meta.spaceAt(p.m_words[0], "effect material node"), "a light parameter");
    }

    // Must follow the loops above, since the hash covers the program code, file states and shader
    // code they fill in. The repository gets the material only once the hash is up to date.
    calculatePrototypeHash();
    if (m_repositoryIndex >= 0)
        materialRepository.setPrototypeIndexOn(*this);
}

void EffectMaterial::resolveBitmapReferences()
{
    for (Parameter& p : m_parameters) {
        // Skipping resolved parameters makes a repeated call harmless to the counts: no second
        // reference is taken, and a texture set through setParameterValue is not replaced.
        if (p.m_type != ParameterTexture || p.isResolved())
            continue;
        const s32 slot = s32(p.m_words[0]);
        Texture* texture = nullptr;
        // A parameter without a slot normally resolves to null; the one sampler named here gets
        // the repository's second texture instead.
        if (slot == -1) {
            if (p.m_name == "qvSpecularTableSampler")
                texture = bitmapRepository.m_secondTexture;
        } else {
            fatalUnless(slot >= 0 && slot < bitmapRepository.nTextures(), "effect material: texture slot out of range");
            texture = bitmapRepository.texture(slot);
        }
        if (texture)
            texture->addReference();
        // Null is stored and marked as resolved too, so the parameter is not looked up again. Word
        // 0 is left as it was.
        p.m_object = texture;
        p.m_words[1] |= 1;
    }
}

void EffectMaterial::changeReferences(const ModelMeta& source, const ModelMeta& destination)
{
    for (Parameter& p : m_parameters) {
        if (!isNodeOrLight(p.m_type) || !p.m_object)
            continue;
        // Nodes are carried over by index, so both metas must list their spaces in the same order.
        // Word 0 is not rewritten.
        const s32 index = source.indexOfSpace(*p.space());
        bindNode(p, &destination.spaceAt(u32(index), "effect material node"), "a light parameter");
    }
}

void EffectMaterial::updateLightParametersFrom(Fp::Model& model)
{
    for (Parameter& p : m_parameters) {
        if (!isNodeOrLight(p.m_type) || !p.m_object)
            continue;
        // Matched by node name, and for node directions and positions as well as lights. Unlike
        // bindNode, a missing node or one of the wrong kind does not stop: the parameter stays
        // bound to its old node.
        Fp::Space* space = model.findSpaceByName(p.space()->getName().view());
        if (!space || (isLightType(p.m_type) && !space->isKindOf(Fp::DirectionalLight::m_stypeInfo)))
            continue;
        p.m_object = space;
        refreshCopies(p);
    }
}

// ------------------------------------------------------ hashes and equality

void EffectMaterial::calculatePrototypeHash()
{
    // Parameter values, samplers and the current technique are left out, so materials that differ
    // only in these share a hash. Whatever is added here must also be compared in prototypeEquals,
    // or equal prototypes could hash differently. Parameter types are compared there but not
    // hashed, which costs at most a collision.
    JenkinsHasher hasher;
    hashBytes(hasher, m_shaderCode.view());
    hasher.add_u32(u32(m_techniques.getCount()));
    hasher.add_u32(u32(m_parameters.getCount()));
    for (const Parameter& p : m_parameters)
        hashBytes(hasher, p.m_name.view());
    for (const Technique& technique : m_techniques) {
        hashBytes(hasher, technique.m_name.view());
        hasher.add_u32(technique.m_flags);
        for (u8 entry : technique.m_modeMap)
            hasher.add_u8(entry);
        hasher.add_u32(u32(technique.m_passes.getCount()));
        for (const Pass& pass : technique.m_passes) {
            hashBytes(hasher, pass.m_name.view());
            hasher.add(pass.m_vertexCode.getItems(), pass.m_vertexCode.getCount());
            for (const ShaderParameter& sp : pass.m_vertexParameters)
                add(hasher, sp);
            hasher.add(pass.m_fragmentCode.getItems(), pass.m_fragmentCode.getCount());
            for (const ShaderParameter& sp : pass.m_fragmentParameters)
                add(hasher, sp);
            hasher.add_u32(u32(pass.m_fileStates.getCount()));
            for (const EffectStatePair& state : pass.m_fileStates) {
                hasher.add_u32(state.id);
                hasher.add_u32(state.value);
            }
        }
    }
    m_prototypeHash = hasher.getValue();
}

bool EffectMaterial::prototypeEquals(const EffectMaterial& other) const
{
    // The counts are compared first because the loops below index both materials with the same
    // subscripts.
    if (m_shaderCode != other.m_shaderCode || m_techniques.getCount() != other.m_techniques.getCount() ||
        m_parameters.getCount() != other.m_parameters.getCount())
        return false;
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        if (m_parameters[i].m_name != other.m_parameters[i].m_name ||
            m_parameters[i].m_type != other.m_parameters[i].m_type)
            return false;
    for (s32 t = 0; t < m_techniques.getCount(); ++t) {
        const Technique& a = m_techniques[t];
        const Technique& b = other.m_techniques[t];
        if (a.m_name != b.m_name || a.m_flags != b.m_flags ||
            std::memcmp(a.m_modeMap, b.m_modeMap, sizeof a.m_modeMap) != 0 ||
            a.m_passes.getCount() != b.m_passes.getCount())
            return false;
        for (s32 p = 0; p < a.m_passes.getCount(); ++p) {
            const Pass& x = a.m_passes[p];
            const Pass& y = b.m_passes[p];
            if (x.m_name != y.m_name || !sameBytes(x.m_vertexCode, y.m_vertexCode) ||
                !sameBytes(x.m_fragmentCode, y.m_fragmentCode) ||
                !equalParameters(x.m_vertexParameters, y.m_vertexParameters) ||
                !equalParameters(x.m_fragmentParameters, y.m_fragmentParameters) || x.m_fileStates != y.m_fileStates)
                return false;
        }
    }
    return true;
}

void EffectMaterial::calculateInstanceHash()
{
    JenkinsHasher hasher;
    for (const Parameter& p : m_parameters) {
        // For node and light parameters only the pointer counts; the index and the copied values
        // in their words do not enter the hash.
        const s32 n = valueWordCount(p.m_type);
        for (s32 i = 0; i < n; ++i)
            hasher.add_u32(p.m_words[i]);
        if (n == 0) {
            // Widened to 64 bits before the split, since shifting a 32-bit pointer value by 32
            // would be undefined. Two words are added on either pointer size.
            const u64 pointer = u64(reinterpret_cast<uintptr_t>(p.m_object));
            hasher.add_u32(u32(pointer));
            hasher.add_u32(u32(pointer >> 32));
        }
    }
    m_instanceHash = hasher.getValue();
    // Clearing the flag records that the stored hash matches the current values.
    m_flags &= ~flagInstanceHashStale;
}

bool EffectMaterial::instanceEquals_hashSame(EffectMaterial& other)
{
    if (m_parameters.getCount() != other.m_parameters.getCount())
        return false;
    for (s32 i = 0; i < m_parameters.getCount(); ++i) {
        const Parameter& a = m_parameters[i];
        const Parameter& b = other.m_parameters[i];
        // The type is taken from this material alone, so the caller must already know that both
        // have the same prototype. Words are compared as bits, in line with the hash: 0.0 and -0.0
        // differ, while two NaNs with the same bits are equal.
        const s32 n = valueWordCount(a.m_type);
        if (n == 0 ? a.m_object != b.m_object
                   : std::memcmp(a.m_words, b.m_words, sizeof(u32) * std::size_t(n)) != 0)
            return false;
    }
    return true;
}

bool EffectMaterial::equals_(const Material&) const
{
    fatalStop("effect material: equals_ is not supported (prototypeEquals and instanceEquals_hashSame compare)");
}

// --------------------------------------------------------------- animation

void EffectMaterial::animatableSet(s32 parameter, bool value) { animatableSet(parameter, value ? 1.0f : 0.0f); }

void EffectMaterial::animatableSet(s32 parameter, float value)
{
    // Any negative index addresses the priority rather than a parameter.
    if (parameter < 0) {
        // Rounded to nearest (ties to even) and saturated to the s32 range;
        // NaN leaves the priority as it is.
        if (std::isnan(value))
            return;
        const float rounded = std::nearbyint(value);
        // The upper bound is tested against 2147483648.0f because 2147483647 has no exact float,
        // and casting an out-of-range float is undefined. So 2.5 gives 2, 3.5 gives 4 and 3e9
        // gives 0x7FFFFFFF.
        m_priority = rounded >= 2147483648.0f ? 0x7FFFFFFF : rounded < -2147483648.0f ? s32(-0x7FFFFFFF - 1) : s32(rounded);
        return;
    }
    if (parameter >= m_parameters.getCount())
        return;
    Parameter& p = m_parameters[parameter];
    u32 bits;
    std::memcpy(&bits, &value, 4);
    // Comparing bits avoids marking the material stale for an unchanged value, and it also works
    // for a NaN, which would never compare equal as a float.
    if (p.m_words[0] != bits) {
        p.m_words[0] = bits;
        markStale();
    }
}

void EffectMaterial::animatableSet(s32 parameter, const Point3_float& value)
{
    // Here a negative index is ignored, as a point cannot be a priority. Unlike the float version,
    // this one marks the material stale even when the value is the same.
    if (parameter < 0 || parameter >= m_parameters.getCount())
        return;
    Parameter& p = m_parameters[parameter];
    p.setFloatAt(0, value.x);
    p.setFloatAt(1, value.y);
    p.setFloatAt(2, value.z);
    markStale();
}

// ------------------------------------------------------------------ copies

void EffectMaterial::copyTo_(EffectMaterial& target) const
{
    // Copying onto itself would release the very textures that are about to be copied.
    if (&target == this)
        return;
    Material::copyTo_(target);
    // Has to come before the parameters are overwritten, or the target's old references could no
    // longer be given back. A texture used by both survives, because the source holds its own
    // reference.
    target.releaseTextures();
    target.m_headerByte = m_headerByte;
    target.m_modelFile = m_modelFile;
    target.m_samplers = m_samplers;
    target.m_techniques = m_techniques;
    target.m_currentTechnique = m_currentTechnique;
    target.m_parameters = m_parameters;
    // Copying the parameters copies bare pointers, so each texture now held by the target needs a
    // reference of its own.
    for (Parameter& p : target.m_parameters)
        if (p.m_type == ParameterTexture && p.isResolved() && p.texture())
            p.texture()->addReference();
    target.m_alphaParameter = m_alphaParameter;
    target.m_shaderCode = m_shaderCode;
    target.m_effectSamplers = m_effectSamplers;
    // The hash can be copied rather than calculated again because everything it covers was copied
    // above.
    target.m_prototypeHash = m_prototypeHash;
}

Material* EffectMaterial::clone() const
{
    // The copy shares textures and bound nodes with this material; changeReferences moves the
    // nodes to another model's.
    EffectMaterial* copy = new EffectMaterial();
    copyTo_(*copy);
    return copy;
}

void EffectMaterial::addTo(ModelMeta& meta)
{
    Animatable::addTo(meta);
    Material::addTo(meta);
    for (const Technique& technique : m_techniques) {
        for (const Pass& pass : technique.m_passes) {
            // A pass with no code and no states contributes nothing. Any other adds exactly two
            // programs, vertex before fragment, and one state blob, even if some of them are
            // empty.
            if (pass.m_vertexCode.isEmpty() && pass.m_fragmentCode.isEmpty() && pass.m_fileStates.isEmpty())
                continue;
            auto& programs = static_cast<ModelComponentCollection_ShaderProgram&>(
                meta.addModelComponent(Fp::kTypeModelComponentCollection_ShaderProgram));
            Array<u8> code;
            code.copyFrom(pass.m_vertexCode.getItems(), pass.m_vertexCode.getCount());
            programs.add(code, pass.m_vertexParameters);
            code.copyFrom(pass.m_fragmentCode.getItems(), pass.m_fragmentCode.getCount());
            programs.add(code, pass.m_fragmentParameters);
            auto& blobs = static_cast<tModelComponentRawCollection<Fp::Tc, 45311u>&>(
                meta.addModelComponent(Fp::kTypeModelComponentRawCollection));
            // The states are stored as raw 8-byte pairs, the same form that resolveReferences
            // reads back.
            blobs.add(PureString(reinterpret_cast<const char*>(pass.m_fileStates.getItems()),
                                 pass.m_fileStates.getCount() * 8));
        }
    }
    for (const Parameter& p : m_parameters) {
        if (p.m_type != ParameterTexture)
            continue;
        // Once resolved, the slot must come from the texture itself, since setParameterValue
        // changes the object but not word 0. A resolved null texture adds nothing.
        if (p.isResolved()) {
            if (p.texture())
                meta.addTexture(p.texture()->m_slot);
        } else if (s32(p.m_words[0]) != -1) {
            meta.addTexture(s32(p.m_words[0]));
        }
    }
}

// ---------------------------------------------------------------- lookups

s32 EffectMaterial::findParameterIndexByName(const PureString& name) const
{
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        if (m_parameters[i].m_name == name)
            return i;
    return -1;
}

s32 EffectMaterial::getParameterIndexByName(const PureString& name) const
{
    // For callers that require the parameter: a missing name stops here, while
    // findParameterIndexByName returns -1.
    const s32 i = findParameterIndexByName(name);
    if (i < 0)
        fatalStop("effect material: no parameter of the name");
    return i;
}

s32 EffectMaterial::findTechnique(const PureString& name) const
{
    for (s32 i = 0; i < m_techniques.getCount(); ++i)
        if (m_techniques[i].m_name == name)
            return i;
    return -1;
}

void EffectMaterial::setParameterValue(s32 index, Texture* texture)
{
    fatalUnless(index >= 0 && index < m_parameters.getCount() && m_parameters[index].m_type == ParameterTexture,
                "effect material: setParameterValue on a parameter that is not a texture");
    Parameter& p = m_parameters[index];
    // Setting the same texture again returns early, so the release below cannot drop the reference
    // of the texture being set.
    if (p.isResolved() && p.texture() == texture)
        return;
    if (p.isResolved())
        releaseTexture(p.texture());
    p.m_object = texture;
    if (texture)
        texture->addReference();
    // Marked as resolved even for null, so a later resolveBitmapReferences does not bring back the
    // file's texture.
    p.m_words[1] |= 1;
    markStale();
}

StaticArray<u8> EffectMaterial::addToPool(StaticArray<u8> code) { return EffectCodePool::add(code); }
void EffectMaterial::removeFromPool(StaticArray<u8> code) { EffectCodePool::remove(code); }

void EffectMaterial::getFilteredShaderCode(ConstString code, ConstString section, bool onlySection, String& out)
{
    filterShaderCode(code, section, onlySection, siOS8HackEnabled, out);
}

s32 EffectMaterial::sceneRenderPriority() const
{
    // Saturated: a priority near the ends of the s32 range stays there.
    s64 priority = s64(m_priority) * 4;
    // The factor 4 leaves room below the priority for bit 1 of the technique's flags, which orders
    // materials of equal priority: priority 5 gives 20, or 21 with the bit set. A priority of
    // 600000000 would give 2400000000, which is cut to 0x7FFFFFFF.
    if (!m_techniques.isEmpty())
        priority += s64((m_techniques[m_currentTechnique].m_flags >> 1) & 1u);
    return priority > 0x7FFFFFFF ? 0x7FFFFFFF : priority < -0x7FFFFFFF - 1 ? s32(-0x7FFFFFFF - 1) : s32(priority);
}

s32 EffectMaterial::techniqueIndexForMode(u32 mode) const
{
    // Bits 4 to 7 of the mode select the map entry, so mode 0x35 uses entry 3. The material must
    // have at least one technique, as neither index is tested here.
    return m_techniques[m_currentTechnique].m_modeMap[(mode >> 4) & 15u];
}

const EffectMaterial::Technique& EffectMaterial::techniqueForMode(u32 mode) const
{
    return m_techniques[techniqueIndexForMode(mode)];
}

void tModel<Fp::Tc, 32u>::updateMaterialLightParametersFrom(tModel& other)
{
    // The meta serves only to collect this model's materials; those of other kinds are skipped.
    // Materials are changed in place, so another holder of the same material sees the new bindings
    // too.
    ModelMeta meta;
    getModelMeta(meta);
    for (const SharedPointer<Material>& material : meta.m_materials)
        if (EffectMaterial* effect = dynamic_cast<EffectMaterial*>(material.get()))
            effect->updateLightParametersFrom(static_cast<Fp::Model&>(other));
}

} // namespace Qv
