#pragma once
// The log channel "metrics" of the metric system and its listeners.
#include "base/log.h"

extern Qv::Log log_metrics;
