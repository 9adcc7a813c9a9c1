#pragma once
// A UCS-2 text with its characters in a fixed buffer of N units: what does
// not fit is cut off.
#include "base/ucs2.h"

template<Qv::s32 N>
class FREmbeddedUcs2 : public Qv::EmbeddedUcs2<N> {
public:
    // Appends the unit unless the buffer is full; whether it did.
    bool Append(Qv::u16 unit)
    {
        const Qv::s32 n = this->length();
        if (n >= N)
            return false;
        this->buffer()[n] = unit;
        this->setLength(n + 1);
        return true;
    }
    // Removes up to count units at the index, as many as there are, and
    // moves the rest down.
    void DeleteAt(unsigned index, unsigned count)
    {
        const unsigned n = static_cast<unsigned>(this->length());
        if (index >= n || count == 0)
            return;
        if (count > n - index)
            count = n - index;
        Qv::u16* units = this->buffer();
        for (unsigned i = index; i + count < n; ++i)
            units[i] = units[i + count];
        this->setLength(static_cast<Qv::s32>(n - count));
    }
};
