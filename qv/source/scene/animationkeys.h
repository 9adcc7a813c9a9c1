#pragma once
// The key search of the keyed animation channels, over keys sorted by time.
#include "base/dynamicarray.h"

namespace Qv {
namespace Fp {

// The index of the last key whose time is at or before t, -1 before the
// first key (n >= 1); always an index in -1..n-1. timeAt(i) is the time of key
// i. The first and the last key are tested first, so that a clamped
// evaluation costs two comparisons; two keys never search.
template<class TimeAt>
inline s32 findAnimationKeyAt(s32 n, float t, TimeAt timeAt)
{
    if (t < timeAt(0))
        return -1;
    if (timeAt(n - 1) <= t)
        return n - 1;
    if (n - 1 == 1)
        return 0;
    // Unordered times (a not-a-number key or t) end the search too.
    s32 lo = 0;
    s32 hi = n - 1;
    while (hi - lo > 1) {
        const s32 mid = (lo + hi) >> 1;
        if (timeAt(mid) > t)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// The same over an array of keys; timeOf(key) is a key's time.
template<class Key, class TimeOf>
inline s32 findAnimationKey(const Key *keys, s32 n, float t, TimeOf timeOf)
{
    return findAnimationKeyAt(n, t, [&](s32 i) { return timeOf(keys[i]); });
}

// Sizes a keyed record's array to n keys, reallocating only when the count
// changes; returns the keys.
template<class Key>
Key *resizeAnimationKeys(DynamicArray<Key> &keys, s32 n)
{
    if (keys.getCount() != n) {
        keys.destroy();
        keys.resize_tight(n);
    }
    return keys.getItems();
}

} // namespace Fp
} // namespace Qv
