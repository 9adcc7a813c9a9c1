#pragma once
// Components: the interactive or animated elements of a screen (buttons,
// switches, lists, text fields), and the group that activates, updates and
// deactivates them together and passes their events on.
//
// A group owns its members. It stays "processing" after its deactivation
// while any member still reports the processing flag (a closing animation),
// so that a screen can wait for its members before it finishes leaving.
// Events a member generates reach the group's delegate as (event, id); a
// screen binds the delegate to its handler's OnComponentEvent.
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

#include "GUI/RTISystem/ClassRTI.h"

namespace GUI {

class cGUIComponentGroup;

class cGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIComponent)
public:
    // The flag bits; the group reads the low byte.
    enum : Qv::u32 {
        FlagActive = 1,      // set and cleared by the component's own Activate/Deactivate/Deactivated
        FlagEnabled = 2,     // activated together with its group
        FlagProcessing = 4,  // still busy after its deactivation; the group keeps updating it
        FlagAutoMovie = 8,   // follows the screen's movie changes
        FlagFocused = 16,    // navigation components
        FlagNavigable = 32,  // navigation components
        FlagTouchable = 64,  // navigation components
    };

    // Id -1, enabled, no group.
    cGUIComponent();
    // Enabled; a given group adds the component (and becomes its group).
    cGUIComponent(cGUIComponentGroup* group, int id);
    virtual ~cGUIComponent() = default;
    cGUIComponent(const cGUIComponent&) = delete;
    cGUIComponent& operator=(const cGUIComponent&) = delete;

    virtual void Initialize() {}
    virtual void PostInitialize() {}
    virtual void Activate() = 0;
    virtual void Update(float) {}
    virtual void Deactivate() = 0;
    virtual void Deactivated() = 0;
    virtual void Disable() {}
    virtual void Enable() {}

    // Hands (event, id) to the group; without a group nothing happens (one
    // log line).
    void GenerateEvent(int event);

    // The interface the component's class declares (its touch receiver, its
    // navigation node), or null when it has none.
    template<class I>
    I* GetInterface()
    {
        cObjectPtr object(this, GetClass());
        return static_cast<I*>(object.GetInterface(&I::s_ClassRTI).m_Object);
    }

    cGUIComponentGroup* GetGroup() const { return m_Group; }
    int GetId() const { return m_Id; }
    Qv::u32 GetFlags() const { return m_Flags; }
    bool HasFlags(Qv::u32 flags) const { return (m_Flags & flags) == flags; }
    bool IsActive() const { return (m_Flags & FlagActive) != 0; }
    bool IsEnabled() const { return (m_Flags & FlagEnabled) != 0; }
    bool IsProcessing() const { return (m_Flags & FlagProcessing) != 0; }
    void SetFlags(Qv::u32 flags) { m_Flags |= flags; }
    void ClearFlags(Qv::u32 flags) { m_Flags &= ~flags; }

    cGUIComponentGroup* m_Group = nullptr;
    Qv::u32 m_Flags = FlagEnabled;
    int m_Id = -1;
};

class cGUIComponentGroup {
public:
    using EventDelegate = Qv::Delegate<void(int, int)>;

    enum : Qv::u8 { GroupActive = 1, GroupProcessing = 2 };

    cGUIComponentGroup() = default;
    // Deletes the members.
    virtual ~cGUIComponentGroup();
    cGUIComponentGroup(const cGUIComponentGroup&) = delete;
    cGUIComponentGroup& operator=(const cGUIComponentGroup&) = delete;

    virtual void Initialize();
    virtual void PostInitialize();
    // Activates every enabled member; nothing when already active.
    virtual void Activate();
    // Updates the members that are active or processing while the group is
    // active or processing; the group stays processing while a member still
    // reports the processing flag after its update.
    virtual void Update(float dt);
    // Deactivates the active members; the group becomes inactive and
    // processing until its members are done.
    virtual void Deactivate();
    // Clears the group's state and tells every member it is deactivated.
    virtual void Deactivated();
    virtual bool IsActive() const { return (m_Flags & GroupActive) != 0; }
    // Active, or some member still processing.
    virtual bool IsProcessing() const { return (m_Flags & (GroupActive | GroupProcessing)) != 0; }
    // The delegate, when one is set, receives (event, id).
    virtual void OnComponentEvent(int event, int id);

    void SetEventDelegate(const EventDelegate& delegate) { m_EventDelegate = delegate; }
    const EventDelegate& GetEventDelegate() const { return m_EventDelegate; }

    // Appends (no duplicate check) and sets the component's group; the group
    // owns it from then on. Null is ignored.
    void AddComponent(cGUIComponent* component);
    // The index of the first member with the id, or -1.
    int FindComponent(int id) const;
    // The first member with the id, or null. The class argument is not used.
    cGUIComponent* GetComponent(int id, cClassRTIBase* classRTI = nullptr) const;
    // The member at the index; null outside the members.
    cGUIComponent* GetComponentByIndex(int index, cClassRTIBase* classRTI = nullptr) const;
    int GetComponentCount() const { return m_Members.getCount(); }
    // Activates the first member with the id (or at the index) unless it is
    // active; nothing when there is none.
    void ActivateComponent(int id);
    void ActivateComponentByIndex(int index);
    // Deactivates the first member with the id when it is active, and with
    // immediate tells it at once that it is deactivated.
    void DeactivateComponent(int id, bool immediate);

    Qv::u8 GetFlags() const { return m_Flags; }

    EventDelegate m_EventDelegate;
    Qv::DynamicArray<cGUIComponent*> m_Members;
    Qv::u8 m_Flags = 0;
};

} // namespace GUI
