#pragma once
// The unlock progress event is the advertising events' (Events/AdvertisingEvents.h).
#include "Events/AdvertisingEvents.h"
