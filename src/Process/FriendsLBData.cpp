// The friends' leaderboards' rows and nodes and the holder's entry points:
// what every library calls, with or without the service of the scores
// library behind them.
#include <utility>

#include "Process/FriendsLBData.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/PlatformLib/Time.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// Holds leaderboard rows in fixed arrays, mirrors them into per-view nodes, and routes requests to
// whichever holder is registered, or to a default node list when there is none. Rows are appended,
// sorted, and then searched for the player's index, because sorting moves rows. A node copies the
// scores and that index out of its data, so Refresh must follow a change to the rows. A holder
// being constructed takes over the default nodes, so pointers already given to screens go on
// naming the live nodes. A request for a view queues its number; starting the fetch is left to the
// derived service.
int ClampedCount(int count)
{
    return count < 0 ? 0 : (count > FriendsLBData::MaxEntries ? FriendsLBData::MaxEntries : count);
}

float Uptime()
{
    return float(PlatformLib::Time::GetTime());
}

// Without the service: the nodes handed out (they never fetch), and the node
// tests hand to every view. The service takes the nodes over when it starts.
struct sDefaultNodes {
    Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>> nodes;
    Qv::SharedPointer<FriendsLBNode> testNode;
};

sDefaultNodes& Defaults()
{
    // Allocated once and not deleted, so the nodes stay usable even while other static objects are
    // being destroyed at exit.
    static sDefaultNodes* defaults = new sDefaultNodes();
    return *defaults;
}

Qv::SharedPointer<FriendsLBNode> DefaultNode(int view)
{
    Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>>& nodes = Defaults().nodes;
    for (int i = 0; i < nodes.getCount(); ++i)
        if (nodes[i]->m_LeaderboardId == view)
            return nodes[i];
    Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(view));
    nodes.add(node);
    return node;
}

} // namespace

// --- rows --------------------------------------------------------------------

void sFriendsLBEntry::GetName(Qv::EmbeddedUcs2<32>& name) const
{
    // The friend is looked up at each call and the row is left as it is, so a changed friend list
    // or display setting shows without rebuilding the board.
    if (const sFacebookFriend* known = cFacebookFriendsHandler::Get().FindFriend(m_UserID)) {
        cMEKUserData data;
        data.Read(known->m_UserData.Get());
        if (data.m_ShowSocialName != 0) {
            name.set(PlatformLib::tZoruzozUserNameString<32>(Qv::PureString(known->m_Name)).view());
            return;
        }
    }
    name = m_Name;
}

bool FriendsLBData::ByScore(const sFriendsLBEntry& a, const sFriendsLBEntry& b)
{
    // Rows made here have rank 0, so they come before server rows of the same score: 500 with rank
    // 0 sorts ahead of 500 with rank 3. The comparison must stay strict, since Sort relies on
    // equal rows not being swapped.
    return a.m_Score > b.m_Score || (a.m_Score == b.m_Score && a.m_Place < b.m_Place);
}

void FriendsLBData::Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name)
{
    Add(user, score, 0, name);
}

void FriendsLBData::Add(const PlatformLib::OnlineID& user, long long score, int place, const Qv::PureUcs2& name)
{
    // The count is a public field, so a negative value is put right before it is used as an index.
    // Rows beyond the limit are dropped silently. The row goes to the end and the player's index
    // is not touched; order and index are the caller's work.
    if (m_Count < 0)
        m_Count = 0;
    if (m_Count >= MaxEntries)
        return;
    sFriendsLBEntry& entry = m_Entries[m_Count++];
    entry.m_UserID = user;
    entry.m_Score = score;
    entry.m_Place = place;
    entry.m_Name.set(name);
}

void FriendsLBData::Sort(long long playerId)
{
    const int count = ClampedCount(m_Count);
    // Insertion sort: at most 101 rows, nearly sorted as the server sends
    // them, and rows equal in score and rank keep their order.
    for (int i = 1; i < count; ++i) {
        // Each row moves up until the row above it no longer sorts after it. With scores 50, 40,
        // 60 the last row passes 40 and then 50, giving 60, 50, 40.
        for (int j = i; j > 0 && ByScore(m_Entries[j], m_Entries[j - 1]); --j)
            std::swap(m_Entries[j - 1], m_Entries[j]);
    }
    // The swaps may have moved the player's row, so the old index can't be kept.
    FindOwnIndex(playerId);
}

void FriendsLBData::FindOwnIndex(long long playerId)
{
    m_OwnIndex = -1;
    // The id -1 stands for no player; without this exit it would match a row that carries -1
    // itself.
    if (playerId == -1)
        return;
    const int count = ClampedCount(m_Count);
    for (int i = 0; i < count; ++i)
        if (m_Entries[i].m_UserID.GetID() == playerId) {
            m_OwnIndex = i;
            return;
        }
}

void FriendsLBData::Clear()
{
    // The whole array is reset, not just the counted rows, so no old name or id remains behind the
    // count.
    for (int i = 0; i < MaxEntries; ++i)
        m_Entries[i] = sFriendsLBEntry();
    m_Count = 0;
    m_OwnIndex = -1;
}

