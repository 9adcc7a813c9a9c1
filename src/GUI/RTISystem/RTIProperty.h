#pragma once
// The named properties of the RTI descriptors: typed values (a member at a
// fixed place, or setter and getter functions), arrays, references to other
// objects, and functions that scripts call.
//
// Each property converts a configuration value to its type (after the
// serializer's constant lookup) and, for the kinds that support it, reads and
// writes its value from scripts. Properties are made in a class's InitClass
// with the helpers at the end of this file, which take the member's address
// (RTI_MEMBER, see ClassRTI.h) or the accessors, with the probe pointer:
//
//   rti->AddProperty(RTIProperty("Count", RTI_MEMBER(p, m_Count)));
//   rti->AddProperty(RTIObjPtrProperty("Button", RTI_MEMBER(p, m_Button)));
//   rti->AddProperty(RTIManualProperty("Caption", p, &cButton::SetCaption, &cButton::GetCaption));
//   rti->AddProperty(RTISetterProperty("Tooltip", p, &cButton::SetTooltip));
//   rti->AddProperty(RTIFunctionProperty<&cScreen::NavToScreen>("NavToScreen", p));
//
// Conversions from configuration text: signed integers take asS32 (narrowed
// to the member), 64-bit integers asS64 or asU64, unsigned int and unsigned
// char asU32, bool is asS32 compared with 0, float asFloat, so configurations
// write bools as 1 and 0. A text that is no number leaves the member as it
// was, with a log line naming the property and its class: configurations may
// come from a download and never stop the program.
// Qv::String receives a copy of the text; a Qv::PureString member receives a
// view of an interned copy (the configuration text and the VM's strings do not
// outlive the call); UCS-2 members receive the UTF-8 text decoded.
//
// Script access the binding does not take (writes of 64-bit and UCS-2
// properties, reads of UCS-2 properties, arrays, object pointers written
// from a value, functions read or written as values) is a script error of
// the snippet, naming the property and its class; the program goes on.
#include <type_traits>

#include "base/config.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"

// ---------------------------------------------------------------------------
// Value conversions

// False, with the value unchanged, for a text that is no number.
bool RTIValueFromText(const Qv::PureString& text, bool& value);
bool RTIValueFromText(const Qv::PureString& text, signed char& value);
bool RTIValueFromText(const Qv::PureString& text, unsigned char& value);
bool RTIValueFromText(const Qv::PureString& text, short& value);
bool RTIValueFromText(const Qv::PureString& text, unsigned short& value);
bool RTIValueFromText(const Qv::PureString& text, int& value);
bool RTIValueFromText(const Qv::PureString& text, unsigned int& value);
bool RTIValueFromText(const Qv::PureString& text, long& value);
bool RTIValueFromText(const Qv::PureString& text, unsigned long& value);
bool RTIValueFromText(const Qv::PureString& text, long long& value);
bool RTIValueFromText(const Qv::PureString& text, unsigned long long& value);
bool RTIValueFromText(const Qv::PureString& text, float& value);
bool RTIValueFromText(const Qv::PureString& text, Qv::String& value);
bool RTIValueFromText(const Qv::PureString& text, Qv::PureString& value);
bool RTIValueFromText(const Qv::PureString& text, Qv::Ucs2& value);

// Script writes: the value argument of "_set" (stack index 3). False for the
// 64-bit and UCS-2 kinds, which scripts cannot write.
bool RTIValueFromSQStack(SQVM* vm, int index, bool& value);
bool RTIValueFromSQStack(SQVM* vm, int index, signed char& value);
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned char& value);
bool RTIValueFromSQStack(SQVM* vm, int index, short& value);
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned short& value);
bool RTIValueFromSQStack(SQVM* vm, int index, int& value);
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned int& value);
bool RTIValueFromSQStack(SQVM* vm, int index, long& value);
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned long& value);
bool RTIValueFromSQStack(SQVM* vm, int index, long long& value);
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned long long& value);
bool RTIValueFromSQStack(SQVM* vm, int index, float& value);
bool RTIValueFromSQStack(SQVM* vm, int index, Qv::String& value);
bool RTIValueFromSQStack(SQVM* vm, int index, Qv::PureString& value);
bool RTIValueFromSQStack(SQVM* vm, int index, Qv::Ucs2& value);
bool RTIValueFromSQStack(SQVM* vm, int index, cObjectPtr& value);

// The script error of an access the binding does not take: "script binding:
// scripts cannot <what> the property '<name>' of class '<class>'". Returns
// -1 for the native function to return.
int RTIScriptError(SQVM* vm, const char* what, const Qv::PureString& name, cObjectPtr object);
// The log line of a configuration value a property cannot take; the member
// stays as it was.
void RTIConfigValueRejected(const char* what, const Qv::PureString& text, const Qv::PureString& name,
                            cObjectPtr object);

