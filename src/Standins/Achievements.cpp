#include "Standins/Achievements.h"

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

cZoruzozAchievementHandler::Entry* cZoruzozAchievementHandler::find(int id)
{
    for (Entry& entry : m_Entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool cZoruzozAchievementHandler::IsAchivementUnlocked(int id)
{
    if (const Entry* entry = find(id))
        return entry->unlocked;
    m_Entries.add(Entry{id, false});
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozAchievementHandler::IsAchivementUnlocked %n", Qv::fs32(id));
    Standins::recordCall(text.view());
    return false;
}

void cZoruzozAchievementHandler::SetUnlocked(int id)
{
    if (Entry* entry = find(id))
        entry->unlocked = true;
    else
        m_Entries.add(Entry{id, true});
    ++m_ChangeCounter;
}

void cZoruzozAchievementHandler::Reset()
{
    m_Entries.removeAll();
    ++m_ChangeCounter;
}

void FriendsLBData::Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name)
{
    if (m_Count >= MaxEntries)
        return;
    sFriendsLBEntry& entry = m_Entries[m_Count++];
    entry.m_UserID = user;
    entry.m_Score = score;
    entry.m_Name.set(name);
}

namespace {
Qv::SharedPointer<FriendsLBNode> s_friendsData;
} // namespace

PlatformLib::Event<void(int)>& FriendsLBInfoHolder::NodeChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolder::GetLBData(int leaderboardId, float maxAge)
{
    Qv::EmbeddedString<64> text;
    text.format("FriendsLBInfoHolder::GetLBData %n %n", Qv::fs32(leaderboardId), Qv::fs32(int(maxAge)));
    Standins::recordCall(text.view());
    if (s_friendsData)
        return s_friendsData;
    return Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(leaderboardId));
}

void FriendsLBInfoHolder::UpdateNode(int table, long long score)
{
    Qv::EmbeddedString<96> text;
    text.format("FriendsLBInfoHolder::UpdateNode %n %n", Qv::fs32(table), Qv::fs64(score));
    Standins::recordCall(text.view());
}

Qv::SharedPointer<FriendsLBNode> FriendsLBInfoHolder::GetNode(int index)
{
    return index == 0 ? s_friendsData : Qv::SharedPointer<FriendsLBNode>();
}

void FriendsLBInfoHolder::SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node)
{
    s_friendsData = node;
}

// --- the social trophy records of the result screens
bool cZoruzozAchievementHandler::FindSocialTrophy(int trophyId, int& group, int& index) const
{
    for (size_t g = 0; g < m_SocialTrophyGroups.size(); ++g) {
        const std::vector<sSocialTrophy>& trophies = m_SocialTrophyGroups[g].m_Trophies;
        for (size_t i = 0; i < trophies.size(); ++i) {
            if (trophies[i].m_AchievementId == trophyId) {
                group = static_cast<int>(g);
                index = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}
