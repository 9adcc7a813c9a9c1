/*
 * Holds the node block of DMInterface, whose methods are defined in its header.
 */
#include "Standins/Logic/DMDStandins.h"

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(DMInterface, "DMInterface")
FR_NODE_END()
