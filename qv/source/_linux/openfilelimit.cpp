#include "_linux/openfilelimit.h"

#include <sys/resource.h>

namespace Qv {

s64 raiseOpenFileLimit(s64 ceiling)
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return -1;
    rlim_t target = lim.rlim_max;
    if (ceiling > 0 && (target == RLIM_INFINITY || target > static_cast<rlim_t>(ceiling)))
        target = static_cast<rlim_t>(ceiling);
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < target) {
        rlimit raised = lim;
        raised.rlim_cur = target;
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            // Some kernels cap descriptors below an "unlimited" hard limit
            // (fs.nr_open); a second try at a modest size still helps.
            raised.rlim_cur = target < 65536 ? target : 65536;
            if (raised.rlim_cur > lim.rlim_cur)
                setrlimit(RLIMIT_NOFILE, &raised);
        }
        if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
            return -1;
    }
    return lim.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<s64>(lim.rlim_cur);
}

} // namespace Qv
