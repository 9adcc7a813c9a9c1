#include "support/engineenvironment.h"

// The host tests read their logic files through the engine's file system.
::testing::Environment* const metaGameEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
