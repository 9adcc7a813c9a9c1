/*
 * Measures a layout tree against the bound area and then places it, in one UpdateLayout pass that
 * starts with a configuration check. The area's extents are read afresh on each call, so a resized
 * area needs another call before the tree follows it. Both steps get whole hundredths from the
 * same conversion, which keeps the measured limit and the placed size equal.
 */
#include "GUI/Components/GUIAreaLayoutComponent.h"

#include <cmath>

#include "GUI/Movie/GUIQVPlaneNode.h"

RTI_DEFINE_CLASS(cGUIAreaLayoutComponent)
void cGUIAreaLayoutComponent::InitClass(cClassRTIBase* rti, cGUIAreaLayoutComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddProperty(new GUI::tGUILayoutObjPtrRTIProperty<GUI::cGUILayoutContainer>(
        Qv::PureString("Layout"), cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Layout)),
        cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Owned))));
}

cGUIAreaLayoutComponent::cGUIAreaLayoutComponent(GUI::cGUIComponentGroup* group,
                                                 const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                 const Qv::PureString& path, int id, GUI::cGUILayoutContainer* layout)
    : cBasicGUIComponent(group, movie, path, id), m_Layout(layout)
{
}

namespace {

// Truncated toward zero; a value that is no number or out of range gives
// no room rather than an undefined one.
Qv::s32 Truncate(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0)
        return 0;
    return static_cast<Qv::s32>(v);
}

} // namespace

void cGUIAreaLayoutComponent::UpdateLayout()
{
    cGUIQVRectangleAreaNode* area = m_Owner.AsArea();
    if (!m_Layout || !area)
        return;
    m_Layout->CheckConfiguration();
    const double w = area->GetWidth();
    const double h = area->GetHeight();
    GUI::sGUILayoutMeasureParam param;
    param.m_Axis[0] = {GUI::sGUILayoutMeasureParam::eMode_AtMost, Truncate(w * 100.0)};
    param.m_Axis[1] = {GUI::sGUILayoutMeasureParam::eMode_AtMost, Truncate(h * 100.0)};
    m_Layout->OnMeasure(param);
    GUI::sGUILayoutRefPosition position;
    // Half an extent in hundredths is the extent times 50: an area 200 wide starts at -10000 and,
    // being 20000 long, ends at 10000, centred on the node's origin.
    position.m_X = Truncate(-w * 50.0);
    position.m_Y = Truncate(-h * 50.0);
    position.m_Space = m_Owner.AsSpace();
    m_Layout->OnLayout(position, GUI::sGUILayoutSize{Truncate(w * 100.0), Truncate(h * 100.0)});
}
