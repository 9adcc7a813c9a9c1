#pragma once
// The font of the display benchmarks: the capitals A-Z, 5 x 7 dots each
// (about half of them transparent), advancing by 5, as font file bytes.
#include "dmdfiles.h"

DmdTool::Bytes alphabetFontBytes();
