#include "TOV_GUI/Components/GUIButtonComponent.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIButtonComponent)
RTI_DEFINE_ABSTRACT_CLASS(cMenuSetBasicComponent)

namespace {

cObjectPtr CastToLayoutObject(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUILayoutObjectInterface* layout = &static_cast<cGUIButtonComponent*>(object.m_Object)->m_LayoutObject;
    return cObjectPtr(layout, &GUI::cGUILayoutObjectInterface::s_ClassRTI);
}

} // namespace

void cGUIButtonComponent::InitClass(cClassRTIBase* rti, cGUIButtonComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUILayoutObjectInterface::s_ClassRTI, &CastToLayoutObject,
                                                   cClassRTIBase::MemberOffset(p)));
}

void cMenuSetBasicComponent::InitClass(cClassRTIBase* rti, cMenuSetBasicComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

cGUIButtonComponent::cGUIButtonComponent() { m_LayoutObject.SetOwner(this); }

cGUIButtonComponent::cGUIButtonComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id)
    : cBasicNavComponent(group, movie, path, id)
{
    m_LayoutObject.SetOwner(this);
}

cGUIButtonComponent::~cGUIButtonComponent() = default;

bool cGUIButtonComponent::OnButtonEvent(GUI::sButtonEventData&) { return false; }
void cGUIButtonComponent::OnGesture(GUI::sGestureData&) {}
bool cGUIButtonComponent::CheckTouch(const GUI::sTouchEventData&) const { return false; }
float cGUIButtonComponent::GetWidth() const { return 0.0f; }
float cGUIButtonComponent::GetHeight() const { return 0.0f; }
void cGUIButtonComponent::SetLayoutPosition(Qv::Fp::Space*, const Qv::Matrix_float&) {}
bool cGUIButtonComponent::IsClickGesture(const GUI::sGestureData&) const { return false; }
GUI::cGUINavigationLayout* cGUIButtonComponent::GetNavLayout() const { return nullptr; }
bool cGUIButtonComponent::LayoutShowsFocus() const { return false; }
void cGUIButtonComponent::HideRootAndKeepOwnVisibility() {}

void cLayoutButton::OnMeasure(const GUI::sGUILayoutMeasureParam&) {}
void cLayoutButton::OnLayout(const GUI::sGUILayoutRefPosition&, const GUI::sGUILayoutSize&) {}
Qv::Matrix_float cLayoutButton::MakeLayoutMatrix(Qv::s32, Qv::s32) const { return Qv::Matrix_float(); }
float cLayoutButton::RoundTranslation(float value) { return value; }

// A class name the configurations may still mention; it has no behaviour.
static tAbstractClassRTI s_SimpleLabelButtonRTI(Qv::PureString("cSimpleLabelButton"));
