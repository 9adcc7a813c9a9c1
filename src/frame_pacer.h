#pragma once
// The pace of the program's frames. In a window each frame advances the
// table by the monotonic clock's time since the previous frame, clamped to
// 0.01-0.05 s (a stall of the process costs at most 0.05 s of play, and a
// frame never steps less than 0.01 s), and split into two equal sub-steps
// above 0.025 s; after a swap that came back early the pacer sleeps, so
// that no more than 100 frames a second are presented (the swap itself
// waits for the vertical blank where the driver offers it). Without a
// window every frame advances the table by 1/60 s, as fast as it can.
//
// The clock is injected, so that the pacing can be tried on a fake one and
// the frame step of the application's tick can use this class as it is.
#include <chrono>

class FrameClock {
public:
    virtual ~FrameClock();
    // Seconds of a monotonic clock.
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

class FramePacer {
public:
    static constexpr double kMinStep = 0.01;
    static constexpr double kMaxStep = 0.05;
    // Above this a frame runs as two sub-steps of half the frame time.
    static constexpr double kSubStepLimit = 0.025;
    // The fixed step of a frame without real time.
    static constexpr double kFixedStep = 1.0 / 60.0;
    // The shortest time between two presents: 100 a second.
    static constexpr double kMinPresentInterval = 0.01;

    // realTime: frames follow the clock (a window); otherwise each frame is
    // kFixedStep and nothing sleeps.
    FramePacer(FrameClock& clock, bool realTime);

    // At the start of a frame: the frame time in seconds. The first frame
    // of real time steps kFixedStep.
    float beginFrame();
    // How many sub-steps a frame time is run in (1 or 2); each is dt / count.
    static int subSteps(float dt) { return dt > float(kSubStepLimit) ? 2 : 1; }
    // Runs a frame time as its sub-steps: step(dt / count), count times.
    template <class Step>
    static void forSubSteps(float dt, Step&& step)
    {
        const int count = subSteps(dt);
        for (int i = 0; i < count; ++i)
            step(dt / float(count));
    }
    // After the frame was presented: sleeps until kMinPresentInterval has
    // passed since the previous present (real time only).
    void presented();

    bool realTime() const { return m_realTime; }

private:
    FrameClock& m_clock;
    bool m_realTime;
    bool m_started = false;
    double m_lastFrame = 0.0;
    bool m_presentedOnce = false;
    double m_lastPresent = 0.0;
};
