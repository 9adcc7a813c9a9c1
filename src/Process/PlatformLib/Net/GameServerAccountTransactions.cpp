/*
 * Builds the requests and reads the replies of account operations on the profile service: extra
 * data, user name, unique IDs, user lookup, web tokens and deletion of private data. Where the
 * input may be impossible to send, OnWork refuses the transaction before it starts, and
 * CreateRequest relies on that check. CreateRequest then writes the common start through
 * BeginRequest, followed by the operation's own fields. ProcessResult checks that the reply holds
 * each field before reading it and reports a short reply as an invalid packet.
 */
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"

#include "Process/PlatformLib/Net/GameServerProfileRequest.h"

namespace PlatformLib {

namespace {

// The largest lengths that fit the one-byte and two-byte length fields in front of strings.
constexpr int kMaxString1L = 255;
constexpr int kMaxString2L = 65535;

// The longest start of a UTF-8 text that a one-byte length can carry and
// that ends between two characters, so that the name the server keeps and
// the one the connection records are the same, valid text.
Qv::PureString FitForShortLength(const Qv::PureString& text)
{
    Qv::s32 length = text.length() < kMaxString1L ? text.length() : kMaxString1L;
    // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte to be cut off is one, the
    // cut would split a character, so it moves back to that character's start. With 254 ASCII
    // letters and one two-byte character, the text has 256 bytes: byte 255 is a continuation, byte
    // 254 is not, and 254 bytes are kept.
    if (length < text.length())
        while (length > 0 && (static_cast<Qv::u8>(text.chars()[length]) & 0xC0) == 0x80)
            --length;
    return Qv::PureString(text.chars(), length);
}

// Begins a profile-service request: the header, u8 9 and the sub-command.
RCOReference<WriteBuffer> BeginRequest(GameServerTransaction& transaction, Qv::u8 subCommand, int sizeHint)
{
    RCOReference<WriteBuffer> buffer =
        transaction.CreateSpecSendBuffer(eGSTransactionCommand_Request, ProfileService, sizeHint);
    buffer->WriteUInt8(ProfileRequestTag);
    buffer->WriteUInt8(subCommand);
    return buffer;
}

// Whether a transaction that has not started must be refused: its request
// cannot carry what it was given. The caller then ends it.
bool RefusedBeforeStart(GameServerTransaction& transaction, bool cannotCarry)
{
    // Only the initial state is examined, so a transaction already under way is not ended here,
    // even if the condition becomes true later. A true result leaves the error set, and the OnWork
    // methods pass it on as their own return value.
    if (transaction.GetTransactionState() != eGSTransactionState_Initialize || !cannotCarry)
        return false;
    transaction.SetError(eGameServerErrorCode_InvalidParameter);
    return true;
}

// A string with a one-byte length that the bytes hold whole; false (nothing
// read) otherwise.
bool ReadWholeString1L(ReadBuffer& in, Qv::String& out)
{
    const int remaining = in.GetRemaining();
    // Looks at the length byte without consuming it, so a failed read leaves the position alone.
    // With 5 bytes remaining, a length of 4 fits and 5 does not. The cast keeps lengths above 127
    // from turning negative where char is signed.
    if (remaining < 1 || static_cast<Qv::u8>(in.GetData()[in.GetPosition()]) > remaining - 1)
        return false;
    out = in.ReadQvString1L();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

GameServerSetUserExtraData::GameServerSetUserExtraData(GameServerTransactionManager& manager,
                                                       const RCOReference<DataBuffer>& data)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("SetUserExtraDataTransaction"), 0, true, true),
      m_Data(data)
{
}

// Uses the manager that GetFacadeTransactionManager returns, as do the other constructors here
// that take no manager.
GameServerSetUserExtraData::GameServerSetUserExtraData(const RCOReference<DataBuffer>& data)
    : GameServerSetUserExtraData(GetFacadeTransactionManager(), data)
{
}

bool GameServerSetUserExtraData::OnWork(double dt)
{
    // The null test must stand before the length test. CreateRequest uses m_Data without a test of
    // its own, so this check is what protects it.
    if (RefusedBeforeStart(*this, !m_Data || m_Data->GetLength() > MaxLength))
        return true;
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> GameServerSetUserExtraData::CreateRequest()
{
    const int length = m_Data->GetLength();
    // The 4 extra bytes are the tag, the sub-command and the two-byte length.
    RCOReference<WriteBuffer> buffer = BeginRequest(*this, eProfileSubCommand_SetUserExtraData, length + 4);
    buffer->WriteUInt16(static_cast<Qv::u16>(length));
    buffer->Write(length, m_Data->GetData());
    return buffer;
}

// ---------------------------------------------------------------------------

GameServerGetUserExtraData::GameServerGetUserExtraData(GameServerTransactionManager& manager)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("GetUserExtraDataTransaction"), 0, true, true)
{
}

GameServerGetUserExtraData::GameServerGetUserExtraData() : GameServerGetUserExtraData(GetFacadeTransactionManager()) {}

RCOReference<WriteBuffer> GameServerGetUserExtraData::CreateRequest()
{
    return BeginRequest(*this, eProfileSubCommand_GetUserExtraData, 2);
}

void GameServerGetUserExtraData::ProcessResult(ReadBuffer& reply)
{
    // The reply is a two-byte length followed by that many bytes. Both parts are checked before
    // they are read, and on either error m_Data keeps its previous value.
    if (reply.GetRemaining() < 2) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    const int length = reply.ReadUInt16();
    if (reply.GetRemaining() < length) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    m_Data = DataBuffer::Copy(reply.GetData() + reply.GetPosition(), length);
    // The bytes were taken through a pointer, which does not move the reader, so the position has
    // to be advanced by hand.
    reply.SetPosition(reply.GetPosition() + length);
}

// ---------------------------------------------------------------------------

GameServerSetUserName::GameServerSetUserName(GameServerTransactionManager& manager, const Qv::PureString& name)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("GameServerSetUserNameTransaction"), 0, false,
                            true),
      m_Name(FitForShortLength(name))
{
}

GameServerSetUserName::GameServerSetUserName(const Qv::PureString& name)
    : GameServerSetUserName(GetFacadeTransactionManager(), name)
{
}

// No length check is needed before the start, since the constructor already cut m_Name to what a
// one-byte length can carry.
RCOReference<WriteBuffer> GameServerSetUserName::CreateRequest()
{
    RCOReference<WriteBuffer> buffer = BeginRequest(*this, eProfileSubCommand_SetUserName, m_Name.length() + 3);
    buffer->WriteQvString1L(m_Name);
    return buffer;
}

// The reply's content is not used. The connection is given m_Name, the possibly shortened text
// that was sent, and not the name the caller passed in. Without a connection there is nothing to
// update.
void GameServerSetUserName::ProcessResult(ReadBuffer&)
{
    if (GameServerConnection* connection = GetConnection())
        connection->SetUserName(m_Name);
}

// ---------------------------------------------------------------------------

GameServerSetUserUniqueID::GameServerSetUserUniqueID(GameServerTransactionManager& manager,
                                                     eGameServerAuthenticationType type,
                                                     const Qv::PureString& uniqueID, bool flag)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("SetUserUniqueIDTransaction"), 0, true, true),
      m_AuthType(type),
      m_UniqueID(uniqueID),
      m_Flag(flag)
{
}

