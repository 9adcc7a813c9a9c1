#pragma once
// Simple shaders and shader materials: the engine's simple material kind.
//
// A shader material (type 20481, "Fp::ShaderMaterial") has a depth-test
// switch, a depth-write switch and up to eight simple shaders, each one way
// of colouring a surface with fixed values: a shading kind (0 to 3), four
// colours and a float, with or without a texture. Shaders are loadable
// objects below the root 24576 ("Shader"): the solid shader (24578) and the
// texture shader (24579) come from files; neither the root nor the plain
// simple shader (24577) can be created.
//
// Pass set-up of a shader material is not supported on this target (fatal
// stops), so scenes do not draw its surfaces. It loads, copies, compares,
// uploads its shaders' textures, and a shader sets its state on the Graphics
// front end (setOn).
//
// Records (little-endian), after the material head:
//   shader material: u8 depth test, u8 depth write, u32 shader count (at
//     most 8), then per shader a u32 type id (never 0) and its record;
//   simple shader:   s32 kind, u32 value, u32 face culling, four colours of
//     r, g, b, a bytes, f32 parameter;
//   texture shader:  the simple shader's record, u8 name length, the texture
//     name (relative to the model's folder), a u32 that is not used.
#include "base/colorrgba4u8.h"
#include "base/istring.h"
#include "render/graphicscontext.h"
#include "scene/animatable.h"
#include "scene/modelmaterial.h"

namespace Qv {

class Graphics;
class Shader;
class Texture;

class Shader_creator
{
public:
    virtual ~Shader_creator();
    // The root's: the fatal stop.
    virtual Shader *create(InputStream &stream, ModelMeta &meta) const;
};

class Shader : public Animatable, public TypeInfoableRoot<Fp::kTypeShaderFirst, Shader, Shader_creator>
{
public:
    // The mesh components a shader needs (neededComponents).
    static constexpr u32 componentNormals = 1;
    static constexpr u32 componentColours = 2;
    static constexpr u32 componentTexCoords = 4;

    Shader() = default;
    Shader(const Shader &) = default;
    Shader &operator=(const Shader &) = delete;
    ~Shader() override;

    // Shaders are bound only by their index in the model's animatables
    // (category -1, no name).
    s32 animatableCategory() const override { return categoryUnnamed; }
    const IString *animatableName() const override { return nullptr; }

    virtual Shader *clone() const = 0;
    virtual u32 neededComponents() const = 0;
    virtual void upload(GraphicsContext &context, bool flag) const = 0;
    virtual void setOn(Graphics &graphics) const = 0;
    // Records the shader among the meta's animatables.
    virtual void addTo(ModelMeta &meta);
    virtual void resolveReferences();
    virtual bool equals_(const Shader &other) const = 0;

    using Animatable::addTo;
};

namespace Fp {

class SimpleShader_creator : public Shader_creator
{
public:
    // The fatal stop: only the derived kinds come from files.
    Shader *create(InputStream &stream, ModelMeta &meta) const override;
};

class SimpleShader : public TypeInfoableDerived<0x6001u, Shader, SimpleShader, SimpleShader_creator>
{
public:
    SimpleShader() = default;
    // Reads the simple shader's record.
    explicit SimpleShader(InputStream &stream);
    SimpleShader(const SimpleShader &) = default;

    // Colour 0, 1, 2 for the indexes 0, 1, 2, colour 3 for any other: red,
    // green and blue become the components x 255, rounded and clamped to
    // 0..255; alpha stays.
    void animatableSet(s32 parameter, const Point3_float &value) override;
    // The alpha of all four colours: the value clamped to 0..1, x 255, rounded.
    void animatableSet(s32 parameter, float value) override;
    using Animatable::animatableSet;

    u32 neededComponents() const override;
    bool equals_(const Shader &other) const override;

    // The kind into the front end's shading mode, colour 1 for kind 0,
    // blending on (never off) and the face culling.
    void setOn_(Graphics &graphics) const;
    void setAlpha(float value);

