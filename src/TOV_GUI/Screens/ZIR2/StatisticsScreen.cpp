/*
 * Lists the running table's statistics, either for all time or since the last reset, with a
 * filter, a reset button, scroll arrows and the table's icon. The screen's m_AllTime decides the
 * view; OnFilterChanged passes it to the row data, the filter text and the chooser. The list box
 * works through cStatisticsData, which reads names and values from the table's audits and writes
 * them to the movie's rows. The audits pointer is taken in Activate and dropped in Deactivated, so
 * code that uses it must accept null. The profile event and the list's keyboard handler are
 * attached only while the screen is in use.
 */
#include "TOV_GUI/Screens/ZIR2/StatisticsScreen.h"

#include "CFrond/Common/FRStr.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/MovieRows.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "table_info_holder.h"

namespace {

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::PlayClip;

// Both keys serve twice, as chooser options and as the filter text, so the two places show the
// same wording.
const char* const kAllTimeKey = "STATISTICS_ALL_TIME";
const char* const kSinceResetKey = "STATISTICS_LAST_RESET";

// OnMovieChanged adds one m_Rows entry for each name in this order, so the order must agree with
// eRowNode. The "Value" node of the third row, for example, is entry 2 * 4 + 3 = 11.
const char* const kRowNodes[cStatisticsData::NodesPerRow] = {"BackgroundOn", "BackgroundOff", "Name", "Value"};

struct sButton {
    const char* path;
    int id;
};
constexpr sButton kStatisticsArrows[2] = {{"Root.Leaderboard.ArrowUp", cStatisticsScreen::ComponentArrowUp},
                                          {"Root.Leaderboard.ArrowDown", cStatisticsScreen::ComponentArrowDown}};

void Log(const char* text)
{
    if (GUI::log_gui.isLogging(Qv::LogWarning))
        GUI::log_gui.log_(Qv::LogWarning, "statistics screen: %n", Qv::PureString(text));
}

// The running table's audits, or null.
cRunningTableAudits* RunningTable()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    return game ? game->GetRunningAudits() : nullptr;
}

void Fit(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    // A node that the movie lacks is skipped, so a row may come without a name or a value.
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, 12.0f);
}

} // namespace

// --- cStatisticsData ------------------------------------------------------------------

int cStatisticsData::GetDataSize()
{
    // No table and a negative count both read as an empty list, which SetupRow relies on when it
    // compares the item with this size.
    if (!m_Table)
        return 0;
    const int count = m_Table->GetStatsNum();
    return count > 0 ? count : 0;
}

int cStatisticsData::Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                                cGUIQVMovieNodeOwner* owner)
{
    // A fresh start forgets the focus, while OnMovieChanged on its own keeps it as far as the new
    // rows allow.
    m_FocusedRow = -1;
    return OnMovieChanged(rows, touch, owner);
}

// Rebuilds the row tables from the movie and returns how many rows it has. m_RowOwners and m_Shown
// get one entry per row and m_Rows one per child node, so they must be cleared and filled
// together.
int cStatisticsData::OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner)
{
    m_ClipArea.Invalidate();
    m_Rows.removeAll();
    m_RowOwners.removeAll();
    m_Shown.removeAll();
    if (!owner || !owner->IsValid())
        return 0;
    const Qv::SharedPointer<cGUIQVMovie>& movie = owner->GetMovie();
    BindOptional(m_ClipArea, movie, "Root.Leaderboard.ClipArea");
    // Rows are numbered from 1 and the first missing number ends the search: with Row1, Row2 and
    // Row4 the list has two rows.
    for (int n = 1;; ++n) {
        Qv::EmbeddedString<16> name;
        name.format("Row%n", Qv::fs32(n));
        cGUIQVMovieNode* rowNode = owner->FindNodeByName(name.view());
        if (!rowNode)
            break;
        cGUIQVMovieNodeOwner& row = m_RowOwners.add();
        row.Set(movie, rowNode);
        for (const char* child : kRowNodes) {
            // The entry is added even when the child is missing and then stays invalid. Skipping
            // it would shift the nodes of all later rows.
            cGUIQVMovieNodeOwner& node = m_Rows.add();
            if (cGUIQVMovieNode* found = row.FindNodeByName(Qv::PureString(child)))
                node.Set(movie, found);
        }
        m_Shown.add();
    }
    // Focus on a row that is gone moves to the last one: row 5 of a movie with four rows becomes
    // 3, and with no rows it becomes -1.
    if (m_FocusedRow >= m_Shown.getCount())
        m_FocusedRow = m_Shown.getCount() - 1;
    return m_Shown.getCount();
}

