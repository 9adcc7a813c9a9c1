#pragma once
// Test forms of the element classes of the playfield, lamp and display
// subsystems in the game-mode tests: a lamp resource, a lamp interface with
// "setOn"/"setOff" that records every reaction, and a trace node that
// records its own name when its "hit" slot is called.
#include <string>
#include <vector>

#include "CFrond/Common/FRResource.h"

namespace frres {

// Every recorded event, in order ("iA:Allocate(Lamp)", "A:started", ...).
std::vector<std::string>& trace();
std::string traceText(); // joined with ", "

// "TstLamp"
class TstLamp : public FRResourceTarget {
    FR_NODE(TstLamp, FRResourceTarget);
};

// "TstLampInterface": references up to two lamps; a second owner-valued
// property comes after the inherited "Owner".
class TstLampInterface : public FRResourceInterface {
    FR_NODE(TstLampInterface, FRResourceInterface);
    void Allocate(FRResource* resource) override;
    void Deallocate(FRResource* resource) override;
    void Pause(bool release) override;
    void Continue() override;
    void OnsetOn();
    void OnsetOff();

    FRTarget* Lamp = nullptr;
    FRTarget* Lamp2 = nullptr;
    FRResourceOwnerBase* Owner2 = nullptr;

private:
    void record(const std::string& what);
};

// "TstLampInterfaceRo": a read-only (by default non-exclusive) interface on
// one lamp.
class TstLampInterfaceRo : public FRResourceInterfaceRo {
    FR_NODE(TstLampInterfaceRo, FRResourceInterfaceRo);
    void Allocate(FRResource* resource) override;
    void Deallocate(FRResource* resource) override;
    void Pause(bool release) override;
    void Continue() override;

    FRTarget* Lamp = nullptr;
};

// "TstTrace": slot "hit" (void) records the node's name.
class TstTrace : public FRTarget {
    FR_NODE(TstTrace, FRTarget);
    void Onhit();
    void Onvalue(const Qv::s64& value);
};

} // namespace frres
