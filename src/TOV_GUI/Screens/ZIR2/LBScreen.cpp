/*
 * Shows score lists by category, with a horizontal dial that turns from one category to the next
 * while a small pool of list boxes fills the pages in view. The dial drives the screen through its
 * owner pointer: it takes and releases list slots, slides them, names the current category and
 * marks the start and end of each turn. A new table or filter is passed to every category, and a
 * new table also resizes the dial to the categories visible for it. Scroll places are saved when a
 * slot is released and restored when its category gets a slot again. OnInitialize must have
 * created the list boxes before their nodes and slide animations can be bound, and StartActivation
 * resets the slots before it starts the dial.
 */
#include "TOV_GUI/Screens/ZIR2/LBScreen.h"

#include <cmath>
#include <cstring>

#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Components/KORTableIconButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardData.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "applet.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "base/matrix.h"
#include "game_center.h"
#include "TOV_GUI/gui_skin.h"
#include "scene/space.h"
#include "table_info_holder.h"

namespace {

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::PlayClip;

// The index is the filter number. GetFilterName accepts all four, while OnInitialize offers just 0
// to 2 in the chooser.
const char* const kFilterKeys[4] = {"SCOREBOARD_OVERALL", "LBMYSELF", "LBFRIENDS", "MY_COUNTRY"};

struct sLBArrow {
    const char* path;
    int id;
};
// OnInitialize tests each path before it creates the button, so a movie may leave out any of the
// four arrows.
constexpr sLBArrow kLBArrows[4] = {{"Root.Leaderboards.ArrowLeft", cLBScreen::ComponentArrowLeft},
                                   {"Root.Leaderboards.ArrowRight", cLBScreen::ComponentArrowRight},
                                   {"Root.Leaderboards.ArrowUp", cLBScreen::ComponentArrowUp},
                                   {"Root.Leaderboards.ArrowDown", cLBScreen::ComponentArrowDown}};

// Key codes 0, 1, 2, 3 and 5 of the base screen's keys as GUI buttons.
constexpr int kBaseKeyButtons[6] = {6, 5, 7, 4, -1, 0};

void LogLeaderboard(const char* text, const Qv::PureString& detail)
{
    if (GUI::log_gui.isLogging(Qv::LogWarning))
        GUI::log_gui.log_(Qv::LogWarning, "leaderboard screen: %n%n", Qv::PureString(text), detail);
}


// The dashboard event of the platform dialogs ("cOpenDashboardMenuEvent"),
// found by its class name: the GUI shell is built without them, and a
// program without them has no such event to fire.
void TriggerDashboardEvent()
{
    cClassRTIBase* eventClass = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cOpenDashboardMenuEvent"));
    if (!eventClass)
        return;
    cObjectPtr event = eventClass->CreateObject();
    if (!event.m_Object)
        return;
    TriggerAppEvent(event.m_Object, eventClass);
    // The event was created here and stays owned here, so it is deleted once the trigger has
    // returned.
    event.Delete();
}

} // namespace

// --- cLBScreenExtraTableListEntry ------------------------------------------------

RTI_DEFINE_CLASS(cLBScreenExtraTableListEntry)
void cLBScreenExtraTableListEntry::InitClass(cClassRTIBase* rti, cLBScreenExtraTableListEntry* p)
{
    rti->AddProperty(RTIProperty("ID", RTI_MEMBER(p, m_ID)));
    rti->AddProperty(RTIProperty("AllTimeLBID", RTI_MEMBER(p, m_AllTimeLBID)));
    rti->AddProperty(RTIProperty("Texture", RTI_MEMBER(p, m_Texture)));
}

// The configured name is relative to the parameter holder's GFx path and is looked up among the
// preloaded textures. The result is null without a holder, a name or a matching texture, and
// AddExtraLBs then leaves the entry out of the picker.
Qv::PlaneTexture* cLBScreenExtraTableListEntry::GetTexture() const
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder || m_Texture.isEmpty())
        return nullptr;
    Qv::String name;
    name.format("%n%n", holder->GetGFxPath(), m_Texture);
    cGUIQVTexture* texture = GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(name);
    return texture ? texture->GetTexture() : nullptr;
}

// --- cLBScreenDialSwitch --------------------------------------------------------------

RTI_DEFINE_CLASS(cLBScreenDialSwitch)
void cLBScreenDialSwitch::InitClass(cClassRTIBase* rti, cLBScreenDialSwitch* p)
{
    rti->AddParent<cDialSwitchBaseComponent>(p);
}

cLBScreenDialSwitch::cLBScreenDialSwitch()
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    m_ButtonSpeed = 25.0f;
    m_Scroller.m_MaxSpeed = 15.0f;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
}

// Gives the shortest way round the circular dial. With a dial length of 400, a distance of 350 is
// more than half a lap and becomes 50. A dial of length 0 has no lap, so the plain absolute
// distance is returned.
float cLBScreenDialSwitch::Wrapped(float distance) const
{
    distance = std::fabs(distance);
    if (m_DialLength > 0.0f) {
        distance = std::fmod(distance, m_DialLength);
        if (distance > m_DialLength * 0.5f)
            distance = m_DialLength - distance;
    }
    return distance;
}

// Lays the categories end to end, each as wide as the touch area. An area of 100 with 4 categories
// gives centres 50, 150, 250 and 350 and a dial length of 400. All categories count as visible
// here until SetOptionNum cuts the number for the current table.
void cLBScreenDialSwitch::InitOptions()
{
    m_Options.removeAll();
    const float area = AreaLength();
    // A width above zero is needed even when the area has no length yet, because
    // UpdateVisibleOption divides by it and the period falls back to it.
    const float width = area > 0.0f ? area : 1.0f;
    const int count = m_OwnerScreen ? m_OwnerScreen->GetCategoryCount() : 0;
    for (int j = 0; j < count; ++j) {
        sOption& option = m_Options.add();
        option.m_Centre = (float(j) + 0.5f) * width;
        option.m_Width = width;
        option.m_Category = j;
    }
    m_DialLength = float(count) * width;
    m_Period = m_DialLength > 0.0f ? m_DialLength : width;
    m_ArrivalTolerance = 1.5f * width;
    // StartActivation leaves the category to return to in m_SelectedOption, or -1 for a fresh
    // opening. An index outside the present categories also starts at 0. The request is used up
    // here and set back to -1 below.
    const int start = m_SelectedOption >= 0 && m_SelectedOption < count ? m_SelectedOption : 0;
    if (count > 0) {
        m_Position = m_Options[start].m_Centre;
        m_FirstActivation = false;
    }
    m_SelectedOption = -1;
    m_OptionCount = count;
    m_VisibleCount = count;
    m_FixedTarget = false;
}

// Packs the centre as the first coordinate and the width as the second. The index is not checked,
// so the caller must pass an existing option.
Qv::Point2_float cLBScreenDialSwitch::GetOptionInfo(int option) const
{
    const sOption& entry = m_Options[option];
    return Qv::Point2_float(entry.m_Centre, entry.m_Width);
}

void cLBScreenDialSwitch::OnDialPositionChanged()
{
    // One option: the dial stays on it.
    if (m_OptionCount == 1 && !m_Options.isEmpty())
        m_Position = m_Options[0].m_Centre;
    // Runs after the position has been pinned, so that the default handling works from the
    // corrected value.
    DefaultOnDialPositionChanged();
}