// Callers check the row first; there is no range test here. Focus shows in two ways, by the text
// colour and by swapping the two backgrounds.
void cStatisticsData::Highlight(int row, bool focused)
{
    for (eRowNode text : {NodeName, NodeValue}) {
        cGUIQVMovieNodeOwner& node = Node(row, text);
        if (!node.IsValid() || !node.AsTextNode())
            continue;
        if (focused)
            node.SetSelectionTextColor(true);
        else
            node.SetDefaultTextColor(true);
    }
    Node(row, NodeBackgroundOn).SetShown(focused);
    Node(row, NodeBackgroundOff).SetShown(!focused);
}

// Here row is a place in the movie and item an index into the statistics, so the same row gets
// different items as the list scrolls.
void cStatisticsData::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool focused)
{
    if (row < 0 || row >= m_Shown.getCount())
        return;
    sShown& shown = m_Shown[row];
    // Rows past the end of the data are emptied rather than left alone, or they would go on
    // showing the item they had before.
    if (item < 0 || item >= GetDataSize()) {
        shown.m_Name.setLength(0);
        shown.m_Value.setLength(0);
    } else {
        // The table's strings end with this block, so the Fit calls below take their views from
        // m_Shown, which stays.
        const FRUcs2 name = m_Table->GetStatName(item);
        const FRUcs2 value = m_Table->GetStatValue(item, m_AllTime ? 1 : 0);
        shown.m_Name.set(name.View());
        shown.m_Value.set(value.View());
    }
    const bool blank = shown.m_Name.isEmpty() && shown.m_Value.isEmpty();
    Fit(Node(row, NodeName), blank ? InfoPaneTexts::Empty() : shown.m_Name.view());
    Fit(Node(row, NodeValue), blank ? InfoPaneTexts::Empty() : shown.m_Value.view());
    // Setting up an unfocused row clears the focus only if it was on that row: with the focus on
    // row 2, setting up row 1 leaves it, and setting up row 2 without focus makes it -1.
    if (focused)
        m_FocusedRow = row;
    else if (m_FocusedRow == row)
        m_FocusedRow = -1;
    Highlight(row, focused);
}

void cStatisticsData::SetFocused(GUI::cGUIComponentGroup*, int row, int)
{
    // The old row is tested against the current count because OnMovieChanged can return early with
    // no rows and leave m_FocusedRow as it was.
    if (m_FocusedRow >= 0 && m_FocusedRow < m_Shown.getCount())
        Highlight(m_FocusedRow, false);
    // Any row outside the list, such as -1, means that no row is focused.
    m_FocusedRow = row >= 0 && row < m_Shown.getCount() ? row : -1;
    if (m_FocusedRow >= 0)
        Highlight(m_FocusedRow, true);
}

// Runs before each render through OnPreRender, so the border and the shown rows follow the list
// while it moves.
void cStatisticsData::UpdateClipArea()
{
    if (!m_ClipArea.IsValid())
        return;
    for (cGUIQVMovieNodeOwner& node : m_Rows)
        if (node.IsValid())
            node.SetWorldBorder(m_ClipArea, 0);
    // The list's extra rows stand outside the box while it rests.
    for (int row = 0; row < m_RowOwners.getCount(); ++row) {
        // The lit background is passed along with the row; the unlit one stands in when the movie
        // has no lit one.
        const cGUIQVMovieNodeOwner& on = Node(row, NodeBackgroundOn);
        zzrows::ShowInsideClip(m_RowOwners[row], on.IsValid() ? on : Node(row, NodeBackgroundOff), m_ClipArea);
    }
}

