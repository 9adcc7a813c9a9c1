/*
 * Drives the program frame by frame: a tick settles the drawable's size, picks the frame time,
 * runs Qv::step and presents what was drawn. The orientation functions work through shared
 * globals: didRotate clears oriChanged, and the next refreshOrientation sees that and resizes the
 * display manager.
 */
#include "frame_tick.h"

#include <algorithm>
#include <thread>

#include "display_manager.h"
#include "frame_step.h"
#include "render/display.h"
#include "render/graphics.h"

int tmpRot = 1;
int iOSOrientation = 1;
int oldOrientation = -1;
// rotateEnabled is the root view controller's setting.
bool oriChanged = false;

namespace {

// The platform's version as the orientation code reads it: the size comes
// as the drawable has it, never swapped.
constexpr int kSystemMajorVersion = 8;

constexpr bool isLandscape(int code)
{
    return (code & 1) == 0;
}

} // namespace

void updateOrientation(int& width, int& height)
{
    displayManager.drawableSize(width, height);
    // A square drawable counts as landscape: 800 x 800 gives 0, 480 x 800 gives 1.
    const int code = width >= height ? 0 : 1;
    if (kSystemMajorVersion >= 7) {
        oldOrientation = tmpRot;
        tmpRot = code;
    } else {
        oldOrientation = iOSOrientation;
        iOSOrientation = code;
    }
    if (kSystemMajorVersion < 7 && isLandscape(iOSOrientation))
        std::swap(width, height);
}

void didRotate()
{
    if (!rotateEnabled)
        return;
    oriChanged = false;
    // Not taken at version 8, where clearing oriChanged is all a rotation does here; the resize
    // waits for the next tick.
    if (kSystemMajorVersion <= 6) {
        int width = 0, height = 0;
        updateOrientation(width, height);
        if (iOSOrientation != oldOrientation)
            displayManager.onDisplayResized(width, height);
    }
}

FrameClock::~FrameClock() = default;

double SteadyFrameClock::now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void SteadyFrameClock::sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool refreshOrientation()
{
    Qv::Display* display = displayManager.getDisplay();
    // Once oriChanged is set, only a resized display gets past this test, so ordinary ticks leave
    // the buffers alone.
    if (kSystemMajorVersion < 7 || (oriChanged && !(display && display->isResized())))
        return false;
    oriChanged = true;
    int width = 0, height = 0;
    updateOrientation(width, height);
    // updateOrientation wrote only tmpRot, so the other code is brought level with it here.
    iOSOrientation = tmpRot;
    displayManager.onDisplayResized(width, height);
    if (display)
        display->clearResized();
    return true;
}

FrameTick::FrameTick(FrameClock& clock, bool realTime) : m_clock(clock), m_realTime(realTime) {}

void FrameTick::setPresent(Present present, void* user)
{
    m_present = present;
    m_presentUser = user;
}

bool FrameTick::tick()
{
    const double began = m_clock.now();
    refreshOrientation();

    if (m_realTime) {
        // A gap of 0.2 s after a stall becomes 0.05 s; the first tick's 0 is raised to 0.01 s.
        const double since = m_started ? began - m_lastBegin : 0.0;
        m_lastDt = float(std::clamp(since, kMinStep, kMaxStep));
    } else {
        m_lastDt = float(kFixedStep);
    }
    m_started = true;
    m_lastBegin = began;

    if (!Qv::step(m_lastDt))
        return false;
    if (Qv::stepDraws()) {
        if (m_present)
            m_present(m_presentUser);
        else
            displayManager.swap();
    }

    if (m_realTime) {
        // Counted from the tick's beginning, so step and present are included: 0.007 s of work
        // leaves 0.003 s to sleep, and 0.01 s or more leaves none.
        const double early = began + kMinTickInterval - m_clock.now();
        if (early > 0.0)
            m_clock.sleep(early);
    }
    return true;
}

void presentKeptFrame()
{
    if (Qv::Graphics* graphics = displayManager.getGraphics()) {
        graphics->lock();
        displayManager.captureFrame();
        graphics->unlock();
    }
    displayManager.swap();
}

FrameTick& programTick()
{
    // Both objects are built on the first call and kept, the clock first because the ticker holds
    // a reference to it. The display must therefore be open before that call for the headless
    // choice to be right.
    static SteadyFrameClock clock;
    static FrameTick frameTick(clock, !displayManager.isHeadless());
    return frameTick;
}

bool tick()
{
    return programTick().tick();
}
