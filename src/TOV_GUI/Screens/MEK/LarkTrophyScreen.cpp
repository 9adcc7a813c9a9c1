/*
 * Presents the trophies as a scrolling list: a data handler copies them from the achievement
 * service into its own entries, and the list box has those entries written into row components
 * bound to movie nodes. OnInitialize fills the entries before it creates the list box, and
 * StartActivation refills the same handler on each visit. OnPreRender passes the clip area to the
 * bound rows. Opening and closing are two clips on one animation node, and the activation
 * callbacks report completion once that node has stopped playing.
 */
#include "TOV_GUI/Screens/MEK/LarkTrophyScreen.h"

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/MovieRows.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/gui_skin.h"
#include "scene/space.h"
#include "table_info_holder.h"

namespace LarkTrophy {

constexpr float kMinTextSize = 12.0f;

void Fit(cGUIQVMovieNodeOwner& node, const Qv::Ucs2& text)
{
    // A row may lack this node, in which case its text is simply left out.
    if (node.IsValid())
        node.SetScaleText(Qv::PureUcs2(text.units(), text.length()), -1.0f, kMinTextSize);
}

void Shown(cGUIQVMovieNodeOwner& node, bool shown)
{
    if (node.IsValid())
        node.SetShown(shown);
}

Qv::Ucs2 KeyText(const std::string& key)
{
    // The length travels with the pointer, so the key's size comes from the std::string and not
    // from a search for a terminator.
    return Qv::Ucs2(TOVGUIHelpers::TableText(Qv::PureString(key.c_str(), Qv::s32(key.size()))));
}

// Clip 0 or 1 of the screen's own animation, once from its start.
void PlayScreenClip(const cGUIQVMovieNodeOwner& anim, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    // A transition the movie lacks is skipped. With a single clip, opening plays clip 0, while
    // closing asks for clip 1, finds 1 >= 1 and returns.
    if (!player || clip >= TOVGUIHelpers::ClipCount(player))
        return;
    player->ActivateClip(clip);
    // Looping must be off: OnActivate and OnDeactivate wait for the animation to stop, and a
    // looping clip would keep them waiting.
    player->m_Loop = false;
    player->m_Playing = true;
}

} // namespace LarkTrophy


// --- rows -------------------------------------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cAchiRowBase)
void cAchiRowBase::InitClass(cClassRTIBase* rti, cAchiRowBase* p) { rti->AddParent<cBasicGUIComponent>(p); }

RTI_DEFINE_CLASS(cAchiRowDefaultRow)
void cAchiRowDefaultRow::InitClass(cClassRTIBase* rti, cAchiRowDefaultRow* p) { rti->AddParent<cAchiRowBase>(p); }

void cAchiRowDefaultRow::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    // With a node only the owner is bound here; the children follow in SetupNodes. Without one the
    // children are dropped as well, so that none still refers to a node of the former movie.
    if (node) {
        m_Owner.Set(movie, node);
        return;
    }
    m_Owner.Invalidate();
    for (cGUIQVMovieNodeOwner* child : {&m_Name, &m_Desc, &m_BG, &m_Icon})
        child->Invalidate();
}

void cAchiRowDefaultRow::SetupNodes()
{
    TOVMovieNodes::BindChild(m_Owner, m_Name, "TrophyName");
    TOVMovieNodes::BindChild(m_Owner, m_Desc, "TrophyDesc");
    TOVMovieNodes::BindChild(m_Owner, m_BG, "BG");
    TOVMovieNodes::BindChild(m_Owner, m_Icon, "Icon");
}

void cAchiRowDefaultRow::SetData(const cAchiDataEntry* entry)
{
    if (!entry)
        return;
    // The row keeps a copy because CreateEntries empties the array the entry lives in, which would
    // leave a stored pointer dangling.
    m_Shown = *entry;
    // Undoes an earlier SetEmpty, which hides the name and description of a slot.
    for (cGUIQVMovieNodeOwner* node : {&m_Name, &m_Desc, &m_BG, &m_Icon})
        LarkTrophy::Shown(*node, true);
    LarkTrophy::Fit(m_Name, entry->name);
    LarkTrophy::Fit(m_Desc, entry->description);
    // The texts are already in place, so a missing icon plane costs the row only its picture.
    cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    if (!plane)
        return;
    // A locked trophy has an empty icon name and ends up with the default texture. That branch
    // also resets a reused slot: if it showed an unlocked trophy before, the old picture must not
    // stay on the locked one.
    cGUIQVTexture* picture = entry->icon.isEmpty() ? nullptr : InfoPaneParts::PreloadedPicture(entry->icon);
    if (picture)
        plane->SetTexture(picture);
    else
        plane->SetDefaultTexture(true);
}

void cAchiRowDefaultRow::SetEmpty()
{
    LarkTrophy::Shown(m_Name, false);
    LarkTrophy::Shown(m_Desc, false);
}

