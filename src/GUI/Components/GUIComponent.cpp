/*
 * Passes each lifecycle call on to a group's members in the order they were added, and carries
 * member events back through the group to its delegate. Two group flags steer this: active gates
 * activation and deactivation, and either flag lets Update run. Deactivate leaves the processing
 * flag set, and later Update calls clear it once no updated member is still busy.
 */
#include "GUI/Components/GUIComponent.h"

#include "GUI/GUI.h"
#include "base/format.h"

namespace GUI {

// ---------------------------------------------------------------------------
// cGUIComponent

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUIComponent, "cGUIComponent")

void cGUIComponent::InitClass(cClassRTIBase*, cGUIComponent*) {}

cGUIComponent::cGUIComponent() = default;

cGUIComponent::cGUIComponent(cGUIComponentGroup* group, int id) : m_Id(id)
{
    // Runs before the derived part of the component exists, so AddComponent must only store the
    // pointer and set the group, never call the member's virtual methods.
    if (group)
        group->AddComponent(this);
}

void cGUIComponent::GenerateEvent(int event)
{
    if (!m_Group) {
        log_gui.log_(Qv::LogWarning, "GUI component %n: event %n without a group, dropped", m_Id, event);
        return;
    }
    m_Group->OnComponentEvent(event, m_Id);
}

// ---------------------------------------------------------------------------
// cGUIComponentGroup

cGUIComponentGroup::~cGUIComponentGroup()
{
    for (int i = 0; i < m_Members.getCount(); ++i)
        delete m_Members[i];
    m_Members.destroy();
}

void cGUIComponentGroup::AddComponent(cGUIComponent* component)
{
    if (!component)
        return;
    m_Members.add(component);
    component->m_Group = this;
}

void cGUIComponentGroup::Initialize()
{
    for (int i = 0; i < m_Members.getCount(); ++i)
        m_Members[i]->Initialize();
}

void cGUIComponentGroup::PostInitialize()
{
    for (int i = 0; i < m_Members.getCount(); ++i)
        m_Members[i]->PostInitialize();
}

void cGUIComponentGroup::Activate()
{
    if (m_Flags & GroupActive)
        return;
    // Set before the members are told, so a member that calls back into the group's Activate
    // returns at the test above.
    m_Flags |= GroupActive;
    for (int i = 0; i < m_Members.getCount(); ++i)
        if (m_Members[i]->IsEnabled())
            m_Members[i]->Activate();
}

void cGUIComponentGroup::Update(float dt)
{
    if (!(m_Flags & (GroupActive | GroupProcessing)))
        return;
    // Cleared first and rebuilt from the members below. After Deactivate the flags are 2; if no
    // member is busy they drop to 0 here, and the next Update returns at once.
    m_Flags &= static_cast<Qv::u8>(~GroupProcessing);
    // A member may generate an event whose handler adds members: the count
    // is read anew each turn.
    for (int i = 0; i < m_Members.getCount(); ++i) {
        // Held as a pointer copy because an add during Update may move the array's storage.
        cGUIComponent* member = m_Members[i];
        if (!(member->m_Flags & (cGUIComponent::FlagActive | cGUIComponent::FlagProcessing)))
            continue;
        member->Update(dt);
        if (member->m_Flags & cGUIComponent::FlagProcessing)
            m_Flags |= GroupProcessing;
    }
}

void cGUIComponentGroup::Deactivate()
{
    if (!(m_Flags & GroupActive))
        return;
    m_Flags = static_cast<Qv::u8>((m_Flags & ~GroupActive) | GroupProcessing);
    for (int i = 0; i < m_Members.getCount(); ++i)
        if (m_Members[i]->IsActive())
            m_Members[i]->Deactivate();
}

void cGUIComponentGroup::Deactivated()
{
    m_Flags &= static_cast<Qv::u8>(~(GroupActive | GroupProcessing));
    // Members that were never activated are told too, so Deactivated must cope without a preceding
    // Activate.
    for (int i = 0; i < m_Members.getCount(); ++i)
        m_Members[i]->Deactivated();
}

void cGUIComponentGroup::OnComponentEvent(int event, int id) { m_EventDelegate(event, id); }

int cGUIComponentGroup::FindComponent(int id) const
{
    for (int i = 0; i < m_Members.getCount(); ++i)
        if (m_Members[i]->m_Id == id)
            return i;
    return -1;
}

cGUIComponent* cGUIComponentGroup::GetComponent(int id, cClassRTIBase*) const
{
    // A member built without an id carries -1, so asking for -1 can find one.
    const int index = FindComponent(id);
    return index >= 0 ? m_Members[index] : nullptr;
}

cGUIComponent* cGUIComponentGroup::GetComponentByIndex(int index, cClassRTIBase*) const
{
    if (index < 0 || index >= m_Members.getCount()) {
        log_gui.log_(Qv::LogWarning, "GUI component group: no member at index %n of %n", index,
                     m_Members.getCount());
        return nullptr;
    }
    return m_Members[index];
}

void cGUIComponentGroup::ActivateComponent(int id)
{
    // The enabled flag is not consulted here, unlike in the group's Activate.
    if (cGUIComponent* member = GetComponent(id))
        if (!member->IsActive())
            member->Activate();
}

void cGUIComponentGroup::ActivateComponentByIndex(int index)
{
    if (cGUIComponent* member = GetComponentByIndex(index))
        if (!member->IsActive())
            member->Activate();
}

void cGUIComponentGroup::DeactivateComponent(int id, bool immediate)
{
    cGUIComponent* member = GetComponent(id);
    if (!member || !member->IsActive())
        return;
    member->Deactivate();
    // Otherwise the member hears Deactivated only when the group's own Deactivated runs.
    if (immediate)
        member->Deactivated();
}

} // namespace GUI
