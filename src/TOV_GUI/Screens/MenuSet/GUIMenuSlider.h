#pragma once
// The slider option of menu sets: binds a cGUISlider to a float property
// ("Property", 0.0 to 1.0) of the target class ("Target"). Refresh shows the
// property's value (kept within 0..1) and the enabled look ("IsDisabled", a
// function of the target called with the property's name, 1 = disabled);
// events 4 (value changed) and 5 (settled) write the slider's value back,
// then the handlers of the event run. The slider's end margin is 0.07.
//
// A missing property, target class or target object changes nothing, with
// one log line per option.
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"

class cGUISlider;
class cRTIProperty;

class cGUIMenuSlider : public cGUIMenuOption {
    RTI_DECLARE_CLASS_WITH(cGUIMenuSlider, tGUIMenuOptionClassRTI)
public:
    static constexpr int NameCapacity = 64;
    static constexpr float EndMargin = 0.07f;

    cGUIMenuSlider();
    ~cGUIMenuSlider() override;

    void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                     int orientation) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int event) override;
    int CheckComponent(cBasicGUIComponent* component) override;

    cGUISlider* GetSlider() const { return m_Slider; }

    sGUIMenuName<NameCapacity> m_Property;
    sGUIMenuName<NameCapacity> m_IsDisabled;
    sGUIMenuClass m_Target;
    cGUISlider* m_Slider = nullptr;

private:
    // The target's float property; null (one log line per option) without.
    cRTIProperty* FloatProperty();
    bool m_Reported = false;
};

// Calls Function with the slider's current value.
class cSimpleSliderMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
    RTI_DECLARE_CLASS(cSimpleSliderMenuEventHandler)
public:
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};
