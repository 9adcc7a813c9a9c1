/*
 * Defines the global device class, which starts at 0, a tablet.
 */
#include "Standins/DeviceClass.h"

int applePlatform = 0;
