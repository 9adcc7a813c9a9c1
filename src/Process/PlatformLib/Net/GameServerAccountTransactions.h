#pragma once
// Small transactions of the profile service 'P' that manage the player's
// account: the extra data (a blob the scoreboard replies hand back with each
// row), the display name, the user's ids under other authentication types,
// the lookup of a user by such an id, a token for the web personal-data
// pages and the deletion of the user's private data. Each is made on a
// transaction manager (the facade's unless a caller gives its own), runs
// once and is read by its creator after the finish. Only successful replies
// are read. Main thread only.
//
// Bodies after the service letter (big-endian; u8 9 and the sub-command
// first):
//   3  set extra data      u16 length, the bytes          reply not read
//   4  get extra data      nothing                        u16 length, bytes
//   5  set user name       name (1-byte length)           reply not read
//   6  set unique id       u8 type, id (2-byte length),   reply not read
//                          u8 flag
//   9  user by unique id   u8 type, id (2-byte length)    u64 user id, name
//                                                         (1-byte length)
//   12 unique id list      nothing                        u8 N, N x (u8 type,
//                                                         id (1-byte length))
//   21 web token           u8 type, user text (1-byte)    token (2-byte
//                                                         length)
//   22 delete private data u8 type, user text (1-byte)    reply not read
//
// The token and deletion requests prove no identity beyond the user text,
// so they go only over links that encrypt and verify the server (TLS); on
// the other link types they end with InvalidParameter (10) before anything
// is sent. Tokens are secrets: nothing logs them.
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {

// How the user-by-unique-id lookup wraps its id: 0 as {"Common":"<id>"}
// (the id escaped as a JSON string), any other value unchanged.
enum eUniqueIDListFormat : Qv::u8 {
    eUniqueIDListFormat_Common = 0,
    eUniqueIDListFormat_Plain = 1,
};

struct UserUniqueID {
    int m_AuthType = 0;
    Qv::String m_UniqueID;
};

class GameServerSetUserExtraData : public GameServerTransaction {
public:
    // The length travels in 16 bits.
    static constexpr int MaxLength = 65535;

    GameServerSetUserExtraData(GameServerTransactionManager& manager, const RCOReference<DataBuffer>& data);
    explicit GameServerSetUserExtraData(const RCOReference<DataBuffer>& data);

    // No data, or more than 65535 bytes, ends the transaction with
    // InvalidParameter (10) before anything is sent.
    bool OnWork(double dt) override;
    RCOReference<WriteBuffer> CreateRequest() override;

private:
    RCOReference<DataBuffer> m_Data;
};

class GameServerGetUserExtraData : public GameServerTransaction {
public:
    explicit GameServerGetUserExtraData(GameServerTransactionManager& manager);
    GameServerGetUserExtraData();

    RCOReference<WriteBuffer> CreateRequest() override;
    // Fewer than 2 bytes, or fewer than the announced length, give 4.
    void ProcessResult(ReadBuffer& reply) override;

    // The extra data (also an empty buffer), or none.
    RCOReference<DataBuffer> GetData() const { return m_Data; }

private:
    RCOReference<DataBuffer> m_Data;
};

class GameServerSetUserName : public GameServerTransaction {
public:
    // A name of more than 255 bytes is cut to the characters that fit.
    GameServerSetUserName(GameServerTransactionManager& manager, const Qv::PureString& name);
    explicit GameServerSetUserName(const Qv::PureString& name);

    RCOReference<WriteBuffer> CreateRequest() override;
    // A successful reply makes the name the connection's user name.
    void ProcessResult(ReadBuffer& reply) override;

    const Qv::String& GetUserName() const { return m_Name; }

private:
    Qv::String m_Name;
};

class GameServerSetUserUniqueID : public GameServerTransaction {
public:
    GameServerSetUserUniqueID(GameServerTransactionManager& manager, eGameServerAuthenticationType type,
                              const Qv::PureString& uniqueID, bool flag);
    GameServerSetUserUniqueID(eGameServerAuthenticationType type, const Qv::PureString& uniqueID, bool flag);

    // An id longer than 65535 bytes ends the transaction with
    // InvalidParameter (10) before anything is sent.
    bool OnWork(double dt) override;
    RCOReference<WriteBuffer> CreateRequest() override;

private:
    eGameServerAuthenticationType m_AuthType;
    Qv::String m_UniqueID;
    bool m_Flag;
};

// Reads a unique-id list (u8 count, then the records) into the list,
// appending. A reply without its count, or a record that starts with fewer
// than 2 bytes left or whose id runs past the end, gives 4 and ends the
// reading (the records read before stay). 0 on success.
int ReadUniqueIDList(ReadBuffer& in, Qv::DynamicArray<UserUniqueID>& list);

class GameServerGetUserUniqueIDList : public GameServerTransaction {
public:
    explicit GameServerGetUserUniqueIDList(GameServerTransactionManager& manager);
    GameServerGetUserUniqueIDList();

    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& reply) override;

    const Qv::DynamicArray<UserUniqueID>& GetList() const { return m_List; }

private:
    Qv::DynamicArray<UserUniqueID> m_List;
};

