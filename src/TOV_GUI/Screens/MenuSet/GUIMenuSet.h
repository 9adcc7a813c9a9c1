#pragma once
// Menu sets: menus that a screen's GUI configuration declares as data.
//
// A menu set holds menus; a menu is an ordered list of options. The host
// screen owns a pool of ready-made components and gives the menu set its
// interface object (MenuInterface); when it activates a menu, the options
// active at that moment are laid out in order on the first free components
// that accept them, each moved onto a numbered dummy of the screen's movie
// ("DummyNameFormat" with the number printed with two digits). Component
// events come back through OnEvent to the option bound to the component;
// options run fixed commands of the host, functions of the host called by
// name, or script snippets.
//
//   MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 1
//               DummyNameFormat = "Dummy%n"
//               Menu = [ { Class = cGUIMenuList Options = [ { Class = cGUIMenuButton Caption = PLAY Command = 3 } ] } ] }
//
// What configurations get wrong never stops the program: a missing
// FirstDummy, DummyNum, DummyNumP or AlignCenter takes 1, 9, DummyNum's value
// and false; a negative size or capacity counts as 0; options past 32 active
// ones stay out of the layout; each with one log line.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"

#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetProperties.h"

class cBasicGUIComponent;
class cGUIMenuOption;

// ---------------------------------------------------------------------------
// The host interface

// What options ask of the host screen. Screens implement it through
// tGUIMenuInterface (GUIMenuInterface.h), whose class exposes the screen, so
// that a Target naming the screen's class reaches the screen.
class cGUIMenuInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIMenuInterface)
public:
    virtual ~cGUIMenuInterface();
    // The component that takes the focus when the screen's focus is set up.
    virtual void SetDefaultFocused(cBasicGUIComponent* component) = 0;
    // 1 when an option that needs the game server may run now.
    virtual int CheckOnline(cGUIMenuOption* option) = 0;
    // 1 when an option that needs the active table may run now.
    virtual int CheckTable() = 0;
    virtual void NavToScreen(const Qv::PureString& screen, int flags) = 0;
    virtual void NavBack(int flags) = 0;
    virtual void StartPurchase(int param) = 0;
    virtual void StartGame(int param) = 0;
    virtual void OpenEula() = 0;
    virtual void OpenPrivacyPolicy() = 0;
    virtual void OpenCodeOfConduct() = 0;
    virtual void RestorePurchases() = 0;
    virtual void ManagePersonalData() = 0;
    // Takes the screen the operations go to (an interface created by class
    // name gets it after creation); false when the object is of no class the
    // interface serves.
    virtual bool SetOwner(cObjectPtr) { return false; }
};

// The object a Target class names, seen from the interface object: the
// interface object itself when it is of that class, else what its class
// exposes of that class (the host screen). Null without either.
cObjectPtr GUIMenuResolveTarget(cGUIMenuInterface* menuInterface, const cClassRTIBase* target);

// ---------------------------------------------------------------------------
// Class descriptors whose configuration step for keys that are no
// properties goes to the object's own SerializeCustom.

class tGUIMenuOptionClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class tGUIMenuOptionEventHandlerClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// ---------------------------------------------------------------------------
// Event handlers

class cGUIMenuOptionEventHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIMenuOptionEventHandler)
public:
    virtual ~cGUIMenuOptionEventHandler();
    virtual void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) = 0;
    virtual void SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}

    // The component event that triggers the handler (-1 none).
    int m_Event = -1;
};

// A function of the target called by name ("Target", "Function").
class cGUIFunctionMenuOptionEventHandler : public cGUIMenuOptionEventHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIFunctionMenuOptionEventHandler)
public:
    static constexpr int NameCapacity = 64;

    // The target object; null without one (no call then).
    cObjectPtr ResolveTarget(cGUIMenuInterface* menuInterface) const;

    sGUIMenuClass m_Target;
    sGUIMenuName<NameCapacity> m_Function;
};

// Calls Function with the option's component id.
class cSimpleFunctionMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
    RTI_DECLARE_CLASS(cSimpleFunctionMenuEventHandler)
public:
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};

// Calls Function with the object made from its "Param" structure (owned).
class cParamOwnerMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
    RTI_DECLARE_CLASS_WITH(cParamOwnerMenuEventHandler, tGUIMenuOptionEventHandlerClassRTI)
public:
    ~cParamOwnerMenuEventHandler() override;
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
    // "Param": a structure made into the parameter object.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;

    cObjectPtr m_Param;
};

// ---------------------------------------------------------------------------
// Options