bool cStatisticsData::IsRowShown(int row) const
{
    return row >= 0 && row < m_RowOwners.getCount() && zzrows::RowVisible(m_RowOwners[row]);
}

// --- cStatisticsScreen: configuration ----------------------------------------------------

RTI_DEFINE_CLASS(cStatisticsScreen)
void cStatisticsScreen::InitClass(cClassRTIBase* rti, cStatisticsScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // The property goes through a setter because the name must be resolved to a class.
    // OnInitialize creates the bar, so the property has to be set before that.
    rti->AddProperty(RTISetterProperty<cStatisticsScreen, cStatisticsScreen, const Qv::String&>(
        "ScrollBar", p, &cStatisticsScreen::SetScrollBarClass));
}

cStatisticsScreen::cStatisticsScreen() = default;

cStatisticsScreen::~cStatisticsScreen()
{
    // The keyboard handler and the profile event both refer to this screen. Deactivate detaches
    // them too, but a screen destroyed while still active gets here without it.
    RemoveKeyboardEventHandler(&m_ListKeyboardHandler);
    m_ProfileHandler.Unregister();
    m_IconTexture.Destroy();
}

void cStatisticsScreen::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

// --- cStatisticsScreen: initialisation ------------------------------------------------------

void cStatisticsScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    GUI::cGUIComponentGroup& group = *m_ComponentGroup;

    m_Data = Qv::SharedPointer<cStatisticsData>(new cStatisticsData);
    cGUIListBox::sDescriptor list;
    // OnButtonEvent forwards these two codes to the list box and OnKeyEvent translates keys into
    // them, so all three places must agree.
    list.m_PrevButton = 30;
    list.m_NextButton = 31;
    list.m_Wrap = false;
    list.m_Animated = true;
    list.m_HighlightOnlyWhenFocused = true;
    m_ListBox = new cGUIListBox(m_ComponentGroup, list, cGUIListBox::HandlerPtr(m_Data.get()), movie,
                                Qv::PureString("Root.Leaderboard.ListBox"), ComponentListBox);
    // The selector gets the address of this member, so the node is bound before the descriptor is
    // filled. SetupNodes binds it again later, and the address stays the same.
    BindOptional(m_TouchScrollArea, movie, "Root.Leaderboard.TouchScrollArea");
    cAbstractSelector::sDescriptor selector = cAbstractSelector::VerticalListDescriptor();
    if (m_TouchScrollArea.IsValid())
        selector.m_Scroller.m_Area = &m_TouchScrollArea;
    m_ListBox->SetSelectorDescriptor(selector);

    // The scroll bar is optional: without a class, or with a component of another type,
    // m_ScrollBar stays null and the list works without it.
    if (m_ScrollBarClass)
        if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, group, movie,
                                                                     "Root.Leaderboard.ScrollBar", ComponentScrollBar)) {
            m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
            if (m_ScrollBar) {
                m_ScrollBar->SetPlayAnimOnDeactivate(false);
                m_ScrollBar->SetTarget(m_ListBox->GetScrollBarTarget());
            }
        }

    // The filter button, chooser, reset button and arrows are created only if the movie has their
    // nodes, so one screen class can serve movies with different parts.
    if (InfoPaneParts::HasNode(movie, "Root.Leaderboard.FilterBtn"))
        m_FilterButton = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboard.FilterBtn"),
                                                  ComponentFilterButton, -1.0f, nullptr, true);
    if (InfoPaneParts::HasNode(movie, "Root.Leaderboard.FilterChooser")) {
        cGUIChooserBase::sDescriptor descriptor;
        m_FilterChooser = new cGUIChooser(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboard.FilterChooser"),
                                          descriptor, ComponentFilterChooser, -1.0f);
        // The options carry a value of their own, and the screen reads and sets the choice by that
        // value, so their order may change freely.
        m_FilterChooser->AddOption(Qv::PureString(kAllTimeKey), ValueAllTime);
        m_FilterChooser->AddOption(Qv::PureString(kSinceResetKey), ValueSinceReset);
    }
    // No pointer is kept for the reset button or the arrows; OnComponentEvent recognises them by
    // id.
    if (InfoPaneParts::HasNode(movie, "Root.Leaderboard.ResetBtn"))
        new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboard.ResetBtn"),
                                 ComponentResetButton, -1.0f, nullptr, true);
    for (const sButton& arrow : kStatisticsArrows)
        if (InfoPaneParts::HasNode(movie, arrow.path))
            new cPressableGUIButton(m_ComponentGroup, movie, Qv::PureString(arrow.path), arrow.id, -0.5f);

    m_Screen->AutoRegisterTouchableComponents(true);
}

