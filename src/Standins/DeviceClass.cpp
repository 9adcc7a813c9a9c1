#include "Standins/DeviceClass.h"

int applePlatform = 0;

namespace {

float s_mainScreenScale = 1.0f;

} // namespace

float getMainScreenScale()
{
    return s_mainScreenScale;
}

void setMainScreenScale(float scale)
{
    s_mainScreenScale = scale;
}