class GameServerGetUserInfoByUniqueID : public GameServerTransaction {
public:
    GameServerGetUserInfoByUniqueID(GameServerTransactionManager& manager, eGameServerAuthenticationType type,
                                    const Qv::PureString& id, eUniqueIDListFormat format);
    GameServerGetUserInfoByUniqueID(eGameServerAuthenticationType type, const Qv::PureString& id,
                                    eUniqueIDListFormat format);

    // An id text longer than 65535 bytes ends the transaction with
    // InvalidParameter (10) before anything is sent.
    bool OnWork(double dt) override;
    RCOReference<WriteBuffer> CreateRequest() override;
    // Fewer than 9 bytes, or a name running past the end, give 4.
    void ProcessResult(ReadBuffer& reply) override;

    // The id text as it is sent.
    const Qv::String& GetIDText() const { return m_IDText; }
    // 0 until read.
    Qv::u64 GetUserID() const { return m_UserID; }
    const Qv::String& GetUserName() const { return m_UserName; }

private:
    eGameServerAuthenticationType m_AuthType;
    Qv::String m_IDText;
    Qv::u64 m_UserID;
    Qv::String m_UserName;
};

// The base of the two requests that carry only a user text: refused on
// links that do not encrypt and verify the server.
class GameServerUserTextTransaction : public GameServerTransaction {
public:
    bool OnWork(double dt) override;
    RCOReference<WriteBuffer> CreateRequest() override;

protected:
    GameServerUserTextTransaction(GameServerTransactionManager& manager, const Qv::PureString& name,
                                  Qv::u8 subCommand, eGameServerAuthenticationType type, const Qv::PureString& userText);

private:
    Qv::u8 m_SubCommand;
    eGameServerAuthenticationType m_AuthType;
    Qv::String m_UserText;
};

class GameServerGetWebAuthenticationToken : public GameServerUserTextTransaction {
public:
    GameServerGetWebAuthenticationToken(GameServerTransactionManager& manager, eGameServerAuthenticationType type,
                                        const Qv::PureString& userText);
    GameServerGetWebAuthenticationToken(eGameServerAuthenticationType type, const Qv::PureString& userText);

    // Fewer than 2 bytes, or a token running past the end, give 4.
    void ProcessResult(ReadBuffer& reply) override;

    // A secret: never log it.
    const Qv::String& GetToken() const { return m_Token; }

private:
    Qv::String m_Token;
};

class GameServerDeletePrivateDataTransaction : public GameServerUserTextTransaction {
public:
    GameServerDeletePrivateDataTransaction(GameServerTransactionManager& manager, eGameServerAuthenticationType type,
                                           const Qv::PureString& userText);
    GameServerDeletePrivateDataTransaction(eGameServerAuthenticationType type, const Qv::PureString& userText);
};

} // namespace PlatformLib