GameServerSetUserUniqueID::GameServerSetUserUniqueID(eGameServerAuthenticationType type,
                                                     const Qv::PureString& uniqueID, bool flag)
    : GameServerSetUserUniqueID(GetFacadeTransactionManager(), type, uniqueID, flag)
{
}

bool GameServerSetUserUniqueID::OnWork(double dt)
{
    // Unlike the user name, an ID that is too long is refused and not shortened, because a cut ID
    // would be a different one.
    if (RefusedBeforeStart(*this, m_UniqueID.length() > kMaxString2L))
        return true;
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> GameServerSetUserUniqueID::CreateRequest()
{
    RCOReference<WriteBuffer> buffer =
        BeginRequest(*this, eProfileSubCommand_SetUserUniqueID, m_UniqueID.length() + 6);
    buffer->WriteUInt8(m_AuthType);
    buffer->WriteQvString2L(m_UniqueID);
    buffer->WriteUInt8(m_Flag ? 1 : 0);
    return buffer;
}

// ---------------------------------------------------------------------------

int ReadUniqueIDList(ReadBuffer& in, Qv::DynamicArray<UserUniqueID>& list)
{
    // Appends to the list without clearing it. Records read before an error stay in it, so the
    // return value tells whether the list is complete. A count of 0 is a valid, empty answer.
    if (in.GetRemaining() < 1)
        return eGameServerErrorCode_InvalidPacket;
    const int count = in.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        // Two bytes are the smallest possible record: the type and the length byte of an empty ID.
        if (in.GetRemaining() < 2)
            return eGameServerErrorCode_InvalidPacket;
        const int position = in.GetPosition();
        const int type = in.ReadUInt8();
        Qv::String id;
        if (!ReadWholeString1L(in, id)) {
            // Steps back over the type byte, so that after an error the reader stands at the start
            // of the record that could not be read.
            in.SetPosition(position);
            return eGameServerErrorCode_InvalidPacket;
        }
        // The record is added only after both of its fields were read, so the list does not gain a
        // half-filled entry.
        UserUniqueID& record = list.add();
        record.m_AuthType = type;
        record.m_UniqueID = id;
    }
    return eGameServerErrorCode_OK;
}

