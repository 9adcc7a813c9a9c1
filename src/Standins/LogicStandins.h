#pragma once
// The table-logic objects the table host and the ball objects reach through
// here: the launcher and the stuck-ball barrier (both real classes).
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/StickBarrier.h"