// A category can appear as two visible options when the dial wraps. ActivateLB returns early for a
// category that already has a slot, so both entries share one list.
void cLBScreenDialSwitch::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    const sOption& option = m_Options[entry.m_Option];
    entry.m_Position = option.m_Centre + offset;
    entry.m_Size = option.m_Width;
    entry.m_UserData = Qv::u32(option.m_Category);
    if (m_OwnerScreen)
        m_OwnerScreen->ActivateLB(option.m_Category);
}

void cLBScreenDialSwitch::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount() || !m_OwnerScreen)
        return;
    const Qv::u32 category = m_VisibleOptions[index].m_UserData;
    // The entry that is leaving is still in the array and counts itself, so a result of 1 means
    // that no other copy of the category is in view.
    int seen = 0;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        if (m_VisibleOptions[i].m_UserData == category)
            ++seen;
    // A category shown twice (a short dial wraps onto itself) stays.
    if (seen == 1)
        m_OwnerScreen->DeactivateLB(int(category));
}

void cLBScreenDialSwitch::DeactivateVisibleOptions(bool)
{
    if (m_OwnerScreen)
        m_OwnerScreen->DeactivateAllLBs();
}

void cLBScreenDialSwitch::UpdateVisibleOption(const sVisibleOption& entry, float offset, float position)
{
    if (!m_OwnerScreen || entry.m_Size <= 0.0f)
        return;
    const int category = int(entry.m_UserData);
    // Turns the offset into a slide position where 0.5 is the resting place. With a page ratio of
    // 1 and a size of 100, offset 0 gives 0.5, offset 100 gives 1.0 and offset -100 gives 0.0. A
    // larger ratio moves the lists further for the same turn.
    m_OwnerScreen->SetLBPosition(category, 0.5f + m_PageRatio * offset / (2.0f * entry.m_Size));
    // The category within half a width of the dial position becomes current, measured the short
    // way round. On a dial of length 400, position 440 is 390 from centre 50, which wraps to 10
    // and is below the limit of 50. At exactly half a width neither neighbour qualifies and the
    // previous one stays.
    if (Wrapped(position - entry.m_Position) < entry.m_Size * 0.5f)
        m_OwnerScreen->SetActiveLB(category);
}

void cLBScreenDialSwitch::OnSwitchAnimStart()
{
    const float speed = m_Scroller.m_Speed;
    // Slow starts make no sound. The turn back in SetOptionNum starts at -40 and plays Page02,
    // while a start at 15 stays silent.
    if (std::fabs(speed) > 20.0f)
        gGUISFX.PlaySlot(speed < 0.0f ? cGUISFX::Page02 : cGUISFX::Page02R);
}

void cLBScreenDialSwitch::OnScrollStarted()
{
    if (m_OwnerScreen)
        m_OwnerScreen->OnScrollStarted();
}

void cLBScreenDialSwitch::OnScrollFinished()
{
    // The flag is handed over before it is cleared, because the screen reports a new category only
    // for a turn the user began.
    if (m_OwnerScreen)
        m_OwnerScreen->OnScrollFinished(m_UserStarted);
    m_UserStarted = false;
    m_SizeChangeRunning = false;
    m_FixedTarget = false;
    // The screen let the lists that left go; the next turn sets its options
    // up anew (the current list stays on).
    m_VisibleOptions.removeAll();
}

// Sets how many leading options the dial keeps. If the dial rests beyond the last one that stays,
// it first turns back to it and OnSizeChangeFinished applies the number on arrival; in the other
// cases the number is applied at once.
void cLBScreenDialSwitch::SetOptionNum(int count)
{
    // Kept apart from m_OptionCount, because during a turn back the dial still runs with its old
    // length until OnSizeChangeFinished takes this number over.
    m_VisibleCount = count;
    // An equal count goes this way too, so the lists are released and set up again even if the
    // number of categories stays the same for a new table.
    if (count >= m_OptionCount) {
        OnSizeChangeFinished(false);
        return;
    }
    // A count of 0 has no option to turn back to and falls through to the direct change at the
    // end.
    if (count > 0 && count <= m_Options.getCount()) {
        const float centre = m_Options[count - 1].m_Centre;
        const float position = m_DialLength > 0.0f ? std::fmod(m_Position, m_DialLength) : m_Position;
        if (position > centre + 0.001f) {
            // Back to the last option that stays, as a turn of its own; the
            // options shrink once it has arrived.
            m_SizeChangeRunning = true;
            m_Scroller.m_Position = m_Position;
            // The target stays in the lap the dial is in. With four options of width 100, position
            // 750 is 350 within its lap; cutting to two options gives centre 150 and the target
            // 750 - 350 + 150 = 550.
            m_Scroller.m_Target = m_Position - position + centre;
            m_Scroller.m_Speed = -40.0f;
            m_Scroller.m_MaxSpeed = 40.0f;
            m_TargetOption = count - 1;
            m_FixedTarget = true;
            OnScrollStarted();
            // Must follow the speed set above, since it chooses the sound and its direction from
            // m_Scroller.m_Speed.
            OnSwitchAnimStart();
            m_State = eState_SizeChange;
            return;
        }
    }
    OnSizeChangeFinished(true);
}

// Applies m_VisibleCount, held between 0 and the number of options, and measures the dial again.
// Four options of width 100 cut to two leave a length and period of 200.
void cLBScreenDialSwitch::OnSizeChangeFinished(bool)
{
    m_SizeChangeRunning = false;
    m_OptionCount = m_VisibleCount < m_Options.getCount() ? m_VisibleCount : m_Options.getCount();
    if (m_OptionCount < 0)
        m_OptionCount = 0;
    float length = 0.0f;
    for (int i = 0; i < m_OptionCount; ++i)
        length += m_Options[i].m_Width;
    m_DialLength = length;
    // The period stays above zero even if no option is left: it falls back to the first option's
    // width, or to 1 if there are no options at all.
    m_Period = length > 0.0f ? length : (m_Options.isEmpty() ? 1.0f : m_Options[0].m_Width);
    // The old lists go before the dial sets up its options for the new length. Releasing them
    // saves their scroll places, so a category that comes back opens at the same row.
    if (m_OwnerScreen)
        m_OwnerScreen->DeactivateAllLBs();
    m_VisibleOptions.removeAll();
    OnDialPositionChanged();
    // Restores the limit from the constructor after SetOptionNum raised it to 40 for the turn
    // back. The two values of 15 must change together.
    m_Scroller.m_MaxSpeed = 15.0f;
    // An idle dial has no turn whose end would attach the scroll bar and focus the list, so that
    // work is started here. Passing false keeps it from counting as a turn by the user.
    if (m_State == eState_Idle && m_OwnerScreen) {
        m_OwnerScreen->OnScrollFinished(false);
        m_VisibleOptions.removeAll();
    }
}

// --- cLBScreen: configuration -------------------------------------------------------

void cLBScreenClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (cLBScreen* screen = object.Cast<cLBScreen>())
        screen->SerializeCustom(node, serializer);
}

