#pragma once
// The scoreboard service 'S' of the game server: score queries, score
// submission, the upload of the player's social-network friend ids and the
// download of the player's game-server friends. Each is a transaction that
// writes one request and reads one reply; all need a signed-in link and read
// only successful replies. Main thread only.
//
// Request bodies (big-endian; strings with a one-byte length):
//   query         u8 6, u8 task (2-5), u32 board, then by task
//                 2: u32 first, u32 count, u32 filter, u8 option
//                 3: u64 user id, u8 option
//                 4: u32 filter, u8 option
//                 5: u32 count, u32 filter, u8 option
//   set score     u8 6, u8 1, u32 board, u64 user id, u64 score, i32 group,
//                 u8 data length (at most 64) and the data, or a single 0
//   update friends u8 6, u8 0, u8 authentication type, u8 N (at most 255),
//                 N ids
//   get friends   u8 6, u8 7
// Replies:
//   query         u8 N, N entries, [u32 total]; an entry is u32 rank,
//                 u64 user id, name, u64 score, i32 group, f64 value (the
//                 buffers' native little-endian form), u8 L + L bytes of score
//                 data, u16 M + M bytes of extra data
//   update friends u8 K, K x (u16 number, u64 user id)
//   get friends   u8 N, N x (u64 user id, name, u8 L + L bytes of extra data,
//                 authentication type name, unique id)
// Every reader stops at the first field whose bytes are not all there and
// keeps what was complete; nothing is read past the end of a reply.
#include "CFrond/Common/Memory/ObjectPool.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The second byte of every scoreboard request.
enum eScoreboardTaskType : Qv::u8 {
    eScoreboardTaskType_UpdateFriends = 0,
    eScoreboardTaskType_SetScore = 1,
    // Ranks from first on (count of them).
    eScoreboardTaskType_QueryRange = 2,
    // One user's row.
    eScoreboardTaskType_QueryUser = 3,
    // The caller and the caller's friends.
    eScoreboardTaskType_QueryFriends = 4,
    // Count rows around the caller.
    eScoreboardTaskType_QueryAroundUser = 5,
    eScoreboardTaskType_GetFriends = 7,
};

// The byte every scoreboard request body starts with.
constexpr Qv::u8 ScoreboardRequestTag = 6;
constexpr char ScoreboardService = 'S';

// One row of a query result. Entries come from a pool of their own, so
// repeated queries reuse their memory.
class GSSBQueryEntry : public PooledObject<GSSBQueryEntry> {
public:
    static constexpr int MaxUserNameLength = 64;
    static constexpr int MaxScoreDataLength = 64;

    // Empty name and score data, no extra data.
    GSSBQueryEntry() = default;
    GSSBQueryEntry(const GSSBQueryEntry&) = delete;
    GSSBQueryEntry& operator=(const GSSBQueryEntry&) = delete;

    // Reads one entry at the reader's position; false when a field's bytes
    // are not all there (the entry is then of no use).
    bool Read(ReadBuffer& reply);

    Qv::u32 GetRank() const { return m_Rank; }
    Qv::u64 GetUserID() const { return m_UserID; }
    Qv::PureString GetUserName() const { return Qv::PureString(m_UserName, m_UserNameLength); }
    Qv::s32 GetScoreGroup() const { return m_ScoreGroup; }
    Qv::u64 GetScore() const { return m_Score; }
    double GetValue() const { return m_Value; }
    const char* GetScoreData() const { return m_ScoreData; }
    int GetScoreDataLength() const { return m_ScoreDataLength; }
    // A new reference to the extra data, or none.
    RCOReference<DataBuffer> GetExtraData() const { return m_ExtraData; }

    Qv::u32 m_Rank = 0;
    Qv::u64 m_UserID = 0;
    Qv::u8 m_UserNameLength = 0;
    char m_UserName[MaxUserNameLength];
    Qv::s32 m_ScoreGroup = 0;
    Qv::u64 m_Score = 0;
    // Carried by the reply and kept; nothing here gives it a meaning.
    double m_Value = 0.0;
    Qv::u8 m_ScoreDataLength = 0;
    char m_ScoreData[MaxScoreDataLength];
    RCOReference<DataBuffer> m_ExtraData;
};

class GSScoreboardQueryTransaction : public GameServerTransaction {
public:
    static constexpr int MaxEntries = 255;

    // option goes out as one byte. The task type must be one of the four
    // queries (2 to 5); writing the request of another stops the program.
    GSScoreboardQueryTransaction(GameServerTransactionManager& manager, eScoreboardTaskType taskType, int scoreboardID,
                                 Qv::u64 userID, int first, int count, int filterValue, unsigned int option);
    // Gives the entries back to their pool.
    ~GSScoreboardQueryTransaction() override;

