/*
 * Builds a row of numbered table buttons out of a movie node's children and keeps one of them as
 * the selected table. Creation scans the children, gives each button its table number as component
 * id, and links the buttons in a ring in the navigation layout. Button events come back through
 * the group's delegate, which updates the selection, moves the focus and sends the switch's own
 * events. Callers can also select by number or step left and right, which goes through the same
 * layout. The button group and the layout are activated, deactivated and focused along with the
 * switch.
 */
#include "TOV_GUI/Components/SPTableSwitchComponent.h"

#include <charconv>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/log.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "TOV_GUI/Components/ButtonSetButton.h"

RTI_DEFINE_CLASS(cSPTableSwitchComponent)

void cSPTableSwitchComponent::InitClass(cClassRTIBase* rti, cSPTableSwitchComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TableSwitch::Interface(p));
    rti->AddInterface(TOVAutoNav::Interface(p));
}

namespace {

std::string_view ViewOf(const Qv::PureString& s)
{
    // The view copies nothing, so it holds only while the string's characters do. A null character
    // pointer becomes an empty literal.
    return std::string_view(s.chars() ? s.chars() : "", static_cast<size_t>(s.length()));
}

constexpr std::string_view kButtonPrefix = "Button";

} // namespace

cSPTableSwitchComponent::cSPTableSwitchComponent() = default;

cSPTableSwitchComponent::cSPTableSwitchComponent(GUI::cGUIComponentGroup* group,
                                                 Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                                 int id)
    : cBasicNavComponent(group, movie, path, id)
{
    // The base constructor has already set the node, so the children can be scanned here. With the
    // default constructor this waits for SetNode.
    CreateComponents();
}

cSPTableSwitchComponent::~cSPTableSwitchComponent() = default;

void cSPTableSwitchComponent::SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path)
{
    cBasicNavComponent::SetNode(movie, path);
    CreateComponents();
}

void cSPTableSwitchComponent::CreateComponents()
{
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root)
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    const std::string_view base = ViewOf(Qv::PureString(m_NodePath));

    // The first button is kept so that the ring can be closed after the loop, the previous one so
    // that each new button can be linked to it.
    cButtonSetButton* first = nullptr;
    cButtonSetButton* previous = nullptr;
    for (Qv::s32 i = 0; i < root->GetChildCount(); ++i) {
        const cGUIQVMovieNode* child = root->GetChild(i);
        if (!child)
            continue;
        // A named local, because the view taken from it is used until the end of this pass.
        const Qv::PureString childName(child->GetName());
        const std::string_view name = ViewOf(childName);
        if (name.size() < kButtonPrefix.size() || name.substr(0, kButtonPrefix.size()) != kButtonPrefix)
            continue;
        const std::string_view digits = name.substr(kButtonPrefix.size());
        int table = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), table);
        // The whole rest of the name must be a number: "Button12" gives table 12, while "Button",
        // "ButtonA" and "Button2b" are logged and skipped. Skipped children take no part in the
        // links.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            GUI::log_gui.log_(Qv::LogWarning, "table switch %n: child \"%n\" is not a table button (no table number)",
                              Qv::PureString(m_NodePath), childName);
            continue;
        }
        std::string path(base);
        path += '.';
        path += name;
        auto* button =
            new cButtonSetButton(&m_Buttons, movie, Qv::PureString(path.c_str(), static_cast<Qv::s32>(path.size())),
                                 table, -1.0f);
        // Links follow the order of the children, not the table numbers. Children Button3,
        // Button1, Button2 are linked 3-1, 1-2 and then, after the loop, 2-3.
        if (previous)
            m_Layout.SetHLink(&previous->GetNavNode(), &button->GetNavNode());
        else
            first = button;
        previous = button;
    }
    // With a single button previous equals first, so it is not linked to itself; with none, first
    // is null.
    if (first && previous != first)
        m_Layout.SetHLink(&previous->GetNavNode(), &first->GetNavNode());

    // The row layout is optional: without a "LayoutArea" node the buttons and their links still
    // exist, but nothing arranges them.
    if (!m_Owner.GetNodeByName(Qv::PureString("LayoutArea")))
        return;
    m_RowParams = std::make_unique<GUI::cGUILayoutParam>();
    m_RowParams->m_Weight = 1.0f;
    m_RowLayout = std::make_unique<GUI::cGUILayoutLinear>();
    m_RowLayout->m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
    m_RowLayout->m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_RowLayout->m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_RowLayout->m_Padding = RowPadding;
    m_RowLayout->m_FillParent = true;
    // The layout and the area component below are given raw pointers, so both members must stay
    // alive while those use them.
    m_RowLayout->m_Params = m_RowParams.get();
    std::string areaPath(base);
    areaPath += ".LayoutArea";
    new cGUIAreaLayoutComponent(&m_Buttons, movie,
                                Qv::PureString(areaPath.c_str(), static_cast<Qv::s32>(areaPath.size())),
                                LayoutComponentId, m_RowLayout.get());
    for (int i = 0; i < m_Buttons.GetComponentCount(); ++i) {
        if (auto* object = m_Buttons.GetComponentByIndex(i)->GetInterface<GUI::cGUILayoutObjectInterface>())
            m_RowLayout->AddObject(object);
    }
}