RTI_DEFINE_CLASS_NAMED(cLBScreen, "cLBScreen", cLBScreenClass)
void cLBScreen::InitClass(cClassRTIBase* rti, cLBScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, m_Type)));
    // The three setters turn a class name from the configuration into a component class straight
    // away. OnInitialize creates the components from these classes, so the properties must have
    // been read by then.
    rti->AddProperty(RTISetterProperty<cLBScreen, cLBScreen, const Qv::String&>("Indicator", p,
                                                                               &cLBScreen::SetIndicatorClass));
    rti->AddProperty(RTISetterProperty<cLBScreen, cLBScreen, const Qv::String&>("ScrollBar", p,
                                                                               &cLBScreen::SetScrollBarClass));
    rti->AddProperty(RTISetterProperty<cLBScreen, cLBScreen, const Qv::String&>("TableSwitch", p,
                                                                               &cLBScreen::SetTableSwitchClass));
    rti->AddProperty(RTIProperty("PageRatio", RTI_MEMBER(p, m_PageRatio)));
}

cLBScreen::cLBScreen()
{
    m_UseAutoNav = false;
    m_TableSwitchClass = &cTableSwitchComponent::s_ClassRTI;
}

cLBScreen::~cLBScreen()
{
    // The handler is a member of the screen, so it must be unregistered before the screen's memory
    // goes away.
    RemoveKeyboardEventHandler(&m_LBKeyboardHandler);
    // The extra entries are held as plain pointers and belong to the screen. The categories are
    // shared pointers and need no such loop.
    for (cLBScreenExtraTableListEntry* entry : m_ExtraEntries)
        delete entry;
}

void cLBScreen::SetIndicatorClass(const Qv::String& name)
{
    m_IndicatorClass = InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI, "Indicator");
}

void cLBScreen::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

// An empty name removes the picker that the constructor sets by default. StartActivation then
// takes the table directly instead of passing it to a picker.
void cLBScreen::SetTableSwitchClass(const Qv::String& name)
{
    m_TableSwitchClass = name.isEmpty() ? nullptr
                                        : InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI,
                                                                            "TableSwitch");
}

void cLBScreen::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    // Each nested object: a category or an extra entry of the table picker.
    if (!serializer || !node.value.getStruct())
        return;
    cObjectPtr object = serializer->CreateObject(node);
    if (!object.m_Object)
        return;
    // From here the object gets one owner: a category goes into a shared pointer, an extra entry
    // goes to AddExtraEntry, which keeps or deletes it, and an object of another class is deleted
    // at once.
    if (cBasicLeaderboardData* category = object.Cast<cBasicLeaderboardData>())
        AddCategory(Qv::SharedPointer<cBasicLeaderboardData>(category));
    else if (cLBScreenExtraTableListEntry* entry = object.Cast<cLBScreenExtraTableListEntry>())
        AddExtraEntry(entry);
    else
        object.Delete();
}

void cLBScreen::AddCategory(const Qv::SharedPointer<cBasicLeaderboardData>& category)
{
    if (!category)
        return;
    // The limit also protects m_SavedRow and m_SavedOffset, which have MaxCategories places and
    // are indexed by category number.
    if (m_Categories.getCount() >= MaxCategories) {
        LogLeaderboard("more than 16 categories; left out: ", Qv::PureString());
        return;
    }
    // The owner is set and the category finishes its own setup before IsUsable is asked. A
    // category turned down here is released with the caller's shared pointer.
    category->SetOwner(this);
    category->OnPostSerialize();
    if (!category->IsUsable()) {
        LogLeaderboard("a category's \"DataRow\" names no row class that shows entries; the category is left out",
            Qv::PureString());
        return;
    }
    m_Categories.add(category);
}

// Takes ownership of the entry in both cases: it is stored until the destructor deletes it, or
// deleted right here when the list is full.
void cLBScreen::AddExtraEntry(cLBScreenExtraTableListEntry* entry)
{
    if (m_ExtraEntries.getCount() >= MaxExtraEntries) {
        LogLeaderboard("more than 4 extra table entries; left out", Qv::PureString());
        delete entry;
        return;
    }
    m_ExtraEntries.add(entry);
}

const cLBScreenExtraTableListEntry* cLBScreen::FindExtraEntry(int id) const
{
    for (const cLBScreenExtraTableListEntry* entry : m_ExtraEntries)
        if (entry->m_ID == id)
            return entry;
    return nullptr;
}

// Callers must expect null. m_CurrentCategory is -1 during activation until the dial names a
// category, and an index past the end gives null as well.
cBasicLeaderboardData* cLBScreen::GetCategory(int index) const
{
    return index >= 0 && index < m_Categories.getCount() ? m_Categories[index].get() : nullptr;
}

// --- cLBScreen: initialisation -----------------------------------------------------------

void cLBScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    GUI::cGUIComponentGroup& group = *m_ComponentGroup;

    if (m_TableSwitchClass)
        if (cBasicGUIComponent* picker = InfoPaneParts::CreateComponent(m_TableSwitchClass, group, movie,
                                                                        "Root.Leaderboards.TableSwitch",
                                                                        ComponentTableSwitch)) {
            if (auto* tables = dynamic_cast<cTableSwitchComponent*>(picker)) {
                tables->SetAutoChangeFilter(false);
                tables->SetFilter(1);
                tables->m_ExtraOptions =
                    cTableSwitchComponent::ExtraOptionsDelegate::create<&cLBScreen::AddExtraLBs>(this);
            }
            // The screen reaches the picker's selection through this interface, so a configured
            // class other than cTableSwitchComponent can serve too; it just does not get the extra
            // entries set above.
            m_TableSwitch = picker->GetInterface<cTableSwitchInterface>();
        }

    if (cBasicGUIComponent* dial = InfoPaneParts::CreateComponent(&cLBScreenDialSwitch::s_ClassRTI, group, movie,
                                                                  "Root.Leaderboards.CategorySwitch",
                                                                  ComponentCategorySwitch)) {
        m_Dial = dynamic_cast<cLBScreenDialSwitch*>(dial);
        // Keeps the dial out of the group's own activation. StartActivation starts it by hand,
        // after it has set the category to open on.
        dial->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        if (m_Dial) {
            m_Dial->m_OwnerScreen = this;
            m_Dial->m_PageRatio = m_PageRatio;
            m_Dial->m_SelectedOption = -1;
        }
    }

    if (m_ScrollBarClass)
        if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, group, movie,
                                                                     "Root.Leaderboards.ScrollBar", ComponentScrollBar)) {
            m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
            if (m_ScrollBar)
                m_ScrollBar->SetPlayAnimOnDeactivate(false);
        }

    if (InfoPaneParts::HasNode(movie, "Root.Leaderboards.FilterBtn"))
        m_FilterButton = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboards.FilterBtn"),
                                                  ComponentFilterButton, -1.0f, nullptr, true);
    if (InfoPaneParts::HasNode(movie, "Root.Leaderboards.Category"))
        m_CategoryTitle = new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboards.Category"),
                                                    ComponentCategory);
    if (InfoPaneParts::HasNode(movie, "Root.Dashboard"))
        new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Dashboard"), ComponentDashboard, -1.0f);

    m_Filters.removeAll();
    // The order matters: StepFilter walks this list downwards, and OnScrollFinished falls back to
    // its last entry, which is 2.
    for (int filter : {0, 1, 2})
        m_Filters.add(filter);
    if (InfoPaneParts::HasNode(movie, "Root.Leaderboards.FilterChooser")) {
        cGUIChooserBase::sDescriptor descriptor;
        m_FilterChooser = new cGUIChooser(m_ComponentGroup, movie, Qv::PureString("Root.Leaderboards.FilterChooser"),
                                          descriptor, ComponentFilterChooser, -1.0f);
        for (int filter : m_Filters)
            m_FilterChooser->AddOption(Qv::PureString(kFilterKeys[filter]), filter);
    }

    if (m_IndicatorClass)
        if (cBasicGUIComponent* indicator = InfoPaneParts::CreateComponent(m_IndicatorClass, group, movie,
                                                                           "Root.Leaderboards.Indicator",
                                                                           ComponentIndicator))
            m_Indicator = indicator->GetInterface<cIndicatorInterface>();

    for (const sLBArrow& arrow : kLBArrows)
        if (InfoPaneParts::HasNode(movie, arrow.path))
            new cPressableGUIButton(m_ComponentGroup, movie, Qv::PureString(arrow.path), arrow.id, -0.5f);

    if (m_Type != 1) {
        LogLeaderboard("\"Type\" is not 1; read as 1", Qv::PureString());
        m_Type = 1;
    }

    // Every slot's list scrolls by drags on the screen's one scroll area.
    BindOptional(m_ScrollArea, movie, "Root.Leaderboards.LBScrollArea");
    cAbstractSelector::sDescriptor selector = cAbstractSelector::VerticalListDescriptor();
    selector.m_Scroller.m_Area = m_ScrollArea.IsValid() ? &m_ScrollArea : nullptr;

    // The slots: one list box per "Leaderboard0<n>" node.
    m_SlotCount = 0;
    // Numbering starts at 1 and ends at the first gap: nodes 01, 02 and 04 give two slots, and 04
    // is not looked at.
    for (int n = 1; m_SlotCount < MaxSlots; ++n) {
        Qv::EmbeddedString<64> path;
        path.format("Root.Leaderboards.Leaderboard0%n", Qv::fs32(n));
        if (!movie || !movie->GetNode(path.view()))
            break;
        sLBComponent& slot = m_Slots[m_SlotCount++];
        Qv::EmbeddedString<128> connect;
        connect.format("%n.FacebookOverlay.ConnectBtn", path.view());
        // The first slot gets the id FirstConnectButton itself, and the others follow without a
        // gap. OnComponentEvent relies on that when it tests the id against m_SlotCount. TV
        // devices get no such button.
        if (!gApplet.IsTVDevice() && movie->GetNode(connect.view()))
            slot.m_ConnectButton = new cMenuButtonComponent(m_ComponentGroup, movie, connect.view(),
                                                            FirstConnectButton - 1 + n, -1.0f, nullptr, false);
        cGUIListBox::sDescriptor list;
        // These are the same codes that OnButtonEvent passes on to the list at rest, 30 for the
        // previous and 31 for the next row.
        list.m_PrevButton = 30;
        list.m_NextButton = 31;
        list.m_Wrap = true;
        list.m_Animated = true;
        list.m_HighlightOnlyWhenFocused = true;
        list.m_NoHighlight = true;
        list.m_UpperScrollThreshold = 0.8f;
        list.m_LowerScrollThreshold = -1.0f;
        slot.m_ListBox = new cGUIListBox(m_ComponentGroup, list, cGUIListBox::HandlerPtr(), movie, path.view(),
                                         FirstListBox - 1 + n);
        slot.m_ListBox->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        slot.m_ListBox->SetSelectorDescriptor(selector);
        slot.m_InUse = false;
    }

    // Must come after the list boxes are created, because each slot's nodes are looked up below
    // its own list's node.
    SetupLBs();
    for (int i = 0; i < 3; ++i) {
        Qv::EmbeddedString<64> path;
        path.format("Root.Leaderboards.TableButtons.Button0%n", Qv::fs32(i + 1));
        // The node lookup takes a terminated name; the embedded text has no terminator.
        char name[65];
        // The path holds at most 64 characters, so the buffer of 65 has room for the terminator as
        // well.
        std::memcpy(name, path.chars(), static_cast<std::size_t>(path.length()));
        name[path.length()] = '\0';
        if (InfoPaneParts::HasNode(movie, name))
            m_TableButtons[i] = new cKORTableIconButton(m_ComponentGroup, movie, path.view(), ComponentTableButton1 + i,
                                                        -1.0f);
    }
    m_Screen->AutoRegisterTouchableComponents(true);
}

// Binds each slot's nodes again from its list box. All are invalidated first, so that a node
// missing from the present layout does not leave the slot holding one from the former layout.
void cLBScreen::SetupLBs()
{
    for (sLBComponent& slot : Slots()) {
        slot.m_Leaderboard.Invalidate();
        slot.m_Category.Invalidate();
        slot.m_Filter.Invalidate();
        slot.m_Overlay.Invalidate();
        if (!slot.m_ListBox || !slot.m_ListBox->GetOwner().IsValid())
            continue;
        const cGUIQVMovieNodeOwner& list = slot.m_ListBox->GetOwner();
        slot.m_Leaderboard.Set(list.GetMovie(), list.GetNode());
        if (cGUIQVMovieNode* node = list.FindNodeByName(Qv::PureString("Category")))
            slot.m_Category.Set(list.GetMovie(), node);
        if (cGUIQVMovieNode* node = list.FindNodeByName(Qv::PureString("Filter")))
            slot.m_Filter.Set(list.GetMovie(), node);
        if (cGUIQVMovieNode* node = list.FindNodeByName(Qv::PureString("FacebookOverlay")))
            slot.m_Overlay.Set(list.GetMovie(), node);
    }
}

void cLBScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_Anim, movie, "Root.Anim");
    BindOptional(m_Leaderboards, movie, "Root.Leaderboards");
    BindOptional(m_ScrollArea, movie, "Root.Leaderboards.LBScrollArea");
    BindOptional(m_CategoryClipArea, movie, "Root.Leaderboards.CategoryNameClipArea");
    BindOptional(m_FilterText, movie, "Root.Leaderboards.Filter");
    BindOptional(m_IndicatorLine, movie, "Root.Leaderboards.IndicatorLine");
}

