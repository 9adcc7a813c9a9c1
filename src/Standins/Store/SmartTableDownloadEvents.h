#pragma once
// The background table download's events are the table content events'
// (Events/TableContentEvents.h).
#include "Events/TableContentEvents.h"
