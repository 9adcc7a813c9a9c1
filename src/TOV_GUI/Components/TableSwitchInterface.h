#pragma once
// cTableSwitchInterface: how screens drive any table picker (the scrolling
// strip or the row of table buttons) without knowing which one they hold.
// A picker embeds a tTableSwitchInterface over itself as m_SwitchInterface
// and declares it in its class information, so
// GetInterface<cTableSwitchInterface>() finds it.
#include "GUI/GUINavigationLayout.h"
#include "GUI/RTISystem/ClassRTI.h"

class cTableSwitchInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cTableSwitchInterface)
public:
    cTableSwitchInterface() = default;
    virtual ~cTableSwitchInterface() = default;
    cTableSwitchInterface(const cTableSwitchInterface&) = delete;
    cTableSwitchInterface& operator=(const cTableSwitchInterface&) = delete;

    virtual bool IsActive() const = 0;
    virtual void Prev() = 0;
    virtual void Next() = 0;
    virtual void SetSelectedTable(int table) = 0;
    // The selected table's id, -1 for none.
    virtual int GetSelectedTable() const = 0;
    virtual void RefreshList() = 0;
    virtual void RefreshSelection() = 0;
    virtual GUI::cGUINavigationNode* GetNavNode() const = 0;
};

// The interface over a picker T, which provides IsActive, Prev, Next,
// SetSelectedTable, GetSelectedTable, RefreshList, RefreshSelection and
// GetNavNode (returning its navigation node).
template<class T>
class tTableSwitchInterface : public cTableSwitchInterface {
public:
    explicit tTableSwitchInterface(T* owner) : m_Owner(owner) {}

    bool IsActive() const override { return m_Owner->IsActive(); }
    void Prev() override { m_Owner->Prev(); }
    void Next() override { m_Owner->Next(); }
    void SetSelectedTable(int table) override { m_Owner->SetSelectedTable(table); }
    int GetSelectedTable() const override { return m_Owner->GetSelectedTable(); }
    void RefreshList() override { m_Owner->RefreshList(); }
    void RefreshSelection() override { m_Owner->RefreshSelection(); }
    GUI::cGUINavigationNode* GetNavNode() const override { return &m_Owner->GetNavNode(); }

    T* m_Owner;
};

namespace TableSwitch {
template<class C>
cObjectPtr CastToInterface(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    cTableSwitchInterface* face = &static_cast<C*>(object.m_Object)->m_SwitchInterface;
    return cObjectPtr(face, &cTableSwitchInterface::s_ClassRTI);
}

// The interface definition a picker class C adds to its class information.
template<class C>
cInterfaceDefinitionBase* Interface(C* probe)
{
    return new cInterfaceDefinitionBase(cTableSwitchInterface::s_ClassRTI, &CastToInterface<C>,
                                        cClassRTIBase::MemberOffset(probe));
}
} // namespace TableSwitch
