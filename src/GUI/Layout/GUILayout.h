#pragma once
// Layout trees: containers arrange child layout objects in rows and columns
// inside a rectangle; leaves are components that turn the place they are
// given into a node transform. Sizes and positions are integers in
// hundredths of movie units (an area 3.5 units wide is 350).
//
// Laying out is two passes: every object is measured with a constraint per
// axis (OnMeasure sets its measured size), then placed at a lower corner
// with a size (OnLayout).
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

namespace GUI {

// The constraint of each axis, x first.
struct sGUILayoutMeasureParam {
    enum eModes : Qv::s32 { eMode_Unconstrained = 0, eMode_Exact = 1, eMode_AtMost = 2 };
    struct sAxis {
        Qv::s32 m_Mode = eMode_Unconstrained;
        Qv::s32 m_Size = 0;
    };
    sAxis m_Axis[2];
};

struct sGUILayoutSize {
    Qv::s32 m_Width = 0;
    Qv::s32 m_Height = 0;
    Qv::s32& operator[](int axis) { return axis == 0 ? m_Width : m_Height; }
    Qv::s32 operator[](int axis) const { return axis == 0 ? m_Width : m_Height; }
};

// The lower corner at which an object is placed, and the scene space the
// positions are relative to (passed on unchanged).
struct sGUILayoutRefPosition {
    Qv::s32 m_X = 0;
    Qv::s32 m_Y = 0;
    Qv::Fp::Space* m_Space = nullptr;
    Qv::s32& operator[](int axis) { return axis == 0 ? m_X : m_Y; }
    Qv::s32 operator[](int axis) const { return axis == 0 ? m_X : m_Y; }
};

// An object's share of a distributed main axis.
class cGUILayoutParam {
    RTI_DECLARE_CLASS(cGUILayoutParam)
public:
    static constexpr float DefaultWeight = 1.0f;

    cGUILayoutParam() = default;
    virtual ~cGUILayoutParam() = default;

    float m_Weight = DefaultWeight;
};

class cGUILayoutObjectInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cGUILayoutObjectInterface)
public:
    cGUILayoutObjectInterface() = default;
    virtual ~cGUILayoutObjectInterface() = default;
    cGUILayoutObjectInterface(const cGUILayoutObjectInterface&) = delete;
    cGUILayoutObjectInterface& operator=(const cGUILayoutObjectInterface&) = delete;

    // Sets the measured size.
    virtual void OnMeasure(const sGUILayoutMeasureParam& param) = 0;
    // Places the object at the position with the size.
    virtual void OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size) = 0;
    // The object's parameters inside its parent layout, or null.
    virtual cGUILayoutParam* GetParams() const { return nullptr; }

    Qv::s32& Measured(int axis) { return axis == 0 ? m_MeasuredWidth : m_MeasuredHeight; }
    Qv::s32 Measured(int axis) const { return axis == 0 ? m_MeasuredWidth : m_MeasuredHeight; }
    sGUILayoutSize GetMeasuredSize() const { return sGUILayoutSize{m_MeasuredWidth, m_MeasuredHeight}; }

    Qv::s32 m_MeasuredWidth = 0;
    Qv::s32 m_MeasuredHeight = 0;
};

// The objects that a layout object or component created inline from its
// configuration, and so owns; deleted with it. Objects reached by name
// belong to whoever built them.
class cGUILayoutOwnedObjects {
public:
    cGUILayoutOwnedObjects() = default;
    ~cGUILayoutOwnedObjects();
    cGUILayoutOwnedObjects(const cGUILayoutOwnedObjects&) = delete;
    cGUILayoutOwnedObjects& operator=(const cGUILayoutOwnedObjects&) = delete;

    void Add(cObjectPtr object) { m_Objects.add(object); }
    // The holder's list at its place inside the object.
    static cGUILayoutOwnedObjects& At(cObjectPtr holder, int offset)
    {
        return *static_cast<cGUILayoutOwnedObjects*>(static_cast<void*>(static_cast<char*>(holder.m_Object) + offset));
    }

