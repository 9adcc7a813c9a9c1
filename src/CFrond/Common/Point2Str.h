#pragma once
// The score text of the logic nodes.
#include "CFrond/Common/FRStr.h"

class FREngine;

// The points in decimal digits with the host's score separator between groups
// of three ("1,234,567"). With millions set, a whole number of millions is
// shown as that number followed by a space and the host's text of
// "Million" (exactly one million) or "Million_s" (section "Point2Str"); the
// English text is asked for unless both the engine's localised-text switch
// and the host's localisation are on. Without a host interface the
// separator is ',' and there is no suffix. The text holds at most 127 units;
// a longer suffix is cut.
FRUcs2 Point2Str(FREngine* engine, unsigned long long points, bool millions);
