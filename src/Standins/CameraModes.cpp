/*
 * Each camera request leaves only its method's name in the call record. The arguments are ignored,
 * so a names pointer is not read.
 */
#include "Standins/CameraModes.h"

#include "Standins/StandinCalls.h"

void CameraModes::setFixedCameraMode(const Qv::PureString&, bool)
{
    Standins::recordCall(Qv::PureString("CameraModes::setFixedCameraMode"));
}

void CameraModes::setSixaxisCameraMode(const Qv::PureString*)
{
    Standins::recordCall(Qv::PureString("CameraModes::setSixaxisCameraMode"));
}

void CameraModes::setSingleBallCameraMode(int, const Qv::PureString*, bool)
{
    Standins::recordCall(Qv::PureString("CameraModes::setSingleBallCameraMode"));
}
