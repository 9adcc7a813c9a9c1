/*
 * Shows the trophies of one table as a row of icons, with the name and description of the selected
 * one, and swaps them when the table switch picks another table. A swap runs through
 * m_ChangeState: OnTableChanged sends the shown icons out, ProcessTableChange waits for them on
 * each update, and ActivateTableTrophies fills the row again. Icons take their data from a social
 * trophy group if the id names one, else from the catalogue. They report focus and selection as
 * component events, OnComponentEvent moves m_Selected, and m_InfoState 0 makes
 * UpdateSelectedTrophyInfo write the texts.
 */
#include "TOV_GUI/Screens/ZIR2/TrophyScreen.h"

#include "base/format.h"
#include "base/log.h"
#include "render/bitmaprepository.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "table_path.h"

RTI_DEFINE_CLASS(cTrophyIconComponent)
RTI_DEFINE_CLASS(cTrophyScreen)

namespace {

void LogTrophies(const char* text, const Qv::PureString& detail)
{
    if (GUI::log_gui.isLogging(Qv::LogWarning))
        GUI::log_gui.log_(Qv::LogWarning, "trophy screen: %n%n", Qv::PureString(text), detail);
}

using TOVGUIHelpers::FindClip;

// The player of a bound node that has an animation, or null.
using TOVScreenClips::Player;

// A negative clip means the movie has none of that name, and the call does nothing. The clip must
// not loop: Update waits for m_Playing to drop before it ends an icon's processing.
void PlayTrophyClip(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* anim = Player(owner);
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = false;
    anim->m_Playing = true;
}

// Standing at the clip's first frame, stopped.
void PoseAtClipStart(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* anim = Player(owner);
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Iterator.setToAndApply(anim->ClipStart(clip));
    anim->m_Playing = false;
}

// ASCII a-z to capitals.
template<int N>
void ToCapitals(Qv::EmbeddedString<N>& text)
{
    // Just ASCII letters change, byte by byte; digits, underscores and bytes above 127 stay as
    // they are.
    char* c = text.buffer();
    for (Qv::s32 i = 0; i < text.length(); ++i)
        if (c[i] >= 'a' && c[i] <= 'z')
            c[i] = static_cast<char>(c[i] - 'a' + 'A');
}

template<int N>
void SetKey(Qv::EmbeddedString<N>& key, const std::string& text)
{
    key.set(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())));
    ToCapitals(key);
}

Qv::PureUcs2 TrophyText(const Qv::PureString& key)
{
    // An empty key gives empty text without a lookup, which is the case for an icon that has no
    // trophy.
    if (key.isEmpty() || !StringTable::sInstance)
        return Qv::PureUcs2();
    return StringTable::sInstance->getData(key);
}

// Null means the id names no social group; callers then turn to the catalogue.
const cZoruzozAchievementHandler::sSocialTrophyGroup* SocialGroupOf(int tableId)
{
    const cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
    return handler.GetSocialTrophyGrp(handler.FindSocialTrophyGrp(tableId));
}

} // namespace

// --- cTrophyIconComponent -----------------------------------------------------------

void cTrophyIconComponent::InitClass(cClassRTIBase* rti, cTrophyIconComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cTrophyIconComponent::cTrophyIconComponent() = default;

cTrophyIconComponent::cTrophyIconComponent(GUI::cGUIComponentGroup* group,
                                           const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                           int id)
    : cGUIButtonComponent(group, movie, path, id)
{
}

cTrophyIconComponent::~cTrophyIconComponent() { ReleaseTexture(); }

// Root, Area and Icon are required for a usable icon, while Anim and FocusAnim may be absent, in
// which case their clips are skipped. The root starts hidden; Activate shows it and Deactivated
// hides it again.
void cTrophyIconComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    BindChild(m_Icon, "Icon");
    BindChild(m_FocusAnim, "FocusAnim");
    m_Usable = m_Owner.IsValid() && RequireNode(m_Area, "Area") && RequireNode(m_Icon, "Icon");
    if (m_Owner.IsValid())
        HideRootAndKeepOwnVisibility();
}

// m_HasTexture is true just after a successful Create, so Destroy is not run here for a texture
// that was not made. The plane may still point at m_Texture, which is why ChangeTrophyTexture and
// Deactivated put the default picture on it first.
void cTrophyIconComponent::ReleaseTexture()
{
    if (m_HasTexture)
        m_Texture.Destroy();
    m_HasTexture = false;
}

void cTrophyIconComponent::ShowDefaultPicture(bool force)
{
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(force);
}

bool cTrophyIconComponent::ShowsTrophyPicture() const
{
    const cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    // Compares addresses: true while the plane draws this icon's own m_Texture and not the default
    // picture.
    return plane && m_HasTexture && plane->GetCurrentTexture() == &m_Texture;
}

