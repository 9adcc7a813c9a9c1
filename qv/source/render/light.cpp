/*
 * Creates lights from model-file records, lets them join and leave a scene, and applies animated
 * values to them. Each type info names its parent type and the creator that turns a record into an
 * object. The constructors read the inherited record first and then the light's own fields from
 * the same stream, so the order of the reads is the file layout.
 */
#include "render/light.h"

#include "base/inputstream.h"
#include "base/math_io.h"
#include "base/syserror.h"
#include "fp/forcelink.h"
#include "render/graphics.h"
#include "scene/modelmeta.h"
#include "scene/scene.h"

namespace Qv {

namespace Fp {
namespace {

// Defined above the type infos that are handed these creators, because objects of one source file
// are initialised from top to bottom.
Light_creator lightCreator;
DirectionalLight_creator directionalLightCreator;
AmbientLight_creator ambientLightCreator;

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeLight, Fp::Transformable, Fp::Light, Fp::Light_creator>::m_stypeInfo(
        Fp::kTypeLight, "Fp::Light", Fp::Transformable::m_stypeInfo, Fp::lightCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeDirectionalLight, Fp::Light, Fp::DirectionalLight,
                        Fp::DirectionalLight_creator>::m_stypeInfo(Fp::kTypeDirectionalLight, "Fp::DirectionalLight",
                                                                   Fp::Light::m_stypeInfo,
                                                                   Fp::directionalLightCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeAmbientLight, Fp::Light, Fp::AmbientLight, Fp::AmbientLight_creator>::m_stypeInfo(
        Fp::kTypeAmbientLight, "Fp::AmbientLight", Fp::Light::m_stypeInfo, Fp::ambientLightCreator);

namespace Fp {

Space *Light_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("model file: a plain light (type 4352) cannot be created");
}

Space *DirectionalLight_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new DirectionalLight(stream, meta);
}

Space *AmbientLight_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new AmbientLight(stream, meta);
}

Light::Light(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta), m_on(1) {}

void Light::setOn(s32 &, Graphics &) {}

void Light::addTo(Scene &scene)
{
    scene.add(*this);
}

void Light::removeFrom(Scene &scene)
{
    scene.remove(*this);
}

DirectionalLight::DirectionalLight(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    read_le(m_firstColor, stream);
    read_le(m_lightColor, stream);
    read_le(m_secondLightColor, stream);
    m_multiplier = stream.fread_float();
}

void DirectionalLight::animatableSet(s32 parameter, float value)
{
    if (parameter == parameterMultiplier) {
        m_multiplier = value;
        return;
    }
    Light::animatableSet(parameter, value);
}

void DirectionalLight::animatableSet(s32 parameter, const Point3_float &value)
{
    if (parameter == parameterColor) {
        // Both colours get the same red, green and blue, so a difference in these three is gone
        // after the first animated value; m_firstColor is left alone.
        for (ColorRgba4f *c : {&m_lightColor, &m_secondLightColor}) {
            c->r = value.x;
            c->g = value.y;
            c->b = value.z;
        }
        return;
    }
    Light::animatableSet(parameter, value);
}

void DirectionalLight::setOn(s32 &counter, Graphics &graphics)
{
    graphics.setModelMatrix(getWorldMatrix());
    ++counter;
}

Space *DirectionalLight::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    DirectionalLight *l = new DirectionalLight();
    // The default constructor leaves m_on at 0, so the copy is switched on here, whatever the
    // state of the source. The fields of this class are copied one by one below; a new field has
    // to be added there too, or copies keep its default.
    l->m_on = 1;
    copyTo_(*l, flags);
    l->m_firstColor = m_firstColor;
    l->m_lightColor = m_lightColor;
    l->m_secondLightColor = m_secondLightColor;
    l->m_multiplier = m_multiplier;
    return l;
}

AmbientLight::AmbientLight(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    m_ambient = stream.fread_u32();
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// A symbol for other code to refer to: a linker takes an object file out of a static library only
// when something needs it, and the type infos above would be left out with it.
u8 light = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
