/*
 * Keeps the best score per table and owner until every bit of its pending mask is cleared, and
 * works out a player's totals from the table nodes. AddEntry and RemoveEntrySafe change the list
 * that Load and Save exchange with the profile record; m_Changed marks changes since then. The
 * counter's Init raises the node's best score, adds up the tables and ends with
 * ValidateWizardScore, which combines the sums with the friends board. The local score holder
 * forwards to that same board.
 */
#include "score_list.h"

#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"
#include "user_profile.h"

// ------------------------------------------------------------------ pending scores

int ScoreListHandler::GetDataSize() const
{
    // Version (2) and count (1) make 3 bytes; an entry has 29 fixed bytes (4 + 8 + 4 + 4 + 8 + 1)
    // plus its data. One entry with 10 data bytes gives 42.
    int size = 3;
    for (const sScoreListEntry& entry : m_Entries)
        size += 29 + (entry.data ? int(entry.data->GetSize() > 255 ? 255 : entry.data->GetSize()) : 0);
    return size;
}

bool ScoreListHandler::Load(DataBufferIOHandler& io)
{
    const Qv::u32 size = io.se_read<Qv::u32>();
    // Added in 64 bits so that a huge size cannot wrap around; the end is then clipped to the
    // buffer.
    const Qv::u64 recordEnd = Qv::u64(io.GetPosition()) + size;
    const unsigned end = recordEnd < io.GetSize() ? unsigned(recordEnd) : io.GetSize();
    auto left = [&]() { return io.GetPosition() < end ? end - io.GetPosition() : 0u; };
    const Qv::s16 version = io.se_read<Qv::s16>();
    if (version < 1 || version > 5) {
        io.SetPosition(end);
        return false;
    }
    const int count = left() >= 1 ? io.se_read<Qv::u8>() : 0;
    // Bytes per entry before the data: table and score are 12, version 2 adds the data length
    // (13), 3 the value (17), 4 pending (21), 5 the owner (29).
    const unsigned fixedBytes = version == 1 ? 12 : version == 2 ? 13 : version == 3 ? 17 : version == 4 ? 21 : 29;
    for (int i = 0; i < count; ++i) {
        if (left() < fixedBytes) {
            log_shell.log_(Qv::LogWarning, "profile: a pending-score list longer than its record");
            break;
        }
        sScoreListEntry entry;
        entry.table = io.se_read<Qv::s32>();
        entry.score = io.se_read<Qv::s64>();
        entry.value = version >= 3 ? io.se_read<Qv::s32>() : Qv::s32(-2147483647 - 1);
        entry.pending = version >= 4 ? io.se_read<Qv::u32>() : Qv::u32(kNewScorePending);
        entry.owner = version >= 5 ? io.se_read<Qv::u64>() : Qv::u64(0);
        if (version >= 2) {
            const unsigned length = io.se_read<Qv::u8>();
            // Leaving the loop here drops the cut entry and keeps those already added.
            if (length > left()) {
                log_shell.log_(Qv::LogWarning, "profile: a pending score's data longer than its record");
                break;
            }
            if (length > 0)
                entry.data = io.Read(int(length));
        }
        m_Entries.add(entry);
    }
    io.SetPosition(end);
    m_Changed = false;
    return true;
}

void ScoreListHandler::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    // The count is one byte: a list never grows past 255 tables in practice;
    // the entries written match it.
    const int count = m_Entries.getCount() > 255 ? 255 : m_Entries.getCount();
    io.se_write<Qv::u8>(Qv::u8(count));
    for (int i = 0; i < count; ++i) {
        const sScoreListEntry& entry = m_Entries[i];
        io.se_write<Qv::s32>(entry.table);
        io.se_write<Qv::s64>(entry.score);
        io.se_write<Qv::s32>(entry.value);
        io.se_write<Qv::u32>(entry.pending);
        io.se_write<Qv::u64>(entry.owner);
        const unsigned length = entry.data ? (entry.data->GetSize() > 255 ? 255 : entry.data->GetSize()) : 0;
        io.se_write<Qv::u8>(Qv::u8(length));
        if (length > 0)
            io.WriteRaw(entry.data->GetData(), length);
    }
    m_Changed = false;
}

Qv::u64 ScoreListHandler::CurrentOwner()
{
    return userProfile.m_GameServer.GetUserID();
}

