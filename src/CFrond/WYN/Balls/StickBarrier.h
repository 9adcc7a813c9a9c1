#pragma once
// StickBarrier ("StickBarrier"): frees a ball that stays still where no rule
// of the table expects it, or that leaves the playfield through the
// geometry.
//
// The table calls Process once a frame, after the timers and sensors ran.
// Each ball's position is smoothed (0.7 old, 0.3 new); while the smoothed
// position stays within about 3 mm of its anchor (squared distance at most
// 1e-5 m^2) and the ball is in no legal sensor, touches no flipper or
// stick-checking collider, is not captured and takes part in physics, the
// ball's timer ("<name>_BallStickTimer<i>", an ordinary "Timer" node) runs
// for "stickTimeOut" seconds of engine time; when it fires the ball is
// escaped. A ball that leaves the "Aura" sensor is escaped at once.
//
// Escaping reports the ball's position to the telemetry hub, fires
// "Escaped" with its index and, with "autoEscapeHandle", has the ball
// manager hide the ball and the launcher ask for an automatic launch.
//
// The barrier has no reset of its own: its timers reset with the engine,
// anchors and smoothed positions carry on. Balls registered after the
// barrier initialised get their timer on their first frame; a missing ball
// manager or launcher is skipped.
//
// It reaches its table only as the elements do (ElementHost): the balls of
// the slots, whether a slot's logic ball is captured, and the ball manager;
// on an engine that is no table it watches nothing.
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/vector.h"

class FRBall;
class FRSensor;
class Timer;

class ElementHost;

namespace Physics {
class Ball;
class RigidBodyBase;
}

class StickBarrier : public FRTarget {
    FR_NODE(StickBarrier, FRTarget);

    // Exempt bodies, legal sensors and one timer per registered ball.
    void Initialize() override;
    // One frame of watching.
    void Process();
    // Kept for the table's reset: the barrier has none of its own.
    void ResetToInitial() {}
    // Frees the ball of the slot (see above).
    void Escape(int index, const Physics::Ball& ball);

    // "resetBallStickTimer": cancels the ball's timer (an index without one
    // does nothing).
    void OnresetBallStickTimer(const Qv::s64& ball);
    // "setStickTimeout": the new time; every timer running or just fired
    // starts again with it.
    void OnsetStickTimeout(const float& seconds);

    int GetTimerCount() const { return timers.getCount(); }
    Timer* GetTimer(int ball) const { return ball >= 0 && ball < timers.getCount() ? timers[ball] : nullptr; }
    Qv::u32 GetLegalMask() const { return legalMask; }

    // Properties, in their order.
    bool autoEscapeHandle = true;
    float stickTimeOut = 7.0f;
    FRSensor* Aura = nullptr;
    FRSensor* LegalSensor_1 = nullptr;
    FRSensor* LegalSensor_2 = nullptr;
    FRSensor* LegalSensor_3 = nullptr;
    FRSensor* LegalSensor_4 = nullptr;

    static inline int s_Escaped = -1;

private:
    // The physics ball of the slot's registered ball; null otherwise.
    Physics::Ball* BallAt(int index) const;
    // One past the highest slot with a ball.
    int BallSlots() const;
    // The slot's logic ball is held by the table's logic.
    bool Captured(int index) const;
    ElementHost* Host() const;
    // Timers, anchors and smoothed positions up to the count.
    void GrowTo(int count);

    Qv::DynamicArray<Timer*> timers;
    Qv::DynamicArray<Physics::RigidBodyBase*> exemptBodies;
    Qv::DynamicArray<FRSensor*> legalSensors;
    Qv::DynamicArray<Qv::Vector3_float> anchors;
    Qv::DynamicArray<Qv::Vector3_float> smoothed;
    Qv::u32 legalMask = 0;
};