    Qv::DynamicArray<cObjectPtr> m_Objects;
};

class cGUILayoutContainer : public cGUILayoutObjectInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cGUILayoutContainer)
public:
    cGUILayoutContainer() = default;
    ~cGUILayoutContainer() override = default;

    // Measures every child with the param, in order; the per-axis sum and
    // largest of their measured sizes. Empty places are skipped.
    void MeasureObjects(const sGUILayoutMeasureParam& param, sGUILayoutSize& largest, sGUILayoutSize& sum);

    // Checks the tree's configuration once, after it is built, logging each
    // setting that cannot be used as written (and what is used instead);
    // then the child containers'.
    virtual void CheckConfiguration();

    void AddObject(cGUILayoutObjectInterface* object) { m_Objects.add(object); }
    Qv::s32 GetObjectCount() const { return m_Objects.getCount(); }
    cGUILayoutObjectInterface* GetObject(Qv::s32 index) const { return m_Objects[index]; }
    // The configuration path the layout was built under (empty for one made
    // in code).
    const Qv::String& GetName() const { return m_Name; }
    void SetName(const Qv::PureString& name) { m_Name = Qv::String(name); }

    Qv::DynamicArray<cGUILayoutObjectInterface*> m_Objects;
    cGUILayoutOwnedObjects m_Owned;
    Qv::String m_Name;
    bool m_Checked = false;
    // Set while the layout measures or places its children: a tree that
    // contains itself (by name) finds the inner copy empty instead of
    // recursing without end.
    bool m_Busy = false;
};

// The descriptor of the configurable layout classes: an object remembers
// the path it is built under, so that messages about it name it.
class tGUILayoutClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
};

// One log line for an inline object of a class the property cannot hold;
// the object is deleted.
void LayoutObjectRejected(cObjectPtr& created, const Qv::PureString& property, cObjectPtr holder);

// An object property whose inline object the holder owns (a named one it
// only refers to).
template<class X>
class tGUILayoutObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    tGUILayoutObjPtrRTIProperty(const Qv::PureString& name, int offset, int ownedOffset)
        : cObjPtrBaseRTIProperty(name, offset), m_OwnedOffset(ownedOffset)
    {
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        if (!node.value.isStruct()) {
            serializer->AddReference(object, this, node.value.getText());
            return;
        }
        cObjectPtr created = serializer->CreateObject(node);
        if (created.IsNull())
            return; // left out by a refusing serializer, which said so
        X* value = created.template Cast<X>();
        if (!value) {
            LayoutObjectRejected(created, m_Name, object);
            return;
        }
        cGUILayoutOwnedObjects::At(object, m_OwnedOffset).Add(created);
        *static_cast<X**>(GetAddress(object)) = value;
    }
    void SetObjPtrProperty(cObjectPtr object, cObjectPtr target) const override
    {
        *static_cast<X**>(GetAddress(object)) = target.template Cast<X>();
    }

    int m_OwnedOffset;
};

// The "Objects" list of a container: inline entries are created and owned,
// names are resolved after the build into the same place of the list.
class cGUILayoutObjectsRTIProperty : public tPtrDynamicArrayRTIProperty<void*, cGUILayoutObjectInterface> {
public:
    cGUILayoutObjectsRTIProperty(const Qv::PureString& name, int offset, int ownedOffset)
        : tPtrDynamicArrayRTIProperty<void*, cGUILayoutObjectInterface>(name, offset), m_OwnedOffset(ownedOffset)
    {
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;

    int m_OwnedOffset;
};

// Views a configured object as a layout object: its own class or one that
// offers the interface; null for any other.
cGUILayoutObjectInterface* AsLayoutObject(cObjectPtr object);

} // namespace GUI
