#pragma once
// Run-time class information (RTI) of the configurable and scriptable classes.
//
// Every reflected class has one static descriptor (`s_ClassRTI`) with its name,
// its parent classes, its named properties and its interfaces. Descriptors
// register themselves in the global cClassRTIRegistry while static objects are
// constructed; start-up opens the script VM and then initialises the registry,
// which fills every descriptor (InitClass) and makes its script class.
//
// Declaring a reflected class:
//
//   class cMyScreen : public cMyBase {
//       RTI_DECLARE_CLASS(cMyScreen)
//   public:
//       void NavToScreen(Qv::PureString const& name, int mode);
//       int m_Count;
//   };
//
//   RTI_DEFINE_CLASS(cMyScreen)
//   void cMyScreen::InitClass(cClassRTIBase* rti, cMyScreen* p)
//   {
//       rti->AddParent<cMyBase>(p);
//       rti->AddProperty(RTIProperty("Count", RTI_MEMBER(p, m_Count)));
//       rti->AddProperty(RTIFunctionProperty<&cMyScreen::NavToScreen>("NavToScreen", p));
//   }
//
// InitClass receives a probe pointer: a fixed fake address standing for the
// object whose descriptor is being filled. Member offsets are taken relative
// to it, so properties of a parent class registered through AddParent address
// the right bytes of the derived object. No object lives there, so nothing may
// read or access a member through it (`&p->m_Count` is a member access, and a
// sanitizer that checks the dynamic type reads the fake vptr): a member's place
// is RTI_MEMBER(p, m_Count), which adds the member's offset in the class to
// the probe's address. Converting the probe to a (non-virtual) base class is
// plain address arithmetic and allowed.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

#include "GUI/RTISystem/SQRef.h"

namespace Qv {
class ConfigValue;
struct ConfigNode;
} // namespace Qv

class cClassRTIBase;
class cConfigSerializer;
class cInterfaceDefinitionBase;
class cRTIProperty;

// A typed object reference: the object's address and its class descriptor. It
// does not own the object. A null reference has both fields null.
class cObjectPtr {
public:
    cObjectPtr() : m_Object(nullptr), m_Class(nullptr) {}
    cObjectPtr(void* object, cClassRTIBase* classRTI) : m_Object(object), m_Class(classRTI) {}

    bool IsNull() const { return m_Object == nullptr; }

    void SerializeFrom(const Qv::ConfigNode& node, bool subObjectPaths, cConfigSerializer* serializer) const;
    void SerializeFrom(const Qv::ConfigValue& value, bool subObjectPaths, cConfigSerializer* serializer) const;
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) const;

    cRTIProperty* GetProperty(const Qv::PureString& name) const;
    bool IsInstanceOf(const cClassRTIBase* classRTI) const;
    cObjectPtr GetInterface(cClassRTIBase* interfaceRTI) const;
    // Destroys the object through its class (when the address is not null).
    void Delete();

    // The object's address viewed as the given class: adjusted to that parent
    // class inside the object, or the interface's cast; null when the object
    // is neither.
    void* CastTo(const cClassRTIBase* target) const;
    template<class T>
    T* Cast() const
    {
        return static_cast<T*>(CastTo(&T::s_ClassRTI));
    }

    friend bool operator==(const cObjectPtr& a, const cObjectPtr& b)
    {
        return a.m_Object == b.m_Object && a.m_Class == b.m_Class;
    }
    friend bool operator!=(const cObjectPtr& a, const cObjectPtr& b) { return !(a == b); }

    void* m_Object;
    cClassRTIBase* m_Class;
};

class cClassRTIBase {
public:
    static constexpr Qv::u16 NotRegistered = 0xFFFF;

    // Registers the descriptor in the next registry slot.
    explicit cClassRTIBase(const Qv::PureString& name);
    virtual ~cClassRTIBase();
    cClassRTIBase(const cClassRTIBase&) = delete;
    cClassRTIBase& operator=(const cClassRTIBase&) = delete;

