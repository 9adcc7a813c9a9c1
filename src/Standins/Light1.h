#pragma once
// Stand-in of the table's render-side lamps until they exist: a Light1 keeps
// the materials and the node the table binds it to and its power, which it
// stores with the table state; it drives no material yet.
//
// The table keeps its lamps (and later the lamp controllers) as Processable
// objects: stepped every frame, stored with the table state in list order.
// A record has a fixed size, so that the table can check a stored state
// before it applies any of it.
#include "base/qvtypes.h"

namespace Qv {
class EffectMaterial;
class InputStream;
class OutputStream;
namespace Fp {
class Transformable;
}
} // namespace Qv

class Processable {
public:
    virtual ~Processable();
    virtual void process(float dt) = 0;
    virtual void saveState(Qv::OutputStream& stream) const = 0;
    // Reads a whole record (the table has checked that it is there).
    virtual void loadState(Qv::InputStream& stream) = 0;
    // The bytes of the record.
    virtual Qv::s32 stateSize() const = 0;
};

class Light1 : public Processable {
public:
    // One material (the second becomes none) or two.
    void setMaterial(Qv::EffectMaterial& material);
    void setMaterial(Qv::EffectMaterial& first, Qv::EffectMaterial& second);

    void process(float dt) override;
    // The power as a big-endian float.
    void saveState(Qv::OutputStream& stream) const override;
    void loadState(Qv::InputStream& stream) override;
    Qv::s32 stateSize() const override { return 4; }

    Qv::EffectMaterial* materials[2] = {nullptr, nullptr};
    // Set by the table when it binds the lamp.
    Qv::Fp::Transformable* node = nullptr;
    float current = 0.0f;
};
