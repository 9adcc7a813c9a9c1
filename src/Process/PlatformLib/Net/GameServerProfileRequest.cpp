/*
 * Builds and reads the messages of the profile service. A profile request collects items, OnWork
 * checks that they fit before the base transaction goes on, CreateRequest writes them in list
 * order, and ProcessResult fills the same items from the reply by position. The storage
 * transactions share one request writer: an update encrypts its data as the upload while it is
 * being constructed, and a read decrypts the slot out of its reply. The classes without a manager
 * parameter pass on the facade's transaction manager. Bad sizes and bad replies are recorded
 * through SetError.
 */
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"

#include <cstdio>
#include <cstring>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/ProtectedBuffer.h"

namespace PlatformLib {

namespace {

// The whole request must fit one packet of the connection.
constexpr int kMaxRequestBytes = 65000;

struct DecimalText {
    // The longest signed 64-bit text, -9223372036854775808, has 20 characters, so 21 bytes with
    // the zero byte fit.
    char chars[24];
    int length;
};

DecimalText Decimal(long long value)
{
    DecimalText t;
    t.length = std::snprintf(t.chars, sizeof t.chars, "%lld", value);
    return t;
}

void WriteDecimal(WriteBuffer& out, long long value)
{
    const DecimalText t = Decimal(value);
    out.WriteQvString(Qv::PureString(t.chars, t.length));
}

// A zero-terminated decimal text; false when the zero byte is missing or
// the text is no integer.
bool ReadDecimal(ReadBuffer& in, long long& value)
{
    // The zero byte is looked for within the remaining bytes before the text is read, so a reply
    // cut off inside a number is refused here instead of being read as a text without an end.
    const int remaining = in.GetRemaining();
    if (remaining < 1 || !std::memchr(in.GetData() + in.GetPosition(), 0, static_cast<size_t>(remaining)))
        return false;
    const Qv::PureString text = in.ReadQvPureString();
    if (!text.isS64())
        return false;
    // The output is set only on success; on failure the caller's variable keeps its value.
    value = text.asS64();
    return true;
}

} // namespace

GameServerTransactionManager& GetFacadeTransactionManager()
{
    return *GameServer::Get()->GetTransactionManager();
}

// ---------------------------------------------------------------------------
// Items

ProfileRequestItemBase::ProfileRequestItemBase(const Qv::PureString& key, eUserProfileOperation operation,
                                               eUserProfileOverflowHandling handling, bool flag)
    : m_Key(key), m_Operation(operation), m_OverflowHandling(handling), m_OverflowResult(0), m_Flag(flag)
{
}

ProfileRequestItemBase::~ProfileRequestItemBase() = default;

ProfileRequestItem<long long>::ProfileRequestItem(const Qv::PureString& key, eUserProfileOperation operation,
                                                  long long value, long long lowerBound, long long upperBound,
                                                  eUserProfileOverflowHandling handling, bool flag)
    : ProfileRequestItemBase(key, operation, handling, flag),
      m_Value(value),
      m_LowerBound(lowerBound),
      m_UpperBound(upperBound),
      m_OldValue(0),
      m_NewValue(0)
{
}

// The 5 covers the flag, the operation, the key's zero byte, the type and the overflow handling;
// each text adds its own zero byte. Key "gold" with value 10 and bounds 0 and 100 gives 4 + 5 + 3
// + 2 + 4 = 18. Without overflow handling the result is still 18 while Write puts out 14 bytes, so
// take it as an upper limit.
int ProfileRequestItem<long long>::GetDataSize() const
{
    // The bounds count whether they are sent or not.
    return m_Key.length() + 5 + Decimal(m_Value).length + 1 + Decimal(m_LowerBound).length + 1 +
           Decimal(m_UpperBound).length + 1;
}

void ProfileRequestItem<long long>::Write(WriteBuffer& out) const
{
    out.WriteUInt8(m_Flag ? 1 : 0);
    out.WriteUInt8(m_Operation);
    out.WriteQvString(m_Key);
    out.WriteUInt8(static_cast<Qv::u8>(GetType()));
    WriteDecimal(out, m_Value);
    if (m_OverflowHandling != eUserProfileOverflowHandling_None) {
        WriteDecimal(out, m_LowerBound);
        WriteDecimal(out, m_UpperBound);
    } else {
        // A lone zero byte is an empty text. Both bounds keep their place this way, and the
        // overflow handling is still the field after them.
        out.WriteUInt8(0);
        out.WriteUInt8(0);
    }
    out.WriteUInt8(m_OverflowHandling);
}

bool ProfileRequestItem<long long>::Read(ReadBuffer& in)
{
    // Both values go to locals first and the last byte is checked before anything is stored, so a
    // failed read leaves the item as it was, never with a new old value beside a stale new one.
    long long oldValue = 0;
    long long newValue = 0;
    if (!ReadDecimal(in, oldValue) || !ReadDecimal(in, newValue) || in.GetRemaining() < 1)
        return false;
    m_OldValue = oldValue;
    m_NewValue = newValue;
    m_OverflowResult = in.ReadUInt8();
    return true;
}

int ReadProfileReply(ReadBuffer& in, const Qv::DynamicArray<ProfileRequestItemBase*>& items)
{
    if (in.GetRemaining() < 1)
        return eGameServerErrorCode_InvalidPacket;
    const int count = in.ReadUInt8();
    // Replies carry no keys, so the n-th answer belongs to the n-th item. A count of 3 for 2 items
    // reads two and leaves the rest unread; a count of 1 for 2 items leaves the second at its
    // former values. Both return OK, so success does not prove that every item was answered.
    for (int i = 0; i < count && i < items.getCount(); ++i)
        if (!items[i]->Read(in))
            return eGameServerErrorCode_InvalidPacket;
    return eGameServerErrorCode_OK;
}

// ---------------------------------------------------------------------------
// The profile request

ProfileRequestTransaction::ProfileRequestTransaction(GameServerTransactionManager& manager, Qv::u64 userID,
                                                     const Qv::PureString& name)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("ProfileRequestTransaction"), userID, true, true),
      m_RequestName(name)
{
}

