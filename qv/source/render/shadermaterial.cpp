/*
 * Loads simple shaders and the materials that hold them from a model stream, copies and compares
 * them, and puts a shader's state on the Graphics front end. The material's constructor reads a
 * type id per shader and lets the creator registered under that id read the rest. A texture shader
 * first keeps only a bitmap repository slot; resolveReferences turns the slot into a counted
 * texture. Until then upload has no texture to send and setOn falls back to the missing-texture
 * picture, so references are resolved before uploading. Each material owns its shaders, and each
 * texture shader holds its own reference on its texture.
 */
#include "render/shadermaterial.h"

#include <algorithm>
#include <cmath>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "fp/forcelink.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "render/texturerelease.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {

// The creators stand ahead of the type infos that receive them: within one source file, static
// objects are initialised in the order of their definitions.
Shader_creator shaderCreator;
Fp::SimpleShader_creator simpleShaderCreator;
Fp::SolidShader_creator solidShaderCreator;
Fp::TextureShader_creator textureShaderCreator;
Fp::ShaderMaterial_creator shaderMaterialCreator;

u8 toByte(float value)
{
    // Clamping comes before the cast, so values out of range saturate instead of wrapping: 1.2
    // gives 306, then 255. 0.5 gives 127.5, which lround takes away from zero to 128.
    const float clamped = std::clamp(value * 255.0f, 0.0f, 255.0f);
    return u8(std::lround(clamped));
}

// Checked where a kind is looked at: the kinds are 0 to 3.
s32 checkedKind(s32 kind)
{
    // Keeps the table index in neededComponents within its four entries, and makes the default
    // label in equals_ mean kind 3 alone.
    if (kind < 0 || kind > 3)
        fatalStop("simple shader: a shading kind outside 0 to 3");
    return kind;
}

} // namespace

template<>
TypeInfo_WithCreatorRoot<Shader_creator> TypeInfoableRoot<Fp::kTypeShaderFirst, Shader, Shader_creator>::m_stypeInfo(
    Fp::kTypeShaderFirst, "Shader", shaderCreator);
// Each derived type info names its parent's, so the definitions run from the root downwards.
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6001u, Shader, Fp::SimpleShader, Fp::SimpleShader_creator>::m_stypeInfo(
        0x6001u, "Fp::SimpleShader", Shader::m_stypeInfo, simpleShaderCreator);
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6002u, Fp::SimpleShader, Fp::SolidShader, Fp::SolidShader_creator>::m_stypeInfo(
        0x6002u, "Fp::SolidShader", Fp::SimpleShader::m_stypeInfo, solidShaderCreator);
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6003u, Fp::SimpleShader, Fp::TextureShader, Fp::TextureShader_creator>::m_stypeInfo(
        0x6003u, "Fp::TextureShader", Fp::SimpleShader::m_stypeInfo, textureShaderCreator);
template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeShaderMaterial, Material, Fp::ShaderMaterial, Fp::ShaderMaterial_creator>::m_stypeInfo(
        Fp::kTypeShaderMaterial, "Fp::ShaderMaterial", Material::m_stypeInfo, shaderMaterialCreator);

// ---------------------------------------------------------------- Shader

Shader_creator::~Shader_creator() = default;

Shader *Shader_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("shader: the root kind cannot be created");
}

Shader::~Shader() = default;

void Shader::addTo(ModelMeta &meta) { Animatable::addTo(meta); }

// The default for shaders that hold nothing to look up; SolidShader inherits it.
void Shader::resolveReferences() {}

namespace Fp {

// ---------------------------------------------------------------- SimpleShader

Shader *SimpleShader_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("shader: a plain simple shader cannot be created");
}

SimpleShader::SimpleShader(InputStream &stream)
{
    // The reads follow the record's field order, and each moves the stream on, so they cannot be
    // reordered. The kind is stored as read; checkedKind tests it on later use.
    m_kind = stream.fread_s32();
    m_value = stream.fread_u32();
    m_faceCulling = FaceCulling(stream.fread_s32());
    for (ColorRgba4u8 &c : m_colors) {
        c.r = stream.fread_u8();
        c.g = stream.fread_u8();
        c.b = stream.fread_u8();
        c.a = stream.fread_u8();
    }
    m_parameter = stream.fread_float();
}

void SimpleShader::animatableSet(s32 parameter, const Point3_float &value)
{
    ColorRgba4u8 &c = m_colors[parameter >= 0 && parameter <= 2 ? parameter : 3];
    c.r = toByte(value.x);
    c.g = toByte(value.y);
    c.b = toByte(value.z);
}

