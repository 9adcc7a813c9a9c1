#pragma once
// What the flow-control node types share: the float markers of unset limits
// and values, and sending a value variant's signal.
#include <type_traits>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

// The lowest finite float: the default of limits and the empty float value.
constexpr float kFRLowestFloat = -3.40282347e+38f;
// The bound below which several node types take a float limit for unset:
// the float nearest -1.7014117e38 (exactly -(2^127 - 2^103)), which itself
// takes part.
constexpr float kFRUnsetLimitBound = -1.7014117e38f;

// Fires a signal of the value variant T with the payload at the address (the
// sender's own value, passed on unchanged); a VOID signal sends the zeroed
// payload instead, whatever the address.
template<class T>
inline void FREmitVariant(FRTarget& node, int signalIndex, void* payload)
{
    if constexpr (std::is_same_v<T, FRVoid>)
        node.EmitSignal(signalIndex);
    else
        node.EmitPayload(signalIndex, payload);
}

// The address a slot of the value variant T hands on: null for VOID (nothing
// to carry), else the value's own.
template<class T>
inline void* FRVariantAddress(const T& value)
{
    if constexpr (std::is_same_v<T, FRVoid>)
        return nullptr;
    else
        return const_cast<T*>(&value);
}

// Keeps the value at the address in a field of the variant T (0 for a null
// address); nothing for VOID.
template<class T>
inline void FRStoreVariant(T& field, const void* value)
{
    if constexpr (!std::is_same_v<T, FRVoid>)
        field = value ? *static_cast<const T*>(value) : T(0);
}
