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
