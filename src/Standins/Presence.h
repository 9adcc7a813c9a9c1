#pragma once
// Stand-in of the presence handler (the player's status text shown to
// friends, "RP_TABLE" and the like): the text is recorded.
#include "base/purestring.h"

class cZoruzozPresenceHandler {
public:
    static cZoruzozPresenceHandler* Create();
    void SetPresence(const Qv::PureString& text);
};
