#pragma once
// The process-wide pool of compiled program code of effect materials: every
// distinct byte block is stored once, with a count of the passes that use it.
// Loader threads add and remove while the main thread may do the same, so
// every operation holds the pool's recursive mutex.
#include "base/staticarray.h"

namespace Qv {

class EffectCodePool {
public:
    // The pool's copy of the bytes with one more use (an empty span comes
    // back empty and touches nothing). Equal bytes share one node; a node no
    // longer used is reused before a new one is appended. The span stays valid
    // until its last use is removed.
    static StaticArray<u8> add(StaticArray<u8> code);
    // One use less of the node holding these bytes; at no uses its buffer is
    // freed. Bytes the pool does not hold are the fatal stop.
    static void remove(StaticArray<u8> code);

    // --- inspection (tests, tools)
    static s32 getNodeCount();
    // The use count of the node holding these bytes, 0 when none does.
    static s32 getUseCount(StaticArray<u8> code);
};

} // namespace Qv
