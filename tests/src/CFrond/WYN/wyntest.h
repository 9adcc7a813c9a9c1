#pragma once
// Helpers of the element tests: slot calls by short ID, the probes' log as
// one line, a capture of the elements' log channel, a listener node that
// records what sensors call on it, and the model pieces the tests share.
#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "base/log.h"
#include "support/logic/logicsupport.h"
#include "support/table/tablehost.h"

namespace wyntest {

// Calls the slot of the node under the short ID; false when either is
// unknown.
bool call(FREngine& engine, const std::string& node, const std::string& slot);
bool callBool(FREngine& engine, const std::string& node, const std::string& slot, bool value);
bool callInt(FREngine& engine, const std::string& node, const std::string& slot, long long value);

// "node(value)" per entry, joined with ", " (void values give "node()").
std::string trace(const zztest::SignalLog& log);
// The same for the entries of one frame.
std::string traceOfFrame(const zztest::SignalLog& log, long long frame);

// The lines written to the elements' channel while it lives.
class LogCapture : public Qv::LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    void write(const Qv::Log& channel, Qv::LogLevel level, const Qv::PureString& text) override;
    std::vector<std::string> lines;

private:
    Qv::LogLevel m_saved;
};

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

// A flipper's model node: pivot at (-0.04, 0, 0.1) on a floor at y = 0,
// turning about the world's up axis, its blade a box along the node's x axis
// (from -0.01 to 0.08, 1 cm either side, up to 4 cm); a positive angle swings
// it up the table (towards -z).
Qv::Fp::Transformable& addFlipperNode(zztest::TestTableHost& host, const std::string& name);
// A floor at y = 0, 0.6 m square around the origin.
void addFloor(zztest::TestTableHost& host);

} // namespace wyntest