    s32 m_kind = 0;
    u32 m_value = 0;
    FaceCulling m_faceCulling = FaceCulling_None;
    ColorRgba4u8 m_colors[4] = {};
    float m_parameter = 0.0f;
};

class SolidShader_creator : public Shader_creator
{
public:
    Shader *create(InputStream &stream, ModelMeta &meta) const override;
};

class SolidShader : public TypeInfoableDerived<0x6002u, SimpleShader, SolidShader, SolidShader_creator>
{
public:
    SolidShader() = default;
    explicit SolidShader(InputStream &stream);

    Shader *clone() const override;
    // Nothing to upload.
    void upload(GraphicsContext &context, bool flag) const override;
    // setOn_, then no texture.
    void setOn(Graphics &graphics) const override;
};

class TextureShader_creator : public Shader_creator
{
public:
    Shader *create(InputStream &stream, ModelMeta &meta) const override;
};

class TextureShader : public TypeInfoableDerived<0x6003u, SimpleShader, TextureShader, TextureShader_creator>
{
public:
    TextureShader() = default;
    // Reads the record; the texture's name is entered in the bitmap
    // repository and its slot kept until resolveReferences.
    TextureShader(InputStream &stream, ModelMeta &meta);
    // The same fields; one more reference on the texture.
    TextureShader(const TextureShader &other);
    ~TextureShader() override;

    Shader *clone() const override;
    u32 neededComponents() const override;
    void upload(GraphicsContext &context, bool flag) const override;
    // setOn_, then the texture.
    void setOn(Graphics &graphics) const override;
    // The slot's texture, with a reference (null while it is not loaded).
    void resolveReferences() override;
    // Only index 128 sets the alpha.
    void animatableSet(s32 parameter, float value) override;
    using SimpleShader::animatableSet;
    bool equals_(const Shader &other) const override;

    // The bitmap repository slot (-1: none) and, after resolving, the
    // texture with one reference.
    s32 m_textureId = -1;
    Texture *m_texture = nullptr;
};

class ShaderMaterial_creator : public Material_creator
{
public:
    Material *create(InputStream &stream, ModelMeta &meta) const override;
};

class ShaderMaterial : public TypeInfoableDerived<kTypeShaderMaterial, Material, ShaderMaterial, ShaderMaterial_creator>
{
public:
    static constexpr s32 maxShaders = 8;

    ShaderMaterial() = default;
    // Reads the record after the material head.
    ShaderMaterial(InputStream &stream, ModelMeta &meta);
    // Deletes the shaders.
    ~ShaderMaterial() override;

    // Every shader's upload, in order.
    void upload(GraphicsContext &context, bool flag) override;
    void removeFrom(GraphicsContext &context) override {}
    Material *clone() const override;
    // Priority x 4: never blended.
    s32 sceneRenderPriority() const override { return m_priority * 4; }
    s32 nPasses(GraphicsContext &context) const override { return m_shaderCount; }
    // The depth test and depth writes through the context's cache; the
    // number of shaders.
    s32 begin(GraphicsContext &context, s32 mode) const override;
    // Not supported: the fatal stop.
    PassParameters_ *beginPass(GraphicsContext &context, s32 mode) const override;
    void setPass(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 flags) const override;
    void endPass(GraphicsContext &context, s32 mode) const override {}
    void end(GraphicsContext &context, s32 mode) const override {}
    // The material, then each shader.
    void addTo(ModelMeta &meta) override;
    void resolveReferences(ModelMeta &meta) override;
    // Equal priority and flags, switches and shader count, and pairwise
    // equal shaders of the same kind.
    bool equals_(const Material &other) const override;

    s32 getShaderCount() const { return m_shaderCount; }
    Shader &shader(s32 i) const { return *m_shaders[i]; }

    bool m_depthTest = false;
    bool m_depthWrite = false;
    Shader *m_shaders[maxShaders] = {};
    s32 m_shaderCount = 0;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Shader_creator> TypeInfoableRoot<Fp::kTypeShaderFirst, Shader, Shader_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6001u, Shader, Fp::SimpleShader, Fp::SimpleShader_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6002u, Fp::SimpleShader, Fp::SolidShader, Fp::SolidShader_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Shader_creator>
    TypeInfoableDerived<0x6003u, Fp::SimpleShader, Fp::TextureShader, Fp::TextureShader_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeShaderMaterial, Material, Fp::ShaderMaterial, Fp::ShaderMaterial_creator>::m_stypeInfo;

} // namespace Qv
