#pragma once
// Stand-in of the application's viewport definition: where a table is drawn.
// The default covers the whole display (the display manager's size) with the
// custom flag clear.
#include "Standins/DisplayManager.h"
#include "base/qvtypes.h"

struct sViewportDefinition {
    Qv::s32 x = 0;
    Qv::s32 y = 0;
    Qv::s32 width = displayManager.m_Width;
    Qv::s32 height = displayManager.m_Height;
    float aspectRatio = displayManager.m_Height > 0 ? float(displayManager.m_Width) / float(displayManager.m_Height)
                                                     : 1.0f;
    Qv::u8 custom = 0;
};
