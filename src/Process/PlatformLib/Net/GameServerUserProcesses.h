#pragma once
// The three short exchanges of the user channel that turn an anonymous link
// into a signed-in one: announcing the title, registering an account and
// signing in. Each sends one request when it starts, then waits for the one
// reply while the connection's link checks pass; the connection reads the
// results after the process has finished. One runs at a time, so a reply on
// 'U' belongs to the process that is running.
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerUserMessages.h"
#include "Process/PlatformLib/Process.h"

namespace PlatformLib {

// Base of the three: a process that is also a 'U' channel.
class GameServerUserProcess : public Process, public GameServerChannel {
public:
    GameServerUserProcess(GameServerConnection& connection, const Qv::PureString& name);

    // Keeps waiting while the link checks pass; fails with NotConnected
    // otherwise.
    bool OnWork(double dt) override;

protected:
    // Credentials may go over this link (TLS, or allowed by the setting);
    // sets InvalidParameter and answers false otherwise.
    bool MayCarryCredentials();
    // Sends a written request.
    void SendRequest(const RCOReference<WriteBuffer>& buffer);
};

class GameServerSetTitleIDProcess : public GameServerUserProcess {
public:
    GameServerSetTitleIDProcess(GameServerConnection& connection, const Qv::PureString& titleID);

    bool OnStart(double dt) override;
    void OnDataReceived(ReadBuffer& in) override;

    Qv::PureString GetTitleID() const { return m_TitleID.view(); }
    const GeoLocation& GetLocation() const { return m_Reply.m_Location; }
    Qv::u32 GetValue() const { return m_Reply.m_Value; }
    Qv::PureString GetText() const { return m_Reply.m_Text.view(); }

private:
    TitleIDString m_TitleID;
    GameServerSetTitleReply m_Reply;
};

class GameServerRegisterProcess : public GameServerUserProcess {
public:
    GameServerRegisterProcess(GameServerConnection& connection, const Qv::PureString& titleID,
                              const Qv::PureString& userName, eGameServerAuthenticationType authType,
                              const Qv::PureString& authID, const Qv::PureString& authPassword,
                              const Qv::PureString& authInfo, bool clientFlag);

    bool OnStart(double dt) override;
    void OnDataReceived(ReadBuffer& in) override;

    Qv::u64 GetUserID() const { return m_UserID; }
    const Qv::String& GetUserKey() const { return m_UserKey; }

private:
    GameServerRegisterRequest m_Request;
    Qv::u64 m_UserID;
    Qv::String m_UserKey;
};

class GameServerSigninProcess : public GameServerUserProcess {
public:
    GameServerSigninProcess(GameServerConnection& connection, const Qv::PureString& titleID,
                            const Qv::PureString& titleVersion, Qv::u64 userID, const Qv::PureString& userKey,
                            const Qv::PureString& userName, const Qv::PureString& authID, Qv::s32 metricVersion,
                            eGameServerAuthenticationType signinAuthType, bool clientFlag, bool oneShotFlag);

    bool OnStart(double dt) override;
    void OnDataReceived(ReadBuffer& in) override;

    // The reply's name, or the one sent when the reply named none.
    Qv::PureString GetUserName() const { return m_Request.m_UserName.view(); }
    Qv::u8 GetResultByte() const { return m_ResultByte; }

private:
    GameServerSigninRequest m_Request;
    Qv::u8 m_ResultByte;
};

} // namespace PlatformLib
