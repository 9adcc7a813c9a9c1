/*
 * Turns user-channel requests into bytes and replies back into structs, keeping no state between
 * calls. Each writer emits its command byte and then its fields in a fixed order; nothing in the
 * bytes names a field, so order and widths must match what the server expects. Each reader takes
 * the result byte through ReadResult first; after an error code the register reader stops, while
 * the other two read on.
 */
#include "Process/PlatformLib/Net/GameServerUserMessages.h"

#include "Process/PlatformLib/System.h"

namespace PlatformLib {

GameServerDeviceInfo GameServerDeviceInfo::FromSystem()
{
    GameServerDeviceInfo info;
    System* system = System::Get();
    info.m_Platform = GetGSPlatform();
    info.m_DeviceID = system->GetDeviceID();
    info.m_Language = system->GetLanguage();
    return info;
}

void WriteSetTitleRequest(WriteBuffer& out, const Qv::PureString& titleID, const GameServerDeviceInfo& device)
{
    out.WriteUInt8(eUserChannelCommand_SetTitle);
    // A title id longer than 64 bytes is cut by passing through the inline string. The temporary
    // lives until the end of the statement, so its view stays valid for the write.
    out.WriteQvString1L(TitleIDString(titleID).view());
    out.WriteUInt8(device.m_Platform);
    out.WriteUInt64(device.m_DeviceID);
    out.WriteQvString1L(device.m_Language);
}

void WriteRegisterRequest(WriteBuffer& out, const GameServerRegisterRequest& request, const GameServerDeviceInfo& device)
{
    out.WriteUInt8(eUserChannelCommand_Register);
    out.WriteUInt8(UserMessageVersion);
    // The request holds the user name and the auth id uncut, so both are cut here; the title id
    // got its limit from its type.
    out.WriteQvString1L(UserNameString(request.m_UserName).view());
    out.WriteQvString1L(request.m_TitleID.view());
    out.WriteUInt8(request.m_AuthType);
    out.WriteQvString1L(AuthIDString(request.m_AuthID).view());
    out.WriteQvString1L(request.m_AuthPassword);
    out.WriteQvString2L(request.m_AuthInfo);
    out.WriteUInt8(device.m_Platform);
    out.WriteUInt8(request.m_ClientFlag ? 1 : 0);
}

void WriteSigninRequest(WriteBuffer& out, const GameServerSigninRequest& request, const GameServerDeviceInfo& device)
{
    out.WriteUInt8(eUserChannelCommand_Signin);
    out.WriteUInt8(UserMessageVersion);
    // Only the low 16 bits are sent, so the default -1 goes out as 65535.
    out.WriteUInt16(static_cast<Qv::u16>(request.m_MetricVersion & 0xffff));
    out.WriteQvString1L(request.m_TitleID.view());
    out.WriteQvString1L(request.m_TitleVersion);
    out.WriteUInt64(request.m_UserID);
    out.WriteQvString1L(request.m_UserKey);
    out.WriteQvString1L(request.m_UserName.view());
    out.WriteQvString1L(request.m_AuthID.view());
    out.WriteUInt64(device.m_DeviceID);
    out.WriteUInt8(device.m_Platform);
    out.WriteQvString1L(device.m_Language);
    out.WriteUInt8(request.m_SigninAuthType);
    out.WriteUInt8(request.m_ClientFlag ? 1 : 0);
    out.WriteUInt8(request.m_OneShotFlag ? 1 : 0);
}

namespace {

// The result byte; InvalidPacket when the reply holds none.
eGameServerErrorCode ReadResult(ReadBuffer& in)
{
    if (in.GetRemaining() < 1)
        return eGameServerErrorCode_InvalidPacket;
    return static_cast<eGameServerErrorCode>(in.ReadUInt8());
}

} // namespace

GameServerSetTitleReply ReadSetTitleReply(ReadBuffer& in)
{
    GameServerSetTitleReply reply;
    reply.m_Result = ReadResult(in);
    // An error code still comes with the rest of the reply.
    reply.m_Location.Read(in);
    if (in.GetRemaining() >= 4)
        reply.m_Value = in.ReadUInt32();
    if (in.GetRemaining() >= 2)
        reply.m_Text.set(in.ReadQvString1L());
    return reply;
}

GameServerRegisterReply ReadRegisterReply(ReadBuffer& in)
{
    GameServerRegisterReply reply;
    reply.m_Result = ReadResult(in);
    // An account that is already registered also comes with its id and key, so that code reads on
    // like OK. Other codes return with id 0 and an empty key.
    if (reply.m_Result != eGameServerErrorCode_OK && reply.m_Result != eGameServerErrorCode_UM_AlreadyRegistered)
        return reply;
    if (in.GetRemaining() < 8) {
        reply.m_Result = eGameServerErrorCode_InvalidPacket;
        return reply;
    }
    reply.m_UserID = in.ReadUInt64();
    // The key needs at least its length byte. Without it the id is cleared again, so a failed
    // reply does not hand out half an account.
    if (in.GetRemaining() < 1) {
        reply.m_UserID = 0;
        reply.m_Result = eGameServerErrorCode_InvalidPacket;
        return reply;
    }
    reply.m_UserKey = in.ReadQvString1L();
    return reply;
}

GameServerSigninReply ReadSigninReply(ReadBuffer& in)
{
    GameServerSigninReply reply;
    reply.m_Result = ReadResult(in);
    // Two bytes are enough for an empty name and the byte after it. With one byte left, as in the
    // reply 0, 7, no name is taken and 7 becomes m_ResultByte.
    if (in.GetRemaining() >= 2) {
        reply.m_UserName.set(in.ReadQvString1L());
        reply.m_HasUserName = true;
    }
    if (in.GetRemaining() >= 1)
        reply.m_ResultByte = in.ReadUInt8();
    return reply;
}

} // namespace PlatformLib
