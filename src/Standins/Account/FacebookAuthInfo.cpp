// The social login's authentication info, made here because it needs the
// game-server client's platform name, which the social stand-in's library
// does not link.
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Standins/FacebookHandler.h"

sQGSAuthInfo cFacebookHandler::GetAuthInfo() const
{
    sQGSAuthInfo info;
    info.Type = GetAuthType();
    info.User.format(Qv::PureString("%n|%n"), m_UserID,
                     PlatformLib::GetPlatformName(PlatformLib::GetGSPlatform()));
    info.Password.set(m_AccessToken);
    info.Param = 3;
    return info;
}
