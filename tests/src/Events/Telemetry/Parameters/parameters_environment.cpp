#include "support/engineenvironment.h"

::testing::Environment* const parametersEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