void SimpleShader::setAlpha(float value)
{
    const u8 alpha = toByte(std::clamp(value, 0.0f, 1.0f));
    for (ColorRgba4u8 &c : m_colors)
        c.a = alpha;
}

void SimpleShader::animatableSet(s32, float value) { setAlpha(value); }

u32 SimpleShader::neededComponents() const
{
    // Kind 0 needs nothing from the mesh because setOn_ gives it one constant colour; kind 1 takes
    // the mesh's colours, and kinds 2 and 3 its normals.
    static constexpr u32 byKind[4] = {0, componentColours, componentNormals, componentNormals};
    return byKind[checkedKind(m_kind)];
}

bool SimpleShader::equals_(const Shader &other) const
{
    // The cast is unchecked: the caller must have compared the type ids, as
    // ShaderMaterial::equals_ does.
    const SimpleShader &o = static_cast<const SimpleShader &>(other);
    if (m_kind != o.m_kind || m_value != o.m_value || m_faceCulling != o.m_faceCulling)
        return false;
    const ColorRgba4u8 *a = m_colors;
    const ColorRgba4u8 *b = o.m_colors;
    // Only the fields that count for the shared kind are compared. Two shaders of kind 0 that
    // differ just in colour 0 are equal, and kind 2 ignores colour 2 and the float.
    switch (checkedKind(m_kind)) {
    case 0:
        return a[1] == b[1];
    case 1:
        return true;
    case 2:
        return a[0] == b[0] && a[1] == b[1] && a[3] == b[3];
    default:
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && m_parameter == o.m_parameter;
    }
}

void SimpleShader::setOn_(Graphics &graphics) const
{
    graphics.m_shadingMode = m_kind;
    // For the other kinds the front end's colour stays as it was.
    if (m_kind == 0)
        graphics.setColor(m_colors[1]);
    graphics.getContext().setBlendEnable(true);
    graphics.setFaceCulling(m_faceCulling);
}

// ---------------------------------------------------------------- SolidShader

Shader *SolidShader_creator::create(InputStream &stream, ModelMeta &) const { return new SolidShader(stream); }

SolidShader::SolidShader(InputStream &stream) : TypeInfoableDerived(stream) {}

Shader *SolidShader::clone() const { return new SolidShader(*this); }

void SolidShader::upload(GraphicsContext &, bool) const {}

void SolidShader::setOn(Graphics &graphics) const
{
    setOn_(graphics);
    // Clears the texture that an earlier texture shader may have left on the front end.
    graphics.setTexture(nullptr);
}

// ---------------------------------------------------------------- TextureShader

Shader *TextureShader_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new TextureShader(stream, meta);
}

TextureShader::TextureShader(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream)
{
    IString name;
    stream.fread_1l(name);
    m_textureId = bitmapRepository.addTexture(meta.fullPath(name.view()), false);
    // Read only to move the stream past the record, so that the next shader's type id is read from
    // the right place.
    stream.fread_u32();
}

TextureShader::~TextureShader() { releaseTexture(m_texture); }

TextureShader::TextureShader(const TextureShader &other)
    : TypeInfoableDerived(other), m_textureId(other.m_textureId), m_texture(other.m_texture)
{
    // Both copies release the texture in their destructors, so the new one needs a reference of
    // its own.
    if (m_texture)
        m_texture->addReference();
}

Shader *TextureShader::clone() const { return new TextureShader(*this); }

// Texture coordinates come on top of the kind's own needs: kind 2 gives 1 | 4 = 5.
u32 TextureShader::neededComponents() const { return SimpleShader::neededComponents() | componentTexCoords; }

void TextureShader::upload(GraphicsContext &context, bool flag) const
{
    if (m_texture)
        m_texture->upload(context, flag);
}

void TextureShader::setOn(Graphics &graphics) const
{
    setOn_(graphics);
    // A texture that did not load samples the picture of missing textures.
    graphics.setTexture(m_texture ? m_texture : bitmapRepository.m_missingTexture);
}

void TextureShader::resolveReferences()
{
    // Without a valid slot, as in a default-constructed shader, the texture held so far stays.
    if (m_textureId < 0 || m_textureId >= bitmapRepository.nTextures())
        return;
    Texture *texture = bitmapRepository.texture(m_textureId);
    // Resolving again with an unchanged texture must not take a second reference, since the
    // destructor gives back just one.
    if (texture == m_texture)
        return;
    if (texture)
        texture->addReference();
    // A slot whose texture is null also gets here: the old reference is given up and m_texture
    // becomes null.
    releaseTexture(m_texture);
    m_texture = texture;
}