void cLBScreen::OnPostInitialize()
{
    m_LBKeyboardHandler.m_Owner = this;
    m_LBKeyboardHandler.SetPriority(LBKeyboardPriority);
    m_LBKeyboardHandler.SetId(LBKeyboardId);
    m_CurrentCategory = 0;
    m_CurrentFilter = 2;
    for (auto& category : m_Categories)
        category->SetFilter(2);
    m_CurrentTable = -1;
    m_CurrentTableIndex = -1;
    cDelayedActivationScreen::OnPostInitialize();
    m_AutoAdvance = AutoAdvanceSeconds;
    for (sLBComponent& slot : Slots()) {
        Qv::SharedPointer<cGUIQVMovie> movie = slot.m_Leaderboard.GetMovie();
        // A slot whose node is not a model node gets a null target. The target depends on
        // m_Leaderboard, which SetupLBs has bound before.
        slot.m_Slide.SetTarget(movie, slot.m_Leaderboard.IsValid()
                                          ? dynamic_cast<cGUIQVModelNode*>(slot.m_Leaderboard.GetNode())
                                          : nullptr);
    }
    if (m_TableSwitch && m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(m_TableSwitch->GetNavNode());
}

void cLBScreen::OnOrientationChanged(int orientation)
{
    cDelayedActivationScreen::OnOrientationChanged(orientation);
    // The slots are bound again first, and the slide targets below are then taken from the new
    // nodes; in the other order the slides would keep moving the old ones.
    SetupLBs();
    for (sLBComponent& slot : Slots()) {
        Qv::SharedPointer<cGUIQVMovie> movie = slot.m_Leaderboard.GetMovie();
        slot.m_Slide.SetTarget(movie, slot.m_Leaderboard.IsValid()
                                          ? dynamic_cast<cGUIQVModelNode*>(slot.m_Leaderboard.GetNode())
                                          : nullptr);
    }
}

void cLBScreen::SetupLBAnim()
{
    auto* model = m_Leaderboards.IsValid() ? dynamic_cast<cGUIQVModelNode*>(m_Leaderboards.GetNode()) : nullptr;
    if (!model)
        return;
    Qv::Fp::Space* centre = model->FindSpaceByName(Qv::PureString("dummy_list"));
    Qv::Fp::Space* left = model->FindSpaceByName(Qv::PureString("dummy_list_left"));
    Qv::Fp::Space* right = model->FindSpaceByName(Qv::PureString("dummy_list_right"));
    if (!centre || !left || !right) {
        LogLeaderboard("\"Root.Leaderboards\" lacks a dummy_list space; the lists do not slide", Qv::PureString());
        return;
    }
    // Expresses the side places relative to the centre one, so the slide does not depend on where
    // the whole panel stands. For plain shifts, a centre at x 10 with sides at 4 and 16 gives -6
    // and +6.
    Qv::Matrix_float inverse;
    centre->getWorldMatrix().getInverse(inverse);
    Qv::Matrix_float toLeft;
    Qv::Matrix_float toRight;
    Qv::multiply(&toLeft, &inverse, &left->getWorldMatrix());
    Qv::multiply(&toRight, &inverse, &right->getWorldMatrix());
    for (sLBComponent& slot : Slots())
        slot.m_Slide.Init(toLeft, toRight);
}

// --- cLBScreen: activation -----------------------------------------------------------------

int cLBScreen::CatalogueIndexOf(int tableId) const
{
    // A negative id means that no table is chosen and is not looked up. OnTableChanged leaves the
    // skin as it is for a negative index.
    return tableId >= 0 ? gTableInfoHolder.FindTableInfoByContextID(tableId) : -1;
}

void cLBScreen::SetTableButtonFocus(int number)
{
    // The three buttons stand for table ids 1 to 3. Number 2 marks the second button, and an id
    // outside that range clears the mark from all of them.
    for (int i = 0; i < 3; ++i)
        if (m_TableButtons[i])
            m_TableButtons[i]->SetFocusIcon(i + 1 == number);
}

void cLBScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    // Coming back with ReactivationParam keeps the chosen table and the saved scroll places. Any
    // other activation forgets them, so the screen opens on the active table with its lists at the
    // top.
    if (param != ReactivationParam) {
        m_CurrentTable = -1;
        m_CurrentTableIndex = -1;
        for (int i = 0; i < MaxCategories; ++i) {
            m_SavedRow[i] = 0;
            m_SavedOffset[i] = 0;
        }
    }
}

void cLBScreen::StartActivation()
{
    const int param = GetActivationParam();
    const bool back = param == ReactivationParam;
    for (cKORTableIconButton* button : m_TableButtons)
        if (button)
            button->SetSaturation(1.0f);
    SetTableButtonFocus(m_CurrentTable != -1 ? m_CurrentTable : gActiveTableID);

    m_Scrolling = false;
    // Removed first, so that repeated activations do not register the same handler twice.
    RemoveKeyboardEventHandler(&m_LBKeyboardHandler);
    AddKeyboardEventHandler(&m_LBKeyboardHandler, false);
    ActivateButtonLayer();
    SetupLBAnim();
    PlayClip(m_Anim, "in");

    for (sLBComponent& slot : Slots()) {
        slot.m_Leaderboard.Hide();
        slot.m_Slide.Seek(0.0f);
        slot.m_InUse = false;
        if (slot.m_Overlay.IsValid())
            slot.m_Overlay.Hide();
    }
    for (auto& category : m_Categories) {
        // Each category is told of the activation and then disabled. ActivateLB enables it again
        // when it gets a list slot.
        category->Activate(param);
        category->Disable();
    }
    if (m_Indicator) {
        m_IndicatorLine.Show();
        m_Indicator->SetSize(m_Categories.getCount());
    } else {
        m_IndicatorLine.Hide();
    }
    OnFilterChanged(false);

    const int table = back ? m_CurrentTable : gActiveTableID;
    if (m_TableSwitch) {
        m_TableSwitch->SetSelectedTable(table);
        // With -1 as the current table, PickTable accepts the first table the picker reports, even
        // if it is the one shown before.
        m_CurrentTable = -1;
        if (GUI::cGUIComponent* picker = m_ComponentGroup ? m_ComponentGroup->GetComponent(ComponentTableSwitch) : nullptr)
            picker->Activate();
    } else {
        m_CurrentTable = table;
    }

    if (m_Dial) {
        // The current category is read before the next line clears it. The -1 then makes
        // SetActiveLB accept the first category the dial names; otherwise a return to the same one
        // would skip setting the title.
        m_Dial->m_SelectedOption = back ? m_CurrentCategory : -1;
        m_CurrentCategory = -1;
        m_Dial->Activate();
    }

    // Activating the picker may have started the countdown through PickTable. It is cleared
    // because OnTableChanged runs directly below and need not run again a few frames later.
    m_TableCountdown = 0;
    m_CurrentTableIndex = CatalogueIndexOf(m_CurrentTable);
    OnTableChanged();

    if (m_NavigationLayout)
        m_NavigationLayout->SetFocused(nullptr);
    m_AutoAdvance = AutoAdvanceSeconds;
    // Announces the opening even if table, filter and category are the same as in the last report.
    ReportChange();
}

bool cLBScreen::OnActivate(float)
{
    if (IsPlaying(m_Anim))
        return false;
    // The world matrices can differ now that the "in" clip has ended, so the side places measured
    // in StartActivation are taken again, along with the clip areas of the lists in use.
    SetupLBAnim();
    for (sLBComponent& slot : Slots())
        if (slot.m_InUse && slot.m_Shown) {
            slot.m_Shown->UpdateClipArea();
            ClipSlotTexts(slot);
        }
    return true;
}

void cLBScreen::OnUpdate(float dt)
{
    for (auto& category : m_Categories)
        category->Update();
    // Waits out the picker before a table is loaded. A countdown of 3 drops to 2, then 1, and the
    // third update makes the change. A countdown of 1, as set by the table buttons, makes it in
    // the next update.
    if (m_TableCountdown > 0) {
        if (m_TableCountdown == 1)
            OnTableChanged();
        --m_TableCountdown;
    }
    if (!m_Scrolling) {
        // With fewer than two categories the timer is not set again: it sinks below -0.5 and rests
        // there until a table change, a filter change or some other event gives it a new value.
        if (m_AutoAdvance > -0.5f) {
            m_AutoAdvance -= dt;
            if (m_AutoAdvance <= 0.0f && m_Dial && m_Dial->GetVisibleCount() >= 2) {
                // m_UserStarted stays false, so an automatic turn changes the page without a
                // report from OnScrollFinished.
                m_Dial->Next();
                m_AutoAdvance = AutoAdvanceSeconds;
            }
        }
    } else if (m_Indicator && m_Dial) {
        // The indicator follows the dial during a turn; OnScrollFinished sets its final place.
        m_Indicator->SetPosition(m_Dial->GetPosition(), m_Dial->GetDialLength());
    }
}

