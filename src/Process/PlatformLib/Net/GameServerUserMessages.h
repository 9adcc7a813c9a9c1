#pragma once
// The messages of the user channel ('U'): the set-title, register and
// sign-in requests and the replies to them. A request is written after the
// channel id that the connection's send buffer already holds; a reply is
// read from the byte after the channel id.
//
// Replies come from the network: every field is read only when the bytes
// left hold it, and a value longer than the place it goes to is cut there.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

constexpr Qv::u8 UserChannelID = 'U';

// The command byte after 'U'.
enum eUserChannelCommand : Qv::u8 {
    eUserChannelCommand_Register = 0,
    eUserChannelCommand_Signin = 1,
    eUserChannelCommand_KeepAlive = 2,
    eUserChannelCommand_Disconnect = 3,
    eUserChannelCommand_SetTitle = 5,
    eUserChannelCommand_Signout = 6,
};

// The message version the register and sign-in requests carry.
constexpr Qv::u8 UserMessageVersion = 16;

// Inline capacities of the values the processes keep.
constexpr int MaxTitleIDBytes = 64;
constexpr int MaxSetTitleTextBytes = 128;
constexpr int MaxUserNameBytes = 256;
constexpr int MaxAuthIDBytes = 256;

using TitleIDString = Qv::EmbeddedString<MaxTitleIDBytes>;
using SetTitleTextString = Qv::EmbeddedString<MaxSetTitleTextBytes>;
using UserNameString = Qv::EmbeddedString<MaxUserNameBytes>;
using AuthIDString = Qv::EmbeddedString<MaxAuthIDBytes>;

// What the device tells the server about itself.
struct GameServerDeviceInfo {
    eGSPlatform m_Platform = eGSPlatform_iOS;
    Qv::u64 m_DeviceID = 0;
    Qv::String m_Language;

    // The platform setting, the system's device id and language.
    static GameServerDeviceInfo FromSystem();
};

struct GameServerSetTitleReply {
    eGameServerErrorCode m_Result = eGameServerErrorCode_OK;
    GeoLocation m_Location{"-", "-"};
    Qv::u32 m_Value = 0;
    SetTitleTextString m_Text;
};

struct GameServerRegisterRequest {
    Qv::String m_UserName;
    TitleIDString m_TitleID;
    eGameServerAuthenticationType m_AuthType = eGameServerAuthenticationType_Google;
    Qv::String m_AuthID;
    Qv::String m_AuthPassword;
    Qv::String m_AuthInfo;
    bool m_ClientFlag = false;
};

struct GameServerRegisterReply {
    // OK or UM_AlreadyRegistered with the id and key, InvalidPacket when
    // either is missing after them, else the server's code.
    eGameServerErrorCode m_Result = eGameServerErrorCode_OK;
    Qv::u64 m_UserID = 0;
    Qv::String m_UserKey;
};

struct GameServerSigninRequest {
    Qv::s32 m_MetricVersion = -1;
    TitleIDString m_TitleID;
    Qv::String m_TitleVersion;
    Qv::u64 m_UserID = 0;
    Qv::String m_UserKey;
    UserNameString m_UserName;
    AuthIDString m_AuthID;
    eGameServerAuthenticationType m_SigninAuthType = eGameServerAuthenticationType_Qan;
    bool m_ClientFlag = false;
    bool m_OneShotFlag = false;
};

struct GameServerSigninReply {
    eGameServerErrorCode m_Result = eGameServerErrorCode_OK;
    bool m_HasUserName = false; // the reply named the user
    UserNameString m_UserName;
    Qv::u8 m_ResultByte = 0;
};

// Requests, written at the buffer's write position.
void WriteSetTitleRequest(WriteBuffer& out, const Qv::PureString& titleID, const GameServerDeviceInfo& device);
void WriteRegisterRequest(WriteBuffer& out, const GameServerRegisterRequest& request, const GameServerDeviceInfo& device);
void WriteSigninRequest(WriteBuffer& out, const GameServerSigninRequest& request, const GameServerDeviceInfo& device);

// Replies, read from the position after the channel id. A reply without its
// result byte reads as InvalidPacket.
GameServerSetTitleReply ReadSetTitleReply(ReadBuffer& in);
GameServerRegisterReply ReadRegisterReply(ReadBuffer& in);
GameServerSigninReply ReadSigninReply(ReadBuffer& in);

} // namespace PlatformLib