// Needs OnTableChanged to have run first, since the picture is chosen by the ids and index noted
// there. Clips are looked up again on each activation, and a second call on an active icon does
// nothing.
void cTrophyIconComponent::Activate()
{
    if (IsActive() || !m_Usable)
        return;
    m_Owner.Show();
    cGameGUIQVAnim* anim = Player(m_Anim);
    m_InClip = FindClip(anim, "in");
    m_OutClip = FindClip(anim, "out");
    m_SelectClip = FindClip(anim, "select");
    m_DefaultClip = FindClip(anim, "default");
    cGameGUIQVAnim* focus = Player(m_FocusAnim);
    m_FocusSelectClip = FindClip(focus, "select");
    // Movies may name the focus clips select and default, or on and off; the first pair is
    // preferred.
    if (m_FocusSelectClip < 0)
        m_FocusSelectClip = FindClip(focus, "on");
    m_FocusDefaultClip = FindClip(focus, "default");
    if (m_FocusDefaultClip < 0)
        m_FocusDefaultClip = FindClip(focus, "off");

    m_Flags |= FlagActive;
    // The default pose comes first, so an icon without an "in" clip stands there at once. With
    // one, FlagProcessing stays set until Update sees the clip end.
    PoseAtClipStart(m_Anim, m_DefaultClip);
    if (m_InClip >= 0) {
        PlayTrophyClip(m_Anim, m_InClip);
        m_Flags |= FlagProcessing;
    }
    PoseAtClipStart(m_FocusAnim, m_FocusDefaultClip);
    // OnTableChanged notes ids and text keys, but the picture is loaded here, so icons that are
    // not shown load nothing.
    if (m_AchievementId != -1)
        ChangeTrophyTexture();
    m_TouchNode.Activate();
}

void cTrophyIconComponent::ChangeTrophyTexture()
{
    // The default picture replaces the old texture on the plane before that texture is destroyed.
    ShowDefaultPicture(true);
    ReleaseTexture();
    m_TexturePath = Qv::String();
    if (m_AchievementId == -1)
        return;
    // The index is tested for being negative before the cast, because -1 as size_t would be a huge
    // number.
    if (const cZoruzozAchievementHandler::sSocialTrophyGroup* group = SocialGroupOf(m_TableId);
        group && m_TrophyIndex >= 0 && static_cast<size_t>(m_TrophyIndex) < group->m_Trophies.size()) {
        const std::string& path = group->m_Trophies[static_cast<size_t>(m_TrophyIndex)].m_TexturePath;
        m_TexturePath = Qv::String(Qv::PureString(path.c_str(), static_cast<Qv::s32>(path.size())));
    } else if (m_CatalogueIndex >= 0 && m_CatalogueIndex < gTableInfoHolder.entries.getCount()) {
        const Qv::String base = gTableInfoHolder.GetTableInfo(m_CatalogueIndex)->GetDataPath();
        Qv::EmbeddedString<64> name;
        // The index counts from 0 and the leading 0 is fixed text: the third trophy, index 2,
        // gives meta/achievement_02.pxt. The text keys in OnTableChanged count from 1 instead.
        name.format("meta/achievement_0%n.pxt", Qv::fs32(m_TrophyIndex));
        // A failed join may leave something in the path, so it is emptied to reach the no-picture
        // branch below.
        if (base.isEmpty() || !joinTableFileName(base, name.view(), m_TexturePath))
            m_TexturePath = Qv::String();
    }
    if (m_TexturePath.isEmpty()) {
        LogTrophies("a trophy without a picture of its own shows the locked picture", Qv::PureString());
    } else if (m_Texture.Create(m_TexturePath, true)) {
        m_HasTexture = true;
        Qv::bitmapRepository.updateBitmapManagers();
        m_Texture.Upload();
    } else {
        // m_HasTexture is still false here, so ReleaseTexture would skip this texture; what the
        // failed Create left has to be destroyed now.
        m_Texture.Destroy();
        LogTrophies("a trophy picture cannot be loaded, the locked picture stays: ", m_TexturePath);
    }
    // Noted because ShowUnlockState runs right below; otherwise the next Update could take the old
    // counter for a new change and refresh again.
    m_ChangeCounter = cZoruzozAchievementHandler::Get().m_ChangeCounter;
    ShowUnlockState();
}

// The trophy's own picture needs both an unlocked trophy and a loaded texture; in the other cases
// the default picture shows. It also sets m_Unlocked, on which GetDescription and the screen's
// texts depend.
void cTrophyIconComponent::ShowUnlockState()
{
    m_Unlocked = m_AchievementId != -1 && cZoruzozAchievementHandler::Get().IsAchivementUnlocked(m_AchievementId);
    cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    if (!plane)
        return;
    if (m_Unlocked && m_HasTexture)
        plane->SetTexture(&m_Texture);
    else
        plane->SetDefaultTexture(true);
}

void cTrophyIconComponent::Update(float)
{
    if (IsAnimating()) {
        const cGameGUIQVAnim* anim = Player(m_Anim);
        // While the clip runs nothing else happens, so an unlock during it is shown on a later
        // update, once the counter is compared again.
        if (anim && anim->m_Playing)
            return;
        m_Flags &= ~FlagProcessing;
        if (IsActive()) {
            // SetSelected and OnFocused just note their state while the "in" clip plays, so the
            // clips they skipped are started here.
            if (m_Selected)
                PlayTrophyClip(m_Anim, m_SelectClip);
            if (IsFocused())
                PlayTrophyClip(m_FocusAnim, m_FocusSelectClip);
        }
    }
    const int counter = cZoruzozAchievementHandler::Get().m_ChangeCounter;
    if (counter != m_ChangeCounter && IsActive()) {
        m_ChangeCounter = counter;
        ShowUnlockState();
    }
}

// The icon stops being active at once, but IsAnimating stays true until Update sees the "out" clip
// end. It remains visible until Deactivated. Without an "out" clip there is no such wait.
void cTrophyIconComponent::Deactivate()
{
    if (!IsActive())
        return;
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
    if (m_OutClip >= 0 && Player(m_Anim)) {
        PlayTrophyClip(m_Anim, m_OutClip);
        m_Flags |= FlagProcessing;
    }
}

