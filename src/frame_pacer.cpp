/*
 * Measures the time between frame starts and holds back early presents, each against its own
 * remembered clock reading. beginFrame opens a frame and presented follows its swap; without real
 * time neither reads the clock.
 */
#include "frame_pacer.h"

#include <algorithm>
#include <thread>

FrameClock::~FrameClock() = default;

double SteadyFrameClock::now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void SteadyFrameClock::sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

FramePacer::FramePacer(FrameClock& clock, bool realTime) : m_clock(clock), m_realTime(realTime) {}

float FramePacer::beginFrame()
{
    if (!m_realTime)
        return float(kFixedStep);
    const double now = m_clock.now();
    double dt = m_started ? now - m_lastFrame : kFixedStep;
    m_started = true;
    m_lastFrame = now;
    dt = std::clamp(dt, kMinStep, kMaxStep);
    return float(dt);
}

void FramePacer::presented()
{
    if (!m_realTime)
        return;
    double now = m_clock.now();
    if (m_presentedOnce) {
        // A present 0.004 s after the last one sleeps 0.006 s; the clock is read again afterwards
        // because a sleep may overrun.
        const double early = m_lastPresent + kMinPresentInterval - now;
        if (early > 0.0) {
            m_clock.sleep(early);
            now = m_clock.now();
        }
    }
    m_presentedOnce = true;
    m_lastPresent = now;
}
