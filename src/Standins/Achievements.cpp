/*
 * Answers achievement questions and keeps the friends' leaderboards. The achievement handler
 * passes unlock questions and changes to an installed service, or else uses its own marks. For the
 * boards, GetLBData queues a board number, and Step, run by a process, takes the newest request,
 * starts a fetch on the source and polls it on later steps. When the rows arrive, Step merges the
 * player's local score, sorts them, hands them to the board's node and fires the change event. One
 * shared holder keeps the source, nodes, queue and running fetch, so at most one fetch runs at a
 * time.
 */
#include "Standins/Achievements.h"

#include <utility>

#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Time.h"
#include "Standins/FacebookHandler.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

cZoruzozAchievementHandler& cZoruzozAchievementHandler::Get()
{
    static cZoruzozAchievementHandler handler;
    return handler;
}

int cZoruzozAchievementHandler::FindSocialTrophyGrp(int id) const
{
    for (size_t i = 0; i < m_SocialTrophyGroups.size(); ++i) {
        if (m_SocialTrophyGroups[i].m_Id == id)
            return static_cast<int>(i);
    }
    return -1;
}

const cZoruzozAchievementHandler::sSocialTrophyGroup* cZoruzozAchievementHandler::GetSocialTrophyGrp(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_SocialTrophyGroups.size())
        return nullptr;
    return &m_SocialTrophyGroups[static_cast<size_t>(index)];
}

void cZoruzozAchievementHandler::Install(cService* service)
{
    Get().m_Service = service;
}

cZoruzozAchievementHandler::cService* cZoruzozAchievementHandler::GetService()
{
    return Get().m_Service;
}

bool cZoruzozAchievementHandler::AchievementsEnabled() const
{
    return m_Service ? m_Service->AchievementsEnabled() : m_Enabled;
}

void cZoruzozAchievementHandler::SetUnlockedIfNot(int id)
{
    // Without a service, asking about an unknown id also registers and records it, so a first
    // unlock through here leaves a recorded call that SetUnlocked alone does not.
    if (!IsAchivementUnlocked(id))
        SetUnlocked(id);
}

cZoruzozAchievementHandler::Entry* cZoruzozAchievementHandler::find(int id)
{
    for (Entry& entry : m_Entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool cZoruzozAchievementHandler::IsAchivementUnlocked(int id)
{
    if (m_Service)
        return m_Service->IsAchivementUnlocked(id);
    if (const Entry* entry = find(id))
        return entry->unlocked;
    // Registering the id makes later questions find it, so the call is recorded once per id until
    // Reset.
    m_Entries.add(Entry{id, false});
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozAchievementHandler::IsAchivementUnlocked %n", Qv::fs32(id));
    Standins::recordCall(text.view());
    return false;
}

void cZoruzozAchievementHandler::SetUnlocked(int id)
{
    if (m_Service) {
        m_Service->SetUnlocked(id);
        return;
    }
    if (Entry* entry = find(id))
        entry->unlocked = true;
    else
        m_Entries.add(Entry{id, true});
    // Raised even when the id was already unlocked; with a service this line is not reached.
    ++m_ChangeCounter;
}

void cZoruzozAchievementHandler::Reset()
{
    if (m_Service) {
        m_Service->Reset();
        return;
    }
    m_Entries.removeAll();
    ++m_ChangeCounter;
}

// --- the friends' boards -----------------------------------------------------

void sFriendsLBEntry::GetName(Qv::EmbeddedUcs2<32>& name) const
{
    // A social friend who lets the social name be shown (the second option
    // of the friend's extra data) is shown by it.
    if (const sFacebookFriend* known = cFacebookFriendsHandler::Get().FindFriend(m_UserID)) {
        // The user data are read on every call, so a changed option shows at once without updating
        // the entry.
        cMEKUserData data;
        data.Read(known->m_UserData.Get());
        if (data.m_ShowSocialName != 0) {
            name.set(PlatformLib::tZoruzozUserNameString<32>(Qv::PureString(known->m_Name)).view());
            return;
        }
    }
    name = m_Name;
}

void FriendsLBData::Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name)
{
    Add(user, score, 0, name);
}

void FriendsLBData::Add(const PlatformLib::OnlineID& user, long long score, int place, const Qv::PureUcs2& name)
{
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
    // The count is clamped to 0 to 101 because it is a public field and bounds the array accesses
    // below.
    const int count = m_Count < 0 ? 0 : (m_Count > MaxEntries ? MaxEntries : m_Count);
    // Insertion sort: stable, so entries equal in score and place keep their
    // order.
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0; --j) {
            const sFriendsLBEntry& a = m_Entries[j - 1];
            const sFriendsLBEntry& b = m_Entries[j];
            // A row moves up for a higher score, or for a lower place at an equal score. A local
            // row with place 0 therefore goes above a server row with place 4 and the same score.
            // Scores 300, 500, 400 become 500, 300, 400 and then 500, 400, 300.
            const bool before = b.m_Score > a.m_Score || (b.m_Score == a.m_Score && b.m_Place < a.m_Place);
            if (!before)
                break;
            std::swap(m_Entries[j - 1], m_Entries[j]);
        }
    }
    // Swapping has moved the rows, so the old m_OwnIndex may point at another player.
    FindOwnIndex(playerId);
}

