#pragma once
// Tiltable: the elements that stop obeying the table logic while the table is
// tilted (flippers, bumpers, sling shots, point magnets). Their classes list
// the interface in their descriptor (FR_INTERFACE(Tiltable)); the nudge
// manager collects every node of the engine that has it when it initialises,
// calls TiltDisable on each when the tilt fires and TiltEnable on its full
// reset. An element's Reset performs its TiltEnable.
#include "CFrond/Common/FRTypes.h"

class Tiltable : public Interface<Tiltable> {
public:
    // The element works again.
    virtual void TiltEnable() = 0;
    // The element ignores the logic until TiltEnable.
    virtual void TiltDisable() = 0;
};