    virtual int InitClass() = 0;
    virtual cObjectPtr CreateObject() const = 0;
    virtual void DestroyObject(cObjectPtr& object) const = 0;
    virtual bool IsInstanceOf(const cClassRTIBase* other) const = 0;
    virtual void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                               cConfigSerializer* serializer) = 0;
    virtual void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                               cConfigSerializer* serializer) = 0;
    // Keys that are no property of the class; ignored by default.
    virtual void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer);
    virtual void PostSerialize(cObjectPtr object, cConfigSerializer* serializer);
    // Makes the script class of the descriptor (defined with the script binding).
    virtual void InitSquirrelClass();

    // The first property of that name (exact comparison), or null.
    cRTIProperty* GetProperty(const Qv::PureString& name) const;
    int FindProperty(const Qv::PureString& name) const;
    // With replace set and a property of that name present, the new property
    // takes its place and the old one is deleted; otherwise it is appended.
    // The descriptor owns the property.
    void AddProperty(cRTIProperty* property, bool replace = false);
    // Removes and deletes every definition that conflicts with the new one,
    // then appends it. The descriptor owns the definition.
    void AddInterface(cInterfaceDefinitionBase* definition, bool replace = false);
    cInterfaceDefinitionBase* FindInterfaceDefinition(const cClassRTIBase* interfaceRTI) const;
    cObjectPtr GetInterface(cObjectPtr object, const cClassRTIBase* interfaceRTI) const;
    // Deletes the properties and interface definitions and frees both lists.
    void Destroy();

    // Records X as a parent (with X's place inside the object) and runs X's
    // InitClass on this descriptor, so that this class receives X's parents,
    // properties and interfaces before its own.
    template<class X>
    void AddParent(X* probe)
    {
        AddParentClass(&X::s_ClassRTI, MemberOffset(probe));
        X::InitClass(this, probe);
    }
    // Appends a parent; only descriptors of concrete classes have parents.
    virtual void AddParentClass(cClassRTIBase* parent, int offset);
    // The byte offset of the target class inside objects of this class: 0 for
    // this class itself, the recorded offset for a parent. False when the
    // target is neither.
    virtual bool GetBaseOffset(const cClassRTIBase* target, int& offset) const;

    // The fixed address that stands for the object while InitClass runs, and
    // the offset of a member (or a base-class part) of that object.
    static constexpr std::uintptr_t ProbeAddress = 0x100000;
    template<class T>
    static T* Probe()
    {
        return reinterpret_cast<T*>(ProbeAddress);
    }
    static int MemberOffset(const void* member)
    {
        return static_cast<int>(reinterpret_cast<std::uintptr_t>(member) - ProbeAddress);
    }
    // The address `offset` bytes into the object the probe stands for, typed
    // as the member there; computed on the address, never through the probe.
    template<class MemberPointer, class T>
    static MemberPointer ProbeMember(T* probe, std::size_t offset)
    {
        return reinterpret_cast<MemberPointer>(reinterpret_cast<std::uintptr_t>(probe) + offset);
    }

    const Qv::PureString& GetName() const { return m_Name; }
    Qv::u16 GetRegistryIndex() const { return m_RegistryIndex; }
    bool IsInitialized() const { return m_Initialized; }
    const cSQRef& GetScriptClass() const { return m_ScriptClass; }
    Qv::s32 GetPropertyCount() const { return m_Properties.getCount(); }
    cRTIProperty* GetPropertyAt(Qv::s32 index) const { return m_Properties[index]; }

    // The script hooks of every script class (defined with the script binding).
    static int SQGetProperty(SQVM* vm);
    static int SQSetProperty(SQVM* vm);
    static int SQCallFunction(SQVM* vm);

    Qv::PureString m_Name;
    Qv::DynamicArray<cRTIProperty*> m_Properties;
    Qv::DynamicArray<cInterfaceDefinitionBase*> m_Interfaces;
    bool m_Initialized;
    Qv::u16 m_RegistryIndex;
    cSQRef m_ScriptClass;
};

