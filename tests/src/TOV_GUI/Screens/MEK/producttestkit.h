#pragma once
// What the product screens' tests share: the engine, installed once for the
// program however many of its test files include this.
#include <gtest/gtest.h>

#include "support/engineenvironment.h"

namespace zzproduct {

inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

} // namespace zzproduct
