/*
 * Defines the collection's starting selection: top level, no group selected.
 */
#include "Standins/TableSelection.h"

int gActiveGroupID = -1;
bool gGroupSelected = false;
