// The program's engine environment: the profile and logs live in a
// temporary data folder.
#include "support/engineenvironment.h"

::testing::Environment* const playEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
