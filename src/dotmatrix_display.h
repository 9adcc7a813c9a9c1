#pragma once
// One of the textures that show the dot buffer on the table. The device
// creates and keeps the displays; the conversion of the buffer into the
// display's texture joins this class with the renderer.
#include "dotmatrix_misc.h"

class DotMatrixDisplay : public DmxSafeDump::Node {
public:
    DotMatrixDisplay() = default;
    ~DotMatrixDisplay() override;
};
