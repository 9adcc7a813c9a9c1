/*
 * Shows one trophy of a social trophy group on a button tile. Refresh does the real work: it looks
 * the group up through the achievement handler, then fills the texts and picks the picture.
 * Activate and SetTrophy both end in it, so the tile follows the unlock state as it was at the
 * last of these calls. SetupNodes has to run before Activate, which does nothing on a tile it did
 * not find usable.
 */
#include "TOV_GUI/Screens/MEK/LarkTrophyIconComponent.h"

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"

RTI_DEFINE_CLASS(cLarkTrophyIconComponent)
void cLarkTrophyIconComponent::InitClass(cClassRTIBase* rti, cLarkTrophyIconComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

cLarkTrophyIconComponent::cLarkTrophyIconComponent(GUI::cGUIComponentGroup* group,
                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                   const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
}

cLarkTrophyIconComponent::~cLarkTrophyIconComponent() = default;

void cLarkTrophyIconComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Name, "TrophyName");
    BindChild(m_Desc, "TrophyDesc");
    BindChild(m_Icon, "Icon");
    // Only the owner and "Area" are required; the texts and the icon may be missing, so each later
    // use checks them first.
    m_Usable = m_Owner.IsValid() && RequireNode(m_Area, "Area");
}

void cLarkTrophyIconComponent::ShowDefaultPicture()
{
    m_Picture = nullptr;
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
}

void cLarkTrophyIconComponent::Activate()
{
    if (!m_Usable)
        return;
    m_Flags |= FlagActive;
    m_Owner.Show();
    m_TouchNode.Activate();
    Refresh();
}

void cLarkTrophyIconComponent::Deactivate()
{
    // The tile stays visible and keeps its trophy and focus flag here; Deactivated clears those
    // and hides it.
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cLarkTrophyIconComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
    // With the index at -1, a later Activate shows an empty tile until SetTrophy is called again.
    m_GroupId = -1;
    m_Index = -1;
    if (m_Owner.IsValid()) {
        ShowDefaultPicture();
        m_Owner.Hide();
    }
}

void cLarkTrophyIconComponent::OnFocused()
{
    m_Flags |= FlagFocused;
    GenerateEvent(1);
    GenerateEvent(EventSelected);
}

void cLarkTrophyIconComponent::OnTouchEnter(int) { FocusByTouch(&m_NavNode); }

void cLarkTrophyIconComponent::SetTrophy(int groupId, int index)
{
    m_GroupId = groupId;
    m_Index = index;
    Refresh();
}

void cLarkTrophyIconComponent::Refresh()
{
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    const int position = achievements.FindSocialTrophyGrp(m_GroupId);
    const cZoruzozAchievementHandler::sSocialTrophyGroup* group = achievements.GetSocialTrophyGrp(position);
    // For a group of three trophies, indices 0 to 2 pass; -1 or 3 clears both texts and the
    // picture.
    if (!group || m_Index < 0 || m_Index >= int(group->m_Trophies.size())) {
        for (cGUIQVMovieNodeOwner* text : {&m_Name, &m_Desc})
            if (text->IsValid())
                text->SetScaleText(Qv::PureUcs2(), -1.0f, 12.0f);
        ShowDefaultPicture();
        return;
    }
    const cZoruzozAchievementHandler::sSocialTrophy& trophy = group->m_Trophies[size_t(m_Index)];
    const bool unlocked = achievements.IsAchivementUnlocked(trophy.m_AchievementId);
    const std::string& desc = unlocked ? trophy.m_DoneKey : trophy.m_DescriptionKey;
    if (m_Name.IsValid())
        m_Name.SetScaleText(TOVGUIHelpers::TableText(Qv::PureString(trophy.m_NameKey.c_str())), -1.0f, 12.0f);
    if (m_Desc.IsValid())
        m_Desc.SetScaleText(TOVGUIHelpers::TableText(Qv::PureString(desc.c_str())), -1.0f, 12.0f);
    // A locked trophy skips the lookup, and an unlocked one whose lookup gives null also ends with
    // the default picture.
    cGUIQVTexture* picture =
        unlocked ? InfoPaneParts::PreloadedPicture(Qv::PureString(trophy.m_TexturePath.c_str())) : nullptr;
    if (!picture) {
        ShowDefaultPicture();
        return;
    }
    m_Picture = picture;
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetTexture(picture);
}