// Ends the icon at once, whatever clip is playing. The ids are cleared, so OnTableChanged has to
// run before the next Activate. ActivateTableTrophies also calls this for icons that have no
// trophy.
void cTrophyIconComponent::Deactivated()
{
    m_Selected = false;
    m_Unlocked = false;
    m_AchievementId = -1;
    m_TableId = -1;
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    if (cGameGUIQVAnim* anim = Player(m_Anim))
        anim->m_Playing = false;
    ShowDefaultPicture(false);
    ReleaseTexture();
    if (m_Owner.IsValid())
        m_Owner.Hide();
}

void cTrophyIconComponent::OnFocused()
{
    m_Flags |= FlagFocused;
    // During the "in" clip the focus clip waits for Update.
    if (IsActive() && !IsAnimating())
        PlayTrophyClip(m_FocusAnim, m_FocusSelectClip);
    // Event 1 tells the screen that focus is on the trophies, and EventSelected then makes this
    // icon the selected one.
    GenerateEvent(1);
    GenerateEvent(EventSelected);
}

// Just the focus animation goes back. The icon stays selected, so its texts remain while focus is
// on the table switch.
void cTrophyIconComponent::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    PlayTrophyClip(m_FocusAnim, m_FocusDefaultClip);
}

void cTrophyIconComponent::OnTouchEnter(int)
{
    gGUISFX.PlaySlot(FocusSFX);
    FocusByTouch(&m_NavNode);
}

void cTrophyIconComponent::OnTouchLeave(int) {}

void cTrophyIconComponent::SetSelected(bool selected, bool immediate)
{
    if (selected == m_Selected)
        return;
    // Stored before the early return, so that Update can play the select clip when the "in" clip
    // is over.
    m_Selected = selected;
    if (!IsActive() || IsAnimating())
        return;
    const int clip = selected ? m_SelectClip : m_DefaultClip;
    if (!immediate) {
        PlayTrophyClip(m_Anim, clip);
        return;
    }
    // Immediate stands the icon at the clip's first frame without playing it, for when the row has
    // just been filled.
    cGameGUIQVAnim* anim = Player(m_Anim);
    if (anim && clip >= 0) {
        anim->ActivateClip(clip);
        anim->m_Iterator.setToAndApply(anim->ClipStart(clip));
        anim->m_Playing = false;
    }
    // A focus clip still running is put back to its own first frame and stopped as well, whichever
    // clip it is.
    cGameGUIQVAnim* focus = Player(m_FocusAnim);
    if (focus && focus->m_Playing && focus->m_Clip >= 0) {
        const int running = focus->m_Clip;
        focus->m_Iterator.setToAndApply(focus->ClipStart(running));
        focus->m_Playing = false;
    }
}

// Finds the trophy of m_TrophyIndex in the given table, so the screen sets that index before the
// call. m_AchievementId stays -1 when there is none, and that is how ActivateTableTrophies decides
// to leave the icon out.
void cTrophyIconComponent::OnTableChanged(int tableId, int catalogueIndex)
{
    m_TableId = tableId;
    m_CatalogueIndex = catalogueIndex;
    m_NameKey.setLength(0);
    m_DescriptionKey.setLength(0);
    m_DoneKey.setLength(0);
    m_AchievementId = -1;

    if (const cZoruzozAchievementHandler::sSocialTrophyGroup* group = SocialGroupOf(tableId);
        group && m_TrophyIndex >= 0 && static_cast<size_t>(m_TrophyIndex) < group->m_Trophies.size()) {
        const cZoruzozAchievementHandler::sSocialTrophy& trophy = group->m_Trophies[static_cast<size_t>(m_TrophyIndex)];
        m_AchievementId = trophy.m_AchievementId;
        SetKey(m_NameKey, trophy.m_NameKey);
        SetKey(m_DescriptionKey, trophy.m_DescriptionKey);
        SetKey(m_DoneKey, trophy.m_DoneKey);
        return;
    }
    // A social group with fewer trophies than icons ends here too, since the screen passes
    // catalogue index -1 for it.
    if (catalogueIndex < 0 || catalogueIndex >= gTableInfoHolder.entries.getCount()) {
        ShowDefaultPicture(false);
        return;
    }
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.GetTableInfo(catalogueIndex);
    // A null table gives -1 and returns below, so table can be used without a test after that.
    m_AchievementId = table ? table->GetAchivementId(m_TrophyIndex) : -1;
    if (m_AchievementId == -1) {
        ShowDefaultPicture(true);
        return;
    }
    const Qv::String shortName = table->GetShortName();
    // Example: short name Abc and index 0 give TRP_Abc_01_NAME, which ToCapitals turns into
    // TRP_ABC_01_NAME.
    m_NameKey.format("TRP_%n_0%n_NAME", shortName, Qv::fs32(m_TrophyIndex + 1));
    m_DescriptionKey.format("TRP_%n_0%n_DESC", shortName, Qv::fs32(m_TrophyIndex + 1));
    m_DoneKey.format("TRP_%n_0%n_DONE", shortName, Qv::fs32(m_TrophyIndex + 1));
    ToCapitals(m_NameKey);
    ToCapitals(m_DescriptionKey);
    ToCapitals(m_DoneKey);
    // The done text is optional: if the string table lacks its key, an unlocked trophy shows its
    // ordinary description.
    if (!StringTable::sInstance || StringTable::sInstance->getIndex(m_DoneKey.view()) < 0)
        m_DoneKey = m_DescriptionKey;
}

Qv::PureUcs2 cTrophyIconComponent::GetName() const { return TrophyText(m_NameKey.view()); }

Qv::PureUcs2 cTrophyIconComponent::GetDescription() const
{
    return TrophyText(m_Unlocked ? m_DoneKey.view() : m_DescriptionKey.view());
}