// ---------------------------------------------------------------------------
// The property base

class cRTIProperty {
public:
    static constexpr Qv::u8 FlagFunction = 0x04; // a function callable from scripts

    // offset: for member kinds the member's place inside the object, for
    // accessor kinds the place of the declaring class inside the object.
    cRTIProperty(const Qv::PureString& name, int offset, Qv::u8 flags = 0)
        : m_Name(name), m_Offset(offset), m_Flags(flags)
    {
    }
    virtual ~cRTIProperty();
    cRTIProperty(const cRTIProperty&) = delete;
    cRTIProperty& operator=(const cRTIProperty&) = delete;

    virtual void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) = 0;
    // Script read and write; the base has no script support: a script error.
    virtual int PushToSQStack(SQVM* vm, cObjectPtr object);
    virtual int PopFromSQStack(SQVM* vm, cObjectPtr object);

    bool IsFunction() const { return (m_Flags & FlagFunction) != 0; }
    const Qv::PureString& GetName() const { return m_Name; }
    void* GetAddress(cObjectPtr object) const { return static_cast<char*>(object.m_Object) + m_Offset; }

    Qv::PureString m_Name;
    int m_Offset;
    Qv::u8 m_Flags;
};

// ---------------------------------------------------------------------------
// Typed values

template<class T>
class tRTIPropertyBase : public cRTIProperty {
public:
    using Value = std::remove_cv_t<std::remove_reference_t<T>>;
    using cRTIProperty::cRTIProperty;

    virtual void SetProperty(cObjectPtr object, T value) = 0;
    virtual T GetProperty(cObjectPtr object) const = 0;

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        if constexpr (std::is_same_v<Value, cObjectPtr>) {
            // A structure makes an inline object; a text names an object made
            // earlier in the build.
            if (node.value.isStruct())
                SetProperty(object, serializer->CreateObject(node));
            else
                SetProperty(object, serializer->GetObject(node.value.getText()));
        } else {
            Value value{};
            const Qv::PureString text = serializer->GetValue(node.value).getText();
            if (RTIValueFromText(text, value))
                SetProperty(object, value);
            else
                RTIConfigValueRejected("is no number", text, m_Name, object);
        }
    }

    int PushToSQStack(SQVM* vm, cObjectPtr object) override
    {
        if constexpr (std::is_same_v<Value, Qv::Ucs2>)
            return RTIScriptError(vm, "read", m_Name, object);
        else
            return ::PushToSQStack(vm, GetProperty(object));
    }

    int PopFromSQStack(SQVM* vm, cObjectPtr object) override
    {
        Value value{};
        if (!RTIValueFromSQStack(vm, 3, value))
            return RTIScriptError(vm, "write", m_Name, object);
        SetProperty(object, value);
        return 1;
    }
};

// A member of type T at the member offset.
template<class O, class T>
class tSimpleRTIProperty : public tRTIPropertyBase<T> {
public:
    tSimpleRTIProperty(const Qv::PureString& name, int offset) : tRTIPropertyBase<T>(name, offset) {}

    void SetProperty(cObjectPtr object, T value) override { *Member(object) = value; }
    T GetProperty(cObjectPtr object) const override { return *Member(object); }

    T* Member(cObjectPtr object) const { return static_cast<T*>(this->GetAddress(object)); }
};

// A member of int, long long or Qv::String with its own script access (64-bit
// values reach scripts as their low 32 bits; scripts cannot write them).
template<class O, class T>
class tComplexRTIProperty : public tSimpleRTIProperty<O, T> {
public:
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, long long> || std::is_same_v<T, long> ||
                      std::is_same_v<T, Qv::String>,
                  "complex properties hold int, long long or Qv::String");
    using tSimpleRTIProperty<O, T>::tSimpleRTIProperty;
};

// A setter and a getter member function of class C.
template<class C, class T>
class tManualRTIProperty : public tRTIPropertyBase<T> {
public:
    using Setter = void (C::*)(T);
    using Getter = T (C::*)() const;

    tManualRTIProperty(const Qv::PureString& name, int offset, Setter setter, Getter getter)
        : tRTIPropertyBase<T>(name, offset), m_Setter(setter), m_Getter(getter)
    {
    }

    void SetProperty(cObjectPtr object, T value) override
    {
        if (m_Setter)
            (Object(object)->*m_Setter)(value);
    }
    T GetProperty(cObjectPtr object) const override
    {
        if (!m_Getter) {
            static const typename tRTIPropertyBase<T>::Value none{};
            return none;
        }
        return (Object(object)->*m_Getter)();
    }

    C* Object(cObjectPtr object) const { return static_cast<C*>(this->GetAddress(object)); }