void cStatisticsScreen::OnPostInitialize()
{
    m_ListKeyboardHandler.m_Owner = this;
    m_ListKeyboardHandler.SetPriority(ListKeyboardPriority);
    m_ListKeyboardHandler.SetId(ListKeyboardId);
    cDelayedActivationScreen::OnPostInitialize();
    // The view is set to all time here and not in Activate, so the player's choice lasts when the
    // screen is closed and opened again.
    m_AllTime = true;
    if (m_Data) {
        m_Data->SetTable(RunningTable());
        m_Data->SetAllTime(m_AllTime);
        m_Data->Changed();
    }
    // The filter button has the first focus; without one the list.
    if (m_NavigationLayout) {
        if (m_FilterButton)
            m_NavigationLayout->SetDefaultNode(&m_FilterButton->GetNavNode());
        else if (m_ListBox)
            m_NavigationLayout->SetDefaultNode(&m_ListBox->GetNavNode());
    }
    SetupNodes();
}

void cStatisticsScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_TouchScrollArea, movie, "Root.Leaderboard.TouchScrollArea");
    BindOptional(m_TableIcon, movie, "Root.Leaderboard.TableIcon");
    BindOptional(m_Anim, movie, "Root.Anim");
    BindOptional(m_FilterText, movie, "Root.Leaderboard.FilterText");
}

// --- cStatisticsScreen: activation ------------------------------------------------------------

void cStatisticsScreen::TakeRunningTable()
{
    cRunningTableAudits* table = RunningTable();
    if (!table)
        Log("no table runs; the list stays empty");
    // A null table is passed on as well, so the list becomes empty instead of keeping the previous
    // table's audits.
    if (m_Data) {
        m_Data->SetTable(table);
        m_Data->Changed();
    }
}

void cStatisticsScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    m_TableID = GetPlayTableID();
    // Without a table, or with one outside the catalogue, the index is negative and ShowTableIcon
    // falls back to the node's own picture.
    m_CatalogueIndex = m_TableID >= 0 ? gTableInfoHolder.FindTableInfoByContextID(m_TableID) : -1;
    TakeRunningTable();
}

void cStatisticsScreen::ShowTableIcon()
{
    cGUIQVPlaneNode* plane = m_TableIcon.IsValid() ? m_TableIcon.AsPlane() : nullptr;
    if (!plane)
        return;
    Qv::SharedPointer<cTableInfoBase> entry;
    if (m_CatalogueIndex >= 0)
        entry = gTableInfoHolder.GetTableInfo(m_CatalogueIndex);
    Qv::PlaneTexture* texture = entry ? entry->icon.GetTexture() : nullptr;
    if (texture) {
        // The plane is given the address of m_IconTexture, so it has to be a member and not a
        // local. In the other branch the plane is switched back to its default before the texture
        // is destroyed.
        m_IconTexture.CreateRef(texture);
        plane->SetTexture(&m_IconTexture);
    } else {
        // A table outside the catalogue (or without an icon): the node's own
        // picture.
        plane->SetDefaultTexture(true);
        m_IconTexture.Destroy();
    }
}