void TextureShader::animatableSet(s32 parameter, float value)
{
    if (parameter == 128)
        setAlpha(value);
}

bool TextureShader::equals_(const Shader &other) const
{
    const TextureShader &o = static_cast<const TextureShader &>(other);
    // Slot and texture must both match, so a resolved shader differs from an unresolved one of the
    // same slot when the texture has loaded.
    return SimpleShader::equals_(other) && m_texture == o.m_texture && m_textureId == o.m_textureId;
}

// ---------------------------------------------------------------- ShaderMaterial

Material *ShaderMaterial_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new ShaderMaterial(stream, meta);
}

ShaderMaterial::ShaderMaterial(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    m_depthTest = stream.fread_u8() != 0;
    m_depthWrite = stream.fread_u8() != 0;
    const u32 count = stream.fread_u32();
    // Tested before the loop because m_shaders has eight entries: 8 passes, 9 stops. The unsigned
    // comparison also catches huge counts.
    if (count > u32(maxShaders))
        stopOnModelFileValue("shader material shader count", count, maxShaders + 1);
    for (u32 i = 0; i < count; ++i) {
        const u32 id = stream.fread_u32();
        // The creator reads the shader's whole record, leaving the stream at the next type id. The
        // count grows only after the entry is filled, so it covers valid pointers only.
        m_shaders[m_shaderCount] = findCreatorBelow(Shader::m_stypeInfo, id, "shader").create(stream, meta);
        ++m_shaderCount;
    }
}

ShaderMaterial::~ShaderMaterial()
{
    for (s32 i = 0; i < m_shaderCount; ++i)
        delete m_shaders[i];
}

void ShaderMaterial::upload(GraphicsContext &context, bool flag)
{
    for (s32 i = 0; i < m_shaderCount; ++i)
        m_shaders[i]->upload(context, flag);
}

Material *ShaderMaterial::clone() const
{
    ShaderMaterial *copy = new ShaderMaterial();
    copyTo_(*copy);
    copy->m_depthTest = m_depthTest;
    copy->m_depthWrite = m_depthWrite;
    // A deep copy: the destructor deletes the shaders, so the two materials must not share them.
    for (s32 i = 0; i < m_shaderCount; ++i)
        copy->m_shaders[i] = m_shaders[i]->clone();
    copy->m_shaderCount = m_shaderCount;
    return copy;
}

s32 ShaderMaterial::begin(GraphicsContext &context, s32) const
{
    context.setDepthTestEnable(m_depthTest);
    context.setDepthWriteEnable(m_depthWrite);
    // One pass per shader. The scene's drawable admits effect materials only, so its drawing loop
    // does not go on from here to beginPass.
    return m_shaderCount;
}

PassParameters_ *ShaderMaterial::beginPass(GraphicsContext &, s32) const
{
    fatalStop("shader material: pass set-up is not supported");
}

void ShaderMaterial::setPass(Graphics &, PassParameters_ *, const float *, u32) const
{
    fatalStop("shader material: pass set-up is not supported");
}

void ShaderMaterial::addTo(ModelMeta &meta)
{
    Material::addTo(meta);
    // Shaders are bound by their index among the model's animatables, so changing this order would
    // bind animations to other shaders.
    for (s32 i = 0; i < m_shaderCount; ++i)
        m_shaders[i]->addTo(meta);
}

void ShaderMaterial::resolveReferences(ModelMeta &)
{
    for (s32 i = 0; i < m_shaderCount; ++i)
        m_shaders[i]->resolveReferences();
}

bool ShaderMaterial::equals_(const Material &other) const
{
    // The type ids come first, as they make the cast below valid.
    if (other.getTypeId() != getTypeId() || !equals__(other))
        return false;
    const ShaderMaterial &o = static_cast<const ShaderMaterial &>(other);
    if (m_depthTest != o.m_depthTest || m_depthWrite != o.m_depthWrite || m_shaderCount != o.m_shaderCount)
        return false;
    // Shaders are compared position by position, so the same ones in another order are unequal.
    // The type test must precede equals_, which casts without checking.
    for (s32 i = 0; i < m_shaderCount; ++i)
        if (m_shaders[i]->getTypeId() != o.m_shaders[i]->getTypeId() || !m_shaders[i]->equals_(*o.m_shaders[i]))
            return false;
    return true;
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// Nothing here reads these. A reference to one from another source file makes the linker keep this
// object file, and with it the type infos above.
u8 solidShader = 1;
u8 textureShader = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
