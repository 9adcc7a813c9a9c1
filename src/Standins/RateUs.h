#pragma once
// Stand-ins of the application shell's rating services: the store page that
// a rating opens. (The result-screen counter and the version the player last
// rated are the profile's.) Main thread only.
#include "base/qvstring.h"

namespace Standins {

// The application's store page address; empty (the default) opens nothing.
Qv::String& storePageAddress();
// Opens the store page (recorded as "rate").
void rate();

} // namespace Standins
