/*
 * Builds the presence process through a factory, since its constructor is protected, and drops
 * every text it is handed.
 */
#include "Process/ZoruzozPresenceHandler.h"

cZoruzozPresenceHandler::cZoruzozPresenceHandler()
    : PlatformLib::Process(Qv::PureString("cZoruzozPresenceHandler"), true)
{
}

PlatformLib::PPtr<cZoruzozPresenceHandler> cZoruzozPresenceHandler::Create()
{
    return PlatformLib::PPtr<cZoruzozPresenceHandler>(new cZoruzozPresenceHandler());
}

void cZoruzozPresenceHandler::SetPresence(const Qv::PureString&) {}
