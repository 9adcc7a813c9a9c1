/*
 * Turns a presence text into a "cApplet::SetPresence" call line and records it; Create's caller
 * receives a newly allocated handler.
 */
#include "Standins/Presence.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/qvstring.h"

cZoruzozPresenceHandler* cZoruzozPresenceHandler::Create()
{
    return new cZoruzozPresenceHandler();
}

void cZoruzozPresenceHandler::SetPresence(const Qv::PureString& text)
{
    Qv::String call;
    call.format("cApplet::SetPresence %n", text);
    Standins::recordCall(call);
}