// --- set-up and lifecycle ---------------------------------------------------------

void cSPTableSwitchComponent::Initialize()
{
    m_Buttons.Initialize();
    m_Buttons.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cSPTableSwitchComponent,
                                                       &cSPTableSwitchComponent::OnComponentEvent>(this));
}

void cSPTableSwitchComponent::PostInitialize()
{
    // The selection is reset last, so an event raised while the group sets itself up cannot leave
    // a table selected.
    SetupNodes();
    m_Buttons.PostInitialize();
    m_SelectedTable = -1;
}

void cSPTableSwitchComponent::SetupNodes()
{
    // Cleared first, so a node that is no longer found leaves the area empty instead of bound to
    // the old one.
    m_Area.Invalidate();
    if (m_Owner.IsValid()) {
        if (cGUIQVMovieNode* area = m_Owner.GetNodeByName(Qv::PureString("Area")))
            m_Area.Set(m_Owner.GetMovie(), area);
    }
}

void cSPTableSwitchComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cBasicNavComponent::SetMovie(movie);
    for (int i = 0; i < m_Buttons.GetComponentCount(); ++i) {
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_Buttons.GetComponentByIndex(i));
        if (component && component->AutoHandleMovieChange())
            component->SetMovie(movie);
    }
}

void cSPTableSwitchComponent::Activate()
{
    m_Flags |= FlagActive | FlagProcessing;
    m_Buttons.Activate();
    m_Layout.OnActivate();
    m_Layout.CheckFocusedObject(false);
    // Sent on every activation, even if the table is the same as before, so listeners must accept
    // a repeat.
    GenerateEvent(eEvent_SelectionChanged);
}

void cSPTableSwitchComponent::Update(float dt)
{
    m_Buttons.Update(dt);
    // Processing follows the group, so after Deactivate the switch keeps updating until its
    // buttons have finished.
    if (m_Buttons.IsProcessing())
        m_Flags |= FlagProcessing;
    else
        m_Flags &= ~FlagProcessing;
}

void cSPTableSwitchComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_Flags |= FlagProcessing;
    m_Layout.OnDeactivate();
    m_Buttons.Deactivate();
}

void cSPTableSwitchComponent::Deactivated()
{
    // Clears the focus flag directly, so no focus-lost event is sent on this path.
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_Layout.OnDeactivate();
    m_Buttons.Deactivated();
}

bool cSPTableSwitchComponent::IsNavigationActive() const
{
    return HasFlags(FlagActive | FlagNavigable) && m_Area.IsValid();
}

// --- selection --------------------------------------------------------------------

void cSPTableSwitchComponent::TakeFocus()
{
    if (!IsFocused() && IsNavigationActive())
        m_NavNode.SetFocused();
}

