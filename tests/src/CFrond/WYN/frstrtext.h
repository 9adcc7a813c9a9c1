#pragma once
// An FRStr's characters as a std::string, for the tests of the table
// elements, play, host and operator menu that compare what nodes hold or
// send with the text they expect.
#include <string>

#include "CFrond/Common/FRStr.h"

namespace wyntest {

inline std::string text(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

} // namespace wyntest
