#pragma once
// The key search of the keyed animation channels, over keys sorted by time.
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {

// The index of the last key whose time is at or before t, -1 before the
// first key (n >= 1); always an index in -1..n-1. The first and the last key are tested first, so that
// a clamped evaluation costs two comparisons; two keys never search.
template<class Key, class TimeOf>
inline s32 findAnimationKey(const Key *keys, s32 n, float t, TimeOf timeOf)
{
    if (t < timeOf(keys[0]))
        return -1;
    if (timeOf(keys[n - 1]) <= t)
        return n - 1;
    if (n - 1 == 1)
        return 0;
    // Unordered times (a not-a-number key or t) end the search too.
    s32 lo = 0;
    s32 hi = n - 1;
    while (hi - lo > 1) {
        const s32 mid = (lo + hi) >> 1;
        if (timeOf(keys[mid]) > t)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

} // namespace Fp
} // namespace Qv
