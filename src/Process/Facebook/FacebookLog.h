#pragma once
// The social network's log channel. Identities, tokens and the user
// information never go into it.
#include "base/log.h"

extern Qv::Log log_social;
