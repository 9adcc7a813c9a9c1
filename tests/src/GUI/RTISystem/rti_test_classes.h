#pragma once
// Reflected classes of the RTI, script binding and serializer tests.
//
// cRtiTestButton puts a plain polymorphic class first, so that its reflected
// parent cRtiTestWidget and its interface cRtiTestClickable sit at non-zero
// offsets inside it: inherited properties, functions and casts must adjust.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/RTISystem/ClassRTI.h"

#include <string>
#include <vector>

// Records the configuration keys that are no property (SerializeCustom).
class tRtiTestWidgetClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cRtiTestClickable {
    RTI_DECLARE_ABSTRACT_CLASS(cRtiTestClickable)
public:
    virtual ~cRtiTestClickable();
    virtual int OnClick() = 0;
};

class cRtiTestWidget {
    RTI_DECLARE_CLASS_WITH(cRtiTestWidget, tRtiTestWidgetClassRTI)
public:
    virtual ~cRtiTestWidget();
    void Show() { ++m_Shows; }

    Qv::String m_Title;
    bool m_Visible = false;
    int m_Shows = 0;
    std::vector<std::string> m_Custom; // custom keys, in order
};

class cRtiTestPadding {
public:
    virtual ~cRtiTestPadding();
    long m_Pad[3] = {1, 2, 3};
};

class cRtiTestButton : public cRtiTestPadding, public cRtiTestWidget, public cRtiTestClickable {
    RTI_DECLARE_CLASS_WITH(cRtiTestButton, tRtiTestWidgetClassRTI)
public:
    ~cRtiTestButton() override;
    void SetCaption(const Qv::PureString& caption) { m_Caption = caption; ++m_CaptionCalls; }
    void SetTooltip(const Qv::String& tooltip) { m_Tooltip = tooltip; }
    int OnClick() override { return ++m_Clicks; }

    Qv::String m_Caption;
    Qv::String m_Tooltip;
    int m_CaptionCalls = 0;
    int m_Clicks = 0;
    cRtiTestButton* m_Target = nullptr;
    cRtiTestButton* m_Peer = nullptr;
};

class cRtiTestScreen : public cRtiTestWidget {
    RTI_DECLARE_CLASS_WITH(cRtiTestScreen, tRtiTestWidgetClassRTI)
public:
    ~cRtiTestScreen() override;
    void NavToScreen(const Qv::PureString& name, int mode)
    {
        m_NavScreen = name;
        m_NavMode = mode;
        ++m_NavCalls;
    }
    bool IsFree() const { return m_Free; }
    int Sum3(int a, int b, int c) { return a + b + c; }
    Qv::String GetTitle() const { return m_Title; }
    bool IsOwnButton(cRtiTestButton* button) { return button && button == m_Button; }
    const Qv::Ucs2& GetWide() const { return m_Wide; }
    Qv::Ucs2 WideText() const { return m_Wide; }
    void SetWide(const Qv::Ucs2& wide) { m_Wide = wide; }
    void SetLevel(int level) { m_Level = level * 10; }
    int GetLevel() const { return m_Level; }
    // Replaces the widget's plain "Title" property.
    void SetScreenTitle(const Qv::String& title) { m_Title = title; m_TitleSetByScreen = true; }
    const Qv::String& GetScreenTitle() const { return m_Title; }

    int m_Count = 0;
    float m_Scale = 0.0f;
    long long m_Big = 0;
    Qv::PureString m_Label;
    signed char m_Tiny = 0;
    bool m_Flag = false;
    bool m_Free = false;
    int m_Level = 0;
    bool m_TitleSetByScreen = false;
    Qv::Ucs2 m_Wide;
    Qv::DynamicArray<int> m_Numbers;
    Qv::DynamicArray<Qv::String> m_Names;
    cRtiTestButton* m_Button = nullptr;
    cRtiTestButton* m_Other = nullptr;
    cRtiTestButton* m_Icon = nullptr;
    cRtiTestScreen* m_List = nullptr;
    Qv::DynamicArray<cRtiTestButton*> m_Items;
    Qv::DynamicArray<cRtiTestClickable*> m_Clickables;

    Qv::String m_NavScreen;
    int m_NavMode = -1;
    int m_NavCalls = 0;
};

// The `this` of menu snippets: holds the target screen and a button.
class cRtiTestHolder {
    RTI_DECLARE_CLASS(cRtiTestHolder)
public:
    virtual ~cRtiTestHolder();
    cRtiTestScreen* m_Interface = nullptr;
    cRtiTestButton* m_Button = nullptr;
    cObjectPtr m_Any;
};

// A button that declares the clickable interface again (its own definition
// replaces the inherited one).
class cRtiTestFancyButton : public cRtiTestButton {
    RTI_DECLARE_CLASS(cRtiTestFancyButton)
public:
    ~cRtiTestFancyButton() override;
};

// A button with an array whose elements are properties of their own: the
// elements, the button's members and the widget's (behind the plain base)
// all sit at their own offsets.
class cRtiTestSwatch : public cRtiTestButton {
    RTI_DECLARE_CLASS(cRtiTestSwatch)
public:
    ~cRtiTestSwatch() override;

    short m_Depth = 0;
    float m_Colours[3] = {};
};

// Two descriptors defined one after the other.
class cRtiTestOrderA {
    RTI_DECLARE_ABSTRACT_CLASS(cRtiTestOrderA)
public:
    virtual ~cRtiTestOrderA();
};
class cRtiTestOrderB {
    RTI_DECLARE_ABSTRACT_CLASS(cRtiTestOrderB)
public:
    virtual ~cRtiTestOrderB();
};

// Opens the script VM and initialises the registry once per test process.
void RtiTestEnsureReady();

// Deletes every object of a serializer build (roots and inline objects).
class cConfigSerializer;
void RtiTestDeleteObjects(const cConfigSerializer& serializer);

inline std::string RtiTestText(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}
