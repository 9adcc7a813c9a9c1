#pragma once
// An online user's id is the platform runtime's (the session below the
// network layer keeps one too); the network layer's users find it here.
#include "Process/PlatformLib/OnlineID.h"
