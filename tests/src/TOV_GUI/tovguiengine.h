#pragma once
// The engine of the GUI shell's test programs (test_tov_gui and its drawing
// program): every file that needs it includes this header, and the program
// installs it once before its first test.
#include <gtest/gtest.h>

#include "support/engineenvironment.h"

namespace tovguitest {

inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

} // namespace tovguitest