void cLBScreen::OnPreRender()
{
    for (sLBComponent& slot : Slots())
        if (slot.m_InUse && slot.m_Shown) {
            slot.m_Shown->UpdateClipArea();
            ClipSlotTexts(slot);
        }
}

// --- cLBScreen: filter and table ---------------------------------------------------------------

Qv::PureUcs2 cLBScreen::GetFilterName(int filter)
{
    if (filter < 0 || filter > 3)
        return InfoPaneTexts::Empty();
    return InfoPaneTexts::Of(Qv::PureString(kFilterKeys[filter]));
}

void cLBScreen::ReportChange()
{
    // These copies are what the filter, table and category changes are compared with, so that the
    // same state is not announced twice in a row by those paths.
    m_ReportedTable = m_CurrentTable;
    m_ReportedFilter = m_CurrentFilter;
    m_ReportedCategory = m_CurrentCategory;
    ++m_ReportCount;
    cLeaderboardFilterChangedEvent event(m_CurrentTable, m_CurrentFilter, m_CurrentCategory);
    event.Trigger();
}

void cLBScreen::UpdateFilterText(bool fromChooser)
{
    cBasicLeaderboardData* category = GetCategory(m_CurrentCategory);
    if (m_FilterText.IsValid()) {
        if (category && !category->HasFilters())
            m_FilterText.SetScaleText(InfoPaneTexts::Empty(), -1.0f, 12.0f);
        else
            m_FilterText.SetScaleText(GetFilterName(m_CurrentFilter), -1.0f, 12.0f);
    }
    // A change that came from the chooser is not written back into it, since it already shows that
    // choice.
    if (!fromChooser && m_FilterChooser)
        m_FilterChooser->SetSelectedByData(m_CurrentFilter);
}

void cLBScreen::UpdateFilter()
{
    UpdateFilterText(false);
    cBasicLeaderboardData* category = GetCategory(m_CurrentCategory);
    // With no current category yet, the filter controls stay enabled. They are disabled only for a
    // known category without filters.
    const bool filters = !category || category->HasFilters();
    for (GUI::cGUIComponent* component :
         {static_cast<GUI::cGUIComponent*>(m_FilterButton), static_cast<GUI::cGUIComponent*>(m_FilterChooser)}) {
        if (!component)
            continue;
        if (filters)
            component->Enable();
        else
            component->Disable();
    }
}

void cLBScreen::OnFilterChanged(bool fromChooser)
{
    // All categories take the filter, not just the one in view, so a page that turns in later
    // already matches it.
    for (auto& category : m_Categories)
        category->SetFilter(m_CurrentFilter);
    UpdateFilterText(fromChooser);
    for (sLBComponent& slot : Slots())
        if (slot.m_InUse && slot.m_Filter.IsValid())
            slot.m_Filter.SetScaleText(GetFilterName(m_CurrentFilter), 12.0f, 1.0f);
    m_AutoAdvance = PostponedSeconds;
    // During a fresh activation the table is still -1 and nothing is sent here; StartActivation
    // makes its own report at the end.
    if (m_CurrentFilter != m_ReportedFilter && m_CurrentTable != -1)
        ReportChange();
}

void cLBScreen::StepFilter()
{
    int index = 0;
    for (int i = 0; i < m_Filters.getCount(); ++i)
        if (m_Filters[i] == m_CurrentFilter)
            index = i;
    // Steps downwards and wraps: 2 goes to 1, 1 to 0, and 0 back to 2. A current filter that is
    // not in the list counts as index 0 and so leads to the last entry. The list must not be
    // empty.
    index = index > 0 ? index - 1 : m_Filters.getCount() - 1;
    m_CurrentFilter = m_Filters[index];
    gGUISFX.PlaySlot(cGUISFX::Slingshot);
    OnFilterChanged(false);
}

void cLBScreen::OnTableChanged()
{
    for (auto& category : m_Categories)
        category->OnTableChanged(m_CurrentTable, m_CurrentTableIndex);
    // Counts the leading visible categories and stops at the first hidden one: visible, visible,
    // hidden, visible gives 2. Categories that depend on the table therefore belong at the end.
    // The count follows the loop above, so that each category has heard of the new table.
    int shown = 0;
    while (shown < m_Categories.getCount() && m_Categories[shown]->IsVisible())
        ++shown;
    if (m_Dial)
        m_Dial->SetOptionNum(shown);
    m_AutoAdvance = PostponedSeconds;
    if (m_CurrentTableIndex >= 0)
        ActivateGUISkinByIndex(m_CurrentTableIndex);
    if (m_CurrentTable != m_ReportedTable)
        ReportChange();
}

void cLBScreen::PickTable(int tableId)
{
    if (tableId == -1 || tableId == m_CurrentTable)
        return;
    SelectTable(tableId);
    // Each new choice starts the wait again, so turning quickly through the picker loads the table
    // it rests on and not every one it passes.
    m_TableCountdown = TableRestFrames;
}

void cLBScreen::SelectTable(int tableId)
{
    // Stores the choice and nothing more. The lists, the skin and the report follow when the
    // countdown in OnUpdate reaches OnTableChanged, so callers must set that countdown.
    m_CurrentTable = tableId;
    m_CurrentTableIndex = CatalogueIndexOf(tableId);
}

void cLBScreen::AddExtraLBs(Qv::DynamicArray<cTableSwitchComponent::sOption>& options)
{
    for (const cLBScreenExtraTableListEntry* entry : m_ExtraEntries) {
        Qv::PlaneTexture* texture = entry->GetTexture();
        if (!texture)
            continue;
        cTableSwitchComponent::sOption& option = options.add();
        // The entry's own ID stands in for a table id, and PickTable treats a choice of it like
        // that of a table.
        option.m_TableId = entry->m_ID;
        option.m_Texture = texture;
    }
}

// --- cLBScreen: slots -----------------------------------------------------------------------

cLBScreen::sLBComponent* cLBScreen::SlotOf(int category)
{
    for (sActiveLB& active : m_Active)
        if (active.m_Category == category)
            return active.m_Slot;
    return nullptr;
}

void cLBScreen::ClipSlotTexts(sLBComponent& slot)
{
    if (!m_CategoryClipArea.IsValid())
        return;
    if (slot.m_Category.IsValid())
        slot.m_Category.SetWorldBorder(m_CategoryClipArea, 0);
    if (slot.m_Filter.IsValid())
        slot.m_Filter.SetWorldBorder(m_CategoryClipArea, 0);
}

