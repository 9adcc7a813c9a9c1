#pragma once
// The application's tick: once per frame of the display it refreshes the
// orientation and the display's size when they changed (and on the first
// tick), takes the frame time from the monotonic clock, runs the frame step
// and presents the frame.
//
// Pacing: in a window the frame time is the time since the previous tick
// began, clamped to 0.01-0.05 s (a stall costs at most 0.05 s of play), and
// after a present that came back early the tick sleeps until 1/100 s after
// it began (the swap itself waits for the vertical blank where the driver
// offers it), so no more than 100 frames a second are shown. Headless every
// tick is 1/60 s of play, as fast as it can run. The clock and the present
// can be replaced, so that the pacing can be tried on a fake clock.
// Main thread only.
#include "frame_pacer.h"

// The orientation codes: 0 landscape (the drawable at least as wide as it
// is high), 1 portrait.
extern int tmpRot;
extern int iOSOrientation;
// The code before the last updateOrientation.
extern int oldOrientation;
// Whether rotations are followed (the root view controller's setting).
extern bool rotateEnabled;
// Whether the tick's orientation update has run since the last rotation.
extern bool oriChanged;

// The orientation and the drawable's size in pixels.
void updateOrientation(int& width, int& height);
// The display rotated (its size changed): the next tick refreshes the
// orientation and the display's size, unless rotations are not followed.
void didRotate();

class FrameTick {
public:
    // The present of a tick (the display manager's swap unless replaced).
    using Present = void (*)(void* user);
    // The most presents a second in real time.
    static constexpr double kMinTickInterval = 0.01;

    // realTime: the frame time follows the clock (a window); otherwise
    // every tick is FramePacer::kFixedStep and nothing sleeps.
    FrameTick(FrameClock& clock, bool realTime);
    void setPresent(Present present, void* user);

    // One tick. False when a change of the game flow failed: the caller
    // ends the application.
    bool tick();
    // The frame time of the last tick.
    float lastFrameTime() const { return m_lastDt; }
    bool realTime() const { return m_realTime; }

private:
    FrameClock& m_clock;
    bool m_realTime;
    bool m_started = false;
    double m_lastBegin = 0.0;
    float m_lastDt = 0.0f;
    Present m_present = nullptr;
    void* m_presentUser = nullptr;
};

// The program's tick on the steady clock: real time unless the display is
// headless (decided on the first tick).
bool tick();
