#pragma once
// Scores waiting to reach their destinations (a profile section, so they
// survive restarts), the score value type, the end-of-game score counter and
// the local score holder.
#include "CFrond/Common/DataBuffer.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "user_profile_section.h"

struct sScoreListEntry {
    int table = 0;
    long long score = 0;
    // Sent with the score; at most 255 bytes.
    RCOReference<DataBuffer> data;
    int value = 0;
    // Destinations still waiting.
    Qv::u32 pending = 0x11;
    // The game-server user the score was made as (the profile's user at
    // the time); 0 for a score made before any sign-in or kept by an older
    // version, which the next signed-in user sends.
    Qv::u64 owner = 0;
};

class ScoreListHandler : public UserProfileSection {
public:
    enum : Qv::u32 { kNewScorePending = 0x11 };
    ScoreListHandler() : UserProfileSection(12) {}
    int GetDataSize() const override;
    bool IsChanged() const override { return m_Changed; }
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override { Clear(); }

    // The entries belong to the profile's game-server user at the time they
    // are added (CurrentOwner): each user's scores wait in entries of their
    // own, one per board, and go to the server only under that user.
    static Qv::u64 CurrentOwner();
    void AddEntry(int table, long long score, const RCOReference<DataBuffer>& data, int value);
    // The entry of the board that belongs to the owner (the current one
    // unless given); -1 when there is none.
    int FindEntry(int table) const { return FindEntry(table, CurrentOwner()); }
    int FindEntry(int table, Qv::u64 owner) const;
    void RemoveEntrySafe(int table, long long score, unsigned int mask) { RemoveEntrySafe(table, score, mask, CurrentOwner()); }
    void RemoveEntrySafe(int table, long long score, unsigned int mask, Qv::u64 owner);
    void Clear();
    const Qv::DynamicArray<sScoreListEntry>& GetEntries() const { return m_Entries; }

    Qv::DynamicArray<sScoreListEntry> m_Entries;
    // Version 5 adds each entry's owner; versions 1 to 4 read as entries
    // without one.
    Qv::s16 m_Version = 5;
    bool m_Changed = false;
};

class cZoruzozSuperScore {
public:
    cZoruzozSuperScore() = default;
    explicit cZoruzozSuperScore(long long publicValue) : m_Native(publicValue * 1000000) {}
    long long GetNativeValue() const { return m_Native; }
    long long GetPublicValue() const { return m_Native / 1000000; }
    long long GetScoreboardValue() const { return m_Native / 1000000; }
    void SetPublicValue(long long value) { m_Native = value * 1000000; }
    void SetNativeValue(long long value) { m_Native = value; }

private:
    long long m_Native = 0;
};

// The friends' leaderboards as the score counter and the local score holder
// ask them. The online records' library installs the friends' leaderboards
// behind it when it loads; without them there is no board: the counter finds
// no friend's score and no wizard score, and a local score reaches no board.
class cFriendsScoreBoard {
public:
    // What a board holds.
    struct sScores {
        // The board's node exists.
        bool exists = false;
        // Its scores came from the game server.
        bool fetched = false;
        // The player's own score on it (0 when not on it).
        long long own = 0;
        // The sum of the scores of everyone else on it.
        long long others = 0;
    };

    virtual ~cFriendsScoreBoard() = default;
    // The board of the leaderboard as it stands (of any age).
    virtual sScores Read(int leaderboardId) const
    {
        (void)leaderboardId;
        return sScores();
    }
    // A score made locally goes onto the board of the leaderboard.
    virtual void UpdateNode(int leaderboardId, long long score) const
    {
        (void)leaderboardId;
        (void)score;
    }

    // The installed boards, or the one of no boards.
    static const cFriendsScoreBoard& Get()
    {
        static const cFriendsScoreBoard none;
        return s_Installed ? *s_Installed : none;
    }
    // Not owned; null goes back to no boards. Returns the boards it replaces.
    static const cFriendsScoreBoard* Install(const cFriendsScoreBoard* boards)
    {
        const cFriendsScoreBoard* const before = s_Installed;
        s_Installed = boards;
        return before;
    }

private:
    inline static const cFriendsScoreBoard* s_Installed = nullptr;
};

class cZoruzozScoreCounter {
public:
    void Init(int table, long long score, int extra);
    void ValidateWizardScore();

    int m_Table = -1;
    long long m_PreviousBest = 0;
    long long m_Score = -1;
    long long m_Total = 0;
    long long m_TotalPublic = 0;
    long long m_PreviousTotalPublic = 0;
    long long m_FriendScore = 0;
    long long m_OthersSum = 0;
    Qv::u8 m_MultiplierSum = 0;
    long long m_FriendsSum = 0;
    long long m_FriendsResult = 0;
    bool m_FriendsDone = false;
    bool m_Done = false;
    Qv::u8 m_Multiplier = 0;
    int m_NewBest = 0;
    int m_Extra = 0;
};

class cZoruzozLocalScoreHolder {
public:
    void Init() {}
    long long GetLocalScore(int) const { return 0; }
    void SetLocalScore(int table, long long score, const RCOReference<DataBuffer>& data);
};
