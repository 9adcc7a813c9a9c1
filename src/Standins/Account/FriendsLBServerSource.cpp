/*
 * Feeds the friends' boards from the game server, one query at a time. StartFetch creates the
 * query, PollFetch is called until it no longer returns 0, and CancelFetch drops it. Beside that,
 * it supplies the player's id, name and pending score, and carries the player's own server score
 * back into the profile.
 */
#include "Standins/Account/FriendsLBServerSource.h"

#include <limits>

#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "net.h"
#include "score_list.h"
#include "table_info_holder.h"
#include "user_profile.h"

cFriendsLBServerSource::cFriendsLBServerSource()
{
    m_NameHandler.Register(net.eNameEvent,
                           Qv::Delegate<void(Qv::PureUcs2)>::create<&cFriendsLBServerSource::OnUserNameChanged>(this));
}

void cFriendsLBServerSource::OnUserNameChanged(Qv::PureUcs2 name)
{
    // The handler stays registered while another source is installed, so a name change is passed
    // on only when this one is in use.
    if (FriendsLBInfoHolder::GetSource() == this)
        FriendsLBInfoHolder::OnUserNameChanged(name);
}

Qv::Ucs2 cFriendsLBServerSource::GetUserName() const
{
    return net.GetUserOnlineName();
}

long long cFriendsLBServerSource::GetLocalScore(int board) const
{
    const ScoreListHandler& pending = userProfile.m_ScoreList;
    const int index = pending.FindEntry(board);
    // No pending entry gives 0, the same as a pending score of 0.
    return index >= 0 ? pending.GetEntries()[index].score : 0;
}

void cFriendsLBServerSource::OnOwnRow(int board, long long score)
{
    // The search ends at the first table with this all-time board, even when that is a group and
    // nothing is updated.
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
        const Qv::SharedPointer<cTableInfoBase>& table = gTableInfoHolder.entries[i];
        if (!table || table->leaderboardIdAllTime != board)
            continue;
        if (table->IsGroup())
            return;
        sTableNodeBase& node = userProfile.tableNode(table->contextId);
        // The best score only rises: with 500 stored, a server score of 400 leaves it and 600
        // replaces it.
        if (node.bestScore < score)
            node.bestScore = score;
        // The server's score covers the pending one (mask 1: the game server).
        userProfile.m_ScoreList.RemoveEntrySafe(board, score, 1);
        return;
    }
}

cFriendsLBServerSource::~cFriendsLBServerSource()
{
    CancelFetch();
}

cFriendsLBServerSource& cFriendsLBServerSource::Get()
{
    static cFriendsLBServerSource* source = new cFriendsLBServerSource();
    return *source;
}

bool cFriendsLBServerSource::IsSignedIn() const
{
    return gQANGameServer.IsSignedIn();
}

long long cFriendsLBServerSource::GetUserID() const
{
    return gQANGameServer.IsSignedIn() ? static_cast<long long>(gQANGameServer.GetUserID()) : -1;
}

bool cFriendsLBServerSource::StartFetch(int board)
{
    // Any earlier query goes first, even if the new one cannot start; after a false return
    // PollFetch gives -1.
    CancelFetch();
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager || !gQANGameServer.IsSignedIn())
        return false;
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>(
        new PlatformLib::GSScoreboardQueryTransaction(*manager, PlatformLib::eScoreboardTaskType_QueryFriends, board,
                                                      gQANGameServer.GetUserID(), QueryFirst, QueryCount, QueryFilter,
                                                      QueryOption));
    return true;
}

int cFriendsLBServerSource::PollFetch(FriendsLBData& data)
{
    // Returns -1 for no query or a failed one, 0 while it runs and 1 once data is filled. On -1
    // and 0 the caller's data is left as it was.
    if (!m_Query)
        return -1;
    if (!m_Query->IsEnded())
        return 0;
    // The local reference keeps the ended query alive while its rows are read. The member is
    // cleared first, so a result is handed out once and the next poll gives -1.
    const PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> query = m_Query;
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>();
    if (query->HasError())
        return -1;
    data.Clear();
    // Null rows are skipped without using up a place; reading stops when the data is full.
    for (int i = 0; i < query->GetEntryCount() && data.m_Count < FriendsLBData::MaxEntries; ++i) {
        const PlatformLib::GSSBQueryEntry* row = query->GetEntry(i);
        if (!row)
            continue;
        // Without the limit a score of 2^63 would turn negative in the cast and the row would seem
        // to have the lowest score; the rank is limited in the same way.
        constexpr Qv::u64 largest = Qv::u64(std::numeric_limits<long long>::max());
        const long long score = row->GetScore() > largest ? std::numeric_limits<long long>::max()
                                                           : static_cast<long long>(row->GetScore());
        const int place = row->GetRank() > Qv::u32(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                     : int(row->GetRank());
        const PlatformLib::tZoruzozUserNameString<32> name(row->GetUserName());
        data.Add(PlatformLib::OnlineID(static_cast<long long>(row->GetUserID())), score, place, name.view());
    }
    return 1;
}

void cFriendsLBServerSource::CancelFetch()
{
    // Cancel is called only on a query still running; an ended one is just released. Calling this
    // with no query is harmless.
    if (m_Query && !m_Query->IsEnded())
        m_Query->Cancel();
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>();
}