void cLBScreen::ActivateLB(int category)
{
    if (SlotOf(category))
        return;
    sLBComponent* slot = nullptr;
    for (sLBComponent& candidate : Slots())
        if (!candidate.m_InUse) {
            slot = &candidate;
            break;
        }
    // The number of "Leaderboard0<n>" nodes in the movie limits how many categories can show at
    // once during a turn.
    if (!slot || m_Active.getCount() >= MaxActive) {
        LogLeaderboard("no free list for a category; it is not shown while the dial turns", Qv::PureString());
        return;
    }
    // The slot is taken before the data is checked, so DeactivateLB can find and free it even for
    // a category that has no data.
    m_Active.add(sActiveLB{category, slot});
    slot->m_InUse = true;
    slot->m_Leaderboard.Show();
    cBasicLeaderboardData* data = GetCategory(category);
    if (slot->m_Category.IsValid())
        slot->m_Category.SetScaleText(data ? data->GetName() : InfoPaneTexts::Empty(), 12.0f, 1.0f);
    if (slot->m_Filter.IsValid())
        slot->m_Filter.SetScaleText(GetFilterName(m_CurrentFilter), 12.0f, 1.0f);
    if (!data || !slot->m_ListBox)
        return;
    slot->m_Shown = m_Categories[category];
    data->SetFBOverlay(slot->m_Overlay, slot->m_ConnectButton);
    data->SetListBox(slot->m_ListBox);
    slot->m_ListBox->SetLBData(cGUIListBox::HandlerPtr(data));
    data->Enable();
    // The screen activates the lists itself (they stay out of the group's
    // activation); while in use a list takes its row buttons.
    slot->m_ListBox->SetFlags(GUI::cGUIComponent::FlagEnabled);
    slot->m_ListBox->Activate();
    slot->m_ListBox->OnFocusLost();
    // The list takes the new rows now, so that the restored place is not
    // undone as a new data set.
    slot->m_ListBox->Refresh();
    const int visible = slot->m_ListBox->GetVisibleRows();
    int row = m_SavedRow[category];
    // Fits the saved place to the present data. With 25 rows and 10 visible, a saved top row of 20
    // becomes 15 and a cursor of 9 becomes 8. With 3 rows the limit is -7, which is why the tests
    // against 0 come after the upper limits.
    const int rowLimit = data->GetDataSize() - visible;
    if (row > rowLimit)
        row = rowLimit;
    int offset = m_SavedOffset[category];
    if (offset > visible - 2)
        offset = visible - 2;
    if (row < 0)
        row = 0;
    if (offset < 0)
        offset = 0;
    slot->m_ListBox->SetSelection(row, offset);
}

void cLBScreen::DeactivateLBByIndex(int index)
{
    if (index < 0 || index >= m_Active.getCount())
        return;
    // A copy, because the entry is removed from the array at the end of this function.
    const sActiveLB active = m_Active[index];
    sLBComponent& slot = *active.m_Slot;
    if (slot.m_ListBox && active.m_Category >= 0 && active.m_Category < MaxCategories) {
        // The place is read before the list is deactivated and loses its data. ActivateLB uses it
        // the next time this category gets a slot.
        m_SavedRow[active.m_Category] = slot.m_ListBox->GetTop();
        m_SavedOffset[active.m_Category] = slot.m_ListBox->GetCursor();
    }
    if (slot.m_ListBox) {
        slot.m_ListBox->Deactivated();
        slot.m_ListBox->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        // The list lets go of the category before m_Shown drops its reference to it below.
        slot.m_ListBox->SetLBData(cGUIListBox::HandlerPtr());
    }
    if (slot.m_Shown) {
        slot.m_Shown->SetListBox(nullptr);
        slot.m_Shown->Disable();
    }
    slot.m_Shown = Qv::SharedPointer<cBasicLeaderboardData>();
    if (slot.m_ConnectButton)
        slot.m_ConnectButton->Deactivated();
    slot.m_Leaderboard.Hide();
    slot.m_InUse = false;
    m_Active.removeAt(index);
}

void cLBScreen::DeactivateLB(int category)
{
    for (int i = 0; i < m_Active.getCount(); ++i)
        if (m_Active[i].m_Category == category) {
            DeactivateLBByIndex(i);
            return;
        }
}

void cLBScreen::DeactivateAllLBs()
{
    // Releases from the back, so that no remaining entry has to move.
    while (m_Active.getCount() > 0)
        DeactivateLBByIndex(m_Active.getCount() - 1);
}

void cLBScreen::SetLBPosition(int category, float position)
{
    sLBComponent* slot = SlotOf(category);
    if (!slot)
        return;
    slot->m_Position = position;
    slot->m_Slide.Seek(position);
    // The matrix is marked stale after the slide has moved the node and before the texts are
    // clipped, so the clipping works with the new place.
    slot->m_Leaderboard.InvalidateWorldMatrix();
    ClipSlotTexts(*slot);
}

void cLBScreen::SetActiveLB(int category)
{
    // The dial calls this again and again during a turn, so the title is set just once per change.
    // The report waits for OnScrollFinished, which keeps categories that merely pass by out of it.
    if (category == m_CurrentCategory)
        return;
    m_CurrentCategory = category;
    if (m_CategoryTitle) {
        cBasicLeaderboardData* data = GetCategory(category);
        m_CategoryTitle->SetText(data ? data->GetName() : InfoPaneTexts::Empty());
    }
}

void cLBScreen::OnScrollStarted()
{
    // SwitchCategoryLeft and SwitchCategoryRight call this themselves, and the dial calls it
    // through its own start hook, so it must bear being called twice for one turn.
    m_Scrolling = true;
    // Two lists can be in view during a turn, so the scroll bar is detached until OnScrollFinished
    // gives it the list that remains.
    if (m_ScrollBar)
        m_ScrollBar->SetTarget(nullptr);
    m_AutoAdvance = PostponedSeconds;
    if (m_Active.getCount() == 1 && m_Active[0].m_Slot->m_ListBox)
        m_Active[0].m_Slot->m_ListBox->OnFocusLost();
}

void cLBScreen::OnScrollFinished(bool userStarted)
{
    m_Scrolling = false;
    // Runs backwards because DeactivateLBByIndex removes the entry, which would shift the ones
    // still to be visited.
    for (int i = m_Active.getCount() - 1; i >= 0; --i)
        if (m_Active[i].m_Category != m_CurrentCategory)
            DeactivateLBByIndex(i);
    // Puts the remaining list exactly at rest, whatever small offset the turn ended with.
    SetLBPosition(m_CurrentCategory, 0.5f);
    if (sLBComponent* slot = SlotOf(m_CurrentCategory)) {
        if (m_ScrollBar && slot->m_ListBox)
            m_ScrollBar->SetTarget(slot->m_ListBox->GetScrollBarTarget());
        if (slot->m_ListBox)
            slot->m_ListBox->OnFocused();
    }
    bool known = false;
    for (int filter : m_Filters)
        known = known || filter == m_CurrentFilter;
    // A filter that is not on offer is replaced by the last one in the list, before UpdateFilter
    // shows it.
    if (!known && m_Filters.getCount() > 0)
        m_CurrentFilter = m_Filters[m_Filters.getCount() - 1];
    UpdateFilter();
    if (m_Indicator && m_Dial)
        m_Indicator->SetPosition(m_Dial->GetPosition(), m_Dial->GetDialLength());
    // A turn by the user that ends on the category reported last stays silent.
    if (userStarted && m_CurrentCategory != m_ReportedCategory) {
        ReportChange();
        if (m_Dial)
            m_Dial->m_UserStarted = false;
    }
}

