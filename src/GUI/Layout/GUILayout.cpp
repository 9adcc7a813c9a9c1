/*
 * Builds layout trees from configuration and gives containers their shared measuring and checking.
 * Reading a container first records its configuration path as its name, then its object list
 * creates inline children, which the container owns, and leaves empty places for children given by
 * name. Those places are filled once the build is over, so checking belongs after that. Measuring
 * then works on the child list alone, while the separate owned list decides what is deleted.
 */
#include "GUI/Layout/GUILayout.h"

#include <algorithm>

#include "base/embeddedstring.h"
#include "base/format.h"

#include "GUI/GUI.h"

namespace GUI {

RTI_DEFINE_CLASS(cGUILayoutParam)
void cGUILayoutParam::InitClass(cClassRTIBase* rti, cGUILayoutParam* p)
{
    rti->AddProperty(RTIProperty("Weight", RTI_MEMBER(p, m_Weight)));
}

RTI_DEFINE_ABSTRACT_CLASS(cGUILayoutObjectInterface)
void cGUILayoutObjectInterface::InitClass(cClassRTIBase*, cGUILayoutObjectInterface*) {}

RTI_DEFINE_ABSTRACT_CLASS(cGUILayoutContainer)
void cGUILayoutContainer::InitClass(cClassRTIBase* rti, cGUILayoutContainer* p)
{
    rti->AddParent<cGUILayoutObjectInterface>(p);
    rti->AddInterface(RTIInterface<cGUILayoutObjectInterface>(p));
    // The property works from the object's address, so it needs two offsets: one for the child
    // list and one for the list of owned objects.
    rti->AddProperty(new cGUILayoutObjectsRTIProperty(Qv::PureString("Objects"),
                                                      cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Objects)),
                                                      cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Owned))));
}

cGUILayoutOwnedObjects::~cGUILayoutOwnedObjects()
{
    // Deletes in reverse order of creation, the newest object first.
    for (Qv::s32 i = m_Objects.getCount() - 1; i >= 0; --i)
        m_Objects[i].Delete();
}

void cGUILayoutContainer::MeasureObjects(const sGUILayoutMeasureParam& param, sGUILayoutSize& largest,
                                         sGUILayoutSize& sum)
{
    // Sums in 64 bits, kept within 32: many large children never wrap round.
    Qv::s64 total[2] = {0, 0};
    // Starting from zero means a container without children reports 0 by 0. Children of 100 by 50
    // and 300 by 20 give a largest of 300 by 50 and a sum of 400 by 70.
    largest = sGUILayoutSize();
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        cGUILayoutObjectInterface* child = m_Objects[i];
        if (!child)
            continue;
        child->OnMeasure(param);
        for (int axis = 0; axis < 2; ++axis) {
            total[axis] += child->Measured(axis);
            largest[axis] = std::max(largest[axis], child->Measured(axis));
        }
    }
    for (int axis = 0; axis < 2; ++axis)
        sum[axis] = static_cast<Qv::s32>(std::clamp<Qv::s64>(total[axis], INT32_MIN, INT32_MAX));
}

void cGUILayoutContainer::CheckConfiguration()
{
    if (m_Checked)
        return;
    // Set before descending, so a tree that contains itself by name stops at the second visit.
    // Empty places fail the cast below and are passed over.
    m_Checked = true;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        if (auto* container = dynamic_cast<cGUILayoutContainer*>(m_Objects[i]))
            container->CheckConfiguration();
    }
}

void tGUILayoutClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                       cConfigSerializer* serializer)
{
    // Leaves fail the cast and get no name; without a serializer there is no path to take.
    if (auto* container = object.Cast<cGUILayoutContainer>(); container && serializer)
        container->SetName(serializer->GetCurrentPath());
    tClassRTI::SerializeFrom(object, node, subObjectPaths, serializer);
}

void tGUILayoutClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                                       cConfigSerializer* serializer)
{
    if (auto* container = object.Cast<cGUILayoutContainer>(); container && serializer)
        container->SetName(serializer->GetCurrentPath());
    tClassRTI::SerializeFrom(object, value, subObjectPaths, serializer);
}

void LayoutObjectRejected(cObjectPtr& created, const Qv::PureString& property, cObjectPtr holder)
{
    Qv::EmbeddedString<256> text;
    text.format(Qv::PureString("%n of %n"), property, holder.m_Class ? holder.m_Class->GetName() : Qv::PureString("?"));
    log_gui.log_(Qv::LogError, "GUI layout: %n takes no object of class %n, left out", text.view(),
                 created.m_Class ? created.m_Class->GetName() : Qv::PureString("?"));
    // Deleted last, because the message above still reads the object's class.
    created.Delete();
}

cGUILayoutObjectInterface* AsLayoutObject(cObjectPtr object)
{
    return object.Cast<cGUILayoutObjectInterface>();
}

void cGUILayoutObjectsRTIProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node,
                                                 cConfigSerializer* serializer)
{
    Qv::DynamicArray<cGUILayoutObjectInterface*>& objects = Array(object);
    cGUILayoutOwnedObjects& owned = cGUILayoutOwnedObjects::At(object, m_OwnedOffset);
    for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
        const Qv::ConfigValue& item = node.value[i];
        if (!item.isStruct()) {
            // The null keeps the configured order: a name, an inline object and a name give null,
            // child, null. A rejected inline object takes no place, so later entries move up.
            objects.add(nullptr);
            serializer->AddReference(object, this, item.getText());
            continue;
        }
        cObjectPtr created = serializer->CreateArrayItemObject(node.name, i, item);
        if (created.IsNull())
            continue; // left out by a refusing serializer, which said so
        cGUILayoutObjectInterface* child = AsLayoutObject(created);
        if (!child) {
            LayoutObjectRejected(created, m_Name, object);
            continue;
        }
        // Ownership keeps the object as created, with its class, not the interface pointer stored
        // in the child list.
        owned.Add(created);
        objects.add(child);
    }
}

} // namespace GUI