    // True once more than the minimum interval has passed since the last
    // query request of any query transaction.
    bool CanStart() override;
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& reply) override;

    eScoreboardTaskType GetTaskType() const { return m_TaskType; }
    int GetScoreboardID() const { return m_ScoreboardID; }
    Qv::u64 GetUserID() const { return m_UserID; }
    int GetFirst() const { return m_First; }
    int GetCount() const { return m_Count; }
    int GetFilterValue() const { return m_FilterValue; }
    unsigned int GetOption() const { return m_Option; }
    // The board's row count as the reply gave it; 0 without one.
    Qv::u32 GetTotal() const { return m_Total; }
    int GetEntryCount() const { return m_EntryCount; }
    // The entry at the index, or null outside the entries.
    const GSSBQueryEntry* GetEntry(int index) const
    {
        return index >= 0 && index < m_EntryCount ? m_Entries[index] : nullptr;
    }

    // Gives every entry back to its pool and forgets the total (a reader
    // that reuses the transaction's storage; the destructor does the same).
    void ReleaseEntries();

    // Shared by every query: the time of the last query request (seconds of
    // the runtime's clock; 0 at the start of the run) and the least time
    // between two of them.
    static double m_LastQueryTimeStamp;
    static double m_MinQueryIntervalSec;

private:
    eScoreboardTaskType m_TaskType;
    int m_ScoreboardID;
    Qv::u64 m_UserID;
    int m_First;
    int m_Count;
    int m_FilterValue;
    unsigned int m_Option;
    Qv::u32 m_Total;
    int m_EntryCount;
    GSSBQueryEntry* m_Entries[MaxEntries];
};

class GSSetScoreTransaction : public GameServerTransaction {
public:
    static constexpr int MaxDataLength = 64;

    // Data longer than 64 bytes is shortened to its first 64 in the caller's
    // own buffer, which the transaction shares.
    GSSetScoreTransaction(GameServerTransactionManager& manager, int scoreboardID, Qv::u64 userID, Qv::u64 score,
                          int scoreGroup, const RCOReference<DataBuffer>& data);
    ~GSSetScoreTransaction() override;

    RCOReference<WriteBuffer> CreateRequest() override;

    int GetScoreboardID() const { return m_ScoreboardID; }
    Qv::u64 GetUserID() const { return m_UserID; }
    Qv::u64 GetScore() const { return m_Score; }
    int GetScoreGroup() const { return m_ScoreGroup; }
    const RCOReference<DataBuffer>& GetData() const { return m_Data; }

private:
    int m_ScoreboardID;
    Qv::u64 m_UserID;
    Qv::u64 m_Score;
    int m_ScoreGroup;
    RCOReference<DataBuffer> m_Data;
};

// What the server answers for an uploaded friend id: a number whose meaning
// is the server's, and the game-server user the id belongs to.
struct GSFriendID {
    Qv::u16 m_Number = 0;
    Qv::u64 m_UserID = 0;
};

class GSUpdateFriendsTransaction : public GameServerTransaction {
public:
    static constexpr int MaxIDs = 255;

    // Keeps a copy of the ids; only the first 255 are sent.
    GSUpdateFriendsTransaction(GameServerTransactionManager& manager, eGameServerAuthenticationType authType,
                               const Qv::DynamicArray<Qv::String>& ids);
    ~GSUpdateFriendsTransaction() override;

    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& reply) override;

    eGameServerAuthenticationType GetAuthType() const { return m_AuthType; }
    const Qv::DynamicArray<Qv::String>& GetIDs() const { return m_IDs; }
    const Qv::DynamicArray<GSFriendID>& GetFriendIDs() const { return m_FriendIDs; }

private:
    eGameServerAuthenticationType m_AuthType;
    Qv::DynamicArray<Qv::String> m_IDs;
    Qv::DynamicArray<GSFriendID> m_FriendIDs;
};

// A game-server friend of the player.
class GSFriend {
public:
    GSFriend() = default;
    // Field by field, with a new reference to the extra data.
    GSFriend(const GSFriend& other) = default;
    GSFriend& operator=(const GSFriend& other) = default;

    Qv::u64 m_UserID = 0;
    Qv::String m_Name;
    RCOReference<DataBuffer> m_ExtraData;
    // The friend's id under its authentication type.
    Qv::String m_UniqueID;
    // Debug (6) when the reply names no known type.
    eGameServerAuthenticationType m_AuthType = eGameServerAuthenticationType_Debug;
};

class GSGetFriendsTransaction : public GameServerTransaction {
public:
    explicit GSGetFriendsTransaction(GameServerTransactionManager& manager);
    ~GSGetFriendsTransaction() override;

    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& reply) override;

    const Qv::DynamicArray<GSFriend>& GetFriends() const { return m_Friends; }

private:
    Qv::DynamicArray<GSFriend> m_Friends;
};

} // namespace PlatformLib