class cGUIMenuOption {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIMenuOption)
public:
    static constexpr int KeyCapacity = 64;
    // Delays not above this mean "the placement counter times Stagger".
    static constexpr float NoDelay = -0.5f;
    static constexpr float Stagger = 0.05f;

    cGUIMenuOption();
    virtual ~cGUIMenuOption();

    // Binds the option to the component at the placement index.
    virtual void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                             int orientation) = 0;
    // Brings the bound component up to date.
    virtual void Refresh(cGUIMenuInterface* menuInterface) = 0;
    // A component event: the handlers of that event, in list order.
    virtual void OnEvent(cGUIMenuInterface* menuInterface, int event);
    virtual void SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}
    // Nonzero when the option takes the component: its class is or derives
    // from Component.
    virtual int CheckComponent(cBasicGUIComponent* component);
    // 1 when the option takes part in the layout.
    virtual int IsActive(cGUIMenuInterface* menuInterface) const;
    virtual void Reset();
    // Called before IsActive at each activation.
    virtual void SetInterface(cGUIMenuInterface*) {}

    // The entry delay rule: Delay when above NoDelay, else index x Stagger;
    // the option's ComponentId becomes the component's id.
    float EntryDelay(int index) const;
    void Bind(cBasicGUIComponent* component);
    // Runs the handlers whose Event is the event.
    void RunHandlers(cGUIMenuInterface* menuInterface, int event);
    // Size, negatives as 0.
    int GetLayoutSize() const { return m_Size < 0 ? 0 : m_Size; }

    float m_Delay = -1.0f;
    signed char m_Size = 2;
    sGUIMenuClass m_Component;
    sGUIMenuName<KeyCapacity> m_Caption;
    sGUIMenuName<KeyCapacity> m_Tooltip;
    tGUIMenuObjectList<cGUIMenuOptionEventHandler> m_EventHandlers;
    // The bound component's id, -1 when unbound.
    int m_ComponentId = -1;
};

// ---------------------------------------------------------------------------
// Menus

class cGUIMenuList {
    RTI_DECLARE_CLASS(cGUIMenuList)
public:
    virtual ~cGUIMenuList();
    virtual void PreActivate(cGUIMenuInterface*) {}

    unsigned char m_DefaultSelected = 0;
    bool m_OverflowAllowed = false;
    tGUIMenuObjectList<cGUIMenuOption> m_Options;
};

// A menu whose snippet "OnPreActivate" runs before each activation, with the
// target object ("Target" class, resolved from the interface) in its
// "Interface" field.
class cGUIScriptedMenuList : public cGUIMenuList {
    RTI_DECLARE_CLASS(cGUIScriptedMenuList)
public:
    cGUIScriptedMenuList();
    ~cGUIScriptedMenuList() override;
    void PreActivate(cGUIMenuInterface* menuInterface) override;

    sGUIMenuClass m_Target;
    cGUIMenuSnippet m_OnPreActivate;
    cObjectPtr m_Interface;
    cSQRef m_Self;
};

// ---------------------------------------------------------------------------
// The menu set

class cGUIMenuSet {
    RTI_DECLARE_CLASS(cGUIMenuSet)
public:
    static constexpr int MaxActiveOptions = 32;
    static constexpr int DummyNameCapacity = 32;
    static constexpr int FormatCapacity = 64;
    // The values of keys a configuration leaves out.
    static constexpr int DefaultFirstDummy = 1;
    static constexpr int DefaultDummyNum = 9;

    // Where the last activation put a component.
    struct sPlacement {
        cBasicGUIComponent* m_Component = nullptr;
        int m_Dummy = 0;
        Qv::EmbeddedString<DummyNameCapacity> m_DummyName;
    };

    cGUIMenuSet();
    virtual ~cGUIMenuSet();

    // Lays the menu at the index out on the pool (see the file comment); an
    // index outside the menus hides every component and asks the interface
    // to go back (NavBack with 0).
    void ActivateMenu(int menu, int orientation, const Qv::DynamicArray<cBasicGUIComponent*>& pool);
    // Every option of the active menu, placed or not.
    void Refresh();
    // The event goes to the first option of the active menu bound to the
    // component with that id.
    void OnEvent(int componentId, int event);

    int GetActiveMenu() const { return m_ActiveMenu; }
    int GetMenuCount() const { return m_Menu.getCount(); }
    cGUIMenuList* GetMenu(int index) const
    {
        return index >= 0 && index < m_Menu.getCount() ? m_Menu[index] : nullptr;
    }
    const Qv::DynamicArray<sPlacement>& GetPlacements() const { return m_Placements; }

    // The layout keys (a configuration sets them through these).
    void SetFirstDummy(signed char value);
    signed char GetFirstDummy() const { return m_FirstDummy; }
    void SetDummyNum(signed char value);
    signed char GetDummyNum() const { return m_DummyNum; }
    void SetDummyNumP(signed char value);
    signed char GetDummyNumP() const { return m_DummyNumP; }
    void SetAlignCenter(bool value);
    bool GetAlignCenter() const { return m_AlignCenter; }

    tGUIMenuObjectList<cGUIMenuList> m_Menu;
    sGUIMenuName<FormatCapacity> m_DummyNameFormat;
    int m_ActiveMenu = -1;
    cGUIMenuInterface* m_MenuInterface = nullptr;
    // Where the set was configured (file and key), for log lines.
    GUIMenuOrigin m_Origin;

private:
    enum : unsigned { GivenFirstDummy = 1, GivenDummyNum = 2, GivenDummyNumP = 4, GivenAlignCenter = 8 };
    // The values of missing layout keys, once, with one log line.
    void CompleteLayoutKeys();
    void FormatDummyName(int number, Qv::EmbeddedString<DummyNameCapacity>& name);

    signed char m_FirstDummy = DefaultFirstDummy;
    signed char m_DummyNum = DefaultDummyNum;
    signed char m_DummyNumP = DefaultDummyNum;
    bool m_AlignCenter = false;
    unsigned m_GivenKeys = 0;
    bool m_KeysCompleted = false;
    bool m_DummyNameReported = false;
    bool m_OverflowReported = false;
    Qv::DynamicArray<sPlacement> m_Placements;
};