ProfileRequestTransaction::~ProfileRequestTransaction()
{
    // The transaction owns its items. Pointers from CreateIntOperation, GetProperty and GetItem
    // are invalid once it is gone, so results must be copied out before that.
    for (ProfileRequestItemBase* item : m_Items)
        delete item;
}

ProfileRequestItemInt* ProfileRequestTransaction::CreateIntOperation(const Qv::PureString& key,
                                                                     eUserProfileOperation operation, long long value,
                                                                     long long lowerBound, long long upperBound,
                                                                     eUserProfileOverflowHandling handling, bool flag)
{
    ProfileRequestItemInt* item = new ProfileRequestItemInt(key, operation, value, lowerBound, upperBound, handling, flag);
    // Keys are not checked for duplicates: each call adds another item to the request, and
    // GetProperty finds only the first with the same key and flag.
    m_Items.add(item);
    return item;
}

ProfileRequestItemBase* ProfileRequestTransaction::GetProperty(const Qv::PureString& key, bool flag) const
{
    for (ProfileRequestItemBase* item : m_Items)
        if (item->GetFlag() == flag && item->GetKey() == key)
            return item;
    return nullptr;
}

ProfileRequestItemBase* ProfileRequestTransaction::SafeGetProperty(const Qv::PureString& key, bool flag) const
{
    // The same lookup with the same null on a miss, so the caller must test the result here too.
    return GetProperty(key, flag);
}

int ProfileRequestTransaction::RequestSize() const
{
    int size = m_RequestName.length() + 5;
    for (const ProfileRequestItemBase* item : m_Items)
        size += item->GetDataSize();
    return size;
}

