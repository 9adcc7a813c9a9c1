#pragma once
// Helpers of the element tests: the probes' log of some frames as one line, a
// listener node that records what sensors call on it, and the model pieces
// the tests share.
#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "support/logic/logicsupport.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace wyntest {

// The entries of the frames first to last.
zztest::SignalLog framesOf(const zztest::SignalLog& log, long long first, long long last);
// zztest::nodeSummary of one frame's entries.
std::string traceOfFrame(const zztest::SignalLog& log, long long frame);

// "TstSensorListener": records "EnteredCB"/"LeftCB" with the mask (hex) in
// the probes' log under its name; with "detachOnEnter" it leaves the sensor
// that calls it during its EnteredCB.
class TstSensorListener : public FRSensorInterfaceBase {
    FR_NODE(TstSensorListener, FRSensorInterfaceBase);
    void EnteredCB(FRSensor* sensor, int mask) override;
    void LeftCB(FRSensor* sensor, int mask) override;

    bool detachOnEnter = false;

private:
    void record(const char* call, int mask);
};

// A flipper's model node: pivot on a floor at y = 0 (by default at (-0.04,
// 0, 0.1)), turning about the world's vertical, its blade a box along the
// node's x axis (from -0.01 to 0.08, 1 cm either side, 4 cm high) pointing
// to +x, or to -x for a right flipper; a positive angle swings it up the
// table (towards -z).
Qv::Fp::Transformable& addFlipperNode(zztest::TestTableHost& host, const std::string& name,
                                      Qv::Point3_float pivot = Qv::Point3_float(-0.04f, 0.0f, 0.1f),
                                      bool right = false);
// A floor at y = 0, 0.6 m square around the origin.
void addFloor(zztest::TestTableHost& host);
// A drain: the sphere sensor node "drain" of 0.1 m at the origin, and four
// balls waiting away from it (the table needs no gravity).
void addDrain(zztest::TestTableHost& host);
// Puts the balls of `in` into the drain (each at a place of its own, so that
// balls inside never touch) and those of `out` away from it.
void moveBalls(zztest::TestTableHost& host, const std::vector<int>& in, const std::vector<int>& out);

} // namespace wyntest
