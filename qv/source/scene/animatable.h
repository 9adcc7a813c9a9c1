#pragma once
// Qv::Animatable: everything an animation channel can write values into
// (scene nodes, joints, material parameters, lights, emitters, morph weights).
// A target says what kind of target it is (its category) and its name; a
// channel writes a value with a parameter number that the target kind defines.
// Value kinds or parameters that a target does not support are the fatal stop.
#include "base/vector.h"

namespace Qv {

class InputStream;
class IString;
class Matrix_float;
class ModelMeta;
class MorphemeInstance;
struct Point3_float;
struct Quaternion_float;

// A scale along the three axes, the value kind of scale channels.
struct Scale3_float : Tuple3_float
{
    Scale3_float() = default;
    constexpr Scale3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
    constexpr explicit Scale3_float(const Tuple3_float &t) : Tuple3_float(t) {}
};

class Animatable
{
public:
    // Categories by which animations name their targets.
    static constexpr s32 categorySpace = 0x200000;
    static constexpr s32 categoryEffectMaterial = 0x201000;
    static constexpr s32 categoryParticleEmitter = 0x202000;
    static constexpr s32 categoryUnnamed = -1;

    Animatable() = default;
    // Reads nothing: an animatable has no record of its own.
    Animatable(InputStream &, ModelMeta &) {}
    virtual ~Animatable();

    virtual s32 animatableCategory() const = 0;
    virtual const IString *animatableName() const = 0;
    // The object that takes the writes for this target and parameter; the
    // parameter may be changed on the way. The base returns itself.
    virtual Animatable *animatableForward(s32 &parameter);
    virtual void animatableSet(s32 parameter, bool value);
    virtual void animatableSet(s32 parameter, float value);
    virtual void animatableSet(s32 parameter, const Point3_float &value);
    virtual void animatableSet(s32 parameter, const Quaternion_float &value);
    virtual void animatableSet(s32 parameter, const Scale3_float &value);
    virtual void animatableSet(s32 parameter, const Matrix_float &value);
    virtual void animatableSet_3x3(s32 parameter, const Matrix_float &value);
    virtual void animatableSet_3x4(s32 parameter, const float *value);
    // A hook for an external animation runtime that this system does not use.
    virtual void addTo(MorphemeInstance &instance);

    void load(InputStream &, ModelMeta &) {}
    // Registers the object in the meta's list of animatables.
    void addTo(ModelMeta &meta);
};

} // namespace Qv