    Setter m_Setter;
    Getter m_Getter;
};

// A setter-only property: configurations and scripts write it through the
// setter; a script that reads it gets a script error.
template<class C, class T>
class tRTIProperty_Setter : public tRTIPropertyBase<T> {
public:
    using Setter = void (C::*)(T);

    tRTIProperty_Setter(const Qv::PureString& name, int offset, Setter setter)
        : tRTIPropertyBase<T>(name, offset), m_Setter(setter)
    {
    }

    void SetProperty(cObjectPtr object, T value) override
    {
        if (m_Setter)
            (static_cast<C*>(this->GetAddress(object))->*m_Setter)(value);
    }
    T GetProperty(cObjectPtr) const override
    {
        static const typename tRTIPropertyBase<T>::Value none{};
        return none;
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override { return RTIScriptError(vm, "read", this->m_Name, object); }

    Setter m_Setter;
};

// A Qv::DynamicArray of T (int or Qv::String) at the member offset: each item
// of a configuration list is converted and appended.
template<class O, class T>
class tSimpleDynamicArrayRTIProperty : public cRTIProperty {
public:
    tSimpleDynamicArrayRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        Qv::DynamicArray<T>& array = *static_cast<Qv::DynamicArray<T>*>(GetAddress(object));
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            T item{};
            const Qv::PureString text = serializer->GetValue(node.value[i]).getText();
            if (RTIValueFromText(text, item))
                array.add(item);
            else
                RTIConfigValueRejected("is no number, the item is left out", text, m_Name, object);
        }
    }
};

// ---------------------------------------------------------------------------
// References to other objects

class cReferencedRTIProperty : public cRTIProperty {
public:
    using cRTIProperty::cRTIProperty;
    // Called at the end of a build with the object a reference path named
    // (null when no object has that path).
    virtual void ResolveReference(cObjectPtr object, cObjectPtr target) = 0;
};

// One object pointer: a structure value makes an inline object, any other
// value is a reference path resolved at the end of the build.
class cObjPtrBaseRTIProperty : public cReferencedRTIProperty {
public:
    using cReferencedRTIProperty::cReferencedRTIProperty;

    // Stores the target viewed as the pointer's class (null when it is none).
    virtual void SetObjPtrProperty(cObjectPtr object, cObjectPtr target) const = 0;

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void ResolveReference(cObjectPtr object, cObjectPtr target) override;
};

// An X* member at the member offset.
template<class O, class X>
class tObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    tObjPtrRTIProperty(const Qv::PureString& name, int offset) : cObjPtrBaseRTIProperty(name, offset) {}

    void SetObjPtrProperty(cObjectPtr object, cObjectPtr target) const override
    {
        *static_cast<X**>(GetAddress(object)) = target.template Cast<X>();
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override
    {
        return PushObjectToSQStack(vm, *static_cast<X**>(GetAddress(object)));
    }
};

// Setter and getter member functions of class C taking and giving an X*.
template<class C, class X>
class tManualObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    using Setter = void (C::*)(X*);
    using Getter = X* (C::*)() const;

    tManualObjPtrRTIProperty(const Qv::PureString& name, int offset, Setter setter, Getter getter)
        : cObjPtrBaseRTIProperty(name, offset), m_Setter(setter), m_Getter(getter)
    {
    }

    void SetObjPtrProperty(cObjectPtr object, cObjectPtr target) const override
    {
        if (m_Setter)
            (static_cast<C*>(GetAddress(object))->*m_Setter)(target.template Cast<X>());
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override
    {
        X* value = m_Getter ? (static_cast<C*>(GetAddress(object))->*m_Getter)() : nullptr;
        return PushObjectToSQStack(vm, value);
    }

    Setter m_Setter;
    Getter m_Getter;
};

// A Qv::DynamicArray of X* at the member offset: each list item that is a
// structure makes an inline object named "property:index"; any other item is
// a reference, whose place is kept by a null entry until the reference is
// resolved (a resolved reference fills the first null entry, or is appended).
template<class O, class X>
class tPtrDynamicArrayRTIProperty : public cReferencedRTIProperty {
public:
    tPtrDynamicArrayRTIProperty(const Qv::PureString& name, int offset) : cReferencedRTIProperty(name, offset) {}

    Qv::DynamicArray<X*>& Array(cObjectPtr object) const
    {
        return *static_cast<Qv::DynamicArray<X*>*>(GetAddress(object));
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            const Qv::ConfigValue& item = node.value[i];
            if (item.isStruct()) {
                const cObjectPtr created = serializer->CreateArrayItemObject(node.name, i, item);
                Array(object).add(created.template Cast<X>());
            } else {
                Array(object).add(nullptr);
                serializer->AddReference(object, this, item.getText());
            }
        }
    }

    void ResolveReference(cObjectPtr object, cObjectPtr target) override
    {
        X* value = target.template Cast<X>();
        if (!value)
            return;
        Qv::DynamicArray<X*>& array = Array(object);
        for (Qv::s32 i = 0; i < array.getCount(); ++i) {
            if (!array[i]) {
                array[i] = value;
                return;
            }
        }
        array.add(value);
    }
};