void cStatisticsScreen::StartActivation()
{
    // Removing the handler first keeps a repeated activation from adding it twice.
    RemoveKeyboardEventHandler(&m_ListKeyboardHandler);
    AddKeyboardEventHandler(&m_ListKeyboardHandler, true);
    ActivateButtonLayer();
    ShowTableIcon();
    // Passing false also sets the chooser, which may still show another choice than m_AllTime.
    OnFilterChanged(false);
    if (m_ListBox)
        m_ListBox->Refresh();
    if (m_Data) {
        m_Data->SetAllTime(m_AllTime);
        m_Data->Changed();
    }
    PlayClip(m_Anim, "in");
    if (cUserProfileHandler* profiles = cUserProfileHandler::Get())
        m_ProfileHandler.Register(profiles->m_LoadedEvent,
                                  Qv::Delegate<void()>::create<&cStatisticsScreen::OnUserProfileChanged>(this));
}

void cStatisticsScreen::OnUserProfileChanged()
{
    // A newly loaded profile can bring other values, so the list is told to read them again; the
    // chosen view stays.
    if (m_Data) {
        m_Data->SetAllTime(m_AllTime);
        m_Data->Changed();
    }
    OnFilterChanged(false);
}

// Answers true once the "in" clip started by StartActivation has ended, or at once if it does not
// play.
bool cStatisticsScreen::OnActivate(float) { return !IsPlaying(m_Anim); }

void cStatisticsScreen::TriggerActivationEvent() const
{
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()));
    event.Trigger();
}

void cStatisticsScreen::OnPreRender()
{
    if (m_Data)
        m_Data->UpdateClipArea();
}

// --- cStatisticsScreen: the view and the clearing --------------------------------------------------

void cStatisticsScreen::OnFilterChanged(bool fromChooser)
{
    if (m_Data) {
        m_Data->SetAllTime(m_AllTime);
        m_Data->Changed();
    }
    if (m_FilterText.IsValid()) {
        m_ShownFilterText.set(InfoPaneTexts::Of(Qv::PureString(m_AllTime ? kAllTimeKey : kSinceResetKey)));
        m_FilterText.SetScaleText(m_ShownFilterText.view(), -1.0f, 12.0f);
    }
    // When the change came from the chooser, it already shows the new choice and is not set again.
    if (!fromChooser && m_FilterChooser)
        m_FilterChooser->SetSelectedByData(m_AllTime ? ValueAllTime : ValueSinceReset);
}

void cStatisticsScreen::OnClearAudits()
{
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("AUDITS_AREYOUSURE"), 1, 1, 0);
    // This method only asks. The audits are cleared in OnClearAudits_Yes, which runs if the first
    // answer is chosen; the cancel answer has no function.
    box->AddFunction(Qv::PureString("CLEAR_AUDITS"), 0,
                     cGUIMsgBoxProcess::Function::create<&cStatisticsScreen::OnClearAudits_Yes>(this));
    box->AddFunction(Qv::PureString("MBCANCEL"), 1);
}

void cStatisticsScreen::OnClearAudits_Yes(cGUIMsgBoxProcess*)
{
    // The table is looked up when the answer comes, not when the question is asked. If the screen
    // was deactivated in between, the pointer is null and nothing is cleared.
    cRunningTableAudits* table = m_Data ? m_Data->GetTable() : nullptr;
    if (!table) {
        Log("no table runs; there are no audits to clear");
        return;
    }
    // The view switches to the values since the reset, so the player sees the effect of the
    // clearing; OnFilterChanged below brings the text and the chooser into line.
    m_AllTime = false;
    table->ClearAudits();
    if (m_Data) {
        m_Data->SetAllTime(m_AllTime);
        m_Data->Changed();
    }
    OnFilterChanged(false);
}

// --- cStatisticsScreen: input -------------------------------------------------------------------

