/*
 * Keeps the global display size and records the frame-buffer calls, which have no other effect.
 */
#include "Standins/DisplayManager.h"

#include "Standins/StandinCalls.h"

DisplayManager displayManager;

void DisplayManager::setMainFrameBuffer()
{
    Standins::recordCall(Qv::PureString("DisplayManager::setMainFrameBuffer"));
}

void DisplayManager::release()
{
    Standins::recordCall(Qv::PureString("DisplayManager::release"));
}

bool DisplayManager::onDisplayResized(int width, int height)
{
    // From the initial 800 by 480, the sizes 800 by 480 and 0 by 600 return false, while 1024 by
    // 768 is stored.
    if (width <= 0 || height <= 0 || (width == m_Width && height == m_Height))
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}
