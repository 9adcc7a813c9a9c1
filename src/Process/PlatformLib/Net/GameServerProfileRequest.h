#pragma once
// The profile service 'P' of the game server for the player's server-side
// profile: a batch of operations on named 64-bit integer keys (read, set,
// add within bounds), each answered with the old and the new value; and the
// numbered storage slots of a user, uploaded encrypted and read back with
// their time stamp. Signed in only; only successful replies are read. Main
// thread only.
//
// Bodies after the service letter (big-endian):
//   profile request  u8 9, u8 0, request name (1-byte length), u8 count, then
//                    per item: u8 flag, u8 operation, key (zero-terminated),
//                    u8 type (0), value, lower bound and upper bound as
//                    zero-terminated decimal texts (both bounds empty when
//                    the overflow handling is 0), u8 overflow handling
//     reply          u8 count, per item: old value, new value (zero-terminated
//                    decimal texts), u8 overflow result
//   storage update   u8 9, u8 1, u64 user id, u8 slot; the encrypted slot
//                    goes first as the transaction's upload
//   storage read     u8 9, u8 2, u64 user id, u8 slot
//     reply          u64 storage time (engine big time), then the encrypted
//                    slot (absent for an empty slot)
//
// The slot travels as its low 8 bits. The slot's bytes are encrypted with
// the user-storage key (a setting) in the protected-buffer layout; the
// server keeps them as they come.
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The byte every profile-service body starts with, and its sub-commands.
constexpr Qv::u8 ProfileRequestTag = 9;
constexpr char ProfileService = 'P';

enum eProfileSubCommand : Qv::u8 {
    eProfileSubCommand_ProfileRequest = 0,
    eProfileSubCommand_UpdateUserStorage = 1,
    eProfileSubCommand_ReadUserStorage = 2,
    eProfileSubCommand_SetUserExtraData = 3,
    eProfileSubCommand_GetUserExtraData = 4,
    eProfileSubCommand_SetUserName = 5,
    eProfileSubCommand_SetUserUniqueID = 6,
    eProfileSubCommand_GetUserInfoByUniqueID = 9,
    eProfileSubCommand_GetUserUniqueIDList = 12,
    eProfileSubCommand_GetWebAuthenticationToken = 21,
    eProfileSubCommand_DeletePrivateData = 22,
};

enum eUserProfileOperation : Qv::u8 {
    eUserProfileOperation_Read = 0,
    eUserProfileOperation_Set = 1,
    eUserProfileOperation_Add = 2,
};

// What the server does with a result outside the bounds; 0 sends no bounds.
// The values' meanings are the server's: the client passes them on.
enum eUserProfileOverflowHandling : Qv::u8 {
    eUserProfileOverflowHandling_None = 0,
    eUserProfileOverflowHandling_Clamp = 1,
    eUserProfileOverflowHandling_Refuse = 2,
};

// One operation on a named key of the profile.
class ProfileRequestItemBase {
public:
    ProfileRequestItemBase(const Qv::PureString& key, eUserProfileOperation operation,
                           eUserProfileOverflowHandling handling, bool flag);
    virtual ~ProfileRequestItemBase();

    virtual int GetType() const = 0;
    // The reply's values, of the item's value type.
    virtual const void* GetOldValuePointer() const = 0;
    virtual const void* GetNewValuePointer() const = 0;
    // The bytes Write writes.
    virtual int GetDataSize() const = 0;
    virtual void Write(WriteBuffer& out) const = 0;
    // Reads the item's part of a reply; false when the bytes do not hold it
    // (the reading ends there).
    virtual bool Read(ReadBuffer& in) = 0;

    const Qv::String& GetKey() const { return m_Key; }
    eUserProfileOperation GetOperation() const { return m_Operation; }
    eUserProfileOverflowHandling GetOverflowHandling() const { return m_OverflowHandling; }
    // Filled from the reply; 0 until then.
    Qv::u8 GetOverflowResult() const { return m_OverflowResult; }
    bool GetFlag() const { return m_Flag; }

protected:
    Qv::String m_Key;
    eUserProfileOperation m_Operation;
    eUserProfileOverflowHandling m_OverflowHandling;
    Qv::u8 m_OverflowResult;
    bool m_Flag;
};

template <class T>
class ProfileRequestItem;

// An item on a signed 64-bit key: the value, the bounds, and the reply's old
// and new values.
template <>
class ProfileRequestItem<long long> : public ProfileRequestItemBase {
public:
    ProfileRequestItem(const Qv::PureString& key, eUserProfileOperation operation, long long value,
                       long long lowerBound, long long upperBound, eUserProfileOverflowHandling handling, bool flag);

    const void* GetOldValuePointer() const override { return &m_OldValue; }
    const void* GetNewValuePointer() const override { return &m_NewValue; }
    int GetDataSize() const override;
    void Write(WriteBuffer& out) const override;
    bool Read(ReadBuffer& in) override;

