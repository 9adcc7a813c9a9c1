/*
 * Frees a text's entry array and replaces it with an empty one.
 */
#include "dotmatrix_text.h"

DotMatrixText::~DotMatrixText()
{
    delete[] entries;
}

void DotMatrixText::setBufferSize(unsigned int n)
{
    delete[] entries;
    entries = n > 0 ? new Entry[n] : nullptr;
    capacity = n;
    count = 0;
    width = 0;
    height = 0;
}
