#pragma once
// The "scene" log channel of the scene graph and its loaders, under "qv".
#include "base/log.h"

namespace Qv {

extern Log log_scene;

} // namespace Qv
