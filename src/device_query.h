#pragma once
// The device queries the application object makes at its start: the
// machine's memory and the installation's identifier; the device class.
#include "base/qvstring.h"

// The device class the launch decides: 0 a tablet, 1 any other device (0
// on the desktop). Main thread.
extern int applePlatform;

// The machine's memory in MiB (rounded down); 1 when it cannot be read.
int GetTotalMemory();
// The same from a sysinfo answer: its result, total RAM and memory unit.
int totalMemoryFrom(int result, unsigned long totalRam, unsigned int memUnit);

// The installation's identifier text (never logged).
Qv::String getDeviceUID();