// --- cTrophyScreen: configuration ------------------------------------------------------

void cTrophyScreen::InitClass(cClassRTIBase* rti, cTrophyScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIProperty("UseLayout", RTI_MEMBER(p, m_UseLayout)));
    rti->AddProperty(RTIProperty("UseFocusToSwitch", RTI_MEMBER(p, m_UseFocusToSwitch)));
    rti->AddProperty(RTIProperty("UseAnimatedChange", RTI_MEMBER(p, m_UseAnimatedChange)));
    rti->AddProperty(RTISetterProperty<cTrophyScreen, cTrophyScreen, const Qv::String&>(
        "TableSwitch", p, &cTrophyScreen::SetTableSwitchClass));
}

cTrophyScreen::cTrophyScreen()
{
    m_UseAutoNav = false;
    // The default picker class, used unless the TableSwitch property names another.
    m_TableSwitchClass = &cTableSwitchComponent::s_ClassRTI;
}

cTrophyScreen::~cTrophyScreen()
{
    // The screen owns the row that OnInitialize made with MakeOwnedRow, so it is destroyed here.
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

void cTrophyScreen::SetTableSwitchClass(const Qv::String& name)
{
    // An empty name means no picker at all. OnInitialize is where the class is used, so a name set
    // after that has no effect.
    m_TableSwitchClass = name.isEmpty() ? nullptr
                                        : InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI,
                                                                            "TableSwitch");
}

// --- cTrophyScreen: initialisation ----------------------------------------------------

void cTrophyScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    GUI::cGUIComponentGroup& group = *m_ComponentGroup;

    // An icon the movie lacks leaves a null in m_Icons, so the others keep their positions and
    // users of the array have to test for null.
    for (int i = 0; i < IconCount; ++i) {
        Qv::EmbeddedString<64> path;
        // Nodes count from 1: i = 0 binds Root.TrophyPanel.Trophy01.
        path.format("Root.TrophyPanel.Trophy0%n", Qv::fs32(i + 1));
        if (!movie || !movie->GetNode(path.view())) {
            LogTrophies("the movie lacks the trophy icon ", path.view());
            continue;
        }
        m_Icons[i] = new cTrophyIconComponent(m_ComponentGroup, movie, path.view(), i);
        m_Icons[i]->m_TrophyIndex = i;
        // The screen starts the icon itself, in ActivateTableTrophies, when the table has a trophy
        // for it.
        m_Icons[i]->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }

    if (m_UseLayout && InfoPaneParts::HasNode(movie, "Root.TrophyPanel.Area")) {
        m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 0);
        m_AreaLayout = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.TrophyPanel.Area"),
                                                   ComponentArea, m_Layout);
        m_AreaLayout->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }

    if (m_TableSwitchClass)
        if (cBasicGUIComponent* picker = InfoPaneParts::CreateComponent(m_TableSwitchClass, group, movie,
                                                                        "Root.TrophyPanel.TableSwitch",
                                                                        ComponentTableSwitch)) {
            picker->ClearFlags(GUI::cGUIComponent::FlagEnabled);
            // These settings exist on cTableSwitchComponent alone; a picker of another class is
            // used just through cTableSwitchInterface.
            if (auto* tables = dynamic_cast<cTableSwitchComponent*>(picker)) {
                tables->SetAutoChangeFilter(false);
                tables->SetFilter(1);
                tables->m_ExtraOptions =
                    cTableSwitchComponent::ExtraOptionsDelegate::create<&cTrophyScreen::AddSocialTrophiesOption>(this);
                // Trophies live in installed tables only.
                tables->m_TableFilter = cTableSwitchComponent::eFilter_Startable;
                tables->m_ShowTrophies = true;
                tables->m_Navigable = m_UseFocusToSwitch;
            }
            // Null if the picker's class does not offer the interface, so each use of
            // m_TableSwitch is tested.
            m_TableSwitch = picker->GetInterface<cTableSwitchInterface>();
        }

    if (InfoPaneParts::HasNode(movie, "Root.TrophyPanel.TrophyName"))
        m_NameText = new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.TrophyPanel.TrophyName"),
                                               ComponentName);
    if (InfoPaneParts::HasNode(movie, "Root.TrophyPanel.TrophyDesc"))
        m_DescriptionText = new cDynamicTextComponent(
            m_ComponentGroup, movie, Qv::PureString("Root.TrophyPanel.TrophyDesc"), ComponentDescription);

    GUI::cGUINavigationLayout& icons = m_IconRow.GetInnerLayout();
    // Without automatic navigation there are two levels: m_NavigationLayout holds m_IconRow, and
    // the row's inner layout holds the icons. With it, the outer layout points at the icon
    // directly.
    if (m_Icons[0]) {
        if (m_UseAutoNav && m_NavigationLayout)
            m_NavigationLayout->SetDefaultNode(&m_Icons[0]->GetNavNode());
        else
            icons.SetDefaultNode(&m_Icons[0]->GetNavNode());
    }
    m_Screen->AutoRegisterTouchableComponents(true);

    // Vertical order is picker, icon row, then the buttons. With both buttons, down from the row
    // leads to back, and home sits beside it.
    if (m_UseFocusToSwitch && !m_UseAutoNav && m_NavigationLayout) {
        GUI::cGUINavigationNode* picker = m_TableSwitch ? m_TableSwitch->GetNavNode() : nullptr;
        if (picker)
            m_NavigationLayout->SetVLink(picker, &m_IconRow);
        GUI::cGUINavigationNode* back = m_UseBackButton ? &m_BackNavNode : nullptr;
        GUI::cGUINavigationNode* home = m_UseHomeButton ? &m_HomeNavNode : nullptr;
        if (back || home) {
            m_NavigationLayout->SetVLink(&m_IconRow, back ? back : home);
            if (back && home) {
                m_NavigationLayout->SetHLink(back, home);
                // The row's vertical link is taken by back, so home gets its way up by hand.
                home->m_Up = &m_IconRow;
            }
        } else if (picker) {
            // With no buttons below, the row links down to the picker, which closes a vertical
            // ring.
            m_NavigationLayout->SetVLink(&m_IconRow, picker);
        }
    }
}

void cTrophyScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_NoTrophyText, movie, "Root.TrophyPanel.NoTrophyText");
    // Shown only for a table without trophies, whatever the movie shows.
    if (m_NoTrophyText.IsValid())
        m_NoTrophyText.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    TOVScreenClips::BindOptional(m_AreaNode, movie, "Root.TrophyPanel.Area");
}

void cTrophyScreen::OnPostInitialize()
{
    cDelayedActivationScreen::OnPostInitialize();
    SetupNodes();
    if (m_NavigationLayout) {
        if (m_UseAutoNav) {
            if (m_TableSwitch)
                m_NavigationLayout->SetDefaultNode(m_TableSwitch->GetNavNode());
        } else {
            // Focus enters through the row; its inner layout then decides which icon gets it.
            m_NavigationLayout->SetDefaultNode(&m_IconRow);
        }
    }
    m_RowFlag = true;
}

void cTrophyScreen::AddSocialTrophiesOption(cTableSwitchComponent::OptionList& options)
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    for (const cZoruzozAchievementHandler::sSocialTrophyGroup& group :
         cZoruzozAchievementHandler::Get().m_SocialTrophyGroups) {
        cTableSwitchComponent::sOption& option = options.add();
        // The group's id serves as the table id, so that SocialGroupOf finds the group again when
        // the option is picked.
        option.m_TableId = group.m_Id;
        // The group's own loaded picture, else a preloaded one of its name.
        option.m_Texture = group.m_Picture ? group.m_Picture->GetTexture() : nullptr;
        if (!option.m_Texture && holder && !group.m_Texture.empty()) {
            Qv::String name;
            name.format("%n%n", holder->GetGFxPath(),
                        Qv::PureString(group.m_Texture.c_str(), static_cast<Qv::s32>(group.m_Texture.size())));
            if (cGUIQVTexture* texture = GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(name))
                option.m_Texture = texture->GetTexture();
        }
    }
}

bool cTrophyScreen::IsNoTrophyTextShown() const
{
    return m_NoTrophyText.IsValid() && m_NoTrophyText.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible);
}

// --- cTrophyScreen: activation ---------------------------------------------------------

void cTrophyScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    // A reactivation keeps the table and the selected icon; any other start takes the active table
    // and no selection.
    if (param != ReactivationParam) {
        m_TableId = gActiveTableID;
        m_CatalogueIndex = gTableInfoHolder.FindTableInfoByContextID(gActiveTableID);
        m_Selected = nullptr;
    }
    // Switching means there are no icons to wait for, so the OnTableChanged call in
    // StartActivation can fill the row directly.
    m_ChangeState = eChange_Switching;
    m_InfoState = 0;
}

void cTrophyScreen::StartActivation()
{
    ActivateButtonLayer();
    m_InitialTable = -1;
    if (m_TableSwitch) {
        m_TableSwitch->SetSelectedTable(m_TableId);
        m_InitialTable = m_TableId;
        // The id is parked while the picker starts. Example: for table 12, m_InitialTable is 12
        // and m_TableId is -1; the picker's report of 12 just puts the id back, while a report of
        // 15 starts a real change.
        m_TableId = -1;
        if (GUI::cGUIComponent* picker =
                m_ComponentGroup ? m_ComponentGroup->GetComponent(ComponentTableSwitch) : nullptr)
            picker->Activate();
    }
    PlayTrophyClip(m_Anim, 0);
    // With animated change ProcessTableChange lowers this to -1, which is not above 0, so the
    // first table appears without delay.
    m_Countdown = 0;
    OnTableChanged();
    // Writes the texts now, not at the first OnUpdate, so they are there during the opening clip.
    UpdateSelectedTrophyInfo();
    // Filling the row may have focused an icon. That is taken back here, and OnActivate enables
    // navigation once the opening clip is over.
    if (m_NavigationLayout)
        m_NavigationLayout->SetFocused(nullptr);
}

bool cTrophyScreen::OnActivate(float)
{
    // False while clip 0 of the screen's animation runs, which keeps navigation from being enabled
    // before it ends.
    if (TOVScreenClips::IsPlaying(m_Anim))
        return false;
    if (m_NavigationLayout)
        m_NavigationLayout->Enable();
    // The row's activation sets its layout's focus display back to the
    // device's default (hidden off a TV), and a row whose focus is hidden
    // cannot be navigated into: it is enabled after its activation.
    m_IconRow.OnActivate();
    m_IconRow.GetInnerLayout().Enable();
    return true;
}

// --- cTrophyScreen: table change -------------------------------------------------------

