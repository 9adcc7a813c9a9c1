/*
 * Keeps pending achievement ids and passes them to the flip layer, which takes a group and an
 * index instead of an id.
 */
#include "Game/MEK/MEKAchiChecker.h"

#include "GUI/GUI.h"
#include "Process/FriendsLBInfoHolder.h"
#include "achievement_handler.h"
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"

void cMEKAchiChecker::Init()
{
    FriendsLBInfoHolder::Get();
}

void cMEKAchiChecker::Destroy()
{
    m_UnlockedAchis.removeAll();
}

void cMEKAchiChecker::FlushUnlockedAchis()
{
    Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("AchiFlip"));
    auto* flip = dynamic_cast<cGUIAchiFlipLayer*>(layer.get());
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    // Leaving before the loop keeps the list whole, so a later flush can still show it.
    if (!flip || !achievements.AchievementsEnabled())
        return;
    for (Qv::s32 i = 0; i < m_UnlockedAchis.getCount(); ++i) {
        int groupId = 0;
        int index = 0;
        // An id without a matching trophy is skipped here but still dropped with the rest below.
        if (achievements.FindSocialTrophy(m_UnlockedAchis[i], groupId, index))
            flip->Activate(groupId, index);
    }
    m_UnlockedAchis.removeAll();
}

void cMEKAchiChecker::RemoveUnlockedAchi(Qv::s32 id)
{
    for (Qv::s32 i = 0; i < m_UnlockedAchis.getCount(); ++i) {
        if (m_UnlockedAchis[i] == id) {
            m_UnlockedAchis.removeAt(i);
            // Going on after removeAt would skip the entry that moved into slot i.
            return;
        }
    }
}
