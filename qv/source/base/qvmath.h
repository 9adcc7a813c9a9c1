#pragma once
// The engine's single-precision math in one include.
#include "base/bounds.h"
#include "base/half.h"
#include "base/intersect.h"
#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/swizzle.h"
#include "base/vector.h"