void FriendsLBData::FindOwnIndex(long long playerId)
{
    m_OwnIndex = -1;
    if (playerId == -1)
        return;
    const int count = m_Count < 0 ? 0 : (m_Count > MaxEntries ? MaxEntries : m_Count);
    for (int i = 0; i < count; ++i)
        if (m_Entries[i].m_UserID.GetID() == playerId) {
            m_OwnIndex = i;
            return;
        }
}

void FriendsLBData::Clear()
{
    for (int i = 0; i < MaxEntries; ++i)
        m_Entries[i] = sFriendsLBEntry();
    m_Count = 0;
    m_OwnIndex = -1;
}

bool FriendsLBData::UpdateUserScore(long long score, const PlatformLib::OnlineID& player, const Qv::PureUcs2& name,
                                    bool keepOrder)
{
    if (m_Count < 0)
        m_Count = 0;
    if (m_OwnIndex >= 0 && m_OwnIndex < m_Count) {
        sFriendsLBEntry& own = m_Entries[m_OwnIndex];
        // An equal score is accepted and returns true; only a lower one is refused.
        if (score < own.m_Score)
            return false;
        own.m_Score = score;
    } else {
        // A full board has no room for the player.
        if (m_Count >= MaxEntries)
            return false;
        // Taken before Add raises m_Count, so it is the index of the row about to be appended.
        m_OwnIndex = m_Count;
        Add(player, score, 0, PlatformLib::tZoruzozUserNameString<32>(name).view());
    }
    // With keepOrder the caller must sort afterwards; Step does so itself.
    if (!keepOrder)
        Sort(player.GetID());
    return true;
}

bool FriendsLBData::ChangeUserName(const Qv::PureUcs2& name)
{
    if (m_OwnIndex < 0 || m_OwnIndex >= m_Count || m_OwnIndex >= MaxEntries)
        return false;
    m_Entries[m_OwnIndex].m_Name.set(PlatformLib::tZoruzozUserNameString<32>(name).view());
    return true;
}

void FriendsLBNode::SetData(const Qv::SharedPointer<FriendsLBData>& data)
{
    m_Data = data;
    m_Scores.removeAll();
    m_Own = -1;
    m_HasData = bool(data);
    // Each call restarts the age, also the one UpdateNode makes after a local score, so GetLBData
    // and Step then see the data as new.
    m_UpdateTime = float(PlatformLib::Time::GetTime());
    if (!data)
        return;
    const int count = data->m_Count < 0 ? 0 : (data->m_Count > FriendsLBData::MaxEntries ? FriendsLBData::MaxEntries
                                                                                           : data->m_Count);
    for (int i = 0; i < count; ++i)
        m_Scores.add(data->m_Entries[i].m_Score);
    // An index outside the copied rows is dropped, which leaves m_Own at -1.
    if (data->m_OwnIndex >= 0 && data->m_OwnIndex < count)
        m_Own = data->m_OwnIndex;
}

