#include "support/engineenvironment.h"

::testing::Environment* const tableHostEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
