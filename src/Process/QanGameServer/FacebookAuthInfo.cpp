// The social login's authentication info for the game server's sign-in: the
// social user id with the game-server client's platform name, built with the
// account operations that sign in with it.
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/Facebook/Session/FacebookHandler.h"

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
