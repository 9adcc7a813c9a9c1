/*
 * Runs the set-title, register and sign-in exchanges as processes that send one request and end
 * with its reply or with the loss of the connection. OnStart builds and sends the request, OnWork
 * watches the connection during the wait, and OnDataReceived parses the reply, stores the outcome
 * or an error, and stops the process. Register and sign-in ask MayCarryCredentials before they
 * build anything. Their constructors store the arguments in m_Request, because the sending happens
 * later, in OnStart.
 */
#include "Process/PlatformLib/Net/GameServerUserProcesses.h"

#include "Process/PlatformLib/Net/NetSettings.h"

namespace PlatformLib {

GameServerUserProcess::GameServerUserProcess(GameServerConnection& connection, const Qv::PureString& name)
    : Process(name, false), GameServerChannel(&connection, UserChannelID, name)
{
}

// False keeps the process waiting while the connection passes its check. True comes only with
// NotConnected set; a successful end is reached through OnDataReceived instead.
bool GameServerUserProcess::OnWork(double dt)
{
    GameServerConnection* connection = GetConnection();
    if (connection && connection->CheckConnection(dt))
        return false;
    SetError(eGameServerErrorCode_NotConnected);
    return true;
}

// Without a connection this returns false and sets no error, as OnWork reports NotConnected for
// that case. A connection that refuses credentials sets InvalidParameter and stops the process at
// once. After false the caller must not send.
bool GameServerUserProcess::MayCarryCredentials()
{
    GameServerConnection* connection = GetConnection();
    if (!connection)
        return false;
    if (!connection->MayCarryCredentials()) {
        SetError(eGameServerErrorCode_InvalidParameter);
        Stop();
        return false;
    }
    return true;
}

void GameServerUserProcess::SendRequest(const RCOReference<WriteBuffer>& buffer)
{
    Send(buffer);
}

// A reply that comes while the process is not waiting for one (it has ended
// or not started) is not its reply.
static bool IsAwaitingReply(const Process& process)
{
    return process.GetState() == eProcessState::Work;
}

// ---------------------------------------------------------------------------

GameServerSetTitleIDProcess::GameServerSetTitleIDProcess(GameServerConnection& connection,
                                                         const Qv::PureString& titleID)
    : GameServerUserProcess(connection, Qv::PureString("GameServerSetTitleID")), m_TitleID(titleID)
{
}

bool GameServerSetTitleIDProcess::OnStart(double)
{
    const GameServerDeviceInfo device = GameServerDeviceInfo::FromSystem();
    // Command, title id with its length byte, platform, device id, language with its length byte.
    // A title id of 10 bytes and a language of 2 give 1 + 1 + 10 + 1 + 8 + 1 + 2 = 24.
    RCOReference<WriteBuffer> buffer =
        CreateSendBuffer(1 + 1 + m_TitleID.length() + 1 + 8 + 1 + device.m_Language.length());
    WriteSetTitleRequest(*buffer, m_TitleID.view(), device);
    SendRequest(buffer);
    return true;
}

void GameServerSetTitleIDProcess::OnDataReceived(ReadBuffer& in)
{
    if (!IsAwaitingReply(*this))
        return;
    // The whole reply is kept even with an error code, since the location and the text are read in
    // that case too.
    m_Reply = ReadSetTitleReply(in);
    // The error is set before Stop, so it is already in place when the process ends.
    if (m_Reply.m_Result != eGameServerErrorCode_OK)
        SetError(m_Reply.m_Result);
    Stop();
}

// ---------------------------------------------------------------------------

GameServerRegisterProcess::GameServerRegisterProcess(GameServerConnection& connection, const Qv::PureString& titleID,
                                                     const Qv::PureString& userName,
                                                     eGameServerAuthenticationType authType,
                                                     const Qv::PureString& authID,
                                                     const Qv::PureString& authPassword,
                                                     const Qv::PureString& authInfo, bool clientFlag)
    : GameServerUserProcess(connection, Qv::PureString("GameServerRegister")), m_UserID(0)
{
    m_Request.m_UserName = userName;
    m_Request.m_TitleID = titleID;
    m_Request.m_AuthType = authType;
    m_Request.m_AuthID = authID;
    m_Request.m_AuthPassword = authPassword;
    m_Request.m_AuthInfo = authInfo;
    m_Request.m_ClientFlag = clientFlag;
}

bool GameServerRegisterProcess::OnStart(double)
{
    // Asked before the buffer exists, so a refusal leaves the password unwritten. The return value
    // is true as after a send, so it does not tell whether a request went out.
    if (!MayCarryCredentials())
        return true;
    const GameServerDeviceInfo device = GameServerDeviceInfo::FromSystem();
    // The terms follow the order of WriteRegisterRequest, and a field added there must be counted
    // here too. The first 2 is command and version, the 2 before the auth info is its longer
    // length prefix, and the last 2 is platform and flag. User name and auth id count with their
    // uncut lengths, so a long one makes the sum too large, not too small.
    const int size = 2 + 1 + m_Request.m_UserName.length() + 1 + m_Request.m_TitleID.length() + 1 + 1 +
                     m_Request.m_AuthID.length() + 1 + m_Request.m_AuthPassword.length() + 2 +
                     m_Request.m_AuthInfo.length() + 2;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    WriteRegisterRequest(*buffer, m_Request, device);
    SendRequest(buffer);
    return true;
}

void GameServerRegisterProcess::OnDataReceived(ReadBuffer& in)
{
    if (!IsAwaitingReply(*this))
        return;
    const GameServerRegisterReply reply = ReadRegisterReply(in);
    // UM_AlreadyRegistered counts as success: the id and key are stored and no error is set. After
    // other codes m_UserID keeps the 0 from the constructor.
    if (reply.m_Result == eGameServerErrorCode_OK || reply.m_Result == eGameServerErrorCode_UM_AlreadyRegistered) {
        m_UserID = reply.m_UserID;
        m_UserKey = reply.m_UserKey;
    } else {
        SetError(reply.m_Result);
    }
    Stop();
}

// ---------------------------------------------------------------------------

GameServerSigninProcess::GameServerSigninProcess(GameServerConnection& connection, const Qv::PureString& titleID,
                                                 const Qv::PureString& titleVersion, Qv::u64 userID,
                                                 const Qv::PureString& userKey, const Qv::PureString& userName,
                                                 const Qv::PureString& authID, Qv::s32 metricVersion,
                                                 eGameServerAuthenticationType signinAuthType, bool clientFlag,
                                                 bool oneShotFlag)
    : GameServerUserProcess(connection, Qv::PureString("GameServerSignin")), m_ResultByte(0)
{
    m_Request.m_MetricVersion = metricVersion;
    // The title id, user name and auth id are cut to their inline capacities as they are stored,
    // so OnStart sums the lengths after the cut.
    m_Request.m_TitleID = titleID;
    m_Request.m_TitleVersion = titleVersion;
    m_Request.m_UserID = userID;
    m_Request.m_UserKey = userKey;
    m_Request.m_UserName = userName;
    m_Request.m_AuthID = authID;
    m_Request.m_SigninAuthType = signinAuthType;
    m_Request.m_ClientFlag = clientFlag;
    m_Request.m_OneShotFlag = oneShotFlag;
}

bool GameServerSigninProcess::OnStart(double)
{
    if (!MayCarryCredentials())
        return true;
    const GameServerDeviceInfo device = GameServerDeviceInfo::FromSystem();
    // Must match WriteSigninRequest field by field; with all texts empty it gives 30. The second 2
    // is the metric version, and the closing 3 is the auth type and the two flags.
    const int size = 2 + 2 + 1 + m_Request.m_TitleID.length() + 1 + m_Request.m_TitleVersion.length() + 8 + 1 +
                     m_Request.m_UserKey.length() + 1 + m_Request.m_UserName.length() + 1 +
                     m_Request.m_AuthID.length() + 8 + 1 + 1 + device.m_Language.length() + 3;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    WriteSigninRequest(*buffer, m_Request, device);
    SendRequest(buffer);
    return true;
}

void GameServerSigninProcess::OnDataReceived(ReadBuffer& in)
{
    if (!IsAwaitingReply(*this))
        return;
    const GameServerSigninReply reply = ReadSigninReply(in);
    // A name in the reply replaces the one from the constructor, even when the result is an error.
    // Without one, the name that was sent stays.
    if (reply.m_HasUserName)
        m_Request.m_UserName = reply.m_UserName.view();
    m_ResultByte = reply.m_ResultByte;
    if (reply.m_Result != eGameServerErrorCode_OK)
        SetError(reply.m_Result);
    Stop();
}

} // namespace PlatformLib
