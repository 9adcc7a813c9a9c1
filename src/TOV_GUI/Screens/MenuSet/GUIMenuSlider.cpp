/*
 * Keeps a slider and one float property of a target object in step. SetupOption caches and
 * configures the slider, then Refresh copies the property into it; OnEvent copies the slider back
 * before the option's handlers run. Both directions resolve the target anew on each call and get
 * the property through FloatProperty, so a missing class, property or object leaves the value as
 * it is.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuSlider.h"

#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetProperties.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cGUIMenuSlider, tGUIMenuOptionClassRTI)
void cGUIMenuSlider::InitClass(cClassRTIBase* rti, cGUIMenuSlider* p)
{
    rti->AddParent<cGUIMenuOption>(p);
    rti->AddProperty(GUIMenuNameProperty("Property", RTI_MEMBER(p, m_Property)));
    rti->AddProperty(GUIMenuNameProperty("IsDisabled", RTI_MEMBER(p, m_IsDisabled)));
    rti->AddProperty(GUIMenuClassProperty("Target", RTI_MEMBER(p, m_Target)));
}

cGUIMenuSlider::cGUIMenuSlider() { m_Component.m_Class = &cGUISlider::s_ClassRTI; }

cGUIMenuSlider::~cGUIMenuSlider() = default;

int cGUIMenuSlider::CheckComponent(cBasicGUIComponent* component)
{
    // Only sliders carry the value.
    return cGUIMenuOption::CheckComponent(component) && dynamic_cast<cGUISlider*>(component) ? 1 : 0;
}

cRTIProperty* cGUIMenuSlider::FloatProperty()
{
    cRTIProperty* property = m_Target.m_Class ? m_Target.m_Class->GetProperty(m_Property.view()) : nullptr;
    // The lookup goes by name alone, so this cast is what proves the type; the static_casts in
    // Refresh and OnEvent rely on it.
    if (dynamic_cast<tRTIPropertyBase<float>*>(property))
        return property;
    // Refresh and slider events come through here repeatedly, so the flag stops the same message
    // from recurring.
    if (!m_Reported) {
        m_Reported = true;
        GUIMenuLog(Qv::PureString("menus: slider option: the target class has no float property \"%n\"; the "
                                  "slider changes nothing"),
                   m_Property.view());
    }
    return nullptr;
}

void cGUIMenuSlider::SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface, int)
{
    // Null for a component of another type; Refresh and OnEvent test m_Slider for that case.
    m_Slider = dynamic_cast<cGUISlider*>(component);
    if (m_Slider) {
        m_Slider->SetCaptionKey(m_Caption.view());
        m_Slider->SetTooltipKey(m_Tooltip.view());
        m_Slider->SetDelay(EntryDelay(index));
        m_Slider->SetMargin(EndMargin);
    }
    Bind(component);
    Refresh(menuInterface);
}

void cGUIMenuSlider::Refresh(cGUIMenuInterface* menuInterface)
{
    if (!m_Slider)
        return;
    const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
    // FloatProperty runs before the target test, so a wrong property name is logged even while
    // there is no target object.
    if (cRTIProperty* property = FloatProperty(); property && !target.IsNull())
        m_Slider->SetValue(static_cast<tRTIPropertyBase<float>*>(property)->GetProperty(target));
    bool disabled = false;
    // Without a function name or a target the slider stays enabled. Only an answer of exactly 1
    // disables it; 0 or 2 leaves it enabled.
    if (!m_IsDisabled.isEmpty() && !target.IsNull())
        disabled = GUIMenuBindFunction<int(const Qv::PureString&)>(target, m_IsDisabled)(m_Property.view()) == 1;
    if (disabled)
        m_Slider->Disable();
    else
        m_Slider->Enable();
}

void cGUIMenuSlider::OnEvent(cGUIMenuInterface* menuInterface, int event)
{
    if ((event == cGUISlider::EventValueChanged || event == cGUISlider::EventValueCommitted) && m_Slider &&
        m_Target.m_Class) {
        const cObjectPtr target = GUIMenuResolveTarget(menuInterface, m_Target.m_Class);
        if (cRTIProperty* property = FloatProperty(); property && !target.IsNull())
            static_cast<tRTIPropertyBase<float>*>(property)->SetProperty(target, m_Slider->GetValue());
    }
    // Runs for every event, also when nothing was written, and after the write so that handlers
    // find the new value in the property.
    RunHandlers(menuInterface, event);
}

RTI_DEFINE_CLASS(cSimpleSliderMenuEventHandler)
void cSimpleSliderMenuEventHandler::InitClass(cClassRTIBase* rti, cSimpleSliderMenuEventHandler* p)
{
    rti->AddParent<cGUIFunctionMenuOptionEventHandler>(p);
}

void cSimpleSliderMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface)
{
    const auto* slider = dynamic_cast<cGUIMenuSlider*>(option);
    const cObjectPtr target = ResolveTarget(menuInterface);
    if (target.IsNull() || !slider || !slider->m_Slider)
        return;
    // Passes the slider's own value, not the property's, so it works without a bound float
    // property.
    GUIMenuBindFunction<void(float)>(target, m_Function)(slider->m_Slider->GetValue());
}
