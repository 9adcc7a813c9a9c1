#pragma once
// The chooser option of menu sets: binds a cGUIChooserBase to an integer
// property ("Property") of the target class ("Target"). Its options come
// from the configuration in the order the entries stand:
//
//   Options = [ { Key = K UserData = N } ... ]   landscape (and portrait
//                                                when OptionsP is empty)
//   OptionsP = [ ... ]                           portrait
//   OptionsPattern = { Num = N Key = "K%n" }     N keys K0 .. K(N-1), data 0..N-1
//   NumericOptions = [ 1000 2500 ]               numbers in the score format
//
// A UserData may name a constant of the configuration. An option struct
// without Key or UserData, a value that is not an integer and a pattern
// without Num or Key are skipped with one log line naming file and key;
// keys over 32 bytes are cut, one log line.
//
// Setup fills the chooser with the list of the orientation (odd: portrait,
// when it has options) or the one "PModeChanger" (a function of the target)
// picks; Refresh selects the option whose data is the property's value and
// gives the enabled look ("IsDisabled", called with the property's name);
// event 4 writes the selected option's data into the property, then the
// handlers of the event run.
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"

class cGUIChooserBase;
class cRTIProperty;

class cGUIMenuChooser : public cGUIMenuOption {
    RTI_DECLARE_CLASS_WITH(cGUIMenuChooser, tGUIMenuOptionClassRTI)
public:
    static constexpr int NameCapacity = 64;
    static constexpr int OptionKeyCapacity = 32;

    struct sOption {
        // Empty for a numeric option.
        Qv::EmbeddedString<OptionKeyCapacity> m_Key;
        int m_UserData = 0;
    };

    cGUIMenuChooser();
    ~cGUIMenuChooser() override;

    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                     int orientation) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int event) override;
    int CheckComponent(cBasicGUIComponent* component) override;

    const Qv::DynamicArray<sOption>& GetOptions() const { return m_Options; }
    const Qv::DynamicArray<sOption>& GetPortraitOptions() const { return m_OptionsP; }
    cGUIChooserBase* GetChooser() const { return m_Chooser; }

    sGUIMenuName<NameCapacity> m_Property;
    sGUIMenuName<NameCapacity> m_IsDisabled;
    sGUIMenuName<NameCapacity> m_StepCallback;
    sGUIMenuName<NameCapacity> m_PModeChanger;
    sGUIMenuClass m_Target;
    Qv::DynamicArray<sOption> m_Options;
    Qv::DynamicArray<sOption> m_OptionsP;
    cGUIChooserBase* m_Chooser = nullptr;

private:
    cRTIProperty* IntProperty();
    bool m_Reported = false;
};

// Calls Function with the user data of the chooser's selected option.
class cSimpleChooserMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
    RTI_DECLARE_CLASS(cSimpleChooserMenuEventHandler)
public:
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};
