#pragma once
// Stand-in of the table's camera modes (fixed camera, the motion-driven
// view of five cameras, the camera following one ball) until the table
// cameras exist: the calls are recorded (Standins::recordCall,
// "CameraModes::setFixedCameraMode", ...) and change nothing.
#include "base/purestring.h"

class CameraModes {
public:
    void setFixedCameraMode(const Qv::PureString& name, bool now);
    // Five camera names each.
    void setSixaxisCameraMode(const Qv::PureString* names);
    void setSingleBallCameraMode(int ball, const Qv::PureString* names, bool now);
};
