/*
 * Connects the platform's login, logout, friends refresh, post and avatar code to the handlers the
 * program uses, and takes it out again. Start installs hooks, and control comes back through them
 * when a handler needs a login or a refresh step. A net event listener also asks for a friends
 * refresh. Stop unregisters it and puts empty hooks back.
 */
#include "Process/Facebook/FacebookServices.h"

#include <cstdlib>

#include "Process/Facebook/AvatarTextures.h"
#include "Process/Facebook/FacebookFriends.h"
#include "Process/Facebook/FacebookLog.h"
#include "Process/Facebook/FacebookLoginProcess.h"
#include "Process/Facebook/FacebookPublishProcess.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "net.h"

namespace {

struct Listeners {
    PlatformLib::EventHandler<void(int)> netHandler;

    void OnNetEvent(int)
    {
        // The event's value is ignored: the present state decides, so going offline requests
        // nothing.
        if (::net.IsUserOnline())
            cFacebookFriendsHandler::Get().RequestRefresh();
    }
};

Listeners& listeners()
{
    static Listeners instance;
    return instance;
}

} // namespace

void FacebookServices::Start()
{
    cFacebookHandler::sPlatform session;
    session.Login = [](bool silent, bool restore, bool requested) {
        return PlatformLib::PPtr<cFacebookLoginResult>(new cFacebookLoginProcess(silent, restore, requested));
    };
    session.Logout = [] { cFacebookLogoutProcess::Create(); };
    cFacebookHandler::Install(session);
    cFacebookFriendsHandler::sPlatform friends;
    friends.Work = &FacebookFriends::Work;
    friends.PlatformName = Qv::String(PlatformLib::GetPlatformName(PlatformLib::GetGSPlatform()));
    cFacebookFriendsHandler::Install(friends);
    // Created now so that its constructor subscribes to the sign-in event before a login can
    // finish; a missed event would mean no refresh request.
    cFacebookFriendsHandler::Get();
    cZoruzozFBPublishProcess::Install(&cAppleFBPostMessageProcess::Make);
    // The social network's graph host, whose pictures the avatars show
    // (none by default: avatars stay empty).
    if (const char* host = std::getenv("ZORUZOZ_SOCIAL_GRAPH_HOST"))
        if (!cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString(host)))
            log_social.log_(Qv::LogWarning, "ZORUZOZ_SOCIAL_GRAPH_HOST is not an https origin; avatars stay empty");
    TextureManager::Install(cAvatarTextureManager::Get());
    cAvatarTextureManager::Get()->CheckEnabled();
    Listeners& l = listeners();
    l.netHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&Listeners::OnNetEvent>(&l));
}

void FacebookServices::Stop()
{
    Listeners& l = listeners();
    l.netHandler.Unregister();
    cFacebookHandler::Install(cFacebookHandler::sPlatform());
    cZoruzozFBPublishProcess::Install(nullptr);
    TextureManager::Install(nullptr);
    cAvatarTextureManager::Get()->Clear();
    // Work stays empty, but the name is passed again: Install copies it into the living handler,
    // where an empty one would change later digests.
    cFacebookFriendsHandler::sPlatform none;
    none.PlatformName = Qv::String(PlatformLib::GetPlatformName(PlatformLib::GetGSPlatform()));
    cFacebookFriendsHandler::Install(none);
}