// A Qv::DynamicArray of interface pointers I*: as the pointer array, with
// every object stored cast to the interface.
template<class O, class I>
class tInterfaceDynamicArrayRTIProperty : public tPtrDynamicArrayRTIProperty<O, I> {
public:
    using tPtrDynamicArrayRTIProperty<O, I>::tPtrDynamicArrayRTIProperty;
};

// ---------------------------------------------------------------------------
// Functions

// A function scripts call (flag bit 2). A configuration key with a function's
// name is ignored with a log line; script reads and writes of it are script
// errors.
class cRTIFunctionProperty : public cRTIProperty {
public:
    cRTIFunctionProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset, FlagFunction) {}

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    // Calls the function with the arguments on the stack (the object at 1,
    // the arguments above it); -1 for a wrong argument count.
    virtual int CallFromSQStack(SQVM* vm, cObjectPtr object) = 0;

    cSQRef m_Closure; // the native closure in the script class
};

template<class Sig>
class tRTIFunctionProperty : public cRTIFunctionProperty {
public:
    tRTIFunctionProperty(const Qv::PureString& name, int offset, const Qv::Delegate<Sig>& delegate)
        : cRTIFunctionProperty(name, offset), m_Delegate(delegate)
    {
    }

    int CallFromSQStack(SQVM* vm, cObjectPtr object) override
    {
        m_Delegate.m_Delegate.setObject(object.m_Object ? GetAddress(object) : nullptr);
        return m_Delegate.CallFromSQStack(vm);
    }

    SQDelegate<Sig> m_Delegate;
};

// ---------------------------------------------------------------------------
// Making properties inside InitClass

template<class T>
cRTIProperty* RTIProperty(const char* name, T* member)
{
    return new tSimpleRTIProperty<void*, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class T>
cRTIProperty* RTIComplexProperty(const char* name, T* member)
{
    return new tComplexRTIProperty<void*, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class T>
cRTIProperty* RTIArrayProperty(const char* name, Qv::DynamicArray<T>* member)
{
    return new tSimpleDynamicArrayRTIProperty<void*, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class X>
cRTIProperty* RTIObjPtrProperty(const char* name, X** member)
{
    return new tObjPtrRTIProperty<void*, X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class X>
cRTIProperty* RTIPtrArrayProperty(const char* name, Qv::DynamicArray<X*>* member)
{
    return new tPtrDynamicArrayRTIProperty<void*, X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class I>
cRTIProperty* RTIInterfaceArrayProperty(const char* name, Qv::DynamicArray<I*>* member)
{
    return new tInterfaceDynamicArrayRTIProperty<void*, I>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class C, class P, class T>
cRTIProperty* RTIManualProperty(const char* name, P* probe, void (C::*setter)(T), T (C::*getter)() const)
{
    C* declaring = probe;
    return new tManualRTIProperty<C, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(declaring), setter, getter);
}

template<class C, class P, class T>
cRTIProperty* RTISetterProperty(const char* name, P* probe, void (C::*setter)(T))
{
    C* declaring = probe;
    return new tRTIProperty_Setter<C, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(declaring), setter);
}

template<class C, class P, class X>
cRTIProperty* RTIManualObjPtrProperty(const char* name, P* probe, void (C::*setter)(X*), X* (C::*getter)() const)
{
    C* declaring = probe;
    return new tManualObjPtrRTIProperty<C, X>(Qv::PureString(name), cClassRTIBase::MemberOffset(declaring), setter,
                                              getter);
}

template<class F>
struct RTIMemberFunctionTraits;
template<class C, class R, class... A>
struct RTIMemberFunctionTraits<R (C::*)(A...)> {
    using Class = C;
    using Signature = R(A...);
};
template<class C, class R, class... A>
struct RTIMemberFunctionTraits<R (C::*)(A...) const> {
    using Class = C;
    using Signature = R(A...);
};

template<auto Function, class P>
cRTIProperty* RTIFunctionProperty(const char* name, P* probe)
{
    using Traits = RTIMemberFunctionTraits<decltype(Function)>;
    using C = typename Traits::Class;
    using Sig = typename Traits::Signature;
    C* declaring = probe;
    return new tRTIFunctionProperty<Sig>(Qv::PureString(name), cClassRTIBase::MemberOffset(declaring),
                                         Qv::Delegate<Sig>::template createEmpty<C, Function>());
}