    long long GetValue() const { return m_Value; }
    long long GetLowerBound() const { return m_LowerBound; }
    long long GetUpperBound() const { return m_UpperBound; }
    long long GetOldValue() const { return m_OldValue; }
    long long GetNewValue() const { return m_NewValue; }

protected:
    long long m_Value;
    long long m_LowerBound;
    long long m_UpperBound;
    long long m_OldValue;
    long long m_NewValue;
};

class ProfileRequestItemInt : public ProfileRequestItem<long long> {
public:
    using ProfileRequestItem<long long>::ProfileRequestItem;
    int GetType() const override { return 0; }
};

class ProfileRequestTransaction : public GameServerTransaction {
public:
    // The count of items travels in one byte.
    static constexpr int MaxItems = 255;

    // userID goes in the start message.
    ProfileRequestTransaction(GameServerTransactionManager& manager, Qv::u64 userID, const Qv::PureString& name);
    ~ProfileRequestTransaction() override;

    // Appends an integer item and answers it.
    ProfileRequestItemInt* CreateIntOperation(const Qv::PureString& key, eUserProfileOperation operation,
                                              long long value, long long lowerBound, long long upperBound,
                                              eUserProfileOverflowHandling handling, bool flag);
    // The first item with the key and the flag, or null.
    ProfileRequestItemBase* GetProperty(const Qv::PureString& key, bool flag) const;
    ProfileRequestItemBase* SafeGetProperty(const Qv::PureString& key, bool flag) const;

    int GetItemCount() const { return m_Items.getCount(); }
    ProfileRequestItemBase* GetItem(int index) const { return m_Items[index]; }
    const Qv::String& GetRequestName() const { return m_RequestName; }

    // More than 255 items, or more than one packet holds, ends the
    // transaction with InvalidParameter (10) before anything is sent.
    bool OnWork(double dt) override;
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& reply) override;

private:
    int RequestSize() const;

    Qv::String m_RequestName;
    Qv::DynamicArray<ProfileRequestItemBase*> m_Items;
};

// A profile request on the game-server facade's transaction manager.
class GameServerProfileRequest : public ProfileRequestTransaction {
public:
    explicit GameServerProfileRequest(const Qv::PureString& name);
    GameServerProfileRequest(Qv::u64 userID, const Qv::PureString& name);
};

// Reads the reply of a profile request into the items: only as many as
// exist are filled. 0, or 4 (InvalidPacket) for a reply without its count,
// or with a value text without its zero byte, a text that is no integer, or
// an item cut short (the items read before keep their values).
int ReadProfileReply(ReadBuffer& in, const Qv::DynamicArray<ProfileRequestItemBase*>& items);

class GameServerUpdateUserStorageTransaction : public GameServerTransaction {
public:
    // The user id of the manager's connection.
    GameServerUpdateUserStorageTransaction(GameServerTransactionManager& manager, int slot,
                                           const RCOReference<DataBuffer>& data);
    GameServerUpdateUserStorageTransaction(GameServerTransactionManager& manager, Qv::u64 userID, int slot,
                                           const RCOReference<DataBuffer>& data);

    RCOReference<WriteBuffer> CreateRequest() override;

    Qv::u64 GetUserID() const { return m_UserID; }
    int GetSlot() const { return m_Slot; }

private:
    // Encrypts the data as the upload; no data gives no upload.
    void UploadEncryptedData(const RCOReference<DataBuffer>& data);

    Qv::u64 m_UserID;
    int m_Slot;
};

class GameServerUpdateUserStorage : public GameServerUpdateUserStorageTransaction {
public:
    GameServerUpdateUserStorage(int slot, const RCOReference<DataBuffer>& data);
    GameServerUpdateUserStorage(Qv::u64 userID, int slot, const RCOReference<DataBuffer>& data);
};

class GameServerReadUserStorageTransaction : public GameServerTransaction {
public:
    GameServerReadUserStorageTransaction(GameServerTransactionManager& manager, Qv::u64 userID, int slot);

    RCOReference<WriteBuffer> CreateRequest() override;
    // Fewer than 8 bytes give 4 (InvalidPacket); a slot that does not
    // decrypt gives 18 (HashMismatch).
    void ProcessResult(ReadBuffer& reply) override;

    Qv::u64 GetUserID() const { return m_UserID; }
    int GetSlot() const { return m_Slot; }
    const DateTime& GetTime() const { return m_Time; }
    // A new reference to the decrypted slot, or none.
    RCOReference<DataBuffer> GetData() const { return m_Data; }

private:
    Qv::u64 m_UserID;
    int m_Slot;
    DateTime m_Time;
    RCOReference<DataBuffer> m_Data;
};

class GameServerReadUserStorage : public GameServerReadUserStorageTransaction {
public:
    GameServerReadUserStorage(Qv::u64 userID, int slot);
};

// The facade's transaction manager (the facade is made on first use).
GameServerTransactionManager& GetFacadeTransactionManager();

} // namespace PlatformLib
