/*
 * Gives animation targets their default behaviour: a target takes its own writes, and a write of
 * any value kind it does not override is the fatal stop. Registration with a model goes through
 * the meta's list of animatables.
 */
#include "scene/animatable.h"

#include "base/syserror.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {
[[noreturn]] void stopUnsupportedWrite()
{
    fatalStop("animatable: this target takes no value of that kind");
}
} // namespace

Animatable::~Animatable() = default;

Animatable *Animatable::animatableForward(s32 &) { return this; }

void Animatable::animatableSet(s32, bool) { stopUnsupportedWrite(); }
void Animatable::animatableSet(s32, float) { stopUnsupportedWrite(); }
void Animatable::animatableSet(s32, const Point3_float &) { stopUnsupportedWrite(); }
void Animatable::animatableSet(s32, const Quaternion_float &) { stopUnsupportedWrite(); }
void Animatable::animatableSet(s32, const Scale3_float &) { stopUnsupportedWrite(); }
void Animatable::animatableSet(s32, const Matrix_float &) { stopUnsupportedWrite(); }
void Animatable::animatableSet_3x3(s32, const Matrix_float &) { stopUnsupportedWrite(); }
void Animatable::animatableSet_3x4(s32, const float *) { stopUnsupportedWrite(); }
// Does nothing rather than stopping, so a target need not override it.
void Animatable::addTo(MorphemeInstance &) {}

void Animatable::addTo(ModelMeta &meta) { meta.addAnimatable(*this); }

} // namespace Qv