void cTrophyScreen::OnComponentEvent(int event, int id)
{
    if (event == 4 && id == ComponentTableSwitch) {
        const int table = m_TableSwitch ? m_TableSwitch->GetSelectedTable() : -1;
        if (table == -1 || table == m_TableId)
            return;
        if (m_TableId == -1 && table == m_InitialTable) {
            // The switch reporting the table it was given: shown already.
            m_TableId = table;
            return;
        }
        m_InitialTable = -1;
        m_TableId = table;
        // -1 for a social group: its icons then rest on the group alone, and one beyond the
        // group's last trophy finds nothing.
        m_CatalogueIndex = SocialGroupOf(table) ? -1 : gTableInfoHolder.FindTableInfoByContextID(table);
        // Each new pick starts the count again, so stepping quickly through tables swaps the row
        // just for the last one. With animated change the icons start leaving now and
        // ProcessTableChange counts; otherwise OnUpdate counts first and the old icons stay
        // meanwhile.
        m_Countdown = ChangeFrames;
        if (m_UseAnimatedChange)
            OnTableChanged();
        return;
    }
    // An icon that is leaving is no longer active, so a late event from it cannot take the
    // selection. m_InfoState 0 asks for new texts.
    if (event == cTrophyIconComponent::EventSelected && id >= 0 && id < IconCount && m_Icons[id] &&
        m_Icons[id]->IsActive()) {
        if (m_Selected && m_Selected != m_Icons[id])
            m_Selected->SetSelected(false, false);
        m_Selected = m_Icons[id];
        m_Selected->SetSelected(true, false);
        m_InfoState = 0;
        return;
    }
    if (event == 0 && id >= 0 && id < IconCount && m_Icons[id]) {
        FocusIcon(m_Icons[id]);
        if (m_UseFocusToSwitch)
            m_TrophiesFocused = true;
        return;
    }
    if (event == 0 && id == ComponentBack) {
        OnDefaultBack();
        return;
    }
    // Icons carry their position as id, so an id below IconCount means that focus went to a
    // trophy.
    if (event == 1 && m_UseFocusToSwitch)
        m_TrophiesFocused = id < IconCount;
}

void cTrophyScreen::FocusIcon(cTrophyIconComponent* icon)
{
    if (!icon || !m_NavigationLayout)
        return;
    // Automatic navigation has the icons in the outer layout. Otherwise focus takes two steps: the
    // outer layout to the row, then the row's inner layout to the icon.
    if (m_UseAutoNav) {
        m_NavigationLayout->SetFocused(&icon->GetNavNode());
        return;
    }
    m_NavigationLayout->SetFocused(&m_IconRow);
    m_IconRow.GetInnerLayout().SetFocused(&icon->GetNavNode());
}

void cTrophyScreen::OnUpdate(float)
{
    // Without animated change the swap comes when the count reaches 0: a count of 3 goes 2, 1, 0
    // and swaps on the third update.
    if (!m_UseAnimatedChange && m_Countdown > 0 && --m_Countdown == 0)
        OnTableChanged();
    // A trophy unlocked while it is shown gets its done text.
    if (m_Selected && m_InfoState == 2 && m_Selected->IsUnlocked() != m_InfoUnlocked)
        m_InfoState = 0;
    // Runs before ProcessTableChange, so a selection made there gets its texts on the next update.
    UpdateSelectedTrophyInfo();
    ProcessTableChange();
}

void cTrophyScreen::OnTableChanged()
{
    // In the other two states the icons are already leaving or gone. The change under way then
    // simply ends with the newest table, as it reads m_TableId when it fills the row.
    if (m_ChangeState == eChange_Entering || m_ChangeState == eChange_Shown) {
        for (int i = 0; i < m_ShownCount; ++i)
            m_Shown[i]->Deactivate();
        m_ChangeState = eChange_Leaving;
    }
    // Animated change puts off the new skin until the old icons are gone and drops focus from
    // them; otherwise the skin changes at once.
    if (m_UseAnimatedChange)
        m_IconRow.GetInnerLayout().SetFocused(nullptr);
    else
        ActivateGUISkinByIndex(m_CatalogueIndex);
    // Tried right away, so that a row with nothing left to play can be swapped within this call.
    ProcessTableChange();
}

// With orActive the icons must also have been deactivated; without it just a running "in" or "out"
// clip counts.
bool cTrophyScreen::AnyShownAnimating(bool orActive) const
{
    for (int i = 0; i < m_ShownCount; ++i)
        if (m_Shown[i]->IsAnimating() || (orActive && m_Shown[i]->IsActive()))
            return true;
    return false;
}

void cTrophyScreen::ProcessTableChange()
{
    switch (m_ChangeState) {
    case eChange_Entering:
        if (!AnyShownAnimating(false))
            m_ChangeState = eChange_Shown;
        return;
    case eChange_Shown:
        return;
    case eChange_Leaving:
        if (AnyShownAnimating(true))
            return;
        m_ChangeState = eChange_Switching;
        [[fallthrough]];
    case eChange_Switching:
        // Counting starts after the icons have left, so the pause adds to their "out" clips. A
        // count of 1 or less goes straight on.
        if (m_UseAnimatedChange) {
            --m_Countdown;
            if (m_Countdown > 0)
                return;
            ActivateGUISkinByIndex(m_CatalogueIndex);
        }
        // Clears the ids, flags and selection of the old icons and hides them, so that they can be
        // filled and activated afresh below.
        for (int i = 0; i < m_ShownCount; ++i)
            m_Shown[i]->Deactivated();
        m_ShownCount = 0;
        ActivateTableTrophies();
        return;
    }
}