bool FriendsLBData::UpdateUserScore(long long score, const PlatformLib::OnlineID& player, const Qv::PureUcs2& name,
                                    bool keepOrder)
{
    m_Count = ClampedCount(m_Count);
    if (m_OwnIndex >= 0 && m_OwnIndex < m_Count) {
        sFriendsLBEntry& own = m_Entries[m_OwnIndex];
        // Only a lower score is refused. With 500 in the row, 400 returns false, while 500 returns
        // true and callers treat the board as changed. The row keeps its server rank when its
        // score rises.
        if (score < own.m_Score)
            return false;
        own.m_Score = score;
    } else {
        // A full board has no room for the player.
        if (m_Count >= MaxEntries)
            return false;
        // Taken before Add, which raises the count: with 7 rows the new one lands at index 7. If
        // keepOrder is set, the row stays at the end until the caller sorts.
        m_OwnIndex = m_Count;
        Add(player, score, 0, PlatformLib::tZoruzozUserNameString<32>(name).view());
    }
    if (!keepOrder)
        Sort(player.GetID());
    return true;
}

bool FriendsLBData::ChangeUserName(const Qv::PureUcs2& name)
{
    if (m_OwnIndex < 0 || m_OwnIndex >= ClampedCount(m_Count))
        return false;
    m_Entries[m_OwnIndex].m_Name.set(PlatformLib::tZoruzozUserNameString<32>(name).view());
    return true;
}

// --- nodes -------------------------------------------------------------------

void FriendsLBNode::SetData(const Qv::SharedPointer<FriendsLBData>& data)
{
    m_Data = data;
    m_UpdateTime = Uptime();
    Refresh();
}

// Rebuilds the copies from scratch, so it can be called after any change to the rows. An own index
// outside the clamped count becomes -1, which keeps m_Own a valid index into m_Scores or -1.
void FriendsLBNode::Refresh()
{
    m_Scores.removeAll();
    m_Own = -1;
    m_HasData = bool(m_Data);
    if (!m_Data)
        return;
    const int count = ClampedCount(m_Data->m_Count);
    for (int i = 0; i < count; ++i)
        m_Scores.add(m_Data->m_Entries[i].m_Score);
    if (m_Data->m_OwnIndex >= 0 && m_Data->m_OwnIndex < count)
        m_Own = m_Data->m_OwnIndex;
}

void FriendsLBNode::ClearData()
{
    m_Data = Qv::SharedPointer<FriendsLBData>();
    m_Scores.removeAll();
    m_Own = -1;
    m_HasData = false;
    m_UpdateTime = 0.0f;
}

// --- the holder's entry points and its list keeping ---------------------------

namespace {

FriendsLBInfoHolderBase*& Instance()
{
    static FriendsLBInfoHolderBase* instance = nullptr;
    return instance;
}

} // namespace

bool FriendsLB::m_ProfileUpdated = false;

FriendsLBInfoHolderBase::FriendsLBInfoHolderBase()
{
    Instance() = this;
    // The same node objects move over, not copies, so a screen that asked before the service
    // existed sees the fetched data in the node it already holds.
    Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>>& defaults = Defaults().nodes;
    for (int i = 0; i < defaults.getCount(); ++i)
        m_Nodes.add(defaults[i]);
    defaults.removeAll();
}

FriendsLBInfoHolderBase::~FriendsLBInfoHolderBase()
{
    // If ReplaceInstance has put another holder in place, destroying this one must leave that
    // registration alone.
    if (Instance() == this)
        Instance() = nullptr;
}

FriendsLBInfoHolderBase* FriendsLBInfoHolderBase::GetInstance()
{
    return Instance();
}

FriendsLBInfoHolderBase* FriendsLBInfoHolderBase::ReplaceInstance(FriendsLBInfoHolderBase* holder)
{
    // Only the pointer changes hands: no nodes are moved and neither holder is deleted, so
    // ownership stays with the caller.
    FriendsLBInfoHolderBase* replaced = Instance();
    Instance() = holder;
    return replaced;
}

PlatformLib::Event<void(int)>& FriendsLB::NodeChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

Qv::SharedPointer<FriendsLBNode> FriendsLB::GetLBData(int leaderboardId, float maxAge)
{
    FriendsLBInfoHolderBase* holder = FriendsLBInfoHolderBase::GetInstance();
    // A test's node takes precedence even when a holder exists, so no fetch is queued while one is
    // set.
    if (holder && !Defaults().testNode)
        return holder->GetLBDataOfView(leaderboardId, maxAge);
    // Without the service (or with a test's node) the calls that would fetch
    // are recorded; reads of what is held come every frame from the result
    // screens.
    if (maxAge >= 0.0f) {
        Qv::EmbeddedString<64> text;
        // Ages from 2e9 up, infinity included, are reported as 2000000000, because converting a
        // float beyond int's range is undefined. NaN has already failed the check above.
        text.format("FriendsLBInfoHolder::GetLBData %n %n", Qv::fs32(leaderboardId),
                    Qv::fs32(maxAge < 2.0e9f ? int(maxAge) : 2000000000));
        PlatformLib::ReportCall(text.view());
    }
    if (Defaults().testNode)
        return Defaults().testNode;
    return DefaultNode(leaderboardId);
}

