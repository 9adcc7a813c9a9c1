/*
 * Gives navigation components the class information through which a screen can ask for their touch
 * receiver and navigation node. InitClass registers one cast function per interface; each cast
 * receives the component and answers the address of the member that implements the interface.
 */
#include "GUI/Components/BasicNavComponent.h"

namespace {

cObjectPtr CastToTouchReceiver(cObjectPtr object)
{
    // A null object answers an empty pointer; without the test the member's address would be
    // computed from null and could look valid.
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* receiver = &static_cast<cBasicNavComponent*>(object.m_Object)->m_TouchNode;
    return cObjectPtr(receiver, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

cObjectPtr CastToNavigationNode(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUINavigationNode* node = &static_cast<cBasicNavComponent*>(object.m_Object)->m_NavNode;
    return cObjectPtr(node, &GUI::cGUINavigationNode::s_ClassRTI);
}

} // namespace

tSelfInitAbstractClassRTI<cBasicNavComponent> cBasicNavComponent::s_ClassRTI(Qv::PureString("cBasicNavComponent"));
cClassRTIBase* cBasicNavComponent::GetClass() const { return &s_ClassRTI; }

void cBasicNavComponent::InitClass(cClassRTIBase* rti, cBasicNavComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    const int offset = cClassRTIBase::MemberOffset(p);
    rti->AddInterface(
        new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &CastToTouchReceiver, offset));
    rti->AddInterface(
        new cInterfaceDefinitionBase(GUI::cGUINavigationNode::s_ClassRTI, &CastToNavigationNode, offset));
}

void cBasicNavComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    if (handler)
        handler->AddEventHandler(&m_TouchNode);
}
