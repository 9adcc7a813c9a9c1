#include "support/engineenvironment.h"

::testing::Environment* const socialSessionEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
