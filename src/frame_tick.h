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
#include <chrono>

#include "_linux/ViewControllers.h"

// The clock of the ticks: seconds of a monotonic clock, and a sleep.
class FrameClock {
public:
    virtual ~FrameClock();
    virtual double now() = 0;
    // Blocks for at least the given seconds (positive).
    virtual void sleep(double seconds) = 0;
};

// The process's steady clock.
class SteadyFrameClock : public FrameClock {
public:
    double now() override;
    void sleep(double seconds) override;

private:
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The orientation codes: 0 landscape (the drawable at least as wide as it
// is high), 1 portrait.
extern int tmpRot;
extern int iOSOrientation;
// The code before the last updateOrientation.
extern int oldOrientation;
// Whether the tick's orientation update has run since the last rotation.
extern bool oriChanged;

// The orientation and the drawable's size in pixels.
void updateOrientation(int& width, int& height);
// The display rotated (its size changed): the next tick refreshes the
// orientation and the display's size, unless rotations are not followed.
void didRotate();
// The tick's first part: on the first tick, after a rotation and after the
// display's surface changed size, the orientation is read again and the
// display manager takes the drawable's size (onDisplayResized); false when
// nothing changed.
bool refreshOrientation();

class FrameTick {
public:
    // The present of a tick (the display manager's swap unless replaced).
    using Present = void (*)(void* user);
    // The frame time in real time: the time since the previous tick,
    // clamped to this range (the first tick steps the least).
    static constexpr double kMinStep = 0.01;
    static constexpr double kMaxStep = 0.05;
    // The frame time of every tick without real time.
    static constexpr double kFixedStep = 1.0 / 60.0;
    // The most presents a second in real time.
    static constexpr double kMinTickInterval = 0.01;

    // realTime: the frame time follows the clock (a window); otherwise
    // every tick is kFixedStep and nothing sleeps.
    FrameTick(FrameClock& clock, bool realTime);
    // The present replaces the swap (null: the swap again). It is called
    // only for a frame the step drew.
    void setPresent(Present present, void* user);

    // One tick. False when a change of the game flow failed: the frame
    // stops there, unpresented, and the caller ends the application.
    bool tick();
    // The frame time of the last tick.
    float lastFrameTime() const { return m_lastDt; }
    bool realTime() const { return m_realTime; }
    // Real time or fixed steps from the next tick on.
    void setRealTime(bool realTime) { m_realTime = realTime; }

private:
    FrameClock& m_clock;
    bool m_realTime;
    bool m_started = false;
    double m_lastBegin = 0.0;
    float m_lastDt = 0.0f;
    Present m_present = nullptr;
    void* m_presentUser = nullptr;
};

// The present of a frame kept for a screenshot: the display manager keeps
// its pixels (DisplayManager::saveCapture), then the frame is swapped.
void presentKeptFrame();

// The program's tick on the steady clock: real time unless the display is
// headless (decided on its first use).
FrameTick& programTick();
// One tick of it.
bool tick();