void FriendsLBNode::ClearData()
{
    m_Data = Qv::SharedPointer<FriendsLBData>();
    m_Scores.removeAll();
    m_Own = -1;
    m_HasData = false;
    m_UpdateTime = 0.0f;
}

namespace {

// Steps the holder every frame while a source is installed.
class cFriendsLBProcess : public PlatformLib::Process {
public:
    cFriendsLBProcess() : PlatformLib::Process(Qv::PureString("FriendsLBInfoHolder"), true) {}
    bool OnWork(double) override
    {
        FriendsLBInfoHolder::Step();
        return false;
    }
};

// After a failed fetch no new one starts for this many steps.
constexpr int FailureCoolDownSteps = 300;
// A board a screen holds is fetched again when its data are older.
constexpr float RefreshAgeSeconds = 300.0f;

struct sHolder {
    // The node every board answers in tests (null: none).
    Qv::SharedPointer<FriendsLBNode> testNode;
    // Nodes are only appended, and removed all together by ResetForTest, so an index sent with the
    // change event keeps naming the same board.
    Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>> nodes;
    // Boards waiting for a fetch, each at most once; served from the end.
    Qv::DynamicArray<int> updateList;
    cFriendsLBSource* source = nullptr;
    PlatformLib::RCOReference<cFriendsLBProcess> process;
    int fetchingBoard = -1;
    Qv::SharedPointer<FriendsLBData> fetched;
    int coolDown = 0;
    long long userId = -1;
    bool active = false;
};

sHolder& Holder()
{
    // Never deleted, so the holder outlives static objects that may still use it at exit.
    static sHolder* holder = new sHolder();
    return *holder;
}

int FindNodeIndex(int board)
{
    const sHolder& h = Holder();
    for (int i = 0; i < h.nodes.getCount(); ++i)
        if (h.nodes[i]->m_LeaderboardId == board)
            return i;
    return -1;
}

// Every node's data dropped and no fetch; with the queue the boards waiting
// for one are forgotten too.
void DropAllData(bool queue = true)
{
    sHolder& h = Holder();
    // Nodes are emptied rather than removed, because screens may hold references to them.
    for (int i = 0; i < h.nodes.getCount(); ++i)
        h.nodes[i]->ClearData();
    if (queue)
        h.updateList.removeAll();
    // Must run while h.source is still the source that started the fetch.
    if (h.fetchingBoard >= 0 && h.source)
        h.source->CancelFetch();
    h.fetchingBoard = -1;
    h.fetched = Qv::SharedPointer<FriendsLBData>();
    h.coolDown = 0;
}

void AskForFetch(int board)
{
    sHolder& h = Holder();
    // Removing an earlier request keeps each board in the queue once: with 3, 5, 7 waiting, asking
    // again for 3 gives 5, 7, 3, and 3 is served next.
    for (int i = 0; i < h.updateList.getCount(); ++i)
        if (h.updateList[i] == board) {
            h.updateList.removeAt(i);
            break;
        }
    // The board asked for last is served first.
    h.updateList.add(board);
}

} // namespace

PlatformLib::Event<void(int)>& FriendsLBInfoHolder::NodeChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolder::GetLBData(int leaderboardId, float maxAge)
{
    // Only the calls that may fetch are recorded: reads of what is held come
    // every frame from the result screens.
    if (maxAge >= 0.0f) {
        Qv::EmbeddedString<64> text;
        // The age is capped before the conversion, since a float beyond the int range has no
        // defined int value.
        text.format("FriendsLBInfoHolder::GetLBData %n %n", Qv::fs32(leaderboardId), Qv::fs32(maxAge < 2.0e9f ? int(maxAge) : 2000000000));
        Standins::recordCall(text.view());
    }
    sHolder& h = Holder();
    if (h.testNode)
        return h.testNode;
    Qv::SharedPointer<FriendsLBNode> node = FindOrCreateNode(leaderboardId);
    // A negative age reads what is held; NaN asks for nothing either.
    if (!(maxAge >= 0.0f) || !h.source || !h.source->IsSignedIn() || h.fetchingBoard == leaderboardId)
        return node;
    const float now = float(PlatformLib::Time::GetTime());
    // With now at 1000 and an age of 60, data from 950 are fresh and data from 930 are not. An age
    // of 0 accepts no data stamped at or before now, so such a call queues a fetch.
    const bool fresh = node->m_HasData && node->m_UpdateTime > now - maxAge;
    if (!fresh)
        AskForFetch(leaderboardId);
    return node;
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolder::FindOrCreateNode(int leaderboardId)
{
    sHolder& h = Holder();
    const int index = FindNodeIndex(leaderboardId);
    if (index >= 0)
        return h.nodes[index];
    Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(leaderboardId));
    h.nodes.add(node);
    return node;
}

