#pragma once
// Stand-ins of the application shell's rating services until the shell keeps
// them in the profile: the store page that a rating opens, the result-screen
// counter and the application version of the player's last rating (kept for
// the run). Main thread only.
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace Standins {

struct sRateUsProfile {
    // Fresh result screens shown, kept to eight bits.
    Qv::u8 resultScreenCounter = 0;
    // The application version the player last rated; -1 never.
    int ratedAppVersion = -1;
};

sRateUsProfile& rateUsProfile();
// The application's store page address; empty (the default) opens nothing.
Qv::String& storePageAddress();
// Opens the store page (recorded as "rate").
void rate();

} // namespace Standins
