/*
 * Turns configured menu options into working buttons on menu button components. CheckComponent
 * judges a candidate, SetupOption binds it through BindButton and ends in the virtual Refresh, and
 * OnEvent passes event 0 through PassesChecks before running the action and then the handlers. The
 * kinds differ in that action: a fixed host command, a function looked up by name, or a script
 * snippet. They share m_Button, which has to be set before Refresh can change what the component
 * shows.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuButton.h"

#include "base/ucs2.h"

#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"

namespace {

// "Command": a value outside 0-9 is kept (it runs nothing) with one log
// line naming file and key.
class cGUIMenuCommandRTIProperty : public tSimpleRTIProperty<void*, signed char> {
public:
    using tSimpleRTIProperty<void*, signed char>::tSimpleRTIProperty;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        // The base read has to come first, because the check reads the stored value back from the
        // object. A command of 12, for example, stays in the field, gets the log line here and
        // later falls into the default case of RunCommand.
        tSimpleRTIProperty<void*, signed char>::SerializeFrom(object, node, serializer);
        const int command = GetProperty(object);
        if (cGUIMenuButton::IsKnownCommand(command))
            return;
        GUIMenuOrigin origin;
        GUIMenuOriginOf(serializer, m_Name, origin);
        GUIMenuLog(Qv::PureString("menus: %n: command %n is none of 0-9; the button runs only its handlers"),
                   origin.view(), command);
    }
};

// Gives null for a null component as well as for one of another class, so callers need just one
// test.
cMenuButtonComponent* AsMenuButton(cBasicGUIComponent* component)
{
    return dynamic_cast<cMenuButtonComponent*>(component);
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIMenuButtonBase

RTI_DEFINE_CLASS_WITH(cGUIMenuButtonBase, tGUIMenuOptionClassRTI)
void cGUIMenuButtonBase::InitClass(cClassRTIBase* rti, cGUIMenuButtonBase* p)
{
    rti->AddParent<cGUIMenuOption>(p);
    rti->AddProperty(RTIProperty("OnlineCheck", RTI_MEMBER(p, m_OnlineCheck)));
    rti->AddProperty(RTIProperty("TableCheck", RTI_MEMBER(p, m_TableCheck)));
    rti->AddProperty(RTIProperty("UpperCase", RTI_MEMBER(p, m_UpperCase)));
}

// The requested component class matches the cast in CheckComponent, which turns down components
// that are not menu buttons.
cGUIMenuButtonBase::cGUIMenuButtonBase() { m_Component.m_Class = &cMenuButtonComponent::s_ClassRTI; }

cGUIMenuButtonBase::~cGUIMenuButtonBase() = default;

// A missing button, an invalid caption node or a caption that is not a text node counts as not
// upper-cased. CheckComponent therefore accepts a menu button with such a caption for "UpperCase"
// 0 and rejects it for 1.
bool cGUIMenuButtonBase::DrawsUpperCase(const cMenuButtonComponent* button)
{
    if (!button || !button->m_Caption.IsValid())
        return false;
    const cGUIQVTextNode* text = button->m_Caption.AsTextNode();
    return text && text->m_ToUpperCase;
}

int cGUIMenuButtonBase::CheckComponent(cBasicGUIComponent* component)
{
    if (!cGUIMenuOption::CheckComponent(component))
        return 0;
    // Buttons write the menu button's caption, tooltip and delay: other
    // component classes cannot carry them.
    const cMenuButtonComponent* button = AsMenuButton(component);
    if (!button)
        return 0;
    if (m_UpperCase == 2)
        return 1;
    // Both sides are reduced to bool before comparing, so 1 and -1 ask for the same thing. With
    // "UpperCase" 0 and a caption drawn as typed, false equals false and the component is
    // accepted; an upper-cased caption gives 0.
    return (m_UpperCase != 0) == DrawsUpperCase(button) ? 1 : 0;
}

// A component of another class, or null, leaves m_Button null and gets no delay, but is still
// handed to Bind. Assigning m_Button even then keeps a button from an earlier binding from being
// refreshed by mistake.
void cGUIMenuButtonBase::BindButton(int index, cBasicGUIComponent* component)
{
    cMenuButtonComponent* button = AsMenuButton(component);
    if (button)
        button->SetAnimDelay(EntryDelay(index));
    m_Button = button;
    Bind(component);
}

void cGUIMenuButtonBase::SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                                     int)
{
    if (cMenuButtonComponent* button = AsMenuButton(component)) {
        button->SetCaption(m_Caption.view());
        button->SetTooltip(m_Tooltip.view());
    }
    // Binding precedes Refresh because derived classes reach the component through m_Button there.
    BindButton(index, component);
    Refresh(menuInterface);
}

// Only an answer of exactly 1 passes, and a required check without a host counts as refused. The
// online check is asked first; when it refuses, the table check is not asked at all.
bool cGUIMenuButtonBase::PassesChecks(cGUIMenuInterface* menuInterface)
{
    if (m_OnlineCheck && (!menuInterface || menuInterface->CheckOnline(this) != 1))
        return false;
    if (m_TableCheck && (!menuInterface || menuInterface->CheckTable() != 1))
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// cGUIMenuButton

RTI_DEFINE_CLASS_WITH(cGUIMenuButton, tGUIMenuOptionClassRTI)
void cGUIMenuButton::InitClass(cClassRTIBase* rti, cGUIMenuButton* p)
{
    rti->AddParent<cGUIMenuButtonBase>(p);
    rti->AddProperty(new cGUIMenuCommandRTIProperty(Qv::PureString("Command"),
                                                    cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Command))));
    rti->AddProperty(RTIProperty("Param", RTI_MEMBER(p, m_Param)));
    rti->AddProperty(GUIMenuNameProperty("TargetScreen", RTI_MEMBER(p, m_TargetScreen)));
}

// m_Command starts as 0, so a button whose command was never set acts as NavToScreen with whatever
// m_TargetScreen holds. Without a host no command runs, though OnEvent still goes on to the
// handlers.
void cGUIMenuButton::RunCommand(cGUIMenuInterface* menuInterface)
{
    if (!menuInterface)
        return;
    switch (m_Command) {
    case NavToScreen:
        menuInterface->NavToScreen(m_TargetScreen.view(), m_Param);
        break;
    case NavBack:
        menuInterface->NavBack(m_Param);
        break;
    case StartPurchase:
        menuInterface->StartPurchase(m_Param);
        break;
    case StartGame:
        menuInterface->StartGame(m_Param);
        break;
    case OpenEula:
        menuInterface->OpenEula();
        break;
    case OpenPrivacyPolicy:
        menuInterface->OpenPrivacyPolicy();
        break;
    case OpenCodeOfConduct:
        menuInterface->OpenCodeOfConduct();
        break;
    case RestorePurchases:
        menuInterface->RestorePurchases();
        break;
    case ManagePersonalData:
        menuInterface->ManagePersonalData();
        break;
    default: // 4 and unknown commands: the handlers only
        break;
    }
}

// The command runs before the handlers of the same event. Events other than 0 skip both the checks
// and the command and go straight to the handlers.
void cGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int event)
{
    if (event == 0) {
        if (!PassesChecks(menuInterface))
            return;
        RunCommand(menuInterface);
    }
    RunHandlers(menuInterface, event);
}

// ---------------------------------------------------------------------------
// cComplexGUIMenuButton

RTI_DEFINE_CLASS_WITH(cComplexGUIMenuButton, tGUIMenuOptionClassRTI)
void cComplexGUIMenuButton::InitClass(cClassRTIBase* rti, cComplexGUIMenuButton* p)
{
    rti->AddParent<cGUIMenuButtonBase>(p);
    rti->AddProperty(GUIMenuNameProperty("OnSelected", RTI_MEMBER(p, m_OnSelected)));
    rti->AddProperty(GUIMenuNameProperty("GetCaptionText", RTI_MEMBER(p, m_GetCaptionText)));
    rti->AddProperty(GUIMenuNameProperty("IsDisabled", RTI_MEMBER(p, m_IsDisabled)));
    rti->AddProperty(GUIMenuNameProperty("IsActive", RTI_MEMBER(p, m_IsActive)));
    rti->AddProperty(RTIProperty("Param", RTI_MEMBER(p, m_Param)));
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
}

// Unlike the base version this writes no tooltip, and leaves the caption to Refresh, which can ask
// the target for it. The component is activated before Refresh so that Refresh has the last word
// on the enabled state.
void cComplexGUIMenuButton::SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                                        int)
{
    BindButton(index, component);
    if (component)
        component->Activate();
    Refresh(menuInterface);
}

void cComplexGUIMenuButton::Refresh(cGUIMenuInterface* menuInterface)
{
    if (!m_Button)
        return;
    // The target is resolved again on each refresh instead of being kept, so the queries go to the
    // object the host currently offers.
    const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
    bool disabled = false;
    // Only the answer 1 disables the button. The other branch enables it explicitly, so a button
    // disabled by an earlier refresh recovers once the answer changes.
    if (!m_IsDisabled.isEmpty())
        disabled = GUIMenuBindFunction<int(const Qv::PureString&)>(target, m_IsDisabled)(m_OnSelected.view()) == 1;
    if (disabled)
        m_Button->Disable();
    else
        m_Button->Enable();
    // Without a target object the caption key stands in for the text.
    if (m_GetCaptionText.isEmpty() || target.IsNull()) {
        m_Button->SetCaption(m_Caption.view());
        return;
    }
    const Qv::Ucs2 text =
        GUIMenuBindFunction<Qv::Ucs2(const Qv::PureString&)>(target, m_GetCaptionText)(m_OnSelected.view());
    m_Button->SetCaption(text, true);
}

// The button counts as active when no function is named, when there is no target, or when the name
// does not bind to a function. Otherwise the function's own number is returned unchanged.
int cComplexGUIMenuButton::IsActive(cGUIMenuInterface* menuInterface) const
{
    if (m_IsActive.isEmpty())
        return 1;
    const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
    // Without a target object the button stays in the menu.
    if (target.IsNull())
        return 1;
    const Qv::Delegate<int(const Qv::PureString&)> query =
        GUIMenuBindFunction<int(const Qv::PureString&)>(target, m_IsActive);
    return query.isBound() ? query(m_OnSelected.view()) : 1;
}

void cComplexGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int event)
{
    if (event == 0) {
        if (!PassesChecks(menuInterface))
            return;
        // A button without a function name, or without a target object, skips the call but still
        // runs its handlers below.
        if (!m_OnSelected.isEmpty()) {
            const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
            if (!target.IsNull())
                GUIMenuBindFunction<void(int)>(target, m_OnSelected)(m_Param);
        }
    }
    RunHandlers(menuInterface, event);
}

// ---------------------------------------------------------------------------
// cScriptedGUIMenuButton

RTI_DEFINE_CLASS_WITH(cScriptedGUIMenuButton, tGUIMenuOptionClassRTI)
void cScriptedGUIMenuButton::InitClass(cClassRTIBase* rti, cScriptedGUIMenuButton* p)
{
    rti->AddParent<cGUIMenuButtonBase>(p);
    rti->AddProperty(GUIMenuSnippetProperty("OnSelected", RTI_MEMBER(p, m_OnSelected)));
    rti->AddProperty(GUIMenuSnippetProperty("OnRefresh", RTI_MEMBER(p, m_OnRefresh)));
    rti->AddProperty(GUIMenuSnippetProperty("IsActive", RTI_MEMBER(p, m_IsActiveSnippet)));
    rti->AddProperty(GUIMenuSnippetProperty("CheckComponent", RTI_MEMBER(p, m_CheckComponent)));
    // "Target" names the class to look for; SetInterface resolves it into "Interface", which is
    // the object the snippets work with.
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
    rti->AddProperty(GUIMenuTargetProperty("Interface", RTI_MEMBER(p, m_Interface)));
    rti->AddProperty(GUIMenuRunTimeRefProperty<cMenuButtonComponent>("Button", RTI_MEMBER(p, m_Button)));
}

// m_Self is the script reference to this object that is passed to each snippet run, so it is
// created once here and lives as long as the button.
cScriptedGUIMenuButton::cScriptedGUIMenuButton() : m_Self(gSQVM.CreateObjectRef(cObjectPtr(this, &s_ClassRTI))) {}

// The snippets are released before m_Self. Left to the members' own destruction the order would be
// the reverse, as m_Self is declared last and would go first.
cScriptedGUIMenuButton::~cScriptedGUIMenuButton()
{
    m_OnSelected.Release();
    m_OnRefresh.Release();
    m_IsActiveSnippet.Release();
    m_CheckComponent.Release();
    m_Self.Release();
}

void cScriptedGUIMenuButton::SetInterface(cGUIMenuInterface* menuInterface)
{
    m_Interface = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
}

void cScriptedGUIMenuButton::SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                                         int)
{
    // Interface and button are both filled in before Refresh, because the OnRefresh snippet may
    // read either of them.
    SetInterface(menuInterface);
    BindButton(index, component);
    if (component)
        component->Activate();
    Refresh(menuInterface);
}

void cScriptedGUIMenuButton::Refresh(cGUIMenuInterface*)
{
    if (!m_Button || m_OnRefresh.IsNull())
        return;
    m_OnRefresh.Run(m_Self);
}

int cScriptedGUIMenuButton::IsActive(cGUIMenuInterface*) const
{
    // This starting value is the answer whenever the run does not write a result, so it must stay
    // true for buttons without a snippet to remain in the menu.
    bool active = true;
    m_IsActiveSnippet.Run(m_Self, active);
    return active ? 1 : 0;
}

int cScriptedGUIMenuButton::CheckComponent(cBasicGUIComponent* component)
{
    if (!cGUIMenuButtonBase::CheckComponent(component))
        return 0;
    if (m_CheckComponent.IsNull())
        return 1;
    // The candidate is put into m_Button only while the snippet runs, then cleared whether or not
    // it was accepted. An earlier binding is lost this way, so after a check with a snippet the
    // button needs SetupOption again before Refresh has any effect.
    m_Button = AsMenuButton(component);
    bool accepted = true;
    m_CheckComponent.Run(m_Self, accepted);
    m_Button = nullptr;
    return accepted ? 1 : 0;
}

// A refused selection reaches neither the OnSelected snippet nor the handlers; an accepted one
// runs the snippet first. Other events go to the handlers alone.
void cScriptedGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int event)
{
    if (event == 0) {
        if (!PassesChecks(menuInterface))
            return;
        m_OnSelected.Run(m_Self);
    }
    RunHandlers(menuInterface, event);
}