void cSPTableSwitchComponent::OnComponentEvent(int event, int id)
{
    if (event != 0 && event != 1)
        return;
    // The id is the table number. With table 2 selected, event 0 from button 5 stores 5, focuses
    // that button, takes focus for the switch, then sends selection changed and pressed, in that
    // order. A second press on 5 sends only pressed.
    if (id == m_SelectedTable) {
        TakeFocus();
    } else {
        // Stored before the focus moves, so an event that the move raises for the same id finds it
        // already selected and does not announce it twice.
        m_SelectedTable = id;
        if (auto* button = dynamic_cast<cBasicNavComponent*>(m_Buttons.GetComponent(id))) {
            if (!button->IsFocused())
                m_Layout.SetFocused(&button->GetNavNode());
        }
        TakeFocus();
        GenerateEvent(eEvent_SelectionChanged);
    }
    if (event == 0)
        GenerateEvent(eEvent_Pressed);
}

void cSPTableSwitchComponent::SetSelectedTable(int table)
{
    if (table == m_SelectedTable)
        return;
    // Clearing the selection is silent and leaves the layout's focus where it is.
    if (table == -1) {
        m_SelectedTable = -1;
        return;
    }
    auto* button = dynamic_cast<cBasicNavComponent*>(m_Buttons.GetComponent(table));
    if (!button || button->IsFocused())
        return;
    m_SelectedTable = table;
    m_Layout.SetFocused(&button->GetNavNode());
    GenerateEvent(eEvent_SelectionChanged);
}

// --- keys, focus and touch ----------------------------------------------------------

bool cSPTableSwitchComponent::OnButtonEvent(GUI::sButtonEventData& event) { return m_Layout.OnButtonEvent(event); }

bool cSPTableSwitchComponent::Step(Qv::u32 button)
{
    // A made-up press sent through the layout, so stepping follows the same links as a real
    // button, including the wrap from last to first.
    GUI::sButtonEventData event;
    event.m_Type = GUI::sButtonEventData::Pressed;
    event.m_Device = -1;
    event.m_Button = button;
    return m_Layout.OnButtonEvent(event);
}

bool cSPTableSwitchComponent::Next() { return Step(GUI::cGUINavigationLayout::eButton_Right); }

bool cSPTableSwitchComponent::Prev() { return Step(GUI::cGUINavigationLayout::eButton_Left); }

void cSPTableSwitchComponent::OnFocused()
{
    if (IsFocused())
        return;
    // The flag is set before the event goes out, and the check above keeps a repeated call from
    // sending it again.
    m_Flags |= FlagFocused;
    m_Layout.Enable();
    GenerateEvent(eEvent_Focused);
}

void cSPTableSwitchComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    m_Layout.Disable();
    GenerateEvent(eEvent_FocusLost);
}

void cSPTableSwitchComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    if (!handler)
        return;
    for (int i = 0; i < m_Buttons.GetComponentCount(); ++i) {
        if (auto* touch = m_Buttons.GetComponentByIndex(i)->GetInterface<GUI::cGUITouchInputHandler>())
            handler->AddEventHandler(touch);
    }
}

// --- automatic navigation -------------------------------------------------------------

void cSPTableSwitchComponent::GetSubNodes(tTOVAutoNavList& list, bool all)
{
    for (int i = 0; i < m_Buttons.GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_Buttons.GetComponentByIndex(i);
        if (!component->IsActive())
            continue;
        auto* nav = component->GetInterface<cTOVAutoNavInterfaceBase>();
        if (!nav)
            continue;
        // Unless all are wanted, the focused button is left out; a component without a navigation
        // node is still listed.
        if (!all && nav->GetNavNode() && nav->GetNavNode()->IsFocused())
            continue;
        cTOVAutoNavInterfaceBase::Append(list, nav);
    }
}

cTOVAutoNavInterfaceBase* cSPTableSwitchComponent::GetFocused(const Qv::Point2_float&) const
{
    // The position is ignored: the first component in group order whose node has the focus is
    // returned, active or not.
    for (int i = 0; i < m_Buttons.GetComponentCount(); ++i) {
        auto* nav = m_Buttons.GetComponentByIndex(i)->GetInterface<cTOVAutoNavInterfaceBase>();
        if (nav && nav->GetNavNode() && nav->GetNavNode()->IsFocused())
            return nav;
    }
    return nullptr;
}