GameServerGetUserUniqueIDList::GameServerGetUserUniqueIDList(GameServerTransactionManager& manager)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("GetUserUniqueIDListTransaction"), 0, true, true)
{
}

GameServerGetUserUniqueIDList::GameServerGetUserUniqueIDList()
    : GameServerGetUserUniqueIDList(GetFacadeTransactionManager())
{
}

RCOReference<WriteBuffer> GameServerGetUserUniqueIDList::CreateRequest()
{
    return BeginRequest(*this, eProfileSubCommand_GetUserUniqueIDList, 2);
}

void GameServerGetUserUniqueIDList::ProcessResult(ReadBuffer& reply)
{
    // On an error m_List may already hold the leading records of the reply; the transaction's
    // error shows that they are not the whole answer.
    const int result = ReadUniqueIDList(reply, m_List);
    if (result != eGameServerErrorCode_OK)
        SetError(result);
}

// ---------------------------------------------------------------------------

GameServerGetUserInfoByUniqueID::GameServerGetUserInfoByUniqueID(GameServerTransactionManager& manager,
                                                                 eGameServerAuthenticationType type,
                                                                 const Qv::PureString& id, eUniqueIDListFormat format)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("GetUserInfoByUniqueIDTransaction"), 0, true,
                            true),
      m_AuthType(type),
      m_IDText(format == eUniqueIDListFormat_Common ? MakeCommonAuthenticationInfo(id) : Qv::String(id)),
      m_UserID(0)
{
}

GameServerGetUserInfoByUniqueID::GameServerGetUserInfoByUniqueID(eGameServerAuthenticationType type,
                                                                 const Qv::PureString& id, eUniqueIDListFormat format)
    : GameServerGetUserInfoByUniqueID(GetFacadeTransactionManager(), type, id, format)
{
}

