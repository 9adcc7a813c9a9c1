#pragma once
// Object properties whose objects the holding record owns (and deletes).
//
// A structure value makes an inline object that only this record points to.
// A plain value names an object defined elsewhere in the file; that object
// belongs to the file's owner (or is dropped by it), so the record takes a
// copy of it when the reference is resolved. A class that cannot be copied
// refuses references with one log line: the item is left out.
#include <type_traits>

#include "GUI/RTISystem/RTIProperty.h"

void logRefusedObjectReference(const Qv::PureString& property, const Qv::PureString& path);

// One owned X* member.
template<class X>
class tOwnedObjPtrRTIProperty : public cReferencedRTIProperty {
public:
    tOwnedObjPtrRTIProperty(const Qv::PureString& name, int offset) : cReferencedRTIProperty(name, offset) {}

    X*& Member(cObjectPtr object) const { return *static_cast<X**>(GetAddress(object)); }

    void Store(cObjectPtr object, X* value) const
    {
        X*& member = Member(object);
        delete member;
        member = value;
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        if (node.value.isStruct()) {
            cObjectPtr created = serializer->CreateObject(node);
            X* value = created.template Cast<X>();
            if (!value && !created.IsNull())
                created.Delete();
            Store(object, value);
        } else if constexpr (std::is_copy_constructible_v<X>) {
            serializer->AddReference(object, this, node.value.getText());
        } else {
            logRefusedObjectReference(m_Name, node.value.getText());
        }
    }

    void ResolveReference(cObjectPtr object, cObjectPtr target) override
    {
        if constexpr (std::is_copy_constructible_v<X>) {
            if (const X* value = target.template Cast<X>())
                Store(object, new X(*value));
        }
    }
};

// A Qv::DynamicArray of owned X*: inline items in list order; a referenced
// item keeps its place with a null entry until it is resolved, and a
// reference that names no object of the class leaves the null entry (readers
// skip null entries; dropNullEntries removes them).
template<class X>
class tOwnedPtrArrayRTIProperty : public cReferencedRTIProperty {
public:
    tOwnedPtrArrayRTIProperty(const Qv::PureString& name, int offset) : cReferencedRTIProperty(name, offset) {}

    Qv::DynamicArray<X*>& Array(cObjectPtr object) const
    {
        return *static_cast<Qv::DynamicArray<X*>*>(GetAddress(object));
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            const Qv::ConfigValue& item = node.value[i];
            if (item.isStruct()) {
                cObjectPtr created = serializer->CreateArrayItemObject(node.name, i, item);
                if (X* value = created.template Cast<X>())
                    Array(object).add(value);
                else if (!created.IsNull())
                    created.Delete();
            } else if constexpr (std::is_copy_constructible_v<X>) {
                Array(object).add(nullptr);
                serializer->AddReference(object, this, item.getText());
            } else {
                logRefusedObjectReference(m_Name, item.getText());
            }
        }
    }

    void ResolveReference(cObjectPtr object, cObjectPtr target) override
    {
        if constexpr (std::is_copy_constructible_v<X>) {
            const X* value = target.template Cast<X>();
            if (!value)
                return;
            Qv::DynamicArray<X*>& array = Array(object);
            for (Qv::s32 i = 0; i < array.getCount(); ++i) {
                if (!array[i]) {
                    array[i] = new X(*value);
                    return;
                }
            }
        }
    }
};

// Removes the null entries a list may keep after its references resolved.
template<class X>
void dropNullEntries(Qv::DynamicArray<X*>& array)
{
    Qv::s32 kept = 0;
    for (Qv::s32 i = 0; i < array.getCount(); ++i)
        if (array[i])
            array[kept++] = array[i];
    array.chop(kept);
}

template<class X>
cRTIProperty* RTIOwnedObjPtrProperty(const char* name, X** member)
{
    return new tOwnedObjPtrRTIProperty<X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class X>
cRTIProperty* RTIOwnedPtrArrayProperty(const char* name, Qv::DynamicArray<X*>* member)
{
    return new tOwnedPtrArrayRTIProperty<X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}
