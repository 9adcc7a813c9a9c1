#include "support/engineenvironment.h"

::testing::Environment* const platformEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