// A descriptor with parents: implements the instance test over the whole
// ancestry (the parent list holds every ancestor, nearest first).
class tChildRTIClass : public cClassRTIBase {
public:
    explicit tChildRTIClass(const Qv::PureString& name) : cClassRTIBase(name) {}

    bool IsInstanceOf(const cClassRTIBase* other) const override;
    void AddParentClass(cClassRTIBase* parent, int offset) override;
    bool GetBaseOffset(const cClassRTIBase* target, int& offset) const override;

    Qv::DynamicArray<cClassRTIBase*> m_Parents;
    Qv::DynamicArray<int> m_ParentOffsets; // the place of each parent inside the object
};

// The descriptor of a concrete class.
class tClassRTI : public tChildRTIClass {
public:
    using InitClassFunction = void (*)(cClassRTIBase*);
    using CreateObjectFunction = cObjectPtr (*)();
    using DestroyObjectFunction = void (*)(cObjectPtr&);

    tClassRTI(const Qv::PureString& name, InitClassFunction initClass, CreateObjectFunction createObject,
              DestroyObjectFunction destroyObject);

    // Runs the registration function, then makes the script class; returns 1.
    int InitClass() override;
    cObjectPtr CreateObject() const override;
    void DestroyObject(cObjectPtr& object) const override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    // Applies each key of the value to the object.
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;

    InitClassFunction m_InitClassRTI;
    CreateObjectFunction m_CreateObject;
    DestroyObjectFunction m_DestroyObject;
};

// The descriptor of an abstract class or interface: it takes part in instance
// tests and interface lookups only. Creating, destroying or configuring
// through it is a fatal stop.
class tAbstractClassRTI : public tChildRTIClass {
public:
    explicit tAbstractClassRTI(const Qv::PureString& name) : tChildRTIClass(name) {}

    int InitClass() override;
    cObjectPtr CreateObject() const override;
    void DestroyObject(cObjectPtr& object) const override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void PostSerialize(cObjectPtr object, cConfigSerializer* serializer) override;
};

// An interface a class implements: the interface's descriptor and the
// function that views an object as that interface.
class cInterfaceDefinitionBase {
public:
    using CastFunction = cObjectPtr (*)(cObjectPtr);

    // offset: the place of the implementing class inside objects of the
    // descriptor that holds the definition (0 unless inherited from a parent
    // that is not the first part of the object).
    cInterfaceDefinitionBase(const cClassRTIBase& interfaceRTI, CastFunction cast, int offset = 0);
    virtual ~cInterfaceDefinitionBase();

    bool Implements(const cClassRTIBase* classRTI) const;
    bool Conflict(const cInterfaceDefinitionBase* other) const;
    cObjectPtr Cast(cObjectPtr object) const;

    const cClassRTIBase* m_Interface;
    CastFunction m_Cast;
    int m_Offset;
};

// The global registry, filled in static-construction order; it grows with
// the classes that register (a descriptor keeps its index in 16 bits, so
// 0xFFFF classes at most).
class cClassRTIRegistry {
public:
    static constexpr int MaxClasses = cClassRTIBase::NotRegistered;

    static cClassRTIRegistry* GetInstance();

    // Stores the descriptor in the next slot and returns its index; a full
    // registry is a fatal stop.
    int Register(cClassRTIBase* classRTI);
    // Runs InitClass on every registered descriptor in registration order,
    // then sets the initialised flag (once).
    void Initialize();
    // The first descriptor of that name (exact comparison), or null.
    cClassRTIBase* GetClass(const Qv::PureString& name) const;

    int GetCount() const { return m_Classes.getCount(); }
    cClassRTIBase* GetClassAt(int index) const { return m_Classes[index]; }
    bool IsInitialized() const { return m_Initialized; }

    Qv::DynamicArray<cClassRTIBase*> m_Classes;
    bool m_Initialized = false;

private:
    cClassRTIRegistry();
};

// The per-class functions of the declaration macros.
template<class T>
void RTIInitClassOf(cClassRTIBase* classRTI)
{
    T::InitClass(classRTI, cClassRTIBase::Probe<T>());
}