void FriendsLBInfoHolder::UpdateNode(int leaderboardId, long long score)
{
    Qv::EmbeddedString<96> text;
    text.format("FriendsLBInfoHolder::UpdateNode %n %n", Qv::fs32(leaderboardId), Qv::fs64(score));
    Standins::recordCall(text.view());
    sHolder& h = Holder();
    if (!h.source || !h.active || h.testNode)
        return;
    // A board without data is left alone; the player's score can still join it through
    // GetLocalScore when a fetch completes.
    const int index = FindNodeIndex(leaderboardId);
    if (index < 0 || !h.nodes[index]->m_Data)
        return;
    FriendsLBNode& node = *h.nodes[index];
    const Qv::Ucs2 name = h.source->GetUserName();
    const PlatformLib::OnlineID player(h.userId);
    if (!node.m_Data->UpdateUserScore(score, player, name, false))
        return;
    // The node's scores and the player's index follow the data.
    node.SetData(node.m_Data);
    NodeChangedEvent().Trigger(index);
}

void FriendsLBInfoHolder::OnUserNameChanged(const Qv::PureUcs2& name)
{
    sHolder& h = Holder();
    for (int i = 0; i < h.nodes.getCount(); ++i) {
        const Qv::SharedPointer<FriendsLBData>& data = h.nodes[i]->m_Data;
        // A name change touches neither scores nor indices, so SetData is not needed and the
        // data's age stays.
        if (data && data->ChangeUserName(name))
            NodeChangedEvent().Trigger(i);
    }
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolder::GetNode(int index)
{
    const sHolder& h = Holder();
    if (h.testNode)
        return index == 0 ? h.testNode : Qv::SharedPointer<FriendsLBNode>();
    if (index < 0 || index >= h.nodes.getCount())
        return Qv::SharedPointer<FriendsLBNode>();
    return h.nodes[index];
}

void FriendsLBInfoHolder::SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node)
{
    Holder().testNode = node;
}

void FriendsLBInfoHolder::SetSource(cFriendsLBSource* source)
{
    sHolder& h = Holder();
    if (h.source == source)
        return;
    // Comes before the new source is stored, so that CancelFetch reaches the old one.
    DropAllData();
    h.active = false;
    h.userId = -1;
    h.source = source;
    if (source && !h.process)
        h.process = PlatformLib::RCOReference<cFriendsLBProcess>(new cFriendsLBProcess());
    if (!source && h.process) {
        h.process->Cancel();
        h.process = PlatformLib::RCOReference<cFriendsLBProcess>();
    }
}

cFriendsLBSource* FriendsLBInfoHolder::GetSource()
{
    return Holder().source;
}

bool FriendsLBInfoHolder::IsFetching()
{
    const sHolder& h = Holder();
    return h.fetchingBoard >= 0 || h.updateList.getCount() > 0;
}

