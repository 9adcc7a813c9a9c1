#pragma once
// Shuffling an array in place with one of the engine's generators.
#include <utility>

#include "base/staticarray.h"

namespace Qv {

// For each position i from 0 to count - 2, swaps the item at i with the one at
// i + generator.getU32(count - 1 - i) (a draw up to and including its
// argument). Fewer than two items stay as they are and draw nothing.
template<class Generator, class T>
void shuffle(Generator& generator, StaticArrayBase<T>& array)
{
    const s32 count = array.getCount();
    for (s32 i = 0; i + 1 < count; ++i) {
        const s32 j = i + static_cast<s32>(generator.getU32(static_cast<u32>(count - 1 - i)));
        if (j != i) {
            using std::swap;
            swap(array[i], array[j]);
        }
    }
}

} // namespace Qv
