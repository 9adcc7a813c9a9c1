/*
 * Gives the display type its virtual destructor, with nothing extra to release.
 */
#include "dotmatrix_display.h"

DotMatrixDisplay::~DotMatrixDisplay() = default;