// The cast of an implementing class C to its interface I.
template<class C, class I>
cObjectPtr RTICastToInterface(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    I* i = static_cast<C*>(object.m_Object);
    return cObjectPtr(i, &I::s_ClassRTI);
}

// An interface definition of I for the class whose probe is given.
template<class I, class C>
cInterfaceDefinitionBase* RTIInterface(C* probe)
{
    return new cInterfaceDefinitionBase(I::s_ClassRTI, &RTICastToInterface<C, I>, cClassRTIBase::MemberOffset(probe));
}

// The byte offset of a member (or an array element, `m_Colours[2]`) in the
// class. The reflected classes are polymorphic, where offsetof is only
// conditionally supported; GCC and clang give the layout's offset for members
// outside virtual bases, which is all the registry uses, so the warning is
// silenced here and nowhere else.
#define RTI_OFFSETOF(Class, Member)                                                                                    \
    ([]() constexpr -> std::size_t {                                                                                   \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return offsetof(      \
            Class, Member);                                                                                            \
        _Pragma("GCC diagnostic pop")                                                                                  \
    }())

// The place of a member of the object a probe stands for, with the member's
// pointer type (what `&probe->Member` would give), computed without touching
// the probe.
#define RTI_MEMBER(probe, Member)                                                                                      \
    (cClassRTIBase::ProbeMember<decltype(&(probe)->Member)>(                                                           \
        (probe), RTI_OFFSETOF(std::remove_pointer_t<decltype(probe)>, Member)))

// Declarations inside the class body (they leave the access at public).
#define RTI_DECLARE_CLASS_WITH(Class, RTIType)                                                                         \
public:                                                                                                                \
    virtual cClassRTIBase* GetClass() const;                                                                           \
    static RTIType s_ClassRTI;                                                                                         \
    static void InitClass(cClassRTIBase* classRTI, Class* probe);                                                      \
    static cObjectPtr CreateObject();                                                                                  \
    static void DestroyObject(cObjectPtr& object);

#define RTI_DECLARE_CLASS(Class) RTI_DECLARE_CLASS_WITH(Class, tClassRTI)

#define RTI_DECLARE_ABSTRACT_CLASS(Class)                                                                              \
public:                                                                                                                \
    virtual cClassRTIBase* GetClass() const;                                                                           \
    static tAbstractClassRTI s_ClassRTI;                                                                               \
    static void InitClass(cClassRTIBase* classRTI, Class* probe);

// Definitions in one source file; the class is registered under Name.
#define RTI_DEFINE_CLASS_NAMED(Class, Name, RTIType)                                                                   \
    RTIType Class::s_ClassRTI(Qv::PureString(Name), &RTIInitClassOf<Class>, &Class::CreateObject,                      \
                              &Class::DestroyObject);                                                                  \
    cClassRTIBase* Class::GetClass() const { return &s_ClassRTI; }                                                     \
    cObjectPtr Class::CreateObject() { return cObjectPtr(new Class, &s_ClassRTI); }                                    \
    void Class::DestroyObject(cObjectPtr& object)                                                                      \
    {                                                                                                                  \
        if (object.m_Object)                                                                                           \
            delete static_cast<Class*>(object.m_Object);                                                               \
        object = cObjectPtr();                                                                                         \
    }

#define RTI_DEFINE_CLASS_WITH(Class, RTIType) RTI_DEFINE_CLASS_NAMED(Class, #Class, RTIType)
#define RTI_DEFINE_CLASS(Class) RTI_DEFINE_CLASS_NAMED(Class, #Class, tClassRTI)

#define RTI_DEFINE_ABSTRACT_CLASS_NAMED(Class, Name)                                                                   \
    tAbstractClassRTI Class::s_ClassRTI(Qv::PureString(Name));                                                         \
    cClassRTIBase* Class::GetClass() const { return &s_ClassRTI; }

#define RTI_DEFINE_ABSTRACT_CLASS(Class) RTI_DEFINE_ABSTRACT_CLASS_NAMED(Class, #Class)
