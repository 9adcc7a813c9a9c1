#pragma once
// The device queries the application object makes at its start: the
// machine's memory and the installation's identifier.
#include "base/qvstring.h"

// The machine's memory in MiB (rounded down); 1 when it cannot be read.
int GetTotalMemory();
// The same from a sysinfo answer: its result, total RAM and memory unit.
int totalMemoryFrom(int result, unsigned long totalRam, unsigned int memUnit);

// The installation's identifier text (never logged).
Qv::String getDeviceUID();
