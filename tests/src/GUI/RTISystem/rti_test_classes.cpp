/*
 * Defines the reflected fixture classes that the registry and property tests look up by name. For
 * each class a macro defines the static descriptor, and InitClass fills it with parents,
 * properties and interfaces whose places are derived from the typed pointer p. Parents are added
 * first, so that a child's own entries follow the inherited ones or replace them.
 * RtiTestEnsureReady has to run before a test relies on the registry, and RtiTestDeleteObjects
 * frees what a serializer lists.
 */
#include "rti_test_classes.h"

#include <set>

#include "base/config.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"

// The widget, button and screen descriptors share this type, so the object may be any of them.
// Cast finds the widget part even where it is not at the start, as in the button, and a null
// result records nothing. Names are kept in call order.
void tRtiTestWidgetClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer*)
{
    if (cRtiTestWidget* widget = object.Cast<cRtiTestWidget>())
        widget->m_Custom.push_back(RtiTestText(node.name));
}

// ---------------------------------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cRtiTestClickable)
cRtiTestClickable::~cRtiTestClickable() = default;
void cRtiTestClickable::InitClass(cClassRTIBase*, cRtiTestClickable*) {}

RTI_DEFINE_CLASS_WITH(cRtiTestWidget, tRtiTestWidgetClassRTI)
cRtiTestWidget::~cRtiTestWidget() = default;
void cRtiTestWidget::InitClass(cClassRTIBase* rti, cRtiTestWidget* p)
{
    // Title has to stay first: the tests expect index 0 for it, also in the screen that inherits
    // it.
    rti->AddProperty(RTIProperty("Title", RTI_MEMBER(p, m_Title)));
    rti->AddProperty(RTIProperty("Visible", RTI_MEMBER(p, m_Visible)));
    // A function has no member to point at, so its address is that of the declaring part, here the
    // widget.
    rti->AddProperty(RTIFunctionProperty<&cRtiTestWidget::Show>("Show", p));
}

cRtiTestPadding::~cRtiTestPadding() = default;

RTI_DEFINE_CLASS_WITH(cRtiTestButton, tRtiTestWidgetClassRTI)
cRtiTestButton::~cRtiTestButton() = default;
void cRtiTestButton::InitClass(cClassRTIBase* rti, cRtiTestButton* p)
{
    // The widget part of a button lies behind a plain polymorphic base, so inherited properties
    // need the non-zero offset taken from p.
    rti->AddParent<cRtiTestWidget>(p);
    rti->AddProperty(RTIProperty("Caption", RTI_MEMBER(p, m_Caption)));
    rti->AddProperty(RTISetterProperty("Tooltip", p, &cRtiTestButton::SetTooltip));
    rti->AddProperty(RTIObjPtrProperty("Target", RTI_MEMBER(p, m_Target)));
    rti->AddProperty(RTIObjPtrProperty("Peer", RTI_MEMBER(p, m_Peer)));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestButton::SetCaption>("SetCaption", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestButton::OnClick>("OnClick", p));
    rti->AddInterface(RTIInterface<cRtiTestClickable>(p));
}