bool ProfileRequestTransaction::OnWork(double dt)
{
    // The check runs only in the Initialize state, while nothing has been sent. With 256 items the
    // count byte would be written as 0 although 256 items followed it.
    if (GetTransactionState() == eGSTransactionState_Initialize &&
        (m_Items.getCount() > MaxItems || m_RequestName.length() > 255 || 1 + HeaderSize + RequestSize() > kMaxRequestBytes)) {
        // The count byte (or the name's length byte) would disagree with
        // what follows, or the message would not fit a packet.
        SetError(eGameServerErrorCode_InvalidParameter);
        return true;
    }
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> ProfileRequestTransaction::CreateRequest()
{
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(eGSTransactionCommand_Request, ProfileService, RequestSize());
    buffer->WriteUInt8(ProfileRequestTag);
    buffer->WriteUInt8(eProfileSubCommand_ProfileRequest);
    buffer->WriteQvString1L(m_RequestName);
    buffer->WriteUInt8(static_cast<Qv::u8>(m_Items.getCount()));
    // The items stay in the list after writing, since ProcessResult matches the reply to them by
    // position. Adding items between the request and the reply would break the match between the
    // count sent and the list.
    for (const ProfileRequestItemBase* item : m_Items)
        item->Write(*buffer);
    return buffer;
}

void ProfileRequestTransaction::ProcessResult(ReadBuffer& reply)
{
    const int result = ReadProfileReply(reply, m_Items);
    if (result != eGameServerErrorCode_OK)
        SetError(result);
}

// Without a user id, 0 is passed on to the base transaction.
GameServerProfileRequest::GameServerProfileRequest(const Qv::PureString& name)
    : ProfileRequestTransaction(GetFacadeTransactionManager(), 0, name)
{
}

GameServerProfileRequest::GameServerProfileRequest(Qv::u64 userID, const Qv::PureString& name)
    : ProfileRequestTransaction(GetFacadeTransactionManager(), userID, name)
{
}

// ---------------------------------------------------------------------------
// User storage

namespace {

Qv::u64 ConnectionUserID(const GameServerTransactionManager& manager)
{
    const GameServerConnection* connection = manager.GetConnection();
    // A manager without a connection gives 0, so the request is then built for user id 0.
    return connection ? connection->GetUserID() : 0;
}

// u8 9, the sub-command, u64 user id, u8 slot (its low 8 bits).
RCOReference<WriteBuffer> WriteStorageRequest(GameServerTransaction& transaction, Qv::u8 subCommand, Qv::u64 userID,
                                              int slot)
{
    // The 11 bytes are tag 1, sub-command 1, user id 8 and slot 1. A field added below must be
    // added to this size.
    RCOReference<WriteBuffer> buffer =
        transaction.CreateSpecSendBuffer(eGSTransactionCommand_Request, ProfileService, 11);
    buffer->WriteUInt8(ProfileRequestTag);
    buffer->WriteUInt8(subCommand);
    buffer->WriteUInt64(userID);
    // Slot 259 travels as 3, the same as slot 3, while GetSlot still answers 259.
    buffer->WriteUInt8(static_cast<Qv::u8>(slot & 0xFF));
    return buffer;
}

} // namespace

// The connection's user id is read once, at construction; a later change on the connection does
// not reach this transaction.
GameServerUpdateUserStorageTransaction::GameServerUpdateUserStorageTransaction(GameServerTransactionManager& manager,
                                                                               int slot,
                                                                               const RCOReference<DataBuffer>& data)
    : GameServerUpdateUserStorageTransaction(manager, ConnectionUserID(manager), slot, data)
{
}

// The base gets 0 as its user id; the id given here travels in the request body instead.
GameServerUpdateUserStorageTransaction::GameServerUpdateUserStorageTransaction(GameServerTransactionManager& manager,
                                                                               Qv::u64 userID, int slot,
                                                                               const RCOReference<DataBuffer>& data)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("UpdateUserStorage"), 0, true, true),
      m_UserID(userID),
      m_Slot(slot)
{
    UploadEncryptedData(data);
}

void GameServerUpdateUserStorageTransaction::UploadEncryptedData(const RCOReference<DataBuffer>& data)
{
    if (!data)
        return;
    // This runs from the constructor, so the storage key is the one set at that moment. With null
    // data the early return skips only the upload: CreateRequest writes the same request either
    // way.
    SetUploadData(DataBuffer::Encrypt(data, GetUserStorageKey()));
}

RCOReference<WriteBuffer> GameServerUpdateUserStorageTransaction::CreateRequest()
{
    return WriteStorageRequest(*this, eProfileSubCommand_UpdateUserStorage, m_UserID, m_Slot);
}

GameServerUpdateUserStorage::GameServerUpdateUserStorage(int slot, const RCOReference<DataBuffer>& data)
    : GameServerUpdateUserStorageTransaction(GetFacadeTransactionManager(), slot, data)
{
}

GameServerUpdateUserStorage::GameServerUpdateUserStorage(Qv::u64 userID, int slot, const RCOReference<DataBuffer>& data)
    : GameServerUpdateUserStorageTransaction(GetFacadeTransactionManager(), userID, slot, data)
{
}

GameServerReadUserStorageTransaction::GameServerReadUserStorageTransaction(GameServerTransactionManager& manager,
                                                                           Qv::u64 userID, int slot)
    : GameServerTransaction(manager, ProfileService, Qv::PureString("ReadUserStorage"), 0, true, true),
      m_UserID(userID),
      m_Slot(slot)
{
}

RCOReference<WriteBuffer> GameServerReadUserStorageTransaction::CreateRequest()
{
    return WriteStorageRequest(*this, eProfileSubCommand_ReadUserStorage, m_UserID, m_Slot);
}

void GameServerReadUserStorageTransaction::ProcessResult(ReadBuffer& reply)
{
    // The time needs 8 bytes, so a shorter reply is refused before anything is read.
    if (reply.GetRemaining() < 8) {
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    m_Time.FromQvTime(Qv::BigTime(static_cast<Qv::s64>(reply.ReadUInt64())));
    const int remaining = reply.GetRemaining();
    // A reply of exactly 8 bytes is an empty slot: the time is set, the data stays null and no
    // error is raised. Callers tell it from a failed read by the error, not by the null data.
    if (remaining == 0)
        return;
    // Everything after the time is taken as the encrypted slot: a 40-byte reply leaves 32 bytes
    // here. If decryption gives nothing, the time read above stays set beside the error.
    m_Data = reply.ReadEncrypted(remaining, GetUserStorageKey());
    if (!m_Data)
        SetError(eGameServerErrorCode_HashMismatch);
}

GameServerReadUserStorage::GameServerReadUserStorage(Qv::u64 userID, int slot)
    : GameServerReadUserStorageTransaction(GetFacadeTransactionManager(), userID, slot)
{
}

} // namespace PlatformLib
