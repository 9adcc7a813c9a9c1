#pragma once
// Stand-ins of the device class the display and launch code decide: whether
// the device is a phone and the main screen's scale.

// The device class: 0 a tablet, 1 any other device. A setting here (0).
extern int applePlatform;

// The main screen's scale (2.0 on high-density screens). A setting here (1.0).
float getMainScreenScale();
void setMainScreenScale(float scale);