RTI_DEFINE_CLASS_WITH(cRtiTestScreen, tRtiTestWidgetClassRTI)
cRtiTestScreen::~cRtiTestScreen() = default;
void cRtiTestScreen::InitClass(cClassRTIBase* rti, cRtiTestScreen* p)
{
    rti->AddParent<cRtiTestWidget>(p);
    // The true flag makes this entry take the inherited Title's slot, index 0, leaving one Title
    // in the list. Without it the entry would be appended and a lookup by name would still find
    // the widget's plain member.
    rti->AddProperty(RTIManualProperty("Title", p, &cRtiTestScreen::SetScreenTitle, &cRtiTestScreen::GetScreenTitle),
                     true);
    rti->AddProperty(RTIProperty("Count", RTI_MEMBER(p, m_Count)));
    rti->AddProperty(RTIProperty("Scale", RTI_MEMBER(p, m_Scale)));
    rti->AddProperty(RTIComplexProperty("Big", RTI_MEMBER(p, m_Big)));
    rti->AddProperty(RTIProperty("Label", RTI_MEMBER(p, m_Label)));
    rti->AddProperty(RTIProperty("Tiny", RTI_MEMBER(p, m_Tiny)));
    rti->AddProperty(RTIProperty("Flag", RTI_MEMBER(p, m_Flag)));
    rti->AddProperty(RTIManualProperty("Level", p, &cRtiTestScreen::SetLevel, &cRtiTestScreen::GetLevel));
    rti->AddProperty(RTIManualProperty("Wide", p, &cRtiTestScreen::SetWide, &cRtiTestScreen::GetWide));
    rti->AddProperty(RTIArrayProperty("Numbers", RTI_MEMBER(p, m_Numbers)));
    rti->AddProperty(RTIArrayProperty("Names", RTI_MEMBER(p, m_Names)));
    rti->AddProperty(RTIObjPtrProperty("Button", RTI_MEMBER(p, m_Button)));
    rti->AddProperty(RTIObjPtrProperty("Other", RTI_MEMBER(p, m_Other)));
    rti->AddProperty(RTIObjPtrProperty("Icon", RTI_MEMBER(p, m_Icon)));
    rti->AddProperty(RTIObjPtrProperty("List", RTI_MEMBER(p, m_List)));
    rti->AddProperty(RTIPtrArrayProperty("Items", RTI_MEMBER(p, m_Items)));
    rti->AddProperty(RTIInterfaceArrayProperty("Clickables", RTI_MEMBER(p, m_Clickables)));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::NavToScreen>("NavToScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::IsFree>("IsFree", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::Sum3>("Sum3", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::GetTitle>("GetTitle", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::IsOwnButton>("IsOwnButton", p));
    rti->AddProperty(RTIFunctionProperty<&cRtiTestScreen::WideText>("WideText", p));
}

RTI_DEFINE_CLASS(cRtiTestHolder)
cRtiTestHolder::~cRtiTestHolder() = default;
void cRtiTestHolder::InitClass(cClassRTIBase* rti, cRtiTestHolder* p)
{
    // A test appends a second property called Interface without the replace flag and expects
    // lookups to keep finding this one.
    rti->AddProperty(RTIObjPtrProperty("Interface", RTI_MEMBER(p, m_Interface)));
    rti->AddProperty(RTIObjPtrProperty("Button", RTI_MEMBER(p, m_Button)));
    rti->AddProperty(RTIProperty("Any", RTI_MEMBER(p, m_Any)));
}

namespace {
// The object must really be a cRtiTestFancyButton. The untyped pointer is first cast back to that
// type, so that the conversion to the interface can adjust the address; casting it straight to the
// interface would skip that adjustment.
cObjectPtr RtiTestFancyClickable(cObjectPtr object)
{
    cRtiTestClickable* clickable = static_cast<cRtiTestFancyButton*>(object.m_Object);
    return cObjectPtr(clickable, &cRtiTestClickable::s_ClassRTI);
}
} // namespace

RTI_DEFINE_CLASS(cRtiTestFancyButton)
cRtiTestFancyButton::~cRtiTestFancyButton() = default;
void cRtiTestFancyButton::InitClass(cClassRTIBase* rti, cRtiTestFancyButton* p)
{
    rti->AddParent<cRtiTestButton>(p);
    // Takes the place of the definition inherited from the button: the interface count stays 1,
    // but the cast function is now the one above.
    rti->AddInterface(new cInterfaceDefinitionBase(cRtiTestClickable::s_ClassRTI, &RtiTestFancyClickable,
                                                   cClassRTIBase::MemberOffset(p)));
}

RTI_DEFINE_CLASS(cRtiTestSwatch)
cRtiTestSwatch::~cRtiTestSwatch() = default;
void cRtiTestSwatch::InitClass(cClassRTIBase* rti, cRtiTestSwatch* p)
{
    rti->AddParent<cRtiTestButton>(p);
    rti->AddProperty(RTIProperty("Depth", RTI_MEMBER(p, m_Depth)));
    // Array elements are registered as separate float properties. With 4-byte floats, Colour3 lies
    // 8 bytes after Colour1.
    rti->AddProperty(RTIProperty("Colour1", RTI_MEMBER(p, m_Colours[0])));
    rti->AddProperty(RTIProperty("Colour2", RTI_MEMBER(p, m_Colours[1])));
    rti->AddProperty(RTIProperty("Colour3", RTI_MEMBER(p, m_Colours[2])));
}

// Keep this definition directly before cRtiTestOrderB. Descriptors take registry indexes as they
// are constructed, in definition order, and a test expects B's index to be A's plus 1.
RTI_DEFINE_ABSTRACT_CLASS(cRtiTestOrderA)
cRtiTestOrderA::~cRtiTestOrderA() = default;
void cRtiTestOrderA::InitClass(cClassRTIBase*, cRtiTestOrderA*) {}
RTI_DEFINE_ABSTRACT_CLASS(cRtiTestOrderB)
cRtiTestOrderB::~cRtiTestOrderB() = default;
void cRtiTestOrderB::InitClass(cClassRTIBase*, cRtiTestOrderB*) {}

// ---------------------------------------------------------------------------

void RtiTestEnsureReady()
{
    // The fixture calls this before each test, so both calls can be repeated within one process.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

// Deletes each listed address once, even when several entries share it: entries A, B, A delete A
// and B. The serializer's entries are not cleared, so their pointers must not be used afterwards.
void RtiTestDeleteObjects(const cConfigSerializer& serializer)
{
    std::set<void*> seen;
    for (const cConfigSerializer::sObjectEntry& entry : serializer.GetObjects()) {
        // Delete resets the pointer it is called on, so it works on a copy of the const entry.
        cObjectPtr object = entry.m_Object;
        if (object.m_Object && seen.insert(object.m_Object).second)
            object.Delete();
    }
}
