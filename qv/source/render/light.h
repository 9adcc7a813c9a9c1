#pragma once
// Lights: transformable scene nodes whose parameters effect materials read
// by the light's name. A directional light shines along its node's world z
// axis (row 2 of the world matrix; the position is row 3) with its light
// colour times its multiplier; animation channels change the colour
// (parameter 1024) and the multiplier (parameter 1040). An ambient light
// carries one 32-bit value.
//
// Model-file records after the transformable record, little-endian:
// directional light (type 4353, 52 bytes): first colour, light colour,
// second light colour (four floats each), multiplier (float); ambient light
// (type 4354, 4 bytes): the ambient value. A plain light (4352) cannot be
// read.
#include "base/vector.h"
#include "scene/space.h"

namespace Qv {

class Graphics;

namespace Fp {

class Light_creator : public Space_creator
{
public:
    // A plain light cannot exist: the fatal stop.
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class DirectionalLight_creator : public Light_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class AmbientLight_creator : public Light_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

class Light : public TypeInfoableDerived<kTypeLight, Transformable, Light, Light_creator>
{
public:
    Light() = default;
    // Reads the transformable record; the light is on.
    Light(InputStream &stream, ModelMeta &meta);

    // Sets the light up for drawing with the renderer; counter counts the
    // lights that did.
    virtual void setOn(s32 &counter, Graphics &graphics);

    // A light joins the scene's light list and leaves it again; one that is
    // not there is the fatal stop.
    void addTo(Scene &scene) override;
    void removeFrom(Scene &scene) override;
    using Transformable::addTo;

    u8 m_on = 0;
};

class DirectionalLight
    : public TypeInfoableDerived<kTypeDirectionalLight, Light, DirectionalLight, DirectionalLight_creator>
{
public:
    static constexpr s32 parameterColor = 1024;
    static constexpr s32 parameterMultiplier = 1040;

    DirectionalLight() = default;
    DirectionalLight(InputStream &stream, ModelMeta &meta);

    // 1040 sets the multiplier; the others go to the transformable.
    void animatableSet(s32 parameter, float value) override;
    // 1024 sets red, green and blue of the light colour and of the second
    // light colour (alphas stay); the others move the node.
    void animatableSet(s32 parameter, const Point3_float &value) override;
    using Light::animatableSet;

    // Makes the world matrix the renderer's model matrix and counts itself.
    void setOn(s32 &counter, Graphics &graphics) override;
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    ColorRgba4f m_firstColor = {0.0f, 0.0f, 0.0f, 0.0f};
    ColorRgba4f m_lightColor = {0.0f, 0.0f, 0.0f, 0.0f};
    ColorRgba4f m_secondLightColor = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_multiplier = 0.0f;
};

// Its copy in a copied model is a plain transformable (the transformable's
// clone), so a copied scene has no ambient light.
class AmbientLight : public TypeInfoableDerived<kTypeAmbientLight, Light, AmbientLight, AmbientLight_creator>
{
public:
    AmbientLight() = default;
    AmbientLight(InputStream &stream, ModelMeta &meta);

    u32 m_ambient = 0;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeLight, Fp::Transformable, Fp::Light, Fp::Light_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeDirectionalLight, Fp::Light, Fp::DirectionalLight,
                        Fp::DirectionalLight_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeAmbientLight, Fp::Light, Fp::AmbientLight, Fp::AmbientLight_creator>::m_stypeInfo;

} // namespace Qv
