#pragma once
// Stand-ins of what the menu screens' base needs of services not built yet
// (the AVC handler whose display-disable count a shown menu screen holds is
// the application's, gAVCHandler of platform_glue.h),
// each with the names the real ones will have (the metric event of leaving a table game, cZoruzozExitSessionEvent, is
// the real one of Events/TableEvents.h).
#include "Events/TableEvents.h"
#include "platform_glue.h"

