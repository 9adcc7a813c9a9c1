#pragma once
// Helpers of the element tests: the probes' log of some frames as one line, a
// listener node that records what sensors call on it, and the model pieces
// the tests share.
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/animation_player.h"
#include "scene/animationchannels.h"
#include "scene/space.h"
#include "support/logic/logicsupport.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace Physics {
struct Contact;
} // namespace Physics

namespace wyntest {

// The entries of the frames first to last.
zztest::SignalLog framesOf(const zztest::SignalLog& log, long long first, long long last);
// zztest::nodeSummary of one frame's entries.
std::string traceOfFrame(const zztest::SignalLog& log, long long frame);

// zztest::nodeSummary with the entries of each probe whose name ends in
// ".contact" counted at its first place ("ia.contact() x3"): how many
// contacts a frame lists depends on the physics sub-steps.
std::string countedSummary(const zztest::SignalLog& log);

// One step of an interface's switching table: "reset" resets `iface`;
// "<node>.set0"/"<node>.set1" call the node's "set" with false/true; any
// other "<node>.<slot>" calls that slot. False when the call failed.
bool switchStep(zztest::TestTableHost& host, FRTarget& iface, const std::string& what);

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

// "TstContactProbe": its slot "contact" records, under the probe's name, the
// model node of the body each contact it receives names.
class TstContactProbe : public FRTarget {
    FR_NODE(TstContactProbe, FRTarget);
    void OnContact(const Physics::Contact& contact);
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

// A pop bumper's model node: a post 4 cm square and 5 cm high standing on
// y = 0 at the position.
Qv::Fp::Transformable& addBumperNode(zztest::TestTableHost& host, const std::string& name, Qv::Point3_float position);
// A sling shot face's model node: a rubber 10 cm long along the node's x axis
// (from -5 to 5 cm), 5 cm high, facing the node's z axis (+z), at the
// position.
Qv::Fp::Transformable& addSlingFaceNode(zztest::TestTableHost& host, const std::string& name,
                                        Qv::Point3_float position);
Qv::Fp::Transformable& addSlingFaceNode(zztest::TestTableHost& host, const std::string& name,
                                        const Qv::Matrix_float& world);
// An animation from its animgen text; null (with a test failure) when the
// text is wrong.
std::unique_ptr<Qv::Fp::Animation> animationFromText(const std::string& text);

// A linear float channel that counts its evaluations from scratch (the
// iterator's forward steps go on from where the channel was).
class CountingChannel : public Qv::AnimationChannel_float_Linear_float {
public:
    void setToAndApply(float t, Qv::Animatable& target, Qv::s32 parameter, Qv::Pointer& cursor) const override;
    mutable int restarts = 0;
};

// An animation of frames 0 to 90 at 30 frames a second whose one channel
// (counting) moves the translation x of the node from 0 to 9 (a tenth of the
// frame), with the clips "a" (frames 0-30), "b" (30-60) and "c" (60-90). The
// node is named, for a table to bind by name; the channel is left in
// `channel` when asked for.
std::unique_ptr<Qv::Fp::Animation> slideAnimation(const std::string& node, CountingChannel** channel = nullptr);

// A player of slideAnimation bound to a node of its own.
struct AnimationRig {
    AnimationRig();
    // The node's translation x.
    float x() const { return node.getMatrix().m[12]; }

    Qv::Fp::Transformable node;
    std::unique_ptr<Qv::Fp::Animation> animation;
    CountingChannel* channel = nullptr;
    AnimationPlayer player;
};

} // namespace wyntest
