/*
 * Lays out one menu of a set on a pool of GUI components and routes component events back to the
 * options. ActivateMenu collects the active options, gives each the first free component it
 * accepts and a numbered dummy name, and passes the default focus to the menu interface. It stores
 * the menu in m_ActiveMenu, and Refresh and OnEvent then work on that menu. An option and its
 * component are linked by m_ComponentId, which Bind sets and Reset returns to -1. Handlers and
 * scripted menus name their target as a class, which GUIMenuResolveTarget turns into an object
 * when it is needed.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"

#include "base/format.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"

// ---------------------------------------------------------------------------
// The host interface

RTI_DEFINE_ABSTRACT_CLASS(cGUIMenuInterface)
void cGUIMenuInterface::InitClass(cClassRTIBase*, cGUIMenuInterface*) {}

cGUIMenuInterface::~cGUIMenuInterface() = default;

// Tries the menu interface itself first and then the interfaces its class exposes, which is how a
// target can name the screen behind it. The result may be null, so callers test IsNull before they
// bind a function.
cObjectPtr GUIMenuResolveTarget(cGUIMenuInterface* menuInterface, const cClassRTIBase* target)
{
    if (!menuInterface || !target)
        return cObjectPtr();
    // dynamic_cast<void*> yields the address of the complete object, which has to go with the
    // dynamic class that GetClass returns; a base subobject may lie at another address.
    const cObjectPtr self(dynamic_cast<void*>(menuInterface), menuInterface->GetClass());
    if (self.IsInstanceOf(target))
        return self;
    return self.GetInterface(const_cast<cClassRTIBase*>(target));
}

// ---------------------------------------------------------------------------
// Class descriptors

void tGUIMenuOptionClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                             cConfigSerializer* serializer)
{
    // Forwards the node to the option's own virtual method, so an option class can read keys that
    // are not plain properties. An object that is no menu option is passed over.
    if (cGUIMenuOption* option = object.Cast<cGUIMenuOption>())
        option->SerializeCustom(node, serializer);
}

void tGUIMenuOptionEventHandlerClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                         cConfigSerializer* serializer)
{
    if (cGUIMenuOptionEventHandler* handler = object.Cast<cGUIMenuOptionEventHandler>())
        handler->SerializeCustom(node, serializer);
}

// ---------------------------------------------------------------------------
// Event handlers

RTI_DEFINE_ABSTRACT_CLASS(cGUIMenuOptionEventHandler)
void cGUIMenuOptionEventHandler::InitClass(cClassRTIBase* rti, cGUIMenuOptionEventHandler* p)
{
    rti->AddProperty(RTIProperty("Event", RTI_MEMBER(p, m_Event)));
}

cGUIMenuOptionEventHandler::~cGUIMenuOptionEventHandler() = default;

RTI_DEFINE_ABSTRACT_CLASS(cGUIFunctionMenuOptionEventHandler)
void cGUIFunctionMenuOptionEventHandler::InitClass(cClassRTIBase* rti, cGUIFunctionMenuOptionEventHandler* p)
{
    rti->AddParent<cGUIMenuOptionEventHandler>(p);
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
    rti->AddProperty(GUIMenuNameProperty("Function", RTI_MEMBER(p, m_Function)));
}

cObjectPtr cGUIFunctionMenuOptionEventHandler::ResolveTarget(cGUIMenuInterface* menuInterface) const
{
    return GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
}

RTI_DEFINE_CLASS(cSimpleFunctionMenuEventHandler)
void cSimpleFunctionMenuEventHandler::InitClass(cClassRTIBase* rti, cSimpleFunctionMenuEventHandler* p)
{
    rti->AddParent<cGUIFunctionMenuOptionEventHandler>(p);
}

void cSimpleFunctionMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface)
{
    // The target is resolved at each call because the handler keeps only the class. The function
    // receives the id of the option's component, where the chooser's handler passes the selected
    // data.
    const cObjectPtr target = ResolveTarget(menuInterface);
    if (target.IsNull() || !option)
        return;
    GUIMenuBindFunction<void(int)>(target, m_Function)(option->m_ComponentId);
}

RTI_DEFINE_CLASS_WITH(cParamOwnerMenuEventHandler, tGUIMenuOptionEventHandlerClassRTI)
void cParamOwnerMenuEventHandler::InitClass(cClassRTIBase* rti, cParamOwnerMenuEventHandler* p)
{
    rti->AddParent<cGUIFunctionMenuOptionEventHandler>(p);
}

// The handler owns the object created from "Param". Target functions get it on every Trigger, so
// they must not delete it or keep it beyond the handler's life.
cParamOwnerMenuEventHandler::~cParamOwnerMenuEventHandler() { m_Param.Delete(); }

void cParamOwnerMenuEventHandler::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (node.name != Qv::PureString("Param") || !serializer)
        return;
    // A value of the wrong kind is logged and leaves m_Param as it was.
    if (!node.value.isStruct()) {
        GUIMenuOrigin origin;
        GUIMenuOriginOf(serializer, node.name, origin);
        GUIMenuLog(Qv::PureString("menus: %n is no structure; the handler passes no object"), origin.view());
        return;
    }
    // A second "Param" replaces the first, whose object would leak without this Delete.
    m_Param.Delete();
    m_Param = serializer->CreateObject(node);
}

void cParamOwnerMenuEventHandler::Trigger(cGUIMenuOption*, cGUIMenuInterface* menuInterface)
{
    const cObjectPtr target = ResolveTarget(menuInterface);
    if (target.IsNull())
        return;
    // The call is made even when no "Param" was configured; the function then receives an empty
    // object.
    GUIMenuBindFunction<void(cObjectPtr)>(target, m_Function)(m_Param);
}

// ---------------------------------------------------------------------------
// Options

RTI_DEFINE_ABSTRACT_CLASS(cGUIMenuOption)
void cGUIMenuOption::InitClass(cClassRTIBase* rti, cGUIMenuOption* p)
{
    rti->AddProperty(RTIProperty("Delay", RTI_MEMBER(p, m_Delay)));
    rti->AddProperty(RTIProperty("Size", RTI_MEMBER(p, m_Size)));
    rti->AddProperty(GUIMenuClassProperty("Component", RTI_MEMBER(p, m_Component)));
    rti->AddProperty(GUIMenuNameProperty("Caption", RTI_MEMBER(p, m_Caption)));
    rti->AddProperty(GUIMenuNameProperty("Tooltip", RTI_MEMBER(p, m_Tooltip)));
    rti->AddProperty(GUIMenuListProperty("EventHandlers", RTI_MEMBER(p, m_EventHandlers)));
    rti->AddProperty(RTIProperty("ComponentId", RTI_MEMBER(p, m_ComponentId)));
}

cGUIMenuOption::cGUIMenuOption() = default;
cGUIMenuOption::~cGUIMenuOption() = default;

void cGUIMenuOption::OnEvent(cGUIMenuInterface* menuInterface, int event) { RunHandlers(menuInterface, event); }

void cGUIMenuOption::RunHandlers(cGUIMenuInterface* menuInterface, int event)
{
    // Handlers run in the order of the list, and several may answer the same event. Each one
    // filters by its own m_Event.
    for (Qv::s32 i = 0; i < m_EventHandlers.getCount(); ++i) {
        cGUIMenuOptionEventHandler* handler = m_EventHandlers[i];
        if (handler && handler->m_Event == event)
            handler->Trigger(this, menuInterface);
    }
}

int cGUIMenuOption::CheckComponent(cBasicGUIComponent* component)
{
    // An option without a component class matches nothing, so ActivateMenu never places it.
    if (!component || !m_Component.m_Class)
        return 0;
    return cObjectPtr(component, component->GetClass()).IsInstanceOf(m_Component.m_Class) ? 1 : 0;
}

int cGUIMenuOption::IsActive(cGUIMenuInterface*) const { return 1; }

// -1 means that no component is bound; OnEvent of the set and the focus search both rely on this
// value.
void cGUIMenuOption::Reset() { m_ComponentId = -1; }

float cGUIMenuOption::EntryDelay(int index) const
{
    // A configured delay above NoDelay wins. Otherwise the entries follow one another: index 0
    // starts at 0, index 3 after three times Stagger.
    return m_Delay > NoDelay ? m_Delay : static_cast<float>(index) * Stagger;
}

void cGUIMenuOption::Bind(cBasicGUIComponent* component) { m_ComponentId = component ? component->GetId() : -1; }

// ---------------------------------------------------------------------------
// Menus

RTI_DEFINE_CLASS(cGUIMenuList)
void cGUIMenuList::InitClass(cClassRTIBase* rti, cGUIMenuList* p)
{
    rti->AddProperty(RTIProperty("DefaultSelected", RTI_MEMBER(p, m_DefaultSelected)));
    rti->AddProperty(RTIProperty("OverflowAllowed", RTI_MEMBER(p, m_OverflowAllowed)));
    rti->AddProperty(GUIMenuListProperty("Options", RTI_MEMBER(p, m_Options)));
}

cGUIMenuList::~cGUIMenuList() = default;

RTI_DEFINE_CLASS(cGUIScriptedMenuList)
void cGUIScriptedMenuList::InitClass(cClassRTIBase* rti, cGUIScriptedMenuList* p)
{
    rti->AddParent<cGUIMenuList>(p);
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
    rti->AddProperty(GUIMenuSnippetProperty("OnPreActivate", RTI_MEMBER(p, m_OnPreActivate)));
    rti->AddProperty(GUIMenuTargetProperty("Interface", RTI_MEMBER(p, m_Interface)));
}

// Wraps this object once for the script side, so that PreActivate can pass the same reference on
// each run.
cGUIScriptedMenuList::cGUIScriptedMenuList() : m_Self(gSQVM.CreateObjectRef(cObjectPtr(this, &s_ClassRTI))) {}

cGUIScriptedMenuList::~cGUIScriptedMenuList()
{
    // The snippet and the self reference belong to the script system and are given back here,
    // while the object that m_Self refers to still exists.
    m_OnPreActivate.Release();
    m_Self.Release();
}

void cGUIScriptedMenuList::PreActivate(cGUIMenuInterface* menuInterface)
{
    // Must be set before the snippet runs, because the script reaches the target through the
    // "Interface" property. ActivateMenu calls this before it asks the options whether they are
    // active, so the snippet can still influence that answer.
    m_Interface = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
    m_OnPreActivate.Run(m_Self);
}

// ---------------------------------------------------------------------------
// The menu set

namespace {

// The menus of a set; reading them also notes where the set was
// configured, for the log line of missing layout keys.
class cGUIMenuSetMenuRTIProperty : public tGUIMenuObjectListRTIProperty<cGUIMenuList> {
public:
    using tGUIMenuObjectListRTIProperty<cGUIMenuList>::tGUIMenuObjectListRTIProperty;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        // Done before the menus are read, so the set already knows its place in the configuration
        // when the base class goes through the list.
        if (cGUIMenuSet* set = object.Cast<cGUIMenuSet>())
            GUIMenuOriginOf(serializer, m_Name, set->m_Origin);
        tGUIMenuObjectListRTIProperty<cGUIMenuList>::SerializeFrom(object, node, serializer);
    }
};

} // namespace

RTI_DEFINE_CLASS(cGUIMenuSet)
void cGUIMenuSet::InitClass(cClassRTIBase* rti, cGUIMenuSet* p)
{
    rti->AddProperty(
        new cGUIMenuSetMenuRTIProperty(Qv::PureString("Menu"), cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Menu))));
    rti->AddProperty(RTIManualProperty("FirstDummy", p, &cGUIMenuSet::SetFirstDummy, &cGUIMenuSet::GetFirstDummy));
    rti->AddProperty(RTIManualProperty("DummyNum", p, &cGUIMenuSet::SetDummyNum, &cGUIMenuSet::GetDummyNum));
    rti->AddProperty(RTIManualProperty("DummyNumP", p, &cGUIMenuSet::SetDummyNumP, &cGUIMenuSet::GetDummyNumP));
    rti->AddProperty(RTIManualProperty("AlignCenter", p, &cGUIMenuSet::SetAlignCenter, &cGUIMenuSet::GetAlignCenter));
    rti->AddProperty(GUIMenuNameProperty("DummyNameFormat", RTI_MEMBER(p, m_DummyNameFormat)));
    rti->AddProperty(RTIProperty("ActiveMenu", RTI_MEMBER(p, m_ActiveMenu)));
}

// Stands in the log lines until the "Menu" property is read, and for a set that never reads one.
cGUIMenuSet::cGUIMenuSet() { m_Origin.set(Qv::PureString("(menu set)")); }
cGUIMenuSet::~cGUIMenuSet() = default;

void cGUIMenuSet::SetFirstDummy(signed char value)
{
    m_FirstDummy = value;
    // The bit records that the key was given, which the value alone can't show when it equals the
    // default.
    m_GivenKeys |= GivenFirstDummy;
}

void cGUIMenuSet::SetDummyNum(signed char value)
{
    m_DummyNum = value;
    m_GivenKeys |= GivenDummyNum;
    // Makes the result independent of the order of the keys. DummyNum 7 alone gives 7 for both;
    // with DummyNumP 5 as well, portrait keeps 5 whichever of the two is read first.
    if (!(m_GivenKeys & GivenDummyNumP))
        m_DummyNumP = value;
}

void cGUIMenuSet::SetDummyNumP(signed char value)
{
    m_DummyNumP = value;
    m_GivenKeys |= GivenDummyNumP;
}

void cGUIMenuSet::SetAlignCenter(bool value)
{
    m_AlignCenter = value;
    m_GivenKeys |= GivenAlignCenter;
}

// Changes no layout value; it only reports missing keys, at most once per set. It waits for the
// first activation because only after reading is it known which keys were left out.
void cGUIMenuSet::CompleteLayoutKeys()
{
    if (m_KeysCompleted)
        return;
    m_KeysCompleted = true;
    const unsigned all = GivenFirstDummy | GivenDummyNum | GivenDummyNumP | GivenAlignCenter;
    if ((m_GivenKeys & all) == all)
        return;
    Qv::EmbeddedString<96> missing;
    auto note = [&](unsigned bit, const char* name) {
        if (m_GivenKeys & bit)
            return;
        // Built in a second string because missing is itself an argument of the format and must
        // not be overwritten while it is read. For the first name missing is empty, so "%n%n"
        // yields the name without a comma.
        Qv::EmbeddedString<96> more;
        more.format(missing.isEmpty() ? Qv::PureString("%n%n") : Qv::PureString("%n, %n"), missing.view(),
                    Qv::PureString(name));
        missing = more;
    };
    note(GivenFirstDummy, "FirstDummy");
    note(GivenDummyNum, "DummyNum");
    note(GivenDummyNumP, "DummyNumP");
    note(GivenAlignCenter, "AlignCenter");
    GUIMenuLog(Qv::PureString("menus: %n: the menu set lacks %n; the defaults stand in (FirstDummy 1, DummyNum 9, "
                              "DummyNumP as DummyNum, AlignCenter off)"),
               m_Origin.view(), missing.view());
}

void cGUIMenuSet::FormatDummyName(int number, Qv::EmbeddedString<DummyNameCapacity>& name)
{
    // Holds one byte more than the final name, so a name that is too long shows by its length;
    // with equal capacities the cut would go unnoticed.
    Qv::EmbeddedString<DummyNameCapacity + 1> full;
    // The number is padded to two digits, so 3 becomes 03 and 12 stays 12.
    full.format(m_DummyNameFormat.view(), Qv::fs32(number, 2, Qv::FormatPad::zero, 10));
    if (full.length() > DummyNameCapacity && !m_DummyNameReported) {
        m_DummyNameReported = true;
        GUIMenuLog(Qv::PureString("menus: %n: the dummy name \"%n\" is longer than %n bytes and is cut"),
                   m_Origin.view(), full.view(), DummyNameCapacity);
    }
    name.set(full.view());
}

void cGUIMenuSet::ActivateMenu(int menu, int orientation, const Qv::DynamicArray<cBasicGUIComponent*>& pool)
{
    CompleteLayoutKeys();
    m_Placements.resize(0);
    // Every component is released first, since the search below takes only inactive ones. This
    // also happens when the menu does not exist, so nothing of the old menu stays on.
    for (Qv::s32 i = 0; i < pool.getCount(); ++i)
        if (pool[i])
            pool[i]->Deactivated();
    cGUIMenuList* list = GetMenu(menu);
    // An unknown menu leads back to the previous screen and leaves m_ActiveMenu unchanged.
    if (!list) {
        if (m_MenuInterface)
            m_MenuInterface->NavBack(0);
        return;
    }
    m_ActiveMenu = menu;
    list->PreActivate(m_MenuInterface);

    cGUIMenuOption* active[MaxActiveOptions];
    int count = 0;
    int total = 0;
    for (Qv::s32 i = 0; i < list->m_Options.getCount(); ++i) {
        cGUIMenuOption* option = list->m_Options[i];
        if (!option)
            continue;
        // Reset comes before the IsActive test so that an option left out this time loses its old
        // component id. Otherwise it could catch events of a component that now belongs to another
        // option.
        option->Reset();
        option->SetInterface(m_MenuInterface);
        if (option->IsActive(m_MenuInterface) != 1)
            continue;
        // The loop goes on past the limit instead of ending, because the remaining options still
        // need their Reset and their interface.
        if (count >= MaxActiveOptions) {
            if (!m_OverflowReported) {
                m_OverflowReported = true;
                GUIMenuLog(Qv::PureString("menus: %n: menu %n has more than %n active options; the rest stay out"),
                           m_Origin.view(), menu, MaxActiveOptions);
            }
            continue;
        }
        active[count++] = option;
        total += option->GetLayoutSize();
    }

    const bool portrait = orientation == 1 || orientation == 3;
    // The configured number is the last place counted from zero, hence the + 1: DummyNum 9 gives
    // 10 places.
    int capacity = (portrait ? m_DummyNumP : m_DummyNum) + 1;
    if (capacity < 0)
        capacity = 0;
    // With the flag set, options are dropped from the end until the rest fits: twelve options of
    // size 1 on 10 places lose the last two. Without it all of them stay, even if the total
    // exceeds the capacity.
    if (total > capacity && list->m_OverflowAllowed) {
        while (count > 0 && total > capacity)
            total -= active[--count]->GetLayoutSize();
    }
    // Integer division truncates toward zero: an overfull menu starts
    // before FirstDummy.
    const int first = m_FirstDummy + (m_AlignCenter ? (capacity - total) / 2 : 0);

    // With centring, FirstDummy 1, 10 places and a total of 4 start at 1 + 3 = 4; a total of 13
    // gives -3 / 2 = -1 and starts at 0. dummy then advances by each option's layout size, while
    // counter counts placed options and staggers their entry.
    int dummy = first;
    int counter = 0;
    cGUIMenuOption* defaultOption = nullptr;
    for (int i = 0; i < count; ++i) {
        cGUIMenuOption* option = active[i];
        // The default is counted among the active options, not among all the configured ones.
        if (i == list->m_DefaultSelected)
            defaultOption = option;
        cBasicGUIComponent* component = nullptr;
        // Takes the first fitting component in pool order. Components given to earlier options are
        // already active and are thereby excluded, so no component is used twice.
        for (Qv::s32 c = 0; c < pool.getCount() && !component; ++c)
            if (pool[c] && !pool[c]->IsActive() && option->CheckComponent(pool[c]))
                component = pool[c];
        // The option keeps the id -1, and neither dummy nor counter moves, so the next option
        // takes this place. The centring above has still counted its size.
        if (!component)
            continue;
        sPlacement& placement = m_Placements.add();
        placement.m_Component = component;
        placement.m_Dummy = dummy;
        FormatDummyName(dummy, placement.m_DummyName);
        // The name is set before Activate so that the component has its position when it starts.
        // Owners with another kind of node are left alone; their name is still found in the
        // placement.
        if (auto* node = dynamic_cast<cGUIQVModelNode*>(component->GetOwner().GetNode()))
            node->SetPositionDummyName(placement.m_DummyName.view());
        option->SetupOption(counter, component, m_MenuInterface, orientation);
        component->Activate();
        dummy += option->GetLayoutSize();
        ++counter;
    }

    // Without a menu interface the components are placed all the same; only the focus is left out.
    if (!m_MenuInterface)
        return;
    cBasicGUIComponent* focus = nullptr;
    // The option knows its component only by id, so the pool is searched for it. An id of -1 means
    // that the default option found no component.
    if (defaultOption && defaultOption->m_ComponentId != -1) {
        for (Qv::s32 c = 0; c < pool.getCount() && !focus; ++c)
            if (pool[c] && pool[c]->GetId() == defaultOption->m_ComponentId)
                focus = pool[c];
    }
    if (!focus && list->m_DefaultSelected < pool.getCount())
        focus = pool[list->m_DefaultSelected];
    // focus may be null here, when neither search found a component, and is passed on as it is.
    m_MenuInterface->SetDefaultFocused(focus);
}

void cGUIMenuSet::Refresh()
{
    cGUIMenuList* list = GetMenu(m_ActiveMenu);
    if (!list)
        return;
    // Goes through all options of the menu, also those that were not placed, so an option's
    // Refresh has to cope with having no component.
    for (Qv::s32 i = 0; i < list->m_Options.getCount(); ++i)
        if (cGUIMenuOption* option = list->m_Options[i])
            option->Refresh(m_MenuInterface);
}

void cGUIMenuSet::OnEvent(int componentId, int event)
{
    cGUIMenuList* list = GetMenu(m_ActiveMenu);
    // Options without a component hold -1, so this id would otherwise match the first of them.
    if (!list || componentId == -1)
        return;
    for (Qv::s32 i = 0; i < list->m_Options.getCount(); ++i) {
        cGUIMenuOption* option = list->m_Options[i];
        if (option && option->m_ComponentId == componentId) {
            // Each component serves one option, so the search ends with the first match. An id
            // that no option holds is ignored.
            option->OnEvent(m_MenuInterface, event);
            return;
        }
    }
}
