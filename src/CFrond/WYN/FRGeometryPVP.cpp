/*
 * Returns the fixed definition texts that tie node properties to their model files.
 */
#include "CFrond/WYN/FRGeometryPVP.h"

FRStr FRGeometryPVPTable::GetDefinition(int)
{
    return FRStr::Ref("GeometrySelector(\"table.qvm\")");
}

FRStr FRGeometryPVPPlayfield::GetDefinition(int)
{
    return FRStr::Ref("GeometrySelector(\"playfield.pxm\")");
}
