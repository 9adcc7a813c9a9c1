#pragma once
// The achievement events are the table play events' (Events/TableEvents.h).
#include "Events/TableEvents.h"