void FriendsLB::UpdateNode(int leaderboardId, long long score)
{
    if (FriendsLBInfoHolderBase* holder = FriendsLBInfoHolderBase::GetInstance())
        holder->UpdateNodeOfView(leaderboardId, score);
}

Qv::SharedPointer<FriendsLBNode> FriendsLB::GetNode(int index)
{
    if (Defaults().testNode)
        return index == 0 ? Defaults().testNode : Qv::SharedPointer<FriendsLBNode>();
    const FriendsLBInfoHolderBase* holder = FriendsLBInfoHolderBase::GetInstance();
    // Binds to the list in use without copying it. Indices match those NodeChangedEvent reports
    // for the holder's nodes.
    const Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>>& nodes = holder ? holder->m_Nodes : Defaults().nodes;
    if (index < 0 || index >= nodes.getCount())
        return Qv::SharedPointer<FriendsLBNode>();
    return nodes[index];
}

Qv::SharedPointer<FriendsLBNode> FriendsLB::FindOrCreateNode(int leaderboardId)
{
    if (FriendsLBInfoHolderBase* holder = FriendsLBInfoHolderBase::GetInstance())
        return holder->m_Nodes[holder->GetCreateNode(leaderboardId)];
    return DefaultNode(leaderboardId);
}

void FriendsLB::SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node)
{
    Defaults().testNode = node;
}

void FriendsLB::ResetForTest()
{
    Defaults().nodes.removeAll();
    Defaults().testNode = Qv::SharedPointer<FriendsLBNode>();
    if (FriendsLBInfoHolderBase* holder = FriendsLBInfoHolderBase::GetInstance()) {
        // The data is cleared before the list is emptied, so a node that somebody still holds also
        // reads as empty.
        holder->Reset();
        holder->m_Nodes.removeAll();
        holder->m_PlayerID = PlatformLib::OnlineID(Qv::PureString("-1"), -1);
        holder->m_CoolDown = 0;
    }
    m_ProfileUpdated = false;
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolderBase::GetLBDataOfView(int view, float maxAge)
{
    // A view that is being fetched returns its node at once; its data arrives through the same
    // node when the fetch ends.
    const Qv::SharedPointer<FriendsLBNode> node = m_Nodes[GetCreateNode(view)];
    if (IsFetchingView(view))
        return node;
    for (int i = 0; i < m_UpdateList.getCount(); ++i) {
        if (m_UpdateList[i] == view) {
            // Asked for again: served next.
            m_UpdateList.removeAt(i);
            m_UpdateList.add(view);
            return node;
        }
    }
    // A negative age reads what is held; NaN asks for nothing either.
    if (!(maxAge >= 0.0f))
        return node;
    // Data filled at second 100 and read at 130 is fresh for an age of 60 (100 > 70), but not for
    // 30 (100 > 100 fails). An age of 0 therefore asks for a new fetch.
    if (node->m_Data && node->m_UpdateTime > Uptime() - maxAge)
        return node;
    // Outside the active, working state the request is dropped, not remembered; the caller still
    // gets the node.
    if (m_HolderState == StateActive && IsWorking())
        m_UpdateList.add(view);
    return node;
}

void FriendsLBInfoHolderBase::Reset()
{
    m_HolderState = StateInactive;
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->ClearData();
    m_UpdateList.removeAll();
}

void FriendsLBInfoHolderBase::UpdateNodeOfView(int, long long) {}

bool FriendsLBInfoHolderBase::IsFetchingView(int) const
{
    return false;
}

bool FriendsLBInfoHolderBase::IsWorking() const
{
    return false;
}

int FriendsLBInfoHolderBase::FindNodeOfView(int view) const
{
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        if (m_Nodes[i]->m_LeaderboardId == view)
            return i;
    return -1;
}

int FriendsLBInfoHolderBase::GetCreateNode(int view)
{
    const int index = FindNodeOfView(view);
    if (index >= 0)
        return index;
    m_Nodes.add(Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(view)));
    return m_Nodes.getCount() - 1;
}

bool FriendsLBInfoHolderBase::IsUnderUpdate(int view) const
{
    for (int i = 0; i < m_UpdateList.getCount(); ++i)
        if (m_UpdateList[i] == view)
            return true;
    return IsFetchingView(view);
}

void FriendsLBInfoHolderBase::InsertViewToUpdateList(int view)
{
    // A view already queued keeps its place here, unlike in GetLBDataOfView, which moves it to the
    // end to be served next. A running fetch is not checked, so the view can be queued for another
    // one.
    for (int i = 0; i < m_UpdateList.getCount(); ++i)
        if (m_UpdateList[i] == view)
            return;
    m_UpdateList.add(view);
}