void cStatisticsScreen::OnComponentEvent(int event, int id)
{
    // Event 4 matters only for the chooser, whose selection has then already changed; from any
    // other component it is dropped.
    if (event == 4) {
        if (id == ComponentFilterChooser && m_FilterChooser) {
            m_AllTime = m_FilterChooser->GetSelectedData() == ValueAllTime;
            OnFilterChanged(true);
        }
        return;
    }
    if (event != 0)
        return;
    switch (id) {
    case ComponentFilterButton:
        // The button flips the view itself, so the chooser has to be brought up to date, hence
        // false.
        m_AllTime = !m_AllTime;
        OnFilterChanged(false);
        return;
    case ComponentResetButton:
        OnClearAudits();
        return;
    case ComponentArrowUp:
        if (m_ListBox)
            m_ListBox->ScrollBar_OnPrev();
        return;
    case ComponentArrowDown:
        if (m_ListBox)
            m_ListBox->ScrollBar_OnNext();
        return;
    default:
        return;
    }
}

bool cStatisticsScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Repeats are let through so that holding a scroll button keeps the list moving.
    if (event.m_Type != GUI::sButtonEventData::Pressed && event.m_Type != GUI::sButtonEventData::Repeat)
        return false;
    switch (event.m_Button) {
    case 30:
    case 31:
        return m_ListBox ? m_ListBox->OnButtonEvent(event) : false;
    case 3:
        m_AllTime = !m_AllTime;
        gGUISFX.PlaySlot(FilterSound);
        OnFilterChanged(false);
        return true;
    default:
        return false;
    }
}

// Routes a key by which handler has the focus: the context buttons, the list, or neither, in which
// case the key is refused.
bool cStatisticsScreen::OnKeyEvent(GUI::sButtonEventData& event)
{
    // The context buttons take the directions and accept (codes 0-3 and 5).
    if (m_KeyboardHandler.HasFocus())
        return event.m_Button <= 5 && cDelayedActivationScreen::OnKeyEvent(event);
    if (m_ListKeyboardHandler.HasFocus()) {
        // Key 4 becomes button 31, the list's next, and key 7 becomes 30, its previous. The event
        // is copied so that the caller's stays unchanged; other keys go to the collection as they
        // are.
        if (event.m_Button == 4 || event.m_Button == 7) {
            GUI::sButtonEventData button = event;
            button.m_Button = event.m_Button == 4 ? 31u : 30u;
            return m_ListBox ? m_ListBox->OnButtonEvent(button) : false;
        }
        return m_Collection ? m_Collection->OnButtonEvent(event) : false;
    }
    return false;
}

void cStatisticsScreen::OnGainKeyboardFocus()
{
    if (!m_NavigationLayout)
        return;
    // Moves the visible focus to match the keyboard focus. Of the context buttons, back comes
    // before home, and if neither is in use the focus stays where it is.
    if (m_ListKeyboardHandler.HasFocus()) {
        if (m_ListBox)
            m_NavigationLayout->SetFocused(&m_ListBox->GetNavNode());
    } else if (m_KeyboardHandler.HasFocus()) {
        if (m_UseBackButton)
            m_NavigationLayout->SetFocused(&m_BackNavNode);
        else if (m_UseHomeButton)
            m_NavigationLayout->SetFocused(&m_HomeNavNode);
    }
}

// --- cStatisticsScreen: deactivation -------------------------------------------------------------

void cStatisticsScreen::Deactivate(int param)
{
    // The "out" clip starts here, and OnDeactivate then answers false until it has ended.
    PlayClip(m_Anim, "out");
    RemoveKeyboardEventHandler(&m_ListKeyboardHandler);
    cDelayedActivationScreen::Deactivate(param);
    m_ProfileHandler.Unregister();
}

bool cStatisticsScreen::OnDeactivate(float)
{
    // Both must be finished, the clip and the components' own processing, or the screen could go
    // while a part of it still moves.
    return !IsPlaying(m_Anim) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}

void cStatisticsScreen::Deactivated()
{
    cDelayedActivationScreen::Deactivated();
    // The audits pointer is let go here and not in Deactivate, so the rows can still be filled
    // while the "out" clip plays. Activate takes the running table anew.
    if (m_Data)
        m_Data->SetTable(nullptr);
}
