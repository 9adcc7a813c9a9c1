#pragma once
// Where a table is drawn: a rectangle of the display in pixels, its aspect
// ratio (width over height) and whether the GUI set it (custom) rather than
// the default, which covers the whole display (the display manager's size).
#include "display_manager.h"
#include "base/qvtypes.h"

struct sViewportDefinition {
    sViewportDefinition()
        : width(displayManager.m_Width), height(displayManager.m_Height),
          aspectRatio(height > 0 ? float(width) / float(height) : 1.0f)
    {
    }

    Qv::s32 x = 0;
    Qv::s32 y = 0;
    Qv::s32 width;
    Qv::s32 height;
    float aspectRatio;
    Qv::u8 custom = 0;
};