bool GameServerGetUserInfoByUniqueID::OnWork(double dt)
{
    // Measures m_IDText, the text as it will be sent. For the common format that is the result of
    // MakeCommonAuthenticationInfo and not the ID the caller gave.
    if (RefusedBeforeStart(*this, m_IDText.length() > kMaxString2L))
        return true;
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> GameServerGetUserInfoByUniqueID::CreateRequest()
{
    RCOReference<WriteBuffer> buffer =
        BeginRequest(*this, eProfileSubCommand_GetUserInfoByUniqueID, m_IDText.length() + 6);
    buffer->WriteUInt8(m_AuthType);
    buffer->WriteQvString2L(m_IDText);
    return buffer;
}

void GameServerGetUserInfoByUniqueID::ProcessResult(ReadBuffer& reply)
{
    // Nine bytes are the minimum: eight for the user ID and one for the length of a name that may
    // be empty.
    if (reply.GetRemaining() < 9) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    const Qv::u64 userID = reply.ReadUInt64();
    Qv::String name;
    if (!ReadWholeString1L(reply, name)) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    // Stored only once the name was read as well, so a broken reply cannot leave an ID without its
    // name. The ID stays 0 as set by the constructor.
    m_UserID = userID;
    m_UserName = name;
}

// ---------------------------------------------------------------------------

GameServerUserTextTransaction::GameServerUserTextTransaction(GameServerTransactionManager& manager,
                                                             const Qv::PureString& name, Qv::u8 subCommand,
                                                             eGameServerAuthenticationType type,
                                                             const Qv::PureString& userText)
    : GameServerTransaction(manager, ProfileService, name, 0, false, true),
      m_SubCommand(subCommand),
      m_AuthType(type),
      m_UserText(userText)
{
}

// The shared gate of the two transactions below, which send a user text. They start only on a
// connection that reports it may carry credentials, and only if the text fits a one-byte length. A
// missing connection is refused the same way.
bool GameServerUserTextTransaction::OnWork(double dt)
{
    const GameServerConnection* connection = GetConnection();
    const bool unsafeLink = !connection || !connection->MayCarryCredentials();
    // The link is asked about again on each call, but the answer counts only before the start;
    // later changes do not end the transaction here.
    if (RefusedBeforeStart(*this, unsafeLink || m_UserText.length() > kMaxString1L))
        return true;
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> GameServerUserTextTransaction::CreateRequest()
{
    // The sub-command is the one the derived class handed to the constructor; the layout of the
    // request is the same for both.
    RCOReference<WriteBuffer> buffer = BeginRequest(*this, m_SubCommand, m_UserText.length() + 5);
    buffer->WriteUInt8(m_AuthType);
    buffer->WriteQvString1L(m_UserText);
    return buffer;
}

GameServerGetWebAuthenticationToken::GameServerGetWebAuthenticationToken(GameServerTransactionManager& manager,
                                                                         eGameServerAuthenticationType type,
                                                                         const Qv::PureString& userText)
    : GameServerUserTextTransaction(manager, Qv::PureString("GetWebAuthenticationToken"),
                                    eProfileSubCommand_GetWebAuthenticationToken, type, userText)
{
}

GameServerGetWebAuthenticationToken::GameServerGetWebAuthenticationToken(eGameServerAuthenticationType type,
                                                                         const Qv::PureString& userText)
    : GameServerGetWebAuthenticationToken(GetFacadeTransactionManager(), type, userText)
{
}

void GameServerGetWebAuthenticationToken::ProcessResult(ReadBuffer& reply)
{
    const int remaining = reply.GetRemaining();
    if (remaining < 2) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    // Peeks at the length, high byte first, without moving the reader: the bytes 0x01 0x02 mean
    // 258. The casts prevent sign extension from spoiling the combined value.
    const int length = (static_cast<Qv::u8>(reply.GetData()[reply.GetPosition()]) << 8) |
                       static_cast<Qv::u8>(reply.GetData()[reply.GetPosition() + 1]);
    // The two length bytes are part of remaining, so with 10 bytes left a length of 8 passes and 9
    // fails. On failure nothing has been consumed and m_Token is unchanged.
    if (length > remaining - 2) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    // Reads the length again together with the text, which is why the check above only peeked.
    m_Token = reply.ReadQvString2L();
}

// Supplies just the name and the sub-command; the credential gate and the request come from the
// base class.
GameServerDeletePrivateDataTransaction::GameServerDeletePrivateDataTransaction(GameServerTransactionManager& manager,
                                                                               eGameServerAuthenticationType type,
                                                                               const Qv::PureString& userText)
    : GameServerUserTextTransaction(manager, Qv::PureString("GameServerDeletePrivateData"),
                                    eProfileSubCommand_DeletePrivateData, type, userText)
{
}

GameServerDeletePrivateDataTransaction::GameServerDeletePrivateDataTransaction(eGameServerAuthenticationType type,
                                                                               const Qv::PureString& userText)
    : GameServerDeletePrivateDataTransaction(GetFacadeTransactionManager(), type, userText)
{
}

} // namespace PlatformLib
