#pragma once
// Ramp ("Ramp"): counts a shot up a ramp. It listens to a "head" sensor at
// the entrance, a "tail" sensor at the exit and optionally an "off" sensor
// that cancels a pending pass. For each ball it keeps the engine time at
// which the ball last entered the head; when that ball enters the tail less
// than "threshold" seconds later, it fires "hit" and "hitWithBall".
//
// Like a sensor interface it belongs to a game mode and listens only while
// it is switched on and its mode runs. Pending times survive switching off
// and on; Reset clears them. Without a "head" or a "tail" it does nothing
// (one log line at Initialize).
#include "CFrond/WYN/Sensor.h"

class Ramp : public FRSensorInterfaceBase {
    FR_NODE(Ramp, FRSensorInterfaceBase);

    // Room for four balls, then Reset.
    void Initialize() override;
    // Off, every pending time cleared (the list keeps its length), then the
    // processing reset. The sensors' own reset detaches the ramp.
    void Reset() override;
    void EnteredCB(FRSensor* sensor, int mask) override;
    // Never processed per frame.
    void EnableProcess() override {}
    void DisableProcess() override {}
    // From logic version 2 a released sensor loses the ramp as listener.
    void Deallocate(FRResource* resource) override;
    // Detaches from its sensors; State stays.
    void Pause(bool release) override;
    // Switches to State again, attaching when on.
    void Continue() override;

    // "set": State = on; while the mode runs, attach to or detach from the
    // sensors.
    void Onset(const bool& on);
    // "setOn", "setOff": the same while the mode runs (always up to logic
    // version 5).
    void OnsetOn();
    void OnsetOff();
    void OnReset() { Reset(); }

    static inline int s_hit = -1;
    static inline int s_hitWithBall = -1;

    Qv::DynamicArray<float> EnteredTimes;
    bool State = false;
    FRSensor* head = nullptr;
    FRSensor* tail = nullptr;
    FRSensor* off = nullptr;
    float threshold = 3.0f;

private:
    bool IsUsable() const { return head && tail; }
    void Attach(bool on);
};