// Fills m_Shown with the icons that have a trophy, activates them, rebuilds links and layout, and
// settles selection and focus. The order matters: icons have to be active before the selection is
// judged and before SetupArtificalNavNodes collects them.
void cTrophyScreen::ActivateTableTrophies()
{
    m_ShownCount = 0;
    for (int i = 0; i < IconCount; ++i) {
        cTrophyIconComponent* icon = m_Icons[i];
        if (!icon)
            continue;
        // Set again each time, because the case of one or two trophies below gives icons an index
        // other than their position.
        icon->m_TrophyIndex = i;
        icon->OnTableChanged(m_TableId, m_CatalogueIndex);
        if (icon->m_AchievementId != -1 && icon->IsUsable())
            m_Shown[m_ShownCount++] = icon;
        else
            icon->Deactivated();
    }
    // One trophy shows in the middle (icon 1), two on icons 3 and 4: the
    // movie places those icons for such counts.
    if (m_ShownCount == 1 || m_ShownCount == 2) {
        static constexpr int kOne[1] = {1};
        static constexpr int kTwo[2] = {3, 4};
        const int count = m_ShownCount;
        const int* targets = count == 1 ? kOne : kTwo;
        // The icons found at their usual positions are released first, then the target icons are
        // filled in their place.
        for (int k = 0; k < count; ++k)
            m_Shown[k]->Deactivated();
        m_ShownCount = 0;
        for (int k = 0; k < count; ++k) {
            cTrophyIconComponent* icon = m_Icons[targets[k]];
            if (!icon)
                continue;
            // The trophy index is k and not the icon's position: with two trophies icon 3 gets
            // trophy 0 and icon 4 gets trophy 1. This takes the trophies to be numbered from 0
            // without gaps.
            icon->m_TrophyIndex = k;
            icon->OnTableChanged(m_TableId, m_CatalogueIndex);
            if (icon->m_AchievementId != -1 && icon->IsUsable())
                m_Shown[m_ShownCount++] = icon;
        }
    }
    for (int i = 0; i < m_ShownCount; ++i)
        m_Shown[i]->Activate();

    GUI::cGUINavigationLayout& icons = m_IconRow.GetInnerLayout();
    if (!m_UseAutoNav) {
        // Links from the previous table are removed first, as they could lead to icons that are
        // now hidden.
        for (cTrophyIconComponent* icon : m_Icons)
            if (icon) {
                icon->GetNavNode().m_Left = nullptr;
                icon->GetNavNode().m_Right = nullptr;
            }
        for (int i = 1; i < m_ShownCount; ++i)
            icons.SetHLink(&m_Shown[i - 1]->GetNavNode(), &m_Shown[i]->GetNavNode());
        // Closes the ring: with three icons the links are 0-1, 1-2 and 2-0. A single icon is not
        // linked to itself.
        if (m_ShownCount >= 2)
            icons.SetHLink(&m_Shown[m_ShownCount - 1]->GetNavNode(), &m_Shown[0]->GetNavNode());
    }
    if (m_Layout && m_AreaLayout && m_ShownCount >= 1) {
        // The row is rebuilt from the shown icons, so hidden ones take no space.
        m_Layout->m_Objects.removeAll();
        for (int i = 0; i < m_ShownCount; ++i)
            m_Layout->AddObject(&m_Shown[i]->GetLayoutObject());
        m_AreaLayout->UpdateLayout();
    }
    if (m_ShownCount >= 1) {
        // Enabling the row may focus (and so select) its entry: the
        // selection that stands is the one from before.
        cTrophyIconComponent* const kept = m_Selected && m_Selected->IsActive() ? m_Selected : nullptr;
        icons.Enable();
        icons.SetDefaultNode(&m_Shown[0]->GetNavNode());
        m_NoTrophyText.Hide();
        // Selection follows the icon's position, not the trophy: if icon 3 was selected and the
        // new table shows icon 3 too, it stays selected with new texts. Focus moves to it just if
        // the trophies had focus, so a user on the table switch stays there.
        if (kept) {
            for (int i = 0; i < m_ShownCount; ++i)
                if (m_Shown[i] != kept)
                    m_Shown[i]->SetSelected(false, true);
            m_Selected = kept;
            m_InfoState = 0;
            if (m_TrophiesFocused)
                FocusIcon(m_Selected);
        } else {
            // No earlier selection survives, so the first shown icon gets both selection and
            // focus.
            m_Selected = m_Shown[0];
            m_TrophiesFocused = true;
            FocusIcon(m_Selected);
        }
    } else {
        // A table without trophies: the row cannot be entered, focus goes to the picker if there
        // is focus switching, and the old texts are cleared because UpdateSelectedTrophyInfo does
        // nothing without a selection.
        icons.Disable();
        icons.SetDefaultNode(nullptr);
        m_NoTrophyText.Show();
        if (m_NavigationLayout)
            m_NavigationLayout->SetFocused(m_UseFocusToSwitch && m_TableSwitch ? m_TableSwitch->GetNavNode() : nullptr);
        m_Selected = nullptr;
        ClearTexts();
    }
    if (m_UseAutoNav)
        SetupArtificalNavNodes();
    if (m_NavigationLayout)
        m_NavigationLayout->CheckFocusedObject();
    // An icon still in its "in" clip just notes this and Update plays the select clip afterwards;
    // one without that clip takes the selected pose now.
    if (m_Selected)
        m_Selected->SetSelected(true, true);
    // Set for an empty row as well; the next ProcessTableChange then goes on to Shown.
    m_ChangeState = eChange_Entering;
}

void cTrophyScreen::ClearTexts()
{
    if (m_NameText)
        m_NameText->SetText(Qv::PureUcs2());
    if (m_DescriptionText)
        m_DescriptionText->SetText(Qv::PureUcs2());
}

