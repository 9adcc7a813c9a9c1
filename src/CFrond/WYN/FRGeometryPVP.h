#pragma once
// Value providers of properties that name a node of a model: a string
// property whose definition text tells the table editor which model file the
// node is picked from. Everything else is the string provider's.
#include "CFrond/Common/FRValueProviders.h"

// A node of the table model ("geometry" of the flipper and the other
// elements).
class FRGeometryPVPTable : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
};

// A node of the playfield model (a lamp's "geometry").
class FRGeometryPVPPlayfield : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
};
