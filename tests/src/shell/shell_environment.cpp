#include "support/engineenvironment.h"

::testing::Environment* const shellEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
