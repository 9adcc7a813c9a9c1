#pragma once
// A laid-out text: the glyph images of a font placed relative to the text's
// origin, as DotMatrixFont::getText leaves them for the device's drawText.
// The entries stay between uses; they grow only for a longer text.
#include "base/qvtypes.h"

class DotMatrixImage;

class DotMatrixText {
public:
    struct Entry {
        const DotMatrixImage* image;
        Qv::s32 x;
        Qv::s32 y;
    };

    DotMatrixText() = default;
    ~DotMatrixText();
    DotMatrixText(const DotMatrixText&) = delete;
    DotMatrixText& operator=(const DotMatrixText&) = delete;

    // Drops the old entries and makes room for n; the text is empty then.
    void setBufferSize(unsigned int n);

    Entry* entries = nullptr;
    unsigned int capacity = 0;
    Qv::s32 count = 0;
    Qv::s32 width = 0;
    Qv::s32 height = 0;
};