void cAchiRowDefaultRow::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    for (cGUIQVMovieNodeOwner* node : {&m_Name, &m_Desc, &m_Icon, &m_BG})
        if (node->IsValid())
            node->SetWorldBorder(clip, 0);
    zzrows::ShowInsideClip(m_Owner, m_BG, clip);
}

// --- the list's rows ------------------------------------------------------------------------

int cAchiData::Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner)
{
    const int count = OnMovieChanged(rows, touch, owner);
    // Only the first setup forgets the focus; a later OnMovieChanged rebinds the rows and keeps
    // the focused slot number.
    m_FocusedRow = -1;
    return count;
}

int cAchiData::OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner)
{
    if (!rows)
        return 0;
    return zzrows::BindMovieRows(m_Rows, rows, owner, m_RowClass, 2, "Trophy");
}

// Row is a slot in the visible window and item an index into the entries, so each has its own
// bounds check. With the list scrolled down by five, slot 0 receives item 5.
void cAchiData::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool)
{
    // A slot without an entry keeps what it showed.
    if (row < 0 || row >= m_Rows.getCount() || item < 0 || item >= m_Entries.getCount())
        return;
    m_Rows[row]->SetData(&m_Entries[item]);
}

void cAchiData::SetFocused(GUI::cGUIComponentGroup*, int row, int)
{
    // The old slot is cleared before the new one is set, so focusing the same slot again still
    // ends with it focused. GetRow returns null for -1, which covers the state before the first
    // focus.
    if (cAchiRowBase* previous = GetRow(m_FocusedRow))
        previous->SetFocused(false);
    m_FocusedRow = row;
    if (cAchiRowBase* focused = GetRow(row))
        focused->SetFocused(true);
}

void cAchiData::CreateEntries()
{
    // Starting from empty lets this run at initialization and again at each activation without
    // duplicating trophies.
    m_Entries.removeAll();
    // The version rises with each rebuild, even when the number of entries stays the same and only
    // a text or picture differs.
    ++m_DataVersion;
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    // Groups are flattened in order and leave no boundary behind: groups of three and two trophies
    // become items 0 to 4.
    for (const cZoruzozAchievementHandler::sSocialTrophyGroup& group : achievements.m_SocialTrophyGroups)
        for (const cZoruzozAchievementHandler::sSocialTrophy& trophy : group.m_Trophies) {
            // The reference points into the growing array, so it must not be used after the next
            // add.
            sEntry& entry = m_Entries.add();
            entry.name = LarkTrophy::KeyText(trophy.m_NameKey);
            const bool unlocked = achievements.IsAchivementUnlocked(trophy.m_AchievementId);
            entry.description = LarkTrophy::KeyText(unlocked ? trophy.m_DoneKey : trophy.m_DescriptionKey);
            // For a locked trophy the icon stays empty, which is what SetData tests for.
            if (unlocked)
                entry.icon = Qv::String(Qv::PureString(trophy.m_TexturePath.c_str(), Qv::s32(trophy.m_TexturePath.size())));
        }
}

void cAchiData::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    if (!clip.IsValid())
        return;
    // Slots whose movie node was dropped are passed over until they are bound again.
    for (cAchiRowBase* row : m_Rows)
        if (row->GetOwner().IsValid())
            row->UpdateClipArea(clip);
}

// --- the screen -------------------------------------------------------------------------------

RTI_DEFINE_CLASS(cLarkTrophyScreen)
void cLarkTrophyScreen::InitClass(cClassRTIBase* rti, cLarkTrophyScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // The property has to be set before OnInitialize, which reads the scroll bar class once and
    // creates the bar from it.
    rti->AddProperty(RTISetterProperty<cLarkTrophyScreen, cLarkTrophyScreen, const Qv::String&>(
        "ScrollBar", p, &cLarkTrophyScreen::SetScrollBarClass));
}

cLarkTrophyScreen::cLarkTrophyScreen() { m_UseAutoNav = false; }

cLarkTrophyScreen::~cLarkTrophyScreen() = default;

void cLarkTrophyScreen::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

void cLarkTrophyScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Binds m_Area before the list's scroller is given its address.
    SetupNodes();

    // The row class is found by its registered name, so renaming the class means changing this
    // string too.
    m_Data = Qv::SharedPointer<cAchiData>(
        new cAchiData(cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cAchiRowDefaultRow"))));
    // The entries must exist before the list box does, so that GetDataSize already gives the real
    // count when the list is built.
    m_Data->CreateEntries();

    cGUIListBox::sDescriptor list;
    list.m_ConfirmButton = 0;
    list.m_PrevButton = int(ButtonPrevRow);
    list.m_NextButton = int(ButtonNextRow);
    // Without wrapping the list has real ends, which ScrollByMenuKey relies on to hand the key
    // over to the navigation.
    list.m_Wrap = false;
    list.m_Animated = true;
    list.m_HighlightOnlyWhenFocused = true;
    list.m_NoHighlight = m_UseAutoNav;
    list.m_UpperScrollThreshold = 0.8f;
    list.m_LowerScrollThreshold = -1.0f;
    m_ListBox = new cGUIListBox(m_ComponentGroup, list, cGUIListBox::HandlerPtr(m_Data.get()), movie,
                                Qv::PureString("Root.TrophyPanel.TrophyList"), ComponentListBox);

    cAbstractSelector::sDescriptor selector = cAbstractSelector::VerticalListDescriptor();
    selector.m_Scroller.m_ItemHeight = 0.25f;
    // The scroller gets the address of a member, so a later SetupNodes rebinds the same object and
    // the pointer stays good.
    selector.m_Scroller.m_Area = &m_Area;
    m_ListBox->SetSelectorDescriptor(selector);

    if (m_ScrollBarClass)
        if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, *m_ComponentGroup, movie,
                                                                     "Root.TrophyPanel.ScrollBar", ComponentScrollBar)) {
            // The class name comes from a property, so the created component is checked. If it is
            // not a scroll bar, m_ScrollBar stays null and the list works without one.
            m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
            if (m_ScrollBar) {
                m_ScrollBar->SetPlayAnimOnDeactivate(false);
                m_ScrollBar->SetTarget(m_ListBox->GetScrollBarTarget());
            }
        }

    // Comes after the list and the scroll bar have been created, so both can be registered for
    // touch.
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&m_ListBox->GetNavNode());
}

void cLarkTrophyScreen::SetupNodes()
{
    // Without a screen an empty movie is passed on, and the three nodes are bound as optional
    // ones.
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_ClipArea, movie, "Root.TrophyPanel.ClipArea");
    TOVScreenClips::BindOptional(m_Area, movie, "Root.TrophyPanel.Area");
}

void cLarkTrophyScreen::StartActivation()
{
    ActivateButtonLayer();
    LarkTrophy::PlayScreenClip(m_Anim, 0);
    if (m_Data)
        m_Data->CreateEntries();
}

// Activation counts as finished only when the opening clip has stopped.
bool cLarkTrophyScreen::OnActivate(float) { return !TOVScreenClips::IsPlaying(m_Anim); }

void cLarkTrophyScreen::Deactivate(int param)
{
    if (param != ReactivationParam)
        ActivateGUISkin(gActiveTableID);
    // The closing clip starts before the base class takes over, so OnDeactivate already finds it
    // playing and the screen stays up until it ends.
    LarkTrophy::PlayScreenClip(m_Anim, 1);
    cDelayedActivationScreen::Deactivate(param);
}

bool cLarkTrophyScreen::OnDeactivate(float) { return !TOVScreenClips::IsPlaying(m_Anim); }

bool cLarkTrophyScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Held events are refused first, so keeping a button down does not scroll on by itself.
    if (!m_ListBox || event.m_Type == GUI::sButtonEventData::Held)
        return false;
    if (event.m_Button == ButtonMenuUp || event.m_Button == ButtonMenuDown)
        return ScrollByMenuKey(event);
    if (event.m_Button != ButtonPrevRow && event.m_Button != ButtonNextRow)
        return false;
    return m_ListBox->OnButtonEvent(event);
}

bool cLarkTrophyScreen::ScrollByMenuKey(GUI::sButtonEventData& event)
{
    // The rows show no cursor, so a keyboard player only sees the list move:
    // each press moves the window one row while the list can go that way,
    // wherever the focus is (the screen opens with it on Back); at its ends
    // the key is left to the navigation, which moves the focus on.
    const bool down = event.m_Button == ButtonMenuDown;
    const int top = m_ListBox->GetTop();
    const int visible = m_ListBox->GetVisibleRows();
    // With 12 entries and 5 visible rows, down works at top 6 because 11 < 12, and stops at top 7
    // because 12 >= 12. A list shorter than its window, say 3 entries in 5 rows, refuses both
    // directions.
    if (down ? top + visible >= m_ListBox->GetCount() : top <= 0)
        return false;
    // With the cursor on the window's edge the list's own step moves the
    // window by one row, with its sound and its edge animation.
    m_ListBox->MoveSelection(down ? visible - 1 : 0);
    // Works on a copy so that the caller's event keeps its menu button.
    GUI::sButtonEventData step = event;
    step.m_Button = down ? ButtonNextRow : ButtonPrevRow;
    return m_ListBox->OnButtonEvent(step);
}

// The borders are renewed before rendering because the rows move while the list scrolls with
// animation.
void cLarkTrophyScreen::OnPreRender()
{    if (m_Data)
        m_Data->UpdateClipArea(m_ClipArea);
}
