/*
 * Pulls a frame's input from the globals of the rendering seam: process reads them for one
 * gamepad, and processAll then marks the live touches seen and empties the short ones. That order
 * keeps the lists intact until the last gamepad has read them. Orientation reaches readers through
 * a debounce that initialize presets, so initialize belongs before the first frame.
 */
#include "base/gamepad.h"

#include <cstring>
#include <initializer_list>

#include "base/rendererseam.h"

namespace Qv {

// A desktop window is landscape; the shell overwrites this when it knows better.
constinit s32 iOSOrientation = 0;

constinit Gamepad gamepads[gamepadCount];

namespace {

GamepadConfig s_config;
bool s_gamepadsInitialized = false;

} // namespace

void Gamepad::initialize(const GamepadConfig& config)
{
    s_config = config;
    s_gamepadsInitialized = true;
    for (Gamepad& g : gamepads) {
        g.m_method = config.m_method;
        g.settleOrientation(iOSOrientation);
    }
}

void Gamepad::setupDefaultAll() {}

void Gamepad::processAll(float dt)
{
    for (Gamepad& g : gamepads)
        g.process(dt, true);
    // Every gamepad has read the touches of this frame.
    if (DynamicArray<EAGLTouch>* list = eaglTouches)
        for (s32 i = 0; i < list->getCount(); ++i)
            (*list)[i].seen = true;
    // A touch that ended unseen is reported for one frame; left in the list it would come back in
    // the next.
    if (DynamicArray<EAGLTouch>* ended = eaglShortTouches)
        ended->removeAll();
}

bool Gamepad::isInitialized()
{
    return s_gamepadsInitialized;
}

const GamepadConfig& Gamepad::getConfig()
{
    return s_config;
}

void Gamepad::settleOrientation(s32 orientation)
{
    m_orientation.pending = orientation;
    m_orientation.pendingTime = 0.0f;
    m_orientation.accepted = orientation;
}

void Gamepad::process(float dt, bool)
{
    m_previous = m_current;
    m_current.buttons = 0;
    std::memset(m_current.channels, 0, sizeof m_current.channels);
    m_current.touchCount = 0;
    std::memset(m_current.keys, 0, sizeof m_current.keys);

    // The live touches, then the ones that ended since the last frame
    // without a frame seeing them.
    s32 n = 0;
    for (const DynamicArray<EAGLTouch>* list : {eaglTouches, eaglShortTouches}) {
        if (!list)
            continue;
        // The count n runs on across both lists, so they share the 32 slots: 30 live touches leave
        // room for two ended ones.
        for (s32 i = 0; i < list->getCount() && n < maxTouches; ++i) {
            const EAGLTouch& source = (*list)[i];
            Touch& t = m_current.touches[n++];
            t.id = source.id;
            t.phase = touchPhaseDown;
            t.x = source.x;
            t.y = source.y;
            t.pressure = 1.0f;
        }
    }
    m_current.touchCount = n;

    m_current.accelerometer[0] = eaglAcceleration[0];
    m_current.accelerometer[1] = -eaglAcceleration[1];
    m_current.accelerometer[2] = eaglAcceleration[2];

    const s32 orientation = iOSOrientation;
    if (orientation == m_orientation.pending) {
        m_orientation.pendingTime += dt;
        // The frame of a change counts as time zero. With a delay of 0.5 s and frames of 0.125 s,
        // the next four frames reach exactly 0.5, and the fifth, at 0.625, is accepted.
        if (m_orientation.pendingTime > m_orientation.delay)
            m_orientation.accepted = orientation;
    } else {
        m_orientation.pending = orientation;
        m_orientation.pendingTime = 0.0f;
    }
}

} // namespace Qv
