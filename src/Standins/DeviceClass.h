#pragma once
// Stand-in of the device class the launch decides: whether the device is a
// phone.

// The device class: 0 a tablet, 1 any other device. A setting here (0).
extern int applePlatform;