void FriendsLBInfoHolder::Step()
{
    sHolder& h = Holder();
    if (!h.source)
        return;
    if (!h.source->IsSignedIn()) {
        // Signed out: nobody's friends are known any more.
        if (h.active)
            DropAllData();
        h.active = false;
        return;
    }
    const long long user = h.source->GetUserID();
    // Also true on the first step after signing in again, when userId may still hold the same
    // player as before.
    if (!h.active || user != h.userId) {
        // Another player's friends: the boards asked for are fetched anew.
        DropAllData(false);
        h.userId = user;
        h.active = true;
    }
    if (h.fetchingBoard >= 0) {
        // h.fetched is never null here, because it is set before fetchingBoard and both are
        // cleared together.
        const int result = h.source->PollFetch(*h.fetched);
        if (result == 0)
            return;
        const int board = h.fetchingBoard;
        Qv::SharedPointer<FriendsLBData> data = h.fetched;
        // Cleared before the result is handled, so listeners of the change event find this fetch
        // already over.
        h.fetchingBoard = -1;
        h.fetched = Qv::SharedPointer<FriendsLBData>();
        if (result < 0) {
            // A board a screen still holds is asked for again after the pause.
            const int index = FindNodeIndex(board);
            bool queued = false;
            for (int i = 0; i < h.updateList.getCount(); ++i)
                queued = queued || h.updateList[i] == board;
            // One reference is the holder's own, so a count above 1 means somebody else keeps the
            // node.
            if (index >= 0 && h.nodes[index]->getReferenceCount() > 1 && !queued)
                h.updateList.add(board);
            h.coolDown = FailureCoolDownSteps;
            return;
        }
        data->m_ViewID = board;
        // UpdateUserScore relies on m_OwnIndex, so the player's row must be found before the local
        // score is merged; otherwise a second row would be added.
        data->FindOwnIndex(user);
        // Reported before the merge, so the source gets the score the server sent and not the
        // local one.
        if (data->m_OwnIndex >= 0)
            h.source->OnOwnRow(board, data->m_Entries[data->m_OwnIndex].m_Score);
        // A local score the server does not know yet counts on the board.
        const long long local = h.source->GetLocalScore(board);
        if (local != 0) {
            data->UpdateUserScore(local, PlatformLib::OnlineID(user), h.source->GetUserName(), true);
        }
        data->Sort(user);
        // Looked up before the node may be created; a new node gets its index by the second lookup
        // below.
        const int index = FindNodeIndex(board);
        Qv::SharedPointer<FriendsLBNode> node = FindOrCreateNode(board);
        node->SetData(data);
        NodeChangedEvent().Trigger(index >= 0 ? index : FindNodeIndex(board));
        return;
    }
    // A pause of 300 lets 300 steps pass without a fetch; the 301st may start one.
    if (h.coolDown > 0) {
        --h.coolDown;
        return;
    }
    if (h.updateList.getCount() == 0) {
        // Boards that somebody besides the holder keeps are kept fresh.
        const float now = float(PlatformLib::Time::GetTime());
        for (int i = 0; i < h.nodes.getCount(); ++i) {
            const FriendsLBNode& node = *h.nodes[i];
            // With now at 1000 the limit is 700: data from 650 are fetched again, data from 800
            // are not.
            if (node.m_HasData && node.getReferenceCount() > 1 && node.m_UpdateTime < now - RefreshAgeSeconds) {
                AskForFetch(node.m_LeaderboardId);
                // One board is enough, since at most one fetch starts per step.
                break;
            }
        }
    }
    if (h.updateList.getCount() == 0)
        return;
    const int board = h.updateList[h.updateList.getCount() - 1];
    h.updateList.removeAt(h.updateList.getCount() - 1);
    h.fetched = Qv::SharedPointer<FriendsLBData>(new FriendsLBData());
    if (h.source->StartFetch(board)) {
        h.fetchingBoard = board;
    } else {
        h.fetched = Qv::SharedPointer<FriendsLBData>();
        h.coolDown = FailureCoolDownSteps;
    }
}

void FriendsLBInfoHolder::ResetForTest()
{
    // Goes first because it cancels a running fetch and ends the process; it does nothing when no
    // source is set, so the lists are still emptied below.
    SetSource(nullptr);
    sHolder& h = Holder();
    h.nodes.removeAll();
    h.updateList.removeAll();
    h.testNode = Qv::SharedPointer<FriendsLBNode>();
}

// --- the social trophy records of the result screens
bool cZoruzozAchievementHandler::FindSocialTrophy(int trophyId, int& groupId, int& index) const
{
    for (const sSocialTrophyGroup& group : m_SocialTrophyGroups) {
        const std::vector<sSocialTrophy>& trophies = group.m_Trophies;
        for (size_t i = 0; i < trophies.size(); ++i) {
            if (trophies[i].m_AchievementId == trophyId) {
                groupId = group.m_Id;
                index = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}