void cLBScreen::SwitchCategoryLeft()
{
    // A press during a turn is dropped, as is one on a dial with a single category.
    if (m_Scrolling || !m_Dial || m_Dial->GetVisibleCount() < 2)
        return;
    // Marks the turn as running before the dial moves, so a second press in the same frame is
    // already refused. The user flag must also be set before the dial starts, for the report at
    // the end of the turn.
    OnScrollStarted();
    m_Dial->m_UserStarted = true;
    m_Dial->Prev();
}

void cLBScreen::SwitchCategoryRight()
{
    if (m_Scrolling || !m_Dial || m_Dial->GetVisibleCount() < 2)
        return;
    OnScrollStarted();
    m_Dial->m_UserStarted = true;
    m_Dial->Next();
}

// --- cLBScreen: input ----------------------------------------------------------------------------

void cLBScreen::OnComponentEvent(int event, int id)
{
    // This event changes nothing on the screen but puts off the next automatic turn.
    if (event == 3) {
        m_AutoAdvance = PostponedSeconds;
        return;
    }
    if (event == 4) {
        if (id == ComponentFilterChooser && m_FilterChooser) {
            // The chooser's data values are the filter numbers that OnInitialize gave it, so the
            // value can be used directly. Passing true keeps the choice from being written back.
            m_CurrentFilter = m_FilterChooser->GetSelectedData();
            OnFilterChanged(true);
        } else if (id == ComponentTableSwitch && m_TableSwitch) {
            PickTable(m_TableSwitch->GetSelectedTable());
        }
        return;
    }
    if (event != 0)
        return;
    switch (id) {
    case ComponentFilterButton:
        StepFilter();
        return;
    case ComponentDashboard:
        gRankingSystem.OpenDashboard();
        TriggerDashboardEvent();
        return;
    case ComponentArrowLeft:
        SwitchCategoryLeft();
        return;
    case ComponentArrowRight:
        SwitchCategoryRight();
        return;
    case ComponentArrowUp:
    case ComponentArrowDown:
        // The arrows move every list in use, which during a turn can be more than one.
        for (sLBComponent& slot : Slots())
            if (slot.m_InUse && slot.m_ListBox) {
                if (id == ComponentArrowUp)
                    slot.m_ListBox->ScrollBar_OnPrev();
                else
                    slot.m_ListBox->ScrollBar_OnNext();
            }
        return;
    default:
        break;
    }
    if (id >= ComponentTableButton1 && id <= ComponentTableButton3) {
        // The button's position doubles as the table id, so the second button selects table 2. The
        // countdown of 1 applies it in the next update without the rest that the picker needs.
        const int number = id - ComponentTableButton1 + 1;
        SelectTable(number);
        m_TableCountdown = 1;
        SetTableButtonFocus(number);
        return;
    }
    if (id >= FirstConnectButton && id < FirstConnectButton + m_SlotCount)
        cFacebookHandler::Get()->Connect(true);
}

bool cLBScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Pressed && event.m_Type != GUI::sButtonEventData::Repeat)
        return false;
    switch (event.m_Button) {
    case 3: {
        // The press is used up even when the category has no filters or there is nothing to step
        // to, so it does not reach another handler.
        cBasicLeaderboardData* category = GetCategory(m_CurrentCategory);
        if (category && category->HasFilters() && m_Filters.getCount() >= 2)
            StepFilter();
        return true;
    }
    case 28:
        SwitchCategoryLeft();
        return true;
    case 29:
        SwitchCategoryRight();
        return true;
    case 30:
    case 31:
        // The list takes the button only at rest and when it is the sole one in use. Otherwise the
        // press is left for others.
        if (!m_Scrolling && m_Active.getCount() == 1 && m_Active[0].m_Slot->m_ListBox)
            return m_Active[0].m_Slot->m_ListBox->OnButtonEvent(event);
        return false;
    default:
        return false;
    }
}

bool cLBScreen::OnKeyEvent(GUI::sButtonEventData& event)
{
    if (m_KeyboardHandler.HasFocus()) {
        // The range test comes first, because the key code is used as an index into a table of
        // six. Key 0 becomes button 6, while key 4 has the entry -1 and is left unhandled.
        if (event.m_Button > 5 || kBaseKeyButtons[event.m_Button] < 0 || !m_Collection)
            return false;
        GUI::sButtonEventData button = event;
        button.m_Button = Qv::u32(kBaseKeyButtons[event.m_Button]);
        return m_Collection->OnButtonEvent(button);
    }
    if (m_LBKeyboardHandler.HasFocus()) {
        // Keys 4 to 7 become next row (31), category right (29), category left (28) and previous
        // row (30), the codes OnButtonEvent understands. Other keys go to the screen collection
        // unchanged.
        static const int codes[4] = {31, 29, 28, 30};
        if (event.m_Button >= 4 && event.m_Button <= 7) {
            GUI::sButtonEventData button = event;
            button.m_Button = Qv::u32(codes[event.m_Button - 4]);
            return OnButtonEvent(button);
        }
        return m_Collection ? m_Collection->OnButtonEvent(event) : false;
    }
    return false;
}

void cLBScreen::OnGainKeyboardFocus()
{
    if (!m_NavigationLayout)
        return;
    // The two keyboard handlers share the focus marks. With the leaderboard handler the dial is
    // marked and the resting list lights up; with the base handler the back button is marked, or
    // the home button if there is no back, and the list loses its focus.
    if (m_LBKeyboardHandler.HasFocus()) {
        if (m_Dial)
            m_NavigationLayout->SetFocused(&m_Dial->GetNavNode());
        if (!m_Scrolling && m_Active.getCount() == 1 && m_Active[0].m_Slot->m_ListBox)
            m_Active[0].m_Slot->m_ListBox->OnFocused();
    } else if (m_KeyboardHandler.HasFocus() && m_UseAutoNav) {
        if (m_UseBackButton)
            m_NavigationLayout->SetFocused(&m_BackNavNode);
        else if (m_UseHomeButton)
            m_NavigationLayout->SetFocused(&m_HomeNavNode);
        if (m_Active.getCount() == 1 && m_Active[0].m_Slot->m_ListBox)
            m_Active[0].m_Slot->m_ListBox->OnFocusLost();
    } else {
        m_NavigationLayout->SetFocused(nullptr);
    }
}

// --- cLBScreen: deactivation ---------------------------------------------------------------

void cLBScreen::Deactivate(int param)
{
    PlayClip(m_Anim, "out");
    // Leaving for good puts back the active table's skin. With ReactivationParam the chosen
    // table's skin stays, because the screen will return to that table.
    if (param != ReactivationParam) {
        ActivateGUISkin(gActiveTableID);
        m_AutoAdvance = AutoAdvanceSeconds;
    }
    cDelayedActivationScreen::Deactivate(param);
}

bool cLBScreen::OnDeactivate(float)
{
    // Both the "out" clip and the component group must be finished before the screen counts as
    // closed.
    return !IsPlaying(m_Anim) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}

void cLBScreen::Deactivated()
{
    RemoveKeyboardEventHandler(&m_LBKeyboardHandler);
    // Also saves each list's scroll place, which a return with ReactivationParam restores.
    DeactivateAllLBs();
    cDelayedActivationScreen::Deactivated();
}