// m_InfoState 0 means the texts are due and 2 that they are written. m_InfoUnlocked keeps the lock
// state they were written for, so that OnUpdate can notice an unlock.
void cTrophyScreen::UpdateSelectedTrophyInfo()
{
    if (!m_Selected || m_InfoState != 0)
        return;
    if (m_NameText)
        m_NameText->SetText(m_Selected->GetName());
    if (m_DescriptionText)
        m_DescriptionText->SetText(m_Selected->GetDescription());
    m_InfoUnlocked = m_Selected->IsUnlocked();
    m_InfoState = 2;
}

void cTrophyScreen::SetupArtificalNavNodes()
{
    cTOVAutoNavInterfaceBase* members[IconCount] = {};
    int count = 0;
    // Icons that are not active stay out of the group, so this has to run after their activation.
    for (int i = 0; i < m_ShownCount; ++i)
        if (m_Shown[i]->IsActive())
            members[count++] = &m_Shown[i]->m_AutoNav;
    auto* area = const_cast<Qv::Fp::Transformable_MaxRectangle*>(TOVAutoNav::AreaOf(m_AreaNode));
    m_GroupNode.Setup(&m_IconRow.GetInnerLayout(), &m_IconRow, area,
                      Qv::StaticArray<cTOVAutoNavInterfaceBase*>(members, count));
}

void cTrophyScreen::AddArtificalNavNodes(tTOVAutoNavList& list)
{
    // An empty group is not offered as a target.
    if (m_UseAutoNav && m_GroupNode.m_Members.getCount() > 0)
        cTOVAutoNavInterfaceBase::Append(list, &m_GroupNode);
}

// --- cTrophyScreen: keys ----------------------------------------------------------------

void cTrophyScreen::OnSwitchFocus(bool toggleRow)
{
    if (toggleRow)
        m_RowFlag = !m_RowFlag;
    const bool hadTrophies = m_TrophiesFocused;
    m_TrophiesFocused = !m_TrophiesFocused;
    if (hadTrophies) {
        if (m_Selected)
            m_Selected->OnFocusLost();
        if (GUI::cGUINavigationNode* node = m_TableSwitch ? m_TableSwitch->GetNavNode() : nullptr)
            node->OnFocused();
    } else {
        if (GUI::cGUINavigationNode* node = m_TableSwitch ? m_TableSwitch->GetNavNode() : nullptr)
            node->OnFocusLost();
        if (m_Selected)
            m_Selected->OnFocused();
    }
}

void cTrophyScreen::MoveInRow(Qv::u32 code)
{
    ++m_RowMoves;
    if (m_TrophiesFocused) {
        if (m_NavigationLayout) {
            // Trophies move through the navigation layout, which gets a button event made up from
            // the code, so the ring of links applies.
            GUI::sButtonEventData move;
            move.m_Button = code;
            m_NavigationLayout->OnButtonEvent(move);
        }
    } else if (m_TableSwitch && m_TableSwitch->IsActive()) {
        // Any code other than right steps back, so callers have to pass a left or right button.
        if (code == GUI::GUI_BUTTON_RIGHT)
            m_TableSwitch->Next();
        else
            m_TableSwitch->Prev();
    }
}

bool cTrophyScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    // With focus switching on, this screen takes no buttons here. Otherwise presses alone are
    // handled, so a release does not act twice.
    if (m_UseFocusToSwitch || event.m_Type != GUI::sButtonEventData::Pressed)
        return false;
    switch (event.m_Button) {
    // Two key groups each drive one of the two rows, and m_RowFlag tells which group acted last.
    // Keys 4 and 7 swap focus and leave the flag true; 30 and 31 swap focus and leave it false.
    case 4:
    case 7:
        OnSwitchFocus(!m_RowFlag);
        gGUISFX.PlaySlot(cTrophyIconComponent::FocusSFX);
        return true;
    case 30:
    case 31:
        OnSwitchFocus(m_RowFlag);
        gGUISFX.PlaySlot(cTrophyIconComponent::FocusSFX);
        return true;
    case 5:
    case 6:
        // Example: with the flag true and trophies focused, 5 and 6 move the trophies. Key 28
        // first switches to the picker and sets the flag false, and the next 5 or 6 switches back
        // before it moves.
        if (!m_RowFlag)
            OnSwitchFocus(true);
        MoveInRow(event.m_Button);
        return true;
    case 29:
    case 28:
        if (m_RowFlag)
            OnSwitchFocus(true);
        // Translated to the plain left and right buttons, which is what MoveInRow compares with.
        MoveInRow(event.m_Button == 29 ? GUI::GUI_BUTTON_RIGHT : GUI::GUI_BUTTON_LEFT);
        return true;
    default:
        return false;
    }
}

// --- cTrophyScreen: deactivation -----------------------------------------------------------

void cTrophyScreen::Deactivate(int param)
{
    // Browsing may have put on another table's skin, so leaving brings back the active table's. A
    // reactivation keeps the browsed one.
    if (param != ReactivationParam)
        ActivateGUISkin(gActiveTableID);
    // Clip 1 is the closing clip, and OnDeactivate returns false until it ends.
    PlayTrophyClip(m_Anim, 1);
    m_IconRow.OnDeactivate();
    for (int i = 0; i < m_ShownCount; ++i)
        m_Shown[i]->Deactivate();
    cDelayedActivationScreen::Deactivate(param);
}

bool cTrophyScreen::OnDeactivate(float) { return !TOVScreenClips::IsPlaying(m_Anim); }

void cTrophyScreen::Deactivated()
{
    // Hides the icons and frees their textures even if an "out" clip is still running.
    for (int i = 0; i < m_ShownCount; ++i)
        m_Shown[i]->Deactivated();
    m_ShownCount = 0;
    cDelayedActivationScreen::Deactivated();
}
