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
