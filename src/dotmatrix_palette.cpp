/*
 * Allocates the palette's 48 colour bytes zeroed and frees them on destruction.
 */
#include "dotmatrix_palette.h"

#include <cstring>

DotMatrixPalette::DotMatrixPalette() : colours(new Qv::u8[size])
{
    std::memset(colours, 0, size);
}

DotMatrixPalette::~DotMatrixPalette()
{
    delete[] colours;
}