// Holds one entry per table and owner: a higher score replaces the old one and sets pending
// afresh, even if some bits had been cleared; an equal or lower score leaves the entry as it is.
void ScoreListHandler::AddEntry(int table, long long score, const RCOReference<DataBuffer>& data, int value)
{
    const Qv::u64 owner = CurrentOwner();
    const int index = FindEntry(table, owner);
    if (index < 0) {
        sScoreListEntry entry;
        entry.table = table;
        entry.owner = owner;
        entry.score = score;
        entry.data = data;
        entry.value = value;
        entry.pending = kNewScorePending;
        m_Entries.add(entry);
    } else if (m_Entries[index].score < score) {
        sScoreListEntry& entry = m_Entries[index];
        entry.score = score;
        entry.data = data;
        entry.value = value;
        entry.pending = kNewScorePending;
    }
    m_Changed = true;
}

int ScoreListHandler::FindEntry(int table, Qv::u64 owner) const
{
    for (Qv::s32 i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].table == table && m_Entries[i].owner == owner)
            return i;
    return -1;
}

// A stored score above the given one stays untouched: if the call names 500 while 700 waits, 700
// keeps all its bits. The entry goes once its last bit is cleared.
void ScoreListHandler::RemoveEntrySafe(int table, long long score, unsigned int mask, Qv::u64 owner)
{
    const int index = FindEntry(table, owner);
    if (index < 0 || m_Entries[index].score > score)
        return;
    m_Entries[index].pending &= ~mask;
    if (m_Entries[index].pending == 0)
        m_Entries.removeArrayAt(index, 1);
    m_Changed = true;
}

void ScoreListHandler::Clear()
{
    m_Entries.removeAll();
    m_Changed = true;
}

// ------------------------------------------------------------------ score counter

void cZoruzozScoreCounter::Init(int table, long long score, int extra)
{
    m_Table = table;
    const int family = userProfileTableFamily(table);
    sTableNodeBase& node = userProfile.tableNode(family);
    m_Extra = extra > 0 ? extra : 0;
    m_Score = score;
    // Read before the node is updated below, or the previous total would already contain the new
    // score.
    m_PreviousBest = node.bestScore;
    if (extra <= 0 && node.bestScore < score) {
        m_NewBest = 1;
        node.bestScore = score;
    }
    m_Multiplier = node.multiplier;
    m_FriendScore = cFriendsScoreBoard::Get().Read(1).own;
    m_MultiplierSum = m_Multiplier;
    for (int i = 0; i < userProfile.nTableNodes(); ++i) {
        if (i == family)
            continue;
        const sTableNodeBase& other = userProfile.tableNodeAlt(i);
        if (other.alias == -1 && other.bestScore != 0) {
            m_MultiplierSum = Qv::u8(m_MultiplierSum + other.multiplier);
            m_OthersSum += other.bestScore * other.multiplier;
        }
    }
    // Totals in millions: a previous best of 3000000 with multiplier 2 and 5000000 from the others
    // give 11.
    m_PreviousTotalPublic = (m_PreviousBest * m_Multiplier + m_OthersSum) / 1000000;
    m_Done = true;
    m_Total = node.bestScore * m_Multiplier + m_OthersSum;
    m_TotalPublic = m_Total / 1000000;
    // Must follow the totals, which already multiply this table's best; with multiplier 3 and best
    // 2000000 the sum grows by 4000000.
    if (m_Multiplier >= 2)
        m_OthersSum += node.bestScore * (m_Multiplier - 1);
    ValidateWizardScore();
}

void cZoruzozScoreCounter::ValidateWizardScore()
{
    const cFriendsScoreBoard::sScores friends = cFriendsScoreBoard::Get().Read(1);
    // A board never fetched (offline, signed out) gives no wizard score: its
    // node exists but holds no friends to add.
    if (!friends.exists || !friends.fetched)
        return;
    // Each call counts the friends afresh: the counter asks again when the
    // game's end has run, and a sum kept from the first call would double.
    m_FriendsSum = friends.others;
    m_FriendsDone = true;
    // With a multiplier sum of 7, an own total of 11 and friends at 20 the result is 7 * 31 = 217.
    m_FriendsResult = Qv::s64(Qv::s8(m_MultiplierSum)) * (m_TotalPublic + m_FriendsSum);
}

void cZoruzozLocalScoreHolder::SetLocalScore(int table, long long score, const RCOReference<DataBuffer>&)
{
    cFriendsScoreBoard::Get().UpdateNode(table, score);
}
