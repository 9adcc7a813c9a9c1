/*
 * Connects a chooser component to an integer property of a target class. SerializeCustom collects
 * the option lists while the configuration is read; SetupOption later copies one of them into the
 * component and ends with Refresh, which selects the entry that matches the property. A change
 * made in the component comes back through OnEvent, which writes the selected data to the property
 * before the handlers run. The option stores only the target's class, so each of these steps
 * resolves the object again from the menu interface. Refresh and OnEvent depend on m_Chooser,
 * which SetupOption sets.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuChooser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetProperties.h"
#include "base/config.h"
#include "base/format.h"
#include "score_text.h"

namespace {

// Numeric options show every digit.
using TOVGUIHelpers::NoScoreLimit;

// A signed 32-bit integer written in full (decimal, optional sign).
bool ParseInt(const Qv::PureString& text, int& out)
{
    const std::string s(text.chars(), static_cast<size_t>(text.length() > 0 ? text.length() : 0));
    // Without this test an empty text would pass as 0, because strtoll then consumes nothing and
    // end already equals the end of the string.
    if (s.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(s.c_str(), &end, 10);
    // The end test rejects trailing characters, as in "12x". The range test is needed because long
    // long is wider than int: 2147483648 parses without an error but exceeds INT_MAX. On failure
    // out keeps its old value.
    if (errno != 0 || end != s.c_str() + s.size() || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Lets a constant's name stand where a number or key is expected; without a serializer the value
// is used as written.
const Qv::ConfigValue& Resolved(const Qv::ConfigValue& value, cConfigSerializer* serializer)
{
    return serializer ? serializer->GetValue(value) : value;
}

void Complain(cConfigSerializer* serializer, const Qv::PureString& key, const char* what)
{
    GUIMenuOrigin origin;
    GUIMenuOriginOf(serializer, key, origin);
    GUIMenuLog(Qv::PureString("menus: %n: %n; skipped"), origin.view(), Qv::PureString(what));
}

// The key cut to the option's capacity, one log line when it is cut.
void SetKey(cGUIMenuChooser::sOption& option, const Qv::PureString& key, cConfigSerializer* serializer,
            const Qv::PureString& entry)
{
    Qv::PureString kept = key;
    // A key of exactly 32 bytes stays whole, one of 33 loses its last byte. The log line prints
    // the uncut key so that the entry can be found in the configuration.
    if (kept.length() > cGUIMenuChooser::OptionKeyCapacity) {
        kept = Qv::PureString(key.chars(), cGUIMenuChooser::OptionKeyCapacity);
        GUIMenuOrigin origin;
        GUIMenuOriginOf(serializer, entry, origin);
        GUIMenuLog(Qv::PureString("menus: %n: option key \"%n\" is longer than 32 bytes; cut"), origin.view(), key);
    }
    option.m_Key.set(kept);
}

} // namespace

RTI_DEFINE_CLASS_WITH(cGUIMenuChooser, tGUIMenuOptionClassRTI)
void cGUIMenuChooser::InitClass(cClassRTIBase* rti, cGUIMenuChooser* p)
{
    rti->AddParent<cGUIMenuOption>(p);
    rti->AddProperty(GUIMenuNameProperty("Property", RTI_MEMBER(p, m_Property)));
    rti->AddProperty(GUIMenuNameProperty("IsDisabled", RTI_MEMBER(p, m_IsDisabled)));
    rti->AddProperty(GUIMenuNameProperty("StepCallback", RTI_MEMBER(p, m_StepCallback)));
    rti->AddProperty(GUIMenuNameProperty("PModeChanger", RTI_MEMBER(p, m_PModeChanger)));
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
}

// Sets a default for the inherited "Component" property: the base CheckComponent refuses every
// component while the class is null.
cGUIMenuChooser::cGUIMenuChooser() { m_Component.m_Class = &cGUIChooserBase::s_ClassRTI; }

cGUIMenuChooser::~cGUIMenuChooser() = default;

// Picks the parser by node name and value type; a node that fits none of them is ignored without a
// log line. Options, OptionsPattern and NumericOptions all append to m_Options and clear nothing,
// so a configuration may combine them and the nodes' order decides the order in the chooser. Only
// OptionsP fills the portrait list.
void cGUIMenuChooser::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    const Qv::PureString name = node.name;
    const bool landscape = name == Qv::PureString("Options");
    if ((landscape || name == Qv::PureString("OptionsP")) && node.value.isList()) {
        Qv::DynamicArray<sOption>& list = landscape ? m_Options : m_OptionsP;
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            const Qv::Config* entry = node.value[i].getStruct();
            if (!entry)
                continue;
            const Qv::ConfigValue* key = entry->findConfigValue(Qv::PureString("Key"));
            const Qv::ConfigValue* data = entry->findConfigValue(Qv::PureString("UserData"));
            if (!key || !data) {
                Complain(serializer, name, "an option without \"Key\" or \"UserData\"");
                continue;
            }
            sOption option;
            // The option is local until list.add, so an entry that fails here leaves no
            // half-filled option behind.
            if (!ParseInt(Resolved(*data, serializer).getText(), option.m_UserData)) {
                Complain(serializer, name, "an option whose \"UserData\" is no integer");
                continue;
            }
            SetKey(option, Resolved(*key, serializer).getText(), serializer, name);
            list.add(option);
        }
        return;
    }
    if (name == Qv::PureString("OptionsPattern") && node.value.isStruct()) {
        const Qv::Config* pattern = node.value.getStruct();
        const Qv::ConfigValue* num = pattern->findConfigValue(Qv::PureString("Num"));
        const Qv::ConfigValue* key = pattern->findConfigValue(Qv::PureString("Key"));
        int count = 0;
        if (!num || !key) {
            Complain(serializer, name, "a pattern without \"Num\" or \"Key\"");
            return;
        }
        if (!ParseInt(Resolved(*num, serializer).getText(), count)) {
            Complain(serializer, name, "a pattern whose \"Num\" is no integer");
            return;
        }
        const Qv::PureString format = Resolved(*key, serializer).getText();
        // Num = 3 with Key = "K%n" adds K0, K1 and K2 with data 0, 1 and 2. A Num of zero or less
        // adds nothing.
        for (int i = 0; i < count; ++i) {
            Qv::String text;
            text.format(format, i);
            sOption option;
            option.m_UserData = i;
            SetKey(option, text, serializer, name);
            m_Options.add(option);
        }
        return;
    }
    if (name == Qv::PureString("NumericOptions") && node.value.isList()) {
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            // m_Key stays empty, which is how SetupOption knows to show the number itself instead
            // of a text key.
            sOption option;
            if (!ParseInt(Resolved(node.value[i], serializer).getText(), option.m_UserData)) {
                Complain(serializer, name, "a value that is no integer");
                continue;
            }
            m_Options.add(option);
        }
    }
}

int cGUIMenuChooser::CheckComponent(cBasicGUIComponent* component)
{
    // The cast is checked besides the configured class because "Component" may name a class that
    // is no chooser, and SetupOption can fill only a cGUIChooserBase.
    return cGUIMenuOption::CheckComponent(component) && dynamic_cast<cGUIChooserBase*>(component) ? 1 : 0;
}

// Looks the property up in the class, so no target object is needed. The dynamic_cast admits int
// properties only, which is what allows the callers to use static_cast on the result.
cRTIProperty* cGUIMenuChooser::IntProperty()
{
    cRTIProperty* property = m_Target.m_Class ? m_Target.m_Class->GetProperty(m_Property.view()) : nullptr;
    if (dynamic_cast<tRTIPropertyBase<int>*>(property))
        return property;
    // Refresh and OnEvent both come through here, so the flag keeps a wrong name from being logged
    // on every call.
    if (!m_Reported) {
        m_Reported = true;
        GUIMenuLog(Qv::PureString("menus: chooser option: the target class has no integer property \"%n\"; the "
                                  "chooser changes nothing"),
                   m_Property.view());
    }
    return nullptr;
}

void cGUIMenuChooser::SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                                  int orientation)
{
    m_Chooser = dynamic_cast<cGUIChooserBase*>(component);
    if (m_Chooser) {
        bool portrait = false;
        // A named PModeChanger replaces the orientation test altogether. If its target or function
        // can't be found, portrait stays false and the landscape list is used.
        if (!m_PModeChanger.isEmpty()) {
            const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
            if (!target.IsNull()) {
                const Qv::Delegate<int()> changer = GUIMenuBindFunction<int()>(target, m_PModeChanger);
                portrait = changer.isBound() && changer() != 0;
            }
        } else {
            portrait = (orientation & 1) != 0;
        }
        // A portrait layout without options of its own falls back to the landscape list.
        const Qv::DynamicArray<sOption>& list = portrait && m_OptionsP.getCount() > 0 ? m_OptionsP : m_Options;
        // The component comes from a pool and may still hold the entries of another option, so it
        // is emptied before filling.
        m_Chooser->m_Options.removeAll();
        m_Chooser->m_Selected = -1;
        for (Qv::s32 i = 0; i < list.getCount(); ++i) {
            const sOption& option = list[i];
            if (!option.m_Key.isEmpty()) {
                m_Chooser->AddOption(option.m_Key.view(), option.m_UserData);
                continue;
            }
            // Numeric options have no key to hand to AddOption, so the entry is built here with
            // its finished text, without the score limit.
            cGUIChooserBase::sOption number;
            Qv::u16 buffer[64];
            Qv::StaticUcs2 text(buffer, 64);
            getScoreString(option.m_UserData, text, NoScoreLimit);
            number.m_Text.set(text);
            number.m_StringIndex = -1;
            number.m_UserData = option.m_UserData;
            m_Chooser->m_Options.add(number);
        }
        m_Chooser->m_NameKey.set(m_Caption.view());
        m_Chooser->m_TooltipKey.set(m_Tooltip.view());
        m_Chooser->m_InDelay = EntryDelay(index);
        if (!m_StepCallback.isEmpty()) {
            const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
            m_Chooser->m_StepDelegate =
                GUIMenuBindFunction<int(int, int, cGUIChooserBase*)>(target, m_StepCallback);
        }
    }
    Bind(component);
    // Must come after the list is filled, since Refresh selects by searching the options' data.
    Refresh(menuInterface);
}

void cGUIMenuChooser::Refresh(cGUIMenuInterface* menuInterface)
{
    if (!m_Chooser)
        return;
    const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
    // Without a target or an int property the current selection is left alone.
    if (cRTIProperty* property = IntProperty(); property && !target.IsNull())
        m_Chooser->SetSelectedByData(static_cast<tRTIPropertyBase<int>*>(property)->GetProperty(target));
    bool disabled = false;
    // Only a return value of exactly 1 disables the chooser. Without a target or a function name
    // it is enabled, which also undoes an earlier Disable.
    if (!m_IsDisabled.isEmpty() && !target.IsNull())
        disabled = GUIMenuBindFunction<int(const Qv::PureString&)>(target, m_IsDisabled)(m_Property.view()) == 1;
    if (disabled)
        m_Chooser->Disable();
    else
        m_Chooser->Enable();
}

void cGUIMenuChooser::OnEvent(cGUIMenuInterface* menuInterface, int event)
{
    // The property is written before RunHandlers so that the handlers already see the new value.
    // The handlers run for every event, even when nothing could be written.
    if (event == cGUIChooserBase::ComponentEventSelectionChanged && m_Chooser && m_Target.m_Class) {
        const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
        if (cRTIProperty* property = IntProperty(); property && !target.IsNull())
            static_cast<tRTIPropertyBase<int>*>(property)->SetProperty(target, m_Chooser->GetSelectedData());
    }
    RunHandlers(menuInterface, event);
}

RTI_DEFINE_CLASS(cSimpleChooserMenuEventHandler)
void cSimpleChooserMenuEventHandler::InitClass(cClassRTIBase* rti, cSimpleChooserMenuEventHandler* p)
{
    rti->AddParent<cGUIFunctionMenuOptionEventHandler>(p);
}

void cSimpleChooserMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface)
{
    // The handler can be configured on other kinds of option too; there, and on a chooser that was
    // never set up, it does nothing because there is no selection to pass.
    const auto* chooser = dynamic_cast<cGUIMenuChooser*>(option);
    const cObjectPtr target = ResolveTarget(menuInterface);
    if (target.IsNull() || !chooser || !chooser->m_Chooser)
        return;
    GUIMenuBindFunction<void(int)>(target, m_Function)(chooser->m_Chooser->GetSelectedData());
}
