/*
 * Reads the machine's memory through sysinfo and the device identifier through the platform
 * services. The memory arithmetic stands apart from the system call, so it can be run on given
 * numbers.
 */
#include "device_query.h"

#include <sys/sysinfo.h>

#include "_linux/platformservices.h"
#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"

int applePlatform = 0;

int totalMemoryFrom(int result, unsigned long totalRam, unsigned int memUnit)
{
    if (result != 0 || memUnit == 0) {
        log_shell.log_(Qv::LogWarning, "Failed to fetch vm statistics");
        return 1;
    }
    // Widened before multiplying, as unsigned long may have 32 bits: 2097152 units of 4096 bytes
    // are 8589934592 bytes, or 8192 MiB.
    const unsigned long long bytes = static_cast<unsigned long long>(totalRam) * memUnit;
    const unsigned long long mib = bytes >> 20;
    return mib > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int>(mib);
}

int GetTotalMemory()
{
    struct sysinfo info = {};
    const int result = sysinfo(&info);
    const int total = totalMemoryFrom(result, info.totalram, info.mem_unit);
    if (result == 0) {
        const unsigned long long unit = info.mem_unit;
        const unsigned long long free = (static_cast<unsigned long long>(info.freeram) * unit) >> 20;
        // The comparison keeps the unsigned subtraction from wrapping when free is not below
        // total.
        const unsigned long long used = total > static_cast<long long>(free) ? total - free : 0;
        Qv::String line;
        line.format("used: %n free: %n total: %n", Qv::fu64(used), Qv::fu64(free), Qv::fs32(total));
        log_shell.log_(Qv::LogInfo, "%n", line);
    }
    return total;
}

Qv::String getDeviceUID()
{
    Qv::String text;
    Qv::platformServices().readDeviceIdText(text);
    return text;
}
