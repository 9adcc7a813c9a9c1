/*
 * Answers the shell's online questions from the game-server facade and the internet check. The
 * queries forward to gQANGameServer or cTOVInternetCheckProcess and keep no state here, while
 * StartConnectToGameServer turns the shell's record into a sign-in configuration. Start installs
 * one lasting services object; Stop destroys the facade while that object is still installed and
 * only then withdraws it.
 */
#include "Process/QanGameServer/AccountServices.h"

#include "Process/QanGameServer/QANGameServer.h"
#include "Process/TOVInternetCheckProcess.h"
#include "Process/UserProfileHandler.h"

int cAccountOnlineServices::GetGameServerState() const
{
    return gQANGameServer.m_State;
}

long long cAccountOnlineServices::GetGameServerUserID() const
{
    return static_cast<long long>(gQANGameServer.GetUserID());
}

void cAccountOnlineServices::GetGameServerUserName(Qv::Ucs2& name) const
{
    gQANGameServer.GetUserName(name);
}

PlatformLib::Event<void(int)>& cAccountOnlineServices::GetGameServerStateEvent()
{
    return gQANGameServer.m_StateEvent;
}

bool cAccountOnlineServices::IsGameServerSigningIn() const
{
    return gQANGameServer.IsSigningIn();
}

bool cAccountOnlineServices::IsGameServerUserRestricted() const
{
    return gQANGameServer.IsRestrictedUser();
}

Qv::PureString cAccountOnlineServices::GetGameServerStatusMessageKey() const
{
    return gQANGameServer.GetStatusMessageKey();
}

bool cAccountOnlineServices::IsInternetAvailable()
{
    return cTOVInternetCheckProcess::Get()->IsOnline();
}

// Copies the record field by field, a flag counting as set for any non-zero value. With first = 5
// and second = 1 the user id becomes 0x100000005; going through u32 first keeps a negative low
// half from spreading its sign over the high half.
void cAccountOnlineServices::StartConnectToGameServer(const sQGSConnectConfig& config)
{
    cTOVConnectToQGSProcess::sConfig connect;
    connect.NoWaitMsgBox = config.flag0 != 0;
    connect.NoErrorMsgBox = config.flag1 != 0;
    connect.CancelableWait = config.flag2 != 0;
    connect.NoRetry = config.flag3 != 0;
    // The user id travels as its two 32-bit halves, low first.
    connect.UserID = (Qv::u64(Qv::u32(config.second)) << 32) | Qv::u64(Qv::u32(config.first));
    connect.Silent = config.flag4 != 0;
    connect.ErrorBreaksSilence = config.flag5 != 0;
    connect.ConnectionLevel = config.mode;
    connect.FinishedCallback = config.callback;
    connect.NoRevokedTermsPrompt = config.last;
    gQANGameServer.Connect(connect);
}

namespace {

cAccountOnlineServices& Services()
{
    // Made with new and never deleted, so the pointer given to SetOnlineServices does not dangle
    // at exit.
    static cAccountOnlineServices* services = new cAccountOnlineServices();
    return *services;
}

} // namespace

void AccountServices::Start()
{
    SetOnlineServices(&Services());
    // The signed-in user's own settings follow the facade's sign-ins.
    cUserProfileHandler::Get()->AttachToGameServer();
    cTOVInternetCheckProcess::Get();
}

void AccountServices::Stop()
{
    gQANGameServer.Destroy();
    SetOnlineServices(nullptr);
}
