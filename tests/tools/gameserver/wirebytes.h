// The byte tables of the server's tests: written as numbers and compared as
// hexadecimal text.
#pragma once

#include "support/gameserver/rawclient.h"

namespace gameservertest {

inline constexpr auto bytes = &zztest::wireBytes;

} // namespace gameservertest
