/*
 * Keeps the unlocked state of achievements behind one shared handler and looks up social trophies
 * by id. While a service is installed, queries, unlocks and resets go to it; otherwise they work
 * on a local list of entries, whose unlocks and resets raise the change counter. Entries recorded
 * locally are not handed over when a service is installed. The trophy groups are only read here
 * and do not depend on the service.
 */
#include "achievement_handler.h"

#include "Process/PlatformLib/CallObserver.h"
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
    // Also turns the -1 of FindSocialTrophyGrp into null, so the two calls can be chained.
    if (index < 0 || static_cast<size_t>(index) >= m_SocialTrophyGroups.size())
        return nullptr;
    return &m_SocialTrophyGroups[static_cast<size_t>(index)];
}

void cZoruzozAchievementHandler::Install(cService* service)
{
    // Null brings back the local entries, which are kept while a service is installed.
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
    // The check keeps SetUnlocked from raising the change counter again for an achievement that is
    // already unlocked.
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
    // Remembering the id as locked means its query is reported once, not on every call; after a
    // Reset it is reported again.
    m_Entries.add(Entry{id, false});
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozAchievementHandler::IsAchivementUnlocked %n", Qv::fs32(id));
    PlatformLib::ReportCall(text.view());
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

// --- the social trophy records of the result screens
bool cZoruzozAchievementHandler::FindSocialTrophy(int trophyId, int& groupId, int& index) const
{
    // The first match wins. groupId receives the group's id, not its position, while index is the
    // position within that group; both stay unchanged when nothing matches.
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
