#include "support/engineenvironment.h"

::testing::Environment* const standinsEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
